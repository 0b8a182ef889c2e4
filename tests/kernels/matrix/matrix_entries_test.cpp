// The colour-matrix entries of the kernel table: which slots are filled, and
// every kernel through the shared kernel harness (all widths, guard bytes,
// untouched sources, split rows, fenced rows, SIMD twins where registered).
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <vector>

#include "core/kernel_table/kernel_table.h"
#include "kernels/matrix/matrix_kernels.h"
#include "kernels/matrix/matrix_records.h"
#include "support/kernel_harness.h"

using namespace qlx;
using qlx::test::KernelCase;
using qlx::test::KernelEntryTest;

namespace {

// Runs the conversions of two tables, YUV to RGB and RGB to YUV, through checks of their
// kernel-table slots and through the shared KernelEntryTest suite. all_cases crosses each table
// row with each colorimetry in kRecords and takes the parameter records from stage_for, which
// builds a stage once per colorimetry and depth and keeps it. The cases hold only pointers into
// those stages, so the stages must outlive them. sanitise_wide is attached to each case and looks
// the sample depth up in the same two tables. The two plain tests need no records: they compare
// function pointers and flags.
struct MatrixEntry {
    int32_t src, dst;
    // Selects the depth the stage is built for and the mask for wide source samples. Rows with
    // BGRA32F use 8, the depth of their integer side.
    int32_t depth;
    // True for the rows with BGRA32F on one side, where the fixed-point slot has to be empty.
    bool float_only;
};

// depth_of returns the first match, so a format code must carry the same depth in every row of
// both tables.
constexpr MatrixEntry kYuvToRgb[] = {
    {QLX_FORMAT_VUYA, QLX_FORMAT_BGRA, 8, false},         {QLX_FORMAT_VUYA, QLX_FORMAT_ARGB, 8, false},
    {QLX_FORMAT_AYUV, QLX_FORMAT_BGRA, 8, false},         {QLX_FORMAT_AYUV, QLX_FORMAT_ARGB, 8, false},
    {QLX_FORMAT_YV24, QLX_FORMAT_BGRA, 8, false},         {QLX_FORMAT_YV24, QLX_FORMAT_ARGB, 8, false},
    {QLX_FORMAT_YV24, QLX_FORMAT_RGBA, 8, false},         {QLX_FORMAT_YV24, QLX_FORMAT_BGR4, 8, false},
    {QLX_FORMAT_YV24, QLX_FORMAT_BGR3, 8, false},         {QLX_FORMAT_YV24, QLX_FORMAT_RGB3, 8, false},
    {QLX_FORMAT_YV24, QLX_FORMAT_R555, 8, false},         {QLX_FORMAT_YV24, QLX_FORMAT_R565, 8, false},
    {QLX_FORMAT_YV24, QLX_FORMAT_R24P, 8, false},         {QLX_FORMAT_YV24, QLX_FORMAT_BGRA32F, 8, true},
    {QLX_FORMAT_W409, QLX_FORMAT_R27P, 9, false},         {QLX_FORMAT_W410, QLX_FORMAT_R30P, 10, false},
    {QLX_FORMAT_W411, QLX_FORMAT_R33P, 11, false},        {QLX_FORMAT_W412, QLX_FORMAT_R36P, 12, false},
    {QLX_FORMAT_W413, QLX_FORMAT_R39P, 13, false},        {QLX_FORMAT_W414, QLX_FORMAT_R42P, 14, false},
    {QLX_FORMAT_W415, QLX_FORMAT_R45P, 15, false},        {QLX_FORMAT_W416, QLX_FORMAT_R48P, 16, false},
    {QLX_FORMAT_W410, QLX_FORMAT_DPX10, 10, false},       {QLX_FORMAT_PLYUVA8, QLX_FORMAT_BGRA, 8, false},
    {QLX_FORMAT_PLYUVA8, QLX_FORMAT_ARGB, 8, false},      {QLX_FORMAT_PLYUVA8, QLX_FORMAT_RGBA, 8, false},
    {QLX_FORMAT_PLYUVA8, QLX_FORMAT_PLRGBA8, 8, false},   {QLX_FORMAT_PLYUVA8, QLX_FORMAT_BGRA32F, 8, true},
    {QLX_FORMAT_PLYUVA10, QLX_FORMAT_PLRGBA10, 10, false}, {QLX_FORMAT_PLYUVA16, QLX_FORMAT_PLRGBA16, 16, false},
};

// Holds the same 30 pairs as kYuvToRgb with the direction reversed.
constexpr MatrixEntry kRgbToYuv[] = {
    {QLX_FORMAT_ARGB, QLX_FORMAT_AYUV, 8, false},          {QLX_FORMAT_ARGB, QLX_FORMAT_VUYA, 8, false},
    {QLX_FORMAT_ARGB, QLX_FORMAT_YV24, 8, false},          {QLX_FORMAT_ARGB, QLX_FORMAT_PLYUVA8, 8, false},
    {QLX_FORMAT_BGRA, QLX_FORMAT_AYUV, 8, false},          {QLX_FORMAT_BGRA, QLX_FORMAT_VUYA, 8, false},
    {QLX_FORMAT_BGRA, QLX_FORMAT_YV24, 8, false},          {QLX_FORMAT_BGRA, QLX_FORMAT_PLYUVA8, 8, false},
    {QLX_FORMAT_RGBA, QLX_FORMAT_YV24, 8, false},          {QLX_FORMAT_RGBA, QLX_FORMAT_PLYUVA8, 8, false},
    {QLX_FORMAT_BGR4, QLX_FORMAT_YV24, 8, false},          {QLX_FORMAT_RGB3, QLX_FORMAT_YV24, 8, false},
    {QLX_FORMAT_BGR3, QLX_FORMAT_YV24, 8, false},          {QLX_FORMAT_R555, QLX_FORMAT_YV24, 8, false},
    {QLX_FORMAT_R565, QLX_FORMAT_YV24, 8, false},          {QLX_FORMAT_R24P, QLX_FORMAT_YV24, 8, false},
    {QLX_FORMAT_PLRGBA8, QLX_FORMAT_PLYUVA8, 8, false},    {QLX_FORMAT_DPX10, QLX_FORMAT_W410, 10, false},
    {QLX_FORMAT_R27P, QLX_FORMAT_W409, 9, false},          {QLX_FORMAT_R30P, QLX_FORMAT_W410, 10, false},
    {QLX_FORMAT_R33P, QLX_FORMAT_W411, 11, false},         {QLX_FORMAT_R36P, QLX_FORMAT_W412, 12, false},
    {QLX_FORMAT_R39P, QLX_FORMAT_W413, 13, false},         {QLX_FORMAT_R42P, QLX_FORMAT_W414, 14, false},
    {QLX_FORMAT_R45P, QLX_FORMAT_W415, 15, false},         {QLX_FORMAT_R48P, QLX_FORMAT_W416, 16, false},
    {QLX_FORMAT_PLRGBA10, QLX_FORMAT_PLYUVA10, 10, false}, {QLX_FORMAT_PLRGBA16, QLX_FORMAT_PLYUVA16, 16, false},
    {QLX_FORMAT_BGRA32F, QLX_FORMAT_YV24, 8, true},        {QLX_FORMAT_BGRA32F, QLX_FORMAT_PLYUVA8, 8, true},
};

const qlx_kernel_entry_t& entry(int32_t src, int32_t dst) { return qlx::test::kernel_entry(src, dst); }

// Samples of a d-bit plane hold codes up to 2^d - 1 only.
void mask_to_depth(uint8_t* plane, size_t bytes, int d) {
    // Samples are little-endian, so the odd bytes are the high ones. For d = 10 the mask is (1 <<
    // 2) - 1 = 3, which limits a sample to 1023; for d = 16 it is 0xFF and changes nothing. d must
    // be at least 8, as the shift count would be negative below that. Testing i + 1 < bytes also
    // copes with an empty plane without wrapping the unsigned size.
    for (size_t i = 0; i + 1 < bytes; i += 2) plane[i + 1] &= uint8_t((1 << (d - 8)) - 1);
}

int depth_of(int32_t code) {
    for (const MatrixEntry& e : kYuvToRgb) {
        if (e.src == code || e.dst == code) return e.depth;
    }
    for (const MatrixEntry& e : kRgbToYuv) {
        if (e.src == code || e.dst == code) return e.depth;
    }
    // A code in neither table counts as 8-bit, which makes sanitise_wide leave its data alone.
    return 8;
}

void sanitise_wide(const KernelCase& c, uint8_t* const* src, const size_t* bytes, int32_t) {
    const int d = depth_of(c.src);
    // At depth 8 the mask would be 0 and wipe every second byte. DPX10 has depth 10 but packs
    // three components into a 32-bit word, so masking its odd bytes would cut into the components.
    if (d <= 8 || c.src == QLX_FORMAT_DPX10) return;
    for (int p = 0; p < 4 && src[p] != nullptr; ++p) mask_to_depth(src[p], bytes[p], d);
}

// The records every entry is checked with: standard matrices in both ranges
// and the extreme records of the builder (a green coefficient far beyond
// the 8-bit lanes, a chroma scale near 1, a negative luma weight with a
// negative pre-shift).
struct RecordSet {
    const char* label;
    mxt::Colorimetry c;
};
// The position in this array is the set index that stage_for uses as its key. Luma weights sum to
// 1, so huge_green leaves 1 - 0.5 - 0.499 = 0.001 for green, the divisor of the green chroma
// terms. chroma_scale_one gives 2 * (1 - 0.49) = 1.02 for the blue chroma scale.
const RecordSet kRecords[] = {
    {"short", mxt::kBt709Short},
    {"full", mxt::kBt709Full},
    {"bt601_short", {.matrix = MATRIX_SMPTE170M, .range = SHORT}},
    {"bt2020_full", mxt::kBt2020Full},
    {"huge_green", {.matrix = MATRIX_CUSTOM, .range = FULL, .kr = 0.5f, .kb = 0.499f}},
    {"chroma_scale_one", {.matrix = MATRIX_CUSTOM, .range = SHORT, .kr = 0.2f, .kb = 0.49f}},
    {"negative_weight",
     {.matrix = MATRIX_CUSTOM, .src_primaries = COLOR_PRIMARIES_BT2020, .tgt_primaries = COLOR_PRIMARIES_BT709,
      .range = FULL, .kr = 0.3f, .kb = 0.001f}},
};

// One stage of records per record set and depth, alive for the test program.
const mxt::Stage& stage_for(size_t set, int d) {
    // Stages are held by pointer because the vector reallocates as it grows: only the pointers
    // move, so references handed out earlier stay valid. A Stage could not be moved anyway, as its
    // copy operations are deleted.
    static std::vector<std::unique_ptr<mxt::Stage>> stages;
    // Runs parallel to stages: keys[i] describes *stages[i], so both must be appended together.
    // Seven record sets and nine depths (8 to 16) give at most 63 entries, few enough for a linear
    // search.
    static std::vector<std::pair<size_t, int>> keys;
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == std::make_pair(set, d)) return *stages[i];
    keys.emplace_back(set, d);
    stages.push_back(std::make_unique<mxt::Stage>(kRecords[set].c, d));
    return *stages.back();
}

std::vector<KernelCase> all_cases() {
    std::vector<KernelCase> cases;
    for (size_t set = 0; set < std::size(kRecords); ++set) {
        for (const MatrixEntry& e : kYuvToRgb) {
            const mxt::Stage& st = stage_for(set, e.depth);
            KernelCase c{};
            c.src = e.src;
            c.dst = e.dst;
            c.sanitise = sanitise_wide;
            // The portable kernels take the plain record for both the fixed and the float variant,
            // while the SIMD kernels have a separate block for each.
            c.record_c = &st.y2r;
            c.record_simd = &st.y2r_fix;
            c.record_simd_flt = &st.y2r_flt;
            c.label = kRecords[set].label;
            cases.push_back(c);
        }
        for (const MatrixEntry& e : kRgbToYuv) {
            const mxt::Stage& st = stage_for(set, e.depth);
            KernelCase c{};
            c.src = e.src;
            c.dst = e.dst;
            c.sanitise = sanitise_wide;
            // This direction needs the r2y members; the stage itself is shared with the YUV to RGB
            // rows of the same set and depth.
            c.record_c = &st.r2y;
            c.record_simd = &st.r2y_fix;
            c.record_simd_flt = &st.r2y_flt;
            c.label = kRecords[set].label;
            cases.push_back(c);
        }
    }
    return cases;
}

}  // namespace

TEST(MatrixEntries, PortableSlotsAndFlags) {
    int count = 0;
    // The braced list compiles only while both tables have the same length, since their array
    // types must match.
    for (const auto* list : {&kYuvToRgb, &kRgbToYuv}) {
        for (const MatrixEntry& m : *list) {
            SCOPED_TRACE(testing::Message() << m.src << " -> " << m.dst);
            const qlx_kernel_entry_t& e = entry(m.src, m.dst);
            EXPECT_EQ(e.present, 1);
            EXPECT_EQ(e.float_only, m.float_only ? 1 : 0);
            EXPECT_NE(e.c_flt.fn, nullptr);
            EXPECT_EQ(e.c_flt.step, 1);
            EXPECT_EQ(e.c_flt.fn_nt, nullptr);
            if (m.float_only) {
                EXPECT_EQ(e.c_fix.fn, nullptr);
            } else {
                EXPECT_NE(e.c_fix.fn, nullptr);
                EXPECT_EQ(e.c_fix.step, 1);
                EXPECT_EQ(e.c_fix.fn_nt, nullptr);
            }
            EXPECT_EQ(e.c_direct.fn, nullptr);
            ++count;
        }
    }
    // 30 rows in each direction; adding a pair means raising this number.
    EXPECT_EQ(count, 60);
}

// Entries that share a kernel: BGR4 is read like BGRA; a depth series and
// the two alpha depths share one kernel each.
TEST(MatrixEntries, SharedKernels) {
    int series = 0;
    EXPECT_EQ(entry(QLX_FORMAT_BGR4, QLX_FORMAT_YV24).c_fix.fn, qlx_as_kernel(&qlx_yuv444_bgra_to_yv24_fix_c));
    EXPECT_EQ(entry(QLX_FORMAT_BGRA, QLX_FORMAT_YV24).c_flt.fn, qlx_as_kernel(&qlx_yuv444_bgra_to_yv24_flt_c));
    for (const MatrixEntry& m : kYuvToRgb) {
        // The first test relies on the numeric order of the format codes. The depth test drops the
        // 8-bit and BGRA32F targets, and the wide targets that are not RnnP are named one by one.
        if (m.dst < QLX_FORMAT_R48P || m.depth == 8 || m.dst == QLX_FORMAT_DPX10 || m.dst == QLX_FORMAT_PLRGBA10 ||
            m.dst == QLX_FORMAT_PLRGBA16)
            continue;  // not one of the RnnP targets
        SCOPED_TRACE(testing::Message() << m.src << " -> " << m.dst);
        // One function serves 9 to 16 bits, so whatever differs by depth has to reach it through
        // the record.
        EXPECT_EQ(entry(m.src, m.dst).c_fix.fn, qlx_as_kernel<qlx_kernel_3_3_t>(&qlx_rgb_w4nn_to_rnnp_fix_c));
        // The reverse entry is looked up by swapping the codes, which works because each of these
        // pairs exists in both directions.
        EXPECT_EQ(entry(m.dst, m.src).c_fix.fn, qlx_as_kernel<qlx_kernel_3_3_t>(&qlx_yuv444_rnnp_to_w4nn_fix_c));
        ++series;
    }
    // R27P to R48P in steps of three bits per pixel make eight targets. The count catches a filter
    // that skips some of them, for instance after the format codes are renumbered.
    EXPECT_EQ(series, 8);
    EXPECT_EQ(entry(QLX_FORMAT_W410, QLX_FORMAT_R30P).c_flt.fn, qlx_as_kernel(&qlx_rgb_w4nn_to_rnnp_flt_c));
    // Compares the two entries with each other, so two empty slots would also match;
    // PortableSlotsAndFlags is what requires them to be filled.
    EXPECT_EQ(entry(QLX_FORMAT_PLYUVA10, QLX_FORMAT_PLRGBA10).c_fix.fn,
              entry(QLX_FORMAT_PLYUVA16, QLX_FORMAT_PLRGBA16).c_fix.fn);
    EXPECT_EQ(entry(QLX_FORMAT_PLRGBA10, QLX_FORMAT_PLYUVA10).c_flt.fn,
              entry(QLX_FORMAT_PLRGBA16, QLX_FORMAT_PLYUVA16).c_flt.fn);
}

// Seven record sets times 60 entries give 420 cases. ValuesIn copies the cases, but the record
// pointers in the copies still refer to the stages kept by stage_for.
INSTANTIATE_TEST_SUITE_P(Matrix, KernelEntryTest, ::testing::ValuesIn(all_cases()), qlx::test::kernel_case_name);
