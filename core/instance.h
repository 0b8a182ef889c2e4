// The converter handle (qlx_master_t), its pool of converter instances
// (qlx_t) and their lifetime.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/memory.h"
#include "core/planning/format_desc.h"
#include "core/planning/plan_types.h"
#include "core/planning/stage_builder.h"
#include "core/threads/event.h"
#include "qlx.h"

namespace qlx {

struct qlx_slice_plan_t;
class AsyncTaskPool;
class InputQueue;
class OutputQueue;
class WorkerPoolControl;
struct AsyncTask;
struct qlx_master_t;

// Tags that tell a handle from an instance when a pointer comes back from a
// host.
constexpr uint32_t QLX_TAG_MASTER = 0x51584D41u;    // "AMXQ"
constexpr uint32_t QLX_TAG_INSTANCE = 0x51584931u;  // "1IXQ"

// Common base of handles and instances: the allocator built from the
// normalised callbacks and a whole copy of that record.
struct qlx_base_instance_t : public CExtAllocator {
    explicit qlx_base_instance_t(const qlx_callbacks_s& normalised, uint32_t tag);
    ~qlx_base_instance_t() override;
    uint32_t type_tag;
    qlx_callbacks_s callbacks;
};

// The stored configuration of the last re-planning with its own copy of the
// overlay list (`overlays` of the record stays NULL; `overlay_list` is the
// head of the copied, relinked elements).
struct InternalQlxConfig : public CExtAllocator {
    explicit InternalQlxConfig(const CExtAllocator& a);
    qlx_config_s cfg;
    std::vector<qlx_overlay_config_s, StlAllocatorT<qlx_overlay_config_s>> overlay_items;
    const qlx_overlay_config_s* overlay_list() const { return overlay_items.empty() ? nullptr : overlay_items.data(); }
    void clear();
};

// What each pooled slice of an instance hands to a pool.
struct qlx_slice_task_t {
    ThreadTaskItem item;       // fn = qlx_run_slice, arg = the slice's run record
    ThreadTaskItem host_item;  // the same work for a host pool (trampoline)
};

// One converter instance.
struct qlx_t : public qlx_base_instance_t {
    explicit qlx_t(const qlx_callbacks_s& normalised);
    ~qlx_t() override;

    qlx_master_t* master = nullptr;
    AsyncTask* current_task = nullptr;
    uint32_t cpu_features = 0;
    IThreadPool* pool = nullptr;
    int32_t owns_pool = 0;
    int32_t default_threads = 1;
    int32_t plans_allocated = 0;
    int32_t event_count = 0;
    int32_t item_count = 0;
    int32_t slices_in_use = 0;
    qlx_slice_plan_t* slice_plans = nullptr;
    qlx_event_t** events = nullptr;
    qlx_slice_task_t* items = nullptr;
    int32_t stage_count = 0;
    int32_t last_error = 0;
    InternalQlxConfig config;
    qlx_frame_s working_source{};
    qlx_frame_s saved_source{};
    qlx_frame_s working_target{};
    qlx_frame_s saved_target{};   // the target as the host gave it (change detection compares with it)
    qlx_format_desc_t source_desc{};
    qlx_format_desc_t target_desc{};
    qlx_stage_resources_t stage_resources{};  // lent to the stage builders
    qlx_hdr_lut_t* hdr_luts = nullptr;        // the HDR stage's tables, made on first use
    qlx_route_t route{};
    stage_type_e stages[QLX_MAX_STAGES]{};
    uint64_t prepared_calls = 0;
};

// The instances of a handle; the first `free_count` entries are the free
// ones (a stack).
class InstancePool : public CExtAllocator {
public:
    explicit InstancePool(const CExtAllocator& a);
    ~InstancePool() override;
    // Creates `count` instances; throws std::bad_alloc after destroying what
    // was made.
    void Create(const qlx_callbacks_s& callbacks, uint32_t count, qlx_master_t* master);
    qlx_t* First() const { return instances_.empty() ? nullptr : instances_[0]; }
    qlx_t* Take();             // NULL when none is free
    void GiveBack(qlx_t* instance);
    uint32_t Count() const { return uint32_t(instances_.size()); }
    qlx_t* At(uint32_t i) const { return instances_[i]; }

private:
    std::vector<qlx_t*, StlAllocatorT<qlx_t*>> instances_;
    std::mutex mutex_;
    uint32_t free_count_ = 0;
};

// The handle.
struct qlx_master_t : public qlx_base_instance_t {
    explicit qlx_master_t(const qlx_callbacks_s& normalised);
    ~qlx_master_t() override;

    qlx_threading_s threading{};
    qlx_async_callbacks_s async_callbacks{};
    InstancePool instances;
    IThreadPool* pool = nullptr;
    uint8_t owns_pool = 0;
    std::atomic<uint8_t> abort{0};
    AsyncTaskPool* task_pool = nullptr;
    InputQueue* input_queue = nullptr;
    OutputQueue* output_queue = nullptr;
    WorkerPoolControl* pool_control = nullptr;  // asynchronous mode: guards `pool`
};

// A handle from a host pointer, or NULL when it is not one.
qlx_master_t* qlx_handle_from(qlx_handle_t handle);

qlx_t* qlx_create_instance(const qlx_callbacks_s& callbacks);
void qlx_destroy_instance(qlx_t* instance);

// The process-wide one-time initialisation (kernel registration, then
// processor detection); false when it failed.
bool qlx_process_init();

}  // namespace qlx
