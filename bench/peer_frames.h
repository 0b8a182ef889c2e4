// The pieces of the peer comparison: host frames of one FOURCC in the
// library's default layout, the two sides of a route, and a route entry
// (qlx's request, the peer's conversion and how the outputs compare).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "qlx.h"

namespace qlx_peer {

constexpr uint32_t kW = 1920, kH = 1080;

inline uint32_t fourcc(const char* s) { return QLX_FOURCC(s[0], s[1], s[2], s[3]); }
inline uint32_t ld16(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }
inline uint32_t ld32(const uint8_t* p) { return ld16(p) | (ld16(p + 2) << 16); }

// A 1920 x 1080 frame in one 64-byte aligned block, planes in the host's
// order of the FOURCC (I420: Y, U, V; NV12, P010: Y, UV; R24P: R, G, B).
struct Frame {
    qlx_frame_color_space_info_s layout{};
    qlx_color_space_base_info_s info{};
    qlx_frame_s frame{};
    uint8_t* block = nullptr;
    size_t bytes = 0;

    uint32_t width = kW, height = kH;
    explicit Frame(const char* fc, uint32_t w = kW, uint32_t h = kH) : width(w), height(h) {
        QLX_GetFrameColorSpaceInfo(&layout, w, h, fourcc(fc), nullptr);
        QLX_GetColorSpaceBaseInfo(&info, fourcc(fc));
        bytes = (size_t(layout.size) + 63) / 64 * 64;
        block = static_cast<uint8_t*>(std::aligned_alloc(64, bytes));
        std::memset(block, 0, bytes);
        QLX_InitFrameBuffer(&frame, block, &layout);
    }
    ~Frame() { std::free(block); }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    uint8_t* plane(int k) const { return block + layout.offsets[k]; }
    int pitch(int k) const { return layout.pitches[k]; }
    bool yuv() const { return info.color_family == COLOR_FAMILY_YUV; }

    // Fixed-seed random samples within the frame's legal range: 8-bit YUV
    // 16..235, 10-bit YUV 64..940 (in the high bits of P010's words), RGB
    // any code.  Short-range input then needs no clipping on either side.
    void fill_random(uint32_t seed) {
        std::mt19937 rng(seed);
        const bool xyz = info.color_family == COLOR_FAMILY_XYZ;
        const bool words = (yuv() || xyz) && info.bit_depth > 8;
        const int up = layout.plane_count == 2 ? 16 - int(info.bit_depth) : 0;  // P010: MSB-aligned
        for (int k = 0; k < layout.plane_count; ++k) {
            uint8_t* p = plane(k);
            const size_t n = size_t(layout.pitches[k]) * size_t(layout.plane_heights[k]);
            for (size_t i = 0; i < n; i += words ? 2 : 1) {
                const uint32_t r = rng();
                if (xyz && words) {  // XYZ12: codes in the low 12 bits
                    const uint32_t v = r & ((1u << info.bit_depth) - 1u);
                    p[i] = uint8_t(v);
                    p[i + 1] = uint8_t(v >> 8);
                } else if (!yuv()) {
                    p[i] = uint8_t(r);
                } else if (!words) {
                    p[i] = uint8_t(16 + r % 220);
                } else {
                    const uint32_t v = (64 + r % 877) << up;
                    p[i] = uint8_t(v);
                    p[i + 1] = uint8_t(v >> 8);
                }
            }
        }
    }
    void fill_constant(uint8_t v) { std::memset(block, v, bytes); }
};

// One side of qlx's request: the FOURCC and the colorimetry qlx is asked
// for (matched to what the peer's function does).
struct Side {
    const char* fourcc;
    int32_t matrix;
    int32_t range;
    // 0: the frame's default transfer.  An HDR side states its transfer and
    // primaries; a gamut change its primaries.
    int32_t transfer = 0;
    int32_t primaries = COLOR_PRIMARIES_BT709;
};

// How two outputs are compared.
enum class Compare {
    kBytes,        // every byte is one sample
    kColourBytes,  // 4-byte pixels whose byte 3 (alpha) is left out
    kWords,        // little-endian 16-bit samples
    kAr10VsAr30,   // qlx AR10 words against the peer's AR30 words, field by field
    kSpeedOnly,    // the peer writes another layout or convention: not compared
};

using Job = std::function<void()>;

// A peer's conversion of the route's frames, ready to run; `state` keeps
// the peer's contexts alive.
struct PeerJob {
    Job run;
    std::shared_ptr<void> state;
};

// Builds the peer's job from the source and the output frame (both already
// described), or leaves `run` empty and says why in `error`.
using Maker = std::function<PeerJob(Frame& src, Frame& out, std::string& error)>;

struct Route {
    Side src, dst;
    const char* peer;  // "library: function"
    Maker make;
    Compare compare;
    const char* note;  // where the peer's convention differs from qlx's request
    uint32_t dst_width = 0, dst_height = 0;  // the target's size when it is resized (0: the source's)
    uint32_t src_width = 0, src_height = 0;  // the source's size (0: 1920 x 1080)
    int32_t speed_level = 10;                // qlx's scaling_speed_level
};

// Every route of the peers this build found, and their versions.
std::vector<Route> routes();
std::string peer_versions();

}  // namespace qlx_peer
