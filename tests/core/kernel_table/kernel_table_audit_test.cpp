// Compares what the library registers in the kernel table with the written
// list of entries.  Families that have not landed yet leave their entries
// empty, which is reported but not a failure; an entry that is registered
// must match the list exactly, and nothing outside the list may be filled.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/kernel_table/kernel_table.h"
#include "core/kernel_table/stage_entries.h"
#include "core/planning/copy_kernels.h"
#include "qlx.h"
#include "support/kernel_table_data.h"

using namespace qlx;
using namespace qlx::test;

namespace {

const char* kSlotNames[KT_SLOT_COUNT] = {"c_fix",   "c_flt",   "c_direct",   "sse_fix",    "sse_flt",
                                         "sse_direct", "avx2_fix", "avx2_flt", "avx2_direct"};

std::string entry_name(int32_t index) {
    if (index >= QLX_STAGE_ENTRY_BASE) return "stage entry " + std::to_string(index - QLX_STAGE_ENTRY_BASE);
    return "grid entry " + std::to_string(index / QLX_GRID_SIZE) + " -> " + std::to_string(index % QLX_GRID_SIZE);
}

bool entry_is_empty(const qlx_kernel_entry_t& e) {
    static const qlx_kernel_entry_t zero{};
    return std::memcmp(&e, &zero, sizeof e) == 0;
}

std::vector<const kt_entry_data*> all_entries() {
    std::vector<const kt_entry_data*> v;
    for (size_t i = 0; i < kt_grid_entry_count; ++i) v.push_back(&kt_grid_entries[i]);
    for (size_t i = 0; i < kt_stage_entry_count; ++i) v.push_back(&kt_stage_entries[i]);
    return v;
}

// Families whose SIMD kernels have not landed yet: their portable slots must
// match the list and every SSE and AVX2 slot must still be empty.
const std::set<std::string> kPortableOnlyFamilies = {};
// Differences between a table entry and the list, as readable lines.
// `registered` applies the landing state of the library's families.
std::vector<std::string> deviations(const qlx_kernel_entry_t& t, const kt_entry_data& e, bool registered = false) {
    std::vector<std::string> out;
    kt_slot_expect ex[KT_SLOT_COUNT];
    kt_expected_slots(e, ex);
    if (registered && kPortableOnlyFamilies.count(kt_family(e)))
        for (int s = 3; s < KT_SLOT_COUNT; ++s) ex[s] = kt_slot_expect{};
    for (int s = 0; s < KT_SLOT_COUNT; ++s) {
        const qlx_kernel_slot_t& slot = kt_slot_of(t, s);
        const std::string name = kSlotNames[s];
        if ((slot.fn != nullptr) != ex[s].present) {
            out.push_back(name + (ex[s].present ? " is empty" : " is filled but should be empty"));
            continue;
        }
        if (!ex[s].present) {
            if (slot.fn_nt || slot.step) out.push_back(name + " is empty but carries a twin or a step");
            continue;
        }
        if (slot.step != ex[s].step)
            out.push_back(name + " step " + std::to_string(slot.step) + ", expected " + std::to_string(ex[s].step));
        if ((slot.fn_nt != nullptr) != ex[s].has_nt)
            out.push_back(name + (ex[s].has_nt ? " lacks its non-temporal member" : " has a non-temporal member"));
    }
    if (t.present != 1) out.push_back("present flag is " + std::to_string(t.present));
    const int fo = e.kind == KT_FLT_ONLY ? 1 : 0;
    if (t.float_only != fo) out.push_back("float_only flag is " + std::to_string(t.float_only));
    if (std::strcmp(kt_family(e), "copy") == 0) {
        if (t.c_direct.fn != qlx_as_kernel(qlx_copy_c)) out.push_back("portable copy is not the byte copy");
        if (t.avx2_direct.fn != qlx_as_kernel(&avx2::qlx_copy_avx2)) out.push_back("AVX2 copy is not qlx_copy_avx2");
    }
    return out;
}

}  // namespace

// The written list itself: the totals and properties the table is known by.
TEST(KernelTableData, TranscriptionMatchesKnownTotals) {
    EXPECT_EQ(kt_grid_entry_count, 371u);
    EXPECT_EQ(kt_stage_entry_count, 38u);
    EXPECT_EQ(kt_no_nt_slot_count, 7u);

    size_t float_only = 0, same_model = 0, cross_model = 0;
    std::set<int32_t> seen;
    for (size_t i = 0; i < kt_grid_entry_count; ++i) {
        const kt_entry_data& e = kt_grid_entries[i];
        EXPECT_TRUE(seen.insert(e.index).second) << "duplicate " << entry_name(e.index);
        EXPECT_LT(e.index, QLX_STAGE_ENTRY_BASE);
        const int src = e.index / QLX_GRID_SIZE, dst = e.index % QLX_GRID_SIZE;
        EXPECT_NE(src, dst) << entry_name(e.index);
        if (e.kind == KT_FLT_ONLY) ++float_only;
        // Same model: direct kernels only; across models: arithmetic only.
        if (kt_model_of(src) == kt_model_of(dst)) {
            ++same_model;
            EXPECT_EQ(e.kind, KT_DIRECT) << entry_name(e.index);
        } else {
            ++cross_model;
            EXPECT_NE(e.kind, KT_DIRECT) << entry_name(e.index);
        }
    }
    EXPECT_EQ(float_only, 41u);
    EXPECT_EQ(same_model, 244u);
    EXPECT_EQ(cross_model, 127u);
    for (size_t i = 0; i < kt_stage_entry_count; ++i) {
        const kt_entry_data& e = kt_stage_entries[i];
        EXPECT_TRUE(seen.insert(e.index).second) << "duplicate " << entry_name(e.index);
        EXPECT_GE(e.index, QLX_STAGE_ENTRY_BASE);
        EXPECT_LT(e.index, QLX_KERNEL_TABLE_SIZE);
    }
    // Every slot without a twin is a SIMD slot the list fills.
    for (size_t i = 0; i < kt_no_nt_slot_count; ++i) {
        const kt_slot_ref& r = kt_no_nt_slots[i];
        ASSERT_TRUE(seen.count(r.index)) << entry_name(r.index);
        EXPECT_GE(r.slot, KT_SSE_FIX);
    }
    // No direct P010 <-> W010 or P210 <-> W210 entry; XYZ12 only repacks.
    EXPECT_FALSE(seen.count(QLX_FORMAT_P010 * QLX_GRID_SIZE + QLX_FORMAT_W010));
    EXPECT_FALSE(seen.count(QLX_FORMAT_W010 * QLX_GRID_SIZE + QLX_FORMAT_P010));
    EXPECT_FALSE(seen.count(QLX_FORMAT_P210 * QLX_GRID_SIZE + QLX_FORMAT_W210));
    EXPECT_FALSE(seen.count(QLX_FORMAT_W210 * QLX_GRID_SIZE + QLX_FORMAT_P210));
}

// The fake table carries exactly what the list says, so tests built on it
// see the library's vocabulary.
TEST(KernelTableData, FakeTableFollowsTheList) {
    auto table = std::make_unique<qlx_kernel_entry_t[]>(QLX_KERNEL_TABLE_SIZE);
    kt_fill_fake_table(table.get());
    std::set<int32_t> listed;
    for (const kt_entry_data* e : all_entries()) {
        listed.insert(e->index);
        for (const auto& d : deviations(table[e->index], *e)) ADD_FAILURE() << entry_name(e->index) << ": " << d;
    }
    for (int i = 0; i < QLX_KERNEL_TABLE_SIZE; ++i) {
        if (!listed.count(i)) {
            EXPECT_TRUE(entry_is_empty(table[i])) << entry_name(i);
        }
    }
    // Width 12 with the fixed-point SSE step 8 of BGRA -> PLXYZ8: 8 SIMD pixels.
    const qlx_kernel_entry_t& e = *qlx_grid_entry(table.get(), QLX_FORMAT_BGRA, QLX_FORMAT_PLXYZ8);
    EXPECT_EQ(e.sse_fix.step, 8);
    EXPECT_EQ(e.sse_flt.step, 4);
    EXPECT_EQ(12 - 12 % e.sse_fix.step, 8);
    EXPECT_EQ(qlx_stage_entry(table.get(), qlx_stage_entry_e(44))->sse_flt.step, 8);
    EXPECT_EQ(qlx_grid_entry(table.get(), QLX_FORMAT_PLXYZ8, QLX_FORMAT_BGRA)->float_only, 1);
    kt_reset_fake_calls();
    kt_slot_of(e, KT_SSE_FIX).fn_nt();
    EXPECT_EQ(kt_fake_calls(KT_SSE_FIX, true), 1);
    EXPECT_EQ(kt_fake_calls(KT_SSE_FIX, false), 0);
}

// The library's own registration against the list.
TEST(KernelTableAudit, RegisteredEntriesMatchTheList) {
    auto table = std::make_unique<qlx_kernel_entry_t[]>(QLX_KERNEL_TABLE_SIZE);
    std::memset(table.get(), 0, sizeof(qlx_kernel_entry_t) * QLX_KERNEL_TABLE_SIZE);
    qlx_register_kernels(table.get());

    std::map<std::string, std::pair<int, int>> families;  // registered, expected
    std::set<int32_t> listed;
    for (const kt_entry_data* e : all_entries()) {
        listed.insert(e->index);
        auto& f = families[kt_family(*e)];
        ++f.second;
        const qlx_kernel_entry_t& t = table[e->index];
        if (entry_is_empty(t)) continue;  // family not registered yet
        ++f.first;
        for (const auto& d : deviations(t, *e, true)) ADD_FAILURE() << entry_name(e->index) << ": " << d;
    }
    for (int i = 0; i < QLX_KERNEL_TABLE_SIZE; ++i) {
        if (!listed.count(i)) {
            EXPECT_TRUE(entry_is_empty(table[i])) << entry_name(i) << " is not in the list";
        }
    }

    std::string report;
    for (const auto& [name, counts] : families)
        report += "  " + name + ": " + std::to_string(counts.first) + " of " + std::to_string(counts.second) +
                  " entries registered\n";
    std::printf("Kernel families:\n%s", report.c_str());
    RecordProperty("families", report);
    // The plain copy is part of the core and always registered.
    EXPECT_EQ(families["copy"].first, 3);
}
