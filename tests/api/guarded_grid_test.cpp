// Every pair of FOURCCs the format registry knows (aliases included), at a
// few small odd and even sizes, in fixed and floating point, on guarded
// pages: each source plane read-only between inaccessible pages, each target
// plane likewise guarded, canaries in all pitch padding.  Every call returns
// a status; a failed call writes nothing; a successful one writes only the
// target's rows, and the same request with every pitch negated (rows given
// bottom-up) gives the same rows in host order.
//
// The instruction-set tiers rotate over the pairs, and so do the sizes:
// every pair runs at four of the sizes it accepts (one in the ASan build, to
// stay within a minute); QLX_GUARDED_GRID_FULL=1 runs every size.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/planning/format_registry.h"
#include "qlx.h"
#include "support/host_fixtures.h"
#include "support/paged_frame.h"
#include "support/recording_callbacks.h"
#include "support/repack_transform_check.h"
#include "support/transform_harness.h"

#if defined(__SANITIZE_ADDRESS__)
#define QLX_GRID_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QLX_GRID_SANITIZED 1
#endif
#endif

using namespace qlx_test;

namespace {

struct Size {
    uint32_t w, h;
};

// Odd and even widths and heights, up to widths that take the vector loops
// and their tails and a height cut into two slices; each pair uses those both
// formats accept.
const Size kSizes[] = {{1, 1}, {2, 2}, {3, 2}, {6, 4}, {5, 5}, {13, 6}, {16, 8}, {48, 4}, {37, 3}, {70, 2}, {24, 16}};
constexpr int kSizeCount = int(std::size(kSizes));

bool FullGrid() {
    const char* v = std::getenv("QLX_GUARDED_GRID_FULL");
    return v && *v && std::strcmp(v, "0") != 0;
}

// Sizes per pair: a rotating sample, smaller in the ASan build, or all.
int SizesPerPair() {
    if (FullGrid()) return kSizeCount;
#ifdef QLX_GRID_SANITIZED
    return 1;
#else
    return 4;
#endif
}

bool Accepts(uint32_t fc, const Size& s) {
    qlx_frame_color_space_info_s l{};
    return QLX_GetFrameColorSpaceInfo(&l, s.w, s.h, fc, nullptr) == QLX_STATUS_OK;
}

// The distinct FOURCCs of the registry's descriptor table, in its order.
std::vector<uint32_t> RegistryFourccs() {
    std::vector<uint32_t> v;
    for (int i = 0; i < qlx::kDescriptorRows; ++i) {
        const uint32_t fc = qlx::qlx_descriptor_row(i).fourcc;
        if (std::find(v.begin(), v.end(), fc) == v.end()) v.push_back(fc);
    }
    return v;
}

// One format at one size: its content and its paged frames of both pitch
// signs.
struct Side {
    Side(uint32_t fc, const Size& s, bool source)
        : extra(GuardPitchExtra(qlx::qlx_fourcc_to_format(fc))),
          shape(fc, s.w, s.h, extra),
          down(shape, extra, 1),
          up(shape, extra, -1) {
        if (!source) return;
        RandomSamplesInRange(shape, fc * 2654435761u + s.w * 131 + s.h);
        for (PagedFrame* p : {&down, &up}) {
            p->CopyRows(shape);
            p->ReadOnly(true);
        }
    }
    int32_t extra;
    GuardedFrame shape;
    PagedFrame down, up;
};

// The case being run, for the fault handler.
char g_case[160];
struct sigaction g_previous_segv, g_previous_bus;

void OnFault(int sig) {
    const char prefix[] = "\nguarded grid: fault in ";
    (void)!write(2, prefix, sizeof prefix - 1);
    (void)!write(2, g_case, strnlen(g_case, sizeof g_case));
    (void)!write(2, "\n", 1);
    sigaction(SIGSEGV, &g_previous_segv, nullptr);
    sigaction(SIGBUS, &g_previous_bus, nullptr);
    (void)sig;  // returning re-runs the access under the previous handler
}

class FaultReporter {
public:
    FaultReporter() {
#ifndef QLX_GRID_SANITIZED
        struct sigaction sa {};
        sa.sa_handler = OnFault;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGSEGV, &sa, &g_previous_segv);
        sigaction(SIGBUS, &sa, &g_previous_bus);
        installed_ = true;
#endif
    }
    ~FaultReporter() {
        if (!installed_) return;
        sigaction(SIGSEGV, &g_previous_segv, nullptr);
        sigaction(SIGBUS, &g_previous_bus, nullptr);
    }

private:
    bool installed_ = false;
};

std::vector<uint8_t> RowsOf(const PagedFrame& f) {
    std::vector<uint8_t> v;
    for (int p = 0; p < f.Planes(); ++p)
        for (int y = 0; y < f.Rows(p); ++y) v.insert(v.end(), f.Row(p, y), f.Row(p, y) + f.RowBytes(p));
    return v;
}

constexpr uint8_t kPrefill = 0xC3;

// A failed call leaves the target as it was: not even the opaque-alpha fill
// or the stripes reach it before the request has a plan.
bool UntouchedAfterFailure(const PagedFrame& dst, uint32_t, uint32_t) {
    for (int p = 0; p < dst.Planes(); ++p) {
        if (!dst.RowsAre(kPrefill, p)) return false;
    }
    return true;
}

int32_t Convert(qlx_handle_t h, const PagedFrame& src, PagedFrame& dst, uint32_t flags) {
    dst.Fill(kPrefill);
    qlx_frame_s s = src.frame, t = dst.frame;
    qlx_config_s c = SyncConfig(flags);
    return QLX_Transform(h, &t, &s, &c);
}

}  // namespace

TEST(GuardedGrid, EveryPairOnGuardedPages) {
    const auto start = std::chrono::steady_clock::now();
    const std::vector<uint32_t> fourccs = RegistryFourccs();
    RecordingCallbacks rec;
    ScopedHandle handle(rec.callbacks());
    ASSERT_NE(handle.h, nullptr);
    FaultReporter reporter;

    const int per_pair = SizesPerPair();
    std::vector<std::string> faults;
    long cases = 0, converted = 0;
    auto fault = [&](const std::string& what) {
        if (faults.size() < 40) faults.push_back(what);
        else if (faults.size() == 40) faults.push_back("...");
    };
    for (int si = 0; si < kSizeCount; ++si) {
        const Size& size = kSizes[si];
        std::map<uint32_t, std::unique_ptr<Side>> sources, targets;
        auto side = [&](std::map<uint32_t, std::unique_ptr<Side>>& cache, uint32_t fc, bool source) -> Side& {
            auto& p = cache[fc];
            if (!p) p = std::make_unique<Side>(fc, size, source);
            return *p;
        };
        for (size_t a = 0; a < fourccs.size(); ++a) {
            if (!Accepts(fourccs[a], size)) continue;
            for (size_t b = 0; b < fourccs.size(); ++b) {
                if (!Accepts(fourccs[b], size)) continue;
                // The sizes this pair runs at: `per_pair` of the sizes both
                // formats accept, starting at a place that rotates with
                // the pair.
                std::vector<int> usable;
                for (int k = 0; k < kSizeCount; ++k)
                    if (Accepts(fourccs[a], kSizes[k]) && Accepts(fourccs[b], kSizes[k])) usable.push_back(k);
                bool chosen = false;
                for (int n = 0; n < per_pair && n < int(usable.size()); ++n)
                    chosen |= usable[(a * 7 + b * 3 + size_t(n)) % usable.size()] == si;
                if (!chosen) continue;

                Side& src = side(sources, fourccs[a], true);
                Side& dst = side(targets, fourccs[b], false);
                const uint32_t tier = kTierMasks[(a + b + size_t(si)) % std::size(kTierMasks)];
                for (uint32_t flags : {tier, tier | uint32_t(CONFIG_FLAG_FLOATING_POINT)}) {
                    const std::string what = FormatName(fourccs[a]) + " -> " + FormatName(fourccs[b]) + " " +
                                             std::to_string(size.w) + "x" + std::to_string(size.h) +
                                             (flags & CONFIG_FLAG_FLOATING_POINT ? " float" : " fixed") + ", tier flags " +
                                             std::to_string(tier);
                    std::snprintf(g_case, sizeof g_case, "%s", what.c_str());
                    ++cases;
                    if (!src.down.valid || !dst.down.valid) {
                        fault(what + ": frames could not be placed");
                        continue;
                    }
                    const int32_t st = Convert(handle.h, src.down, dst.down, flags);
                    rec.clear();
                    if (st < QLX_STATUS_OK || st > QLX_STATUS_NO_FREE_TASK) fault(what + ": status " + std::to_string(st));
                    if (!dst.down.CanariesIntact()) fault(what + ": wrote outside the target's rows");
                    if (st != QLX_STATUS_OK) {
                        if (!UntouchedAfterFailure(dst.down, fourccs[b], fourccs[a])) fault(what + ": failed with status " + std::to_string(st) +
                                                                 " but wrote the target");
                        continue;
                    }
                    ++converted;
                    // Bottom-up rows: IMC blocks have no negative pitches.
                    if (!src.up.valid || !dst.up.valid) continue;
                    const int32_t st_up = Convert(handle.h, src.up, dst.up, flags);
                    rec.clear();
                    if (st_up != QLX_STATUS_OK) {
                        fault(what + ": negated pitches give status " + std::to_string(st_up));
                        continue;
                    }
                    if (!dst.up.CanariesIntact()) fault(what + ", negated pitches: wrote outside the target's rows");
                    if (RowsOf(dst.up) != RowsOf(dst.down)) fault(what + ": negated pitches give other rows");
                }
            }
        }
    }
    g_case[0] = 0;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("guarded grid: %ld cases, %ld converted, %d size(s) per pair, %.1f s\n", cases, converted, per_pair,
                seconds);
    EXPECT_GT(converted, 0);
    std::string all;
    for (const std::string& f : faults) all += f + "\n";
    EXPECT_TRUE(faults.empty()) << all;
}
