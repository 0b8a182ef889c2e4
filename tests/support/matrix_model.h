// A model of the YUV <-> RGB routes and the frames they work on, shared by
// the tests through QLX_Transform: levels of a component, spans of codes a
// stage may produce (and their agreement with a frame), the matrix on
// spans, random content (block-flat chroma where chroma is resampled), and
// writers and readers of the YUV and RGB formats the tests use.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "qlx.h"
#include "support/host_fixtures.h"

namespace qlx_test::matrix_model {

// ---- levels of one component ------------------------------------------------

struct Levels {
    double black, white;     // nominal levels
    int clip_min, clip_max;  // what a stage may write
};

inline Levels LevelsOf(int depth, int32_t range, bool chroma) {
    const int top = (1 << depth) - 1;
    if (range == FULL) return {0.0, double(top), 0, top};
    const int s = depth - 8;
    const int black = 16 << s, white = (chroma ? 240 : 235) << s;
    if (range == SHORT) return {double(black), double(white), black, white};
    return {double(black), double(white), 0, top};  // short range without clipping
}

// ---- codes a stage may produce --------------------------------------------------
//
// The model works on spans of codes: the rounded exact value, or both
// neighbours where the exact value lies within kTie of a rounding boundary,
// since the fixed-point arithmetic of a stage may land on either side there.
// A later stage maps the whole span.

struct Span {
    int lo, hi;
};

constexpr double kTie = 0.05;

inline double RoundDown(double x) {
    const double f = x - std::floor(x);
    return std::fabs(f - 0.5) < kTie ? std::floor(x) : std::floor(x + 0.5);
}
inline double RoundUp(double x) {
    const double f = x - std::floor(x);
    return std::fabs(f - 0.5) < kTie ? std::ceil(x) : std::floor(x + 0.5);
}

inline Span Quantise(double lo, double hi, int cmin, int cmax) {
    const int a = int(std::clamp(RoundDown(lo), double(cmin), double(cmax)));
    const int b = int(std::clamp(RoundUp(hi), double(cmin), double(cmax)));
    return {a, b};
}

// A range or depth stage: the linear map between the nominal levels of luma
// (and R, G, B); chroma keeps its neutral code, the map's gain taken from
// its nominal levels.
inline Span MapLevels(Span c, int in_depth, int32_t in_range, int out_depth, int32_t out_range, bool chroma) {
    const Levels in = LevelsOf(in_depth, in_range, chroma), out = LevelsOf(out_depth, out_range, chroma);
    const double gain = (out.white - out.black) / (in.white - in.black);
    const double from = chroma ? double(1 << (in_depth - 1)) : in.black;
    const double to = chroma ? double(1 << (out_depth - 1)) : out.black;
    auto f = [&](double v) { return (v - from) * gain + to; };
    return Quantise(f(c.lo), f(c.hi), out.clip_min, out.clip_max);
}

struct Coefs {
    double kr, kb;
};

// Exact YUV -> RGB of one pixel; R, G, B come out in the luma's code range.
inline void YuvToRgbExact(double y, double u, double v, int depth, const Levels& luma, const Levels& chroma, Coefs k,
                   double rgb[3]) {
    const double c = double(1 << (depth - 1));
    const double kg = 1.0 - k.kr - k.kb;
    const double sb = 0.5 / std::max(std::fabs(k.kb), std::fabs(1.0 - k.kb));
    const double sr = 0.5 / std::max(std::fabs(k.kr), std::fabs(1.0 - k.kr));
    const double yn = (y - luma.black) / (luma.white - luma.black);
    const double pb = (u - c) / (chroma.white - chroma.black);
    const double pr = (v - c) / (chroma.white - chroma.black);
    const double r = yn + pr / sr, b = yn + pb / sb, g = (yn - k.kr * r - k.kb * b) / kg;
    const double n[3] = {r, g, b};
    for (int i = 0; i < 3; ++i) rgb[i] = n[i] * (luma.white - luma.black) + luma.black;
}

// The matrix on spans: every corner of the input box.
inline void YuvToRgbSpans(const Span yuv[3], int depth, int32_t range, Coefs k, Span out[3]) {
    const Levels luma = LevelsOf(depth, range, false), chroma = LevelsOf(depth, range, true);
    double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
    for (int corner = 0; corner < 8; ++corner) {
        const double y = (corner & 1) ? yuv[0].hi : yuv[0].lo;
        const double u = (corner & 2) ? yuv[1].hi : yuv[1].lo;
        const double v = (corner & 4) ? yuv[2].hi : yuv[2].lo;
        double rgb[3];
        YuvToRgbExact(y, u, v, depth, luma, chroma, k, rgb);
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], rgb[i]);
            hi[i] = std::max(hi[i], rgb[i]);
        }
    }
    for (int i = 0; i < 3; ++i) out[i] = Quantise(lo[i], hi[i], luma.clip_min, luma.clip_max);
}

// Exact RGB -> YUV of one pixel; the RGB codes lie in the luma's code range.
inline void RgbToYuvSpans(const int rgb[3], int depth, int32_t range, Coefs k, Span out[3]) {
    const Levels luma = LevelsOf(depth, range, false), chroma = LevelsOf(depth, range, true);
    const double c = double(1 << (depth - 1));
    const double kg = 1.0 - k.kr - k.kb;
    const double sb = 0.5 / std::max(std::fabs(k.kb), std::fabs(1.0 - k.kb));
    const double sr = 0.5 / std::max(std::fabs(k.kr), std::fabs(1.0 - k.kr));
    const double rho = (chroma.white - chroma.black) / (luma.white - luma.black);
    const double y = k.kr * rgb[0] + kg * rgb[1] + k.kb * rgb[2];
    const double u = c + (rgb[2] - y) * sb * rho, v = c + (rgb[0] - y) * sr * rho;
    out[0] = Quantise(y, y, luma.clip_min, luma.clip_max);
    out[1] = Quantise(u, u, chroma.clip_min, chroma.clip_max);
    out[2] = Quantise(v, v, chroma.clip_min, chroma.clip_max);
}

inline Coefs CoefsOf(int32_t matrix, float kr, float kb) {
    switch (matrix) {
    case MATRIX_FCC: return {0.30, 0.11};
    case MATRIX_BT470BG:
    case MATRIX_SMPTE170M: return {0.299, 0.114};
    case MATRIX_SMPTE240M: return {0.212, 0.087};
    case MATRIX_BT2020_NCL:
    case MATRIX_BT2020_CL: return {0.2627, 0.0593};
    case MATRIX_CUSTOM: return {kr, kb};
    default: return {0.2126, 0.0722};
    }
}

// ---- formats -------------------------------------------------------------------

inline uint32_t FC(const char* s) { return QLX_FOURCC(s[0], s[1], s[2], s[3]); }
inline bool Is(const GuardedFrame& f, const char* name) { return f.layout.fourcc == FC(name); }

inline int Word(const uint8_t* r, int i) { return r[2 * i] | (r[2 * i + 1] << 8); }
inline void PutWord(uint8_t* r, int i, int v) {
    r[2 * i] = uint8_t(v);
    r[2 * i + 1] = uint8_t(v >> 8);
}

struct Yuv {
    int y, u, v;
};
using YuvAt = std::function<Yuv(int x, int y)>;

// Sample depth of the YUV formats used here.
inline int YuvDepth(const GuardedFrame& f) { return Is(f, "P010") || Is(f, "v210") ? 10 : 8; }

// Writes a YUV source; a subsampled chroma sample takes the chroma of its
// top-left pixel.
inline void WriteYuv(GuardedFrame& f, const YuvAt& at) {
    const int w = int(f.frame.width), h = int(f.frame.height);
    if (Is(f, "v210")) {
        for (int y = 0; y < h; ++y) {
            uint8_t* r = f.Row(0, y);
            std::memset(r, 0, size_t(f.RowBytes(0)));
            for (int g = 0; g < (w + 5) / 6; ++g) {
                int field[12] = {};  // U0 Y0 V0 Y1 U1 Y2 V1 Y3 U2 Y4 V2 Y5
                for (int k = 0; k < 6; ++k) {
                    const int x = std::min(6 * g + k, w - 1);
                    const Yuv s = at(x, y);
                    static const int kY[6] = {1, 3, 5, 7, 9, 11};
                    field[kY[k]] = s.y;
                    if (k % 2 == 0) {
                        field[2 * k] = s.u;
                        field[2 * k + 2] = s.v;
                    }
                }
                for (int word = 0; word < 4; ++word) {
                    const uint32_t v = uint32_t(field[3 * word]) | uint32_t(field[3 * word + 1]) << 10 |
                                       uint32_t(field[3 * word + 2]) << 20;
                    std::memcpy(r + 16 * g + 4 * word, &v, 4);
                }
            }
        }
        return;
    }
    const bool p010 = Is(f, "P010");
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Yuv s = at(x, y);
            if (p010)
                PutWord(f.Row(0, y), x, s.y << 6);
            else
                f.Row(0, y)[x] = uint8_t(s.y);
        }
    if (Is(f, "YV24")) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                f.Row(1, y)[x] = uint8_t(at(x, y).v);
                f.Row(2, y)[x] = uint8_t(at(x, y).u);
            }
        return;
    }
    // 4:2:0
    for (int cy = 0; cy < h / 2; ++cy)
        for (int cx = 0; cx < w / 2; ++cx) {
            const Yuv s = at(2 * cx, 2 * cy);
            if (p010) {
                PutWord(f.Row(1, cy), 2 * cx, s.u << 6);
                PutWord(f.Row(1, cy), 2 * cx + 1, s.v << 6);
            } else if (Is(f, "NV12")) {
                f.Row(1, cy)[2 * cx] = uint8_t(s.u);
                f.Row(1, cy)[2 * cx + 1] = uint8_t(s.v);
            } else {  // I420: Y, U, V
                f.Row(1, cy)[cx] = uint8_t(s.u);
                f.Row(2, cy)[cx] = uint8_t(s.v);
            }
        }
}

// Chroma subsampling of the YUV formats used here (horizontal, vertical).
inline void ChromaFactors(const GuardedFrame& f, int& hf, int& vf) {
    hf = Is(f, "YV24") ? 1 : 2;
    vf = Is(f, "YV24") || Is(f, "v210") ? 1 : 2;
}

struct Rgb {
    int c[3];  // R, G, B
};
using RgbAt = std::function<Rgb(int x, int y)>;

inline int RgbDepth(const GuardedFrame& f) { return Is(f, "R30P") ? 10 : 8; }

inline void WriteRgb(GuardedFrame& f, const RgbAt& at) {
    for (int y = 0; y < int(f.frame.height); ++y)
        for (int x = 0; x < int(f.frame.width); ++x) {
            const Rgb p = at(x, y);
            if (Is(f, "R30P")) {
                for (int i = 0; i < 3; ++i) PutWord(f.Row(i, y), x, p.c[i]);
            } else {  // BGRA
                uint8_t* o = f.Row(0, y) + 4 * x;
                o[0] = uint8_t(p.c[2]);
                o[1] = uint8_t(p.c[1]);
                o[2] = uint8_t(p.c[0]);
                o[3] = uint8_t(x * 7 + y);
            }
        }
}

inline Rgb ReadRgb(const GuardedFrame& f, int x, int y) {
    if (Is(f, "R30P")) return {{Word(f.Row(0, y), x), Word(f.Row(1, y), x), Word(f.Row(2, y), x)}};
    const uint8_t* p = f.Row(0, y) + 4 * x;
    return {{p[2], p[1], p[0]}};
}

// Y of pixel (x, y) and the chroma sample (cx, cy) of a YUV target.
inline int ReadLuma(const GuardedFrame& f, int x, int y) { return f.Row(0, y)[x]; }
inline void ReadChroma(const GuardedFrame& f, int cx, int cy, int& u, int& v) {
    if (Is(f, "NV12")) {
        u = f.Row(1, cy)[2 * cx];
        v = f.Row(1, cy)[2 * cx + 1];
    } else if (Is(f, "I420")) {
        u = f.Row(1, cy)[cx];
        v = f.Row(2, cy)[cx];
    } else {  // YV24: Y, V, U
        v = f.Row(1, cy)[cx];
        u = f.Row(2, cy)[cx];
    }
}

// ---- content -------------------------------------------------------------------
//
// Where chroma is resampled the source's chroma is flat over blocks of kBlock
// pixels, and only pixels whose surroundings (kMargin pixels, more than the
// resampling filters reach) lie in one block are compared.

constexpr int kBlock = 24;
constexpr int kMargin = 6;

inline bool OneBlock(int x0, int x1, int y0, int y1, int w, int h) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, w - 1);
    y1 = std::min(y1, h - 1);
    return x0 / kBlock == x1 / kBlock && y0 / kBlock == y1 / kBlock;
}

inline int Uniform(std::mt19937& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

// Random luma per pixel within the nominal levels; chroma random per block,
// or per pixel when `per_pixel`.  Short range without clipping keeps every
// code, so there the samples take the whole code range.
inline YuvAt RandomYuv(int w, int h, int depth, int32_t range, bool per_pixel, uint32_t seed) {
    std::mt19937 rng(seed);
    const bool all = range == SHORT_NON_CLIPPED;
    const Levels luma = LevelsOf(depth, range, false), chroma = LevelsOf(depth, range, true);
    const int top = (1 << depth) - 1;
    const int ylo = all ? 0 : int(luma.black), yhi = all ? top : int(luma.white);
    const int clo = all ? 0 : int(chroma.black), chi = all ? top : int(chroma.white);
    const int bw = per_pixel ? w : (w + kBlock - 1) / kBlock, bh = per_pixel ? h : (h + kBlock - 1) / kBlock;
    auto ys = std::make_shared<std::vector<int>>(size_t(w) * size_t(h));
    auto cs = std::make_shared<std::vector<std::pair<int, int>>>(size_t(bw) * size_t(bh));
    for (int& v : *ys) v = Uniform(rng, ylo, yhi);
    for (auto& c : *cs) c = {Uniform(rng, clo, chi), Uniform(rng, clo, chi)};
    const int b = per_pixel ? 1 : kBlock;
    return [=](int x, int y) {
        const auto& c = (*cs)[size_t(y / b) * size_t(bw) + size_t(x / b)];
        return Yuv{(*ys)[size_t(y) * size_t(w) + size_t(x)], c.first, c.second};
    };
}

// RGB within the nominal levels: random per pixel, or a random colour per
// block plus a grey offset per pixel (which moves luma and leaves chroma).
inline RgbAt RandomRgb(int w, int h, int depth, int32_t range, bool per_pixel, uint32_t seed) {
    std::mt19937 rng(seed);
    const Levels l = LevelsOf(depth, range, false);
    const int lo = int(l.black), hi = int(l.white);
    const int bw = (w + kBlock - 1) / kBlock, bh = (h + kBlock - 1) / kBlock;
    auto px = std::make_shared<std::vector<Rgb>>(size_t(w) * size_t(h));
    if (per_pixel) {
        for (Rgb& p : *px)
            for (int& c : p.c) c = Uniform(rng, lo, hi);
    } else {
        const int margin = (hi - lo) / 8;
        std::vector<Rgb> blocks(size_t(bw) * size_t(bh));
        for (Rgb& p : blocks)
            for (int& c : p.c) c = Uniform(rng, lo + margin, hi - margin);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Rgb& b = blocks[size_t(y / kBlock) * size_t(bw) + size_t(x / kBlock)];
                const int grey = Uniform(rng, -margin, margin);
                Rgb& p = (*px)[size_t(y) * size_t(w) + size_t(x)];
                for (int i = 0; i < 3; ++i) p.c[i] = b.c[i] + grey;
            }
    }
    return [=](int x, int y) { return (*px)[size_t(y) * size_t(w) + size_t(x)]; };
}

// Worst distance of an actual code from its span, and how many codes were
// compared.
struct Agreement {
    int worst = 0;
    long compared = 0;
    std::string where;
    void Add(int actual, Span s, const std::string& what) {
        const int d = actual < s.lo ? s.lo - actual : (actual > s.hi ? actual - s.hi : 0);
        ++compared;
        if (d > worst) {
            worst = d;
            where = what + ": " + std::to_string(actual) + " against " + std::to_string(s.lo) + ".." +
                    std::to_string(s.hi);
        }
    }
};


}  // namespace qlx_test::matrix_model
