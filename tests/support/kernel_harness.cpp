/*
 * Runs conversion kernels on generated rows and compares the bytes they write: portable kernels
 * with a second run, an optional model and a row done in pieces, SIMD kernels with the portable
 * result or a family's own reference. check_kernel_case builds a CaseChecker, which goes through
 * the variants and, within each, the tiers. The resolved layout and plane_bytes size the buffers,
 * guard bytes and protected pages catch stray access, and call_kernel turns plane arrays into the
 * kernel's signature. One generator supplies random bytes, offsets and cut points, so adding or
 * reordering checks changes the data of those that follow.
 */
#include "support/kernel_harness.h"

#include <sys/mman.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>

#include "core/planning/format_desc.h"
#include "core/planning/format_registry.h"
#include "core/planning/stage.h"
#include "qlx.h"

namespace qlx::test {

// GoogleTest otherwise reports a failure when a program links this suite but instantiates no cases
// for it.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(KernelEntryTest);

namespace {

using Content = std::vector<std::vector<uint8_t>>;

// The two codes tested first get fixed names without a descriptor lookup. A code that has no
// descriptor still gets a usable name, such as "code42" for 42.
std::string format_name(int32_t code) {
    if (code == QLX_FORMAT_I107) return "i107";
    if (code == QLX_FORMAT_I108) return "i108";
    const qlx_color_space_base_info_s* d = qlx_format_descriptor(code);
    return d != nullptr ? std::string(d->name) : "code" + std::to_string(code);
}

// The value changes with the index, so a stray write of one constant byte cannot match a whole
// stretch of guards. It wraps at 256: index 0 gives 0xA5, index 1 gives 0xAC and index 13 gives
// 0x00.
uint8_t guard_byte(size_t i) { return uint8_t(0xA5 + 7 * i); }

const char* tier_name(KernelTier t) {
    switch (t) {
    case KernelTier::portable: return "portable";
    case KernelTier::sse: return "sse";
    case KernelTier::avx2: return "avx2";
    }
    return "?";
}
const char* variant_name(KernelVariant v) {
    switch (v) {
    case KernelVariant::fix: return "fix";
    case KernelVariant::flt: return "flt";
    case KernelVariant::direct: return "direct";
    }
    return "?";
}

// Derives one side's spans from the format description. A format that cannot be described yields 0
// planes, which run() then reports as a missing side.
int side_from_format(int32_t code, PlaneSpan* spans) {
    qlx_format_desc_t d;
    if (qlx_describe_format(&d, code, FULL) != 0) return 0;
    for (int i = 0; i < d.plane_count && i < 4; ++i) {
        spans[i].bytes = d.bpp[i][0];
        // A span means `bytes` for each `units` of width. With one byte, a second bpp entry of 1
        // and a factor of 2, a width of 8 takes 4 bytes. Zero entries count as 1 so that
        // plane_bytes can divide by the result.
        spans[i].units = std::max(1, int(d.bpp[i][1])) * std::max(1, int(d.factors[i][1]));
    }
    return d.plane_count;
}

// A row that ends where an inaccessible page begins (at_end) or starts right
// after one, so that a read past that end faults.
class FencedRow {
public:
    FencedRow(size_t bytes, bool at_end) {
        page_ = size_t(sysconf(_SC_PAGESIZE));
        // Rounds the row up to whole pages and adds one fence page on each side. With 4096-byte
        // pages, 100 bytes take 12288: an at_end row starts at 8092 and stops at 8192, where the
        // last page begins, while an at_start row begins at 4096.
        size_ = (bytes + page_ - 1) / page_ * page_ + 2 * page_;
        void* m = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // Throwing from the constructor means the destructor does not run, so munmap is never
        // given the failed address.
        if (m == MAP_FAILED) throw std::bad_alloc();
        base_ = static_cast<uint8_t*>(m);
        mprotect(base_, page_, PROT_NONE);
        mprotect(base_ + size_ - page_, page_, PROT_NONE);
        data_ = at_end ? base_ + size_ - page_ - bytes : base_ + page_;
    }
    FencedRow(const FencedRow&) = delete;
    FencedRow& operator=(const FencedRow&) = delete;
    ~FencedRow() { munmap(base_, size_); }
    uint8_t* data() { return data_; }

private:
    size_t page_ = 0, size_ = 0;
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
};

// Names the end of the row that touches the protected page: at_end exposes reads beyond the last
// byte, at_start reads before the first. With none, rows come from GuardedRows and only writes are
// noticed.
enum class Fence { none, at_end, at_start };

// Holds copies of the destination rows, because the buffers a kernel wrote to are freed when
// run_kernel returns.
struct Output {
    Content planes;
    bool guards_intact = true;
    bool source_intact = true;
};

// Checks one case and serves for a single run. The seed comes from the two codes, so a case sees
// the same data each time: source 2 and destination 5 give 2 * 109 + 5 = 223.
class CaseChecker {
public:
    explicit CaseChecker(const KernelCase& c)
        : c_(c), l_(resolve_layout(c)), e_(kernel_entry(c.src, c.dst)), rng_(uint32_t(c.src * 109 + c.dst)) {}

    // The portable kernel decides whether a variant is checked at all, since the SIMD kernels are
    // measured against it. The ASSERT lines return from here, which keeps the later steps from
    // working with an unfilled entry or a side without planes.
    void run() {
        ASSERT_TRUE(e_.present) << name() << ": the entry is not filled";
        ASSERT_GT(l_.dst_count, 0) << name() << ": no destination planes";
        ASSERT_GT(l_.src_count, 0) << name() << ": no source planes";
        bool any = false;
        for (KernelVariant v : {KernelVariant::fix, KernelVariant::flt, KernelVariant::direct}) {
            const qlx_kernel_slot_t& cs = kernel_slot(e_, KernelTier::portable, v);
            if (cs.fn == nullptr) {
                // A SIMD kernel covers whole steps only and leaves the rest of the row to the
                // portable one, so it may not stand alone in a variant.
                for (KernelTier t : {KernelTier::sse, KernelTier::avx2})
                    EXPECT_EQ(kernel_slot(e_, t, v).fn, nullptr)
                        << name() << ": " << tier_name(t) << " " << variant_name(v) << " without a portable kernel";
                continue;
            }
            any = true;
            EXPECT_EQ(cs.fn_nt, nullptr) << name() << ": a portable slot has no non-temporal member";
            // Must be set before the checks: the record lookup, the choice of reference and the
            // failure text all read it.
            variant_ = v;
            check_variant(cs);
            if (failures_ > kMaxFailures) return;
        }
        EXPECT_TRUE(any) << name() << ": no portable kernel";
    }

private:
    // Eight failures are reported. The ninth is only counted, and makes `failures_ > kMaxFailures`
    // true, which is what stops the loops.
    static constexpr int kMaxFailures = 8;

    std::string name() const {
        // A source of QLX_GRID_SIZE marks a stage entry; its destination is then printed as a
        // plain number and not looked up as a format.
        std::string s = c_.src == QLX_GRID_SIZE ? "stage entry " + std::to_string(c_.dst)
                                                : format_name(c_.src) + " -> " + format_name(c_.dst);
        if (c_.label != nullptr) s += std::string(" (") + c_.label + ")";
        return s;
    }

    void fail(const std::string& what) {
        ++failures_;
        if (failures_ <= kMaxFailures) ADD_FAILURE() << name() << " [" << variant_name(variant_) << "]: " << what;
    }

    // Builds planes of exactly the bytes that width n needs, with no slack. Each call may advance
    // the generator, so a source has to be kept and handed to both kernels being compared, not
    // made twice.
    Content make_source(int32_t n, int pattern) {
        Content src(size_t(l_.src_count));
        size_t bytes[8] = {};
        uint8_t* ptrs[8] = {};
        for (int p = 0; p < l_.src_count; ++p) {
            bytes[p] = plane_bytes(l_.src[p], n);
            src[p].resize(bytes[p]);
            fill_pattern(src[p].data(), bytes[p], pattern, rng_);
            ptrs[p] = src[p].data();
        }
        // The hook adjusts the filled bytes before any kernel reads them, so the reference and the
        // kernel under test get the same input.
        if (c_.sanitise != nullptr) c_.sanitise(c_, ptrs, bytes, n);
        return src;
    }

    // The portable record of the variant being checked.
    const void* portable_record() const { return case_record(c_, KernelTier::portable, variant_); }
    // The kernel SIMD members must match: the family's SIMD reference or
    // the portable kernel itself.
    qlx_kernel_fn simd_reference(const qlx_kernel_slot_t& cs) const {
        // The direct variant has no family reference and is always held to the portable kernel.
        // The other two fall back to it when the case sets none.
        qlx_kernel_fn r = variant_ == KernelVariant::fix   ? c_.simd_reference_fix
                          : variant_ == KernelVariant::flt ? c_.simd_reference_flt
                                                           : nullptr;
        return r != nullptr ? r : cs.fn;
    }

    // `fence_dst`: with a fence, the destination rows sit against the page
    // too (rows that end at the page keep the alignment of their length).
    Output run_kernel(qlx_kernel_fn fn, const void* record, int32_t n, const Content& src, size_t dst_offset,
                      size_t src_offset, uint8_t prefill, Fence fence, bool fence_dst = false) {
        // Built even when the destination is fenced, because its byte counts size the fenced rows
        // below.
        GuardedRows dst(l_.dst, l_.dst_count, n, dst_offset, prefill);
        std::vector<std::unique_ptr<FencedRow>> fenced_dst;
        uint8_t* dp[8] = {};
        for (int p = 0; p < l_.dst_count; ++p) dp[p] = dst.planes()[p];
        if (fence != Fence::none && fence_dst)
            for (int p = 0; p < l_.dst_count; ++p) {
                fenced_dst.push_back(std::make_unique<FencedRow>(dst.bytes(p), fence == Fence::at_end));
                // A fresh mapping holds zeros; the prefill gives fenced rows the same starting
                // bytes as guarded ones.
                std::memset(fenced_dst.back()->data(), prefill, dst.bytes(p));
                dp[p] = fenced_dst.back()->data();
            }
        const uint8_t* sp[8] = {};
        std::unique_ptr<GuardedRows> rows;
        std::vector<std::unique_ptr<FencedRow>> fenced;
        if (fence == Fence::none) {
            rows = std::make_unique<GuardedRows>(l_.src, l_.src_count, n, src_offset);
            for (int p = 0; p < l_.src_count; ++p) {
                // An empty vector may have a null data pointer, which memcpy does not accept even
                // for a length of 0.
                if (!src[p].empty()) std::memcpy(rows->planes()[p], src[p].data(), src[p].size());
                sp[p] = rows->planes()[p];
            }
        } else {
            for (int p = 0; p < l_.src_count; ++p) {
                fenced.push_back(std::make_unique<FencedRow>(src[p].size(), fence == Fence::at_end));
                if (!src[p].empty()) std::memcpy(fenced.back()->data(), src[p].data(), src[p].size());
                sp[p] = fenced.back()->data();
            }
        }
        call_kernel(fn, l_, dp, sp, n, record);
        // Non-temporal stores are weakly ordered; the fence completes them before any store that
        // follows.
        _mm_sfence();
        Output out;
        for (int p = 0; p < l_.dst_count; ++p) out.planes.emplace_back(dp[p], dp[p] + dst.bytes(p));
        // Fenced sources have no guard bytes and leave `rows` null. There the protected page does
        // the work, by faulting at the access itself.
        out.guards_intact = dst.guards_intact() && (rows == nullptr || rows->guards_intact());
        for (int p = 0; p < l_.src_count; ++p)
            if (!src[p].empty() && std::memcmp(sp[p], src[p].data(), src[p].size()) != 0) out.source_intact = false;
        return out;
    }

    // Plane-by-plane comparison; `simd` allows the family's accept hook.
    bool same(const Content& expected, const Content& got, bool simd, const std::string& what) {
        for (size_t p = 0; p < expected.size(); ++p) {
            const std::vector<uint8_t>& a = expected[p];
            const std::vector<uint8_t>& b = got[p];
            bool ok = a.size() == b.size();
            // The accept hook replaces the exact comparison for SIMD results only, and is not
            // asked when the sizes differ. Portable results must match byte for byte.
            if (ok && simd && c_.accept != nullptr)
                ok = c_.accept(c_, int(p), a.data(), b.data(), a.size());
            else if (ok)
                ok = a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0;
            if (!ok) {
                std::ostringstream m;
                m << what << ": plane " << p << " differs";
                // Names the first byte that differs at all. With an accept hook this may be a
                // difference the hook would tolerate, and not the one that made it refuse.
                for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
                    if (a[i] != b[i]) {
                        m << " first at byte " << i << " (expected 0x" << std::hex << int(a[i]) << ", got 0x"
                          << int(b[i]) << std::dec << ")";
                        break;
                    }
                fail(m.str());
                return false;
            }
        }
        return true;
    }

    void check_output(const Output& o, const std::string& what) {
        if (!o.guards_intact) fail(what + ": wrote outside its rows");
        if (!o.source_intact) fail(what + ": changed its source");
    }

    static std::string at(int32_t n, int pattern) {
        return "width " + std::to_string(n) + ", pattern " + std::to_string(pattern);
    }

    void check_variant(const qlx_kernel_slot_t& cs) {
        // The smallest width the portable kernel is called with, and the unit of all widths and
        // cut points below. A step of 0 counts as 1.
        const int32_t granule = std::max(1, cs.step);
        int32_t max_step = 0;
        for (KernelTier t : {KernelTier::sse, KernelTier::avx2})
            max_step = std::max(max_step, kernel_slot(e_, t, variant_).step);
        // Reaches three of the widest SIMD steps plus a remainder. With SIMD steps of 8 and 16 and
        // a granule of 2 the limit is 3 * 16 + 2 = 50. Without any SIMD step, 16 stands in.
        const int32_t wmax = 3 * (max_step > 0 ? max_step : 16) + granule;

        check_portable(cs, granule, wmax);
        for (KernelTier t : {KernelTier::sse, KernelTier::avx2}) {
            const qlx_kernel_slot_t& ss = kernel_slot(e_, t, variant_);
            if (ss.fn == nullptr) continue;
            // The rest of a row after whole SIMD steps must be whole granules for the portable
            // kernel. With granule 2 and step 16, a width of 50 splits into 48 and 2; a step of 15
            // would leave pieces it cannot take.
            if (ss.step <= 0 || ss.step % granule != 0) {
                fail(std::string(tier_name(t)) + " step " + std::to_string(ss.step) + " is not a multiple of " +
                     std::to_string(granule));
                continue;
            }
            // Comes after the step test, so a bad step fails even on a processor without the tier.
            // Calling the kernel there could raise an illegal instruction, so the tier is skipped
            // with a message and not failed.
            if (!tier_available(t)) {
                std::printf("[ SKIPPED  ] %s %s: the processor lacks %s\n", name().c_str(), tier_name(t),
                            tier_name(t));
                continue;
            }
            check_simd(cs, ss, t);
            check_split(cs, t, granule, wmax);
            if (failures_ > kMaxFailures) return;
        }
    }

    // Establishes the portable kernel before the SIMD checks rely on it. Each width and pattern is
    // run twice and compared, then held against the model if there is one, cut in two, and for one
    // pattern run next to protected pages.
    void check_portable(const qlx_kernel_slot_t& cs, int32_t granule, int32_t wmax) {
        // A count of 0 writes nothing.
        {
            // The rows have room for four granules although the count passed is 0, so a kernel
            // that handles one block before testing its count leaves marks in the 0x33 bytes and
            // not in foreign memory.
            const Content src = make_source(4 * granule, 0);
            GuardedRows dst(l_.dst, l_.dst_count, 4 * granule, 0, 0x33);
            GuardedRows rows(l_.src, l_.src_count, 4 * granule);
            for (int p = 0; p < l_.src_count; ++p)
                if (!src[p].empty()) std::memcpy(rows.planes()[p], src[p].data(), src[p].size());
            call_kernel(cs.fn, l_, dst.planes(), rows.cplanes(), 0, portable_record());
            bool untouched = dst.guards_intact();
            for (int p = 0; p < l_.dst_count; ++p)
                for (uint8_t b : dst.plane(p)) untouched = untouched && b == 0x33;
            if (!untouched) fail("portable kernel wrote with a count of 0");
        }
        for (int32_t w = granule; w <= wmax && failures_ <= kMaxFailures; w += granule) {
            for (int pattern = 0; pattern < kPatternCount; ++pattern) {
                const std::string where = "portable, " + at(w, pattern);
                const Content src = make_source(w, pattern);
                const Output a = run_kernel(cs.fn, portable_record(), w, src, 0, 0, 0x00, Fence::none);
                // Same source, but other row offsets and the opposite prefill. A byte the kernel
                // fails to write stays 0x00 in one run and 0xFF in the other, so the comparison
                // finds it without knowing the right value.
                const Output b = run_kernel(cs.fn, portable_record(), w, src, 7, 3, 0xFF, Fence::none);
                check_output(a, where);
                check_output(b, where);
                same(a.planes, b.planes, false, where + ": depends on what the destination held");
                if (c_.reference != nullptr) {
                    GuardedRows r(l_.dst, l_.dst_count, w);
                    const uint8_t* sp[8] = {};
                    for (int p = 0; p < l_.src_count; ++p) sp[p] = src[p].data();
                    // The model reads the source vectors directly and writes to fresh guarded
                    // rows, so it shares no buffer with the kernel runs.
                    c_.reference(c_, r.planes(), sp, w);
                    Content ref;
                    for (int p = 0; p < l_.dst_count; ++p) ref.push_back(r.plane(p));
                    same(ref, a.planes, false, where + ": differs from the model");
                }
                if (w >= 2 * granule && !c_.whole_rows) {
                    // Picks a cut on a granule with at least one granule on each side. For w = 6
                    // and granule 2 the draw is 1 or 2, so k is 2 or 4. A single granule cannot be
                    // cut, and whole_rows cases are left out.
                    const int32_t k = granule * std::uniform_int_distribution<int32_t>(1, w / granule - 1)(rng_);
                    check_pieces(cs, w, k, src, a.planes, where + ", pieces at " + std::to_string(k));
                }
                if (pattern == 0) {
                    // A read across the fence ends the process with a fault and is not collected
                    // as a failure; the comparison below covers only runs that survive.
                    for (Fence f : {Fence::at_end, Fence::at_start}) {
                        const Output o =
                            run_kernel(cs.fn, portable_record(), w, src, 0, 0, 0x00, f, c_.fence_destination);
                        check_output(o, where + ", fenced source");
                        same(a.planes, o.planes, false, where + ", fenced source");
                    }
                }
            }
        }
    }

    // The portable kernel on [0, k) then [k, w) equals one call on [0, w).
    void check_pieces(const qlx_kernel_slot_t& cs, int32_t w, int32_t k, const Content& src, const Content& whole,
                      const std::string& where) {
        GuardedRows dst(l_.dst, l_.dst_count, w);
        GuardedRows rows(l_.src, l_.src_count, w);
        for (int p = 0; p < l_.src_count; ++p)
            if (!src[p].empty()) std::memcpy(rows.planes()[p], src[p].data(), src[p].size());
        uint8_t* d[8] = {};
        const uint8_t* s[8] = {};
        // The second piece starts where the first one's bytes end, counted for each plane by its
        // own span. At k = 4, a plane with one byte for two units moves by 2 bytes and one with
        // four bytes per unit by 16.
        for (int p = 0; p < l_.dst_count; ++p) d[p] = dst.planes()[p] + plane_bytes(l_.dst[p], k);
        for (int p = 0; p < l_.src_count; ++p) s[p] = rows.planes()[p] + plane_bytes(l_.src[p], k);
        call_kernel(cs.fn, l_, dst.planes(), rows.cplanes(), k, portable_record());
        call_kernel(cs.fn, l_, d, s, w - k, portable_record());
        Content got;
        for (int p = 0; p < l_.dst_count; ++p) got.push_back(dst.plane(p));
        if (!dst.guards_intact()) fail(where + ": wrote outside its rows");
        same(whole, got, false, where);
    }

    // Runs each member on whole steps only, as the row split does. The reference output is made
    // once per source and then compared with the member at each destination offset.
    void check_simd(const qlx_kernel_slot_t& cs, const qlx_kernel_slot_t& ss, KernelTier t) {
        struct Member {
            qlx_kernel_fn fn;
            const char* label;
            std::vector<size_t> offsets;
        };
        std::vector<Member> members;
        std::vector<size_t> all(32);
        for (size_t i = 0; i < 32; ++i) all[i] = i;
        members.push_back({ss.fn, "plain", all});
        // Rows start on a 64-byte boundary plus the offset. The plain member must cope with all
        // offsets from 0 to 31, while the non-temporal one needs 32-byte alignment: 0 gives a
        // 64-byte aligned row and 32 one that is aligned to 32 only.
        if (ss.fn_nt != nullptr) members.push_back({ss.fn_nt, "non-temporal", {0, 32}});
        for (int mult : {1, 2, 3, 5}) {
            const int32_t w = mult * ss.step;
            for (int pattern = 0; pattern < kPatternCount; ++pattern) {
                const Content src = make_source(w, pattern);
                // The reference takes the portable record even when it is a SIMD reference
                // function; only the members below take their tier's record.
                const Output ref = run_kernel(simd_reference(cs), portable_record(), w, src, 0, 0, 0x00, Fence::none);
                for (const Member& m : members) {
                    const std::string where = std::string(tier_name(t)) + " " + m.label + ", " + at(w, pattern);
                    for (size_t off : m.offsets) {
                        const size_t src_off = std::uniform_int_distribution<size_t>(0, 31)(rng_);
                        // For the plain member odd offsets start from 0xFF and even ones from
                        // 0x00, so a byte left unwritten differs from the reference at one kind of
                        // offset or the other.
                        const Output o = run_kernel(m.fn, case_record(c_, t, variant_), w, src, off, src_off,
                                                    (off & 1) != 0 ? 0xFF : 0x00, Fence::none);
                        const std::string here = where + ", destination offset " + std::to_string(off);
                        check_output(o, here);
                        // Further offsets would most likely repeat the same mismatch and use up
                        // the failure limit.
                        if (!same(ref.planes, o.planes, true, here)) break;
                    }
                    if (pattern == 0 && mult <= 2) {
                        for (Fence f : {Fence::at_end, Fence::at_start}) {
                            // A non-temporal member needs 32-byte aligned rows, which a row
                            // ending at the page has only when its length is a multiple of 32.
                            bool fence_dst = c_.fence_destination;
                            // Rows at the start fence begin on a page boundary, which is already
                            // aligned, so only the end fence is examined. One plane of unsuitable
                            // length, say 100 bytes, sends all destination planes back to guarded
                            // rows, because fence_dst covers them together.
                            if (m.fn == ss.fn_nt && f == Fence::at_end)
                                for (int p = 0; p < l_.dst_count; ++p)
                                    fence_dst = fence_dst && plane_bytes(l_.dst[p], w) % 32 == 0;
                            const Output o =
                                run_kernel(m.fn, case_record(c_, t, variant_), w, src, 0, 0, 0x00, f, fence_dst);
                            check_output(o, where + ", fenced source");
                            same(ref.planes, o.planes, true, where + ", fenced source");
                        }
                    }
                    if (failures_ > kMaxFailures) return;
                }
            }
        }
    }

    // The row driver's split against the portable kernel on the whole row.
    void check_split(const qlx_kernel_slot_t& cs, KernelTier t, int32_t granule, int32_t wmax) {
        for (int32_t w = granule; w <= wmax && failures_ <= kMaxFailures; w += granule) {
            for (int pattern : {0, 3}) {
                const Content src = make_source(w, pattern);
                const Content ref = split_reference(cs, t, w, src);
                // Offset 0 leaves the rows aligned and makes run_row take its aligned kernel.
                // Offset 8 breaks the 32-byte alignment and makes it take the unaligned one.
                for (size_t off : {size_t(0), size_t(8)}) {
                    GuardedRows dst(l_.dst, l_.dst_count, w, off, 0xFF);
                    GuardedRows rows(l_.src, l_.src_count, w, 5);
                    for (int p = 0; p < l_.src_count; ++p)
                        if (!src[p].empty()) std::memcpy(rows.planes()[p], src[p].data(), src[p].size());
                    run_row(c_, t, dst.planes(), rows.cplanes(), w, variant_);
                    Content got;
                    for (int p = 0; p < l_.dst_count; ++p) got.push_back(dst.plane(p));
                    const std::string where = std::string(tier_name(t)) + " row split, " + at(w, pattern) +
                                              ", destination offset " + std::to_string(off);
                    if (!dst.guards_intact()) fail(where + ": wrote outside its rows");
                    same(ref, got, true, where);
                }
            }
        }
    }

    // The row split's expected bytes: the SIMD reference on the SIMD part
    // of the row, the portable kernel on the rest.
    Content split_reference(const qlx_kernel_slot_t& cs, KernelTier t, int32_t w, const Content& src) {
        const int32_t step = kernel_slot(e_, t, variant_).step;
        // Rounds the width down to whole steps: w = 50 with step 16 gives 48, and w = 10 gives 0,
        // where the row is portable throughout.
        const int32_t simd_n = step > 0 ? w - w % step : 0;
        const Output whole = run_kernel(cs.fn, portable_record(), w, src, 0, 0, 0x00, Fence::none);
        // With the portable kernel as reference both parts come from one function, so the
        // whole-row result already is the answer.
        if (simd_reference(cs) == cs.fn || simd_n == 0) return whole.planes;
        const Output head = run_kernel(simd_reference(cs), portable_record(), w, src, 0, 0, 0x00, Fence::none);
        Content ref = whole.planes;
        for (int p = 0; p < l_.dst_count; ++p) {
            const size_t bytes = plane_bytes(l_.dst[p], simd_n);
            // Only the first simd_n units are taken from the SIMD reference, though it ran on the
            // whole row. The tail keeps the portable bytes, as the two may differ where a family
            // has its own reference.
            std::memcpy(ref[size_t(p)].data(), head.planes[size_t(p)].data(), bytes);
        }
        return ref;
    }

    // Borrowed, so the case must outlive the checker. The layout beside it is a resolved copy, and
    // the entry is a reference into the shared kernel table.
    const KernelCase& c_;
    KernelLayout l_;
    const qlx_kernel_entry_t& e_;
    std::mt19937 rng_;
    KernelVariant variant_ = KernelVariant::direct;
    int failures_ = 0;
};

}  // namespace

// Fills the shared table on first use, so tests may run in any order or alone. Threads that arrive
// during registration wait for it. The pair must name an entry of the grid, since the result is
// dereferenced at once.
const qlx_kernel_entry_t& kernel_entry(int32_t src, int32_t dst) {
    static std::once_flag once;
    std::call_once(once, [] { qlx_register_kernels(qlx_kernel_table); });
    return *qlx_grid_entry(qlx_kernel_table, src, dst);
}

const qlx_kernel_slot_t& kernel_slot(const qlx_kernel_entry_t& e, KernelTier tier, KernelVariant variant) {
    // Indexed by enumerator value: rows must follow the order of KernelTier (portable, sse, avx2)
    // and columns that of KernelVariant (fix, flt, direct). Reordering an enum without this table
    // would pick the wrong kernel with no error.
    const qlx_kernel_slot_t* slots[3][3] = {{&e.c_fix, &e.c_flt, &e.c_direct},
                                            {&e.sse_fix, &e.sse_flt, &e.sse_direct},
                                            {&e.avx2_fix, &e.avx2_flt, &e.avx2_direct}};
    return *slots[int(tier)][int(variant)];
}

bool tier_available(KernelTier tier) {
    switch (tier) {
    case KernelTier::portable: return true;
    // The sse tier means SSE4.1, not merely the baseline SSE of the platform. The question is put
    // to the running processor, not to the build flags.
    case KernelTier::sse: return __builtin_cpu_supports("sse4.1");
    case KernelTier::avx2: return __builtin_cpu_supports("avx2");
    }
    return false;
}

KernelLayout resolve_layout(const KernelCase& c) {
    // A layout given by the case wins as soon as either side has planes, and the two sources are
    // not mixed. A case that fills in one side only keeps 0 planes on the other and fails the
    // checks in run().
    if (c.layout.dst_count > 0 || c.layout.src_count > 0) return c.layout;
    // Starts from a copy so that settings other than the spans, such as `arrays`, survive when the
    // planes come from the format codes.
    KernelLayout l = c.layout;
    l.src_count = side_from_format(c.src, l.src);
    l.dst_count = side_from_format(c.dst, l.dst);
    return l;
}

size_t plane_bytes(const PlaneSpan& s, int32_t n) {
    const int32_t g = std::max(1, s.group);
    // A plane that stores whole groups ignores an incomplete one. With group 2, four bytes and
    // units 2, a width of 7 becomes 6 and takes 6 * 4 / 2 = 12 bytes. Multiplying before dividing
    // keeps a ratio such as one byte for two units from becoming 0.
    n = n / g * g;
    return n <= 0 ? 0 : size_t(n) * size_t(s.bytes) / size_t(std::max(1, s.units));
}

void call_kernel(qlx_kernel_fn fn, const KernelLayout& l, uint8_t* const* dst, const uint8_t* const* src,
                 int32_t n, const void* record) {
    // Kernels that take arrays get all eight slots, with null for planes the layout does not have,
    // so the caller's arrays need only as many entries as there are planes.
    uint8_t* d[8] = {};
    const uint8_t* s[8] = {};
    for (int p = 0; p < l.dst_count && p < 8; ++p) d[p] = dst[p];
    for (int p = 0; p < l.src_count && p < 8; ++p) s[p] = src[p];
    if (l.arrays) {
        qlx_kernel_cast<qlx_kernel_arrays_t>(fn)(d, s, n, record);
        return;
    }
    // The signature follows from the plane counts alone. The layout must therefore describe the
    // kernel truly, as a wrong count calls the function through the wrong type.
    switch (qlx_color_stage_shape(l.src_count, l.dst_count)) {
    case qlx_kernel_shape::s1_1: qlx_kernel_cast<qlx_kernel_1_1_t>(fn)(d[0], s[0], n, record); break;
    case qlx_kernel_shape::s3_1: qlx_kernel_cast<qlx_kernel_3_1_t>(fn)(d[0], s[0], s[1], s[2], n, record); break;
    case qlx_kernel_shape::s4_1:
        qlx_kernel_cast<qlx_kernel_4_1_t>(fn)(d[0], s[0], s[1], s[2], s[3], n, record);
        break;
    case qlx_kernel_shape::s1_3: qlx_kernel_cast<qlx_kernel_1_3_t>(fn)(d[0], d[1], d[2], s[0], n, record); break;
    case qlx_kernel_shape::s3_3:
        qlx_kernel_cast<qlx_kernel_3_3_t>(fn)(d[0], d[1], d[2], s[0], s[1], s[2], n, record);
        break;
    case qlx_kernel_shape::s1_4:
        qlx_kernel_cast<qlx_kernel_1_4_t>(fn)(d[0], d[1], d[2], d[3], s[0], n, record);
        break;
    case qlx_kernel_shape::s4_4:
        qlx_kernel_cast<qlx_kernel_4_4_t>(fn)(d[0], d[1], d[2], d[3], s[0], s[1], s[2], s[3], n, record);
        break;
    // Nothing is called for this shape; array kernels are reached through the layout's flag above.
    case qlx_kernel_shape::arrays: break;
    }
}

void run_row(const KernelCase& c, KernelTier tier, uint8_t* const* dst, const uint8_t* const* src, int32_t n,
             KernelVariant variant) {
    const KernelLayout l = resolve_layout(c);
    // The binding of the row driver splits the row: the tier's SIMD kernel
    // on whole steps, the portable kernel on the rest.  Only the asked tier
    // may run, as on a processor restricted to it.
    qlx_kernel_args_t args{};
    args.entry = &kernel_entry(c.src, c.dst);
    args.width = n;
    args.flags = variant == KernelVariant::fix ? KERNEL_FIXED : (variant == KernelVariant::flt ? KERNEL_FLOAT : 0u);
    // Each tier is switched off unless it is both asked for and present. Asking for sse on a
    // processor with both leaves only KERNEL_NO_AVX2 set; asking for portable sets both flags.
    if (tier != KernelTier::sse || !tier_available(KernelTier::sse)) args.flags |= KERNEL_NO_SSE4;
    if (tier != KernelTier::avx2 || !tier_available(KernelTier::avx2)) args.flags |= KERNEL_NO_AVX2;
    qlx_stage_t st{};
    // A failed binding leaves the destination as it was, and check_split then finds its 0xFF
    // prefill where converted bytes should be.
    if (qlx_stage_bind_kernels(&st, &args, nullptr, nullptr, 0) != QLX_STATUS_OK) return;
    // When the bound kernel is the scalar one there is no SIMD part, and the row goes in full to
    // the second call.
    const int32_t simd_n = st.kernel == st.kernel_scalar ? 0 : int32_t(st.simd_job.count);
    if (simd_n > 0) {
        uintptr_t bits = 0;
        // The OR of the addresses has five clear low bits only if each row is aligned to 32. Rows
        // at 0x40 and 0x48 give 0x48, whose low bits are 8, so a single misaligned plane selects
        // the unaligned kernel.
        for (int p = 0; p < l.dst_count; ++p) bits |= reinterpret_cast<uintptr_t>(dst[p]);
        call_kernel((bits & 31) == 0 ? st.kernel : st.kernel_unaligned, l, dst, src, simd_n,
                    case_record(c, tier, variant));
        _mm_sfence();
    }
    if (n - simd_n > 0) {
        uint8_t* d[8] = {};
        const uint8_t* s[8] = {};
        // Continues at the byte where the SIMD part stopped, with the portable record. For simd_n
        // = 0 the offsets are 0 and this call does the whole row.
        for (int p = 0; p < l.dst_count; ++p) d[p] = dst[p] + plane_bytes(l.dst[p], simd_n);
        for (int p = 0; p < l.src_count; ++p) s[p] = src[p] + plane_bytes(l.src[p], simd_n);
        call_kernel(st.kernel_scalar, l, d, s, n - simd_n, case_record(c, KernelTier::portable, variant));
    }
}

GuardedRows::GuardedRows(const PlaneSpan* spans, int count, int32_t n, size_t offset, uint8_t prefill)
    : count_(count), storage_(size_t(count)) {
    for (int p = 0; p < count; ++p) {
        bytes_[p] = plane_bytes(spans[p], n);
        std::vector<uint8_t>& s = storage_[size_t(p)];
        // The extra 64 bytes absorb the rounding in the row's start, which moves it by at most 63,
        // so a full guard always remains behind the row.
        s.resize(2 * kGuard + 64 + offset + bytes_[p]);
        // The value depends on the index within the whole buffer, not within the guard;
        // guards_intact has to count from the same origin.
        for (size_t i = 0; i < s.size(); ++i) s[i] = guard_byte(i);
        const uintptr_t start = reinterpret_cast<uintptr_t>(s.data()) + kGuard;
        // Rounds the first address past the front guard up to 64 and adds the offset, which
        // thereby sets the row's alignment exactly. If that address ended in 100, the row would
        // start 28 bytes further on, plus the offset.
        uint8_t* row = s.data() + ((start + 63) / 64 * 64 - reinterpret_cast<uintptr_t>(s.data())) + offset;
        std::memset(row, prefill, bytes_[p]);
        ptrs_[p] = row;
    }
}

std::vector<uint8_t> GuardedRows::plane(int p) const {
    return std::vector<uint8_t>(ptrs_[p], ptrs_[p] + bytes_[p]);
}

bool GuardedRows::guards_intact() const {
    for (int p = 0; p < count_; ++p) {
        const std::vector<uint8_t>& s = storage_[size_t(p)];
        const size_t begin = size_t(ptrs_[p] - s.data());
        const size_t end = begin + bytes_[p];
        // Looks at kGuard bytes on each side of the row. A stray write that lands beyond them, in
        // the slack left by alignment, is not seen. The start cannot underflow, since the
        // constructor puts a full guard before each row.
        for (size_t i = begin - kGuard; i < begin; ++i)
            if (s[i] != guard_byte(i)) return false;
        for (size_t i = end; i < end + kGuard; ++i)
            if (s[i] != guard_byte(i)) return false;
    }
    return true;
}

// Patterns 0, 3 and the floats draw from the generator while 1, 2 and 4 do not, so a change of
// pattern order also changes the random data that later calls get.
void fill_pattern(uint8_t* p, size_t bytes, int pattern, std::mt19937& rng) {
    static const uint8_t extremes[] = {0x00, 0xFF, 0x80, 0x7F, 0x01, 0xFE};
    static const uint8_t words[] = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x7F, 0x01, 0x00, 0xFE, 0xFF};
    // NaN of both signs, infinities, values far beyond any code range (and
    // beyond 2^31), halves next to the 8-bit limits, signed zero, the
    // smallest denormal and the float just below 1.
    static const uint32_t floats[] = {0x7FC00000, 0xFFC00001, 0x7F800000, 0xFF800000, 0x7F7FFFFF, 0xFF7FFFFF,
                                      0x4F000000, 0x501502F9, 0x47800000, 0x43480000, 0x437F8000, 0x437E8000,
                                      0xC3480000, 0x80000000, 0x00000001, 0x3F7FFFFF, 0x3F800000, 0xBF800000};
    // The upper bound of `pick` is the last index of `extremes` and must change with that list;
    // `pick_float` follows the size of its table by itself.
    std::uniform_int_distribution<int> byte(0, 255), pick(0, 5);
    std::uniform_int_distribution<size_t> pick_float(0, std::size(floats) - 1);
    uint32_t f = 0;
    for (size_t i = 0; i < bytes; ++i) {
        switch (pattern) {
        case 0: p[i] = uint8_t(byte(rng)); break;
        case 1: p[i] = 0x00; break;
        case 2: p[i] = 0xFF; break;
        case 3: p[i] = extremes[pick(rng)]; break;
        // Cycles by position, so byte 12 is again the first entry, and the content is the same for
        // each call.
        case 4: p[i] = words[i % sizeof words]; break;
        default:
            // Draws a value at each fourth byte and writes it lowest byte first: 0x3F800000
            // becomes 00 00 80 3F. A row whose length is not a multiple of 4 ends inside a value.
            if (i % 4 == 0) f = floats[pick_float(rng)];
            p[i] = uint8_t(f >> (8 * (i % 4)));
            break;
        }
    }
}

const void* case_record(const KernelCase& c, KernelTier tier, KernelVariant variant) {
    if (tier == KernelTier::portable)
        return variant == KernelVariant::flt && c.record_c_flt != nullptr ? c.record_c_flt : c.record_c;
    // The float record is tried before the tier's own, so an AVX2 float kernel gets
    // record_simd_flt even if record_avx2 is set. Without a float record AVX2 falls back to its
    // own record, then to the one shared by the SIMD tiers.
    if (variant == KernelVariant::flt && c.record_simd_flt != nullptr) return c.record_simd_flt;
    if (tier == KernelTier::avx2 && c.record_avx2 != nullptr) return c.record_avx2;
    return c.record_simd;
}

void check_kernel_case(const KernelCase& c) { CaseChecker(c).run(); }

std::string case_name(const KernelCase& c) {
    std::string s = c.src == QLX_GRID_SIZE ? "stage_" + std::to_string(c.dst)
                                           : format_name(c.src) + "_to_" + format_name(c.dst);
    if (c.label != nullptr) s += std::string("_") + c.label;
    // GoogleTest accepts only letters, digits and underscores here, so a label "a-b" ends as
    // "a_b". Names must also be unique, so labels need to differ in more than punctuation. The
    // cast matters because isalnum is undefined for negative char values.
    for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return s;
}

std::string kernel_case_name(const ::testing::TestParamInfo<KernelCase>& info) { return case_name(info.param); }

// GoogleTest finds this overload by the argument's namespace and prints the case name where it
// would otherwise dump the struct's bytes.
void PrintTo(const KernelCase& c, std::ostream* os) { *os << case_name(c); }

TEST_P(KernelEntryTest, EveryTierOnEveryRow) { check_kernel_case(GetParam()); }

}  // namespace qlx::test
