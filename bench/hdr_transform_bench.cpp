// HDR conversions through QLX_Transform on 1920 x 1080 frames, one slice,
// per tier: P010 PQ -> NV12 SDR (tone mapped, MaxCLL 1000), NV12 SDR -> P010
// PQ, P010 PQ -> P010 HLG and back, beside memcpy of the target's bytes.
// The frames are picture-like (ramps, slowly varying chroma, a little
// noise): the transfer tables of random samples would measure cache misses.
#include <cstdint>
#include <cstring>
#include <random>

#include "transform_bench_common.h"

namespace {

using namespace qlx_bench;

// Luma ramps and chroma blocks in short range at the format's depth.
void PictureLike(FrameBuffer& f, bool ten_bit) {
    std::mt19937 rng(3);
    const int shift = ten_bit ? 2 : 0, word = ten_bit ? 6 : 0;
    for (int p = 0; p < 2; ++p) {
        const int rows = p == 0 ? int(kH) : int(kH) / 2;
        for (int y = 0; y < rows; ++y) {
            uint8_t* row = static_cast<uint8_t*>(f.frame.planes[p]) + int64_t(y) * f.frame.pitches[p];
            for (int x = 0; x < int(kW); ++x) {
                const int v = p == 0 ? 16 + (x * 3 + y) % 219 : 128 + ((x / 64 + y / 32 + (x & 1)) % 9 - 4) * 10;
                const int code = ((v << shift) + int(rng() % 4)) << word;
                if (ten_bit) {
                    row[2 * x] = uint8_t(code);
                    row[2 * x + 1] = uint8_t(code >> 8);
                } else {
                    row[x] = uint8_t(code);
                }
            }
        }
    }
}

void Describe(qlx_frame_s& f, int32_t transfer, bool bt2020, bool cll1000) {
    qlx_colorimetry_s& c = f.colorimetry;
    c.transfer_characteristics = transfer;
    c.color_primaries = bt2020 ? COLOR_PRIMARIES_BT2020 : COLOR_PRIMARIES_BT709;
    c.matrix_coefficients = bt2020 ? MATRIX_BT2020_NCL : MATRIX_BT709;
    c.signal_range = SHORT;
    if (cll1000) {
        c.content_light_level_present = 1;
        c.max_content_light_level = 1000;
    }
}

struct Route {
    const char* src;
    const char* dst;
    int32_t from, to;
};

void Hdr(benchmark::State& state, Route r, uint32_t flags) {
    FrameBuffer src(fourcc(r.src), 1), dst(fourcc(r.dst), 2);
    PictureLike(src, std::strcmp(r.src, "P010") == 0);
    const bool hdr_src = r.from != TRANSFER_BT709, hdr_dst = r.to != TRANSFER_BT709;
    Describe(src.frame, r.from, hdr_src, hdr_src);
    Describe(dst.frame, r.to, hdr_dst, false);
    RunTransform(state, src, dst, flags);
}

const Route kPqToSdr{"P010", "NV12", TRANSFER_SMPTE2084, TRANSFER_BT709};
const Route kSdrToPq{"NV12", "P010", TRANSFER_BT709, TRANSFER_SMPTE2084};
const Route kPqToHlg{"P010", "P010", TRANSFER_SMPTE2084, TRANSFER_ARIB_STD_B67};
const Route kHlgToPq{"P010", "P010", TRANSFER_ARIB_STD_B67, TRANSFER_SMPTE2084};

}  // namespace

#define QLX_HDR_ROUTE(name, route)                                                                        \
    BENCHMARK_CAPTURE(Hdr, name##_portable, route, kPortable)->Unit(benchmark::kMillisecond);            \
    BENCHMARK_CAPTURE(Hdr, name##_sse, route, kSse)->Unit(benchmark::kMillisecond);                      \
    BENCHMARK_CAPTURE(Hdr, name##_avx2, route, kEvery)->Unit(benchmark::kMillisecond);
QLX_HDR_ROUTE(P010_pq_to_NV12_sdr, kPqToSdr)
QLX_HDR_ROUTE(NV12_sdr_to_P010_pq, kSdrToPq)
QLX_HDR_ROUTE(P010_pq_to_hlg, kPqToHlg)
QLX_HDR_ROUTE(P010_hlg_to_pq, kHlgToPq)
#undef QLX_HDR_ROUTE

BENCHMARK_CAPTURE(RunMemcpy, NV12, fourcc("NV12"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunMemcpy, P010, fourcc("P010"))->Unit(benchmark::kMillisecond);
