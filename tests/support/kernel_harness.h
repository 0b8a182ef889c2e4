// The shared test harness of the row kernels in the kernel table.
//
// A kernel family describes each of its grid entries by one KernelCase,
// usually one line:
//
//     const qlx::test::KernelCase kCases[] = {
//         {.src = QLX_FORMAT_BGRA, .dst = QLX_FORMAT_ARGB, .reference = &my_model},
//         {.src = QLX_FORMAT_NV12, .dst = QLX_FORMAT_YV12, .layout = chroma_layout},
//         {.src = QLX_FORMAT_PLRGBA10, .dst = QLX_FORMAT_AR10, .sanitise = &alpha_to_10_bits},
//         {.src = QLX_FORMAT_BGRA32F, .dst = QLX_FORMAT_R30P, .record_c = &rec, .record_simd = &block},
//     };
//     INSTANTIATE_TEST_SUITE_P(Rgb8, KernelEntryTest, ::testing::ValuesIn(kCases), kernel_case_name);
//
// and KernelEntryTest.EveryTierOnEveryRow then checks, for every variant
// (fix, flt, direct) whose portable slot is filled:
//   - the portable kernel on random rows of every width that is a multiple
//     of its slot's step (the format's granule) up to 3 x step + granule
//     (step = the largest SIMD step of the entry, 16 without one), with
//     patterns of extreme sample values: it writes every destination byte
//     (two different prefills give the same output), nothing outside the
//     row (guard bytes on both sides of every row), never its source, equals
//     `reference` when the case has one, and gives the same bytes when the
//     row is converted in two pieces (not for `whole_rows` kernels, which
//     extend a row by its edge samples); a count of 0 writes nothing;
//   - each member of every SIMD pair (SSE, AVX2) on multiples of its step:
//     the plain member on destination rows offset 0..31 bytes from 32-byte
//     alignment, the non-temporal member on 32-byte aligned rows only, source
//     rows at random offsets and rows that end or start at an inaccessible
//     page (so reads past either end fault; with `fence_destination` the
//     destination rows too, where the member's alignment allows); bytes
//     equal to the portable kernel's, or to `simd_reference_*` where the
//     family gives one (or accepted by `accept` where the family allows
//     differences);
//   - the row driver's split (the binding qlx_stage_bind_kernels: SIMD
//     kernel on width - width % step, the portable kernel on the rest)
//     against the portable kernel on the whole row, at every width of the
//     portable sweep.
// SIMD members the running processor lacks are skipped.
//
// Layouts: by default both sides are taken from qlx_describe_format (plane
// count; bytes per pixel of each plane = bytes / (pixels x horizontal
// factor)), and the kernel is called in the shape the colour-stage builder
// picks for those plane counts (core/kernel_table/kernel_shapes.h).  Kernels
// that see other planes or count other units (the chroma interleaves count
// chroma samples) give `layout` explicitly; stage kernels that take row
// arrays set `layout.arrays`.
//
// `run_row` converts one row exactly as the row driver does and is meant for
// round trips and known-value tests at kernel level.
//
// Not covered here: that QLX_Transform gives the same bytes with every tier
// mask and with one and many slices; the conversion tests (tests/api) check
// it end to end.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "core/kernel_table/kernel_shapes.h"
#include "core/kernel_table/kernel_table.h"

namespace qlx::test {

enum class KernelTier : int { portable, sse, avx2 };
enum class KernelVariant : int { fix, flt, direct };

// A plane row of n units holds n * bytes / units bytes; with a `group`, only
// whole groups of units count (a 2:1 filter of 16-bit samples writes
// floor(n / 2) samples).
struct PlaneSpan {
    int32_t bytes = 0;
    int32_t units = 1;
    int32_t group = 1;
};

struct KernelLayout {
    int dst_count = 0;  // 0: both sides from the format descriptions
    int src_count = 0;
    PlaneSpan dst[4] = {};
    PlaneSpan src[8] = {};  // up to 8 window rows for stage kernels
    bool arrays = false;  // kernel takes (dst row array, src row array, n, record)
};

struct KernelCase;
// Rewrites generated source rows so that they lie within the formats'
// ranges (for example alpha samples of a 10-bit plane above 1023).
using KernelSanitiser = void (*)(const KernelCase& c, uint8_t* const* src, const size_t* bytes, int32_t n);
// An independent model of the conversion.
using KernelReference = void (*)(const KernelCase& c, uint8_t* const* dst, const uint8_t* const* src, int32_t n);
// Decides whether a SIMD plane row `got` may stand for the portable `expected`.
using KernelAccept = bool (*)(const KernelCase& c, int plane, const uint8_t* expected, const uint8_t* got,
                              size_t bytes);

struct KernelCase {
    int32_t src = 0;
    int32_t dst = 0;
    KernelLayout layout = {};
    KernelSanitiser sanitise = nullptr;
    KernelReference reference = nullptr;
    const void* record_c = nullptr;     // handed to the portable kernel
    const void* record_simd = nullptr;  // handed to the SSE kernels (and AVX2 ones without record_avx2)
    const void* record_avx2 = nullptr;  // handed to the AVX2 kernels when their block differs
    const void* record_simd_flt = nullptr;  // handed to the floating-point SIMD kernels when their block differs
    const void* record_c_flt = nullptr;     // handed to the floating-point portable kernel when its record differs
    // The portable kernel instantiated with the SIMD tiers' rounding (same
    // shape and record as the portable kernel of its variant): SIMD members
    // must match it byte for byte, and a row split must equal it on the
    // SIMD part followed by the registered portable kernel on the rest.
    qlx_kernel_fn simd_reference_fix = nullptr;
    qlx_kernel_fn simd_reference_flt = nullptr;
    bool fence_destination = false;     // also place destination rows against an inaccessible page
    KernelAccept accept = nullptr;      // null: bit-exact
    const char* label = nullptr;        // suffix of the test name
    bool whole_rows = false;            // extends each row by its edge samples: no conversion in two pieces
};

// The table, registered once for the test process.
const qlx_kernel_entry_t& kernel_entry(int32_t src, int32_t dst);
const qlx_kernel_slot_t& kernel_slot(const qlx_kernel_entry_t& e, KernelTier tier, KernelVariant variant);
// The running processor can execute the tier.
bool tier_available(KernelTier tier);

KernelLayout resolve_layout(const KernelCase& c);
size_t plane_bytes(const PlaneSpan& s, int32_t n);

// Calls a kernel in the shape of the layout.  Pointers past the plane counts
// are ignored (passed as null).
void call_kernel(qlx_kernel_fn fn, const KernelLayout& l, uint8_t* const* dst, const uint8_t* const* src,
                 int32_t n, const void* record);

// One row as the row driver converts it: the tier's SIMD kernel (its
// non-temporal member when every destination row is 32-byte aligned) on
// n - n % step units, then the portable kernel on the rest with every
// pointer advanced; the portable kernel alone for KernelTier::portable, an
// empty slot or a tier the processor lacks.
void run_row(const KernelCase& c, KernelTier tier, uint8_t* const* dst, const uint8_t* const* src, int32_t n,
             KernelVariant variant = KernelVariant::direct);

// Row buffers of one kernel side, each plane row with guard bytes before and
// after it and placed `offset` bytes past a 64-byte boundary.
class GuardedRows {
public:
    GuardedRows(const PlaneSpan* spans, int count, int32_t n, size_t offset = 0, uint8_t prefill = 0);
    uint8_t* const* planes() { return ptrs_; }
    const uint8_t* const* cplanes() const { return const_cast<const uint8_t* const*>(ptrs_); }
    int count() const { return count_; }
    size_t bytes(int p) const { return bytes_[p]; }
    const size_t* byte_counts() const { return bytes_; }
    std::vector<uint8_t> plane(int p) const;
    bool guards_intact() const;

private:
    static constexpr size_t kGuard = 64;
    int count_;
    std::vector<std::vector<uint8_t>> storage_;
    uint8_t* ptrs_[8] = {};
    size_t bytes_[8] = {};
};

// Fills every byte with sample pattern `pattern` (0 .. kPatternCount - 1):
// random bytes, all 0x00, all 0xFF, random extremes, alternating extreme
// 16-bit words, random extreme 32-bit floats (NaN, infinities, huge).
constexpr int kPatternCount = 6;
void fill_pattern(uint8_t* p, size_t bytes, int pattern, std::mt19937& rng);

// The record a tier's kernels of a variant receive.
const void* case_record(const KernelCase& c, KernelTier tier, KernelVariant variant = KernelVariant::direct);

// Runs every check above on one case.
void check_kernel_case(const KernelCase& c);

class KernelEntryTest : public ::testing::TestWithParam<KernelCase> {};
// "BGRA_to_ARGB" (plus the label; "stage_<aux>" for a stage entry, source
// code 109): the test name of a case.
std::string case_name(const KernelCase& c);
void PrintTo(const KernelCase& c, std::ostream* os);
std::string kernel_case_name(const ::testing::TestParamInfo<KernelCase>& info);

}  // namespace qlx::test
