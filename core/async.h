// Asynchronous conversion: the task pool, the input queue that runs queued
// tasks on free converter instances, the output queue that delivers finished
// tasks in submission order (or as they finish), and the control of the
// handle's worker pool.
//
// Lock order (outer first): the input queue's recursive mutex, then the
// instance pool's mutex; the output queue's delivery mutex, then the task
// pool's mutex or the internal mutex of the result signal.  The worker-pool
// mutex is taken alone.  Completion callbacks run with no lock of the handle
// held, one delivering thread at a time, and so do the pool's Submit calls.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/memory.h"
#include "qlx.h"

namespace qlx {

struct qlx_master_t;
struct qlx_t;

// One queued conversion.
struct AsyncTask {
    enum : uint8_t { kFree = 0, kInFlight = 1, kDelivered = 2 };

    uint32_t sequence = 0;
    qlx_frame_s source{};
    qlx_frame_s target{};
    void* context = nullptr;
    qlx_config_s config{};
    int32_t status = 0;
    std::atomic<int32_t> pending_slices{0};
    // The task's own copy of the host's overlay list; `config.overlays`
    // points into it.  It grows to the longest list seen and is reused.
    qlx_overlay_config_s* overlays = nullptr;
    uint32_t overlay_capacity = 0;
    uint8_t pass_through = 0;
    // The task runs on the handle's own worker pool and keeps it alive.
    uint8_t pins_own_pool = 0;
    // kFree, kInFlight (queued, running or waiting for its turn) or
    // kDelivered (a result nobody has collected yet); under the pool mutex.
    uint8_t state = kFree;
};

// The handle's `queue_depth` tasks.
class AsyncTaskPool : public CExtAllocator {
public:
    // Throws std::bad_alloc.
    AsyncTaskPool(const CExtAllocator& allocator, uint32_t depth);
    // Waits until every task is back, then frees the overlay copies.
    ~AsyncTaskPool() override;

    // A free task, or NULL when none is free and `blocking` is false.
    AsyncTask* Acquire(bool blocking);
    void Release(AsyncTask* task);
    // A finished task handed to the wait call: no longer in flight.
    void MarkDelivered(AsyncTask* task);
    void WaitAllReturned();
    // Waits until no task is queued, running or waiting for its turn.
    void WaitAllSettled();
    uint32_t Depth() const { return depth_; }

private:
    uint32_t depth_;
    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<AsyncTask, StlAllocatorT<AsyncTask>> tasks_;
    std::vector<AsyncTask*, StlAllocatorT<AsyncTask*>> free_;
    uint32_t in_flight_ = 0;
};

// Submitted tasks waiting for a free converter instance.
class InputQueue : public CExtAllocator {
public:
    // Throws std::bad_alloc.
    InputQueue(const CExtAllocator& allocator, qlx_master_t* master, uint32_t depth);
    // Waits until no thread is inside the queue.
    ~InputQueue() override;

    // Numbers the task and queues it.
    void Push(AsyncTask* task);
    // Starts queued tasks while instances are free, submitting their slices
    // without the queue's lock.  A call on a thread that is already inside
    // Process of this handle returns at once: the outer loop goes on with
    // whatever became possible.
    void Process();
    // Gives every queued task back to the task pool.
    void Drain();
    bool Idle() const { return busy_.load(std::memory_order_acquire) == 0; }
    // Numbers the next submission `first` (before any submission).
    void StartNumberingAt(uint32_t first);

private:
    void DrainLocked();
    // Under the lock: takes queued tasks onto free instances until one is
    // prepared to run on the pool (its instance is returned) or none can
    // start; pass-through and failed tasks go to the output queue.
    qlx_t* StartNext();

    qlx_master_t* master_;
    std::recursive_mutex mutex_;
    std::vector<AsyncTask*, StlAllocatorT<AsyncTask*>> ring_;
    uint32_t depth_;
    uint32_t read_pos_ = 0;  // ring positions, modulo the depth
    uint32_t queued_ = 0;
    uint32_t next_sequence_ = 0;
    std::atomic<int32_t> busy_{0};
};

// Finished tasks: ordered by sequence number (or as they finish) and handed
// to the completion callback or kept for the wait call.
class OutputQueue : public CExtAllocator {
public:
    // Throws std::bad_alloc.
    OutputQueue(const CExtAllocator& allocator, qlx_master_t* master, uint32_t depth);
    // Waits until no thread is inside the queue.
    ~OutputQueue() override;

    // Takes a finished task.  Delivers whatever has become deliverable,
    // unless another thread is delivering (it delivers this one too) or this
    // thread is inside the input queue's processing (which delivers when it
    // has let go of its lock).
    void Push(AsyncTask* task);
    // Delivers what is deliverable when nobody is delivering.
    void Flush();
    // The next delivered result for the wait call, or NULL after `timeout_ms`.
    AsyncTask* WaitResult(uint32_t timeout_ms);
    // After an abort: gives back the tasks waiting for their turn and the
    // results nobody collected.
    void Drain();
    // Gives back the results nobody collected.
    void GiveBackUnread();
    bool Idle() const { return busy_.load(std::memory_order_acquire) == 0; }
    // The sequence number due first (before any submission).
    void StartNumberingAt(uint32_t first);

private:
    void Insert(AsyncTask* task);
    AsyncTask* TakeDeliverable();
    void DeliverAll(std::unique_lock<std::mutex>& lock);

    qlx_master_t* master_;
    uint32_t depth_;
    bool ordered_;
    std::mutex delivery_mutex_;
    std::mutex wait_mutex_;    // one waiter at a time takes a result
    // The result signal with its own mutex: a waiter looks at the count of
    // delivered results under it, and a delivery takes it before waking, so
    // no wake-up is lost.
    std::mutex signal_mutex_;
    std::condition_variable result_signal_;
    // Results for the wait call at positions delivered_ / taken_ mod depth.
    std::vector<AsyncTask*, StlAllocatorT<AsyncTask*>> results_;
    // Ordered: the slot of a finished task is its distance from the sequence
    // number due next, counted from `pending_base_`.  Unordered: a FIFO of
    // `pending_count_` tasks from `pending_base_`.
    std::vector<AsyncTask*, StlAllocatorT<AsyncTask*>> pending_;
    uint32_t pending_base_ = 0;
    uint32_t pending_count_ = 0;
    uint32_t next_due_ = 0;    // sequence number due next (wraps)
    bool delivering_ = false;  // a thread runs the delivery loop
    std::atomic<uint64_t> delivered_{0};
    std::atomic<uint64_t> taken_{0};
    std::atomic<int32_t> busy_{0};
};

// The handle's worker pool: creation, resizing and the switch to a host pool.
class WorkerPoolControl : public CExtAllocator {
public:
    explicit WorkerPoolControl(const CExtAllocator& allocator) : CExtAllocator(allocator) {}

    std::mutex mutex;             // guards the handle's `pool`, `owns_pool` and `own_pool_users`
    std::condition_variable unpinned;
    uint32_t own_pool_users = 0;  // calls and tasks that may still submit to the own pool
    std::mutex resize_mutex;      // one resize of the own pool at a time
};

// Hooks called by the handle's lifetime code.
bool qlx_create_async_objects(qlx_master_t* master);
void qlx_destroy_async_objects(qlx_master_t* master);
void qlx_wait_all_tasks_returned(qlx_master_t* master);
void qlx_abort_async(qlx_master_t* master);

// Makes a new handle number its submissions from `first` on, so that tests
// can reach the wrap of the 32-bit sequence numbers.
void qlx_async_start_numbering_at(qlx_master_t* master, uint32_t first);

}  // namespace qlx
