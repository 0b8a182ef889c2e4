// Asynchronous conversion: QLX_TransformAsync, QLX_TransformWait, the task
// pool, the input and output queues, abort and drain.
//
// How a task travels: QLX_TransformAsync takes a free task, copies the
// request into it and queues it; InputQueue::Process starts queued tasks on
// free instances (the driver sends every slice to the worker pool); the
// slice that finishes last gives the instance back, starts whatever is still
// queued and hands the task to the OutputQueue, which delivers in submission
// order (or as tasks finish) to the completion callback or keeps the result
// for QLX_TransformWait.
//
// Completion callbacks run with no lock of the handle held and one delivering
// thread at a time: a task finished while another thread delivers is
// delivered by that thread.  A callback may therefore submit the next
// request.  Processing of the input queue never delivers while it holds its
// lock; it delivers once it has let go.  Nor does it hold its lock while
// slices are submitted: a host pool's Submit may wait for a worker (to take
// the item, or for room in its queue), and that worker may be finishing a
// slice that needs the lock.
#include "core/async.h"

#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "core/driver.h"
#include "core/instance.h"
#include "core/planning/slice_run.h"
#include "core/threads/cpu.h"
#include "core/threads/event.h"
#include "core/threads/thread_pool.h"

namespace qlx {
namespace {

// Per-thread records of what this thread is inside of, one frame per
// handle: the processing of a handle's input queue, and a completion
// callback of a handle.
struct ScopeFrame {
    const qlx_master_t* handle;
    ScopeFrame* prev;
};
thread_local ScopeFrame* tls_processing = nullptr;
thread_local ScopeFrame* tls_in_callback = nullptr;

bool in_scope(const ScopeFrame* f, const qlx_master_t* m) {
    for (; f; f = f->prev)
        if (f->handle == m) return true;
    return false;
}

class ScopeGuard {
public:
    ScopeGuard(ScopeFrame*& head, const qlx_master_t* m) : head_(head), frame_{m, head} { head_ = &frame_; }
    ~ScopeGuard() { head_ = frame_.prev; }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

private:
    ScopeFrame*& head_;
    ScopeFrame frame_;
};

bool aborted(const qlx_master_t* m) { return m->abort.load(std::memory_order_acquire) != 0; }

// Waits, checking every 10 ms, until `idle` holds.
template <class F>
void wait_until(F idle) {
    while (!idle()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// The task no longer counts among the users of the handle's own pool.
void unpin_own_pool(qlx_master_t* m, bool& pinned) {
    if (!pinned) return;
    pinned = false;
    WorkerPoolControl& c = *m->pool_control;
    std::lock_guard<std::mutex> lock(c.mutex);
    if (--c.own_pool_users == 0) c.unpinned.notify_all();
}

// One more user of the handle's own pool (while an earlier one holds it).
void pin_own_pool(qlx_master_t* m) {
    WorkerPoolControl& c = *m->pool_control;
    std::lock_guard<std::mutex> lock(c.mutex);
    ++c.own_pool_users;
}

void unpin_task(qlx_master_t* m, AsyncTask* t) {
    bool pinned = t->pins_own_pool != 0;
    t->pins_own_pool = 0;
    unpin_own_pool(m, pinned);
}

// The conversion of a queued task; any failure becomes its status.
int32_t run_conversion(qlx_t* inst, AsyncTask* t) {
    try {
        return qlx_convert_frame(inst, &t->target, &t->source, &t->config, true);
    } catch (const std::bad_alloc&) {
        inst->prepared_calls = 0;  // the next request plans afresh
        return QLX_STATUS_OUT_OF_MEMORY;
    } catch (...) {
        inst->prepared_calls = 0;
        return QLX_STATUS_INVALID_ARGUMENT;
    }
}

}  // namespace

// ---- AsyncTaskPool -----------------------------------------------------------

AsyncTaskPool::AsyncTaskPool(const CExtAllocator& a, uint32_t depth)
    : CExtAllocator(a),
      depth_(depth),
      tasks_(depth, StlAllocatorT<AsyncTask>(a)),
      free_(StlAllocatorT<AsyncTask*>(a)) {
    free_.reserve(depth);
    for (AsyncTask& t : tasks_) free_.push_back(&t);
}

AsyncTaskPool::~AsyncTaskPool() {
    WaitAllReturned();
    for (AsyncTask& t : tasks_) Free(t.overlays);
}

AsyncTask* AsyncTaskPool::Acquire(bool blocking) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (blocking)
        returned_.wait(lock, [this] { return !free_.empty(); });
    else if (free_.empty())
        return nullptr;
    AsyncTask* t = free_.back();
    free_.pop_back();
    t->state = AsyncTask::kInFlight;
    ++in_flight_;
    return t;
}

void AsyncTaskPool::Release(AsyncTask* t) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (t->state == AsyncTask::kInFlight) --in_flight_;
    t->state = AsyncTask::kFree;
    free_.push_back(t);  // room for every task was reserved
    returned_.notify_all();
}

void AsyncTaskPool::MarkDelivered(AsyncTask* t) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (t->state == AsyncTask::kInFlight) --in_flight_;
    t->state = AsyncTask::kDelivered;
    if (in_flight_ == 0) returned_.notify_all();
}

void AsyncTaskPool::WaitAllReturned() {
    std::unique_lock<std::mutex> lock(mutex_);
    returned_.wait(lock, [this] { return free_.size() >= depth_; });
}

void AsyncTaskPool::WaitAllSettled() {
    std::unique_lock<std::mutex> lock(mutex_);
    returned_.wait(lock, [this] { return in_flight_ == 0; });
}

// ---- InputQueue --------------------------------------------------------------

InputQueue::InputQueue(const CExtAllocator& a, qlx_master_t* master, uint32_t depth)
    : CExtAllocator(a), master_(master), ring_(depth, nullptr, StlAllocatorT<AsyncTask*>(a)), depth_(depth) {}

InputQueue::~InputQueue() {
    wait_until([this] { return Idle(); });
}

void InputQueue::Push(AsyncTask* t) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    t->sequence = next_sequence_++;
    // At most `depth` tasks exist, so a queued one never meets another.
    ring_[(read_pos_ + queued_) % depth_] = t;
    ++queued_;
}

void InputQueue::StartNumberingAt(uint32_t first) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    next_sequence_ = first;
}

void InputQueue::DrainLocked() {
    while (queued_ != 0) {
        AsyncTask* t = ring_[read_pos_];
        ring_[read_pos_] = nullptr;
        read_pos_ = (read_pos_ + 1) % depth_;
        --queued_;
        unpin_task(master_, t);
        master_->task_pool->Release(t);
    }
}

void InputQueue::Drain() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    DrainLocked();
}

qlx_t* InputQueue::StartNext() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    while (queued_ != 0) {
        if (aborted(master_)) {
            DrainLocked();
            break;
        }
        qlx_t* inst = master_->instances.Take();
        if (!inst) break;  // the task waits for an instance to come back
        AsyncTask* t = ring_[read_pos_];
        ring_[read_pos_] = nullptr;
        read_pos_ = (read_pos_ + 1) % depth_;
        --queued_;
        inst->current_task = t;
        const int32_t st = t->pass_through ? int32_t(QLX_STATUS_SKIPPED) : run_conversion(inst, t);
        if (st == QLX_STATUS_OK) return inst;
        t->status = st;
        inst->current_task = nullptr;
        unpin_task(master_, t);
        master_->output_queue->Push(t);  // delivered by Process, after the lock
        master_->instances.GiveBack(inst);
    }
    return nullptr;
}

void InputQueue::Process() {
    if (in_scope(tls_processing, master_)) return;
    busy_.fetch_add(1, std::memory_order_acq_rel);
    {
        ScopeGuard scope(tls_processing, master_);
        // The slices go to the pool with the lock let go: a host pool's
        // Submit may wait for a worker, and a worker finishing a slice
        // comes here.  Once submitted, neither the task nor the instance is
        // ours any more; as the task may finish inside the last Submit, the
        // own pool is held for the call (a switch to a host pool ends it).
        while (qlx_t* inst = StartNext()) {
            bool pinned = inst->current_task->pins_own_pool != 0;
            if (pinned) pin_own_pool(master_);
            qlx_submit_async_slices(inst);
            unpin_own_pool(master_, pinned);
        }
    }
    master_->output_queue->Flush();
    busy_.fetch_sub(1, std::memory_order_acq_rel);
}

// ---- OutputQueue -------------------------------------------------------------

OutputQueue::OutputQueue(const CExtAllocator& a, qlx_master_t* master, uint32_t depth)
    : CExtAllocator(a),
      master_(master),
      depth_(depth),
      ordered_(master->threading.unordered_output == 0),
      results_(depth, nullptr, StlAllocatorT<AsyncTask*>(a)),
      pending_(depth, nullptr, StlAllocatorT<AsyncTask*>(a)) {}

OutputQueue::~OutputQueue() {
    wait_until([this] { return Idle(); });
}

void OutputQueue::StartNumberingAt(uint32_t first) {
    std::lock_guard<std::mutex> lock(delivery_mutex_);
    next_due_ = first;
}

void OutputQueue::Insert(AsyncTask* t) {
    if (ordered_) {
        // Every sequence number between the one due next and this task's
        // belongs to a task still in flight, so the distance is below the
        // depth; the unsigned difference is right across the wrap.
        const uint32_t distance = t->sequence - next_due_;
        pending_[(pending_base_ + distance % depth_) % depth_] = t;
    } else {
        pending_[(pending_base_ + pending_count_) % depth_] = t;
    }
    ++pending_count_;
}

AsyncTask* OutputQueue::TakeDeliverable() {
    if (pending_count_ == 0) return nullptr;
    AsyncTask* t = pending_[pending_base_];
    if (!t) return nullptr;  // the task due next has not finished
    pending_[pending_base_] = nullptr;
    pending_base_ = (pending_base_ + 1) % depth_;
    --pending_count_;
    if (ordered_) ++next_due_;
    return t;
}

void OutputQueue::DeliverAll(std::unique_lock<std::mutex>& lock) {
    delivering_ = true;
    const qlx_completion_fn completion = master_->async_callbacks.completion;
    while (AsyncTask* t = TakeDeliverable()) {
        if (completion) {
            if (!aborted(master_)) {
                lock.unlock();
                {
                    ScopeGuard scope(tls_in_callback, master_);
                    try {
                        completion(master_->callbacks.user_data, &t->target, &t->source, t->context, t->status);
                    } catch (...) {
                    }
                }
                lock.lock();
            }
            master_->task_pool->Release(t);
            delivered_.fetch_add(1, std::memory_order_acq_rel);
        } else {
            // Marked first: the task pool's lock orders this slot's reuse
            // after the wait call has read its previous result.
            master_->task_pool->MarkDelivered(t);
            const uint64_t index = delivered_.load(std::memory_order_relaxed);
            results_[index % depth_] = t;
            delivered_.store(index + 1, std::memory_order_release);
            { std::lock_guard<std::mutex> signal(signal_mutex_); }
            result_signal_.notify_one();
        }
    }
    delivering_ = false;
}

void OutputQueue::Push(AsyncTask* t) {
    busy_.fetch_add(1, std::memory_order_acq_rel);
    std::unique_lock<std::mutex> lock(delivery_mutex_);
    if (aborted(master_)) {
        lock.unlock();
        master_->task_pool->Release(t);
        master_->input_queue->Process();
    } else {
        Insert(t);
        if (!delivering_ && !in_scope(tls_processing, master_)) DeliverAll(lock);
        lock.unlock();
    }
    busy_.fetch_sub(1, std::memory_order_acq_rel);
}

void OutputQueue::Flush() {
    busy_.fetch_add(1, std::memory_order_acq_rel);
    {
        std::unique_lock<std::mutex> lock(delivery_mutex_);
        if (!delivering_) DeliverAll(lock);
    }
    busy_.fetch_sub(1, std::memory_order_acq_rel);
}

AsyncTask* OutputQueue::WaitResult(uint32_t timeout_ms) {
    using namespace std::chrono;
    std::lock_guard<std::mutex> waiter(wait_mutex_);
    std::unique_lock<std::mutex> lock(signal_mutex_);
    const auto start = steady_clock::now();
    while (delivered_.load(std::memory_order_acquire) == taken_.load(std::memory_order_relaxed)) {
        if (timeout_ms == 0) return nullptr;
        nanoseconds wait = milliseconds(10);
        if (timeout_ms != QLX_WAIT_INFINITE) {
            const int64_t elapsed_ns = duration_cast<nanoseconds>(steady_clock::now() - start).count();
            const int64_t limit_ns = int64_t(timeout_ms) * 1000000;
            if (elapsed_ns / 1000000 >= int64_t(timeout_ms)) return nullptr;
            if (limit_ns - elapsed_ns < wait.count()) wait = nanoseconds(limit_ns - elapsed_ns);
        }
        // Re-checked at least every 10 ms.
        result_signal_.wait_for(lock, wait);
    }
    const uint64_t index = taken_.load(std::memory_order_relaxed);
    AsyncTask* t = results_[index % depth_];
    taken_.store(index + 1, std::memory_order_release);
    return t;
}

void OutputQueue::GiveBackUnread() {
    std::lock_guard<std::mutex> lock(delivery_mutex_);
    for (uint64_t i = taken_.load(); i != delivered_.load(); ++i) {
        AsyncTask* t = results_[i % depth_];
        taken_.store(i + 1);
        master_->task_pool->Release(t);
    }
}

void OutputQueue::Drain() {
    {
        std::lock_guard<std::mutex> lock(delivery_mutex_);
        for (AsyncTask*& t : pending_) {
            if (!t) continue;
            master_->task_pool->Release(t);
            t = nullptr;
        }
        pending_count_ = 0;
    }
    if (!master_->async_callbacks.completion) GiveBackUnread();
}

// ---- hooks of the driver and of the handle ---------------------------------

void qlx_async_begin_task(qlx_t* inst, int32_t slices) {
    AsyncTask* t = inst->current_task;
    t->status = 0;
    t->pending_slices.store(slices, std::memory_order_relaxed);
}

int32_t qlx_async_skip_rows(qlx_slice_run_t* run) {
    return aborted(static_cast<qlx_t*>(run->task_instance)->master) ? 1 : 0;
}

void qlx_async_slice_finished(qlx_slice_run_t* run) {
    auto* inst = static_cast<qlx_t*>(run->task_instance);
    AsyncTask* t = inst->current_task;
    if (t->pending_slices.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    // The last slice: from here on the run record may be reused.
    qlx_master_t* m = inst->master;
    inst->current_task = nullptr;
    unpin_task(m, t);
    m->instances.GiveBack(inst);
    // Queued tasks start at once on the instance that came back; the task
    // is handed on last, since once it is back the handle may go.
    m->input_queue->Process();
    m->output_queue->Push(t);
}

bool qlx_create_async_objects(qlx_master_t* m) {
    try {
        const uint32_t depth = m->threading.queue_depth;
        m->pool_control = m->New<WorkerPoolControl>(*m);
        m->task_pool = m->New<AsyncTaskPool>(*m, depth);
        m->input_queue = m->New<InputQueue>(*m, m, depth);
        m->output_queue = m->New<OutputQueue>(*m, m, depth);
        return true;
    } catch (...) {
        return false;
    }
}

void qlx_wait_all_tasks_returned(qlx_master_t* m) {
    if (!m->task_pool) return;
    if (!m->async_callbacks.completion && m->output_queue) {
        // Results nobody will collect go back once every task has finished.
        m->task_pool->WaitAllSettled();
        m->output_queue->GiveBackUnread();
    }
    m->task_pool->WaitAllReturned();
}

void qlx_destroy_async_objects(qlx_master_t* m) {
    // A thread that handed back the last task may still be on its way out
    // of a queue.
    wait_until([m] {
        return (!m->input_queue || m->input_queue->Idle()) && (!m->output_queue || m->output_queue->Idle());
    });
    m->Delete(m->output_queue);
    m->output_queue = nullptr;
    m->Delete(m->input_queue);
    m->input_queue = nullptr;
    m->Delete(m->task_pool);
    m->task_pool = nullptr;
    m->Delete(m->pool_control);
    m->pool_control = nullptr;
}

void qlx_abort_async(qlx_master_t* m) {
    m->abort.exchange(1);
    if (m->input_queue) m->input_queue->Drain();
    if (m->output_queue) m->output_queue->Drain();
}

void qlx_async_start_numbering_at(qlx_master_t* m, uint32_t first) {
    m->input_queue->StartNumberingAt(first);
    m->output_queue->StartNumberingAt(first);
}

namespace {

// The pool a submission runs on, and whether it keeps the handle's own pool
// alive until its task has finished.
struct PoolUse {
    IThreadPool* pool = nullptr;
    bool pinned = false;
};

// Creates, resizes or switches the handle's worker pool for one submission.
int32_t take_worker_pool(qlx_master_t* m, const qlx_config_s* config, bool in_callback, PoolUse& use) {
    WorkerPoolControl& c = *m->pool_control;
    auto* named = config ? static_cast<IThreadPool*>(config->thread_pool) : nullptr;
    // A negative count from the host counts as 0 (automatic).
    const int32_t threads = config && config->threads_count > 0 ? config->threads_count : 0;

    std::unique_lock<std::mutex> lock(c.mutex);
    if (named && m->owns_pool && m->pool) {
        // The callback's own task is still in flight, and the callback may
        // be running on a worker of the pool that would have to end.
        if (in_callback) return QLX_STATUS_NOT_SUPPORTED;
        // Later submissions go to the host's pool at once; the own pool
        // ends when no earlier task can submit to it any more.
        auto* own = static_cast<SharedThreadPool*>(m->pool);
        m->pool = named;
        m->owns_pool = 0;
        c.unpinned.wait(lock, [&c] { return c.own_pool_users == 0; });
        lock.unlock();
        own->SetThreadCount(-2);
        delete own;
        lock.lock();
    }
    if (!m->pool) {
        if (named) {
            m->pool = named;
            m->owns_pool = 0;
        } else {
            SharedThreadPool* own = SharedThreadPool::Create(*m, threads, int32_t(qlx_cpu_info.processors));
            if (!own) return QLX_STATUS_OUT_OF_MEMORY;
            m->pool = own;
            m->owns_pool = 1;
        }
    }
    use.pool = m->pool;
    use.pinned = m->owns_pool != 0;
    if (use.pinned) ++c.own_pool_users;
    lock.unlock();

    // Resizing may have to wait for workers to end; a callback may run on
    // one of them, so it leaves the count as it is.
    if (use.pinned && threads > 0 && !in_callback) {
        std::lock_guard<std::mutex> resize(c.resize_mutex);
        if (use.pool->SetThreadCount(threads) != QLX_STATUS_OK) {
            unpin_own_pool(m, use.pinned);
            return QLX_STATUS_OUT_OF_MEMORY;
        }
    }
    return QLX_STATUS_OK;
}

// Copies the host's overlay list into the task's own storage.
bool copy_overlays(const qlx_master_t* m, AsyncTask* t, const qlx_overlay_config_s* list) {
    uint32_t count = 0;
    for (const qlx_overlay_config_s* o = list; o; o = o->next) ++count;
    if (count > t->overlay_capacity) {
        auto* grown = static_cast<qlx_overlay_config_s*>(m->Alloc(sizeof(qlx_overlay_config_s) * size_t(count)));
        if (!grown) return false;
        m->Free(t->overlays);
        t->overlays = grown;
        t->overlay_capacity = count;
    }
    uint32_t i = 0;
    for (const qlx_overlay_config_s* o = list; o; o = o->next, ++i) {
        std::memcpy(&t->overlays[i], o, sizeof *o);
        t->overlays[i].next = i + 1 < count ? &t->overlays[i + 1] : nullptr;
    }
    t->config.overlays = count ? t->overlays : nullptr;
    return true;
}

int32_t transform_async(qlx_master_t* m, qlx_frame_s* target, qlx_frame_s* source, const qlx_config_s* config,
                        void* context) {
    const bool pass_through = target == nullptr;
    if (pass_through && m->threading.unordered_output) return QLX_STATUS_NOT_SUPPORTED;
    const bool in_callback = in_scope(tls_in_callback, m);

    PoolUse use;
    int32_t st = take_worker_pool(m, config, in_callback, use);
    if (st != QLX_STATUS_OK) return st;

    // Inside a callback the callback's own task is still busy: waiting for
    // a free task could wait for itself.
    const bool blocking = m->async_callbacks.completion != nullptr && !in_callback;
    AsyncTask* t = m->task_pool->Acquire(blocking);
    if (!t) {
        unpin_own_pool(m, use.pinned);
        return QLX_STATUS_NO_FREE_TASK;
    }
    if (pass_through) {
        std::memset(&t->source, 0, sizeof t->source);
        std::memset(&t->target, 0, sizeof t->target);
    } else {
        std::memcpy(&t->source, source, sizeof t->source);
        std::memcpy(&t->target, target, sizeof t->target);
    }
    t->context = context;
    if (config)
        std::memcpy(&t->config, config, sizeof t->config);
    else
        std::memset(&t->config, 0, sizeof t->config);
    if (!copy_overlays(m, t, pass_through ? nullptr : t->config.overlays)) {
        m->task_pool->Release(t);
        unpin_own_pool(m, use.pinned);
        return QLX_STATUS_OUT_OF_MEMORY;
    }
    t->config.flags &= ~uint32_t(CONFIG_FLAG_DISABLE_MULTITHREADING);
    if (!t->config.thread_pool) t->config.thread_pool = use.pool;
    // Twice the pool's threads shared among the instances, rounded up.
    const int64_t threads = use.pool->GetThreadCount();
    const int64_t instances = m->threading.instance_count ? m->threading.instance_count : 1;
    int64_t count = threads > 0 ? 2 * ((threads + instances - 1) / instances) : 0;
    if (count > INT32_MAX) count = INT32_MAX;
    t->config.threads_count = int32_t(count);
    t->status = pass_through ? int32_t(QLX_STATUS_SKIPPED) : 0;
    t->pass_through = pass_through ? 1 : 0;
    t->pins_own_pool = use.pinned ? 1 : 0;

    m->input_queue->Push(t);
    m->input_queue->Process();
    return QLX_STATUS_OK;
}

int32_t transform_wait(qlx_master_t* m, qlx_frame_s* target, qlx_frame_s* source, void** context,
                       uint32_t timeout_ms) {
    if (m->async_callbacks.completion) {
        if (target || source || context) return QLX_STATUS_NOT_SUPPORTED;
        // A callback's own task is busy until it returns.
        if (in_scope(tls_in_callback, m)) return QLX_STATUS_NOT_SUPPORTED;
        m->task_pool->WaitAllReturned();
        return QLX_STATUS_OK;
    }
    AsyncTask* t = m->output_queue->WaitResult(timeout_ms);
    if (!t) return QLX_STATUS_TIMEOUT;
    if (target) std::memcpy(target, &t->target, sizeof *target);
    if (source) std::memcpy(source, &t->source, sizeof *source);
    if (context) *context = t->context;
    const int32_t status = t->status;
    m->task_pool->Release(t);
    m->input_queue->Process();
    return status;
}

}  // namespace
}  // namespace qlx

using namespace qlx;

extern "C" QLX_API int32_t QLX_TransformAsync(qlx_handle_t handle, qlx_frame_s* target, qlx_frame_s* source,
                                              const qlx_config_s* config, void* context) {
    qlx_master_t* m = qlx_handle_from(handle);
    if (!m) return QLX_STATUS_INVALID_ARGUMENT;
    if ((target == nullptr) != (source == nullptr)) return QLX_STATUS_INVALID_ARGUMENT;
    if (!m->threading.async_mode || !m->task_pool) return QLX_STATUS_NOT_SUPPORTED;
    try {
        return transform_async(m, target, source, config, context);
    } catch (const std::bad_alloc&) {
        return QLX_STATUS_OUT_OF_MEMORY;
    } catch (...) {
        return QLX_STATUS_INVALID_ARGUMENT;
    }
}

extern "C" QLX_API int32_t QLX_TransformWait(qlx_handle_t handle, qlx_frame_s* target, qlx_frame_s* source,
                                             void** context, uint32_t timeout_ms) {
    qlx_master_t* m = qlx_handle_from(handle);
    if (!m) return QLX_STATUS_INVALID_ARGUMENT;
    if (!m->threading.async_mode || !m->task_pool) return QLX_STATUS_NOT_SUPPORTED;
    try {
        return transform_wait(m, target, source, context, timeout_ms);
    } catch (...) {
        return QLX_STATUS_INVALID_ARGUMENT;
    }
}
