// The library's worker pool and the task items that pools receive.
//
// SharedThreadPool keeps a fixed set of worker threads that take items from
// one ring of 512 usable slots under one lock and one condition variable.  An
// item that finds no worker or a full ring runs on the submitting thread, so
// Submit never waits.
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include "core/memory.h"
#include "core/threads/event.h"
#include "qlx.h"

namespace qlx {

// Runs one item: fn(arg), then sets its done_event (a qlx_event_t*) when there
// is one, unless `flag` is non-zero and fn returned non-zero.  Returns fn's
// result.  The item is taken by value: once fn has run, the record it came
// from may already be gone (the slice that finishes a task may let its owner
// be destroyed).
int32_t qlx_run_task_item(ThreadTaskItem item) noexcept;

// Host pools cannot signal the library's events.  An item for a host pool
// therefore carries done_event NULL and a library trampoline as its fn, whose
// argument is the library's own item: the trampoline copies that item and
// runs it as qlx_run_task_item does, event included.  The library item must
// stay valid until the trampoline has been called.
int32_t qlx_host_item_trampoline(void* library_item);
ThreadTaskItem qlx_make_host_item(const ThreadTaskItem* library_item) noexcept;

// The ring of items shared by a pool's workers.
class TaskQueue : public CExtAllocator {
public:
    explicit TaskQueue(const CExtAllocator& allocator);

    // Makes the ring for `requested` usable slots (one more stays free);
    // throws std::bad_alloc above 134217728 slots or when allocation fails.
    void AllocateRing(uint32_t requested);

    bool Empty() const { return read_index == write_index; }
    bool Full() const { return (write_index + 1) % capacity == read_index; }
    void Push(const ThreadTaskItem& item) {
        ring[write_index] = item;
        write_index = (write_index + 1) % capacity;
        queued.fetch_add(1, std::memory_order_relaxed);
    }
    ThreadTaskItem Pop() {
        ThreadTaskItem item = ring[read_index];
        read_index = (read_index + 1) % capacity;
        queued.fetch_sub(1, std::memory_order_relaxed);
        return item;
    }

    uint32_t capacity = 0;
    uint32_t write_index = 0;
    uint32_t read_index = 0;
    std::vector<ThreadTaskItem, StlAllocatorT<ThreadTaskItem>> ring;
    // Guards the ring, both indices, `waiting` and `workers`.
    std::mutex lock;
    std::condition_variable wakeup;  // idle workers sleep here
    int32_t waiting = 0;             // workers asleep on `wakeup`
    // Workers that take items; Submit only queues while it is above 0.
    int32_t workers = 0;
    // Items in the ring, changed under `lock`; idle workers peek at it
    // without the lock before they go to sleep.
    std::atomic<int32_t> queued{0};
    // Idle workers watching `queued` before they sleep; each of them looks
    // at the ring under the lock before sleeping, so Submit wakes a sleeper
    // only for the items that the watchers cannot take.
    std::atomic<int32_t> spinning{0};
};

// One worker thread.  Each record starts on a 64-byte boundary of a block of
// its own (111 bytes, the raw pointer stored in the 8 bytes below the record).
struct ThreadPoolItem {
    enum : int32_t { kRunning = 0, kStopAsked = 1, kStopped = 2 };
    pthread_t thread;
    TaskQueue* queue;
    std::atomic<int32_t> state;
};

class SharedThreadPool : public IThreadPool, public CExtAllocator {
public:
    // Both forms make the ring with 512 usable slots and start `thread_count`
    // workers (0 and -1: `default_count`, -2: none).  They throw
    // std::bad_alloc when that fails, after ending every worker they started.
    // `thread_name`, when not NULL, names the workers (at most 15 characters
    // are kept).
    SharedThreadPool(const CExtAllocator& allocator, int32_t thread_count, int32_t default_count,
                     const char* thread_name);
    SharedThreadPool(void* user_data, qlx_allocate_fn allocate, qlx_deallocate_fn deallocate,
                     int32_t thread_count, int32_t default_count, const char* thread_name);
    // Stops and joins every worker; items still queued run on this thread.
    ~SharedThreadPool() override;

    SharedThreadPool(const SharedThreadPool&) = delete;
    SharedThreadPool& operator=(const SharedThreadPool&) = delete;

    // A pool made through `allocator`, or NULL when that fails.  `delete`
    // gives it back through the same allocator.
    static SharedThreadPool* Create(const CExtAllocator& allocator, int32_t thread_count,
                                    int32_t default_count, const char* thread_name = nullptr) noexcept;

    int32_t TakeAffinityError() override;
    void Submit(const ThreadTaskItem* item) override;
    // 0 and -1: `default_count` workers; -2: none; above 0: that many.
    // Returns QLX_STATUS_OK, or QLX_STATUS_OUT_OF_MEMORY for a count below -2
    // or when workers cannot be made; the workers are then as before the call.
    // Lowering the count returns after the surplus workers have ended; when
    // none are left, items still queued run on the calling thread first.
    int32_t SetThreadCount(int32_t count) override;
    int32_t GetThreadCount() override;
    int32_t Reserved() override;

    // Pools live in memory of their own allocator; ordinary new is not
    // available, and delete frees through the pool's allocator.
    static void* operator new(size_t) = delete;
    static void* operator new(size_t, void* where) noexcept { return where; }
    static void operator delete(SharedThreadPool* pool, std::destroying_delete_t) noexcept;

private:
    void Start(int32_t thread_count);
    int32_t Grow(int32_t target) noexcept;
    void Shrink(int32_t target) noexcept;
    void PlaceWorkers() noexcept;
    static void* WorkerMain(void* record);

    std::vector<ThreadPoolItem*, StlAllocatorT<ThreadPoolItem*>> workers_;
    TaskQueue queue_;
    int32_t default_count_;
    std::atomic<int32_t> affinity_error_{0};
    const char* thread_name_;
    std::atomic<int32_t> thread_count_{0};
    // Resizing is serialised, whoever calls it.
    std::mutex resize_lock_;
};

}  // namespace qlx
