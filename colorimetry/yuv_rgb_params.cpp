/*
 * Turns the colour description of a conversion into the numbers its YUV/RGB kernels work with. A
 * parameter builder multiplies the luma/chroma matrix with the primaries of both frames, takes out
 * the few coefficients needed, and quantises them into integers with shifts before and after the
 * multiplication. A block builder then spreads the finished record over SIMD lanes, so the record
 * has to be filled first. The two writers at the end run both steps and choose the floating-point
 * or the fixed-point block.
 */
#include "colorimetry/yuv_rgb_params.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "colorimetry/fixed_point.h"

namespace qlx {

// The product is formed in a local array, so out may be the same array as a or b; the parameter
// builders multiply in place this way.
void qlx_mat3_multiply(const float a[9], const float b[9], float out[9]) {
    float r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i * 3 + j] = (a[i * 3 + 0] * b[0 * 3 + j] + a[i * 3 + 1] * b[1 * 3 + j]) + a[i * 3 + 2] * b[2 * 3 + j];
    std::memcpy(out, r, sizeof r);
}

// Inverts by cofactors over the determinant, which must not be zero.
void qlx_mat3_invert(const float m[9], float out[9]) {
    const float rdet = 1.0f / qlx_determinant(m, 3);
    float r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float minor[4];
            int k = 0;
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 3; ++col)
                    if (row != i && col != j) minor[k++] = m[row * 3 + col];
            const float d = minor[0] * minor[3] - minor[1] * minor[2];
            const float cofactor = ((i + j) & 1) ? -d : d;
            // Writing to [j][i] instead of [i][j] does the transposition that turns cofactors into
            // the inverse.
            r[j * 3 + i] = cofactor * rdet;
        }
    std::memcpy(out, r, sizeof r);
}

void qlx_yuv_matrix(float kr, float kb, float out[9]) {
    const float kg = (1.0f - kr) - kb;
    const float sb = 0.5f / std::max(std::fabs(kb), std::fabs(1.0f - kb));
    const float sr = 0.5f / std::max(std::fabs(kr), std::fabs(1.0f - kr));
    const float m[9] = {kr, kg, kb, -kr * sb, -kg * sb, (1.0f - kb) * sb, (1.0f - kr) * sr, -kg * sr, -kb * sr};
    std::memcpy(out, m, sizeof m);
}

namespace {

void primaries_of(const qlx_frame_s* f, float out[9]) {
    const qlx_colorimetry_s& c = f->colorimetry;
    qlx_primaries_matrix(c.red_x, c.red_y, c.green_x, c.green_y, c.blue_x, c.blue_y, c.white_x, c.white_y, out);
}

// The integer side's depth: these records serve 8 to 16 bits.
int32_t sample_depth(const qlx_color_conv_t* conv) { return std::clamp(conv->depth, 8, 16); }

// Luma range over chroma range of a YUV description: the given limits, or
// the short-range limits of depth d when the source is marked short range
// without clipping.
float range_ratio(const int32_t* lo, const int32_t* hi, const qlx_color_conv_t* conv, bool luma_over_chroma) {
    // Index 0 holds the luma limits and index 1 the chroma limits; neither span may be empty where
    // it is the divisor.
    int32_t luma = hi[0] - lo[0], chroma = hi[1] - lo[1];
    if (conv->src_frame && conv->src_frame->colorimetry.signal_range == SHORT_NON_CLIPPED) {
        // The depth scale cancels in the quotient: 8 bits give 219 / 224 and 10 bits 876 / 896,
        // both about 0.9777.
        const int32_t scale = 1 << (sample_depth(conv) - 8);
        luma = (235 - 16) * scale;
        chroma = (240 - 16) * scale;
    }
    return luma_over_chroma ? float(luma) / float(chroma) : float(chroma) / float(luma);
}

// Narrow schemes serve samples of up to 8 bits with coefficients in 16 signed bits, wide ones
// deeper samples with 32.
constexpr qlx_shift_scheme_t kYuvToRgbNarrow{23, 7, 7, 15, 127};
constexpr qlx_shift_scheme_t kYuvToRgbWide{47, 15, 15, 31, 127};
constexpr qlx_shift_scheme_t kLumaNarrow{24, 6, 8, 15, 127};
constexpr qlx_shift_scheme_t kLumaWide{48, 14, 16, 31, 127};
constexpr qlx_shift_scheme_t kChromaNarrow{22, 7, 6, 15, 127};
constexpr qlx_shift_scheme_t kChromaWide{46, 15, 14, 31, 127};

// Truncates k x 2^s toward zero and limits it to P bits plus sign: for P = 15 the range is -32768
// to 32767.
int32_t saturating_fixed(float k, int s, int P) {
    const double hi = std::ldexp(1.0, P) - 1.0, lo = -std::ldexp(1.0, P);
    double v = std::trunc(double(std::ldexp(k, s)));
    if (!(v >= lo)) v = lo;  // NaN goes to the low end
    if (v > hi) v = hi;
    return int32_t(v);
}

}  // namespace

const qlx_shift_scheme_t& qlx_yuv_to_rgb_scheme(bool narrow) { return narrow ? kYuvToRgbNarrow : kYuvToRgbWide; }

// Quantises up to three coefficients that share one post shift, which is returned. For each of
// them pre + s - post stays A - B, so the terms of a sum have the same scale. Example with the
// narrow YUV to RGB scheme (A 23, T 7, B 7): for k = 1.5748 and s = 14, o is 23 - 7 - 14 = 2, pre
// is 7, the integer is 25801 and the post shift 5; 7 + 14 - 5 = 16.
int32_t qlx_quantise_group(const qlx_shift_scheme_t& q, int n, const float* k, int32_t* fixed, int32_t* pre) {
    int32_t s[3];
    int32_t s_min = 127;
    for (int i = 0; i < n; ++i) {
        qlx_find_fixed_shift(&s[i], double(k[i]), (int64_t(1) << q.P) - 1, -(int64_t(1) << q.P));
        s[i] = std::min(s[i], q.cap);
        s_min = std::min(s_min, s[i]);
    }
    // o lowers the pre shifts until the smallest s meets the limit T. Its cap at B - 1 keeps the
    // post shift at 1 or more.
    const int32_t o = std::min(std::max(0, q.A - q.T - s_min), q.B - 1);
    for (int i = 0; i < n; ++i) {
        pre[i] = q.A - o - s[i];
        // Reached only when the cap on o was hit, that is, for large coefficients. Raising s keeps
        // the common scale but goes beyond the shift found to fit, so saturating_fixed has to
        // limit the result.
        if (pre[i] > q.T) {
            pre[i] = q.T;
            s[i] = q.A - o - q.T;
        }
        fixed[i] = saturating_fixed(k[i], s[i], q.P);
    }
    return q.B - o;
}

// Half of the divisor 2^post, added before the shift to round to nearest: post 5 gives 16. The
// test avoids a negative shift count.
int32_t qlx_power_of_two_rounding(int32_t post) { return post >= 1 ? int32_t(1) << (post - 1) : 0; }

void qlx_yuv_to_rgb_params(qlx_yuv_to_rgb_params_t* rec, const qlx_color_conv_t* conv) {
    const qlx_colorimetry_s& src = conv->src_frame->colorimetry;
    float m[9], m_inv[9], ps[9], pt[9], pt_inv[9], f[9];
    qlx_yuv_matrix(src.kyr, src.kyb, m);
    qlx_mat3_invert(m, m_inv);
    primaries_of(conv->src_frame, ps);
    primaries_of(conv->tgt_frame, pt);
    qlx_mat3_invert(pt, pt_inv);
    qlx_mat3_multiply(pt_inv, ps, f);
    // Read from the right: YUV to source RGB, then source RGB to target RGB through the primaries.
    // Just four of the nine elements are kept below; the luma weights count as 1, and U to R and V
    // to B as 0, which is the form this product takes when both frames have the same primaries.
    qlx_mat3_multiply(f, m_inv, f);  // rows R, G, B; columns Y, U, V

    // Luma keeps the weight 1, so the difference between the luma and chroma ranges goes into the
    // chroma coefficients: 1.5748 x 219 / 224 is about 1.5397.
    const float v = range_ratio(conv->in_min, conv->in_max, conv, true);
    rec->coef_flt[0] = f[0 * 3 + 2] * v;  // V to R
    rec->coef_flt[1] = f[1 * 3 + 1] * v;  // U to G
    rec->coef_flt[2] = f[1 * 3 + 2] * v;  // V to G
    rec->coef_flt[3] = f[2 * 3 + 1] * v;  // U to B

    const int32_t d = sample_depth(conv);
    const bool narrow = d <= 8;
    const qlx_shift_scheme_t& q = qlx_yuv_to_rgb_scheme(narrow);
    int32_t pre[4];
    // One group per output channel, since the terms summed for a channel need a common post shift.
    // The pre shifts are collected by group and then stored by input, U before V.
    rec->post_shift[0] = qlx_quantise_group(q, 1, &rec->coef_flt[0], &rec->coef_fix[0], &pre[3]);
    rec->post_shift[1] = qlx_quantise_group(q, 2, &rec->coef_flt[1], &rec->coef_fix[1], pre);  // U for G, V for G
    rec->post_shift[2] = qlx_quantise_group(q, 1, &rec->coef_flt[3], &rec->coef_fix[3], &pre[2]);
    rec->pre_shift[0] = int16_t(pre[0]);  // U for G
    rec->pre_shift[1] = int16_t(pre[2]);  // U for B
    rec->pre_shift[2] = int16_t(pre[1]);  // V for G
    rec->pre_shift[3] = int16_t(pre[3]);  // V for R
    for (int c = 0; c < 3; ++c) rec->rounding[c] = qlx_power_of_two_rounding(rec->post_shift[c]);

    rec->clamp_min = conv->int_min[0];
    rec->clamp_max = conv->int_max[0];
    rec->chroma_offset = std::ldexp(1.0f, d - 1);
}

void qlx_rgb_to_yuv_params(qlx_rgb_to_yuv_params_t* rec, const qlx_color_conv_t* conv) {
    const qlx_colorimetry_s& tgt = conv->tgt_frame->colorimetry;
    float m[9], ps[9], pt[9], pt_inv[9], q[9];
    qlx_yuv_matrix(tgt.kyr, tgt.kyb, m);
    primaries_of(conv->src_frame, ps);
    primaries_of(conv->tgt_frame, pt);
    qlx_mat3_invert(pt, pt_inv);
    qlx_mat3_multiply(m, pt_inv, q);
    // Target RGB to YUV, applied after source RGB to target RGB. Only the luma row is used; chroma
    // is described by scales on B - Y and R - Y.
    qlx_mat3_multiply(q, ps, q);

    for (int c = 0; c < 3; ++c) rec->luma_weight_flt[c] = q[c];
    const float kr = q[0], kb = q[2];
    const float o = range_ratio(conv->int_min, conv->int_max, conv, false);
    // For kb 0.0722 and ranges 219 and 224 this is 0.5 / 0.9278 x 224 / 219, about 0.5512.
    rec->cb_scale_flt = 0.5f / std::max(std::fabs(kb), std::fabs(1.0f - kb)) * o;
    rec->cr_scale_flt = 0.5f / std::max(std::fabs(kr), std::fabs(1.0f - kr)) * o;

    const int32_t d = sample_depth(conv);
    const bool narrow = d <= 8;
    int32_t pre[5];
    rec->luma_post_shift =
        qlx_quantise_group(narrow ? kLumaNarrow : kLumaWide, 3, rec->luma_weight_flt, rec->luma_weight_fix, pre);
    // The two chroma scales are quantised as one group, which needs them side by side; they share
    // a post shift and put their pre shifts into slots 3 and 4.
    const float scales[2] = {rec->cb_scale_flt, rec->cr_scale_flt};
    int32_t scales_fix[2];
    rec->chroma_post_shift =
        qlx_quantise_group(narrow ? kChromaNarrow : kChromaWide, 2, scales, scales_fix, &pre[3]);
    rec->cb_scale_fix = scales_fix[0];
    rec->cr_scale_fix = scales_fix[1];
    for (int i = 0; i < 5; ++i) rec->pre_shift[i] = int16_t(pre[i]);
    rec->luma_rounding = qlx_power_of_two_rounding(rec->luma_post_shift);
    rec->chroma_rounding = qlx_power_of_two_rounding(rec->chroma_post_shift);

    rec->clamp_min = conv->int_min[0];
    rec->luma_max = conv->int_max[0];
    rec->chroma_max = conv->int_max[1];
    const float full = float((int32_t(1) << d) - 1);
    // The same limits on a scale where the full code is 1: at 8 bits, 16, 235 and 240 become about
    // 0.063, 0.922 and 0.941.
    rec->clamp_norm[0] = float(rec->clamp_min) / full;
    rec->clamp_norm[1] = float(rec->luma_max) / full;
    rec->clamp_norm[2] = float(rec->chroma_max) / full;
    rec->chroma_offset = int32_t(1) << (d - 1);
}

namespace {

using namespace lanes;

// Sets the lowest 16 bits only. The block must have been zeroed before, or a shift count read from
// more than this lane would be wrong.
template <class L>
void set_count(L& l, int32_t v) {
    l.i16[0] = int16_t(v);
}

}  // namespace

void qlx_yuv_to_rgb_blocks(const qlx_yuv_to_rgb_params_t* rec, qlx_yuv_to_rgb_simd_flt_t* flt,
                           qlx_yuv_to_rgb_simd_fix_t* fix, int32_t d) {
    const bool narrow = d <= 8;
    // The top of the sample's container, not of its depth: 10-bit samples use 65535 as well.
    const int32_t top = narrow ? 255 : 65535;
    if (flt) {
        std::memset(static_cast<void*>(flt), 0, sizeof *flt);
        fill_f32(flt->coef_flt[0], rec->coef_flt[0]);
        // The luma weight takes the second place, so the record's coefficients 1 to 3 move up by
        // one.
        fill_f32(flt->coef_flt[1], 1.0f);
        fill_f32(flt->coef_flt[2], rec->coef_flt[1]);
        fill_f32(flt->coef_flt[3], rec->coef_flt[2]);
        fill_f32(flt->coef_flt[4], rec->coef_flt[3]);
        fill_i32(flt->clamp_min_int, rec->clamp_min);
        fill_i32(flt->clamp_max_complement, top - rec->clamp_max);
        fill_f32(flt->clamp_min_flt, float(rec->clamp_min));
        fill_f32(flt->clamp_max_flt, float(rec->clamp_max));
        fill_f32(flt->chroma_offset, rec->chroma_offset);
        fill_i32(flt->clamp_min, rec->clamp_min);
        fill_i32(flt->clamp_max, rec->clamp_max);
    }
    if (fix) {
        std::memset(static_cast<void*>(fix), 0, sizeof *fix);
        for (int i = 0; i < 4; ++i) fill_word(fix->coef_fix[i], rec->coef_fix[i], narrow);
        for (int c = 0; c < 3; ++c) set_count(fix->post_shift[c], rec->post_shift[c]);
        for (int i = 0; i < 4; ++i) set_count(fix->pre_shift[i], rec->pre_shift[i]);
        for (int c = 0; c < 3; ++c) fill_word(fix->rounding[c], rec->rounding[c], narrow);
        fill_sample(fix->clamp_min_narrow, rec->clamp_min, narrow);
        // Adding this with unsigned saturation and subtracting it again limits a sample to
        // clamp_max: for 235 it is 20, and 250 + 20 stops at 255, which leaves 235.
        fill_sample(fix->clamp_max_complement, top - rec->clamp_max, narrow);
        // The 8-bit kernels centre chroma with 16-bit lanes of 128.
        if (narrow)
            fill_i16(fix->chroma_offset, 128);
        else
            fill_i32(fix->chroma_offset, int32_t(rec->chroma_offset));
        fill_word(fix->clamp_min, rec->clamp_min, narrow);
        fill_word(fix->clamp_max, rec->clamp_max, narrow);
    }
}

void qlx_rgb_to_yuv_blocks(const qlx_rgb_to_yuv_params_t* rec, qlx_rgb_to_yuv_simd_flt_t* flt,
                           qlx_rgb_to_yuv_simd_fix_t* fix, int32_t d) {
    const bool narrow = d <= 8;
    const int32_t top = narrow ? 255 : 65535;
    if (flt) {
        std::memset(static_cast<void*>(flt), 0, sizeof *flt);
        fill_f32(flt->luma_weight_r, rec->luma_weight_flt[0]);
        fill_f32(flt->luma_weight_g, rec->luma_weight_flt[1]);
        fill_f32(flt->luma_weight_b, rec->luma_weight_flt[2]);
        fill_f32(flt->cr_scale, rec->cr_scale_flt);
        fill_f32(flt->cb_scale, rec->cb_scale_flt);
        fill_sample(flt->sat_min, rec->clamp_min, narrow);
        // Luma and chroma have separate headrooms because their upper limits differ: 255 - 235 =
        // 20 and 255 - 240 = 15 for short-range 8-bit output.
        fill_sample(flt->luma_headroom, top - rec->luma_max, narrow);
        fill_sample(flt->chroma_headroom, top - rec->chroma_max, narrow);
        fill_f32(flt->clamp_norm_min, rec->clamp_norm[0]);
        fill_f32(flt->luma_max_norm, rec->clamp_norm[1]);
        fill_f32(flt->chroma_max_norm, rec->clamp_norm[2]);
        fill_i32(flt->chroma_offset, rec->chroma_offset);
        fill_sample(flt->clamp_min, rec->clamp_min, narrow);
        fill_sample(flt->luma_max, rec->luma_max, narrow);
        fill_sample(flt->chroma_max, rec->chroma_max, narrow);
    }
    if (fix) {
        std::memset(static_cast<void*>(fix), 0, sizeof *fix);
        fill_word(fix->luma_weight_r, rec->luma_weight_fix[0], narrow);
        fill_word(fix->luma_weight_g, rec->luma_weight_fix[1], narrow);
        fill_word(fix->luma_weight_b, rec->luma_weight_fix[2], narrow);
        fill_word(fix->cb_scale, rec->cb_scale_fix, narrow);
        fill_word(fix->cr_scale, rec->cr_scale_fix, narrow);
        set_count(fix->pre_shift_r, rec->pre_shift[0]);
        set_count(fix->pre_shift_g, rec->pre_shift[1]);
        set_count(fix->pre_shift_b, rec->pre_shift[2]);
        set_count(fix->luma_post_shift, rec->luma_post_shift);
        set_count(fix->pre_shift_cb, rec->pre_shift[3]);
        set_count(fix->pre_shift_cr, rec->pre_shift[4]);
        set_count(fix->chroma_post_shift, rec->chroma_post_shift);
        fill_word(fix->luma_rounding, rec->luma_rounding, narrow);
        fill_word(fix->chroma_rounding, rec->chroma_rounding, narrow);
        // Bits 5 to 10, the green field of a 5-6-5 pixel, whatever the depth.
        fill_i16(fix->mask_g565, 0x07E0);
        fill_sample(fix->sat_min, rec->clamp_min, narrow);
        fill_sample(fix->luma_headroom, top - rec->luma_max, narrow);
        fill_sample(fix->chroma_headroom, top - rec->chroma_max, narrow);
        fill_word(fix->chroma_offset, narrow ? 128 : rec->chroma_offset, narrow);
        fill_sample(fix->clamp_min, rec->clamp_min, narrow);
        fill_sample(fix->luma_max, rec->luma_max, narrow);
        fill_sample(fix->chroma_max, rec->chroma_max, narrow);
    }
}

// simd must point to the block type that use_float selects, as it is cast unchecked. The depth is
// passed unclamped, which does no harm because the block builders only compare it with 8.
void qlx_write_yuv_to_rgb_records(const qlx_color_conv_t* conv, void* record, void* simd) {
    auto* rec = static_cast<qlx_yuv_to_rgb_params_t*>(record);
    qlx_yuv_to_rgb_params(rec, conv);
    if (conv->use_float)
        qlx_yuv_to_rgb_blocks(rec, static_cast<qlx_yuv_to_rgb_simd_flt_t*>(simd), nullptr, conv->depth);
    else
        qlx_yuv_to_rgb_blocks(rec, nullptr, static_cast<qlx_yuv_to_rgb_simd_fix_t*>(simd), conv->depth);
}

void qlx_write_rgb_to_yuv_records(const qlx_color_conv_t* conv, void* record, void* simd) {
    auto* rec = static_cast<qlx_rgb_to_yuv_params_t*>(record);
    qlx_rgb_to_yuv_params(rec, conv);
    if (conv->use_float)
        qlx_rgb_to_yuv_blocks(rec, static_cast<qlx_rgb_to_yuv_simd_flt_t*>(simd), nullptr, conv->depth);
    else
        qlx_rgb_to_yuv_blocks(rec, nullptr, static_cast<qlx_rgb_to_yuv_simd_fix_t*>(simd), conv->depth);
}

}  // namespace qlx
