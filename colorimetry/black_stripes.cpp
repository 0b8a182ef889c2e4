/*
 * Checks the four black stripe counts of a configuration against a target frame, builds the black
 * byte pattern of a plane, and either paints the stripes or merely crops the frame record to the
 * picture inside them. The check comes first and may rewrite the counts in the configuration;
 * painting and cropping then read those counts and share one routine, so both arrive at the same
 * active area. Either one moves the plane pointers and shrinks the size in the frame record
 * itself, so a second call on the same record would crop it again.
 */
#include "colorimetry/black_stripes.h"

#include <cstring>

#include "core/planning/format_registry.h"

namespace qlx {

const char* qlx_fourcc_name(uint32_t fc) {
    const qlx_color_space_base_info_s* row = qlx_find_descriptor(fc);
    return row ? row->name : nullptr;
}

// The 0 for an unknown FOURCC matters to the stripe check, which takes it as "unknown format" and
// stops before using it as a divisor.
uint32_t qlx_fourcc_granularity(uint32_t fc) {
    const qlx_color_space_base_info_s* row = qlx_find_descriptor(fc);
    return row ? row->h_granularity : 0;
}

namespace {

// The FOURCC of the first descriptor row whose name or (non-empty)
// alternative name equals `name`; 0 when there is none.
uint32_t first_row_named(const char* name) {
    // Rows are scanned in index order, so when several rows share a name the lowest index decides
    // the FOURCC.
    for (int i = 0; i < kDescriptorRows; ++i) {
        const qlx_color_space_base_info_s& r = qlx_descriptor_row(i);
        if (std::strncmp(r.name, name, sizeof r.name) == 0 ||
            (r.alt_name[0] != '\0' && std::strncmp(r.alt_name, name, sizeof r.alt_name) == 0))
            return r.fourcc;
    }
    return 0;
}

}  // namespace

// Works on local copies of the counts and writes all four back after each adjustment. A later
// failure therefore leaves earlier adjustments in the configuration. Without `adjust` the
// configuration is never written and the first broken rule ends the check.
int32_t qlx_check_black_stripes(const qlx_msg_ctx_t* ctx, qlx_config_s* cfg, const qlx_frame_s* target,
                                bool adjust) {
    if (!ctx || !cfg || !target) return QLX_STATUS_NOT_SUPPORTED;
    int32_t result = QLX_STATUS_OK;
    // The casts keep the bits, so -1 becomes 4294967295 and fails the sum test below instead of
    // passing as a small count.
    uint32_t L = uint32_t(cfg->black_stripe_left), R = uint32_t(cfg->black_stripe_right);
    uint32_t T = uint32_t(cfg->black_stripe_top), B = uint32_t(cfg->black_stripe_bottom);
    const uint32_t W = target->width, H = target->height;
    const int32_t code = target->format;
    const bool v210 = code == QLX_FORMAT_V210;
    auto store = [&] {
        cfg->black_stripe_left = int32_t(L);
        cfg->black_stripe_right = int32_t(R);
        cfg->black_stripe_top = int32_t(T);
        cfg->black_stripe_bottom = int32_t(B);
    };

    // Sums in 64 bits: a negative count is a huge one and never fits.
    if (uint64_t(W) <= uint64_t(L) + uint64_t(R)) {
        // Equality is refused too, because no active column would remain: a width of 1920 with 960
        // on each side ends here.
        QLX_ERROR(ctx, "Frame width less than sum of left and right black stripes.");
        if (!adjust) return QLX_STATUS_INVALID_ARGUMENT;
        QLX_WARNING(ctx, "Left and right black stripes were disabled.");
        // Both counts of the pair are dropped, since the sum does not tell which of them is too
        // large. The other pair keeps its values.
        L = R = 0;
        store();
        result = QLX_STATUS_ADJUSTED;
    }
    if (uint64_t(H) <= uint64_t(T) + uint64_t(B)) {
        QLX_ERROR(ctx, "Frame height less than sum of top and bottom black stripes.");
        if (!adjust) return QLX_STATUS_INVALID_ARGUMENT;
        QLX_WARNING(ctx, "Top and bottom black stripes were disabled.");
        T = B = 0;
        store();
        result = QLX_STATUS_ADJUSTED;
    }
    const uint32_t g = qlx_fourcc_granularity(qlx_format_to_fourcc(code));
    // Must come before the step checks, where g is the divisor of a remainder.
    if (g == 0) {
        QLX_ERROR(ctx, "FOURCC is unknown.");
        return QLX_STATUS_INVALID_ARGUMENT;
    }
    // A count off its step: the error, then (adjusting) the count rounded
    // down with its warning.  False when the check must fail.
    auto multiple_of = [&](uint32_t& count, uint32_t step, const char* side) {
        if (count % step == 0) return true;
        QLX_ERROR(ctx, "%s black stripes count should be a multiply of %d.", side, int32_t(step));
        if (!adjust) return false;
        QLX_WARNING(ctx, "%s black stripes count was adjusted from %d to %d.", side, int32_t(count),
                    int32_t(count - count % step));
        // Rounding down only widens the active area, so the sum tests above still hold afterwards.
        // With a step of 48 a count of 100 leaves remainder 4 and becomes 96.
        count -= count % step;
        store();
        result = QLX_STATUS_ADJUSTED;
        return true;
    };
    // The left stripe decides where the active picture starts, so v210 needs a whole 48-pixel
    // block here, whatever the granularity column says.
    const uint32_t sl = v210 ? 48 : g;
    if (!multiple_of(L, sl, "Left")) return QLX_STATUS_INVALID_ARGUMENT;
    // The right edge of the active picture must also end a 48-pixel block. For a width of 1920, R
    // = 48 leaves 1872 = 39 * 48 and passes, while R = 2 leaves 1918 and fails. This rule fails
    // even when adjusting is allowed.
    if (v210 && (W - R) % 48 != 0) {
        QLX_ERROR(ctx, "Visible frame width must be multiple of %d for v210 colorspace.", 48);
        return QLX_STATUS_INVALID_ARGUMENT;
    }
    const uint32_t sr = v210 ? 2 : g;
    if (!multiple_of(R, sr, "Right")) return QLX_STATUS_INVALID_ARGUMENT;
    // Top and bottom must cover whole rows of the subsampled planes: with a factor of 2, a count
    // of 3 would split a chroma row and is rounded to 2.
    const uint32_t v = uint32_t(qlx_format_v_subsampling(code));
    if (!multiple_of(T, v, "Top")) return QLX_STATUS_INVALID_ARGUMENT;
    if (!multiple_of(B, v, "Bottom")) return QLX_STATUS_INVALID_ARGUMENT;

    // Goes from format to name and back to the first row of that name, so the size rules applied
    // are those of that row. A format without a descriptor gives FOURCC 0.
    const qlx_color_space_base_info_s* own = qlx_format_descriptor(code);
    const uint32_t fc = own ? first_row_named(own->name) : 0;
    const char* name = qlx_fourcc_name(fc);
    uint32_t Wv = W - R - L, Hv = H - B - T;
    // Zero from the size check means the active area is acceptable. `result` is returned, not OK,
    // so that earlier adjustments are still reported.
    if (!qlx_check_frame_size(Wv, Hv, fc)) return result;
    QLX_ERROR(ctx, "Image width and height are %d and %d, which is not unacceptable for %s.", int32_t(Wv),
              int32_t(Hv), name ? name : "");
    if (!adjust) return QLX_STATUS_INVALID_ARGUMENT;
    QLX_WARNING(ctx, "Trying to resolve with frame black stripes adjustment.");
    // One step off a stripe, reported as the count checks report it.
    auto step_off = [&](uint32_t& count, uint32_t step, const char* side) {
        const uint32_t nc = count >= step ? count - step : 0;
        QLX_WARNING(ctx, "%s black stripes count was adjusted from %d to %d.", side, int32_t(count), int32_t(nc));
        count = nc;
    };
    if (Wv == 0) {
        if (R != 0) step_off(R, sr, "Right");
        else if (L != 0) step_off(L, sl, "Left");
    }
    if (Hv == 0) {
        if (B != 0) step_off(B, v, "Bottom");
        else if (T != 0) step_off(T, v, "Top");
    }
    store();
    Wv = W - R - L;
    Hv = H - B - T;
    if (qlx_check_frame_size(Wv, Hv, fc)) {
        QLX_ERROR(ctx, "Black stripes adjustment failed.");
        return QLX_STATUS_INVALID_ARGUMENT;
    }
    return QLX_STATUS_ADJUSTED;
}

// ---- patterns -------------------------------------------------------------

namespace {

// Appends bytes to the caller's buffer and counts them in n. There is no bounds check, so each
// format must stay within the 12 bytes of qlx_black_pattern; Y41P uses all of them.
struct Pattern {
    uint8_t* out;
    int n = 0;
    // Keeps the low 8 bits only, so callers may pass a wider code.
    void byte(uint32_t b) { out[n++] = uint8_t(b); }
    void le16(uint32_t w) {
        byte(w & 0xFF);
        byte((w >> 8) & 0xFF);
    }
    void le32(uint32_t w) {
        le16(w & 0xFFFF);
        le16(w >> 16);
    }
    void be32(uint32_t w) {
        byte(w >> 24);
        byte((w >> 16) & 0xFF);
        byte((w >> 8) & 0xFF);
        byte(w & 0xFF);
    }
    // One sample of `bytes` bytes, little-endian.
    void sample(uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) byte((value >> (8 * i)) & 0xFF);
    }
};

}  // namespace

void qlx_black_pattern(uint8_t out[12], int* length, int plane, const qlx_format_desc_t* d) {
    Pattern p{out};
    // Clamped so that an odd plane number still indexes the four-entry tables. Most packed formats
    // below ignore the plane altogether.
    const int slot = plane < 0 ? 0 : (plane > 3 ? 3 : plane);
    const uint32_t a = uint32_t(d->black[slot]);
    switch (d->code) {
    case QLX_FORMAT_VUYA: p.byte(0x80); p.byte(0x80); p.byte(a); p.byte(0xFF); break;
    case QLX_FORMAT_AYUV: p.byte(0xFF); p.byte(a); p.byte(0x80); p.byte(0x80); break;
    // Chroma sits at the 10-bit middle, 512, with the two top bits set for alpha. With a = 64 the
    // word is 0xE0010200, stored as 00 02 01 E0.
    case QLX_FORMAT_Y410: p.le32(512u | (a << 10) | (512u << 20) | (3u << 30)); break;
    case QLX_FORMAT_Y416: p.le16(0x8000); p.le16(a); p.le16(0x8000); p.le16(0xFFFF); break;
    case QLX_FORMAT_UYVY:
    case QLX_FORMAT_VYUY: p.byte(0x80); p.byte(a); p.byte(0x80); p.byte(a); break;
    case QLX_FORMAT_YUY2:
    case QLX_FORMAT_YVYU:
    case QLX_FORMAT_Y211: p.byte(a); p.byte(0x80); p.byte(a); p.byte(0x80); break;
    // 10-bit codes occupy the upper bits of a 16-bit word: a = 64 becomes 0x1000, and the chroma
    // middle 512 becomes 0x8000.
    case QLX_FORMAT_Y210: p.le16(a << 6); p.le16(0x8000); p.le16(a << 6); p.le16(0x8000); break;
    case QLX_FORMAT_Y216: p.le16(a); p.le16(0x8000); p.le16(a); p.le16(0x8000); break;
    case QLX_FORMAT_V210:
        // Two words are enough: chroma, luma, chroma and then luma, chroma, luma. Repeated twice
        // they fill one 16-byte group of six pixels.
        p.le32(512u | (a << 10) | (512u << 20));
        p.le32(a | (512u << 10) | (a << 20));
        break;
    case QLX_FORMAT_Y41P:
        // Eight bytes alternate chroma and luma, then four more are luma only, giving the 12-byte
        // group its eight luma samples.
        for (int i = 0; i < 4; ++i) {
            p.byte(0x80);
            p.byte(a);
        }
        for (int i = 0; i < 4; ++i) p.byte(a);
        break;
    case QLX_FORMAT_CLJR: {
        // Luma is cut from 8 to 5 bits, so a = 16 gives 2 in each of the four luma fields; the
        // chroma middle is 32 in 6 bits.
        const uint32_t e = a >> 3;
        p.le32(32u | (32u << 6) | (e << 12) | (e << 17) | (e << 22) | (e << 27));
        break;
    }
    case QLX_FORMAT_P210:
    case QLX_FORMAT_P010:
        // The pattern depends on the plane here: one luma word for plane 0, a pair of chroma words
        // for the other.
        if (plane == 0) {
            p.le16(a << 6);
        } else {
            p.le16(0x8000);
            p.le16(0x8000);
        }
        break;
    case QLX_FORMAT_R555: {
        const uint32_t e = a >> 3;
        p.le16(e | (e << 5) | (e << 10));
        break;
    }
    case QLX_FORMAT_R565: {
        const uint32_t e = a >> 3;
        // Green has 6 bits, so it drops two bits of the code where red and blue drop three.
        p.le16(e | ((a >> 2) << 5) | (e << 11));
        break;
    }
    case QLX_FORMAT_AR10:
    // The three colour fields hold the same code, so one pattern serves both channel orders.
    case QLX_FORMAT_AB10: p.le32(3u | (a << 2) | (a << 12) | (a << 22)); break;
    // The same field positions as above, but with the two low bits clear and the most significant
    // byte first.
    case QLX_FORMAT_DPX10: p.be32((a << 2) | (a << 12) | (a << 22)); break;
    case QLX_FORMAT_B64A:
        // Alpha leads, and the colour samples follow with their high byte first, unlike the
        // little-endian A64L case.
        p.le16(0xFFFF);
        for (int i = 0; i < 3; ++i) {
            p.byte((a >> 8) & 0xFF);
            p.byte(a & 0xFF);
        }
        break;
    case QLX_FORMAT_A64L: p.le16(a); p.le16(a); p.le16(a); p.le16(0xFFFF); break;
    case QLX_FORMAT_V216: p.le16(0x8000); p.le16(a); p.le16(0x8000); p.le16(a); break;
    // Formats with plain samples: the depth is rounded up to whole bytes, so 10 bits take 2.
    // Chroma gets half scale, for example 1 << 9 = 512 stored as 00 02, and an interleaved chroma
    // plane gets it twice. Anything else, including a plane outside the format, gets the black
    // code.
    default: {
        const int depth = d->depth[slot];
        const int bytes = (depth + 7) / 8;
        const int32_t comp = plane < d->plane_count && plane >= 0 ? d->comp[plane] : COMP_NONE;
        // The test keeps a depth of 0 from shifting by a negative amount.
        const uint32_t mid = depth > 0 ? 1u << (depth - 1) : 0;
        if (comp == COMP_U || comp == COMP_V) {
            p.sample(mid, bytes);
        } else if (comp == COMP_UV || comp == COMP_VU) {
            p.sample(mid, bytes);
            p.sample(mid, bytes);
        } else {
            p.sample(a, bytes);
        }
        break;
    }
    }
    *length = p.n;
}

// ---- painter --------------------------------------------------------------

namespace {

void fill_pattern(uint8_t* dst, size_t len, const uint8_t* pat, int n) {
    if (n == 1) {
        std::memset(dst, pat[0], len);
        return;
    }
    // The pattern starts afresh at dst, so dst must be the first byte of a pixel group. A length
    // that is no multiple of n just cuts the last repeat. n must not be 0.
    for (size_t k = 0; k < len; ++k) dst[k] = pat[k % size_t(n)];
}

}  // namespace

namespace {

// The active area of `f` inside the stripes, and the stripes themselves when
// `paint` is set.
void stripes(const qlx_config_s* cfg, const qlx_format_desc_t* d, qlx_frame_s* f, bool paint) {
    const uint64_t L = uint32_t(cfg->black_stripe_left), R = uint32_t(cfg->black_stripe_right);
    const uint64_t T = uint32_t(cfg->black_stripe_top), B = uint32_t(cfg->black_stripe_bottom);
    const uint64_t W = f->width, H = f->height;
    // The counts have passed the check; refuse anything else rather than
    // write outside the planes.
    if (L + R >= W || T + B >= H) return;
    const int planes = d->plane_count < 4 ? d->plane_count : 4;
    for (int i = 0; i < planes; ++i) {
        uint8_t* const D = static_cast<uint8_t*>(f->planes[i]);
        const int64_t P = f->pitches[i];
        const int64_t absP = P < 0 ? -P : P;
        const uint64_t bytes = d->bpp[i][0], samples = d->bpp[i][1];
        // A zero factor counts as 1. Index 1 is horizontal and index 0 vertical.
        const uint64_t h = d->factors[i][1] ? d->factors[i][1] : 1, v = d->factors[i][0] ? d->factors[i][0] : 1;
        const uint64_t unit = samples * h;  // frame pixels per group of `bytes`
        // A skipped plane keeps its pointer, while the frame's width and height still shrink
        // below.
        if (D == nullptr || bytes == 0 || unit == 0) continue;
        // Counts are in frame rows and are scaled to plane rows: with v = 2, a height of 1080 and
        // T = 20 give 540 rows, of which 10 are on top.
        const uint64_t rows = H / v, top = T / v, bottom = B / v;
        if (!paint) {
            f->planes[i] = D + int64_t(L * bytes / unit) + int64_t(top) * P;
            continue;
        }
        // Byte offset of a pixel column, and the bytes of a run of pixels
        // rounded up to whole groups (exact for every count the check lets
        // through, except a v210 right stripe or width that ends inside a
        // group, whose group is completed).
        auto offset_of = [&](uint64_t px) { return px * bytes / unit; };
        auto span_of = [&](uint64_t px) { return (px + unit - 1) / unit * bytes; };
        // The signed multiplication lets a negative pitch walk upwards in memory from row 0.
        auto row = [&](uint64_t r) { return D + int64_t(r) * P; };
        uint8_t pat[12];
        int n = 0;
        qlx_black_pattern(pat, &n, i, d);

        if ((T != 0 || B != 0) && n > 0) {
            // Capped at the pitch, so a span rounded up to whole groups cannot run into the next
            // row. It also keeps the source and target of the row copies below apart, as memcpy
            // requires.
            const uint64_t C = span_of(W) < uint64_t(absP) ? span_of(W) : uint64_t(absP);
            // One row is filled byte by byte and serves as the model for the rest: row 0 when
            // there is a top stripe, otherwise the first row of the bottom stripe.
            const uint64_t first = T != 0 ? 0 : rows - bottom;
            uint8_t* F = row(first);
            fill_pattern(F, C, pat, n);
            if (T != 0) {
                for (uint64_t r = 1; r < top; ++r) std::memcpy(row(r), F, C);
                for (uint64_t r = rows - bottom; r < rows; ++r) std::memcpy(row(r), F, C);
            } else {
                for (uint64_t r = first + 1; r < rows; ++r) std::memcpy(row(r), F, C);
            }
        }
        // Only active rows get side stripes; the corners were already covered by the full-width
        // rows above.
        if ((L != 0 || R != 0) && n > 0 && rows > top + bottom) {
            const uint64_t a0 = top, a1 = rows - bottom;  // active rows [a0, a1)
            if (L != 0) {
                const uint64_t Lb = span_of(L) < uint64_t(absP) ? span_of(L) : uint64_t(absP);
                uint8_t* first = row(a0);
                fill_pattern(first, Lb, pat, n);
                for (uint64_t r = a0 + 1; r < a1; ++r) std::memcpy(row(r), first, Lb);
            }
            if (R != 0) {
                const uint64_t start = offset_of(W - R);
                // Tested before the subtraction below, which would wrap around if the start lay
                // beyond the pitch.
                if (start < uint64_t(absP)) {
                    uint64_t Rb = span_of(R);
                    if (Rb > uint64_t(absP) - start) Rb = uint64_t(absP) - start;
                    uint8_t* first = row(a0) + start;
                    // The pattern begins at the stripe's own start, which works because the check
                    // places W - R on a group boundary.
                    fill_pattern(first, Rb, pat, n);
                    for (uint64_t r = a0 + 1; r < a1; ++r) std::memcpy(row(r) + start, first, Rb);
                }
            }
        }
        f->planes[i] = D + int64_t(offset_of(L)) + int64_t(top) * P;
    }
    // Done after the loop, since every plane is measured from the full frame size.
    f->width = uint32_t(W - L - R);
    f->height = uint32_t(H - T - B);
}

}  // namespace

void qlx_fill_black_stripes(const qlx_config_s* cfg, const qlx_format_desc_t* d, qlx_frame_s* f) {
    stripes(cfg, d, f, true);
}

void qlx_black_stripes_active_area(const qlx_config_s* cfg, const qlx_format_desc_t* d, qlx_frame_s* f) {
    stripes(cfg, d, f, false);
}

}  // namespace qlx
