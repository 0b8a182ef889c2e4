// The routes of the peer comparison, one entry each, and the adapters that
// run a peer on the comparison's frames.  A peer's section is compiled only
// when the build found it (QLX_PEER_LIBYUV, QLX_PEER_ZIMG, QLX_PEER_SWSCALE).
#include "peer_frames.h"

#include <cmath>

#if QLX_PEER_LIBYUV
#include <libyuv.h>
#include <libyuv/version.h>
#endif
#if QLX_PEER_ZIMG
#include <zimg.h>
#endif
#if QLX_PEER_SWSCALE
extern "C" {
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}
#endif

namespace qlx_peer {
namespace {

// Builds the list of conversions that are timed beside qlx and, for each one, the closure that
// makes a peer do the same work on the same two frames. A route's maker runs once, after both
// frames are described: it prepares whatever context the peer needs and returns a job, or an empty
// job with the reason in `error`. Only the job is timed, so this preparation stays out of the
// figures. Jobs keep pointers into the frames' memory, so the frames must outlive them. routes()
// joins the lists of the peers that were built in and then adds the further resizes.
[[maybe_unused]] constexpr int32_t BT601 = MATRIX_SMPTE170M, BT709 = MATRIX_BT709;

// The sides most routes use: YUV in BT.709 short range, RGB in full range.
[[maybe_unused]] const Side nv12{"NV12", BT709, SHORT}, i420{"I420", BT709, SHORT}, i444{"I444", BT709, SHORT},
    x010{"X010", BT709, SHORT}, p010{"P010", BT709, SHORT}, bgra{"BGRA", BT709, FULL};

// qlx's 2:1 chroma downsampling, for the notes.
#define QLX_PEER_DOWN "qlx filters with (-1, 9, 9, -1)/16 per direction"

// Resizing: qlx always filters with 8-tap Lanczos 3 in fixed point.
[[maybe_unused]] const char* const kScaleLanczos =
    "qlx: Lanczos 3 in 8 taps, fixed point, rounded and clipped after each pass";
[[maybe_unused]] const char* const kScaleOther = "another filter: qlx's output is Lanczos 3 (speed only)";

// A peer call that needs no context: `f(src, out)` converts the frame.
template <class F>
Maker direct(F f) {
    // The function object is copied but the frames are captured by reference, so a job is valid
    // only while both frames live. There is nothing to set up that could fail, so `error` is left
    // alone and `state` stays null.
    return [f](Frame& s, Frame& d, std::string&) { return PeerJob{[f, &s, &d] { f(s, d); }, nullptr}; };
}

#if QLX_PEER_LIBYUV
using namespace libyuv;

// libyuv's "ARGB" is qlx's BGRA (bytes B, G, R, A); its chroma planes come
// U before V, as in the host order of I420, I444 and X010; 16-bit strides
// count samples.
template <class T>
T* samples(const Frame& f, int k) { return reinterpret_cast<T*>(f.plane(k)); }
// A pitch is in bytes, so 3840 bytes give 3840 samples of uint8_t but 1920 of uint16_t. The
// division expects the pitch to be a multiple of the sample size.
template <class T>
int stride(const Frame& f, int k) { return f.pitch(k) / int(sizeof(T)); }

// Three YUV planes of T to one packed plane; `extra` are the function's
// arguments after the height (a filter mode).
template <class T, class Fn, class... Extra>
Maker planar_to_packed(Fn fn, const YuvConstants* k, Extra... extra) {
    // T comes first in the template list because it cannot be deduced from the arguments: a call
    // names it and leaves the rest to deduction. The size passed is the constant kW x kH, not the
    // frames' own, so this adapter fits only routes that leave their sizes at the default.
    return direct([=](Frame& s, Frame& d) {
        fn(samples<T>(s, 0), stride<T>(s, 0), samples<T>(s, 1), stride<T>(s, 1), samples<T>(s, 2), stride<T>(s, 2),
           d.plane(0), d.pitch(0), k, int(kW), int(kH), extra...);
    });
}
// One packed plane to three 8-bit planes.
template <class Fn>
Maker packed_to_planar(Fn fn) {
    // The target must have three planes in the order Y, U, V, and both frames the default size,
    // since kW and kH are passed here too.
    return direct([fn](Frame& s, Frame& d) {
        fn(s.plane(0), s.pitch(0), d.plane(0), d.pitch(0), d.plane(1), d.pitch(1), d.plane(2), d.pitch(2), int(kW),
           int(kH));
    });
}
template <class Fn>
Maker packed_to_packed(Fn fn) {
    return direct([fn](Frame& s, Frame& d) { fn(s.plane(0), s.pitch(0), d.plane(0), d.pitch(0), int(kW), int(kH)); });
}

// What the rows' notes say more than once.
#define QLX_PEER_B_WEIGHT "libyuv's BT.709 U -> B weight is 2.0, not 2.112 (saturated blue differs)"
// Ends in a separator because the notes append further literals to it. It is a macro so that the
// compiler can join adjacent literals into one; a Route stores only the pointer to its note, which
// therefore needs static storage.
#define QLX_PEER_AR30 "AR30 is the other bit order (B, G, R at bits 0, 10, 20, alpha 30-31; qlx AR10: R, G, B at " \
    "2, 12, 22, alpha 0-1): compared field by field, in 10-bit codes; "
const char* const kPoint =
    "libyuv repeats each chroma sample over its 2x2 pixels (point sampling), qlx interpolates (Catmull-Rom, "
    "centred), so random chroma differs widely; " QLX_PEER_B_WEIGHT;
const char* const kBilinear =
    "libyuv interpolates chroma bilinearly, qlx with Catmull-Rom (both centred); " QLX_PEER_B_WEIGHT;
const char* const kBt601 = "libyuv: BT.601 short range only (qlx asked for the same), with its own 8-bit coefficients";
const char* const kBt601Box =
    "libyuv: BT.601 short range only (qlx asked for the same), its own 8-bit coefficients, U, V from the 2x2 "
    "average of RGB (box); qlx takes U, V after the matrix and filters them with (-1, 9, 9, -1)/16 per direction";
const char* const kBox =
    "libyuv averages the chroma of two rows (box); qlx filters four rows with (-1, 9, 9, -1)/16 (centred)";

// I420 to I420 of the target frame's size.
Maker i420_scale(FilterMode mode) {
    // Takes both sizes from the frames, unlike the adapters above, and so serves any pair of
    // sizes. Luma sizes are passed; the library derives those of the half-size chroma planes.
    return direct([mode](Frame& s, Frame& d) {
        I420Scale(s.plane(0), s.pitch(0), s.plane(1), s.pitch(1), s.plane(2), s.pitch(2), int(s.width),
                  int(s.height), d.plane(0), d.pitch(0), d.plane(1), d.pitch(1), d.plane(2), d.pitch(2),
                  int(d.width), int(d.height), mode);
    });
}

void libyuv_routes(std::vector<Route>& v) {
    const Side ar10{"AR10", BT709, FULL};
    // Each entry fills a Route in member order and leaves the rest at their defaults. An entry
    // that stops at the note converts 1920 x 1080 to the same size at speed level 10; the two that
    // end in 1280, 720 set only the target's size, so the source stays 1920 x 1080.
    v.insert(v.end(), {
        {nv12, bgra, "libyuv: NV12ToARGBMatrix", direct([](Frame& s, Frame& d) {
             // Plane 1 holds U and V interleaved, so there is one chroma pointer where I420 has
             // two. The H709 constants are BT.709 in short range, which must agree with the `nv12`
             // side, or the two outputs would differ by their matrices.
             NV12ToARGBMatrix(s.plane(0), s.pitch(0), s.plane(1), s.pitch(1), d.plane(0), d.pitch(0),
                              &kYuvH709Constants, int(kW), int(kH));
         }),
         Compare::kColourBytes, kPoint},
        {i420, bgra, "libyuv: I420ToARGBMatrix", planar_to_packed<uint8_t>(I420ToARGBMatrix, &kYuvH709Constants),
         Compare::kColourBytes, kPoint},
        {i420, bgra, "libyuv: I420ToARGBMatrixFilter (bilinear)",
         planar_to_packed<uint8_t>(I420ToARGBMatrixFilter, &kYuvH709Constants, kFilterBilinear),
         Compare::kColourBytes, kBilinear},
        {i444, bgra, "libyuv: I444ToARGBMatrix", planar_to_packed<uint8_t>(I444ToARGBMatrix, &kYuvH709Constants),
         Compare::kColourBytes, "no chroma resampling, the matrix alone: " QLX_PEER_B_WEIGHT},
        {{"I444", BT709, FULL}, bgra, "libyuv: I444ToARGBMatrix (full range)",
         planar_to_packed<uint8_t>(I444ToARGBMatrix, &kYuvF709Constants), Compare::kColourBytes,
         "full-range YUV: qlx runs one colour stage; no chroma resampling"},
        {{"BGRA", BT601, FULL}, {"I420", BT601, SHORT}, "libyuv: ARGBToI420", packed_to_planar(ARGBToI420),
         Compare::kBytes, kBt601Box},
        {{"BGRA", BT601, FULL}, {"I444", BT601, SHORT}, "libyuv: ARGBToI444", packed_to_planar(ARGBToI444),
         Compare::kBytes, kBt601},
        {{"YUY2", BT709, SHORT}, i420, "libyuv: YUY2ToI420", packed_to_planar(YUY2ToI420), Compare::kBytes,
         kBox},
        {{"UYVY", BT709, SHORT}, i420, "libyuv: UYVYToI420", packed_to_planar(UYVYToI420), Compare::kBytes,
         kBox},
        {nv12, i420, "libyuv: NV12ToI420", direct([](Frame& s, Frame& d) {
             NV12ToI420(s.plane(0), s.pitch(0), s.plane(1), s.pitch(1), d.plane(0), d.pitch(0), d.plane(1),
                        d.pitch(1), d.plane(2), d.pitch(2), int(kW), int(kH));
         }),
         Compare::kBytes, "like with like: plane split"},
        {i420, nv12, "libyuv: I420ToNV12", direct([](Frame& s, Frame& d) {
             I420ToNV12(s.plane(0), s.pitch(0), s.plane(1), s.pitch(1), s.plane(2), s.pitch(2), d.plane(0),
                        d.pitch(0), d.plane(1), d.pitch(1), int(kW), int(kH));
         }),
         Compare::kBytes, "like with like: chroma interleave"},
        {p010, x010, "libyuv: P010ToI010", direct([](Frame& s, Frame& d) {
             using W = uint16_t;
             // Both sides are read as 16-bit words, from two planes into three. The code 940 lies
             // in the source as 940 << 6 = 60160 and in the target as 940, so the conversion is a
             // shift and a split of the chroma plane.
             P010ToI010(samples<W>(s, 0), stride<W>(s, 0), samples<W>(s, 1), stride<W>(s, 1), samples<W>(d, 0),
                        stride<W>(d, 0), samples<W>(d, 1), stride<W>(d, 1), samples<W>(d, 2), stride<W>(d, 2), int(kW),
                        int(kH));
         }),
         Compare::kWords, "like with like: MSB- to LSB-aligned 10-bit samples"},
        {x010, ar10, "libyuv: I010ToAR30Matrix", planar_to_packed<uint16_t>(I010ToAR30Matrix, &kYuvH709Constants),
         Compare::kAr10VsAr30, QLX_PEER_AR30 "libyuv point-samples chroma; " QLX_PEER_B_WEIGHT},
        {x010, ar10, "libyuv: I010ToAR30MatrixFilter (bilinear)",
         planar_to_packed<uint16_t>(I010ToAR30MatrixFilter, &kYuvH709Constants, kFilterBilinear),
         Compare::kAr10VsAr30,
         QLX_PEER_AR30 "bilinear against Catmull-Rom chroma; " QLX_PEER_B_WEIGHT},
        {x010, bgra, "libyuv: I010ToARGBMatrix", planar_to_packed<uint16_t>(I010ToARGBMatrix, &kYuvH709Constants),
         Compare::kColourBytes, kPoint},
        {p010, ar10, "libyuv: P010ToAR30Matrix", direct([](Frame& s, Frame& d) {
             using W = uint16_t;
             // The source planes are 16-bit words with strides in samples, but the target is
             // packed 4-byte pixels, which the library takes as a byte pointer with a stride in
             // bytes.
             P010ToAR30Matrix(samples<W>(s, 0), stride<W>(s, 0), samples<W>(s, 1), stride<W>(s, 1), d.plane(0),
                              d.pitch(0), &kYuvH709Constants, int(kW), int(kH));
         }),
         Compare::kAr10VsAr30, QLX_PEER_AR30 "libyuv point-samples chroma; " QLX_PEER_B_WEIGHT},
        {{"BGR3", BT709, FULL}, bgra, "libyuv: RGB24ToARGB", packed_to_packed(RGB24ToARGB), Compare::kBytes,
         "like with like (bytes B, G, R)"},
        {{"R565", BT709, FULL}, bgra, "libyuv: RGB565ToARGB", packed_to_packed(RGB565ToARGB), Compare::kBytes,
         "libyuv widens with bit replication (31 -> 255), qlx by shifting (31 -> 248)"},
        {{"R555", BT709, FULL}, bgra, "libyuv: ARGB1555ToARGB", packed_to_packed(ARGB1555ToARGB),
         Compare::kColourBytes,
         "libyuv takes alpha from bit 15 (qlx ignores the bit: alpha left out) and widens with bit replication, "
         "qlx by shifting"},
        {i420, i420, "libyuv: I420Copy", direct([](Frame& s, Frame& d) {
             I420Copy(s.plane(0), s.pitch(0), s.plane(1), s.pitch(1), s.plane(2), s.pitch(2), d.plane(0), d.pitch(0),
                      d.plane(1), d.pitch(1), d.plane(2), d.pitch(2), int(kW), int(kH));
         }),
         Compare::kBytes, "copy"},
        {bgra, bgra, "libyuv: ARGBCopy", packed_to_packed(ARGBCopy), Compare::kBytes, "copy"},
        {i420, i420, "libyuv: I420Scale kFilterBox", i420_scale(kFilterBox), Compare::kBytes, kScaleOther, 1280, 720},
        {i420, i420, "libyuv: I420Scale kFilterBilinear", i420_scale(kFilterBilinear), Compare::kBytes, kScaleOther,
         1280, 720},
    });
}
#endif  // QLX_PEER_LIBYUV


#if QLX_PEER_ZIMG
// zimg converts planar frames only: planes Y, U, V or R, G, B, as in the
// host order of I420, I444, X010, R24P and R30P.  The format comes from the
// frame's own description; chroma is taken as centred, like qlx's default
// phases, and resampled with Catmull-Rom (bicubic b 0, c 0.5), qlx's
// default filter; no dithering.
zimg_image_format zimg_format(const Frame& f) {
    // Left uninitialised here: the call below fills every field, so it has to come before the
    // assignments. Fields that are not set afterwards keep the library's defaults.
    zimg_image_format z;
    zimg_image_format_default(&z, ZIMG_API_VERSION);
    z.width = f.width;
    z.height = f.height;
    // The container size only; how many of its bits count is given by `depth` below. zimg takes
    // integer codes from the low bits of a word, which suits X010 (10 bits in 16) but would not
    // suit the high-aligned words of P010.
    z.pixel_type = f.info.bit_depth > 8 ? ZIMG_PIXEL_WORD : ZIMG_PIXEL_BYTE;
    // Subsampling is given as a power of two: 4:2:0 gives 1 and 1 (half width, half height), 4:2:2
    // gives 1 and 0, and 4:4:4 gives 0 and 0.
    z.subsample_w = f.info.chroma_format == CHROMA_420 || f.info.chroma_format == CHROMA_422 ? 1 : 0;
    z.subsample_h = f.info.chroma_format == CHROMA_420 ? 1 : 0;
    z.color_family = f.yuv() ? ZIMG_COLOR_YUV : ZIMG_COLOR_RGB;
    // The cast relies on qlx's matrix numbers being the same as zimg's. An RGB frame also carries
    // a YUV matrix in its side of the route, but zimg has to be told RGB, or it would treat the
    // samples as already matrixed.
    z.matrix_coefficients =
        f.yuv() ? zimg_matrix_coefficients_e(f.frame.colorimetry.matrix_coefficients) : ZIMG_MATRIX_RGB;
    const int32_t transfer = f.frame.colorimetry.transfer_characteristics;
    // Whatever is neither PQ nor HLG counts as BT.709, including the frame default that a side
    // with transfer 0 keeps. zimg_graph_job relies on this when it looks for BT.709 on both sides.
    z.transfer_characteristics = transfer == TRANSFER_SMPTE2084       ? ZIMG_TRANSFER_ST2084
                                 : transfer == TRANSFER_ARIB_STD_B67 ? ZIMG_TRANSFER_ARIB_B67
                                                                     : ZIMG_TRANSFER_BT709;
    // As with the matrix, the number is passed through unchanged, so both libraries must number
    // the primaries alike.
    z.color_primaries = zimg_color_primaries_e(f.frame.colorimetry.color_primaries);
    z.depth = f.info.bit_depth;
    z.pixel_range = f.frame.colorimetry.signal_range == FULL ? ZIMG_RANGE_FULL : ZIMG_RANGE_LIMITED;
    z.chroma_location = ZIMG_CHROMA_CENTER;
    return z;
}

// Fetches the message of the last failed zimg call, so it has to run before another zimg call
// replaces it. The buffer starts zeroed, which makes the result an empty string if nothing is
// written; a longer message is cut to the buffer.
std::string zimg_error() {
    char text[256] = {};
    zimg_get_last_error(text, sizeof text);
    return text;
}

// `resize` set: every plane resized with that filter (Lanczos with 3 lobes);
// `approximate_gamma`: transfer functions through zimg's lookup tables.
PeerJob zimg_graph_job(Frame& s, Frame& d, std::string& error, int resize, int approximate_gamma) {
    // The colorimetry of both frames is read here, once. Both must be described before this call,
    // and a later change to a frame's description does not reach the finished graph.
    zimg_image_format a = zimg_format(s), b = zimg_format(d);
    // A change of primaries in linear light on both sides: zimg applies the
    // gamut matrix alone, as qlx's plane matrix stage does.
    if (a.color_primaries != b.color_primaries && a.transfer_characteristics == ZIMG_TRANSFER_BT709 &&
        b.transfer_characteristics == ZIMG_TRANSFER_BT709)
        a.transfer_characteristics = b.transfer_characteristics = ZIMG_TRANSFER_LINEAR;
    zimg_graph_builder_params params;
    // Fills every parameter with the library's default first, so the settings below must follow
    // it.
    zimg_graph_builder_params_default(&params, ZIMG_API_VERSION);
    params.allow_approximate_gamma = approximate_gamma;
    // Without a resize the luma planes keep their size, so only this chroma filter comes into
    // play, and only where the two chroma formats differ.
    params.resample_filter_uv = ZIMG_RESIZE_BICUBIC;
    params.filter_param_a_uv = 0.0;
    params.filter_param_b_uv = 0.5;
    // A negative `resize` means that no filter was asked for. Zero cannot stand for that, because
    // zimg's filter numbers begin at 0 with point sampling.
    if (resize >= 0) {
        params.resample_filter = params.resample_filter_uv = zimg_resample_filter_e(resize);
        // NAN asks zimg for a filter's own default. The chroma parameters have to be overwritten
        // as well, since they still hold the 0.0 and 0.5 of the bicubic filter chosen above.
        params.filter_param_a = params.filter_param_a_uv = resize == ZIMG_RESIZE_LANCZOS ? 3.0 : NAN;
        params.filter_param_b = params.filter_param_b_uv = NAN;
    }
    params.dither_type = ZIMG_DITHER_NONE;
    // Shared ownership lets both the job and its `state` hold the graph. A shared_ptr with a
    // deleter calls it for a null pointer too, which zimg_filter_graph_free accepts, so a failed
    // build needs no special handling.
    std::shared_ptr<zimg_filter_graph> graph(zimg_filter_graph_build(&a, &b, &params), zimg_filter_graph_free);
    size_t tmp_size = 0;
    // The size is asked for only when there is a graph, and a result other than 0 is a failure.
    // Both cases leave their message for zimg_error(), and the empty job makes run_route print
    // "peer refused" with it.
    if (!graph || zimg_filter_graph_get_tmp_size(graph.get(), &tmp_size)) {
        error = zimg_error();
        return {};
    }
    // std::aligned_alloc wants a size that is a multiple of the alignment: 1000 bytes become (1000
    // + 63) / 64 * 64 = 1024. This scratch memory is reused by every run of the job, so one job
    // must not run on two threads at once.
    std::shared_ptr<void> tmp(std::aligned_alloc(64, (tmp_size + 63) / 64 * 64), std::free);
    zimg_image_buffer_const in{};
    zimg_image_buffer out{};
    in.version = out.version = ZIMG_API_VERSION;
    // zimg takes planes in the order Y, U, V or R, G, B. Three are always filled, so both frames
    // must have three planes. ZIMG_BUFFER_MAX says that a buffer holds the whole plane, not a ring
    // of a few rows.
    for (int k = 0; k < 3; ++k) {
        in.plane[k] = {s.plane(k), s.pitch(k), ZIMG_BUFFER_MAX};
        out.plane[k] = {d.plane(k), d.pitch(k), ZIMG_BUFFER_MAX};
    }
    // The closure owns the graph and the scratch memory and has its own copy of the two buffer
    // descriptions. The pixels themselves still belong to the frames.
    return {[graph, tmp, in, out] {
                // The null arguments are the optional callbacks that feed and drain rows, with
                // their user pointers. They are not needed because whole planes are in memory.
                zimg_filter_graph_process(graph.get(), &in, &out, tmp.get(), nullptr, nullptr, nullptr, nullptr);
            },
            graph};
}

// Conversion without a named filter (-1) and with exact transfer functions (0). The wrappers here
// exist to give zimg_graph_job the signature of a Maker.
PeerJob zimg_job(Frame& s, Frame& d, std::string& error) { return zimg_graph_job(s, d, error, -1, 0); }
// Transfer functions through zimg's lookup tables, or computed exactly.
PeerJob zimg_job_approximate(Frame& s, Frame& d, std::string& error) {
    return zimg_graph_job(s, d, error, -1, 1);
}
// The ratio is not passed: zimg derives it from the sizes of the two frames, so the same maker
// serves enlarging and reducing.
PeerJob zimg_lanczos3(Frame& s, Frame& d, std::string& error) {
    return zimg_graph_job(s, d, error, ZIMG_RESIZE_LANCZOS, 0);
}
PeerJob zimg_bilinear(Frame& s, Frame& d, std::string& error) {
    return zimg_graph_job(s, d, error, ZIMG_RESIZE_BILINEAR, 0);
}

const char* const kZimgUp =
    "same siting (centred) and filter (Catmull-Rom); qlx rounds the chroma and clips it to the legal range "
    "after each pass, zimg keeps it in float: the largest differences are where the filter overshoots";
const char* const kZimgDown =
    "zimg stretches Catmull-Rom to the 2:1 ratio (8 taps); " QLX_PEER_DOWN;

void zimg_routes(std::vector<Route>& v) {
    const Side r24p{"R24P", BT709, FULL}, r30p{"R30P", BT709, FULL};
    v.insert(v.end(), {
        {i420, r24p, "zimg: YUV 4:2:0 -> RGB planar", zimg_job, Compare::kBytes, kZimgUp},
        {i444, r24p, "zimg: YUV 4:4:4 -> RGB planar", zimg_job, Compare::kBytes, "like with like"},
        {r24p, i444, "zimg: RGB planar -> YUV 4:4:4", zimg_job, Compare::kBytes, "like with like"},
        {r24p, i420, "zimg: RGB planar -> YUV 4:2:0", zimg_job, Compare::kBytes,
         kZimgDown},
        {i420, i444, "zimg: chroma 4:2:0 -> 4:4:4", zimg_job, Compare::kBytes, kZimgUp},
        {i444, i420, "zimg: chroma 4:4:4 -> 4:2:0", zimg_job, Compare::kBytes,
         kZimgDown},
        {x010, r30p, "zimg: YUV 4:2:0 10-bit -> RGB planar 10-bit", zimg_job, Compare::kWords, kZimgUp},
        {x010, i420, "zimg: depth 10 -> 8 bits", zimg_job, Compare::kBytes, "like with like: rounding, no dithering"},
        {i420, x010, "zimg: depth 8 -> 10 bits", zimg_job, Compare::kWords, "like with like"},
        {i420, i420, "zimg: resize Lanczos 3", zimg_lanczos3, Compare::kBytes, kScaleLanczos, 1280, 720},
        {x010, x010, "zimg: resize Lanczos 3", zimg_lanczos3, Compare::kWords, kScaleLanczos, 1280, 720},
        {i420, i420, "zimg: resize bilinear", zimg_bilinear, Compare::kBytes, kScaleOther, 1280, 720},
        {x010, x010, "zimg: resize bilinear", zimg_bilinear, Compare::kWords, kScaleOther, 1280, 720},
    });
    // Primaries and matrix changes within one colour model (qlx's plane
    // matrix stage).
    const Side r24p709{"R24P", BT709, FULL, 0, COLOR_PRIMARIES_BT709};
    // The fourth value, 0, keeps the frame's default transfer so that the fifth can set the
    // primaries. Paired with the BT.709 side, the primaries differ, and if zimg_format() reads
    // both transfers as BT.709, zimg_graph_job switches both to linear.
    const Side r24p2020{"R24P", BT709, FULL, 0, COLOR_PRIMARIES_BT2020};
    // Differs from `i444` in both matrix and primaries, so the route has zimg undo one matrix,
    // change the gamut and apply the other.
    const Side i444_601{"I444", BT601, SHORT, 0, COLOR_PRIMARIES_SMPTE170M};
    const Side r48p2020{"R48P", BT709, FULL, 0, COLOR_PRIMARIES_BT2020};
    const Side r48p709{"R48P", BT709, FULL, 0, COLOR_PRIMARIES_BT709};
    const char* const kZimgGamut =
        "linear transfer on both sides, so zimg applies the matrix alone; qlx normalises the RGB rows so that "
        "white stays white";
    v.insert(v.end(), {
        {r24p709, r24p2020, "zimg: RGB planar 8-bit primaries BT.709 -> BT.2020", zimg_job, Compare::kBytes,
         kZimgGamut},
        {i444_601, i444, "zimg: YUV 4:4:4 8-bit BT.601 -> BT.709 (primaries and matrix)", zimg_job,
         Compare::kBytes,
         "linear transfer on both sides, so zimg applies the matrices alone; qlx clips short range to 16..235 "
         "(240 for chroma) and applies the matrix to codes without rescaling the cross terms by 219/224"},
        {r48p2020, r48p709, "zimg: RGB planar 16-bit primaries BT.2020 -> BT.709", zimg_job, Compare::kWords,
         kZimgGamut},
    });
    // HDR transfers, the source without metadata.  zimg maps PQ -> SDR
    // without tone mapping (linear light clipped at its 100 cd/m2 peak);
    // qlx tone maps onto a 0.5 ... 100 cd/m2 display (BT.2390) and puts SDR
    // white at 200 cd/m2; both convert the primaries.
    const Side pq{"X010", MATRIX_BT2020_NCL, SHORT, TRANSFER_SMPTE2084, COLOR_PRIMARIES_BT2020},
        hlg{"X010", MATRIX_BT2020_NCL, SHORT, TRANSFER_ARIB_STD_B67, COLOR_PRIMARIES_BT2020},
        sdr{"I420", BT709, SHORT, TRANSFER_BT709, COLOR_PRIMARIES_BT709};
    const char* const tone = "different curves: zimg clips PQ at 100 cd/m2, qlx tone maps (BT.2390 EETF)";
    const char* const white = "different curves: zimg puts SDR white at 100 cd/m2, qlx at 200 cd/m2";
    const char* const hlg_note = "qlx: HLG display of 10000 cd/m2 without metadata (system gamma 1.62); zimg: its "
                                 "nominal 1000 cd/m2";
    // One way of computing the transfer functions and the names of its four routes. The order of
    // `names` is fixed by the loop below: PQ to SDR, SDR to PQ, PQ to HLG, HLG to PQ.
    struct Variant {
        Maker make;
        const char* names[4];
    };
    const Variant variants[] = {
        {zimg_job_approximate,
         {"zimg: PQ -> SDR (approximate gamma)", "zimg: SDR -> PQ (approximate gamma)",
          "zimg: PQ -> HLG (approximate gamma)", "zimg: HLG -> PQ (approximate gamma)"}},
        {zimg_job,
         {"zimg: PQ -> SDR (exact gamma)", "zimg: SDR -> PQ (exact gamma)", "zimg: PQ -> HLG (exact gamma)",
          "zimg: HLG -> PQ (exact gamma)"}},
    };
    // Two variants with four routes each add eight rows. Keeping only the name pointers is enough
    // because they point at literals.
    for (const Variant& k : variants) {
        // The comparison follows the target's format: this target is 8-bit I420, so bytes are
        // compared; the other three write X010 and are compared as 16-bit words.
        v.push_back({pq, sdr, k.names[0], k.make, Compare::kBytes, tone});
        v.push_back({sdr, pq, k.names[1], k.make, Compare::kWords, white});
        v.push_back({pq, hlg, k.names[2], k.make, Compare::kWords, hlg_note});
        v.push_back({hlg, pq, k.names[3], k.make, Compare::kWords, hlg_note});
    }
}
#endif  // QLX_PEER_ZIMG

#if QLX_PEER_SWSCALE
// libswscale reads and writes the host plane order of every FOURCC here.
AVPixelFormat av_format(const char* fc) {
    // The FOURCCs that can be handed to libswscale, with its name for each layout. The fourth
    // character of the last entry is the byte 12, not a printable character, so it must be written
    // as an escape.
    static const struct {
        const char* fourcc;
        AVPixelFormat av;
    } kMap[] = {{"NV12", AV_PIX_FMT_NV12},        {"I420", AV_PIX_FMT_YUV420P},   {"I444", AV_PIX_FMT_YUV444P},
                {"BGRA", AV_PIX_FMT_BGRA},        {"YUY2", AV_PIX_FMT_YUYV422},   {"UYVY", AV_PIX_FMT_UYVY422},
                {"P010", AV_PIX_FMT_P010LE},      {"X010", AV_PIX_FMT_YUV420P10LE}, {"BGR3", AV_PIX_FMT_BGR24},
                {"R565", AV_PIX_FMT_RGB565LE},    {"R555", AV_PIX_FMT_RGB555LE}, {"XYZ\x0c", AV_PIX_FMT_XYZ12LE}};
    for (const auto& m : kMap)
        if (!std::strcmp(m.fourcc, fc)) return m.av;
    // Not an error by itself: sws_flags_job turns it into a refusal, unless the caller named the
    // target format directly.
    return AV_PIX_FMT_NONE;
}

// MATRIX_SMPTE170M and any matrix without a case of its own get the BT.601 table, so a new matrix
// in the routes needs a case here.
int sws_matrix(int32_t m) {
    switch (m) {
    case MATRIX_BT709: return SWS_CS_ITU709;
    case MATRIX_BT2020_NCL: return SWS_CS_BT2020;
    default: return SWS_CS_ITU601;
    }
}

// Bicubic Catmull-Rom (B 0, C 0.5), accurate rounding, full chroma
// interpolation, chroma centred (128/256 of a luma sample in both
// directions), one thread.
// `packed_out`, when given, is the peer's target format instead of the output
// frame's; the peer then writes a buffer of its own (speed only).
PeerJob sws_flags_job(Frame& s, Frame& d, std::string& error, int64_t flags,
                      AVPixelFormat packed_out = AV_PIX_FMT_NONE) {
    // Reads the four bytes of the stored code as text, which works where the first character is
    // the first byte in memory. There is no terminator behind them, so they are copied into
    // strings of length 4 before av_format() compares them with strcmp.
    const char* sf = reinterpret_cast<const char*>(&s.layout.fourcc);
    const char* df = reinterpret_cast<const char*>(&d.layout.fourcc);
    const std::string sfc(sf, 4), dfc(df, 4);
    const AVPixelFormat a = av_format(sfc.c_str());
    // A format given by the caller wins over the frame's, and the frame's FOURCC is then not
    // looked up. The R48P route needs this, as R48P has no entry in av_format().
    const AVPixelFormat b = packed_out != AV_PIX_FMT_NONE ? packed_out : av_format(dfc.c_str());
    // The deleter frees the context on every early return below as well as when the last copy of
    // the job goes.
    std::shared_ptr<SwsContext> ctx(sws_alloc_context(), sws_freeContext);
    if (a == AV_PIX_FMT_NONE || b == AV_PIX_FMT_NONE || !ctx) {
        error = "no libswscale format";
        return {};
    }
    SwsContext* c = ctx.get();
    // The options up to the chroma positions must be set before sws_init_context, which builds its
    // filters and picks its conversion path from them.
    av_opt_set_int(c, "srcw", s.width, 0);
    av_opt_set_int(c, "srch", s.height, 0);
    av_opt_set_int(c, "src_format", a, 0);
    av_opt_set_int(c, "dstw", d.width, 0);
    av_opt_set_int(c, "dsth", d.height, 0);
    av_opt_set_int(c, "dst_format", b, 0);
    av_opt_set_int(c, "sws_flags", flags, 0);
    // For the bicubic filter the two parameters are B and C. Other filters read them differently
    // (for Lanczos the first is the width), so they keep the library's defaults.
    if (flags & SWS_BICUBIC) {
        av_opt_set_double(c, "param0", 0.0, 0);
        av_opt_set_double(c, "param1", 0.5, 0);
    }
    // Matches the other peers, which are timed on one thread.
    av_opt_set_int(c, "threads", 1, 0);
    // Chroma positions in 1/256 of a luma sample: 128 (centred) along a
    // subsampled direction, 0 along a full-resolution one.
    const auto pos = [](const Frame& f, bool vertical) {
        const uint32_t cf = f.info.chroma_format;
        // A 4:2:2 frame is subsampled across but not down, so it gets 128 horizontally and 0
        // vertically; 4:2:0 gets 128 for both. An RGB frame gets 0 whatever its chroma format
        // says.
        const bool sub = vertical ? cf == CHROMA_420 : cf == CHROMA_420 || cf == CHROMA_422;
        return f.yuv() && sub ? 128 : 0;
    };
    av_opt_set_int(c, "src_h_chr_pos", pos(s, false), 0);
    av_opt_set_int(c, "src_v_chr_pos", pos(s, true), 0);
    av_opt_set_int(c, "dst_h_chr_pos", pos(d, false), 0);
    av_opt_set_int(c, "dst_v_chr_pos", pos(d, true), 0);
    // The null arguments mean no extra filters on source or target. A negative result is a
    // failure, for instance a format pair that the library does not convert.
    if (sws_init_context(c, nullptr, nullptr) < 0) {
        error = "sws_init_context failed";
        return {};
    }
    // The matrix comes from the YUV side: the source when it is YUV, otherwise the target. The
    // same table is then given for both sides, so between two YUV frames this applies no change of
    // matrix.
    const int32_t matrix = s.yuv() ? s.frame.colorimetry.matrix_coefficients : d.frame.colorimetry.matrix_coefficients;
    const int* table = sws_getCoefficients(sws_matrix(matrix));
    // RGB counts as full range whatever its description says; only a YUV side's signal range is
    // consulted.
    const int src_full = !s.yuv() || s.frame.colorimetry.signal_range == FULL;
    const int dst_full = !d.yuv() || d.frame.colorimetry.signal_range == FULL;
    // Called after initialisation because it adjusts a context that is already set up. Brightness
    // is 0; contrast and saturation are 16.16 fixed point, where 1 << 16 stands for 1.0, so none
    // of them alters the picture.
    sws_setColorspaceDetails(c, table, src_full, table, dst_full, 0, 1 << 16, 1 << 16);
    // Gathers the pointer and pitch arrays so that the job can capture them by value. sws_scale
    // takes arrays of four; entries beyond the frame's planes stay null with pitch 0.
    struct Planes {
        const uint8_t* in[4] = {};
        uint8_t* out[4] = {};
        int in_pitch[4] = {}, out_pitch[4] = {};
    } p;
    for (int k = 0; k < s.layout.plane_count; ++k) {
        p.in[k] = s.plane(k);
        p.in_pitch[k] = s.pitch(k);
    }
    // Stays empty when the peer writes straight into the output frame.
    std::shared_ptr<uint8_t> own;
    if (packed_out != AV_PIX_FMT_NONE) {
        // Bytes per row, rounded up to a multiple of 64: 1920 pixels of 48 bits are 1920 * 48 / 8
        // = 11520 bytes, already such a multiple. This also makes the total size below a valid one
        // for std::aligned_alloc.
        const int pitch = (int(d.width) * av_get_padded_bits_per_pixel(av_pix_fmt_desc_get(b)) / 8 + 63) / 64 * 64;
        own.reset(static_cast<uint8_t*>(std::aligned_alloc(64, size_t(pitch) * d.height)), std::free);
        p.out[0] = own.get();
        p.out_pitch[0] = pitch;
    } else {
        for (int k = 0; k < d.layout.plane_count; ++k) {
            p.out[k] = d.plane(k);
            p.out_pitch[k] = d.pitch(k);
        }
    }
    // The source's height, since sws_scale counts the rows it is given: reducing 1080 rows to 720
    // still passes 1080. The target's height was fixed by "dsth".
    const int rows = int(s.height);
    // Keeps the separate target buffer alive. The closure below captures the context but only a
    // raw pointer to that buffer, so `state` must live for as long as `run` is called; a copy of
    // `run` alone is not enough.
    auto state = std::make_shared<std::pair<std::shared_ptr<SwsContext>, std::shared_ptr<uint8_t>>>(ctx, own);
    // Starts at row 0 and passes every source row, so each run converts one complete frame.
    return {[ctx, p, rows] { sws_scale(ctx.get(), p.in, p.in_pitch, 0, rows, p.out, p.out_pitch); }, state};
}

PeerJob sws_job(Frame& s, Frame& d, std::string& error) {
    // SWS_BICUBIC also makes sws_flags_job set the Catmull-Rom parameters. The two full-chroma
    // flags ask for chroma at every pixel when RGB is written and when it is read, instead of the
    // library's cheaper horizontal shortcuts.
    return sws_flags_job(s, d, error, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP);
}
// XYZ12 to packed RGB48LE, the peer's XYZ output; qlx writes planar R48P.
PeerJob sws_xyz_job(Frame& s, Frame& d, std::string& error) {
    // With a target format given, the peer writes its own buffer and the output frame keeps its
    // constant fill. A comparison would then mean nothing, so a route with this maker must use
    // Compare::kSpeedOnly.
    return sws_flags_job(s, d, error, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP,
                         AV_PIX_FMT_RGB48LE);
}
PeerJob sws_lanczos(Frame& s, Frame& d, std::string& error) {
    // Lacks SWS_BICUBIC, so the filter parameters keep their defaults. The full-chroma flags
    // concern RGB, and the routes with this maker stay within YUV.
    return sws_flags_job(s, d, error, SWS_LANCZOS | SWS_ACCURATE_RND);
}
PeerJob sws_bilinear(Frame& s, Frame& d, std::string& error) {
    return sws_flags_job(s, d, error, SWS_BILINEAR | SWS_ACCURATE_RND);
}

void swscale_routes(std::vector<Route>& v) {
    // Sets the log level for the whole process. It takes effect before any context is made,
    // because routes() completes its list before the first maker runs; messages below error level
    // then do not mix with the progress lines.
    av_log_set_level(AV_LOG_ERROR);
    const char* const up =
        "centred chroma, Catmull-Rom, full chroma interpolation, accurate rounding; like zimg it keeps the "
        "filter's overshoot that qlx clips to the legal range; the 255 is libswscale's: a few saturated blue "
        "samples come out 0";
    const char* const box =
        "libswscale's unscaled path averages the chroma of two rows (box), as libyuv does; qlx filters four rows "
        "with (-1, 9, 9, -1)/16";
    const char* const down =
        "libswscale stretches its Catmull-Rom to the 2:1 ratio; " QLX_PEER_DOWN;
    v.insert(v.end(), {
        {nv12, bgra, "libswscale: NV12 -> BGRA", sws_job, Compare::kColourBytes, up},
        {i420, bgra, "libswscale: YUV420P -> BGRA", sws_job, Compare::kColourBytes, up},
        {i444, bgra, "libswscale: YUV444P -> BGRA", sws_job, Compare::kColourBytes, "like with like"},
        {bgra, i420, "libswscale: BGRA -> YUV420P", sws_job, Compare::kBytes, down},
        {bgra, i444, "libswscale: BGRA -> YUV444P", sws_job, Compare::kBytes, "like with like"},
        {{"YUY2", BT709, SHORT}, i420, "libswscale: YUYV422 -> YUV420P", sws_job, Compare::kBytes, box},
        {{"UYVY", BT709, SHORT}, i420, "libswscale: UYVY422 -> YUV420P", sws_job, Compare::kBytes, box},
        {nv12, i420, "libswscale: NV12 -> YUV420P", sws_job, Compare::kBytes, "like with like: plane split"},
        {i420, nv12, "libswscale: YUV420P -> NV12", sws_job, Compare::kBytes, "like with like: chroma interleave"},
        {p010, x010, "libswscale: P010LE -> YUV420P10LE", sws_job, Compare::kWords,
         "like with like"},
        {x010, bgra, "libswscale: YUV420P10LE -> BGRA", sws_job, Compare::kColourBytes, up},
        {{"BGR3", BT709, FULL}, bgra, "libswscale: BGR24 -> BGRA", sws_job, Compare::kBytes, "like with like"},
        {{"R565", BT709, FULL}, bgra, "libswscale: RGB565LE -> BGRA", sws_job, Compare::kBytes,
         "libswscale widens with bit replication, qlx by shifting"},
        {{"R555", BT709, FULL}, bgra, "libswscale: RGB555LE -> BGRA", sws_job, Compare::kBytes,
         "libswscale widens with bit replication, qlx by shifting; both ignore bit 15"},
        {i420, i420, "libswscale: resize SWS_LANCZOS", sws_lanczos, Compare::kBytes, kScaleLanczos, 1280, 720},
        {x010, x010, "libswscale: resize SWS_LANCZOS", sws_lanczos, Compare::kWords, kScaleLanczos, 1280, 720},
        {i420, i420, "libswscale: resize SWS_BILINEAR", sws_bilinear, Compare::kBytes, kScaleOther, 1280, 720},
        {x010, x010, "libswscale: resize SWS_BILINEAR", sws_bilinear, Compare::kWords, kScaleOther, 1280, 720},
        {{"XYZ\x0c", BT709, FULL}, {"R48P", BT709, FULL}, "libswscale: XYZ12LE -> RGB48LE", sws_xyz_job,
         Compare::kSpeedOnly,
         "speed only: libswscale reads the 12-bit codes from the top of each word and writes packed RGB48LE, qlx "
         "reads them from the bottom and writes planar R48P"},
    });
}
#endif  // QLX_PEER_SWSCALE

// The resizes beyond 1080p -> 720p (which each peer's list holds): 720p ->
// 1080p, and 1920 -> 480 columns at speed levels 10 (one pass) and 0 (2:1
// steps); the peers have no levels and resize in one pass.
[[maybe_unused]] void resize_routes(std::vector<Route>& v) {
    // A resize whose sizes are still open. One side is enough because source and target share
    // format and colorimetry.
    struct Peer {
        Side side;
        const char* name;
        Maker make;
        Compare compare;
        const char* note;
    };
    std::vector<Peer> peers;
#if QLX_PEER_LIBYUV
    peers.push_back({i420, "libyuv: I420Scale kFilterBox", i420_scale(kFilterBox), Compare::kBytes, kScaleOther});
    peers.push_back(
        {i420, "libyuv: I420Scale kFilterBilinear", i420_scale(kFilterBilinear), Compare::kBytes, kScaleOther});
#endif
    // A peer's Lanczos and bilinear resizes of 8- and 10-bit frames.
    [[maybe_unused]] const auto two_depths = [&](const char* lanczos, Maker l, const char* bilinear, Maker b) {
        for (const Side& s : {i420, x010}) {
            // Compares pointers, not text. It works because `s` is a copy of `i420` or `x010` and
            // shares its pointer; a side written with its own "X010" literal need not compare
            // equal.
            const Compare c = s.fourcc == x010.fourcc ? Compare::kWords : Compare::kBytes;
            peers.push_back({s, lanczos, l, c, kScaleLanczos});
            peers.push_back({s, bilinear, b, c, kScaleOther});
        }
    };
#if QLX_PEER_ZIMG
    two_depths("zimg: resize Lanczos 3", zimg_lanczos3, "zimg: resize bilinear", zimg_bilinear);
#endif
#if QLX_PEER_SWSCALE
    two_depths("libswscale: resize SWS_LANCZOS", sws_lanczos, "libswscale: resize SWS_BILINEAR", sws_bilinear);
#endif
    // Source size first, then target size, then qlx's speed level. A source of 0 x 0 means the
    // default 1920 x 1080, so the last two entries shrink the width 4:1 and keep the height. They
    // differ only in the level, which the peers ignore, so the peer does the same work in both.
    const struct {
        uint32_t sw, sh, tw, th;
        int32_t level;
    } sizes[] = {{1280, 720, 1920, 1080, 10}, {0, 0, 480, 1080, 10}, {0, 0, 480, 1080, 0}};
    // Sizes form the outer loop, so the peers' rows for one resize stand together in the table.
    // Route takes the target's size before the source's, the reverse of the order in `sizes`.
    for (const auto& z : sizes)
        for (const Peer& p : peers)
            v.push_back({p.side, p.side, p.name, p.make, p.compare, p.note, z.tw, z.th, z.sw, z.sh, z.level});
}

}  // namespace

std::string peer_versions() {
    std::string v;
#if QLX_PEER_LIBYUV
    v += "libyuv " + std::to_string(LIBYUV_VERSION);
#endif
#if QLX_PEER_ZIMG
    unsigned major = 0, minor = 0, micro = 0;
    zimg_get_version_info(&major, &minor, &micro);
    // A comma is added only when an earlier peer has already put its name in. The explicit
    // std::string is needed because the conditional yields a plain character pointer, and two of
    // those cannot be added.
    v += (v.empty() ? "" : ", ") + std::string("zimg ") + std::to_string(major) + "." + std::to_string(minor) + "." +
         std::to_string(micro);
#endif
#if QLX_PEER_SWSCALE
    const unsigned sv = swscale_version();
    // The version is packed into one integer with 8 bits each for the two lower parts: 0x010203
    // reads as 1.2.3.
    v += (v.empty() ? "" : ", ") + std::string("libswscale ") + std::to_string(sv >> 16) + "." +
         std::to_string((sv >> 8) & 255) + "." + std::to_string(sv & 255);
#endif
    return v;
}

// The order of the calls is the order of the rows in the printed table. With no peer built in,
// resize_routes finds an empty peer list and adds nothing, so the result is empty and main() stops
// with "no route matches".
std::vector<Route> routes() {
    std::vector<Route> v;
#if QLX_PEER_LIBYUV
    libyuv_routes(v);
#endif
#if QLX_PEER_ZIMG
    zimg_routes(v);
#endif
#if QLX_PEER_SWSCALE
    swscale_routes(v);
#endif
    resize_routes(v);
    return v;
}

}  // namespace qlx_peer
