/*
 * Turns one conversion request into a linear list of stages, each with the description of the
 * picture it leaves and the planes it reads and writes. Planner::run() resets the route, lets
 * decide() compare source, target and settings into a mask of operations, and lets emit() walk a
 * fixed sequence of steps over that mask. The picture's state travels through route_.descs: cur()
 * is the input of the next stage, and a push writes the output description one slot further before
 * count_ advances. Colour stages depend on the kernel grid, so a missing entry means a detour
 * through a planar format or a refusal. On failure the stage list is emptied and its count set to
 * zero.
 */
#include "core/planning/route_planner.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "colorimetry/hdr_kind.h"
#include "core/planning/copy_kernels.h"
#include "core/planning/format_registry.h"

namespace qlx {
namespace {

// Operations that need the picture in a planar layout.
constexpr uint32_t kPlanarOps = PLAN_OP_COLORIMETRY | PLAN_OP_BRIGHTNESS | PLAN_OP_SHARPNESS | PLAN_OP_OVERLAY |
                                PLAN_OP_SCALE | PLAN_OP_DEINTERLACE | PLAN_OP_HDR | PLAN_OP_DEPTH | PLAN_OP_CHROMA;
// Operations that need the picture in YUV.
constexpr uint32_t kLumaOps = PLAN_OP_BRIGHTNESS | PLAN_OP_SHARPNESS | PLAN_OP_OVERLAY | PLAN_OP_HDR;

// Pins both groups to their bit values, so a change to the enum or to a group has to be confirmed
// here. REORDER, DIRECT, MODEL_ONLY and COPY lie outside kPlanarOps: they do not by themselves
// force an interleaved picture through a planar step.
static_assert(kPlanarOps == 0x387e && kLumaOps == 0x81c, "operation groups");

// The row is the input code and the column the output code. A missing table or a code outside the
// grid gives null, so callers may pass any code without testing it first.
const qlx_kernel_entry_t* grid_entry(const qlx_kernel_entry_t* table, int32_t in, int32_t out) {
    if (!table || in < 0 || out < 0 || in >= QLX_GRID_SIZE || out >= QLX_GRID_SIZE) return nullptr;
    return &table[in * QLX_GRID_SIZE + out];
}

bool grid_filled(const qlx_kernel_entry_t* table, int32_t in, int32_t out) {
    const qlx_kernel_entry_t* e = grid_entry(table, in, out);
    return e && e->present;
}

bool has_alpha(const qlx_format_desc_t& d) { return d.depth[3] != 0; }

// Position of a component across models: Y, R, X first; V, G, CIE Y
// second; U, B, Z third; alpha fourth.  -1 for anything else.
int position(int32_t model, int32_t comp) {
    // Alpha is tested before the model because it has the same place in all of them. The model is
    // needed for the rest: COMP_Y is the first component in YUV but the second in XYZ.
    if (comp == COMP_A) return 3;
    switch (model) {
    case QLX_MODEL_YUV:
        return comp == COMP_Y ? 0 : comp == COMP_V ? 1 : comp == COMP_U ? 2 : -1;
    case QLX_MODEL_RGB:
        return comp == COMP_R ? 0 : comp == COMP_G ? 1 : comp == COMP_B ? 2 : -1;
    case QLX_MODEL_XYZ:
        return comp == COMP_X ? 0 : comp == COMP_Y ? 1 : comp == COMP_Z ? 2 : -1;
    default:
        return -1;
    }
}

// The plane that holds several components, or -1.
int interleaved_plane(const qlx_format_desc_t& d) {
    // Also gives -1 when every plane holds a single component, which qlx_map_color_planes turns
    // into plane 0 for a format flagged as interleaved.
    for (int j = 0; j < d.plane_count && j < 4; ++j)
        if (d.comp[j] == COMP_PACKED || d.comp[j] == COMP_UV || d.comp[j] == COMP_VU) return j;
    return -1;
}

// The plane of a planar description holding the component at `pos`, or -1.
int plane_at(const qlx_format_desc_t& d, int pos) {
    // Planes with several components never match, since position() returns -1 for the packed and
    // chroma-pair markers.
    for (int j = 0; j < d.plane_count && j < 4; ++j)
        if (position(d.model, d.comp[j]) == pos) return j;
    return -1;
}

// Whether the multi-component plane `ip` of `d` holds the component at `pos`.
bool plane_holds(const qlx_format_desc_t& d, int ip, int pos) {
    // Bit b of a plane's mask stands for component number b, so each set bit can go straight to
    // position() under the description's own model.
    const uint32_t m = d.masks[ip];
    for (int b = 0; b < 32; ++b)
        if ((m >> b) & 1u)
            if (position(d.model, b) == pos) return true;
    return false;
}

// Planes of the planar side `p` that correspond to the components of the
// multi-component plane `ip` of the interleaved side `il`, in the order the
// kernel takes them.
int list_counterparts(int32_t map[4], const qlx_format_desc_t& p, const qlx_format_desc_t& il, int ip) {
    // Only the found planes are written, packed from slot 0, and the rest of the map is left
    // alone. The caller must therefore have filled it with -1 beforehand, as qlx_map_color_planes
    // does.
    int n = 0;
    const int32_t c = il.comp[ip];
    if (c == COMP_UV || c == COMP_VU) {
        // Chroma in the order it is stored: U first for UV, V first for VU.
        const int first = plane_at(p, c == COMP_UV ? 2 : 1);
        const int second = plane_at(p, c == COMP_UV ? 1 : 2);
        if (first >= 0) map[n++] = first;
        if (second >= 0) map[n++] = second;
        return n;
    }
    // For a packed plane the order is that of the planar side's own planes. A component the packed
    // plane lacks, such as alpha, is skipped and leaves no gap in the list.
    for (int j = 0; j < p.plane_count && j < 4; ++j) {
        const int pos = position(p.model, p.comp[j]);
        if (pos >= 0 && plane_holds(il, ip, pos)) map[n++] = j;
    }
    return n;
}

// Slots beyond the list become -1, meaning no plane, because 0 is a valid plane index. The list
// may hold at most four entries.
void set_map(int32_t map[4], std::initializer_list<int32_t> planes) {
    for (int i = 0; i < 4; ++i) map[i] = -1;
    int i = 0;
    for (int32_t p : planes) map[i++] = p;
}

void clear_absent_limits(qlx_format_desc_t& d) {
    for (int s = 0; s < 4; ++s)
        if (d.depth[s] == 0) d.black[s] = d.white[s] = d.clip_min[s] = d.clip_max[s] = 0;
}

// Takes the layout of `chosen` onto `d`, keeping its factors and sizes, and
// recomputes the limits of every component in `range`.
void take_layout(qlx_format_desc_t& d, const qlx_format_desc_t& chosen, int32_t range) {
    // The factors and sizes stay because the picture may already have been resampled when its
    // layout changes. Only the low byte of group comes from the chosen format; the higher bits
    // remain those of the picture.
    d.code = chosen.code;
    d.model = chosen.model;
    d.interleaved = chosen.interleaved;
    std::memcpy(d.comp, chosen.comp, sizeof d.comp);
    d.plane_count = chosen.plane_count;
    d.group = (d.group & ~0xFF) | (chosen.group & 0xFF);
    std::memcpy(d.masks, chosen.masks, sizeof d.masks);
    std::memcpy(d.depth, chosen.depth, sizeof d.depth);
    std::memcpy(d.bpp, chosen.bpp, sizeof d.bpp);
    std::memcpy(d.align, chosen.align, sizeof d.align);
    d.is_float = chosen.is_float;
    // Must follow the copies of layout and depth, so that the limits are set on the new layout.
    // Slots without a component are then zeroed again.
    qlx_set_range_limits(&d, range, -1);
    clear_absent_limits(d);
}

// Transfer characteristics are left out on purpose of this test: decide() judges them separately
// through the HDR conversion kind.
bool colorimetry_differs(const qlx_colorimetry_s& a, const qlx_colorimetry_s& b) {
    // Kb counts as well as Kr: two custom matrices may differ in Kb alone.
    return a.color_primaries != b.color_primaries || a.red_x != b.red_x || a.red_y != b.red_y ||
           a.green_x != b.green_x || a.green_y != b.green_y || a.blue_x != b.blue_x || a.blue_y != b.blue_y ||
           a.white_x != b.white_x || a.white_y != b.white_y || a.matrix_coefficients != b.matrix_coefficients ||
           a.kyr != b.kyr || a.kyb != b.kyb;
}

// The planar 4:4:4 format of a model at a depth class (8..16).
int32_t planar_444(int32_t model, int c, bool alpha) {
    static const int32_t yuv[9] = {QLX_FORMAT_YV24, QLX_FORMAT_W409, QLX_FORMAT_W410, QLX_FORMAT_W411, QLX_FORMAT_W412,
                                   QLX_FORMAT_W413, QLX_FORMAT_W414, QLX_FORMAT_W415, QLX_FORMAT_W416};
    static const int32_t rgb[9] = {QLX_FORMAT_R24P, QLX_FORMAT_R27P, QLX_FORMAT_R30P, QLX_FORMAT_R33P, QLX_FORMAT_R36P,
                                   QLX_FORMAT_R39P, QLX_FORMAT_R42P, QLX_FORMAT_R45P, QLX_FORMAT_R48P};
    static const int32_t xyz[9] = {QLX_FORMAT_PLXYZ8,  QLX_FORMAT_PLXYZ9,  QLX_FORMAT_PLXYZ10,
                                   QLX_FORMAT_PLXYZ11, QLX_FORMAT_PLXYZ12, QLX_FORMAT_PLXYZ13,
                                   QLX_FORMAT_PLXYZ14, QLX_FORMAT_PLXYZ15, QLX_FORMAT_PLXYZ16};
    // The tables start at 8 bits, so c must be 8 to 16; qlx_choose_intermediate checks this before
    // calling. With alpha the depth may be rounded up or alpha given up: 12-bit YUV takes
    // PLYUVA16, while 12-bit RGB takes rgb[4], R36P, without alpha. XYZ ignores the alpha request.
    const int k = c - 8;
    switch (model) {
    case QLX_MODEL_YUV:
        if (!alpha) return yuv[k];
        return c == 8 ? QLX_FORMAT_PLYUVA8 : c <= 10 ? QLX_FORMAT_PLYUVA10 : QLX_FORMAT_PLYUVA16;
    case QLX_MODEL_RGB:
        if (!alpha) return rgb[k];
        if (c == 8) return QLX_FORMAT_PLRGBA8;
        if (c <= 10) return QLX_FORMAT_PLRGBA10;
        if (c == 16) return QLX_FORMAT_PLRGBA16;
        return rgb[k];  // 11 to 15 bits have no alpha variant
    case QLX_MODEL_XYZ:
        return xyz[k];
    default:
        return QLX_FORMAT_UNKNOWN;
    }
}

// When the two models differ, the result is the current one: the picture is first unpacked in its
// own model and a later step changes the model. When they are equal, another model is tried: XYZ
// for RGB or YUV, and RGB for XYZ.
int32_t fallback_model(int32_t wanted, int32_t current) {
    switch (wanted) {
    case QLX_MODEL_RGB: return current == QLX_MODEL_YUV ? QLX_MODEL_YUV : QLX_MODEL_XYZ;
    case QLX_MODEL_YUV: return current == QLX_MODEL_RGB ? QLX_MODEL_RGB : QLX_MODEL_XYZ;
    default: return current == QLX_MODEL_YUV ? QLX_MODEL_YUV : QLX_MODEL_RGB;
    }
}

// The source and target descriptions are held as copies, so each step compares the moving picture
// with unchanged end points. The route, stage list and count belong to the request and are written
// in place.
class Planner {
public:
    explicit Planner(qlx_plan_request_t& req)
        : req_(req), route_(*req.route), src_(*req.source_desc), tgt_(*req.target_desc) {}

    int32_t run() {
        init();
        decide();
        // Stored before emit() runs, because emit() edits mask_ as it goes: it clears finished
        // operations and adds DEPTH or CHROMA when HDR needs them. The request thus reports the
        // decision, not the leftovers.
        req_.ops = mask_;
        // A transfer pair without an HDR conversion has no route (the
        // settings check normally refuses it first).
        const int32_t st = hdr_kind_ == QLX_HDR_UNSUPPORTED ? int32_t(QLX_STATUS_NOT_SUPPORTED) : emit();
        if (st != QLX_STATUS_OK) {
            // emit() may have pushed several stages before one was refused, so the whole list is
            // wiped and no partial plan can be run.
            for (int k = 0; k < QLX_MAX_STAGES; ++k) req_.stages[k] = STAGE_END;
            *req_.stage_count = 0;
            return st;
        }
        *req_.stage_count = count_;
        return QLX_STATUS_OK;
    }

private:
    void init() {
        // Zeroing leaves all links null. The plane maps then need their own pass, since zero there
        // would name plane 0 instead of no plane.
        std::memset(&route_, 0, sizeof route_);
        for (int k = 0; k < QLX_MAX_STAGES; ++k) {
            req_.stages[k] = STAGE_END;
            for (int i = 0; i < 4; ++i) route_.map_in[k][i] = route_.map_out[k][i] = -1;
        }
        route_.descs[0] = src_;
        route_.descs[1] = src_;
        count_ = 0;
        src_col_ = req_.source->colorimetry;
        tgt_col_ = req_.target->colorimetry;
        range_ = src_col_.signal_range;
        target_range_ = tgt_col_.signal_range;
        for (bool& m : marked_) m = false;
    }

    // The reference is to slot count_, so after a push cur() names a different description. Code
    // that needs the earlier state across a push has to copy it first.
    const qlx_format_desc_t& cur() const { return route_.descs[count_]; }

    void decide() {
        const qlx_config_s& cfg = *req_.config;
        const qlx_format_desc_t& s = src_;
        const qlx_format_desc_t& t = tgt_;
        uint32_t m = 0;
        if (cfg.deinterlacing_method != 0) m |= PLAN_OP_DEINTERLACE;
        // An unsupported pair also sets the HDR bit here, but run() checks the kind and refuses
        // the request before any stage is emitted.
        hdr_kind_ = qlx_hdr_conversion_kind(src_col_.transfer_characteristics, tgt_col_.transfer_characteristics);
        if (hdr_kind_ != QLX_HDR_NONE) m |= PLAN_OP_HDR;
        if (!(s.model == QLX_MODEL_XYZ && t.model == QLX_MODEL_XYZ) && colorimetry_differs(src_col_, tgt_col_))
            m |= PLAN_OP_COLORIMETRY;
        if (req_.overlay_count > 0) m |= PLAN_OP_OVERLAY;
        if (cfg.sharpness != 0) m |= PLAN_OP_SHARPNESS;
        if (cfg.brightness != 0) m |= PLAN_OP_BRIGHTNESS;

        // Depths are compared only between integer formats and only where both sides have at least
        // 8 bits. A 5-bit or 6-bit component, or a plane absent on one side, does not ask for a
        // depth stage; the colour kernel covers the packing.
        bool depth = qlx_range_class_differs(&s, &t) != 0;
        if (!s.is_float && !t.is_float)
            for (int j = 0; j < 4; ++j)
                if (s.depth[j] >= 8 && t.depth[j] >= 8 && s.depth[j] != t.depth[j]) depth = true;
        // XYZ conversions decode their input as full range: a source of
        // another range is expanded first, in its own model.
        xyz_expand_ = t.model == QLX_MODEL_XYZ && s.model != QLX_MODEL_XYZ && src_col_.signal_range != FULL;
        if (depth || xyz_expand_) m |= PLAN_OP_DEPTH;

        if (req_.source_width != req_.target_width || req_.source_height != req_.target_height) m |= PLAN_OP_SCALE;

        // A factor of 0 marks an absent plane and is not compared.
        bool chroma = false;
        for (int j = 0; j < 4; ++j)
            for (int dir = 0; dir < 2; ++dir)
                if (s.factors[j][dir] && t.factors[j][dir] && s.factors[j][dir] != t.factors[j][dir]) chroma = true;
        // Equal subsampling on both sides is not enough to skip chroma work. With a colorimetry
        // change from 4:2:0 to 4:2:0 in one model, step 6 of emit() brings the factors from 2 to 1
        // for the matrix and step 13 returns them to 2.
        if ((m & (PLAN_OP_COLORIMETRY | PLAN_OP_BRIGHTNESS | PLAN_OP_SHARPNESS)) && !qlx_is_444(&s)) chroma = true;
        if (chroma) m |= PLAN_OP_CHROMA;

        // The first test looks at the planar operations, the second at the outcome of the first.
        // Interleaved to planar gives only TO_INTERMEDIATE, planar to interleaved only
        // FROM_INTERMEDIATE, and interleaved to interleaved with scaling gives both.
        if (s.interleaved && (!t.interleaved || (m & kPlanarOps))) m |= PLAN_OP_TO_INTERMEDIATE;
        if (t.interleaved && (!s.interleaved || (m & PLAN_OP_TO_INTERMEDIATE))) m |= PLAN_OP_FROM_INTERMEDIATE;

        if (s.interleaved && t.interleaved && !(m & kPlanarOps)) {
            if (s.code != t.code || m != 0) m |= PLAN_OP_DIRECT;
        } else if (!s.interleaved && !t.interleaved && s.model != t.model) {
            m |= PLAN_OP_MODEL_ONLY;
        }

        if (cfg.flags & CONFIG_FLAG_REORDERING) m |= PLAN_OP_REORDER;
        // Dropped this late because the bit has already done its other work above: it may have
        // asked for CHROMA and for a planar intermediate. The matrix stage itself is only for
        // conversions that stay in one model.
        if (s.model != t.model) m &= ~uint32_t(PLAN_OP_COLORIMETRY);

        const qlx_kernel_entry_t* e = grid_entry(req_.table, s.code, t.code);
        const bool filled = e && e->present;
        const uint32_t via_planar = PLAN_OP_TO_INTERMEDIATE | PLAN_OP_FROM_INTERMEDIATE;
        // These are equality tests, so any further operation, REORDER included, keeps the planar
        // route. The first case can arise when COLORIMETRY was the reason for going planar and has
        // just been dropped; the second when only the depth differs within one range class.
        if (m == via_planar && filled) m = PLAN_OP_DIRECT;
        if (!qlx_range_class_differs(&s, &t) && m == (via_planar | PLAN_OP_DEPTH) && filled) m = PLAN_OP_DIRECT;

        if ((m & ~uint32_t(PLAN_OP_REORDER)) == PLAN_OP_DIRECT) {
            const uint32_t keep = m & PLAN_OP_REORDER;
            // A direct conversion without a kernel goes through a planar format instead. Testing
            // filled first also keeps e from being read when it is null. An entry whose kernel is
            // the plain copy becomes COPY, which emits one stage per plane rather than a colour
            // stage.
            if (!filled)
                m = via_planar | keep;
            else if (e->c_direct.fn == qlx_as_kernel(qlx_copy_c))
                m = PLAN_OP_COPY | keep;
        }
        mask_ = m;
    }

    // ---- stage emission ---------------------------------------------------

    int32_t begin_stage(stage_type_e type, const qlx_format_desc_t& out) {
        // count_ is not advanced here: the caller still has to fill the maps of this slot and then
        // increment it. The descriptions have one slot more than the stages, so count_ + 1 is
        // valid even for the last stage.
        if (count_ >= QLX_MAX_STAGES) return QLX_STATUS_NOT_SUPPORTED;
        req_.stages[count_] = type;
        route_.descs[count_ + 1] = out;
        return QLX_STATUS_OK;
    }

    int32_t push_plane(stage_type_e type, const qlx_format_desc_t& out, int plane) {
        if (int32_t st = begin_stage(type, out)) return st;
        // A one-plane stage reads and writes the same plane index. The other planes have no stage
        // here, and their description is carried over unchanged from `out`.
        set_map(route_.map_in[count_], {plane});
        set_map(route_.map_out[count_], {plane});
        ++count_;
        return QLX_STATUS_OK;
    }

    int32_t push_three(stage_type_e type) {
        const qlx_format_desc_t out = cur();
        if (int32_t st = begin_stage(type, out)) return st;
        set_map(route_.map_in[count_], {0, 1, 2});
        set_map(route_.map_out[count_], {0, 1, 2});
        ++count_;
        return QLX_STATUS_OK;
    }

    // A colour stage runs through the grid entry of its two codes, which must
    // be filled; `luma_only` gives the one-plane step of the half-way codes.
    int32_t push_color(const qlx_format_desc_t& out, bool luma_only = false) {
        // Tested before anything is written. An empty grid entry therefore ends planning with a
        // status instead of leaving a stage that has no kernel.
        if (!grid_filled(req_.table, cur().code, out.code)) return QLX_STATUS_NOT_SUPPORTED;
        const qlx_format_desc_t in = cur();
        if (int32_t st = begin_stage(STAGE_COLOR, out)) return st;
        if (luma_only) {
            set_map(route_.map_in[count_], {0});
            set_map(route_.map_out[count_], {0});
        } else {
            qlx_map_color_planes(route_.map_in[count_], route_.map_out[count_], &in, &out);
        }
        ++count_;
        return QLX_STATUS_OK;
    }

    // One colour stage into a planar intermediate (two for a P010 or P210
    // source on the first step: chroma into the half-way code, then luma).
    int32_t to_intermediate(int32_t wanted, int32_t change_model, bool first) {
        // Starts as the target because qlx_choose_intermediate reads the target's depth and alpha
        // from this argument before overwriting it.
        qlx_format_desc_t chosen = tgt_;
        if (int32_t st = qlx_choose_intermediate(req_, &chosen, &cur(), wanted, change_model,
                                                 (mask_ & PLAN_OP_HDR) ? 1 : 0))
            return st;
        qlx_format_desc_t out = cur();
        // Unpacking does not change the signal range, so the limits are recomputed in the range
        // the picture has now, not in the target's.
        take_layout(out, chosen, range_);
        int32_t half = 0;
        if (first && cur().code == QLX_FORMAT_P010) half = QLX_FORMAT_I107;
        if (first && cur().code == QLX_FORMAT_P210) half = QLX_FORMAT_I108;
        // The half-way description equals the final one except for its code, which selects other
        // grid entries. For P010 the stages are P010 to I107 for the chroma planes and I107 to the
        // chosen format for plane 0. Both entries must be filled.
        if (half) {
            qlx_format_desc_t mid = out;
            mid.code = half;
            if (int32_t st = push_color(mid)) return st;
            return push_color(out, true);
        }
        return push_color(out);
    }

    // A range and depth stage moving plane j to `to` bits in `range`.
    int32_t push_depth(stage_type_e type, int j, int to, int32_t range) {
        // Depth, limits and code are updated in that order. The code is derived last from the
        // finished description, because later colour stages look up the grid by it.
        qlx_format_desc_t out = cur();
        out.depth[j] = uint8_t(to);
        out.bpp[j][0] = to > 8 ? 2 : 1;
        out.bpp[j][1] = 1;
        qlx_set_range_limits(&out, range, j);
        out.code = qlx_planar_twin_code(&out);
        return push_plane(type, out, j);
    }

    // A chroma stage giving plane j the factor `f` in direction `dir` (0
    // vertical); a vertical filter deinterlaces the plane when asked to.
    int32_t push_factor(stage_type_e type, int j, int dir, int f) {
        qlx_format_desc_t out = cur();
        out.factors[j][dir] = uint8_t(f);
        out.code = qlx_planar_twin_code(&out);
        if (int32_t st = push_plane(type, out, j)) return st;
        // The mark is set only once the stage exists. Step 15 of emit() skips marked planes, so a
        // plane is not deinterlaced a second time by its own stage.
        if (dir == 0 && (mask_ & PLAN_OP_DEINTERLACE)) marked_[j] = true;
        return QLX_STATUS_OK;
    }

    int alpha_planes() const {
        // Alpha is worked on only when both ends have it; otherwise overlay and early depth stop
        // after three planes, or earlier if the picture has fewer.
        const int n = has_alpha(src_) && has_alpha(tgt_) ? 4 : 3;
        return std::min(n, cur().plane_count);
    }

    int32_t emit() {
        // A reference, not a copy: to_intermediate() and push_factor() read mask_ themselves and
        // must see the edits made here.
        uint32_t& m = mask_;
        const qlx_format_desc_t& s = src_;
        const qlx_format_desc_t& t = tgt_;
        const bool hdr = m & PLAN_OP_HDR;

        // 1. Out of the interleaved source.
        if (m & PLAN_OP_TO_INTERMEDIATE) {
            const bool luma = m & kLumaOps;
            // Luma operations pull the picture into YUV even for an RGB target. With xyz_expand_
            // it stays in the source's model, so that step 5 can widen the range before step 11
            // goes to XYZ.
            const int32_t wanted = luma ? int32_t(QLX_MODEL_YUV) : (xyz_expand_ ? s.model : t.model);
            const int32_t change = (s.model == wanted && !luma) ? 0 : 1;
            if (int32_t st = to_intermediate(wanted, change, true)) return st;
        }
        // 2. Luma operations and HDR need YUV.
        if ((m & kLumaOps) && cur().model != QLX_MODEL_YUV)
            if (int32_t st = to_intermediate(QLX_MODEL_YUV, 1, false)) return st;
        // 3. Early overlay.
        if ((m & PLAN_OP_OVERLAY) && !cur().interleaved) {
            // Step 2 asked for YUV, but the choice of intermediate may have fallen back to another
            // model when the grid lacked the entry, so the model is checked again.
            if (cur().model != QLX_MODEL_YUV) return QLX_STATUS_NOT_SUPPORTED;
            const int n = alpha_planes();
            for (int j = 0; j < n; ++j)
                if (int32_t st = push_plane(STAGE_OVERLAY, cur(), j)) return st;
            m &= ~uint32_t(PLAN_OP_OVERLAY);
        }
        // 4. What HDR needs: 16-bit full-range 4:4:4.
        if (hdr) {
            // A depth of 0 is an absent plane and counts as ready. A 10-bit source fails the test,
            // gains DEPTH, and is raised to 16 bits in full range by the next step.
            bool all16 = true;
            for (int j = 0; j < 3; ++j)
                if (cur().depth[j] != 16 && cur().depth[j] != 0) all16 = false;
            if (!(all16 && src_col_.signal_range == FULL)) m |= PLAN_OP_DEPTH;
            if (!qlx_is_444(&s)) m |= PLAN_OP_CHROMA;
        }
        // 5. Early depth.
        if (m & PLAN_OP_DEPTH) {
            const int n = alpha_planes();
            bool any = false;
            for (int j = 0; j < n; ++j) {
                const int cd = cur().depth[j];
                const int td = t.depth[j];
                int to;
                int32_t range;
                if (hdr) {
                    // 16-bit planes in full range are ready as they are.
                    if (cd < 8 || cd > 16 || (cd == 16 && range_ == FULL)) continue;
                    to = 16;
                    range = FULL;
                } else if (xyz_expand_) {
                    if (j > 2 || cd < 8) continue;  // colour planes only
                    // The depth never drops here. An 8-bit source for a 12-bit target is expanded
                    // at 12 bits; a 12-bit source for an 8-bit target is expanded at 12 bits and
                    // lowered in step 17.
                    to = std::max(cd, td);
                    range = FULL;
                } else {
                    // Only increases happen early, so the following filters work at the higher
                    // depth. From 8 to 10 bits is done now; from 10 to 8 waits for step 17, after
                    // the filters.
                    if (cd < 8 || td < 8 || td <= cd) continue;
                    to = td;
                    range = target_range_;
                }
                if (int32_t st = push_depth(STAGE_DEPTH_UP, j, to, range)) return st;
                any = true;
            }
            if (any) {
                // From here on the picture is in the new range, and later intermediates take their
                // limits from it. DEPTH is cleared unless the expansion for XYZ left a depth that
                // still differs; if no plane was raised, the bit survives for step 17.
                range_ = (hdr || xyz_expand_) ? int32_t(FULL) : target_range_;
                bool differs = false;
                if (xyz_expand_) {
                    for (int j = 0; j < 4 && j < cur().plane_count; ++j)
                        if (cur().depth[j] && t.depth[j] && cur().depth[j] != t.depth[j]) differs = true;
                }
                if (!differs) m &= ~uint32_t(PLAN_OP_DEPTH);
            }
        }
        // 6. Chroma upsampling, vertical first.
        if (m & PLAN_OP_CHROMA) {
            // A matrix or HDR stage takes three planes together, so their factors must all be 1
            // first, whatever the target's are. Otherwise only the reductions towards the target
            // are made: 4:2:0 to 4:2:2 changes just the vertical factor of each chroma plane.
            const bool to444 = (m & (PLAN_OP_COLORIMETRY | PLAN_OP_HDR)) && !qlx_is_444(&s);
            for (int dir = 0; dir < 2; ++dir)
                for (int j = 0; j < 4 && j < cur().plane_count; ++j) {
                    const int cf = cur().factors[j][dir];
                    const int want = to444 ? 1 : t.factors[j][dir];
                    if (!cf || !want || want >= cf) continue;
                    if (int32_t st = push_factor(dir ? STAGE_HCHROMA_UP : STAGE_VCHROMA_UP, j, dir, want)) return st;
                }
        }
        // 7. HDR transfer conversion.
        if (hdr) {
            if (int32_t st = push_three(STAGE_HDR)) return st;
            // Step 5 may have cleared DEPTH, yet the HDR stage leaves the description as it was,
            // at 16 bits. A 10-bit target therefore sets the bit again, and so does a target whose
            // range is not full when the picture's is.
            for (int j = 0; j < 3; ++j)
                if (t.depth[j] != 0 && t.depth[j] != 16 && s.depth[j] != 0) m |= PLAN_OP_DEPTH;
            if ((target_range_ == FULL) != (range_ == FULL)) m |= PLAN_OP_DEPTH;
        }
        // 8. Colorimetry within one model.
        if ((m & PLAN_OP_COLORIMETRY) && !hdr)
            if (int32_t st = push_three(STAGE_MATRIX)) return st;
        // 9, 10. Brightness and sharpness on the luma plane.
        for (auto [op, type] : {std::pair{PLAN_OP_BRIGHTNESS, STAGE_BRIGHTNESS},
                                std::pair{PLAN_OP_SHARPNESS, STAGE_SHARPNESS}}) {
            if (!(m & op)) continue;
            if (cur().model != QLX_MODEL_YUV) return QLX_STATUS_NOT_SUPPORTED;
            for (int j = 0; j < cur().plane_count && j < 4; ++j)
                if (cur().comp[j] == COMP_Y)
                    if (int32_t st = push_plane(type, cur(), j)) return st;
        }
        // 11. Model change.
        if (!(m & PLAN_OP_MODEL_ONLY) && cur().model != t.model &&
            (!(m & (PLAN_OP_FROM_INTERMEDIATE | PLAN_OP_DIRECT)) || !grid_filled(req_.table, cur().code, t.code)))
            m |= PLAN_OP_MODEL_ONLY;
        // Runs after the upsampling of step 6, because for a subsampled picture the choice of
        // intermediate ignores the wanted model. The step is skipped when the final packing stage
        // can change the model itself, for instance planar YUV to packed RGB with a filled grid
        // entry.
        if ((m & PLAN_OP_MODEL_ONLY) && cur().model != t.model)
            if (int32_t st = to_intermediate(t.model, 1, false)) return st;
        // 12. Late overlay.
        if (m & PLAN_OP_OVERLAY) {
            if (cur().model != QLX_MODEL_YUV || cur().interleaved) return QLX_STATUS_NOT_SUPPORTED;
            for (int j = 0; j < 3; ++j)
                if (int32_t st = push_plane(STAGE_OVERLAY, cur(), j)) return st;
        }
        // 13. Chroma downsampling, vertical first.
        if (m & PLAN_OP_CHROMA) {
            // Has to follow the model change, which needs 4:4:4. It serves both a target that is
            // more subsampled than the source and a picture that step 6 raised only for a matrix
            // or HDR stage.
            for (int dir = 0; dir < 2; ++dir)
                for (int j = 0; j < 4 && j < cur().plane_count; ++j) {
                    const int cf = cur().factors[j][dir];
                    const int tf = t.factors[j][dir];
                    if (!cf || !tf || tf <= cf) continue;
                    if (int32_t st = push_factor(dir ? STAGE_HCHROMA_DOWN : STAGE_VCHROMA_DOWN, j, dir, tf)) return st;
                }
        }
        // 14. Row-pair reordering.
        if (m & PLAN_OP_REORDER)
            for (int j = 0; j < cur().plane_count && j < 4; ++j)
                if (int32_t st = push_plane(STAGE_REORDER, cur(), j)) return st;
        // 15. Deinterlacing of the planes no vertical filter has handled.
        if (m & PLAN_OP_DEINTERLACE)
            for (int j = 0; j < cur().plane_count && j < 4; ++j)
                if (!marked_[j])
                    if (int32_t st = push_plane(STAGE_DEINTERLACE, cur(), j)) return st;
        // 16. Scaling.
        if (m & PLAN_OP_SCALE) {
            // Shrinking the height first leaves fewer rows for the horizontal pass; when the
            // height grows or stays, the horizontal pass runs first, before rows are added. From
            // 1080 to 720 rows, pass 0 is vertical.
            const bool vertical_first = req_.source_height > req_.target_height;
            for (int pass = 0; pass < 2; ++pass) {
                const bool vertical = (pass == 0) == vertical_first;
                if (int32_t st = scale(vertical)) return st;
            }
        }
        // 17. Late depth and range.
        if (m & PLAN_OP_DEPTH) {
            for (int j = 0; j < 4 && j < cur().plane_count; ++j) {
                const int cd = cur().depth[j];
                const int td = t.depth[j];
                if (cd == 0 || td == 0) continue;  // the plane is not on both sides
                const bool lower = td >= 8 && td < cd;
                // Equal depths can still need a stage when the ranges differ, which shows in the
                // clip limits. A maximum of 0 counts as not set and is ignored, while a minimum of
                // 0 is a real limit and is compared.
                const bool max_differs = t.clip_max[j] && cur().clip_max[j] && t.clip_max[j] != cur().clip_max[j];
                const bool min_differs = t.clip_min[j] != cur().clip_min[j];
                if (!lower && !max_differs && !min_differs) continue;
                // Planes stay at 8 bits or more even for a 5-bit or 6-bit target; the last
                // reduction is left to the packing kernel in step 18.
                if (int32_t st = push_depth(STAGE_DEPTH_DOWN, j, std::max(td, 8), target_range_)) return st;
            }
        }
        // 18. Into the interleaved target (P010 and P210: chroma, then luma).
        if (m & PLAN_OP_FROM_INTERMEDIATE) {
            int32_t half = 0;
            if (t.code == QLX_FORMAT_P010) half = QLX_FORMAT_I107;
            if (t.code == QLX_FORMAT_P210) half = QLX_FORMAT_I108;
            if (half) {
                // The mirror of the split in to_intermediate(): the first stage packs the chroma
                // under the half-way code, the second goes from that code to the target with plane
                // 0 alone.
                qlx_format_desc_t mid = t;
                mid.code = half;
                if (int32_t st = push_color(mid)) return st;
                if (int32_t st = push_color(t, true)) return st;
            } else {
                if (int32_t st = push_color(t)) return st;
            }
        }
        // 19. One direct stage.
        if (m & PLAN_OP_DIRECT) {
            // Starts from the current picture to keep its factors and sizes. Unlike take_layout(),
            // it copies the clip limits from the target instead of recomputing them.
            qlx_format_desc_t out = cur();
            out.code = t.code;
            out.model = t.model;
            out.interleaved = t.interleaved;
            std::memcpy(out.comp, t.comp, sizeof out.comp);
            out.plane_count = t.plane_count;
            std::memcpy(out.masks, t.masks, sizeof out.masks);
            out.group = (out.group & ~0xFF) | (t.group & 0xFF);
            std::memcpy(out.depth, t.depth, sizeof out.depth);
            std::memcpy(out.bpp, t.bpp, sizeof out.bpp);
            std::memcpy(out.align, t.align, sizeof out.align);
            std::memcpy(out.clip_min, t.clip_min, sizeof out.clip_min);
            std::memcpy(out.clip_max, t.clip_max, sizeof out.clip_max);
            if (int32_t st = push_color(out)) return st;
        }
        // 20. Plain copies, one per source plane.
        if (m & PLAN_OP_COPY)
            for (int j = 0; j < s.plane_count && j < 4; ++j)
                if (int32_t st = push_plane(STAGE_COPY, cur(), j)) return st;
        return QLX_STATUS_OK;
    }

    // The scaling cascade of one direction, plane by plane.
    int32_t scale(bool vertical) {
        const uint32_t in = vertical ? req_.source_height : req_.source_width;
        const uint32_t out = vertical ? req_.target_height : req_.target_width;
        if (in == out) return QLX_STATUS_OK;
        // Equal sizes have already returned, so this catches a zero on one side only, which would
        // make the ratio zero or infinite.
        if (in == 0 || out == 0) return QLX_STATUS_INVALID_ARGUMENT;
        const stage_type_e type = vertical ? STAGE_VSCALE : STAGE_HSCALE;
        const double r = double(out) / double(in);
        const int level = std::clamp(req_.config->scaling_speed_level, 0, 10);
        const int planes = std::min(cur().plane_count, 4);
        for (int j = 0; j < planes; ++j) {
            if (r < 1.0) {
                // s is the number of steps if none shrinks by more than half; the speed level then
                // trades steps away. For 1920 to 480, s is 2: level 0 gives n = 2, level 10 gives
                // n = 1, a single jump.
                const int s = int(std::ceil(std::log2(1.0 / r)));
                const int n = std::max(1, s + int(std::ceil(double(1 - s) / 10.0 * level - 0.5)));
                const double step = std::pow(r, 1.0 / n);
                int64_t prev = in;
                for (int k = 1; k < n; ++k) {
                    // Sizes are computed from the original, so rounding does not pile up. For 1000
                    // to 280 at level 0, n is 2 and the step about 0.529: v becomes 529, is
                    // rounded down to 528, and the stages are 528 and 280.
                    int64_t v = int64_t(double(in) * std::pow(step, k) + 0.5);
                    // Sizes go down in multiples of 4 while that keeps them
                    // at least 4 and not below the final size.
                    const int64_t rounded = v & ~int64_t(3);
                    if (rounded >= 4 && rounded >= int64_t(out)) v = rounded;
                    v = std::max<int64_t>(v, out);
                    // For small pictures rounding can repeat a size or reach the final one early.
                    // Such steps are dropped, and the push after the loop delivers the exact final
                    // size.
                    if (v >= prev || v == int64_t(out)) continue;  // nothing left to do at this step
                    if (int32_t st = push_size(type, j, int32_t(v))) return st;
                    prev = v;
                }
            }
            // Enlarging comes straight here and takes one stage per plane, whatever the ratio.
            if (int32_t st = push_size(type, j, int32_t(out))) return st;
        }
        return QLX_STATUS_OK;
    }

    int32_t push_size(stage_type_e type, int plane, int32_t size) {
        // Every plane is given the size of the whole picture, chroma included; subsampling stays
        // expressed by the factors alone.
        qlx_format_desc_t o = cur();
        if (type == STAGE_VSCALE)
            o.heights[plane] = size;
        else
            o.widths[plane] = size;
        return push_plane(type, o, plane);
    }

    qlx_plan_request_t& req_;
    qlx_route_t& route_;
    const qlx_format_desc_t src_;
    const qlx_format_desc_t tgt_;
    qlx_colorimetry_s src_col_{};
    qlx_colorimetry_s tgt_col_{};
    // The range of the picture at the current point of the plan. It starts as the source's and
    // changes when step 5 raises a plane.
    int32_t range_ = FULL;
    int32_t target_range_ = FULL;
    uint32_t mask_ = 0;
    int32_t hdr_kind_ = QLX_HDR_NONE;
    bool xyz_expand_ = false;  // a source not in full range going to XYZ
    int count_ = 0;
    // Planes already deinterlaced by a vertical chroma filter.
    bool marked_[4] = {};
};

}  // namespace

// On entry `out` must describe the target; on success it holds the intermediate. The code is
// picked from subsampling, depth class and model, and for a subsampled picture both the wanted
// model and alpha are ignored.
int32_t qlx_choose_intermediate(const qlx_plan_request_t& req, qlx_format_desc_t* out,
                                const qlx_format_desc_t* cur, int32_t wanted_model, int32_t change_model,
                                int32_t hdr) {
    int c = cur->depth[0];
    // A float source has no usable integer depth, so HDR takes 16 bits and any other conversion
    // takes the target's first depth.
    if (cur->is_float) c = hdr ? 16 : out->depth[0];
    const bool alpha = cur->depth[3] != 0 && out->depth[3] != 0;
    int32_t code;
    if (!qlx_is_444(cur)) {
        static const int32_t w2[9] = {QLX_FORMAT_YV16, QLX_FORMAT_W209, QLX_FORMAT_W210,
                                      QLX_FORMAT_W211, QLX_FORMAT_W212, QLX_FORMAT_W213,
                                      QLX_FORMAT_W214, QLX_FORMAT_W215, QLX_FORMAT_W216};
        static const int32_t w0[9] = {QLX_FORMAT_YV12, QLX_FORMAT_W009, QLX_FORMAT_W010,
                                      QLX_FORMAT_W011, QLX_FORMAT_W012, QLX_FORMAT_W013,
                                      QLX_FORMAT_W014, QLX_FORMAT_W015, QLX_FORMAT_W016};
        if (qlx_is_422(cur) || qlx_is_420(cur)) {
            // A depth class without a planar layout cannot be described.
            if (c < 8 || c > 16) return QLX_STATUS_NOT_SUPPORTED;
            code = qlx_is_422(cur) ? w2[c - 8] : w0[c - 8];
        } else if (qlx_is_411(cur)) {
            code = QLX_FORMAT_411P;
        } else if (qlx_is_410(cur)) {
            code = QLX_FORMAT_410P;
        } else if (qlx_is_211(cur)) {
            code = QLX_FORMAT_211P;
        } else {
            return QLX_STATUS_NOT_SUPPORTED;
        }
    } else {
        // Packed 5-bit and 6-bit components are unpacked into 8-bit planes, the smallest planar
        // class.
        if (c == 5 || c == 6) c = 8;
        if (c < 8 || c > 16) return QLX_STATUS_NOT_SUPPORTED;
        const int32_t model = change_model ? wanted_model : cur->model;
        if (model < QLX_MODEL_YUV || model > QLX_MODEL_XYZ) return QLX_STATUS_NOT_SUPPORTED;
        code = planar_444(model, c, alpha);
        // One retry with another model. Its entry is not tested here; push_color() makes the final
        // check and refuses the plan if that one is empty too.
        if (!grid_filled(req.table, cur->code, code)) code = planar_444(fallback_model(model, cur->model), c, alpha);
    }
    // The full-range limits are provisional: take_layout() recomputes them in the picture's own
    // range.
    return qlx_describe_format(out, code, FULL);
}

void qlx_map_color_planes(int32_t map_in[4], int32_t map_out[4], const qlx_format_desc_t* in,
                          const qlx_format_desc_t* out) {
    for (int i = 0; i < 4; ++i) map_in[i] = map_out[i] = -1;
    const int ii = in->interleaved ? std::max(interleaved_plane(*in), 0) : -1;
    const int oi = out->interleaved ? std::max(interleaved_plane(*out), 0) : -1;
    // Between two interleaved formats a single pair is mapped, plane 0 to plane 0. When just one
    // side is interleaved, its multi-component plane is listed alone and the other side lists the
    // matching planes.
    if (ii >= 0 && oi >= 0) {
        map_in[0] = 0;
        map_out[0] = 0;
    } else if (oi >= 0) {
        map_out[0] = oi;
        list_counterparts(map_in, *in, *out, oi);
    } else if (ii >= 0) {
        map_in[0] = ii;
        list_counterparts(map_out, *out, *in, ii);
    } else {
        // Planes are listed by component position, not by storage order, so Y, V, U and Y, U, V
        // layouts both arrive as Y, V, U. The two counters run separately: with alpha on the input
        // only, map_in gets four entries and map_out three.
        int a = 0, b = 0;
        for (int pos = 0; pos < 4; ++pos) {
            const int p = plane_at(*in, pos);
            const int q = plane_at(*out, pos);
            if (p >= 0) map_in[a++] = p;
            if (q >= 0) map_out[b++] = q;
        }
    }
}

// The descriptions, settings, route, stage list and count in the request are used without a null
// test and must be set. The stage list needs room for QLX_MAX_STAGES entries, since all are
// written; a null kernel table is accepted and acts as an empty grid.
int32_t qlx_plan_stages(qlx_plan_request_t& req) {
    Planner planner(req);
    return planner.run();
}

}  // namespace qlx
