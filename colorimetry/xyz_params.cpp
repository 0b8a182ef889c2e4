/*
 * Prepares conversions between XYZ and RGB or YUV. The params functions store the matrix and table
 * addresses in a record and build the tables that the direction needs; the YUV forms join an XYZ
 * record to a YUV one. The block functions then spread a finished record over SIMD lanes, so they
 * must run after the params function of the same conversion. Records and blocks refer to the
 * tables without owning them, so the tables must outlive both.
 */
#include "colorimetry/xyz_params.h"

#include <cstring>

#include "core/planning/format_desc.h"

namespace qlx {

namespace {

// Largest code of d bits, 255 for 8 and 1023 for 10. d must stay below 31 or the shift overflows.
int32_t top_code(int32_t d) { return (1 << d) - 1; }

// Pair B: the RGB decode table and the XYZ encode tables, sized by the
// variant and the input.
void build_pair_b(const qlx_color_conv_t* conv, qlx_xyz_luts_t* luts, int32_t shift_max) {
    const int32_t d = conv->depth;
    int32_t decode_n, encode_n;
    if (conv->use_float) {
        // These sources get a decode table over the full 16-bit range; other float inputs get one
        // entry per code, such as 1024 at depth 10.
        const bool whole = conv->src_model == QLX_MODEL_YUV || (conv->src_format == QLX_FORMAT_BGRA32F && d <= 8);
        decode_n = whole ? 65536 : 1 << d;
        encode_n = 65536;
    } else {
        decode_n = 1 << d;
        // The encode table's size follows from the quantised matrix, so shift_max has to be known
        // before this is called.
        encode_n = 1 << shift_max;
    }
    qlx_xyz_build_pair_b(luts, decode_n, encode_n, d, conv->srgb_companding, qlx_xyz_reference_luminance(conv),
                         conv->use_float);
}

void fill_f32_lanes(qlx_lanes16_t& lanes, float v) {
    for (float& x : lanes.f32) x = v;
}

}  // namespace

float qlx_xyz_reference_luminance(const qlx_color_conv_t* conv) {
    // The flag decides, not the value: a luminance explicitly set to 0 is returned as 0.
    return conv->ref_luminance_set ? conv->ref_luminance : 48.0f;
}

void qlx_rgb_to_xyz_params(qlx_rgb_to_xyz_params_t* rec, const qlx_color_conv_t* conv, qlx_xyz_luts_t* luts) {
    std::memcpy(rec->matrix, kQlxRgbToXyz, sizeof rec->matrix);
    // The addresses are taken before build_pair_b runs, so the build has to fill the tables in
    // place, not replace them.
    rec->rgb_decode = luts->rgb_decode;
    rec->rgb_decode16 = luts->rgb_decode16;
    rec->xyz_encode = luts->xyz_encode;
    rec->xyz_encode16 = luts->xyz_encode16;
    // In floating point this stays zero, and the shift_max passed on goes unread.
    qlx_xyz_fixed_matrix_t fm{};
    if (!conv->use_float) qlx_xyz_fixed_matrix(kQlxRgbToXyz, &fm);
    build_pair_b(conv, luts, fm.shift_max);
    // The float variant leaves the fixed-point fields as the caller's record had them.
    if (!conv->use_float) {
        std::memcpy(rec->matrix_fix, fm.magnitude, sizeof rec->matrix_fix);
        std::memcpy(rec->row_shift, fm.row_shift, sizeof rec->row_shift);
        rec->max_fix = fm.max_code;
    }
}

void qlx_xyz_to_rgb_params(qlx_xyz_to_rgb_params_t* rec, const qlx_color_conv_t* conv, qlx_xyz_luts_t* luts) {
    const int32_t d = conv->depth;
    std::memcpy(rec->matrix, kQlxXyzToRgb, sizeof rec->matrix);
    rec->rgb_encode = luts->rgb_encode;
    rec->xyz_decode = luts->xyz_decode;
    // The limits of channel 0 serve all three channels.
    rec->max_code = float(conv->int_max[0]);
    // Normalised output for BGRA32F of 8 bits or fewer in floating point.
    const bool normalised = conv->use_float && conv->dst_format == QLX_FORMAT_BGRA32F && d <= 8;
    qlx_xyz_build_pair_a(luts, float(conv->int_min[0]), float(conv->int_max[0]),
                         normalised ? 1.0f : float(top_code(d)), d, conv->srgb_companding,
                         qlx_xyz_reference_luminance(conv));
}

void qlx_xyz_to_yuv_params(qlx_xyz_to_yuv_params_t* rec, const qlx_color_conv_t* conv, qlx_xyz_luts_t* luts) {
    const int32_t d = conv->depth;
    std::memcpy(rec->xyz.matrix, kQlxXyzToRgb, sizeof rec->xyz.matrix);
    rec->xyz.rgb_encode = luts->rgb_encode;
    rec->xyz.xyz_decode = luts->xyz_decode;
    // RGB is only an intermediate here, so it spans the full code range and not the output limits
    // that qlx_xyz_to_rgb_params uses.
    rec->xyz.max_code = float(top_code(d));
    // The RGB to YUV part works on normalised values in floating point.
    qlx_xyz_build_pair_a(luts, 0.0f, float(top_code(d)), conv->use_float ? 1.0f : float(top_code(d)), d,
                         conv->srgb_companding, qlx_xyz_reference_luminance(conv));
    qlx_rgb_to_yuv_params(&rec->yuv, conv);
}

void qlx_yuv_to_xyz_params(qlx_yuv_to_xyz_params_t* rec, const qlx_color_conv_t* conv, qlx_xyz_luts_t* luts) {
    const int32_t d = conv->depth;
    qlx_yuv_to_rgb_params(&rec->yuv, conv);
    // These lines must follow the call above, which fills the same record. The RGB result is again
    // intermediate, so it may span all codes: 0 to 255 at depth 8, matching the 256 entries of the
    // fixed variant's decode table.
    rec->yuv.clamp_min = 0;
    rec->yuv.clamp_max = top_code(d);
    rec->yuv.chroma_offset = float(1 << (d - 1));
    qlx_rgb_to_xyz_params(&rec->xyz, conv, luts);
    // Stretches codes to the 65536-entry decode table that YUV sources get in floating point. At
    // depth 8 the factor is 257, and 255 * 257 = 65535, the last index.
    rec->scale16 = conv->src_format == QLX_FORMAT_VUYA32F ? 65535.0f : 65535.0f / float(top_code(d));
}

void qlx_rgb_to_xyz_blocks(const qlx_rgb_to_xyz_params_t* rec, qlx_rgb_to_xyz_simd_flt_t* flt,
                           qlx_rgb_to_xyz_simd_fix_t* fix) {
    // Each block is optional: a null pointer skips that variant, and both can be filled in one
    // call.
    if (flt != nullptr) {
        std::memset(static_cast<void*>(flt), 0, sizeof *flt);
        for (int k = 0; k < 9; ++k) fill_f32_lanes(flt->matrix[k], rec->matrix[k]);
        flt->rgb_decode = rec->rgb_decode;
        flt->xyz_encode = rec->xyz_encode;
    }
    if (fix != nullptr) {
        std::memset(static_cast<void*>(fix), 0, sizeof *fix);
        for (int k = 0; k < 9; ++k) {
            for (int16_t& x : fix->matrix[k].i16) x = rec->matrix_fix[k];
        }
        fix->rgb_decode16 = rec->rgb_decode16;
        fix->xyz_encode16 = rec->xyz_encode16;
        // Complement within 16 bits: a maximum of 4095 becomes 61440.
        for (uint16_t& x : fix->max_complement.u16) x = uint16_t(uint32_t(rec->max_fix) ^ 0xFFFFu);
        std::memcpy(fix->row_shift, rec->row_shift, sizeof fix->row_shift);
    }
}

void qlx_xyz_to_rgb_block(const qlx_xyz_to_rgb_params_t* rec, qlx_xyz_to_rgb_simd_t* block) {
    if (block == nullptr) return;
    std::memset(static_cast<void*>(block), 0, sizeof *block);
    for (int k = 0; k < 9; ++k) fill_f32_lanes(block->matrix[k], rec->matrix[k]);
    block->rgb_encode = rec->rgb_encode;
    block->xyz_decode = rec->xyz_decode;
    fill_f32_lanes(block->max_code, rec->max_code);
}

void qlx_xyz_to_yuv_blocks(const qlx_xyz_to_yuv_params_t* rec, qlx_xyz_to_yuv_simd_flt_t* flt,
                           qlx_xyz_to_yuv_simd_fix_t* fix, int32_t d) {
    if (flt != nullptr) {
        qlx_xyz_to_rgb_block(&rec->xyz, &flt->xyz);
        // The null argument selects the variant, so the float and fixed forms share one writer for
        // the YUV part.
        qlx_rgb_to_yuv_blocks(&rec->yuv, &flt->yuv, nullptr, d);
    }
    if (fix != nullptr) {
        qlx_xyz_to_rgb_block(&rec->xyz, &fix->xyz);
        qlx_rgb_to_yuv_blocks(&rec->yuv, nullptr, &fix->yuv, d);
    }
}

void qlx_yuv_to_xyz_blocks(const qlx_yuv_to_xyz_params_t* rec, qlx_yuv_to_xyz_simd_flt_t* flt,
                           qlx_yuv_to_xyz_simd_fix_t* fix, int32_t d) {
    if (flt != nullptr) {
        // The whole block is cleared first, because the calls below write into parts of it and a
        // later clear would erase them.
        std::memset(static_cast<void*>(flt), 0, sizeof *flt);
        qlx_yuv_to_rgb_blocks(&rec->yuv, &flt->yuv, nullptr, d);
        qlx_rgb_to_xyz_blocks(&rec->xyz, &flt->xyz, nullptr);
        fill_f32_lanes(flt->scale16, rec->scale16);
    }
    if (fix != nullptr) {
        std::memset(static_cast<void*>(fix), 0, sizeof *fix);
        qlx_yuv_to_rgb_blocks(&rec->yuv, nullptr, &fix->yuv, d);
        qlx_rgb_to_xyz_blocks(&rec->xyz, nullptr, &fix->xyz);
    }
}

}  // namespace qlx
