/*
 * Holds the kernel table to a hand-written list of conversions, each with its portable kernel and
 * SSE step. The process-wide table is filled first, since the lookups that follow read it. Each
 * listed pair is then compared both with the list and with the separate table behind rgbt::entry,
 * so that tests run on that table also speak for this one. Counting the present entries of the
 * separate table catches pairs that the list lacks, and a last loop checks that some pairs have no
 * conversion.
 */
#include <gtest/gtest.h>

#include <utility>

#include "core/kernel_table/kernel_table.h"
#include "kernels/repack/rgb_repack_rows.h"

using namespace qlx;

namespace {

// One conversion the table must hold. The SSE kernels are known here only by their step, so the
// test can tell that they exist but not which ones they are.
struct Expected {
    int src, dst;
    qlx_kernel_fn c;
    int sse_step;  // 0: portable kernel only
};

// Kernels take different numbers of plane pointers, so their types differ. Deducing F lets one
// helper turn each of them into the common qlx_kernel_fn, in which the list and the table can be
// compared. The result has to be cast back to its real shape before a call, as rgbt::call does.
template <class F>
qlx_kernel_fn k(F* f) {
    return qlx_as_kernel(f);
}

// The order of rows does not matter. One portable kernel can serve several pairs: BGR4 shares the
// BGRA kernels towards R555 and R565 but steps 4 pixels instead of 8, and
// qlx_repack_bgra32f_to_rnnp_c serves depths 9 to 16, told apart by the record passed at the call.
// Five rows have no SSE pair: the four with RGBA, and PLRGBA10 to BGRA32F.
const Expected kEntries[] = {
    // R555 / R565
    {QLX_FORMAT_BGRA, QLX_FORMAT_R555, k(qlx_repack_bgra_to_r555_c), 8},
    {QLX_FORMAT_BGRA, QLX_FORMAT_R565, k(qlx_repack_bgra_to_r565_c), 8},
    {QLX_FORMAT_BGR4, QLX_FORMAT_R555, k(qlx_repack_bgra_to_r555_c), 4},
    {QLX_FORMAT_BGR4, QLX_FORMAT_R565, k(qlx_repack_bgra_to_r565_c), 4},
    {QLX_FORMAT_ARGB, QLX_FORMAT_R555, k(qlx_repack_argb_to_r555_c), 8},
    {QLX_FORMAT_ARGB, QLX_FORMAT_R565, k(qlx_repack_argb_to_r565_c), 8},
    {QLX_FORMAT_RGBA, QLX_FORMAT_R555, k(qlx_repack_rgba_to_r555_c), 0},
    {QLX_FORMAT_RGBA, QLX_FORMAT_R565, k(qlx_repack_rgba_to_r565_c), 0},
    {QLX_FORMAT_RGB3, QLX_FORMAT_R555, k(qlx_repack_rgb3_to_r555_c), 8},
    {QLX_FORMAT_RGB3, QLX_FORMAT_R565, k(qlx_repack_rgb3_to_r565_c), 8},
    {QLX_FORMAT_BGR3, QLX_FORMAT_R555, k(qlx_repack_bgr3_to_r555_c), 4},
    {QLX_FORMAT_BGR3, QLX_FORMAT_R565, k(qlx_repack_bgr3_to_r565_c), 4},
    {QLX_FORMAT_R24P, QLX_FORMAT_R555, k(qlx_repack_r24p_to_r555_c), 8},
    {QLX_FORMAT_R24P, QLX_FORMAT_R565, k(qlx_repack_r24p_to_r565_c), 8},
    {QLX_FORMAT_R555, QLX_FORMAT_BGRA, k(qlx_repack_r555_to_bgra_c), 8},
    {QLX_FORMAT_R555, QLX_FORMAT_ARGB, k(qlx_repack_r555_to_argb_c), 8},
    {QLX_FORMAT_R555, QLX_FORMAT_RGBA, k(qlx_repack_r555_to_rgba_c), 0},
    {QLX_FORMAT_R555, QLX_FORMAT_BGR4, k(qlx_repack_r555_to_bgr4_c), 8},
    {QLX_FORMAT_R555, QLX_FORMAT_BGR3, k(qlx_repack_r555_to_bgr3_c), 8},
    {QLX_FORMAT_R555, QLX_FORMAT_RGB3, k(qlx_repack_r555_to_rgb3_c), 8},
    {QLX_FORMAT_R555, QLX_FORMAT_R24P, k(qlx_repack_r555_to_r24p_c), 8},
    {QLX_FORMAT_R555, QLX_FORMAT_R565, k(qlx_repack_r555_to_r565_c), 8},
    {QLX_FORMAT_R565, QLX_FORMAT_BGRA, k(qlx_repack_r565_to_bgra_c), 8},
    {QLX_FORMAT_R565, QLX_FORMAT_ARGB, k(qlx_repack_r565_to_argb_c), 8},
    {QLX_FORMAT_R565, QLX_FORMAT_RGBA, k(qlx_repack_r565_to_rgba_c), 0},
    {QLX_FORMAT_R565, QLX_FORMAT_BGR4, k(qlx_repack_r565_to_bgr4_c), 8},
    {QLX_FORMAT_R565, QLX_FORMAT_BGR3, k(qlx_repack_r565_to_bgr3_c), 8},
    {QLX_FORMAT_R565, QLX_FORMAT_RGB3, k(qlx_repack_r565_to_rgb3_c), 8},
    {QLX_FORMAT_R565, QLX_FORMAT_R24P, k(qlx_repack_r565_to_r24p_c), 8},
    {QLX_FORMAT_R565, QLX_FORMAT_R555, k(qlx_repack_r565_to_r555_c), 8},
    // 10-bit packed
    {QLX_FORMAT_AR10, QLX_FORMAT_R30P, k(qlx_repack_ar10_to_r30p_c), 8},
    {QLX_FORMAT_AR10, QLX_FORMAT_PLRGBA10, k(qlx_repack_ar10_to_plrgba10_c), 8},
    {QLX_FORMAT_AB10, QLX_FORMAT_R30P, k(qlx_repack_ab10_to_r30p_c), 8},
    {QLX_FORMAT_AB10, QLX_FORMAT_PLRGBA10, k(qlx_repack_ab10_to_plrgba10_c), 8},
    {QLX_FORMAT_DPX10, QLX_FORMAT_R30P, k(qlx_repack_dpx10_to_r30p_c), 8},
    {QLX_FORMAT_R30P, QLX_FORMAT_AR10, k(qlx_repack_r30p_to_ar10_c), 8},
    {QLX_FORMAT_R30P, QLX_FORMAT_AB10, k(qlx_repack_r30p_to_ab10_c), 8},
    {QLX_FORMAT_R30P, QLX_FORMAT_DPX10, k(qlx_repack_r30p_to_dpx10_c), 8},
    {QLX_FORMAT_PLRGBA10, QLX_FORMAT_AR10, k(qlx_repack_plrgba10_to_ar10_c), 8},
    {QLX_FORMAT_PLRGBA10, QLX_FORMAT_AB10, k(qlx_repack_plrgba10_to_ab10_c), 8},
    // 16-bit packed
    {QLX_FORMAT_B64A, QLX_FORMAT_R48P, k(qlx_repack_b64a_to_r48p_c), 8},
    {QLX_FORMAT_B64A, QLX_FORMAT_PLRGBA16, k(qlx_repack_b64a_to_plrgba16_c), 8},
    {QLX_FORMAT_A64L, QLX_FORMAT_R48P, k(qlx_repack_a64l_to_r48p_c), 8},
    {QLX_FORMAT_A64L, QLX_FORMAT_PLRGBA16, k(qlx_repack_a64l_to_plrgba16_c), 8},
    {QLX_FORMAT_R48P, QLX_FORMAT_B64A, k(qlx_repack_r48p_to_b64a_c), 8},
    {QLX_FORMAT_R48P, QLX_FORMAT_A64L, k(qlx_repack_r48p_to_a64l_c), 8},
    {QLX_FORMAT_PLRGBA16, QLX_FORMAT_B64A, k(qlx_repack_plrgba16_to_b64a_c), 8},
    {QLX_FORMAT_PLRGBA16, QLX_FORMAT_A64L, k(qlx_repack_plrgba16_to_a64l_c), 8},
    // BGRA32F
    {QLX_FORMAT_BGRA32F, QLX_FORMAT_R24P, k(qlx_repack_bgra32f_to_r24p_c), 16},
    {QLX_FORMAT_BGRA32F, QLX_FORMAT_PLRGBA8, k(qlx_repack_bgra32f_to_plrgba8_c), 16},
    {QLX_FORMAT_BGRA32F, QLX_FORMAT_R27P, k(qlx_repack_bgra32f_to_rnnp_c), 8},
    {QLX_FORMAT_BGRA32F, QLX_FORMAT_R30P, k(qlx_repack_bgra32f_to_rnnp_c), 8},
    {QLX_FORMAT_BGRA32F, QLX_FORMAT_R33P, k(qlx_repack_bgra32f_to_rnnp_c), 8},
    {QLX_FORMAT_BGRA32F, QLX_FORMAT_R36P, k(qlx_repack_bgra32f_to_rnnp_c), 8},
    {QLX_FORMAT_BGRA32F, QLX_FORMAT_R39P, k(qlx_repack_bgra32f_to_rnnp_c), 8},
    {QLX_FORMAT_BGRA32F, QLX_FORMAT_R42P, k(qlx_repack_bgra32f_to_rnnp_c), 8},
    {QLX_FORMAT_BGRA32F, QLX_FORMAT_R45P, k(qlx_repack_bgra32f_to_rnnp_c), 8},
    {QLX_FORMAT_BGRA32F, QLX_FORMAT_R48P, k(qlx_repack_bgra32f_to_rnnp_c), 8},
    {QLX_FORMAT_BGRA32F, QLX_FORMAT_PLRGBA10, k(qlx_repack_bgra32f_to_plrgbann_c), 8},
    {QLX_FORMAT_BGRA32F, QLX_FORMAT_PLRGBA16, k(qlx_repack_bgra32f_to_plrgbann_c), 8},
    {QLX_FORMAT_R24P, QLX_FORMAT_BGRA32F, k(qlx_repack_r24p_to_bgra32f_c), 4},
    {QLX_FORMAT_PLRGBA8, QLX_FORMAT_BGRA32F, k(qlx_repack_plrgba8_to_bgra32f_c), 4},
    {QLX_FORMAT_R27P, QLX_FORMAT_BGRA32F, k(qlx_repack_rnnp_to_bgra32f_c), 4},
    {QLX_FORMAT_R30P, QLX_FORMAT_BGRA32F, k(qlx_repack_rnnp_to_bgra32f_c), 4},
    {QLX_FORMAT_R33P, QLX_FORMAT_BGRA32F, k(qlx_repack_rnnp_to_bgra32f_c), 4},
    {QLX_FORMAT_R36P, QLX_FORMAT_BGRA32F, k(qlx_repack_rnnp_to_bgra32f_c), 4},
    {QLX_FORMAT_R39P, QLX_FORMAT_BGRA32F, k(qlx_repack_rnnp_to_bgra32f_c), 4},
    {QLX_FORMAT_R42P, QLX_FORMAT_BGRA32F, k(qlx_repack_rnnp_to_bgra32f_c), 4},
    {QLX_FORMAT_R45P, QLX_FORMAT_BGRA32F, k(qlx_repack_rnnp_to_bgra32f_c), 4},
    {QLX_FORMAT_R48P, QLX_FORMAT_BGRA32F, k(qlx_repack_rnnp_to_bgra32f_c), 4},
    {QLX_FORMAT_PLRGBA10, QLX_FORMAT_BGRA32F, k(qlx_repack_plrgbann_to_bgra32f_c), 0},
    {QLX_FORMAT_PLRGBA16, QLX_FORMAT_BGRA32F, k(qlx_repack_plrgbann_to_bgra32f_c), 4},
};

// All three fields must be clear, so a leftover step without a kernel also counts as filled.
bool slot_empty(const qlx_kernel_slot_t& s) { return !s.fn && !s.fn_nt && s.step == 0; }
bool same_slot(const qlx_kernel_slot_t& a, const qlx_kernel_slot_t& b) {
    return a.fn == b.fn && a.fn_nt == b.fn_nt && a.step == b.step;
}

}  // namespace

// Every entry of the four families sits in the process-wide table with its
// portable kernel, its SSE step and empty fixed-point, floating-point and
// AVX2 slots.
TEST(RepackRgbTable, EntriesSlotsAndSteps) {
    qlx_register_kernels(qlx_kernel_table);
    // 30 pairs for R555 and R565, 10 for 10-bit, 8 for 16-bit and 24 for BGRA32F.
    EXPECT_EQ(sizeof kEntries / sizeof kEntries[0], 72u);
    for (const Expected& x : kEntries) {
        SCOPED_TRACE(testing::Message() << x.src << " -> " << x.dst);
        const qlx_kernel_entry_t& e = *qlx_grid_entry(qlx_kernel_table, x.src, x.dst);
        EXPECT_EQ(e.present, 1);
        EXPECT_EQ(e.float_only, 0);
        EXPECT_EQ(e.c_direct.fn, x.c);
        // The portable kernel has no fn_nt, and its step of 1 lets it take any number of pixels
        // that whole SSE steps leave over.
        EXPECT_EQ(e.c_direct.fn_nt, nullptr);
        EXPECT_EQ(e.c_direct.step, 1);
        // SSE kernels come as a pair or not at all. rgbt::run tests only fn before it picks fn or
        // fn_nt and divides by step, so a half-filled slot would end in a null call or a division
        // by zero.
        if (x.sse_step) {
            EXPECT_NE(e.sse_direct.fn, nullptr);
            EXPECT_NE(e.sse_direct.fn_nt, nullptr);
            EXPECT_EQ(e.sse_direct.step, x.sse_step);
        } else {
            EXPECT_TRUE(slot_empty(e.sse_direct));
        }
        // A kernel that lands in one of these slots by mistake fails here even when the direct
        // slots are right.
        for (const qlx_kernel_slot_t* s : {&e.c_fix, &e.c_flt, &e.sse_fix, &e.sse_flt, &e.avx2_fix, &e.avx2_flt,
                                           &e.avx2_direct})
            EXPECT_TRUE(slot_empty(*s));
        // The families' own table (used by the other tests) holds the same.
        const qlx_kernel_entry_t& own = rgbt::entry(x.src, x.dst);
        EXPECT_TRUE(same_slot(e.c_direct, own.c_direct) && same_slot(e.sse_direct, own.sse_direct));
    }
    // The four families fill exactly these entries.
    int filled = 0;
    // The sum runs over the whole grid, so an entry outside the list raises it above 72. It adds
    // present as a number, which counts entries only while the flag is 0 or 1.
    for (int i = 0; i < QLX_KERNEL_TABLE_SIZE; ++i) filled += rgbt::table()[i].present;
    // A new conversion needs a row in kEntries and a higher total both here and at the top of the
    // test.
    EXPECT_EQ(filled, 72);
    // No entry between two packed 10-bit or two packed 16-bit formats, none
    // between DPX10 and PLRGBA10.
    for (auto [a, b] : {std::pair{QLX_FORMAT_AR10, QLX_FORMAT_AB10}, {QLX_FORMAT_AR10, QLX_FORMAT_DPX10},
                        {QLX_FORMAT_DPX10, QLX_FORMAT_PLRGBA10}, {QLX_FORMAT_PLRGBA10, QLX_FORMAT_DPX10},
                        {QLX_FORMAT_B64A, QLX_FORMAT_A64L}, {QLX_FORMAT_R48P, QLX_FORMAT_PLRGBA16}})
        EXPECT_EQ(qlx_grid_entry(qlx_kernel_table, a, b)->present, 0) << a << " -> " << b;
}
