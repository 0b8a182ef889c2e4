/*
 * Builds the lookup tables that carry codes between RGB and CIE XYZ, and the fixed-point form of a
 * matrix between them. The tables are allocated at their largest size and then filled in two
 * pairs, one that decodes RGB and encodes XYZ and one for the way back. Flags in the shared table
 * record keep a pair from being built again until they are cleared. Allocation must therefore come
 * before building, and a reset before a plan with other parameters.
 */
#include "colorimetry/xyz_tables.h"

#include <cmath>
#include <cstring>

#include "colorimetry/fixed_point.h"
#include "core/memory.h"

namespace qlx {

// The row sums are the XYZ of linear white: about 0.9505, 1.0 and 1.0888. Z of white lies above 1,
// so the XYZ encode tables have to go on past the index of 1.
const float kQlxRgbToXyz[9] = {0.4124564f, 0.3575761f, 0.1804375f, 0.2126729f, 0.7151522f,
                               0.0721750f, 0.0193339f, 0.1191920f, 0.9503041f};
const float kQlxXyzToRgb[9] = {3.2404542f,  -1.5371385f, -0.4985314f, -0.9692660f, 1.8760108f,
                               0.0415560f,  0.0556434f,  -0.2040259f, 1.0572252f};

namespace {

constexpr double kXyzWhite = 52.37;        // luminance of XYZ code white, cd/m2
constexpr double kXyzHeadroom = 1.091050624847412;

template <typename T>
int32_t alloc_table(T*& slot, qlx_allocate_fn allocate, void* user_data, size_t entries) {
    // A filled slot counts as success, so a call repeated after a failure allocates just what is
    // still missing.
    if (slot != nullptr) return 0;
    void* p = qlx_aligned_alloc(allocate, user_data, entries * sizeof(T), 32);
    if (p == nullptr) return QLX_STATUS_OUT_OF_MEMORY;
    std::memset(p, 0, entries * sizeof(T));
    slot = static_cast<T*>(p);
    return 0;
}

template <typename T>
void free_table(T*& slot, qlx_deallocate_fn deallocate, void* user_data) {
    if (slot != nullptr) qlx_aligned_free(deallocate, user_data, slot);
    slot = nullptr;
}

// Both curves change branch at the same point, 0.04045 / 12.92 being about 0.0031308, so encoding
// undoes decoding on either side of it.
double srgb_decode(double t) { return t <= 0.04045 ? t / 12.92 : std::pow((t + 0.055) / 1.055, 2.4); }
double srgb_encode(double t) { return t <= 0.0031308 ? 12.92 * t : 1.055 * std::pow(t, 1.0 / 2.4) - 0.055; }

}  // namespace

int32_t qlx_xyz_luts_alloc(qlx_xyz_luts_t* luts, qlx_allocate_fn allocate, void* user_data) {
    const size_t n = QLX_XYZ_LUT_ENTRIES;
    if (alloc_table(luts->rgb_encode, allocate, user_data, n) || alloc_table(luts->rgb_decode, allocate, user_data, n) ||
        alloc_table(luts->rgb_decode16, allocate, user_data, n) ||
        alloc_table(luts->xyz_decode, allocate, user_data, n) ||
        alloc_table(luts->xyz_decode16, allocate, user_data, n + 1) ||
        alloc_table(luts->xyz_encode, allocate, user_data, n) ||
        alloc_table(luts->xyz_encode16, allocate, user_data, n + 1)) {
        return QLX_STATUS_OUT_OF_MEMORY;
    }
    return 0;
}

// The flags are zeroed along with the pointers; a built flag left at 1 would make the pair
// builders skip the zeroed tables of a later allocation.
void qlx_xyz_luts_free(qlx_xyz_luts_t* luts, qlx_deallocate_fn deallocate, void* user_data) {
    free_table(luts->rgb_encode, deallocate, user_data);
    free_table(luts->rgb_decode, deallocate, user_data);
    free_table(luts->rgb_decode16, deallocate, user_data);
    free_table(luts->xyz_decode, deallocate, user_data);
    free_table(luts->xyz_decode16, deallocate, user_data);
    free_table(luts->xyz_encode, deallocate, user_data);
    free_table(luts->xyz_encode16, deallocate, user_data);
    *luts = qlx_xyz_luts_t{};
}

void qlx_xyz_luts_reset(qlx_xyz_luts_t* luts) {
    luts->pair_a_checked = luts->pair_b_built = luts->pair_a_built = luts->pair_b_encode_built = 0;
}

void qlx_lut_rgb_decode(float* table, int32_t n, int32_t companding) {
    // With one entry, n - 1 would give 0 / 0; a divisor of 1 makes that entry t = 0.
    const double last = double(n > 1 ? n - 1 : 1);
    for (int32_t i = 0; i < n; ++i) {
        const double t = double(i) / last;
        table[i] = float(companding ? std::pow(t, 2.2) : srgb_decode(t));
    }
}

void qlx_lut_rgb_encode(float* table, float low, float high, int32_t n, int32_t companding, float scale) {
    const double last = double(n > 1 ? n - 1 : 1);
    for (int32_t i = 0; i < n; ++i) {
        const double t = double(i) / last;
        const double v = companding ? std::pow(t, 1.0 / 2.2) : srgb_encode(t);
        float e = float(double(scale) * v);
        if (e < low) e = low;
        if (e > high) e = high;
        table[i] = e;
    }
}

void qlx_lut_xyz_decode(float* table, int32_t n, float luminance) {
    const double last = double(n > 1 ? n - 1 : 1);
    for (int32_t i = 0; i < n; ++i) {
        const double t = double(i) / last;
        // 65535 stands for the reference white, and brighter codes decode above it: with luminance
        // 48 the last entry is 52.37 / 48 x 65535, about 71501.
        table[i] = float(std::pow(t, 2.6) * kXyzWhite / double(luminance) * 65535.0);
    }
}

// For n = 256 this is 255 x 1.09105 = 278.2, so 278 entries. n must not exceed 65536, whose 71502
// entries fill the float table to its end.
int32_t qlx_xyz_encode_entries(int32_t n) { return int32_t(std::lround(double(n - 1) * kXyzHeadroom)); }

int32_t qlx_lut_xyz_encode(float* table, uint16_t* table16, int32_t n, float luminance, float scale) {
    const int32_t entries = qlx_xyz_encode_entries(n);
    const double last = double(n > 1 ? n - 1 : 1), top = double(scale);
    for (int32_t i = 0; i < entries; ++i) {
        // Index n - 1 is the reference white: with luminance 48 and scale 4095, w is about 0.96704
        // and the integer entry is 3960.
        const double w = std::pow(double(i) / last * double(luminance) / kXyzWhite, 1.0 / 2.6);
        // Above a reference white of about 48.1 cd/m2 the white itself
        // encodes past the code range; the tables stop at its top so that
        // no kernel wraps.
        const double v = std::fmin(w * top, top);
        table[i] = float(v);
        table16[i] = uint16_t(std::lround(v));
    }
    return entries;
}

void qlx_xyz_build_pair_b(qlx_xyz_luts_t* luts, int32_t decode_n, int32_t encode_n, int32_t depth,
                          int32_t companding, float luminance, int32_t use_float) {
    // The flag alone decides; arguments that differ from those of the first call are ignored.
    if (luts->pair_b_built) return;
    qlx_lut_rgb_decode(luts->rgb_decode, decode_n, companding);
    luts->pair_b_built = 1;
    qlx_lut_xyz_encode(luts->xyz_encode, luts->xyz_encode16, encode_n, luminance, float((1 << depth) - 1));
    luts->pair_b_encode_built = 1;
    if (use_float) {
        // The scaling works in place on entries just written above, so it is applied once per
        // build and never compounds.
        for (int32_t i = 0; i < decode_n; ++i) luts->rgb_decode[i] *= 65535.0f;
    } else {
        for (int32_t i = 0; i < decode_n; ++i) {
            luts->rgb_decode16[i] = uint16_t(std::trunc(double(luts->rgb_decode[i]) * 65535.0));
        }
    }
}

void qlx_xyz_build_pair_a(qlx_xyz_luts_t* luts, float low, float high, float scale, int32_t depth,
                          int32_t companding, float luminance) {
    if (luts->pair_a_built) return;
    qlx_lut_rgb_encode(luts->rgb_encode, low, high, 65536, companding, scale);
    qlx_lut_xyz_decode(luts->xyz_decode, 1 << depth, luminance);
    luts->pair_a_built = 1;
}

void qlx_xyz_fixed_matrix(const float m[9], qlx_xyz_fixed_matrix_t* out) {
    int32_t s[3];
    int32_t top = 0;
    for (int i = 0; i < 3; ++i) {
        double pos = 0.0, neg = 0.0;
        for (int j = 0; j < 3; ++j) (m[3 * i + j] > 0 ? pos : neg) += double(m[3 * i + j]);
        // The larger of the two one-signed sums bounds every partial sum of the row for inputs of
        // 0 to 1, whatever the order of adding.
        qlx_find_fixed_shift(&s[i], std::fmax(pos, std::fabs(neg)), 32767, -32768);
        if (s[i] > top) top = s[i];
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const double x = double(m[3 * i + j]);
            const double scaled = x == 0.0 ? 0.0 : x * 0.5 / std::fabs(x) + std::ldexp(x, s[i]);
            // Adding half with the sign of x before truncation rounds away from zero. The sign is
            // then dropped, so the result stands for the matrix only if no element is negative, as
            // in kQlxRgbToXyz.
            out->magnitude[3 * i + j] = int16_t(std::fabs(std::trunc(scaled)));
        }
        // Brings rows of different scale to the common one: shifts of 15, 14 and 14 give top 15,
        // row shifts 0, 1 and 1, and max_code 32767.
        out->row_shift[i] = top - s[i];
    }
    out->shift_max = top;
    out->max_code = int32_t((int64_t(1) << top) - 1);
}

}  // namespace qlx
