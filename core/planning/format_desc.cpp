/*
 * Turns a format code into a description of its planes, components, subsampling, depths, masks and
 * value limits, and finds related codes for an existing description. qlx_describe_format looks the
 * code up in one switch that fills a small Shape, expands it to four slots and hands it to
 * qlx_describe_packed_format, which stores it and derives the limits last. The limits can be
 * recomputed later for another range. Slots 0 to 2 hold the colour components and slot 3 alpha; a
 * depth of 0 marks a slot as absent.
 */
#include "core/planning/format_desc.h"

#include <cstring>

#include "core/planning/format_registry.h"

namespace qlx {
namespace {

bool is_chroma_comp(int32_t c) { return c == COMP_U || c == COMP_V || c == COMP_UV || c == COMP_VU; }

// Limits of one component slot.
void slot_limits(qlx_format_desc_t* d, int slot, int32_t range, bool chroma, bool alpha) {
    const int dep = d->depth[slot];
    // An absent slot, such as alpha in a format without it, gets zero for all four limits.
    if (dep == 0) {
        d->black[slot] = d->white[slot] = d->clip_min[slot] = d->clip_max[slot] = 0;
        return;
    }
    const int32_t full_max = int32_t((1u << dep) - 1);
    // Alpha has no short range, so it spans all values whatever range is asked for: 0 to 1023 at
    // 10 bits.
    if (alpha || range == FULL) {
        d->black[slot] = d->clip_min[slot] = 0;
        d->white[slot] = d->clip_max[slot] = full_max;
        return;
    }
    int32_t black, white;
    if (dep >= 8) {
        // The 8-bit levels are scaled up by the extra bits. At 10 bits s is 2, so black is 16 << 2
        // = 64 and white is 940 for luma-type slots or 960 for chroma.
        const int s = dep - 8;
        black = 16 << s;
        white = (chroma ? 240 : 235) << s;
    } else {
        // Below 8 bits the margins at both ends shrink instead. At 5 bits s is 3: black is 16 >> 3
        // = 2, and white is 32 - 2 - 1 = 29 for luma-type slots or 32 - 1 - 1 = 30 for chroma.
        const int s = 8 - dep;
        black = 16 >> s;
        white = int32_t(1u << dep) - ((chroma ? 15 : 20) >> s) - 1;
    }
    d->black[slot] = black;
    d->white[slot] = white;
    // SHORT also clips to the nominal levels. The other case keeps the same black and white but
    // lets values beyond them through, up to the full span of the depth.
    if (range == SHORT) {
        d->clip_min[slot] = black;
        d->clip_max[slot] = white;
    } else {  // SHORT_NON_CLIPPED, and AUTO treated like it
        d->clip_min[slot] = 0;
        d->clip_max[slot] = full_max;
    }
}

// Limits of every slot by the model (luma-type for slot 0 and for RGB/XYZ,
// chroma-type for YUV slots 1 and 2, alpha in full range).
void all_limits(qlx_format_desc_t* d, int32_t range) {
    for (int s = 0; s < 4; ++s)
        slot_limits(d, s, range, d->model == QLX_MODEL_YUV && (s == 1 || s == 2), s == 3);
}

// What shape_of yields for a code. There is one colour depth for all components; factors hold the
// vertical then the horizontal divisor of each colour slot, and bpp holds bytes then pixels for
// each plane.
struct Shape {
    int32_t model, interleaved, plane_count, group;
    int32_t comp[4];
    uint8_t factors[3][2];
    uint8_t bpp[4][2];
    uint8_t align;
    uint8_t depth;  // colour depth
    bool alpha, is_float;
};

constexpr int32_t N_ = COMP_NONE;

bool shape_of(int32_t code, Shape& s) {
    // The helpers below rely on this clearing: none of them sets align or is_float, planar leaves
    // group alone, and semi leaves both group and alpha alone.
    std::memset(&s, 0, sizeof s);
    // One plane holding every component. Storage is given as bytes for a number of pixels, so that
    // layouts with a fractional size fit: 3 bytes for 2 pixels is 12 bits a pixel. fh12 and fv12
    // are the chroma divisors, fh0 the horizontal divisor of luma.
    auto packed = [&](int32_t model, uint8_t depth, bool alpha, uint8_t bytes, uint8_t pixels, int32_t group,
                      uint8_t fh12, uint8_t fh0 = 1, uint8_t fv12 = 1) {
        s.model = model;
        s.interleaved = 1;
        s.plane_count = 1;
        s.group = group;
        s.comp[0] = COMP_PACKED;
        s.comp[1] = s.comp[2] = s.comp[3] = N_;
        s.factors[0][0] = 1;
        s.factors[0][1] = fh0;
        s.factors[1][0] = s.factors[2][0] = fv12;
        s.factors[1][1] = s.factors[2][1] = fh12;
        s.bpp[0][0] = bytes;
        s.bpp[0][1] = pixels;
        s.depth = depth;
        s.alpha = alpha;
        return true;
    };
    // One plane for each component, with alpha as a fourth plane when present.
    auto planar = [&](int32_t model, uint8_t depth, bool alpha, uint8_t fv, uint8_t fh, uint8_t fh0 = 1) {
        s.model = model;
        s.interleaved = 0;
        s.plane_count = alpha ? 4 : 3;
        // Indexed by the model number, so the YUV, RGB and XYZ constants must stay 0, 1 and 2.
        // Note that YUV planes are listed as Y, V, U.
        static const int32_t comps[3][3] = {{COMP_Y, COMP_V, COMP_U}, {COMP_R, COMP_G, COMP_B},
                                            {COMP_X, COMP_Y, COMP_Z}};
        for (int i = 0; i < 3; ++i) s.comp[i] = comps[model][i];
        s.comp[3] = alpha ? COMP_A : N_;
        s.factors[0][0] = 1;
        s.factors[0][1] = fh0;
        s.factors[1][0] = s.factors[2][0] = fv;
        s.factors[1][1] = s.factors[2][1] = fh;
        // Anything above 8 bits takes two bytes a sample, so 9-bit and 16-bit planes have the same
        // bpp.
        const uint8_t b = depth > 8 ? 2 : 1;
        for (int i = 0; i < s.plane_count; ++i) {
            s.bpp[i][0] = b;
            s.bpp[i][1] = 1;
        }
        s.depth = depth;
        s.alpha = alpha;
        return true;
    };
    // A luma plane followed by one plane of interleaved chroma pairs; the model is YUV and there
    // is no alpha.
    auto semi = [&](uint8_t depth, uint8_t fv, uint8_t fh, int32_t chroma_comp) {
        s.model = QLX_MODEL_YUV;
        s.interleaved = 1;
        s.plane_count = 2;
        s.comp[0] = COMP_Y;
        s.comp[1] = chroma_comp;
        s.comp[2] = s.comp[3] = N_;
        s.factors[0][0] = s.factors[0][1] = 1;
        // Slots 1 and 2 both receive the chroma divisors although they share a plane, so the
        // subsampling tests at the end of the file work for this layout too.
        s.factors[1][0] = s.factors[2][0] = fv;
        s.factors[1][1] = s.factors[2][1] = fh;
        const uint8_t b = depth > 8 ? 2 : 1;
        s.bpp[0][0] = b;
        s.bpp[0][1] = 1;
        // One element of the second plane is a pair of samples: 2 bytes at 8 bits, 4 bytes above.
        s.bpp[1][0] = uint8_t(2 * b);
        s.bpp[1][1] = 1;
        s.depth = depth;
        return true;
    };
    const int32_t Y = QLX_MODEL_YUV, R = QLX_MODEL_RGB, X = QLX_MODEL_XYZ;
    // The numbers are not in depth order. A new planar code of more than 8 bits also belongs in
    // the tables of qlx_planar_twin_code. Codes without a case, such as 52 and 106, have no
    // description.
    switch (code) {
    // Codes that share a line get descriptions that differ in the code field alone, so a caller
    // that must tell them apart has to compare codes.
    case 0: case 1: return packed(Y, 8, true, 4, 1, 1, 1);
    case 2: return packed(Y, 10, true, 4, 1, 1, 1);
    case 3: return packed(Y, 16, true, 8, 1, 1, 1);
    case 4: case 5: case 6: case 7: return packed(Y, 8, false, 2, 1, 2, 2);
    case 8: return packed(Y, 10, false, 4, 1, 2, 2);
    case 9: case 78: return packed(Y, 16, false, 4, 1, 2, 2);
    // Six pixels take 16 bytes. The helper has no parameter for align, so it is set after the
    // call.
    case 10: packed(Y, 10, false, 16, 6, 6, 2); s.align = 127; return true;
    case 11: return packed(Y, 8, false, 3, 2, 8, 4);
    case 12: return packed(Y, 8, false, 1, 1, 4, 4);
    case 13: return packed(Y, 8, false, 2, 1, 4, 4, 2);
    case 79: return packed(Y, 8, false, 1, 1, 1, 1);
    case 80: return packed(Y, 16, false, 2, 1, 1, 1);
    case 81: return packed(Y, 10, false, 2, 1, 1, 1);
    case 92: case 93: case 94: case 95: case 96: case 97:
        // Depth 10 already has code 81, so the run skips it: 92 gives 9, 93 gives 9 + 1 + 1 = 11,
        // and 97 gives 15.
        return packed(Y, uint8_t(9 + (code - 92) + (code >= 93 ? 1 : 0)), false, 2, 1, 1, 1);
    // Four components share 16 bytes a pixel, which is 4 bytes each, yet the recorded depth is 16.
    // The limits are therefore computed as for 16-bit integers, and is_float is what tells the two
    // apart.
    case 53: packed(Y, 16, true, 16, 1, 1, 1); s.is_float = true; return true;
    case 14: return planar(Y, 8, false, 1, 1);
    case 15: return planar(Y, 9, false, 1, 1);
    case 16: return planar(Y, 10, false, 1, 1);
    case 17: return planar(Y, 11, false, 1, 1);
    case 18: return planar(Y, 12, false, 1, 1);
    case 82: return planar(Y, 13, false, 1, 1);
    case 74: return planar(Y, 14, false, 1, 1);
    case 87: return planar(Y, 15, false, 1, 1);
    case 19: return planar(Y, 16, false, 1, 1);
    case 20: return planar(Y, 8, false, 1, 2);
    case 21: return planar(Y, 9, false, 1, 2);
    case 22: return planar(Y, 10, false, 1, 2);
    case 23: return planar(Y, 11, false, 1, 2);
    case 24: return planar(Y, 12, false, 1, 2);
    case 83: return planar(Y, 13, false, 1, 2);
    case 77: return planar(Y, 14, false, 1, 2);
    case 88: return planar(Y, 15, false, 1, 2);
    case 25: return planar(Y, 16, false, 1, 2);
    case 28: return planar(Y, 8, false, 2, 2);
    case 32: return planar(Y, 9, false, 2, 2);
    case 33: return planar(Y, 10, false, 2, 2);
    case 34: return planar(Y, 11, false, 2, 2);
    case 35: return planar(Y, 12, false, 2, 2);
    case 84: return planar(Y, 13, false, 2, 2);
    case 76: return planar(Y, 14, false, 2, 2);
    case 89: return planar(Y, 15, false, 2, 2);
    case 36: return planar(Y, 16, false, 2, 2);
    case 39: return planar(Y, 8, false, 2, 4);
    case 40: return planar(Y, 8, false, 1, 4);
    // Luma is halved horizontally as well, which is the pattern qlx_is_211 looks for; code 40 has
    // the same chroma divisors with full luma.
    case 41: return planar(Y, 8, false, 1, 4, 2);
    case 42: return planar(Y, 8, false, 4, 4);
    case 103: return planar(Y, 8, true, 1, 1);
    case 104: return planar(Y, 10, true, 1, 1);
    case 105: return planar(Y, 16, true, 1, 1);
    case 29: return semi(8, 2, 2, COMP_UV);
    case 30: return semi(8, 2, 2, COMP_VU);
    case 31: return semi(8, 1, 1, COMP_UV);
    case 37: case 98: case 107: return semi(10, 2, 2, COMP_UV);
    case 38: return semi(16, 2, 2, COMP_UV);
    case 26: case 99: case 108: return semi(10, 1, 2, COMP_UV);
    case 27: return semi(16, 1, 2, COMP_UV);
    case 43: case 44: case 67: return packed(R, 8, true, 4, 1, 1, 1);
    case 65: case 66: return packed(R, 10, true, 4, 1, 1, 1);
    case 71: case 72: return packed(R, 16, true, 8, 1, 1, 1);
    case 45: case 46: return packed(R, 8, false, 2, 1, 1, 1);
    case 47: case 48: return packed(R, 8, false, 3, 1, 1, 1);
    case 49: return packed(R, 8, false, 4, 1, 1, 1);
    case 70: return packed(R, 10, false, 4, 1, 1, 1);
    case 54: packed(R, 16, true, 16, 1, 1, 1); s.is_float = true; return true;
    case 50: return planar(R, 8, false, 1, 1);
    case 61: return planar(R, 9, false, 1, 1);
    case 62: return planar(R, 10, false, 1, 1);
    case 63: return planar(R, 11, false, 1, 1);
    case 64: return planar(R, 12, false, 1, 1);
    case 86: return planar(R, 13, false, 1, 1);
    case 73: return planar(R, 14, false, 1, 1);
    case 91: return planar(R, 15, false, 1, 1);
    case 51: return planar(R, 16, false, 1, 1);
    case 100: return planar(R, 8, true, 1, 1);
    case 101: return planar(R, 10, true, 1, 1);
    case 102: return planar(R, 16, true, 1, 1);
    case 55: return packed(X, 8, false, 3, 1, 1, 1);
    case 56: return packed(X, 12, false, 6, 1, 1, 1);
    case 57: return planar(X, 8, false, 1, 1);
    case 68: return planar(X, 9, false, 1, 1);
    case 58: return planar(X, 10, false, 1, 1);
    case 69: return planar(X, 11, false, 1, 1);
    case 59: return planar(X, 12, false, 1, 1);
    case 85: return planar(X, 13, false, 1, 1);
    case 75: return planar(X, 14, false, 1, 1);
    case 90: return planar(X, 15, false, 1, 1);
    case 60: return planar(X, 16, false, 1, 1);
    default: return false;
    }
}

uint32_t model_mask(int32_t model, bool alpha) {
    // Indexed by model in the same order as the planar component table. COMP_Y stands for luma and
    // for the Y of XYZ alike, so that bit alone does not tell the model.
    static const uint32_t m[3] = {(1u << COMP_Y) | (1u << COMP_U) | (1u << COMP_V),
                                  (1u << COMP_R) | (1u << COMP_G) | (1u << COMP_B),
                                  (1u << COMP_X) | (1u << COMP_Y) | (1u << COMP_Z)};
    return m[model] | (alpha ? 1u << COMP_A : 0u);
}

bool factors_are(const qlx_format_desc_t* d, int v0, int h0, int v, int h) {
    return d->factors[0][0] == v0 && d->factors[0][1] == h0 && d->factors[1][0] == v && d->factors[1][1] == h &&
           d->factors[2][0] == v && d->factors[2][1] == h;
}

}  // namespace

// Builds a description from explicit parts, so the components may differ in depth, which a Shape
// cannot express.
void qlx_describe_packed_format(qlx_format_desc_t* d, int32_t code, int32_t range, int32_t model,
                                int32_t interleaved, int32_t plane_count, const int32_t comp[4],
                                const uint8_t depth[4], const uint8_t factors[4][2],
                                const uint8_t bpp[4][2], const uint8_t align[4], const uint32_t masks[4],
                                int32_t group, uint8_t is_float) {
    // Wipes whatever d held before, so none of the argument arrays may point into d.
    std::memset(d, 0, sizeof *d);
    d->code = code;
    d->model = model;
    d->interleaved = interleaved;
    d->plane_count = plane_count;
    d->group = group;
    d->is_float = is_float;
    for (int i = 0; i < 4; ++i) {
        d->comp[i] = comp[i];
        d->masks[i] = masks[i];
        d->factors[i][0] = factors[i][0];
        d->factors[i][1] = factors[i][1];
        d->depth[i] = depth[i];
        d->bpp[i][0] = bpp[i][0];
        d->bpp[i][1] = bpp[i][1];
        d->align[i] = align[i];
    }
    // Has to follow the loop, because the limits are derived from the depths and the model just
    // stored.
    all_limits(d, range);
}

int32_t qlx_describe_format(qlx_format_desc_t* d, int32_t code, int32_t range) {
    Shape s;
    if (code < 0 || !shape_of(code, s)) {
        d->code = code;  // nothing else is written for a code without description
        return QLX_STATUS_INVALID_ARGUMENT;
    }
    int32_t comp[4];
    // The align value belongs to the first plane; the others get 0.
    uint8_t depth[4], factors[4][2], align[4] = {s.align, 0, 0, 0};
    uint32_t masks[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) comp[i] = s.comp[i];
    for (int i = 0; i < 3; ++i) {
        depth[i] = s.depth;
        factors[i][0] = s.factors[i][0];
        factors[i][1] = s.factors[i][1];
    }
    // Other functions here read a nonzero depth in slot 3 as the sign that a format has alpha.
    depth[3] = s.alpha ? s.depth : 0;
    factors[3][0] = factors[3][1] = 1;
    // Masks are set for planes that carry several components: a packed YUV plane with alpha gets
    // the Y, U, V and A bits, a chroma pair plane U and V. A plane with one component keeps 0.
    for (int i = 0; i < s.plane_count; ++i) {
        if (comp[i] == COMP_PACKED) masks[i] = model_mask(s.model, s.alpha);
        else if (comp[i] == COMP_UV || comp[i] == COMP_VU) masks[i] = (1u << COMP_U) | (1u << COMP_V);
    }
    // Packed 4:1:1, 2:1:1 and the 6-bit layout go through the explicit form.
    qlx_describe_packed_format(d, code, range, s.model, s.interleaved, s.plane_count, comp, depth, factors, s.bpp,
                               align, masks, s.group, s.is_float ? 1 : 0);
    return QLX_STATUS_OK;
}

// Gives the nominal levels for three depths without needing a format. Each depth goes through slot
// 0 of a scratch description, so the results agree with slot_limits: YUV at 10 bits yields black
// 64, 64, 64 and white 940, 960, 960.
void qlx_short_range_limits(int32_t black[3], int32_t white[3], int rgb, int d0, int d1, int d2) {
    const int dep[3] = {d0, d1, d2};
    for (int i = 0; i < 3; ++i) {
        qlx_format_desc_t t;
        std::memset(&t, 0, sizeof t);
        t.depth[0] = uint8_t(dep[i]);
        slot_limits(&t, 0, SHORT, !rgb && i > 0, false);
        black[i] = t.black[0];
        white[i] = t.white[0];
    }
}

// Recomputes limits in place for one plane, or for every plane when index is negative. The index
// counts planes, not slots: on a format with a chroma pair plane, index 1 updates slots 1 and 2
// together.
void qlx_set_range_limits(qlx_format_desc_t* d, int32_t range, int32_t index) {
    auto one = [&](int j) {
        if (j < 0 || j > 3) return;
        const int32_t c = j < d->plane_count ? d->comp[j] : COMP_NONE;
        if (c == COMP_PACKED) {
            // One plane holding every component: each slot by its role.
            for (int s = 0; s < 4; ++s)
                slot_limits(d, s, range, d->model == QLX_MODEL_YUV && (s == 1 || s == 2), s == 3);
        } else if (c == COMP_UV || c == COMP_VU) {
            slot_limits(d, 1, range, true, false);
            slot_limits(d, 2, range, true, false);
        } else {
            // With one component to a plane, plane and slot numbers agree. The chroma flag comes
            // from the component itself, so the order of V and U does not matter.
            slot_limits(d, j, range, is_chroma_comp(c), c == COMP_A || j == 3);
        }
    };
    if (index < 0) {
        for (int j = 0; j < d->plane_count && j < 4; ++j) one(j);
    } else {
        one(index);
    }
}

int qlx_range_class_differs(const qlx_format_desc_t* a, const qlx_format_desc_t* b) {
    for (int s = 0; s < 4; ++s) {
        // A slot missing on either side is skipped, so alpha in just one of the formats makes no
        // difference.
        if (a->depth[s] == 0 || b->depth[s] == 0) continue;
        // The top is judged against each format's own depth, so 255 at 8 bits and 1023 at 10 bits
        // both count as full.
        const bool fa = a->clip_max[s] == int32_t((1u << a->depth[s]) - 1);
        const bool fb = b->clip_max[s] == int32_t((1u << b->depth[s]) - 1);
        if (fa != fb || a->clip_min[s] != b->clip_min[s]) return 1;
    }
    return 0;
}

// Alpha formats exist for fewer depths than the plain ones, so several codes share a twin: W409
// joins W410, and W411 to W415 join W416. A code without a twin here, including the XYZ ones,
// comes back unchanged.
int32_t qlx_alpha_twin(int32_t code) {
    switch (code) {
    case QLX_FORMAT_YV24: return QLX_FORMAT_PLYUVA8;
    case QLX_FORMAT_W409: case QLX_FORMAT_W410: return QLX_FORMAT_PLYUVA10;
    case QLX_FORMAT_W411: case QLX_FORMAT_W412: case QLX_FORMAT_W413: case QLX_FORMAT_W414:
    case QLX_FORMAT_W415: case QLX_FORMAT_W416: return QLX_FORMAT_PLYUVA16;
    case QLX_FORMAT_R24P: return QLX_FORMAT_PLRGBA8;
    case QLX_FORMAT_R27P: case QLX_FORMAT_R30P: return QLX_FORMAT_PLRGBA10;
    case QLX_FORMAT_R48P: return QLX_FORMAT_PLRGBA16;
    default: return code;
    }
}

// Finds the code that matches a description's depth, subsampling, model and alpha. Some packed
// layouts get a packed code instead of a planar one, and a combination without a match gives
// QLX_FORMAT_UNKNOWN.
int32_t qlx_planar_twin_code(const qlx_format_desc_t* d) {
    const int dep = d->depth[0];
    const bool inter = d->interleaved != 0;
    const bool alpha = d->depth[3] != 0;
    // These layouts may mix depths, such as 5, 6, 5, so they must be handled before the test for
    // equal depths below, which would reject them.
    if (inter && qlx_is_444(d) && dep == 5) {
        if (d->depth[1] == 5 && d->depth[2] == 5) return QLX_FORMAT_R555;
        if (d->depth[1] == 6 && d->depth[2] == 5) return QLX_FORMAT_R565;
        if (d->depth[1] == 6 && d->depth[2] == 6) return QLX_FORMAT_CLJR;
        return QLX_FORMAT_UNKNOWN;
    }
    if (d->depth[1] != dep || d->depth[2] != dep) return QLX_FORMAT_UNKNOWN;
    auto with_alpha = [&](int32_t c) { return alpha ? qlx_alpha_twin(c) : c; };
    if (dep == 8) {
        if (qlx_is_211(d)) return inter ? QLX_FORMAT_Y211 : QLX_FORMAT_211P;
        if (qlx_is_410(d)) return inter ? QLX_FORMAT_UNKNOWN : QLX_FORMAT_410P;
        if (qlx_is_411(d)) return inter ? QLX_FORMAT_Y41P : QLX_FORMAT_411P;
        // Interleaved input is accepted here, so 8-bit 4:2:0 with a chroma pair plane is answered
        // with YV12.
        if (qlx_is_420(d)) return QLX_FORMAT_YV12;
        if (qlx_is_422(d)) return inter ? QLX_FORMAT_UNKNOWN : QLX_FORMAT_YV16;
        if (qlx_is_444(d) && !inter) {
            static const int32_t by_model[3] = {QLX_FORMAT_YV24, QLX_FORMAT_R24P, QLX_FORMAT_PLXYZ8};
            if (d->model < 0 || d->model > 2) return QLX_FORMAT_UNKNOWN;
            return with_alpha(by_model[d->model]);
        }
        return QLX_FORMAT_UNKNOWN;
    }
    if (dep < 9 || dep > 16 || inter) return QLX_FORMAT_UNKNOWN;
    const int k = dep - 9;
    // Each table is indexed by depth - 9 and must agree with the cases in shape_of: w0 is 4:2:0,
    // w2 4:2:2, w4 YUV 4:4:4, rp RGB and xp XYZ. A 10-bit 4:2:0 description gives k = 1 and code
    // 33.
    static const int32_t w0[8] = {32, 33, 34, 35, 84, 76, 89, 36};
    static const int32_t w2[8] = {21, 22, 23, 24, 83, 77, 88, 25};
    static const int32_t w4[8] = {15, 16, 17, 18, 82, 74, 87, 19};
    static const int32_t rp[8] = {61, 62, 63, 64, 86, 73, 91, 51};
    static const int32_t xp[8] = {68, 58, 69, 59, 85, 75, 90, 60};
    if (qlx_is_420(d)) return w0[k];
    if (qlx_is_422(d)) return w2[k];
    if (qlx_is_444(d)) {
        if (d->model == QLX_MODEL_YUV) return with_alpha(w4[k]);
        if (d->model == QLX_MODEL_RGB) return with_alpha(rp[k]);
        if (d->model == QLX_MODEL_XYZ) return with_alpha(xp[k]);
    }
    return QLX_FORMAT_UNKNOWN;
}

// The four numbers are the vertical and horizontal divisors of luma, then of chroma, and both
// chroma slots must match. The model is not checked, so RGB and XYZ formats also count as 4:4:4.
// The tests exclude one another, and a 4 by 4 chroma divisor, as in code 42, satisfies none of
// them.
bool qlx_is_444(const qlx_format_desc_t* d) { return factors_are(d, 1, 1, 1, 1); }
bool qlx_is_422(const qlx_format_desc_t* d) { return factors_are(d, 1, 1, 1, 2); }
bool qlx_is_420(const qlx_format_desc_t* d) { return factors_are(d, 1, 1, 2, 2); }
bool qlx_is_411(const qlx_format_desc_t* d) { return factors_are(d, 1, 1, 1, 4); }
bool qlx_is_410(const qlx_format_desc_t* d) { return factors_are(d, 1, 1, 2, 4); }
bool qlx_is_211(const qlx_format_desc_t* d) { return factors_are(d, 1, 2, 1, 4); }

}  // namespace qlx
