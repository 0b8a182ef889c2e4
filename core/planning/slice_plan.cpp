/*
 * Builds the plan that runs one horizontal slice of a frame conversion, from a route of stages to
 * bound kernels, buffers and row ranges. qlx_build_slice_plan clears the plan and hands it to
 * PlanBuild, whose steps share the plan's fixed arrays of records, links and buffers and must run
 * in the order build() gives. Links join the stages: each has at most one consumer, and its buffer
 * is a ring or a plane of a caller's frame. A failed build releases everything it took. A finished
 * plan can be pointed at other frames with the same pitches through qlx_slice_plan_set_frames.
 */
#include "core/planning/slice_plan.h"

#include <climits>
#include <cstring>
#include <new>

#include "core/kernel_table/stage_entries.h"
#include "core/memory.h"
#include "core/planning/row_drivers.h"
#include "core/planning/row_ranges.h"

namespace qlx {
namespace {

// A factor of 0 counts as 1, so the result can be used as a divisor.
inline int32_t vfactor(const qlx_format_desc_t* d, int32_t p) { return d->factors[p][0] ? d->factors[p][0] : 1; }
inline int32_t hfactor(const qlx_format_desc_t* d, int32_t p) { return d->factors[p][1] ? d->factors[p][1] : 1; }
inline int64_t abs64(int64_t v) { return v < 0 ? -v : v; }

// The planes a route stage reads and writes, in its kernel's argument order.
struct StagePlanes {
    // Entries past the count hold -1. The position in the array is also the index of the stage's
    // link for that plane.
    int32_t in[4];
    int32_t out[4];
    int32_t in_count;
    int32_t out_count;
};

// Fills the plane lists from the route's maps, and returns false for an unknown type, a plane
// outside 0 to 3 or an empty list. Linking and building both call it, so they agree on which link
// carries which plane.
bool stage_planes(stage_type_e type, const int32_t map_in[4], const int32_t map_out[4], StagePlanes* sp) {
    for (int i = 0; i < 4; ++i) sp->in[i] = sp->out[i] = -1;
    sp->in_count = sp->out_count = 0;
    if (type == STAGE_COLOR) {
        for (int i = 0; i < 4; ++i) {
            // Absent planes close up: a map of 0, -1, 2, -1 gives planes 0 and 2 in slots 0 and 1.
            if (map_in[i] != -1) sp->in[sp->in_count++] = map_in[i];
            if (map_out[i] != -1) sp->out[sp->out_count++] = map_out[i];
        }
    } else if (type == STAGE_MATRIX || type == STAGE_HDR) {
        for (int i = 0; i < 3; ++i) {
            // For these types -1 means the plane of the same index, so there are three planes on
            // each side in all cases.
            sp->in[sp->in_count++] = map_in[i] == -1 ? i : map_in[i];
            sp->out[sp->out_count++] = map_out[i] == -1 ? i : map_out[i];
        }
    } else if (type >= 0 && type < STAGE_END) {
        // Single-plane stages work in place on the plane map_in names; map_out plays no part for
        // them.
        const int32_t g = map_in[0] == -1 ? 0 : map_in[0];
        sp->in[sp->in_count++] = g;
        sp->out[sp->out_count++] = g;
    } else {
        return false;
    }
    // Plane numbers index four-entry arrays from here on, so a map value outside that range
    // rejects the stage.
    for (int i = 0; i < sp->in_count; ++i)
        if (sp->in[i] < 0 || sp->in[i] > 3) return false;
    for (int i = 0; i < sp->out_count; ++i)
        if (sp->out[i] < 0 || sp->out[i] > 3) return false;
    return sp->in_count > 0 && sp->out_count > 0;
}

// New links and buffers of a slice plan, and the frame-plane buffers.
struct Wiring {
    // The link and buffer counts live in the plan, so a second Wiring goes on filling the same
    // arrays. The consumed flags belong to one Wiring and start clear in each.
    const qlx_plan_input_t* in;
    qlx_slice_plan_t* plan;
    int32_t slice;
    int32_t first_row;
    int32_t height;
    uint8_t consumed[QLX_MAX_LINKS];  // link already read by a stage

    qlx_plane_link_t* new_link() {
        // Links come from a fixed array and are pointed to from the stages, so entries are never
        // moved; a full array gives null.
        if (plan->link_count >= QLX_MAX_LINKS) return nullptr;
        qlx_plane_link_t* l = &plan->links[plan->link_count++];
        std::memset(l, 0, sizeof *l);
        // The rows start as unknown, not 0, because 0 is a real row and would take part in the
        // minimum that qlx_derive_input_rows computes.
        l->first_row = l->start_row = l->end_row = QLX_ROW_UNKNOWN;
        return l;
    }
    qlx_plane_buffer_t* new_buffer() {
        if (plan->buffer_count >= QLX_MAX_LINKS) return nullptr;
        qlx_plane_buffer_t* b = &plan->buffers[plan->buffer_count++];
        std::memset(b, 0, sizeof *b);
        return b;
    }
    bool is_consumed(const qlx_plane_link_t* l) const { return consumed[l - plan->links] != 0; }
    void consume(const qlx_plane_link_t* l) { consumed[l - plan->links] = 1; }

    // The buffer of source plane g, shared by every link that reads it.
    int32_t source_buffer(int32_t g, const qlx_format_desc_t* desc, qlx_plane_buffer_t** out) {
        // A reference into the plan's slot: the first reader fills it and later readers find it.
        // It is set only after the pitch check, so a rejected buffer is never shared.
        qlx_plane_buffer_t*& b = plan->slice_planes.source[g];
        if (!b) {
            if (g >= in->source_desc->plane_count) return QLX_STATUS_NOT_SUPPORTED;
            qlx_plane_buffer_t* nb = new_buffer();
            if (!nb) return QLX_STATUS_NOT_SUPPORTED;
            const int64_t h = in->source->height;
            const int32_t vf = vfactor(desc, g);
            nb->ring = 0;
            nb->data = static_cast<uint8_t*>(in->source->planes[g]);
            // Rows round up and the width rounds down: a 5 by 5 frame with both factors 2 has 3
            // rows of 2 samples in this plane.
            nb->rows = int32_t((h + vf - 1) / vf);
            nb->width = int32_t(int64_t(in->source->width) / hfactor(desc, g));
            nb->pitch = in->source->pitches[g];
            // The pitch may be negative for a frame stored bottom up, so its size is compared
            // without the sign.
            if (abs64(nb->pitch) < qlx_plane_row_bytes(desc, g, nb->width)) return QLX_STATUS_INVALID_ARGUMENT;
            b = nb;
        }
        *out = b;
        return QLX_STATUS_OK;
    }

    // A new one-row ring for plane p of `desc`.
    int32_t ring_buffer(int32_t p, const qlx_format_desc_t* desc, qlx_plane_buffer_t** out) {
        qlx_plane_buffer_t* b = new_buffer();
        if (!b) return QLX_STATUS_NOT_SUPPORTED;
        // One row is only the starting height. qlx_size_line_buffers raises it to the consumer's
        // window and qlx_grow_multi_output_buffers may raise it again.
        b->width = desc->widths[p] / hfactor(desc, p);
        const int64_t pitch = qlx_ring_pitch(qlx_plane_row_bytes(desc, p, b->width));
        if (qlx_resize_ring(b, 1, pitch, in->allocate, in->deallocate, in->user_data)) return QLX_STATUS_OUT_OF_MEMORY;
        *out = b;
        return QLX_STATUS_OK;
    }

    // Turns `b` into plane i of the working target for this slice.
    int32_t target_buffer(int32_t i, qlx_plane_buffer_t* b) {
        const qlx_format_desc_t* d = in->target_desc;
        // The ring's block is given up because the rows now go into the caller's frame. Clearing
        // allocation keeps the plan's release from freeing that block a second time.
        qlx_aligned_free(in->deallocate, in->user_data, b->allocation);
        b->allocation = nullptr;
        b->ring = 0;
        b->size = 0;
        const int32_t vf = vfactor(d, i);
        // Rows count this slice only, rounded up: a slice of 9 rows with factor 2 has 5 plane
        // rows.
        b->rows = int32_t((int64_t(height) + vf - 1) / vf);
        b->width = int32_t(int64_t(in->target->width) / hfactor(d, i));
        b->pitch = in->target->pitches[i];
        plan->slice_planes.target[i] = b;
        plan->slice_planes.target_first_row[i] = first_row / vf;
        auto* base = static_cast<uint8_t*>(in->target->planes[i]);
        // The data pointer starts at the slice's own first row. With first_row 16, factor 2 and
        // pitch 640 it lies 8 rows, or 5120 bytes, past the plane's base.
        b->data = base ? base + ptrdiff_t(first_row / vf) * ptrdiff_t(b->pitch) : nullptr;
        if (abs64(b->pitch) < qlx_plane_row_bytes(d, i, b->width)) return QLX_STATUS_INVALID_ARGUMENT;
        return QLX_STATUS_OK;
    }
};

// Bytes a copy of plane p moves per row for `pixels` pixels of the plane:
// the plane's bytes for them, rounded up to its row alignment.
int64_t copy_row_bytes(const qlx_format_desc_t* d, int32_t p, int64_t pixels) {
    const int64_t per = d->bpp[p][1] ? d->bpp[p][1] : 1;
    const int64_t a = int64_t(d->align[p]) + 1;
    // The division rounds down here, where qlx_plane_row_bytes rounds up: 7 pixels at 3 bytes per
    // 2 pixels count as 10 bytes before alignment, not 11.
    const int64_t raw = int64_t(d->bpp[p][0]) * pixels / per;
    return (raw + a - 1) / a * a;
}

// Bytes of the plane carried by a link slot that a stage's kernels touch per
// row: `pixels` full-resolution pixels of plane p, which hold
// floor(pixels / factor) samples of a subsampled plane (as its buffers do).
int64_t link_row_bytes(const qlx_format_desc_t* d, int32_t p, int64_t pixels) {
    // A slot without a plane, or a plane without a pixel size, needs no bytes and so passes the
    // caller's check.
    if (p < 0 || p > 3 || !d->bpp[p][1]) return 0;
    const int64_t per = d->bpp[p][1];
    // The samples are counted first and rounded down, then their bytes are rounded up: 1919 pixels
    // with factor 2 and one byte per sample need 959 bytes.
    return (pixels / hfactor(d, p) * d->bpp[p][0] + per - 1) / per;
}

// The kernels of a bound stage must stay inside the rows of its buffers.
int32_t check_row_bytes(const qlx_stage_t* st, const qlx_kernel_args_t* args, const qlx_format_desc_t* in_desc,
                        const qlx_format_desc_t* out_desc, const StagePlanes& sp, const qlx_format_desc_t* tdesc,
                        const qlx_format_desc_t* sdesc) {
    const bool bytes = st->type == STAGE_COPY || st->type == STAGE_REORDER;
    // Width times h_factor gives full-resolution pixels, which link_row_bytes divides again by the
    // factor of each plane. Copy and reorder stages hold bytes in width, so they use it directly.
    const int64_t pixels = int64_t(args->width) * args->h_factor;
    auto fits = [&](const qlx_plane_buffer_t* b, int64_t need, const qlx_format_desc_t* frame_desc,
                    int32_t p) -> int32_t {
        if (!b) return QLX_STATUS_OK;
        // A ring's pitch includes 128 bytes of slack that a row may not count on: a pitch of 256
        // holds rows of up to 128 bytes.
        if (b->ring) return need <= int64_t(b->pitch) - 128 ? QLX_STATUS_OK : QLX_STATUS_NOT_SUPPORTED;
        const int64_t row = qlx_plane_row_bytes(frame_desc, p, b->width);
        // A frame row that is too short is reported as an invalid argument because its size came
        // from the caller; a ring that is too short is reported as unsupported.
        return (need <= row && need <= abs64(b->pitch)) ? QLX_STATUS_OK : QLX_STATUS_INVALID_ARGUMENT;
    };
    for (int i = 0; i < st->output_count && i < 4; ++i) {
        const qlx_plane_buffer_t* b = st->outputs[i] ? st->outputs[i]->buffer : nullptr;
        const int64_t need = bytes ? args->width : link_row_bytes(out_desc, sp.out[i], pixels);
        if (int32_t s = fits(b, need, tdesc, sp.out[i])) return s;
    }
    if (st->type == STAGE_HSCALE) return QLX_STATUS_OK;  // reads a row of another width
    for (int i = 0; i < st->input_count && i < 4; ++i) {
        const qlx_plane_buffer_t* b = st->inputs[i] ? st->inputs[i]->buffer : nullptr;
        const int64_t need = bytes ? args->width : link_row_bytes(in_desc, sp.in[i], pixels);
        if (int32_t s = fits(b, need, sdesc, sp.in[i])) return s;
    }
    return QLX_STATUS_OK;
}

// What a builder left in the record must be runnable.
bool stage_is_runnable(const qlx_stage_t* st, int32_t inputs, int32_t outputs) {
    if (!st->row_driver || !st->output_stepper || !st->input_stepper) return false;
    if (st->input_count != inputs || st->output_count != outputs) return false;
    // The window offsets have eight entries, which bounds the window. The other two counts must be
    // at least 1 for a stage to make progress.
    if (st->window_rows < 1 || st->window_rows > 8 || st->rows_produced < 1 || st->rows_per_input_step < 1)
        return false;
    // Window offsets are indexed by line for a taller window and by input for a one-row window, so
    // a stage cannot have both a tall window and several inputs.
    if (st->window_rows > 1 && inputs != 1) return false;
    return st->cycle && st->cycle_length >= 1;
}

// Source planes start at the frame's first row, because the row ranges hold absolute source rows.
// Target planes start at the slice's first row. Planes the plan doesn't use have no buffer and are
// passed over.
void set_plane_data(qlx_slice_plan_t* plan, const qlx_frame_s* source, const qlx_frame_s* target) {
    for (int g = 0; g < 4; ++g)
        if (qlx_plane_buffer_t* b = plan->slice_planes.source[g]) b->data = static_cast<uint8_t*>(source->planes[g]);
    for (int i = 0; i < 4; ++i) {
        qlx_plane_buffer_t* b = plan->slice_planes.target[i];
        if (!b) continue;
        auto* base = static_cast<uint8_t*>(target->planes[i]);
        b->data = base ? base + ptrdiff_t(plan->slice_planes.target_first_row[i]) * ptrdiff_t(b->pitch) : nullptr;
    }
}

// One slice plan under construction, built step by step (qlx_build_slice_plan
// runs the steps in order).
struct PlanBuild {
    const qlx_plan_input_t* in;
    // The whole array is kept because a later slice hands its builders the matching record of
    // slice 0, which therefore has to be built first.
    qlx_slice_plan_t* plans;
    qlx_slice_plan_t* plan;
    int32_t slice;
    int32_t first_row;
    int32_t height;
    int32_t route_stages;                 // n
    const qlx_kernel_entry_t* table;
    const qlx_stage_builder_table_t* builders;
    Wiring links;                         // links and buffers of the added copies and the sink
    qlx_stage_t* sink;
    qlx_stage_t* writer[4];               // final writer of each target plane
    // Record 0 is the sink, records 1 to n are the route from last stage to first, and added
    // copies follow.
    int32_t records;                      // records in use, the sink included

    // The slice's rows, the links and buffers of the route, and the sink.
    int32_t begin() {
        // This has to be set before the linking below, which reads the slice's first row from the
        // run record.
        plan->run.first_row = first_row;
        plan->height = height;
        // The route is shared by the slices, so each build starts these entries from 0 again.
        for (auto& d : in->route->deinterlaced) d = 0;
        if (int32_t s = qlx_link_stage_planes(in, plan, slice, height)) return s;
        sink = &plan->records[0];
        sink->slice = slice;
        sink->type = STAGE_END;
        records = route_stages + 1;
        return QLX_STATUS_OK;
    }

    // Record n - k: stage k of the route, built by its type's builder and
    // bound to its kernels.
    int32_t build_route_stage(int32_t k) {
        qlx_route_t* route = in->route;
        // With three stages, stage 2 goes to record 1 and stage 0 to record 3. A consumer thus has
        // a lower index than its producers, which qlx_plan_row_ranges relies on.
        qlx_stage_t* st = &plan->records[route_stages - k];
        const stage_type_e type = in->stages[k];
        // The format before the stage is dk and the format after it is dk1, so descs needs one
        // entry more than there are stages.
        const qlx_format_desc_t* dk = &route->descs[k];
        const qlx_format_desc_t* dk1 = &route->descs[k + 1];
        StagePlanes sp;
        // The result isn't tested because begin() has already passed the same type and maps
        // through this function while linking.
        stage_planes(type, route->map_in[k], route->map_out[k], &sp);
        st->slice = slice;
        st->type = type;
        st->plane = sp.in[0];
        for (int i = 0; i < 4; ++i) {
            st->inputs[i] = route->in_links[k][i];
            st->outputs[i] = route->out_links[k][i];
        }
        // The outputs are claimed before the builder runs, so the producer links are in place when
        // it does.
        const int32_t cached = claim_outputs(st, sp);
        const qlx_stage_builder_t& sb = builders->types[type];
        if (!sb.build) return QLX_STATUS_NOT_SUPPORTED;

        // The entry and the variant are decided here, once: the builder
        // writes the records of that variant, the binding picks its kernels.
        const qlx_kernel_entry_t* entry = qlx_default_stage_entry(table, type, dk, dk1, st->plane);
        const bool use_float = qlx_stage_uses_float(type, in->config_flags, entry);
        const qlx_stage_build_ctx_t ctx{in,
                                        route,
                                        k,
                                        dk,
                                        dk1,
                                        slice,
                                        first_row,
                                        height,
                                        slice > 0 ? &plans[0].records[route_stages - k] : nullptr,
                                        in->allocate,
                                        in->deallocate,
                                        in->user_data,
                                        entry,
                                        uint8_t(use_float ? 1 : 0)};
        if (int32_t s = sb.build(st, &ctx)) return s;
        // The input and output counts in the record come from the builder, and later loops index
        // the plane lists by them, so they must match before going on.
        if (!stage_is_runnable(st, sp.in_count, sp.out_count)) return QLX_STATUS_NOT_SUPPORTED;
        // Rings are sized after the builder has run and before the kernel arguments are filled, so
        // the arguments are made from rings at their new size.
        if (type != STAGE_COPY && qlx_size_line_buffers(in, st, dk, sp.in)) return QLX_STATUS_OUT_OF_MEMORY;
        // The type may replace the default entry once the record is built; only the entry left
        // after this step has to exist.
        if (sb.select_entry) entry = sb.select_entry(st, &ctx, table);
        if (!entry) return QLX_STATUS_NOT_SUPPORTED;

        qlx_kernel_args_t args;
        std::memset(&args, 0, sizeof args);
        // These stages are described by their whole plane lists, so -1 is passed in place of a
        // single plane number.
        const bool whole = type == STAGE_MATRIX || type == STAGE_REORDER || type == STAGE_HDR;
        qlx_fill_kernel_args(&args, in->config_flags, dk, dk1, st->inputs, st->outputs, sp.in, sp.out,
                             whole ? -1 : st->plane);
        if (qlx_stage_has_variants(type)) args.flags |= use_float ? KERNEL_FLOAT : KERNEL_FIXED;
        const int32_t p = st->plane;
        if (type == STAGE_COPY) {
            // The product is formed before the division, so only the final byte count rounds down:
            // width 1921 at one byte per sample and factor 2 gives 960.
            const int64_t bytes = int64_t(dk->bpp[p][0]) * in->source->width /
                                  (int64_t(hfactor(dk, p)) * (dk->bpp[p][1] ? dk->bpp[p][1] : 1));
            args.width = int32_t(bytes);
        } else if (type == STAGE_REORDER) {
            // The plane's whole row as the plain copy counts it: a packed
            // group that ends inside the row's alignment moves whole.
            args.width = int32_t(copy_row_bytes(dk, p, st->inputs[0]->buffer->width));
        }
        args.entry = entry;
        if (int32_t s = qlx_stage_bind_kernels(st, &args, in->deallocate, in->user_data, cached)) return s;
        // This check comes last because it needs the final width and the final pitches of the
        // buffers.
        return check_row_bytes(st, &args, dk, dk1, sp, in->target_desc, in->source_desc);
    }

    // Makes the stage the producer of its output links; the first stage met
    // that writes a target plane is that plane's final writer.  Returns
    // `cached`: 0 when an output is a plane of the target frame.
    int32_t claim_outputs(qlx_stage_t* st, const StagePlanes& sp) {
        int32_t cached = 1;
        for (int i = 0; i < sp.out_count; ++i) {
            qlx_plane_link_t* l = st->outputs[i];
            l->producer = st;
            const int32_t p = sp.out[i];
            // An earlier stage that writes the same plane number still has a ring here, so only
            // the last writer in the route compares equal.
            if (l->buffer == plan->slice_planes.target[p]) {
                cached = 0;
                // Stages are built from last to first, so the first one to get here is the one
                // that finishes the plane.
                if (!writer[p]) writer[p] = st;
            }
        }
        return cached;
    }

    // A copy stage for target plane j, which no stage writes: the source
    // plane of the same layout straight into the target.
    int32_t add_plane_copy(int32_t j) {
        const qlx_format_desc_t* sdesc = in->source_desc;
        const qlx_format_desc_t* tdesc = in->target_desc;
        if (records >= QLX_MAX_STAGES) return QLX_STATUS_NOT_SUPPORTED;
        // A copy moves bytes unchanged, so the pixel size and both subsampling factors must agree
        // between source and target.
        if (j >= sdesc->plane_count || sdesc->bpp[j][0] != tdesc->bpp[j][0] || sdesc->bpp[j][1] != tdesc->bpp[j][1] ||
            vfactor(sdesc, j) != vfactor(tdesc, j) || hfactor(sdesc, j) != hfactor(tdesc, j))
            return QLX_STATUS_NOT_SUPPORTED;
        // Copies take indices above the route. They read the source alone, so the rule that
        // consumers sit below their producers still holds.
        qlx_stage_t* st = &plan->records[records++];
        st->slice = slice;
        st->type = STAGE_COPY;
        st->plane = j;
        qlx_plane_link_t* li = links.new_link();
        qlx_plane_link_t* lo = links.new_link();
        qlx_plane_buffer_t* ob = links.new_buffer();
        if (!li || !lo || !ob) return QLX_STATUS_NOT_SUPPORTED;
        // The input link gets no producer, which marks the stage as a source reader for the
        // forward pass of the row planning.
        if (int32_t s = links.source_buffer(j, sdesc, &li->buffer)) return s;
        lo->buffer = ob;
        if (int32_t s = links.target_buffer(j, ob)) return s;
        lo->producer = st;
        st->inputs[0] = li;
        st->outputs[0] = lo;
        if (int32_t s = qlx_build_copy_stage(st, in->allocate, in->user_data)) return s;
        st->input_count = st->output_count = 1;
        const int32_t planes[4] = {j, -1, -1, -1};
        qlx_kernel_args_t args;
        std::memset(&args, 0, sizeof args);
        qlx_fill_kernel_args(&args, in->config_flags, sdesc, tdesc, st->inputs, st->outputs, planes, planes, j);
        // The width is in bytes and is taken from the target frame, since the copy fills a target
        // row.
        args.width = int32_t(copy_row_bytes(sdesc, j, int64_t(in->target->width) / hfactor(sdesc, j)));
        args.entry = qlx_stage_entry(table, QLX_STAGE_ENTRY_COPY);
        // The last argument is 0 because the output is a plane of the target frame, the same
        // meaning claim_outputs gives to its result.
        if (int32_t s = qlx_stage_bind_kernels(st, &args, in->deallocate, in->user_data, 0)) return s;
        StagePlanes sp{{j, -1, -1, -1}, {j, -1, -1, -1}, 1, 1};
        if (int32_t s = check_row_bytes(st, &args, sdesc, tdesc, sp, tdesc, sdesc)) return s;
        // Now the plane has a writer, so connect_sink pulls this copy like any route stage.
        writer[j] = st;
        return QLX_STATUS_OK;
    }

    // Copies for the target planes that no route stage writes (an alpha
    // plane without a source alpha is filled by the driver instead).
    int32_t add_plane_copies() {
        const qlx_format_desc_t* tdesc = in->target_desc;
        for (int32_t j = 0; j < tdesc->plane_count && j < 4; ++j) {
            if (writer[j]) continue;
            // The test looks at what the plane holds, not at its index, so it applies wherever the
            // target format keeps alpha.
            if (tdesc->comp[j] == COMP_A && in->source_desc->depth[3] == 0) continue;
            if (int32_t s = add_plane_copy(j)) return s;
        }
        // The count is final from here on. A build that stops earlier leaves it at 0, so the
        // release cannot rely on it.
        plan->record_count = records;
        return QLX_STATUS_OK;
    }

    // Every producer learns the stages that read it.
    int32_t link_consumers() {
        // The sink is not listed as a consumer: the loop leaves out record 0, and its links are
        // made only afterwards.
        for (int32_t r = 1; r < records; ++r) {
            qlx_stage_t* st = &plan->records[r];
            for (int i = 0; i < st->input_count && i < 4; ++i) {
                qlx_stage_t* p = st->inputs[i] ? st->inputs[i]->producer : nullptr;
                if (!p) continue;
                bool known = false;
                // A stage that reads several planes of one producer is listed once, so the limit
                // of four counts stages and not links.
                for (int c = 0; c < p->consumer_count; ++c) known = known || p->consumers[c] == st;
                if (known) continue;
                if (p->consumer_count >= 4) return QLX_STATUS_NOT_SUPPORTED;
                p->consumers[p->consumer_count++] = st;
            }
        }
        return QLX_STATUS_OK;
    }

    // The sink pulls each final writer once per step of its plane.
    int32_t connect_sink() {
        bool dropped[4] = {};
        // A dropped plane keeps an empty slot in the sink. A matrix stage that writes planes 0, 1
        // and 2 is pulled through slot 0 alone.
        for (int32_t j = 0; j < 4; ++j) {
            qlx_stage_t* w = writer[j];
            if (!w || dropped[j]) continue;
            for (int32_t j2 = j + 1; j2 < 4; ++j2) {
                qlx_stage_t* w2 = writer[j2];
                if (!w2) continue;
                bool feeds = false;
                for (int i = 0; i < w->input_count && i < 4; ++i)
                    if (w->inputs[i] && w->inputs[i]->producer == w2) feeds = true;
                // Two cases need no pull of their own: the same stage writes both planes, or w2
                // feeds w for the same plane and so runs whenever w does.
                if (w2 == w || (feeds && w2->plane == w->plane)) dropped[j2] = true;
            }
            // This link carries no buffer and no rows; it only names the stage to pull.
            qlx_plane_link_t* l = links.new_link();
            if (!l) return QLX_STATUS_NOT_SUPPORTED;
            l->producer = w;
            sink->inputs[j] = l;
        }
        sink->input_count = 4;
        return QLX_STATUS_OK;
    }

    // Row ranges: frame-plane outputs carry the slice's rows; the ranges of
    // the links between stages follow from them.
    int32_t plan_row_ranges() {
        for (int32_t r = 1; r < records; ++r) {
            qlx_stage_t* st = &plan->records[r];
            for (int i = 0; i < st->output_count && i < 4; ++i) {
                qlx_plane_link_t* l = st->outputs[i];
                // Rings are left out on purpose: their rows stay unknown until the backward pass
                // derives them from the consumers.
                if (!l || !l->buffer || l->buffer->ring) continue;
                const int64_t rows = l->buffer->rows;
                // Slice rows are scaled to plane rows in 64 bits, so the product cannot overflow.
                // With first_row 16, height 8 and 4 plane rows the range is 8 to 12.
                l->first_row = l->start_row = int32_t(int64_t(first_row) * rows / height);
                l->end_row = int32_t((int64_t(height) + first_row) * rows / height);
            }
        }
        qlx_plan_row_ranges(plan, records);
        // Rings may still change block and height here, so this must come before finish_records
        // copies their values into the stages.
        if (qlx_grow_multi_output_buffers(plan, sink, 0)) return QLX_STATUS_OUT_OF_MEMORY;
        return QLX_STATUS_OK;
    }

    // What every stage record keeps of its buffers (pointers, pitches,
    // ring lengths, normalised window offsets), and its scratch rows.
    int32_t finish_records() {
        for (int32_t r = 1; r < records; ++r) {
            qlx_stage_t* st = &plan->records[r];
            for (int i = 0; i < st->output_count && i < 4; ++i) {
                qlx_plane_buffer_t* ob = st->outputs[i]->buffer;
                st->dst_buffers[i] = ob;
                st->dst_pitch[i] = ob->pitch;
                // A frame plane gets 0, while a ring gives the number of rows after which it
                // wraps.
                st->out_periods[i] = ob->ring ? ob->rows : 0;
            }
            for (int i = 0; i < st->input_count && i < 4; ++i) {
                qlx_plane_buffer_t* ib = st->inputs[i]->buffer;
                st->src_buffers[i] = ib;
                st->src_pitch[i] = ib->pitch;
                // The row planning has set this already, but the ring growth after it may have
                // raised the row count, so it is read again.
                st->in_periods[i] = ib->rows;
            }
            // Offsets relative to the first line do not depend on where the slice starts: 10, 11,
            // 12, 13 become 0, 1, 2, 3.
            for (int m = 0; m < 8; ++m) st->window_offsets_norm[m] = st->window_offsets[m] - st->window_offsets[0];
            for (int i = 0; i < st->output_count && i < 4; ++i) {
                const qlx_plane_buffer_t* ob = st->outputs[i]->buffer;
                // A scratch row has the slack of a ring row: 64 bytes each side
                // of a full row (the kernels' rows fit their buffers' pitches).
                const int64_t bytes = abs64(ob->pitch) + 128;
                auto* block =
                    static_cast<uint8_t*>(qlx_aligned_alloc(in->allocate, in->user_data, size_t(bytes), 32));
                if (!block) return QLX_STATUS_OUT_OF_MEMORY;
                st->scratch_blocks[i] = block;
                st->scratch_rows[i] = block + 64;
            }
        }
        return QLX_STATUS_OK;
    }

    // The run record: the sink, one step per target row, the row schedule,
    // and this call's plane addresses.
    int32_t finish_run() {
        plan->run.sink = sink;
        // Steps are counted in full-resolution target rows, and the schedule built next depends on
        // this count being set.
        plan->run.steps = height;
        if (int32_t s = qlx_build_row_schedule(&plan->run, in->target_desc, in->allocate, in->user_data)) return s;
        set_plane_data(plan, in->source, in->target);
        return QLX_STATUS_OK;
    }
};

int32_t build(const qlx_plan_input_t* in, qlx_slice_plan_t* plans, int32_t slice, int32_t first_row,
              int32_t height) {
    const int32_t n = in->stage_count;
    // The sink takes one record, so the route can have at most QLX_MAX_STAGES - 1 stages. Added
    // copies check the limit themselves.
    if (n < 0 || n + 1 > QLX_MAX_STAGES) return QLX_STATUS_NOT_SUPPORTED;
    qlx_slice_plan_t* plan = &plans[slice];
    PlanBuild b{in,
                plans,
                plan,
                slice,
                first_row,
                height,
                n,
                in->kernel_table ? in->kernel_table : qlx_kernel_table,
                in->builders ? in->builders : &qlx_stage_builders,
                Wiring{in, plan, slice, first_row, height, {}},
                nullptr,
                {},
                0};
    if (int32_t s = b.begin()) return s;
    // Going from the last stage to the first lets claim_outputs find the final writers. The copies
    // after this need that result, and the sink needs the writers from both.
    for (int32_t k = n - 1; k >= 0; --k)
        if (int32_t s = b.build_route_stage(k)) return s;
    if (int32_t s = b.add_plane_copies()) return s;
    if (int32_t s = b.link_consumers()) return s;
    if (int32_t s = b.connect_sink()) return s;
    if (int32_t s = b.plan_row_ranges()) return s;
    // This copies pitches and ring lengths out of the buffers, so it has to follow the step that
    // may enlarge them.
    if (int32_t s = b.finish_records()) return s;
    return b.finish_run();
}

}  // namespace

int32_t qlx_link_stage_planes(const qlx_plan_input_t* in, qlx_slice_plan_t* plan, int32_t slice, int32_t height) {
    qlx_route_t* route = in->route;
    Wiring b{in, plan, slice, plan->run.first_row, height, {}};
    // The link holding the latest version of each plane as the route advances. Null means that no
    // stage has written the plane yet, so a reader takes it from the source.
    qlx_plane_link_t* current[4] = {};
    for (int32_t k = 0; k < in->stage_count; ++k) {
        // The route's link tables point into this slice's plan and are overwritten by the next
        // build, so they are valid only while this slice is being built.
        for (int i = 0; i < 4; ++i) route->in_links[k][i] = route->out_links[k][i] = nullptr;
        StagePlanes sp;
        if (!stage_planes(in->stages[k], route->map_in[k], route->map_out[k], &sp)) return QLX_STATUS_NOT_SUPPORTED;
        for (int i = 0; i < sp.in_count; ++i) {
            const int32_t g = sp.in[i];
            qlx_plane_link_t* l = current[g];
            if (l) {
                // Each link has one consumer: its row counts are that consumer's.
                if (b.is_consumed(l)) return QLX_STATUS_NOT_SUPPORTED;
            } else {
                l = b.new_link();
                if (!l) return QLX_STATUS_NOT_SUPPORTED;
                if (int32_t s = b.source_buffer(g, &route->descs[k], &l->buffer)) return s;
            }
            b.consume(l);
            route->in_links[k][i] = l;
        }
        for (int i = 0; i < sp.out_count; ++i) {
            const int32_t p = sp.out[i];
            qlx_plane_link_t* l = b.new_link();
            if (!l) return QLX_STATUS_NOT_SUPPORTED;
            if (int32_t s = b.ring_buffer(p, &route->descs[k + 1], &l->buffer)) return s;
            route->out_links[k][i] = l;
            // Later stages now read this version. If stage 0 writes plane 0 and stage 1 reads and
            // rewrites it, stage 1's link is the one left here at the end.
            current[p] = l;
        }
    }
    for (int32_t i = 0; i < in->target_desc->plane_count && i < 4; ++i) {
        qlx_plane_link_t* l = current[i];
        // A plane without a link was written by no stage and is left for add_plane_copies.
        if (!l || !l->buffer || !l->buffer->ring) continue;
        // The final writer of a plane writes the target itself; nothing may
        // read that plane back.
        if (b.is_consumed(l)) return QLX_STATUS_NOT_SUPPORTED;
        if (int32_t s = b.target_buffer(i, l->buffer)) return s;
    }
    return QLX_STATUS_OK;
}

int32_t qlx_build_slice_plan(const qlx_plan_input_t* in, qlx_slice_plan_t* plans, int32_t slice, int32_t first_row,
                             int32_t height) {
    if (!in || !plans || !in->route || (!in->stages && in->stage_count > 0) || !in->source || !in->target ||
        !in->source_desc || !in->target_desc || !in->allocate || !in->deallocate)
        return QLX_STATUS_INVALID_ARGUMENT;
    // The sum is made in 64 bits, so a large first row cannot wrap around and pass the test. An
    // empty slice is refused because the height is later a divisor.
    if (slice < 0 || slice >= QLX_MAX_SLICES || first_row < 0 || height < 1 ||
        int64_t(first_row) + height > int64_t(in->target->height))
        return QLX_STATUS_INVALID_ARGUMENT;
    qlx_slice_plan_t* plan = &plans[slice];
    // An earlier plan in this place is freed first. The memory must therefore be zeroed or hold a
    // plan, since the release reads its fields.
    qlx_release_slice_plan(plan);
    // The allocator is stored before any work starts, so a build that fails part of the way can
    // still be released with it.
    plan->allocate_fn = in->allocate;
    plan->deallocate = in->deallocate;
    plan->user_data = in->user_data;
    int32_t status;
    try {
        status = build(in, plans, slice, first_row, height);
    } catch (const std::bad_alloc&) {
        // An allocation failure thrown as an exception becomes a status here and goes through the
        // same release as any other error.
        status = QLX_STATUS_OUT_OF_MEMORY;
    }
    if (status != QLX_STATUS_OK) qlx_release_slice_plan(plan);
    return status;
}

int32_t qlx_slice_height(int32_t height, int32_t n, int32_t i) {
    if (n <= 1) return height;
    int64_t done = 0;
    for (int32_t s = 0; s < n; ++s) {
        int64_t h;
        if (s == n - 1)
            h = int64_t(height) - done;
        else
            h = (((int64_t(height) - done) / (n - s)) + 4) & ~int64_t(7);
        if (s == i) return int32_t(h);
        done += h;
    }
    return 0;
}

int32_t qlx_plan_slices(const qlx_plan_input_t* in, qlx_slice_plan_t* plans, int32_t n) {
    if (!in || !in->target || !plans || n < 1 || n > QLX_MAX_SLICES) return QLX_STATUS_INVALID_ARGUMENT;
    const int64_t total = in->target->height;
    // Heights are passed on as 32-bit values, so a frame taller than that is refused before the
    // cast.
    if (total < 1 || total > INT32_MAX) return QLX_STATUS_INVALID_ARGUMENT;
    // One slice is the whole frame, built once.
    int32_t first = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t h = qlx_slice_height(int32_t(total), n, i);
        // With few rows the rounding can leave a slice empty: 8 rows in 4 slices give the first
        // one a height of 0, and the split is refused.
        if (h < 1) return QLX_STATUS_INVALID_ARGUMENT;
        // Slices are built in ascending order because later ones use the records of slice 0. After
        // a failure the earlier slices stay built until the caller releases them.
        if (int32_t s = qlx_build_slice_plan(in, plans, i, first, h)) return s;
        first += h;
    }
    return QLX_STATUS_OK;
}

int32_t qlx_slice_plan_set_frames(qlx_slice_plan_t* plan, const qlx_frame_s* source, const qlx_frame_s* target) {
    if (!plan || !source || !target) return QLX_STATUS_INVALID_ARGUMENT;
    for (int g = 0; g < 4; ++g) {
        const qlx_plane_buffer_t* b = plan->slice_planes.source[g];
        // The pitches were copied into the stage records during the build, so a new frame must
        // have the same ones. Planes the plan does not use are not looked at.
        if (b && (!source->planes[g] || source->pitches[g] != b->pitch)) return QLX_STATUS_INVALID_ARGUMENT;
        const qlx_plane_buffer_t* t = plan->slice_planes.target[g];
        if (t && (!target->planes[g] || target->pitches[g] != t->pitch)) return QLX_STATUS_INVALID_ARGUMENT;
    }
    // The addresses change only after every plane has passed, so a refused call leaves the plan on
    // its previous frames.
    set_plane_data(plan, source, target);
    return QLX_STATUS_OK;
}

void qlx_refresh_slice_plan(qlx_slice_plan_t* plan) {
    // A released plan has a record count of 0, so nothing is done for it. Record 0 is the sink and
    // is left out.
    for (int32_t r = 1; r < plan->record_count && r < QLX_MAX_STAGES; ++r) qlx_stage_refresh(&plan->records[r]);
}

void qlx_release_slice_plan(qlx_slice_plan_t* plan) {
    if (!plan) return;
    qlx_deallocate_fn f = plan->deallocate;
    void* u = plan->user_data;
    // A plan without a deallocator was never built or is already released, so there is only memory
    // to clear.
    if (f) {
        qlx_release_row_schedule(&plan->run, f, u);
        // All record slots are visited, not just record_count, because a failed build may stop
        // before that count is set.
        for (int r = 0; r < QLX_MAX_STAGES; ++r) qlx_stage_release(&plan->records[r], f, u);
        for (int32_t i = 0; i < plan->buffer_count && i < QLX_MAX_LINKS; ++i)
            qlx_aligned_free(f, u, plan->buffers[i].allocation);
    }
    // Clearing the plan also clears the deallocator, so a second release frees nothing again.
    std::memset(static_cast<void*>(plan), 0, sizeof *plan);
}

void qlx_release_plans(qlx_slice_plan_t* plans, int32_t count) {
    if (!plans) return;
    for (int32_t i = 0; i < count; ++i) qlx_release_slice_plan(&plans[i]);
}

}  // namespace qlx
