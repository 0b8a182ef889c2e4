/*
 * Makes, recognises and destroys handles and their instances, keeping C++ exceptions away from the
 * host. Creation initialises the process first, then builds the handle, its instances and, in
 * asynchronous mode, the objects that mode needs. Handles and instances are allocated through the
 * host's callbacks and carry a copy of them, so teardown uses an allocator copied out of the
 * object it deletes. The host holds a pointer to the common base, and qlx_handle_from checks the
 * tag there before the pointer is used.
 */
#include "core/instance.h"

#include <cstring>
#include <new>

#include "colorimetry/hdr_lut.h"
#include "colorimetry/messages.h"
#include "core/async.h"
#include "core/driver.h"
#include "core/kernel_table/kernel_table.h"
#include "core/planning/stage_builder.h"
#include "core/threads/cpu.h"
#include "core/threads/init_once.h"
#include "core/threads/thread_pool.h"

namespace qlx {

// ---- base, configuration copy ----------------------------------------------

namespace {
// Where the tag sits inside every handle and instance, recorded by the first
// one made.
std::atomic<ptrdiff_t> g_tag_offset{0};
}  // namespace

qlx_base_instance_t::qlx_base_instance_t(const qlx_callbacks_s& normalised, uint32_t tag)
    : CExtAllocator(&normalised), type_tag(tag), callbacks(normalised) {
    g_tag_offset.store(reinterpret_cast<unsigned char*>(&type_tag) - reinterpret_cast<unsigned char*>(this),
                       std::memory_order_relaxed);
}

qlx_base_instance_t::~qlx_base_instance_t() { type_tag = 0; }

InternalQlxConfig::InternalQlxConfig(const CExtAllocator& a)
    : CExtAllocator(a), cfg{}, overlay_items(StlAllocatorT<qlx_overlay_config_s>(a)) {}

void InternalQlxConfig::clear() {
    std::memset(&cfg, 0, sizeof cfg);
    overlay_items.clear();
}

// ---- instances ---------------------------------------------------------------

qlx_t::qlx_t(const qlx_callbacks_s& normalised)
    : qlx_base_instance_t(normalised, QLX_TAG_INSTANCE), config(*this) {
    for (auto& s : stages) s = STAGE_END;
}

qlx_t::~qlx_t() = default;

qlx_t* qlx_create_instance(const qlx_callbacks_s& callbacks) {
    qlx_callbacks_s cb;
    qlx_init_callbacks(&callbacks, &cb);
    CExtAllocator a(&cb);
    qlx_t* inst = a.New<qlx_t>(cb);  // throws std::bad_alloc
    inst->cpu_features = qlx_cpu_info.features;
    // The resources point into the instance itself, so an instance must stay at its address for
    // its whole life.
    inst->stage_resources.hdr.luts = &inst->hdr_luts;
    inst->stage_resources.hdr.fma = (inst->cpu_features & CPU_FMA3) != 0;
    inst->default_threads = int32_t(qlx_cpu_info.processors < 128 ? qlx_cpu_info.processors : 128);
    if (inst->default_threads < 1) inst->default_threads = 1;
    return inst;
}

void qlx_destroy_instance(qlx_t* inst) {
    if (!inst) return;
    qlx_hdr_lut_destroy(inst->allocate, inst->deallocate, inst->user_data, &inst->hdr_luts);
    qlx_release_instance_resources(inst);
    // Delete destroys the instance, so it has to run through a copy of its allocator rather than
    // the one inside.
    CExtAllocator a(*inst);
    a.Delete(inst);
}

// ---- instance pool ---------------------------------------------------------

InstancePool::InstancePool(const CExtAllocator& a) : CExtAllocator(a), instances_(StlAllocatorT<qlx_t*>(a)) {}

InstancePool::~InstancePool() {
    for (qlx_t* i : instances_) qlx_destroy_instance(i);
    instances_.clear();
}

void InstancePool::Create(const qlx_callbacks_s& callbacks, uint32_t count, qlx_master_t* master) {
    try {
        // Reserving first means that push_back cannot throw and lose an instance just made. If
        // creating the third of four fails, the two before it are destroyed and the exception goes
        // on.
        instances_.reserve(count);
        for (uint32_t i = 0; i < count; ++i) instances_.push_back(qlx_create_instance(callbacks));
    } catch (...) {
        for (qlx_t* i : instances_) qlx_destroy_instance(i);
        instances_.clear();
        throw;
    }
    for (qlx_t* i : instances_) i->master = master;
    free_count_ = count;
}

qlx_t* InstancePool::Take() {
    std::lock_guard<std::mutex> g(mutex_);
    if (free_count_ == 0) return nullptr;
    return instances_[--free_count_];
}

// Slots at and above free_count_ may be stale. From I0, I1, I2, two calls of Take hand out I2 and
// I1; giving back I2 first writes it to slot 1, leaving I0, I2, I2 until I1 returns to slot 2.
// Each taken instance must therefore come back exactly once, and the pool may be destroyed only
// when all are back.
void InstancePool::GiveBack(qlx_t* instance) {
    std::lock_guard<std::mutex> g(mutex_);
    instances_[free_count_++] = instance;
}

// ---- handle ----------------------------------------------------------------

qlx_master_t::qlx_master_t(const qlx_callbacks_s& normalised)
    : qlx_base_instance_t(normalised, QLX_TAG_MASTER), instances(*this) {}

qlx_master_t::~qlx_master_t() = default;

qlx_master_t* qlx_handle_from(qlx_handle_t handle) {
    if (!handle) return nullptr;
    // The tag is read as plain bytes: the pointer may not be one of ours, and
    // must not be used as an object before the tag says it is a handle.
    const ptrdiff_t tag_offset = g_tag_offset.load(std::memory_order_relaxed);
    if (tag_offset == 0) return nullptr;  // no handle was ever made
    uint32_t tag;
    std::memcpy(&tag, reinterpret_cast<const unsigned char*>(handle) + tag_offset, sizeof tag);
    if (tag != QLX_TAG_MASTER) return nullptr;
    // The handle was made from a base pointer, so the way back has to go through the same base.
    return static_cast<qlx_master_t*>(reinterpret_cast<qlx_base_instance_t*>(handle));
}

namespace {

bool init_process(void*) {
    qlx_register_kernels(qlx_kernel_table);
    qlx_register_stage_builders(&qlx_stage_builders);
    qlx_detect_cpu(0xFFFFFFFFu);
    return true;
}

}  // namespace

bool qlx_process_init() { return qlx_init_once(init_process, nullptr); }

namespace {

void destroy_master(qlx_master_t* m) {
    // The pool and its ownership are read now because they are gone once the handle is deleted.
    // Tasks must return before the rest, since deleting the handle destroys its instances; an
    // owned pool is deleted last.
    IThreadPool* pool = m->pool;
    const bool owned = m->owns_pool != 0;
    if (m->task_pool) qlx_wait_all_tasks_returned(m);
    qlx_destroy_async_objects(m);
    CExtAllocator a(*m);
    a.Delete(m);
    if (owned && pool) {
        pool->SetThreadCount(-2);
        delete static_cast<SharedThreadPool*>(pool);
    }
}

}  // namespace

}  // namespace qlx

using namespace qlx;

extern "C" QLX_API qlx_handle_t QLX_CreateEx(const qlx_callbacks_s* callbacks,
                                             const qlx_async_callbacks_s* async_callbacks,
                                             const qlx_threading_s* threading) {
    try {
        qlx_callbacks_s cb;
        qlx_init_callbacks(callbacks, &cb);
        qlx_threading_s t{};
        if (threading) std::memcpy(&t, threading, sizeof t);
        if (t.async_mode) {
            // An asynchronous handle without a queue depth is refused; a depth of 4 with no
            // instance count gives 4 instances. A synchronous handle always has a single one.
            if (t.queue_depth == 0) return nullptr;
            if (t.instance_count == 0) t.instance_count = t.queue_depth;
        } else {
            t.instance_count = 1;
        }
        if (!qlx_process_init()) return nullptr;

        CExtAllocator a(&cb);
        qlx_master_t* m = a.New<qlx_master_t>(cb);
        try {
            m->instances.Create(cb, t.instance_count, m);
        } catch (...) {
            a.Delete(m);
            throw;
        }
        std::memcpy(&m->threading, &t, sizeof t);
        if (async_callbacks) std::memcpy(&m->async_callbacks, async_callbacks, sizeof m->async_callbacks);
        if (!t.async_mode) return reinterpret_cast<qlx_handle_t>(static_cast<qlx_base_instance_t*>(m));
        // More instances than queue places are refused: a depth of 2 with 3 instances returns null
        // after everything made so far is destroyed.
        if (t.queue_depth < t.instance_count || !qlx_create_async_objects(m)) {
            destroy_master(m);
            return nullptr;
        }
        return reinterpret_cast<qlx_handle_t>(static_cast<qlx_base_instance_t*>(m));
    } catch (...) {
        return nullptr;
    }
}

extern "C" QLX_API qlx_handle_t QLX_Create(const qlx_callbacks_s* callbacks) {
    qlx_threading_s t{};
    t.instance_count = 1;
    return QLX_CreateEx(callbacks, nullptr, &t);
}

extern "C" QLX_API void QLX_Destroy(qlx_handle_t handle) {
    qlx_master_t* m = qlx_handle_from(handle);
    if (!m) return;
    try {
        destroy_master(m);
    } catch (...) {
    }
}

extern "C" QLX_API void QLX_AbortAndDestroy(qlx_handle_t handle) {
    qlx_master_t* m = qlx_handle_from(handle);
    if (!m) return;
    try {
        // Aborting comes before destroy_master, which waits for the tasks to return; a synchronous
        // handle skips this step.
        if (m->threading.async_mode) qlx_abort_async(m);
        destroy_master(m);
    } catch (...) {
    }
}
