/*
 * Runs one conversion from the host's call to the finished slices. qlx_convert_frame completes
 * private copies of the frames and the configuration and compares them with the request kept from
 * the last planning. A first call or a difference leads to replan, which stores the request and
 * builds the route and the slice plans; a matching request keeps them and takes over only the new
 * buffers. The slices are then bound to the working frames and run, or left ready for
 * qlx_submit_async_slices. This state sits in the instance, so one instance serves one conversion
 * at a time.
 */
#include "core/driver.h"

#include <cstring>
#include <new>

#include "colorimetry/black_stripes.h"
#include "colorimetry/checks.h"
#include "colorimetry/messages.h"
#include "colorimetry/standard_colorimetry.h"
#include "core/change_detection.h"
#include "core/planning/format_registry.h"
#include "core/planning/route_planner.h"
#include "core/planning/slice_plan.h"
#include "core/threads/cpu.h"
#include "core/threads/thread_pool.h"

namespace qlx {
namespace {

bool has_stripes(const qlx_config_s& c) {
    return c.black_stripe_left != 0 || c.black_stripe_top != 0 || c.black_stripe_right != 0 ||
           c.black_stripe_bottom != 0;
}

// Per-call preparation of the copies.
int32_t prepare_call(qlx_t* inst, qlx_frame_s& tgt, qlx_frame_s& src, qlx_config_s& cfg) {
    if (!(inst->cpu_features & CPU_SSE41)) cfg.flags |= CONFIG_FLAG_DISABLE_SSE4;
    if (!(inst->cpu_features & CPU_AVX2)) cfg.flags |= CONFIG_FLAG_DISABLE_AVX2;
    cfg.flags |= CONFIG_FLAG_DISABLE_NEON;
    qlx_set_standard_colorimetry(&src);
    qlx_set_standard_colorimetry(&tgt);
    inst->stage_resources.weight = qlx_select_weight_fn(cfg.resampling_filter);
    int32_t& sr = src.colorimetry.signal_range;
    int32_t& tr = tgt.colorimetry.signal_range;
    // An automatic range on one side takes the explicit one of the other: a source on AUTO with a
    // FULL target becomes FULL. Two explicit ranges stay as they are even when they differ, and
    // two automatic ones become FULL.
    if (sr != AUTO) {
        if (tr == AUTO) tr = sr;
    } else if (tr != AUTO) {
        sr = tr;
    } else {
        sr = tr = FULL;
    }
    // Both descriptors are rebuilt on every call, planned or not, because make_working_target
    // shrinks the sizes in target_desc for stripes. The ranges must be settled before this point,
    // as the description depends on them.
    int32_t st = qlx_describe_format(&inst->source_desc, src.format, src.colorimetry.signal_range);
    if (st != 0) return st;
    st = qlx_describe_format(&inst->target_desc, tgt.format, tgt.colorimetry.signal_range);
    if (st != 0) return st;
    // A planar source with alpha into a target without alpha is read as the
    // same layout without its alpha plane.
    if (!inst->source_desc.interleaved && inst->source_desc.depth[3] != 0 && inst->target_desc.depth[3] == 0) {
        // Only the descriptor changes: src.format keeps the layout the host named, so change
        // detection still compares the real format. PLYUVA8, for example, is described as YV24,
        // and a format outside the list is described again unchanged.
        int32_t code = src.format;
        switch (code) {
        case QLX_FORMAT_PLRGBA8: code = QLX_FORMAT_R24P; break;
        case QLX_FORMAT_PLRGBA10: code = QLX_FORMAT_R30P; break;
        case QLX_FORMAT_PLRGBA16: code = QLX_FORMAT_R48P; break;
        case QLX_FORMAT_PLYUVA8: code = QLX_FORMAT_YV24; break;
        case QLX_FORMAT_PLYUVA10: code = QLX_FORMAT_W410; break;
        case QLX_FORMAT_PLYUVA16: code = QLX_FORMAT_W416; break;
        default: break;
        }
        st = qlx_describe_format(&inst->source_desc, code, src.colorimetry.signal_range);
        if (st != 0) return st;
    }
    for (int i = 0; i < 4; ++i) {
        inst->source_desc.widths[i] = int32_t(src.width);
        inst->source_desc.heights[i] = int32_t(src.height);
        inst->target_desc.widths[i] = int32_t(tgt.width);
        inst->target_desc.heights[i] = int32_t(tgt.height);
    }
    return 0;
}

// A target alpha plane that no source alpha feeds gets the maximum code over
// the whole host plane.
void fill_opaque_alpha(const qlx_t* inst, const qlx_frame_s& tgt) {
    const qlx_format_desc_t& s = inst->source_desc;
    const qlx_format_desc_t& t = inst->target_desc;
    if (s.depth[3] != 0 || t.interleaved || t.depth[3] == 0) return;
    uint8_t* base = static_cast<uint8_t*>(tgt.planes[3]);
    if (!base) return;
    const ptrdiff_t pitch = tgt.pitches[3];
    const int dep = t.depth[3];
    for (uint32_t y = 0; y < tgt.height; ++y) {
        uint8_t* row = base + ptrdiff_t(y) * pitch;
        // Depths up to 8 bits are filled with 0xFF; deeper ones get the largest code of their
        // depth, so 10 bits give (1 << 10) - 1 = 1023.
        if (dep <= 8) qlx_fill_row(row, tgt.width, 0xFF, 1);
        else qlx_fill_row(row, tgt.width, (1u << dep) - 1u, 2);
    }
}

// Stripes and flip on the working target: after the stripes it is the
// picture inside them (its size is what the route is planned for).
void make_working_target(qlx_t* inst, const qlx_frame_s& tgt, const qlx_config_s& cfg, bool paint) {
    // Starting again from the host's frame keeps repeated runs independent: replan calls this
    // twice for one request, and flipping an already flipped frame would turn it back.
    inst->working_target = tgt;
    qlx_frame_s& w = inst->working_target;
    if (has_stripes(cfg)) {
        if (paint) {
            qlx_fill_black_stripes(&cfg, &inst->target_desc, &w);
        } else {
            qlx_black_stripes_active_area(&cfg, &inst->target_desc, &w);
        }
        for (int i = 0; i < 4; ++i) {
            inst->target_desc.widths[i] = int32_t(w.width);
            inst->target_desc.heights[i] = int32_t(w.height);
        }
    }
    if (cfg.flip) {
        // Flipping points each plane at its last row and negates its pitch. With a height of 1080
        // and a vertical factor of 2 the plane has 540 rows, so the pointer moves by 539 pitches.
        // A null plane stays null, and a factor of 0 counts as 1.
        for (int j = 0; j < inst->target_desc.plane_count && j < 4; ++j) {
            const int vf = inst->target_desc.factors[j][0] ? inst->target_desc.factors[j][0] : 1;
            const int64_t rows = inst->target_desc.heights[j] / vf;
            const ptrdiff_t pitch = tgt.pitches[j];
            uint8_t* p = static_cast<uint8_t*>(w.planes[j]);
            if (p && rows > 0) w.planes[j] = p + ptrdiff_t(rows - 1) * pitch;
            w.pitches[j] = -tgt.pitches[j];
        }
    }
}

void free_dispatch_arrays(qlx_t* inst) {
    if (inst->slice_plans) {
        // The plans are released before the array that holds them is freed. Zeroing the counts at
        // the end makes ensure_dispatch_arrays allocate anew and lets replan see a changed slice
        // count, so that it replaces a private pool.
        qlx_release_plans(inst->slice_plans, inst->plans_allocated);
        qlx_aligned_free(*inst, inst->slice_plans);
        inst->slice_plans = nullptr;
    }
    qlx_destroy_events(*inst, inst->events, inst->event_count);
    inst->events = nullptr;
    qlx_aligned_free(*inst, inst->items);
    inst->items = nullptr;
    inst->plans_allocated = inst->event_count = inst->item_count = inst->slices_in_use = 0;
}

void release_private_pool(qlx_t* inst) {
    if (inst->owns_pool && inst->pool) {
        inst->pool->SetThreadCount(-2);
        delete static_cast<SharedThreadPool*>(inst->pool);
    }
    inst->pool = nullptr;
    inst->owns_pool = 0;
}

// Forgets the stored request after a failed re-planning.
void forget_request(qlx_t* inst) {
    inst->config.clear();
    std::memset(&inst->working_source, 0, sizeof inst->working_source);
    std::memset(&inst->saved_source, 0, sizeof inst->saved_source);
    std::memset(&inst->working_target, 0, sizeof inst->working_target);
    std::memset(&inst->saved_target, 0, sizeof inst->saved_target);
}

int32_t count_overlays(const qlx_overlay_config_s* o) {
    int32_t n = 0;
    for (; o; o = o->next) ++n;
    return n;
}

// Plans, events and items for n slices.
int32_t ensure_dispatch_arrays(qlx_t* inst, int32_t n, bool asynchronous) {
    if (n <= inst->plans_allocated) return 0;
    free_dispatch_arrays(inst);
    void* plans = qlx_aligned_alloc(*inst, sizeof(qlx_slice_plan_t) * size_t(n), 32);
    if (!plans) return QLX_STATUS_OUT_OF_MEMORY;
    std::memset(plans, 0, sizeof(qlx_slice_plan_t) * size_t(n));
    inst->slice_plans = static_cast<qlx_slice_plan_t*>(plans);
    inst->plans_allocated = n;
    // The synchronous caller runs slice 0 itself, so 4 slices need 3 events and 3 items. An
    // asynchronous request sends every slice to the pool and learns of the end through a hook, so
    // 4 slices need 4 items and no events.
    if (!asynchronous && n > 1) {
        inst->events = qlx_create_events(*inst, n - 1);
        if (!inst->events) return QLX_STATUS_OUT_OF_MEMORY;
        inst->event_count = n - 1;
    }
    const int32_t items = asynchronous ? n : (n > 1 ? n - 1 : 0);
    if (items > 0) {
        inst->items = static_cast<qlx_slice_task_t*>(qlx_aligned_alloc(*inst, sizeof(qlx_slice_task_t) * size_t(items), 16));
        if (!inst->items) return QLX_STATUS_OUT_OF_MEMORY;
        for (int32_t i = 0; i < items; ++i) {
            ThreadTaskItem& it = inst->items[i].item;
            it.fn = qlx_run_slice;
            it.arg = nullptr;
            it.done_event = asynchronous ? nullptr : inst->events[i];
            it.key = 0;
            it.flag = 0;
            // The host item is built around the address of its neighbour, so a later change to
            // item.arg reaches a host pool too. The array must therefore stay in place while work
            // is out.
            inst->items[i].host_item = qlx_make_host_item(&it);
        }
        inst->item_count = items;
    }
    return 0;
}

int32_t replan(qlx_t* inst, qlx_frame_s& tgt, qlx_frame_s& src, qlx_config_s& cfg, bool asynchronous) {
    // The frames are saved before the check, which may replace automatic codes in src and tgt. The
    // next call compares its frames as prepare_call leaves them, so saving the resolved codes
    // would make an identical request look changed.
    inst->saved_target = tgt;
    inst->saved_source = src;
    qlx_release_instance_plans(inst);

    int32_t st = qlx_check_settings(inst, &inst->callbacks, &tgt, &src, &cfg, 0, true);
    if (st != 0) {
        forget_request(inst);
        QLX_ERROR(&inst->callbacks, "Frame conversion was interrupted due to invalid input frames or settings.");
        return st;
    }
    // The check resolved automatic codes: the numbers behind them follow.
    qlx_set_standard_colorimetry(&src);
    qlx_set_standard_colorimetry(&tgt);

    inst->config.clear();
    inst->config.cfg = cfg;
    inst->config.cfg.overlays = nullptr;
    try {
        for (const qlx_overlay_config_s* o = cfg.overlays; o; o = o->next) inst->config.overlay_items.push_back(*o);
    } catch (const std::bad_alloc&) {
        inst->config.clear();
        return QLX_STATUS_OUT_OF_MEMORY;
    }
    auto& items = inst->config.overlay_items;
    // Linking waits until the last push_back, since growth of the vector moves the elements and
    // would leave earlier links dangling. Of three overlays, 0 points to 1, 1 to 2, and the last
    // link is null.
    for (size_t i = 0; i < items.size(); ++i) items[i].next = i + 1 < items.size() ? &items[i + 1] : nullptr;

    inst->working_source = src;
    // The host's target is written (opaque alpha, stripes) only once the
    // request has a plan: a refused request leaves it as it was.
    make_working_target(inst, tgt, cfg, false);

    const int32_t n = qlx_slice_count(inst, inst->working_source, inst->working_target, cfg);
    auto fail = [&](int32_t status) {
        qlx_release_instance_plans(inst);
        forget_request(inst);
        return status;
    };
    if (ensure_dispatch_arrays(inst, n, asynchronous) != 0) {
        // A partial allocation has already set plans_allocated, so the next attempt would return
        // early without its events or items. Freeing everything puts the count back to 0.
        free_dispatch_arrays(inst);
        return fail(QLX_STATUS_OUT_OF_MEMORY);
    }
    // A private pool is kept only while the slice count stays the same and the host offers no
    // pool. slices_in_use still holds the previous count here, which is why it is assigned after
    // this test.
    if (inst->owns_pool && (cfg.thread_pool != nullptr || inst->slices_in_use != n)) release_private_pool(inst);
    if (n > 1 || asynchronous) {
        if (cfg.thread_pool) {
            inst->pool = static_cast<IThreadPool*>(cfg.thread_pool);
        } else if (!inst->owns_pool) {
            inst->pool = SharedThreadPool::Create(*inst, n - 1, inst->default_threads);
            if (!inst->pool) return fail(QLX_STATUS_OUT_OF_MEMORY);
            inst->owns_pool = 1;
        }
    }
    inst->slices_in_use = n;

    // The stored configuration with its own copy of the overlay list is what
    // the stage builders see.
    qlx_config_s plan_cfg = inst->config.cfg;
    plan_cfg.overlays = const_cast<qlx_overlay_config_s*>(inst->config.overlay_list());
    qlx_plan_request_t req{};
    req.source = &inst->working_source;
    req.target = &inst->working_target;
    req.source_width = inst->saved_source.width;
    req.source_height = inst->saved_source.height;
    req.target_width = inst->working_target.width;
    req.target_height = inst->working_target.height;
    req.source_desc = &inst->source_desc;
    req.target_desc = &inst->target_desc;
    req.config = &plan_cfg;
    req.overlay_count = count_overlays(plan_cfg.overlays);
    req.table = qlx_kernel_table;
    req.stages = inst->stages;
    req.route = &inst->route;
    req.stage_count = &inst->stage_count;
    st = qlx_plan_stages(req);
    if (st != 0) return fail(st);

    qlx_plan_input_t in{};
    in.route = &inst->route;
    in.stages = inst->stages;
    in.stage_count = inst->stage_count;
    in.source = &inst->working_source;
    in.target = &inst->working_target;
    in.source_desc = &inst->source_desc;
    in.target_desc = &inst->target_desc;
    in.config_flags = cfg.flags;
    in.config = &plan_cfg;
    in.allocate = inst->allocate;
    in.deallocate = inst->deallocate;
    in.user_data = inst->user_data;
    in.resources = &inst->stage_resources;
    st = qlx_plan_slices(&in, inst->slice_plans, n);
    if (st != 0) return fail(st);
    fill_opaque_alpha(inst, tgt);
    make_working_target(inst, tgt, cfg, true);
    return 0;
}

}  // namespace

int32_t qlx_slice_count(const qlx_t* inst, const qlx_frame_s& source, const qlx_frame_s& target,
                        const qlx_config_s& cfg) {
    if (cfg.flags & CONFIG_FLAG_DISABLE_MULTITHREADING) return 1;
    const int v1 = qlx_format_v_subsampling(source.format), v2 = qlx_format_v_subsampling(target.format);
    // The smaller height and the larger subsampling factor set the limit, at 8 units of the
    // coarser format per slice. Heights of 1080 with a factor of 2 give 540 >> 3 = 67, so 16
    // threads mean 16 slices; a height of 24 gives 12 >> 3 = 1 and a single slice.
    const uint32_t V = uint32_t(v1 > v2 ? v1 : v2);
    const uint32_t H = source.height < target.height ? source.height : target.height;
    // A negative count from the host counts as automatic.
    int64_t T = cfg.threads_count > 0 ? cfg.threads_count : inst->default_threads;
    if (T > 128) T = 128;
    if (T < 1) T = 1;
    int64_t n = int64_t((H / V) >> 3);
    if (n < 1) n = 1;
    return int32_t(n < T ? n : T);
}

// The slice array, events, items and pool survive, so the next plan can reuse them when it needs
// no more slices.
void qlx_release_instance_plans(qlx_t* inst) {
    if (inst->slice_plans) qlx_release_plans(inst->slice_plans, inst->plans_allocated);
    inst->stage_count = 0;
    // The next plan builds its XYZ tables anew (their settings may change).
    qlx_xyz_luts_reset(&inst->stage_resources.xyz_luts);
}

void qlx_release_instance_resources(qlx_t* inst) {
    free_dispatch_arrays(inst);
    release_private_pool(inst);
    qlx_xyz_luts_free(&inst->stage_resources.xyz_luts, inst->deallocate, inst->user_data);
}

int32_t qlx_convert_frame(qlx_t* inst, const qlx_frame_s* target, const qlx_frame_s* source,
                          const qlx_config_s* config, bool asynchronous) {
    qlx_frame_s tgt, src;
    qlx_config_s cfg;
    // prepare_call and the checks edit these copies, so the host's structures stay untouched. The
    // configuration copy is shallow: its overlay list is still the host's, and replan copies the
    // elements it keeps.
    std::memcpy(&tgt, target, sizeof tgt);
    std::memcpy(&src, source, sizeof src);
    std::memcpy(&cfg, config, sizeof cfg);

    int32_t st = prepare_call(inst, tgt, src, cfg);
    if (st != 0) return st;

    bool plan = inst->prepared_calls == 0;
    if (!plan) {
        qlx_saved_request_t saved{&inst->saved_target, &inst->saved_source, &inst->config.cfg,
                                  inst->config.overlay_list(), inst->last_error};
        plan = qlx_detect_changes(&inst->callbacks, saved, &tgt, &src, &cfg);
    }
    if (plan) {
        st = replan(inst, tgt, src, cfg, asynchronous);
        if (st != 0) return st;
    } else {
        // Only the plane pointers are taken over; the rest of working_source stays as replan left
        // it, including the codes that the check resolved.
        for (int i = 0; i < 4; ++i) {
            inst->working_source.planes[i] = src.planes[i];
        }
        fill_opaque_alpha(inst, tgt);
        make_working_target(inst, tgt, inst->config.cfg, true);
    }
    inst->prepared_calls += 1;

    const int32_t n = inst->slices_in_use;
    // All slices are bound before any is started, so a failure here returns while no slice is
    // running. The hooks are written on each call: asynchronous slices get the instance and its
    // callbacks, synchronous ones null.
    for (int32_t s = 0; s < n; ++s) {
        qlx_slice_plan_t* p = &inst->slice_plans[s];
        st = qlx_slice_plan_set_frames(p, &inst->working_source, &inst->working_target);
        if (st != 0) return st;
        qlx_refresh_slice_plan(p);
        p->run.slice_index = s;
        p->run.task_instance = asynchronous ? inst : nullptr;
        p->run.skip_rows = asynchronous ? qlx_async_skip_rows : nullptr;
        p->run.finished = asynchronous ? qlx_async_slice_finished : nullptr;
    }
    inst->last_error = 0;

    const bool host_pool = inst->pool && !inst->owns_pool;
    auto submit = [&](int32_t item, qlx_slice_run_t* run) {
        qlx_slice_task_t& t = inst->items[item];
        t.item.arg = run;
        inst->pool->Submit(host_pool ? &t.host_item : &t.item);
    };
    if (asynchronous) {
        for (int32_t s = 0; s < n; ++s) inst->items[s].item.arg = &inst->slice_plans[s].run;
        qlx_async_begin_task(inst, n);
        return QLX_STATUS_OK;
    }
    if (n > 1) {
        // All events are reset before the first submit. A worker may finish before the second loop
        // ends, and a later reset would erase its signal and leave the wait hanging. With 4
        // slices, items 0 to 2 carry slices 1 to 3 while the calling thread runs slice 0.
        for (int32_t i = 0; i < n - 1; ++i) qlx_reset_event(inst->events[i]);
        for (int32_t i = 0; i < n - 1; ++i) submit(i, &inst->slice_plans[i + 1].run);
        qlx_run_slice(&inst->slice_plans[0].run);
        qlx_wait_events(inst->events, n - 1);
    } else {
        qlx_run_slice(&inst->slice_plans[0].run);
    }
    return QLX_STATUS_OK;
}

void qlx_submit_async_slices(qlx_t* inst) {
    // Once the last slice is submitted the task may finish and the instance
    // start another one: nothing of it is read after that call.
    IThreadPool* const pool = inst->pool;
    qlx_slice_task_t* const items = inst->items;
    const bool host_pool = !inst->owns_pool;
    const int32_t n = inst->slices_in_use;
    for (int32_t s = 0; s < n; ++s) pool->Submit(host_pool ? &items[s].host_item : &items[s].item);
}

}  // namespace qlx

using namespace qlx;

// The first instance serves every call on a synchronous handle. An invalid handle or one in
// asynchronous mode is refused without a completion callback; other outcomes, null arguments
// included, reach both the callback, if one is set, and the return value.
extern "C" QLX_API int32_t QLX_Transform(qlx_handle_t handle, qlx_frame_s* target, qlx_frame_s* source,
                                         const qlx_config_s* config) {
    qlx_master_t* m = qlx_handle_from(handle);
    if (!m) return QLX_STATUS_INVALID_ARGUMENT;
    if (m->threading.async_mode) return QLX_STATUS_NOT_SUPPORTED;
    qlx_t* inst = m->instances.First();
    int32_t status;
    if (inst && target && source && config) {
        try {
            status = qlx_convert_frame(inst, target, source, config, false);
        } catch (const std::bad_alloc&) {
            status = QLX_STATUS_OUT_OF_MEMORY;
        } catch (...) {
            status = QLX_STATUS_INVALID_ARGUMENT;
        }
        if (status != 0) {
            // The failed request gives up its plans, and last_error is passed to
            // qlx_detect_changes with the next request.
            qlx_release_instance_plans(inst);
            inst->last_error = status;
        }
    } else {
        status = QLX_STATUS_INVALID_ARGUMENT;
    }
    if (m->async_callbacks.completion)
        m->async_callbacks.completion(m->callbacks.user_data, target, source, nullptr, status);
    return status;
}
