// Speed and output of QLX_Transform beside the conversion libraries a host
// would otherwise pick (libyuv, zimg, libswscale), on the same frames
// (1920 x 1080 unless a resizing route names other sizes).  Each route
// converts one fixed-seed random frame through qlx on one slice and on all
// threads, and through the peer on one thread; a time is the fastest of
// several rounds that run all three in turn (the least disturbed by other
// work on the machine), and the outputs are compared
// sample by sample.  Prints one Markdown table.
//
//   qlx_peer_bench [--reps N] [--filter TEXT] [--tier all|sse|portable]
//
// --reps sets the rounds (15); --filter keeps the routes whose route or
// peer names contain TEXT; --tier limits qlx's kernels (all: the best the
// processor has; sse: no AVX2; portable: no SIMD).  A route is one entry of routes() in
// peer_routes.cpp.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "qlx.h"
#include "peer_frames.h"

namespace qlx_peer {
namespace {

// ---------------------------------------------------------------------------
// Timing and comparison
// ---------------------------------------------------------------------------

// The fastest time of each job over `reps` rounds; a round runs every job
// once, so that a passing load on the machine slows them alike.
std::vector<double> fastest_ms(const std::vector<Job>& jobs, int reps) {
    for (const Job& j : jobs) j();  // warm caches and lazily built tables
    std::vector<double> best(jobs.size(), 0.0);
    for (int i = 0; i < reps; ++i) {
        for (size_t k = 0; k < jobs.size(); ++k) {
            const auto a = std::chrono::steady_clock::now();
            jobs[k]();
            const auto b = std::chrono::steady_clock::now();
            const double t = std::chrono::duration<double, std::milli>(b - a).count();
            if (i == 0 || t < best[k]) best[k] = t;
        }
    }
    return best;
}

struct Diff {
    int max = 0;
    double mean = 0.0;
};

// Largest and mean absolute difference of the samples of two frames of one
// layout; `cmp` says which samples count and how they are read.
Diff compare(const Frame& a, const Frame& b, Compare cmp) {
    int64_t sum = 0, count = 0;
    int worst = 0;
    auto add = [&](int x, int y) {
        const int d = x > y ? x - y : y - x;
        worst = std::max(worst, d);
        sum += d;
        ++count;
    };
    for (int k = 0; k < a.layout.plane_count; ++k) {
        const int rows = a.layout.plane_heights[k], pitch = a.layout.pitches[k];
        for (int y = 0; y < rows; ++y) {
            const uint8_t* p = a.plane(k) + size_t(y) * size_t(pitch);
            const uint8_t* q = b.plane(k) + size_t(y) * size_t(pitch);
            switch (cmp) {
            case Compare::kBytes:
                for (int i = 0; i < pitch; ++i) add(p[i], q[i]);
                break;
            case Compare::kColourBytes:  // 4-byte pixels, byte 3 (alpha) left out
                for (int i = 0; i < pitch; ++i)
                    if (i % 4 != 3) add(p[i], q[i]);
                break;
            case Compare::kWords:
                for (int i = 0; i + 1 < pitch; i += 2) add(ld16(p + i), ld16(q + i));
                break;
            case Compare::kSpeedOnly:
                break;
            case Compare::kAr10VsAr30:  // a: R, G, B at bits 2, 12, 22; b: B, G, R at bits 0, 10, 20
                for (int i = 0; i + 3 < pitch; i += 4) {
                    const uint32_t w = ld32(p + i), v = ld32(q + i);
                    add(int((w >> 2) & 1023), int((v >> 20) & 1023));
                    add(int((w >> 12) & 1023), int((v >> 10) & 1023));
                    add(int((w >> 22) & 1023), int(v & 1023));
                }
                break;
            }
        }
    }
    Diff d;
    d.max = worst;
    d.mean = count ? double(sum) / double(count) : 0.0;
    return d;
}

// ---------------------------------------------------------------------------
// qlx side
// ---------------------------------------------------------------------------

// One converter handle with its configuration: `threads` 1 is one slice,
// 0 every usable processor.
// Configuration flags of every qlx run (the --tier option).
uint32_t g_tier_flags = 0;

struct QlxRun {
    qlx_handle_t handle = nullptr;
    qlx_config_s config{};
    int32_t status = QLX_STATUS_INVALID_ARGUMENT;
    QlxRun(Frame& dst, Frame& src, int32_t threads, int32_t speed_level) {
        handle = QLX_Create(nullptr);
        config.threads_count = threads;
        config.scaling_speed_level = speed_level;
        config.flags = g_tier_flags;
        status = QLX_Transform(handle, &dst.frame, &src.frame, &config);
    }
    ~QlxRun() { QLX_Destroy(handle); }
    QlxRun(const QlxRun&) = delete;
    QlxRun& operator=(const QlxRun&) = delete;
};

void describe(Frame& f, const Side& s) {
    f.frame.colorimetry.matrix_coefficients = s.matrix;
    f.frame.colorimetry.signal_range = s.range;
    if (s.transfer) f.frame.colorimetry.transfer_characteristics = s.transfer;
    f.frame.colorimetry.color_primaries = s.primaries;
}

struct Row {
    std::string route, peer;
    double qlx1 = 0, qlxn = 0, peer_ms = 0;
    Diff diff;
    std::string note;
    bool ok = false;
    bool compared = false;
};

// A FOURCC as text; a numbered one (XYZ and a depth) as its name.
std::string fourcc_text(const char* fc) {
    if (uint8_t(fc[3]) < 32) return std::string(fc, 3) + std::to_string(int(fc[3]));
    return std::string(fc, 4);
}

// "I420 -> I420", with the sizes of a resize ("I420 1280x720 -> I420
// 1920x1080") and a speed level other than 10.
std::string route_label(const Route& r) {
    const auto size = [](uint32_t w, uint32_t h) {
        std::string t(" ");
        t.append(std::to_string(w)).append("x").append(std::to_string(h));
        return t;
    };
    std::string label = fourcc_text(r.src.fourcc);
    if (r.src_width) label += size(r.src_width, r.src_height);
    label += " -> " + fourcc_text(r.dst.fourcc);
    if (r.dst_width) label += size(r.dst_width, r.dst_height);
    if (r.speed_level != 10) label += " level " + std::to_string(r.speed_level);
    return label;
}

Row run_route(const Route& r, int reps) {
    Row row;
    row.route = route_label(r);
    const uint32_t tw = r.dst_width ? r.dst_width : kW, th = r.dst_height ? r.dst_height : kH;
    const uint32_t sw = r.src_width ? r.src_width : kW, sh = r.src_height ? r.src_height : kH;
    row.peer = r.peer;
    row.note = r.note;
    Frame src(r.src.fourcc, sw, sh), dst(r.dst.fourcc, tw, th), out(r.dst.fourcc, tw, th);
    describe(src, r.src);
    describe(dst, r.dst);
    describe(out, r.dst);
    src.fill_random(0x5eed);
    dst.fill_constant(0);
    out.fill_constant(0xFF);
    QlxRun one(dst, src, 1, r.speed_level), all(dst, src, 0, r.speed_level);
    if (one.status != QLX_STATUS_OK || all.status != QLX_STATUS_OK) {
        row.note = "qlx refused the request (status " + std::to_string(one.status) + ")";
        return row;
    }
    std::string error;
    const PeerJob peer = r.make(src, out, error);
    if (!peer.run) {
        row.note = "peer refused: " + error;
        return row;
    }
    const std::vector<double> t = fastest_ms(
        {[&] { QLX_Transform(one.handle, &dst.frame, &src.frame, &one.config); },
         [&] { QLX_Transform(all.handle, &dst.frame, &src.frame, &all.config); }, peer.run},
        reps);
    row.qlx1 = t[0];
    row.qlxn = t[1];
    row.peer_ms = t[2];
    QLX_Transform(one.handle, &dst.frame, &src.frame, &one.config);  // the compared output: one slice
    if (r.compare != Compare::kSpeedOnly) row.diff = compare(dst, out, r.compare);
    row.compared = r.compare != Compare::kSpeedOnly;
    row.ok = true;
    return row;
}

std::string cpu_model() {
    FILE* f = std::fopen("/proc/cpuinfo", "r");
    char line[512];
    std::string model = "unknown processor";
    while (f && std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "model name", 10)) continue;
        const char* c = std::strchr(line, ':');
        if (c) model = std::string(c + 2, std::strcspn(c + 2, "\n"));
        break;
    }
    if (f) std::fclose(f);
    return model;
}

void print(const std::vector<Row>& rows, int reps) {
    const char* tier = g_tier_flags == 0 ? "every tier" : (g_tier_flags == CONFIG_FLAG_DISABLE_AVX2 ? "SSE" : "portable");
    std::printf("qlx (%s) against %s on %s: %ux%u frames unless a route names its sizes, fastest of %d runs; qlx "
                "on one slice and on all %u "
                "threads, peers on one thread.\n\n",
                tier, peer_versions().c_str(), cpu_model().c_str(), unsigned(kW), unsigned(kH), reps,
                std::max(1u, std::thread::hardware_concurrency()));
    std::printf("| route | peer: function | qlx ms (1 slice) | qlx ms (all threads) | peer ms | qlx 1 slice / peer "
                "| max diff | mean diff | note |\n");
    std::printf("|---|---|---:|---:|---:|---:|---:|---:|---|\n");
    for (const Row& r : rows) {
        if (!r.ok) {
            std::printf("| %s | %s | | | | | | | %s |\n", r.route.c_str(), r.peer.c_str(), r.note.c_str());
            continue;
        }
        std::printf("| %s | %s | %.3f | %.3f | %.3f | %.2f | ", r.route.c_str(), r.peer.c_str(), r.qlx1, r.qlxn,
                    r.peer_ms, r.qlx1 / r.peer_ms);
        if (r.compared)
            std::printf("%d | %.3f | %s |\n", r.diff.max, r.diff.mean, r.note.c_str());
        else
            std::printf("- | - | %s |\n", r.note.c_str());
    }
    std::printf(
        "\nRoutes name qlx's FOURCCs: X010 is the I010 layout (planes Y, U, V, 10 bits in the low bits of 16-bit "
        "words), BGR3 is RGB24 (bytes B, G, R), R565 and R555 are RGB565 and RGB555 (little-endian words), qlx's "
        "BGRA is libyuv's ARGB (bytes B, G, R, A), R24P and R30P are planar R, G, B.\n"
        "Sources: fixed-seed random samples in the legal range (8-bit YUV 16..235, 10-bit YUV 64..940, RGB any "
        "code); YUV in short range, RGB in full range, BT.709 unless a note says BT.601.\n"
        "Diff: largest and mean absolute difference between qlx's one-slice output and the peer's, in codes of "
        "the target format (10-bit codes for AR10, R30P, X010).\n");
    std::fflush(stdout);
}

}  // namespace
}  // namespace qlx_peer

int main(int argc, char** argv) {
    using namespace qlx_peer;
    int reps = 15;
    std::string filter;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--reps") && i + 1 < argc) {
            reps = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--filter") && i + 1 < argc) {
            filter = argv[++i];
        } else if (!std::strcmp(argv[i], "--tier") && i + 1 < argc) {
            const std::string t = argv[++i];
            if (t == "sse") {
                g_tier_flags = CONFIG_FLAG_DISABLE_AVX2;
            } else if (t == "portable") {
                g_tier_flags = CONFIG_FLAG_DISABLE_AVX2 | CONFIG_FLAG_DISABLE_SSE4;
            } else if (t != "all") {
                std::fprintf(stderr, "unknown tier \"%s\" (all, sse, portable)\n", t.c_str());
                return 2;
            }
        } else {
            std::fprintf(stderr, "usage: %s [--reps N] [--filter TEXT] [--tier all|sse|portable]\n", argv[0]);
            return 2;
        }
    }
    std::vector<Row> rows;
    for (const Route& r : routes()) {
        const std::string names = route_label(r) + " " + r.peer;
        if (!filter.empty() && names.find(filter) == std::string::npos) continue;
        rows.push_back(run_route(r, reps));
        std::fprintf(stderr, "%s  %s: done\n", rows.back().route.c_str(), rows.back().peer.c_str());
    }
    if (rows.empty()) {
        std::fprintf(stderr, "no route matches \"%s\"\n", filter.c_str());
        return 1;
    }
    print(rows, reps);
    return 0;
}
