/*
 * Derives the matrix that takes samples from one frame's colour space to another's and stores it
 * in scalar and lane form. A request enters at qlx_matrix3_params, which gets the matrix in
 * component order, reorders it to the planes and adds the chroma offsets. qlx_matrix3_fill then
 * quantises the elements and spreads them into either the float or the fixed lane block. Nothing
 * is allocated here: the caller provides the record and, if wanted, the separate block.
 */
#include "colorimetry/matrix3_params.h"

#include <algorithm>
#include <cstring>

#include "colorimetry/fixed_point.h"
#include "core/planning/format_desc.h"

namespace qlx {

namespace {

void primaries_of(const qlx_frame_s* f, float out[9]) {
    const qlx_colorimetry_s& c = f->colorimetry;
    qlx_primaries_matrix(c.red_x, c.red_y, c.green_x, c.green_y, c.blue_x, c.blue_y, c.white_x, c.white_y, out);
}

// Index 0..2 of a plane's component in A (Y, U, V and R, G, B); a code
// outside both falls back to the plane's own index.
int component_index(int32_t code, int plane) {
    // The subtraction relies on the codes of each group being consecutive and in component order.
    if (code >= COMP_Y && code <= COMP_V) return code - COMP_Y;
    if (code >= COMP_R && code <= COMP_B) return code - COMP_R;
    return plane;
}

bool is_chroma(int32_t code) { return code == COMP_U || code == COMP_V; }

using namespace lanes;

void fill_limits(qlx_lanes16_t* min, qlx_lanes16_t* not_max, const qlx_matrix3_params_t* rec, bool narrow) {
    for (int p = 0; p < 3; ++p)
        for (int j = 0; j < 3; ++j) {
            fill_sample(min[3 * p + j], rec->min[p], narrow);
            // The three slots of a plane hold the same value. A narrow maximum of 235 is stored as
            // the byte 20, its complement.
            fill_sample(not_max[3 * p + j], ~rec->max[p], narrow);
        }
}

}  // namespace

void qlx_matrix3_component_matrix(const qlx_matrix3_req_t* req, float a[9]) {
    float ps[9], pt[9], pt_inv[9];
    primaries_of(req->src_frame, ps);
    primaries_of(req->tgt_frame, pt);
    qlx_mat3_invert(pt, pt_inv);
    if (req->model == QLX_MODEL_YUV) {
        const qlx_colorimetry_s& s = req->src_frame->colorimetry;
        const qlx_colorimetry_s& t = req->tgt_frame->colorimetry;
        float ms[9], ms_inv[9], mt[9];
        qlx_yuv_matrix(s.kyr, s.kyb, ms);
        qlx_mat3_invert(ms, ms_inv);
        qlx_yuv_matrix(t.kyr, t.kyb, mt);
        // The product reads from right to left: source YUV to RGB, to XYZ, to target RGB, to
        // target YUV. Single precision makes the grouping part of the result, so regrouping can
        // change low bits. The next two calls pass a as input and output, which qlx_mat3_multiply
        // has to allow.
        qlx_mat3_multiply(mt, pt_inv, a);
        qlx_mat3_multiply(a, ps, a);
        qlx_mat3_multiply(a, ms_inv, a);
    } else {
        qlx_mat3_multiply(pt_inv, ps, a);
        // With each row summing to 1, equal R, G and B come out unchanged, so greys stay grey even
        // when the white points differ.
        qlx_normalize_rows(a, a, 3, 3);
    }
}

qlx_shift_scheme_t qlx_matrix3_scheme(bool narrow) {
    qlx_shift_scheme_t q = qlx_yuv_to_rgb_scheme(narrow);
    q.cap = q.A;
    return q;
}

void qlx_matrix3_fill(qlx_matrix3_params_t* rec, qlx_matrix3_simd_t* block, const float coef[9],
                      const int32_t offset[3], const int32_t min[3], const int32_t max[3], int32_t d,
                      bool use_float) {
    d = std::clamp(d, 1, 16);
    const bool narrow = d <= 8;
    // The arguments must not point into rec, because this clears it before they are read. It also
    // leaves the lane block of the unused variant zero.
    std::memset(static_cast<void*>(rec), 0, sizeof *rec);
    for (int p = 0; p < 3; ++p) {
        rec->offset[p] = offset[p];
        rec->min[p] = min[p];
        rec->max[p] = max[p];
    }
    std::memcpy(rec->coef, coef, sizeof rec->coef);
    rec->depth = d;

    const qlx_shift_scheme_t q = qlx_matrix3_scheme(narrow);
    for (int e = 0; e < 9; ++e) {
        // Each element is a group of its own and gets its own shifts, so a small coefficient does
        // not lose precision to a large one. This runs for the float variant too.
        rec->post_shift[e] = qlx_quantise_group(q, 1, &rec->coef[e], &rec->coef_fix[e], &rec->pre_shift[e]);
        rec->rounding[e] = qlx_power_of_two_rounding(rec->post_shift[e]);
    }

    if (use_float) {
        qlx_matrix3_simd_flt_t& f = rec->simd_flt;
        for (int e = 0; e < 9; ++e) fill_f32(f.coef[e], rec->coef[e]);
        for (int p = 0; p < 3; ++p) fill_f32(f.offset[p], float(rec->offset[p]));
        fill_limits(f.min, f.not_max, rec, narrow);
        if (block) std::memcpy(static_cast<void*>(&block->flt), &f, sizeof f);
    } else {
        qlx_matrix3_simd_fix_t& f = rec->simd_fix;
        for (int e = 0; e < 9; ++e) {
            fill_word(f.coef[e], rec->coef_fix[e], narrow);
            // SSE shifts by a register take their count from its low 64 bits, so the lanes after
            // the first must keep the zeros of the memset.
            f.pre_shift[e].i32[0] = rec->pre_shift[e];
            f.post_shift[e].i32[0] = rec->post_shift[e];
            fill_word(f.rounding[e], rec->rounding[e], narrow);
        }
        for (int p = 0; p < 3; ++p) fill_word(f.offset[p], rec->offset[p], narrow);
        fill_limits(f.min, f.not_max, rec, narrow);
        if (block) std::memcpy(static_cast<void*>(&block->fix), &f, sizeof f);
    }
}

void qlx_matrix3_params(qlx_matrix3_params_t* rec, qlx_matrix3_simd_t* block, const qlx_matrix3_req_t* req) {
    float a[9];
    qlx_matrix3_component_matrix(req, a);
    // The limit is needed here as well as in qlx_matrix3_fill, since the offset below shifts by d
    // - 1 and a depth of 0 would make that negative.
    const int32_t d = std::clamp(req->depth, 1, 16);
    int comp[3];
    for (int i = 0; i < 3; ++i) comp[i] = component_index(req->components[i], i);
    float coef[9];
    int32_t offset[3];
    for (int i = 0; i < 3; ++i) {
        // For planes in the order B, G, R, comp is 2, 1, 0, and the first output row becomes a[8],
        // a[7], a[6].
        for (int j = 0; j < 3; ++j) coef[3 * i + j] = a[3 * comp[i] + comp[j]];
        // At depth 10 a chroma plane gets 512, while luma and RGB planes get 0.
        offset[i] = req->model == QLX_MODEL_YUV && is_chroma(req->components[i]) ? int32_t(1) << (d - 1) : 0;
    }
    qlx_matrix3_fill(rec, block, coef, offset, req->minima, req->maxima, d, req->use_float != 0);
}

}  // namespace qlx
