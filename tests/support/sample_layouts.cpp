/*
 * Describes where every sample of a pixel format lies and uses that to fill, read, write and
 * convert frames one sample at a time, as a plain reference for the library's output. A layout
 * function maps a slot (Y, U, V, A or R, G, B, A) and a sample index to a SampleField; Table
 * registers one for each supported format code. ReadSample and WriteSample turn such a field into
 * a value at the layout's depth and back. ModelRepack joins the two for each slot, and
 * SameFrameBytes compares its result with a real conversion.
 */
#include "support/sample_layouts.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace qlx_test {
namespace {

// The byte is where the container starts, size its length in bytes, and shift counts from the
// lowest bit once the byte order has been applied. The defaults describe one whole byte.
constexpr SampleField At(int plane, int byte, int size = 1, int shift = 0, int bits = 8, bool be = false) {
    return {plane, byte, size, be, shift, bits};
}
constexpr SampleField Word16(int plane, int byte) { return At(plane, byte, 2, 0, 16); }
constexpr SampleField Float32(int byte) { return At(0, byte, 4, 0, 32); }

// Planar layouts: slot -> host plane (-1: none), 8-bit or 16-bit samples.
template <int P0, int P1, int P2, int P3>
SampleField Planar8(int s, int x) {
    // With the order 0, 2, 1, -1 the U slot reads plane 2 and the V slot plane 1. A slot mapped to
    // -1 has no samples in its layout, and InsideRow would reject the plane.
    const int planes[4] = {P0, P1, P2, P3};
    return At(planes[s], x);
}
template <int P0, int P1, int P2, int P3>
SampleField Planar16(int s, int x) {
    const int planes[4] = {P0, P1, P2, P3};
    return Word16(planes[s], 2 * x);
}
// Y, V, U (then A) in the host's planes; Y, U, V, A; R, G, B (then A).
constexpr auto kYvu8 = Planar8<0, 2, 1, -1>;
constexpr auto kYvu16 = Planar16<0, 2, 1, -1>;
constexpr auto kYuva8 = Planar8<0, 1, 2, 3>;
constexpr auto kYuva16 = Planar16<0, 1, 2, 3>;
constexpr auto kRgba8 = Planar8<0, 1, 2, 3>;
constexpr auto kRgba16 = Planar16<0, 1, 2, 3>;

// Packed layouts of one byte (or one 16-bit word) per sample: `offset[s]`
// is the place of slot s inside a pixel of `bytes` bytes.
template <int Bytes, int O0, int O1, int O2, int O3>
SampleField Bytes8(int s, int x) {
    // For the BGRA order 2, 1, 0, 3 with 4 bytes per pixel, red of pixel 5 is at byte 4 * 5 + 2 =
    // 22.
    const int offset[4] = {O0, O1, O2, O3};
    return At(0, Bytes * x + offset[s]);
}

// 4:2:2 8-bit byte orders: the luma pair first or second in each half.
template <bool LumaFirst, int UOffset, int VOffset>
SampleField Packed422(int s, int x) {
    // For chroma, x counts chroma samples, not pixels, as it does in all subsampled layouts here.
    // In YUY2, luma 3 is at byte 6 and U sample 1, shared by pixels 2 and 3, at byte 5.
    if (s == kY) return At(0, 2 * x + (LumaFirst ? 0 : 1));
    return At(0, 4 * x + (s == kU ? UOffset : VOffset));
}

SampleField Y41p(int s, int x) {
    // Twelve bytes carry 8 luma and 2 samples each of U and V. Luma 9 is the second of group 1, at
    // byte 12 + 3 = 15; V sample 3 is at 12 + 4 + 2 = 18.
    static const int luma[8] = {1, 3, 5, 7, 8, 9, 10, 11};
    if (s == kY) return At(0, 12 * (x / 8) + luma[x % 8]);
    return At(0, 12 * (x / 2) + 4 * (x % 2) + (s == kU ? 0 : 2));
}

SampleField Cljr(int s, int x) {
    // One 32-bit word holds 4 pixels: V in bits 0-5, U in bits 6-11, then four 5-bit luma fields.
    // Luma 6 is in the word at byte 4, at shift 12 + 5 * 2 = 22.
    if (s == kY) return At(0, 4 * (x / 4), 4, 12 + 5 * (x % 4), 5);
    return At(0, 4 * x, 4, s == kU ? 6 : 0, 6);
}

SampleField Y211(int s, int x) {
    // Luma is subsampled as well, so x counts luma samples, each covering two pixels. Luma 3 is at
    // byte 4 + 2 = 6, and V sample 1 at byte 7.
    if (s == kY) return At(0, 4 * (x / 2) + 2 * (x % 2));
    return At(0, 4 * x + (s == kU ? 1 : 3));
}

// v210: (word, field) of every sample of a 6-pixel group.
SampleField V210(int s, int x) {
    static const int y[6][2] = {{0, 1}, {1, 0}, {1, 2}, {2, 1}, {3, 0}, {3, 2}};
    static const int u[3][2] = {{0, 0}, {1, 1}, {2, 2}};
    static const int v[3][2] = {{0, 2}, {2, 0}, {3, 1}};
    const int per_group = s == kY ? 6 : 3;
    const int(*pos)[2] = s == kY ? y : s == kU ? u : v;
    const int* wf = pos[x % per_group];
    // A group is four 32-bit words, 16 bytes. Luma 8 is entry 2 of group 1, word 1 field 2: byte
    // 16 + 4 = 20, shift 20. V sample 4 is entry 1 of group 1, word 2 field 0: byte 24, shift 0.
    return At(0, 16 * (x / per_group) + 4 * wf[0], 4, 10 * wf[1], 10);
}

// Y0 U Y1 V words (Y210 keeps 10 bits at the top of each word).
template <int Shift, int Bits>
SampleField Yuy2Words(int s, int x) {
    // Four words of 8 bytes cover two pixels: luma 3 is at byte 8 + 4 = 12 and U sample 1 at byte
    // 10.
    if (s == kY) return At(0, 8 * (x / 2) + 4 * (x % 2), 2, Shift, Bits);
    return At(0, 8 * x + (s == kU ? 2 : 6), 2, Shift, Bits);
}

SampleField V216(int s, int x) {
    // Here chroma comes first, in the order U, Y, V, Y: luma 3 is at byte 8 + 2 + 4 = 14 and V
    // sample 1 at byte 12.
    if (s == kY) return Word16(0, 8 * (x / 2) + 2 + 4 * (x % 2));
    return Word16(0, 8 * x + (s == kU ? 0 : 4));
}

SampleField Y410(int s, int x) {
    // Indexed by slot: U sits in the lowest 10 bits, Y above it, then V, with the 2-bit alpha on
    // top.
    static const int shift[4] = {10, 0, 20, 30};
    return At(0, 4 * x, 4, shift[s], s == kA ? 2 : 10);
}

template <int O0, int O1, int O2, int O3>
SampleField Words16(int s, int x) {
    // Eight bytes per pixel: with the Y416 offsets 2, 0, 4, 6, luma of pixel 2 is at byte 16 + 2 =
    // 18.
    const int offset[4] = {O0, O1, O2, O3};
    return Word16(0, 8 * x + offset[s]);
}

SampleField B64a(int s, int x) {
    static const int offset[4] = {2, 4, 6, 0};  // A R G B
    // The words are big-endian and alpha leads the pixel, so red of pixel 1 is at byte 8 + 2 = 10.
    return At(0, 8 * x + offset[s], 2, 0, 16, true);
}

template <int O0, int O1, int O2, int O3>
SampleField Floats(int s, int x) {
    // Sixteen bytes per pixel: with offsets 8, 4, 0, 12, slot 0 of pixel 1 is at byte 16 + 8 = 24.
    const int offset[4] = {O0, O1, O2, O3};
    return Float32(16 * x + offset[s]);
}

// 16-bit words: R, G, B fields and a 2-bit alpha (R555 bit 15 is fill).
template <int RShift, int RBits, int GShift, int GBits, int BShift, int BBits>
SampleField Rgb16(int s, int x) {
    // There are entries for three slots only. The formats using this template are registered
    // without alpha, so slot 3 has no samples and is not looked up.
    const int shift[3] = {RShift, GShift, BShift}, bits[3] = {RBits, GBits, BBits};
    return At(0, 2 * x, 2, shift[s], bits[s]);
}

// 32-bit words with three 10-bit fields at bits 2, 12 and 22 and the alpha
// (or fill) in bits 0-1.
template <int RField, int BField, bool BigEndian>
SampleField Rgb10(int s, int x) {
    if (s == kA) return At(0, 4 * x, 4, 0, 2, BigEndian);
    // Green is always the middle field. With RField 0 and BField 2, red gets shift 2, green 12 and
    // blue 22.
    const int field = s == kR ? RField : s == kG ? 1 : BField;
    return At(0, 4 * x, 4, 2 + 10 * field, 10, BigEndian);
}

// Layouts indexed directly by format code. An entry without a field function means the format has
// no model. The lambdas index without a bounds check, so a newly registered code must be below 106
// or the size must grow.
struct Table {
    std::vector<SampleLayout> by_code;
    Table() : by_code(106) {
        // hy and huv tell how many pixels wide a luma and a chroma sample is: 1 for full
        // resolution, 2 or 4 when subsampled, 0 when the layout has no such samples.
        auto yuv = [&](int32_t code, int depth, int hy, int huv, bool alpha, SampleField (*f)(int, int)) {
            SampleLayout& l = by_code[size_t(code)];
            l.code = code;
            l.depth = depth;
            l.hs[kY] = hy;
            l.hs[kU] = l.hs[kV] = huv;
            l.hs[kA] = alpha ? 1 : 0;
            l.field = f;
        };
        auto rgb = [&](int32_t code, int depth, bool alpha, SampleField (*f)(int, int)) {
            SampleLayout& l = by_code[size_t(code)];
            l.code = code;
            l.rgb = true;
            l.depth = depth;
            l.hs[0] = l.hs[1] = l.hs[2] = 1;
            l.hs[kA] = alpha ? 1 : 0;
            l.field = f;
        };
        // Packed 8-bit 4:2:2 and their planar form.
        yuv(QLX_FORMAT_YUY2, 8, 1, 2, false, Packed422<true, 1, 3>);
        yuv(QLX_FORMAT_UYVY, 8, 1, 2, false, Packed422<false, 0, 2>);
        yuv(QLX_FORMAT_YVYU, 8, 1, 2, false, Packed422<true, 3, 1>);
        yuv(QLX_FORMAT_VYUY, 8, 1, 2, false, Packed422<false, 2, 0>);
        yuv(QLX_FORMAT_YV16, 8, 1, 2, false, kYvu8);
        // 4:1:1 and 2:1:1.
        yuv(QLX_FORMAT_Y41P, 8, 1, 4, false, Y41p);
        yuv(QLX_FORMAT_CLJR, 8, 1, 4, false, Cljr);
        yuv(QLX_FORMAT_411P, 8, 1, 4, false, kYvu8);
        yuv(QLX_FORMAT_Y211, 8, 2, 4, false, Y211);
        yuv(QLX_FORMAT_211P, 8, 2, 4, false, kYvu8);
        // 10- and 16-bit 4:2:2.
        yuv(QLX_FORMAT_V210, 10, 1, 2, false, V210);
        yuv(QLX_FORMAT_Y210, 10, 1, 2, false, Yuy2Words<6, 10>);
        yuv(QLX_FORMAT_Y216, 16, 1, 2, false, Yuy2Words<0, 16>);
        yuv(QLX_FORMAT_V216, 16, 1, 2, false, V216);
        const int32_t w2[] = {QLX_FORMAT_W209, QLX_FORMAT_W210, QLX_FORMAT_W211, QLX_FORMAT_W212,
                              QLX_FORMAT_W213, QLX_FORMAT_W214, QLX_FORMAT_W215, QLX_FORMAT_W216};
        const int32_t w4[] = {QLX_FORMAT_W409, QLX_FORMAT_W410, QLX_FORMAT_W411, QLX_FORMAT_W412,
                              QLX_FORMAT_W413, QLX_FORMAT_W414, QLX_FORMAT_W415, QLX_FORMAT_W416};
        const int32_t luma[] = {QLX_FORMAT_Y09, QLX_FORMAT_Y10, QLX_FORMAT_Y11, QLX_FORMAT_Y12,
                                QLX_FORMAT_Y13, QLX_FORMAT_Y14, QLX_FORMAT_Y15, QLX_FORMAT_Y16};
        const int32_t r4[] = {QLX_FORMAT_R27P, QLX_FORMAT_R30P, QLX_FORMAT_R33P, QLX_FORMAT_R36P,
                              QLX_FORMAT_R39P, QLX_FORMAT_R42P, QLX_FORMAT_R45P, QLX_FORMAT_R48P};
        // The position in each list gives the depth, 9 + i, so the lists must stay in ascending
        // order: W213 at index 4 gets depth 13. The samples occupy full 16-bit words whatever
        // their depth.
        for (int i = 0; i < 8; ++i) {
            yuv(w2[i], 9 + i, 1, 2, false, kYvu16);
            yuv(w4[i], 9 + i, 1, 1, false, kYvu16);
            yuv(luma[i], 9 + i, 1, 0, false, kYvu16);
            rgb(r4[i], 9 + i, false, kRgba16);
        }
        // 4:4:4 and luma-only.
        yuv(QLX_FORMAT_Y410, 10, 1, 1, true, Y410);
        // Marks the 2-bit alpha, which is scaled to the 10-bit range by 341 instead of by a shift,
        // so that 3 becomes 1023, fully opaque.
        by_code[QLX_FORMAT_Y410].alpha2 = true;
        yuv(QLX_FORMAT_Y416, 16, 1, 1, true, Words16<2, 0, 4, 6>);
        yuv(QLX_FORMAT_PLYUVA10, 10, 1, 1, true, kYuva16);
        yuv(QLX_FORMAT_PLYUVA16, 16, 1, 1, true, kYuva16);
        yuv(QLX_FORMAT_YV24, 8, 1, 1, false, kYvu8);
        yuv(QLX_FORMAT_PLYUVA8, 8, 1, 1, true, kYuva8);
        yuv(QLX_FORMAT_AYUV, 8, 1, 1, true, Bytes8<4, 1, 2, 3, 0>);
        yuv(QLX_FORMAT_VUYA, 8, 1, 1, true, Bytes8<4, 2, 1, 0, 3>);
        yuv(QLX_FORMAT_GRAY, 8, 1, 0, false, kYvu8);
        yuv(QLX_FORMAT_VUYA32F, 32, 1, 1, true, Floats<8, 4, 0, 12>);
        by_code[QLX_FORMAT_VUYA32F].is_float = true;
        // RGB.
        rgb(QLX_FORMAT_BGRA, 8, true, Bytes8<4, 2, 1, 0, 3>);
        rgb(QLX_FORMAT_ARGB, 8, true, Bytes8<4, 1, 2, 3, 0>);
        rgb(QLX_FORMAT_RGBA, 8, true, Bytes8<4, 0, 1, 2, 3>);
        rgb(QLX_FORMAT_BGR4, 8, false, Bytes8<4, 2, 1, 0, -1>);
        rgb(QLX_FORMAT_BGR3, 8, false, Bytes8<3, 2, 1, 0, -1>);
        rgb(QLX_FORMAT_RGB3, 8, false, Bytes8<3, 0, 1, 2, -1>);
        rgb(QLX_FORMAT_R24P, 8, false, kRgba8);
        rgb(QLX_FORMAT_PLRGBA8, 8, true, kRgba8);
        // The depth is 8 although the fields have 5 or 6 bits; ReadSample shifts such fields up to
        // the depth and WriteSample shifts them down again. The same goes for CLJR.
        rgb(QLX_FORMAT_R555, 8, false, Rgb16<10, 5, 5, 5, 0, 5>);
        rgb(QLX_FORMAT_R565, 8, false, Rgb16<11, 5, 5, 6, 0, 5>);
        rgb(QLX_FORMAT_AR10, 10, true, Rgb10<0, 2, false>);
        rgb(QLX_FORMAT_AB10, 10, true, Rgb10<2, 0, false>);
        rgb(QLX_FORMAT_DPX10, 10, false, Rgb10<0, 2, true>);
        by_code[QLX_FORMAT_AR10].alpha2 = by_code[QLX_FORMAT_AB10].alpha2 = true;
        rgb(QLX_FORMAT_PLRGBA10, 10, true, kRgba16);
        rgb(QLX_FORMAT_PLRGBA16, 16, true, kRgba16);
        rgb(QLX_FORMAT_B64A, 16, true, B64a);
        rgb(QLX_FORMAT_A64L, 16, true, Words16<4, 2, 0, 6>);
        rgb(QLX_FORMAT_BGRA32F, 32, true, Floats<8, 4, 0, 12>);
        by_code[QLX_FORMAT_BGRA32F].is_float = true;
    }
};

// A shift by 32 is undefined for a 32-bit value, so the full width is handled apart.
uint32_t Mask(int bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u; }

// Step i handles the byte of significance i, whichever end it is stored at. Bytes 0x12, 0x34 give
// 0x3412 in little-endian and 0x1234 in big-endian order.
uint32_t LoadContainer(const uint8_t* p, int size, bool be) {
    uint32_t c = 0;
    for (int i = 0; i < size; ++i) c |= uint32_t(p[be ? size - 1 - i : i]) << (8 * i);
    return c;
}

void StoreContainer(uint8_t* p, int size, bool be, uint32_t c) {
    for (int i = 0; i < size; ++i) p[be ? size - 1 - i : i] = uint8_t(c >> (8 * i));
}

// Integer code of a float sample: scaled by the maximum (chroma offset by
// one half first), rounded to nearest even and clamped to 0 .. max, NaN 0.
double ToInteger(double x, bool chroma, int depth) {
    // Called only for integer targets, so the depth is below 32 and the shift is valid.
    const uint32_t max = (1u << depth) - 1u;
    const float m = float(max);
    float f = float(x);
    if (chroma) f = f + 0.5f;
    // Calculated in single precision. Chroma 0.0 at depth 8 gives 0.5 * 255 = 127.5, which rounds
    // to the even 128, the neutral code.
    const float p = f * m;
    // Written as a negation so that NaN, for which every comparison is false, ends up here along
    // with zero and negative values.
    if (!(p > 0.0f)) return 0;
    // Also catches infinity and huge values before they are rounded and turned into a code.
    if (p >= m) return max;
    return std::nearbyint(p);
}

// Float sample of an integer code: divided by the maximum; YUV clamped to
// its nominal range (chroma offset by one half), RGB not clamped.
double ToFloat(double v, bool rgb, bool chroma, int depth) {
    const float m = float((1u << depth) - 1u);
    // At depth 8, chroma code 128 becomes 128 / 255 - 0.5, about 0.00196, so the neutral integer
    // code is not exactly zero in float.
    float f = float(v) / m;
    if (rgb) return f;
    if (chroma) {
        f = f - 0.5f;
        return f > 0.5f ? 0.5f : f < -0.5f ? -0.5f : f;
    }
    return f > 1.0f ? 1.0f : f < 0.0f ? 0.0f : f;
}

}  // namespace

const SampleLayout& LayoutOfFormat(int32_t code) {
    // Built on the first call and kept until the program ends, so the returned references stay
    // valid.
    static const Table t;
    static const SampleLayout none{};
    if (code < 0 || code >= int32_t(t.by_code.size()) || !t.by_code[size_t(code)].field) {
        // The caller still gets an empty layout to refer to, so a function that calls field must
        // first see whether it is set, as ModelRepack does.
        ADD_FAILURE() << "no sample layout for format " << code;
        return none;
    }
    return t.by_code[size_t(code)];
}

// Counts whole samples only: width 13 with one sample per 4 pixels gives 3. An absent slot gives
// 0, so loops over it do nothing.
int SamplesPerRow(const SampleLayout& l, int slot, int width) { return l.hs[slot] ? width / l.hs[slot] : 0; }

namespace {

// A field that lies inside the frame's row, or a test failure.
bool InsideRow(const SampleLayout& l, const GuardedFrame& f, const SampleField& s, int slot, int x, int y) {
    // The container has to fit completely within the row bytes, so a wrong layout becomes a test
    // failure instead of an access to padding or other memory.
    if (s.plane >= 0 && s.plane < f.Planes() && y >= 0 && y < f.Rows(s.plane) && s.byte >= 0 &&
        s.byte + s.size <= f.RowBytes(s.plane))
        return true;
    ADD_FAILURE() << "sample " << x << " of slot " << slot << " row " << y << " of format " << l.code
                  << " lies outside the frame";
    return false;
}

}  // namespace

double ReadSample(const SampleLayout& l, const GuardedFrame& f, int slot, int x, int y) {
    const SampleField s = l.field(slot, x);
    if (!InsideRow(l, f, s, slot, x, y)) return 0;
    const uint8_t* p = f.Row(s.plane, y) + s.byte;
    if (l.is_float) {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    const uint32_t raw = (LoadContainer(p, s.size, s.big_endian) >> s.shift) & Mask(s.bits);
    // Two-bit values 0, 1, 2 and 3 read as 0, 341, 682 and 1023.
    if (slot == kA && l.alpha2) return raw * 341.0;
    // A field narrower than the depth is moved to the top with zeros below, not replicated: a
    // 5-bit 31 at depth 8 reads as 248.
    return double(raw << (l.depth > s.bits ? l.depth - s.bits : 0));
}

void WriteSample(const SampleLayout& l, GuardedFrame& f, int slot, int x, int y, double v) {
    const SampleField s = l.field(slot, x);
    if (!InsideRow(l, f, s, slot, x, y)) return;
    uint8_t* p = f.Row(s.plane, y) + s.byte;
    if (l.is_float) {
        const float fv = float(v);
        std::memcpy(p, &fv, 4);
        return;
    }
    const uint32_t value = uint32_t(v);
    // Adding 170 rounds the alpha to the nearest step: 511 gives 681 / 341 = 1 and 512 gives 682 /
    // 341 = 2. Other narrow fields just lose their low bits, so 252 in a 5-bit field of depth 8
    // becomes 31.
    uint32_t raw = slot == kA && l.alpha2 ? (value + 170) / 341 : value >> (l.depth > s.bits ? l.depth - s.bits : 0);
    raw &= Mask(s.bits);
    // The container is read, changed and stored back because it may hold other samples, such as
    // the four luma and two chroma fields of a CLJR word.
    uint32_t c = LoadContainer(p, s.size, s.big_endian);
    c = (c & ~(Mask(s.bits) << s.shift)) | (raw << s.shift);
    StoreContainer(p, s.size, s.big_endian, c);
}

void FillModelSamples(GuardedFrame& f, uint32_t seed) {
    const SampleLayout& l = LayoutOfFormat(f.frame.format);
    std::mt19937 rng(seed);
    // WriteSample keeps the bits around its field, so the frame is cleared first to leave bits
    // that belong to no sample at zero.
    f.Fill(0);
    for (int s = 0; s < 4; ++s)
        for (int y = 0; y < int(f.frame.height); ++y)
            for (int x = 0; x < SamplesPerRow(l, s, int(f.frame.width)); ++x) {
                double v;
                if (l.is_float) {
                    // Float chroma is centred on zero, so its values are moved down to -0.5 ..
                    // 0.5.
                    v = std::uniform_real_distribution<float>(0.0f, 1.0f)(rng) - (!l.rgb && (s == kU || s == kV) ? 0.5f : 0.0f);
                } else if (s == kA && l.alpha2) {
                    // Only the four values a 2-bit alpha can hold, which WriteSample stores
                    // without rounding.
                    v = double(rng() % 4) * 341.0;
                } else {
                    v = double(rng() & Mask(l.depth));
                }
                WriteSample(l, f, s, x, y, v);
            }
}

void FillFloatSamples(GuardedFrame& f, uint32_t seed) {
    const SampleLayout& l = LayoutOfFormat(f.frame.format);
    if (!l.is_float) {
        FillModelSamples(f, seed);
        return;
    }
    const float inf = std::numeric_limits<float>::infinity();
    // Values meant to reach the NaN, infinity, sign and clamping cases of a conversion, on both
    // sides of the nominal range.
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                              inf, -inf, -0.0f, 0.0f, 1.0f, 0.5f, -0.5f, 1.01f, 200.0f, 1e10f, -5.0f, -0.1f,
                              1.5f, 1e-30f, 3e9f, -3e9f, std::numeric_limits<float>::max()};
    std::mt19937 rng(seed);
    f.Fill(0);
    for (int s = 0; s < 4; ++s)
        for (int y = 0; y < int(f.frame.height); ++y)
            for (int x = 0; x < SamplesPerRow(l, s, int(f.frame.width)); ++x) {
                // About one sample in four is a special value. The others come from a range wider
                // than both 0 .. 1 and the chroma range, so ordinary values get clamped too.
                const float v = rng() % 4 == 0 ? specials[rng() % (sizeof specials / sizeof specials[0])]
                                               : std::uniform_real_distribution<float>(-0.75f, 1.25f)(rng);
                WriteSample(l, f, s, x, y, v);
            }
}

void FillValidSamples(GuardedFrame& f, uint32_t seed) {
    const SampleLayout& l = LayoutOfFormat(f.frame.format);
    if (l.is_float) {
        FillFloatSamples(f, seed);
        return;
    }
    // When a field is wider than the depth, such as 9-bit samples in 16-bit words, arbitrary bits
    // could form codes above the maximum, so the samples are generated within the depth. Sample 0
    // is enough to look at, because the field width depends on the slot and not on x.
    for (int s = 0; s < 4; ++s)
        if (l.hs[s] && l.field(s, 0).bits > l.depth) {
            FillModelSamples(f, seed);
            return;
        }
    f.Randomize(seed);
}

void ModelRepack(const GuardedFrame& src, GuardedFrame& expected) {
    const SampleLayout& a = LayoutOfFormat(src.frame.format);
    const SampleLayout& b = LayoutOfFormat(expected.frame.format);
    // Bits of the target that no sample covers are thereby expected to be zero.
    expected.Fill(0);
    if (!a.field || !b.field) return;
    const int width = int(expected.frame.width), height = int(expected.frame.height);
    for (int s = 0; s < 4; ++s) {
        // A slot the target lacks is dropped, such as alpha when converting to a format without
        // it.
        if (!b.hs[s]) continue;
        const bool present = a.hs[s] != 0;
        const bool chroma = !b.rgb && (s == kU || s == kV);
        // Samples are copied one for one and never resampled, so both formats need the same number
        // of them per row.
        if (present && a.hs[s] != b.hs[s]) {
            ADD_FAILURE() << "slot " << s << " is subsampled differently in formats " << a.code << " and " << b.code;
            return;
        }
        // Integer samples are not rescaled between depths. The check is left out when either side
        // is float, because ToInteger and ToFloat then do the scaling.
        if (present && !a.is_float && !b.is_float && a.depth != b.depth) {
            ADD_FAILURE() << "formats " << a.code << " and " << b.code << " differ in depth";
            return;
        }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < SamplesPerRow(b, s, width); ++x) {
                // For a missing source slot at depth 10, alpha becomes 1023 and chroma 512; in a
                // float target they become 1.0 and 0.0.
                double v;
                if (!present) {
                    // Opaque alpha, neutral chroma.
                    if (b.is_float) v = s == kA ? 1.0 : 0.0;
                    else v = s == kA ? double((1u << b.depth) - 1u) : double(1u << (b.depth - 1));
                } else {
                    // The value is held at the layout's depth, which lets field widths differ:
                    // R565 green 63 reads as 252 and is stored in R555 as 252 >> 3 = 31.
                    v = ReadSample(a, src, s, x, y);
                    if (a.is_float && !b.is_float) v = ToInteger(v, chroma, b.depth);
                    if (!a.is_float && b.is_float) v = ToFloat(v, b.rgb, chroma, a.depth);
                }
                WriteSample(b, expected, s, x, y, v);
            }
    }
}

::testing::AssertionResult SameFrameBytes(const GuardedFrame& expected, const GuardedFrame& got, bool flipped) {
    for (int p = 0; p < expected.Planes(); ++p)
        for (int y = 0; y < expected.Rows(p); ++y) {
            // When flipped, row 0 of the result is compared with the last expected row; with 5
            // rows, row 2 is compared with itself.
            const uint8_t* e = expected.Row(p, flipped ? expected.Rows(p) - 1 - y : y);
            const uint8_t* g = got.Row(p, y);
            // Goes by the row bytes of the expected frame and leaves padding to the guard checks.
            // Both frames must have the same format and size; the first difference ends the
            // comparison.
            for (int x = 0; x < expected.RowBytes(p); ++x)
                if (e[x] != g[x])
                    return ::testing::AssertionFailure() << "plane " << p << " row " << y << " byte " << x
                                                         << ": expected " << int(e[x]) << ", got " << int(g[x]);
        }
    return ::testing::AssertionSuccess();
}

}  // namespace qlx_test
