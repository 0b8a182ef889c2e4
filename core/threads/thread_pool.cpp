/*
 * Runs a resizable set of pthread workers that drain one locked ring of items. Submit copies an
 * item into the ring or runs it itself; WorkerMain pops it and hands it to qlx_run_task_item,
 * which calls fn and sets the event. SetThreadCount starts and ends the workers, from construction
 * to destruction, through Grow and Shrink. Two locks divide the state: resize_lock_ covers
 * workers_, queue_.lock covers the ring and its indices, and a thread needing both takes
 * resize_lock_ first. Items run with queue_.lock released, so they may submit more.
 */
#include "core/threads/thread_pool.h"

#include <cstring>

#include "core/threads/processors.h"
#include "core/threads/spin.h"

namespace qlx {

// ---------------------------------------------------------------------------
// Task items
// ---------------------------------------------------------------------------

int32_t qlx_run_task_item(ThreadTaskItem item) noexcept {
    // A null fn counts as a result of 0, so the event is set even when `flag` is non-zero.
    int32_t result = item.fn ? item.fn(item.arg) : 0;
    if (item.done_event && !(item.flag != 0 && result != 0))
        qlx_set_event(static_cast<qlx_event_t*>(item.done_event));
    return result;
}

int32_t qlx_host_item_trampoline(void* library_item) {
    return qlx_run_task_item(*static_cast<const ThreadTaskItem*>(library_item));
}

// The outer item has no event of its own, so only the inner run inside the trampoline sets one, by
// the inner item's `flag`. Casting const away just fits the type of arg; the trampoline reads
// through a const pointer.
ThreadTaskItem qlx_make_host_item(const ThreadTaskItem* library_item) noexcept {
    ThreadTaskItem item{};
    item.fn = qlx_host_item_trampoline;
    item.arg = const_cast<ThreadTaskItem*>(library_item);
    item.done_event = nullptr;
    item.key = 0;
    item.flag = 0;
    return item;
}

// ---------------------------------------------------------------------------
// TaskQueue
// ---------------------------------------------------------------------------

TaskQueue::TaskQueue(const CExtAllocator& allocator)
    : CExtAllocator(allocator), ring(StlAllocatorT<ThreadTaskItem>(allocator)) {}

// The spare slot tells a full ring from an empty one: 512 requested gives capacity 513, and with
// read_index 0 the ring is full at write_index 512, since 513 % 513 is 0. No lock is taken, so no
// worker may be running yet.
void TaskQueue::AllocateRing(uint32_t requested) {
    if (requested > 134217728u) throw std::bad_alloc();
    ring.assign(size_t(requested) + 1, ThreadTaskItem{});
    capacity = requested + 1;
    write_index = 0;
    read_index = 0;
}

// ---------------------------------------------------------------------------
// Worker records
// ---------------------------------------------------------------------------

namespace {

constexpr size_t kRecordBlock = 111;
static_assert(sizeof(ThreadPoolItem) <= kRecordBlock - 8 - 63,
              "a worker record fits behind any 64-byte boundary of its block");

// Picks the first 64-byte boundary at least 8 bytes into the block, leaving room for the raw
// pointer below it. A block at 0x1010 puts the record at 0x1040 and the pointer at 0x1038; the
// largest offset is 71, which leaves 40 of the 111 bytes.
ThreadPoolItem* new_record(const CExtAllocator& a) noexcept {
    auto* raw = static_cast<uint8_t*>(a.Alloc(kRecordBlock));
    if (!raw) return nullptr;
    uintptr_t at = (reinterpret_cast<uintptr_t>(raw) + 8 + 63) & ~uintptr_t(63);
    std::memcpy(reinterpret_cast<void*>(at - 8), &raw, sizeof raw);
    return ::new (reinterpret_cast<void*>(at)) ThreadPoolItem();
}

void free_record(const CExtAllocator& a, ThreadPoolItem* record) noexcept {
    void* raw;
    std::memcpy(&raw, reinterpret_cast<uint8_t*>(record) - 8, sizeof raw);
    record->~ThreadPoolItem();
    a.Free(raw);
}

}  // namespace

// ---------------------------------------------------------------------------
// SharedThreadPool
// ---------------------------------------------------------------------------

SharedThreadPool::SharedThreadPool(const CExtAllocator& allocator, int32_t thread_count,
                                   int32_t default_count, const char* thread_name)
    : CExtAllocator(allocator),
      workers_(StlAllocatorT<ThreadPoolItem*>(allocator)),
      queue_(allocator),
      default_count_(default_count),
      thread_name_(thread_name) {
    Start(thread_count);
}

SharedThreadPool::SharedThreadPool(void* user_data, qlx_allocate_fn allocate, qlx_deallocate_fn deallocate,
                                   int32_t thread_count, int32_t default_count, const char* thread_name)
    : SharedThreadPool(CExtAllocator(user_data, allocate, deallocate), thread_count, default_count,
                       thread_name) {}

void SharedThreadPool::Start(int32_t thread_count) {
    queue_.AllocateRing(512);
    affinity_error_.store(0);
    if (SetThreadCount(thread_count) != QLX_STATUS_OK) {
        // A constructor that throws does not get its destructor run, so the workers must be gone
        // before queue_ is destroyed under them.
        SetThreadCount(-2);
        throw std::bad_alloc();
    }
}

SharedThreadPool::~SharedThreadPool() { SetThreadCount(-2); }

SharedThreadPool* SharedThreadPool::Create(const CExtAllocator& allocator, int32_t thread_count,
                                           int32_t default_count, const char* thread_name) noexcept {
    try {
        return allocator.New<SharedThreadPool>(allocator, thread_count, default_count, thread_name);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void SharedThreadPool::operator delete(SharedThreadPool* pool, std::destroying_delete_t) noexcept {
    // Copied out first, because the pool's own allocator base is destroyed before the block is
    // freed.
    CExtAllocator allocator(*pool);
    pool->~SharedThreadPool();
    allocator.Free(pool);
}

int32_t SharedThreadPool::TakeAffinityError() { return affinity_error_.exchange(0); }

int32_t SharedThreadPool::GetThreadCount() { return thread_count_.load(std::memory_order_acquire); }

int32_t SharedThreadPool::Reserved() { return 0; }

void SharedThreadPool::Submit(const ThreadTaskItem* item) {
    if (!item) return;
    {
        std::unique_lock<std::mutex> lock = qlx_lock_spinning(queue_.lock);
        if (queue_.workers > 0 && !queue_.Full()) {
            queue_.Push(*item);
            // `queued` already includes the new item. With one watcher, a first queued item wakes
            // nobody, while a second (2 > 1) wakes a sleeper.
            bool wake = queue_.waiting > 0 &&
                        queue_.queued.load(std::memory_order_relaxed) >
                            queue_.spinning.load(std::memory_order_relaxed);
            lock.unlock();
            if (wake) queue_.wakeup.notify_one();
            return;
        }
    }
    // Nobody to take it, or no room: run it here.
    qlx_run_task_item(*item);
}

void* SharedThreadPool::WorkerMain(void* arg) {
    auto* self = static_cast<ThreadPoolItem*>(arg);
    TaskQueue& q = *self->queue;
    auto running = [self] { return self->state.load() == ThreadPoolItem::kRunning; };
    for (;;) {
        std::unique_lock<std::mutex> lock = qlx_lock_spinning(q.lock);
        if (q.Empty() && running()) {
            // Out of work: watch the ring for a moment before sleeping.  The
            // lock is only tried when an item shows, and only when it is
            // free, so idle workers never queue up on it.
            q.spinning.fetch_add(1, std::memory_order_relaxed);
            lock.unlock();
            qlx_spin_until(
                [&] {
                    if (!running()) return true;
                    if (q.queued.load(std::memory_order_relaxed) == 0 || !q.lock.try_lock()) return false;
                    lock = std::unique_lock<std::mutex>(q.lock, std::adopt_lock);
                    if (!q.Empty()) return true;
                    lock.unlock();  // another worker was faster
                    return false;
                },
                qlx_spin_deadline());
            // Leave the count before taking the lock again: a Submit that still counted this
            // watcher, and so woke nobody, has pushed its item under the lock, and the Empty check
            // below finds it. Sleeping without that check could strand the item.
            q.spinning.fetch_sub(1, std::memory_order_relaxed);
            if (!lock.owns_lock()) lock = qlx_lock_spinning(q.lock);
        }
        // The stop request is checked under the lock, and the pool wakes
        // everybody under the lock after asking, so no request is missed.
        while (q.Empty() && running()) {
            ++q.waiting;
            q.wakeup.wait(lock);
            --q.waiting;
        }
        // A stopping worker leaves queued items in the ring, for the remaining workers or for
        // Shrink to run.
        if (!running()) break;
        ThreadTaskItem item = q.Pop();
        lock.unlock();
        qlx_run_task_item(item);
    }
    self->state.exchange(ThreadPoolItem::kStopped);
    return nullptr;
}

int32_t SharedThreadPool::SetThreadCount(int32_t count) {
    if (count < -2) return QLX_STATUS_OUT_OF_MEMORY;
    int32_t target = count == -2 ? 0 : count <= 0 ? default_count_ : count;
    if (target < 0) target = 0;

    // Held while workers are joined and leftover items run, so an item must not resize its own
    // pool.
    std::lock_guard<std::mutex> resize(resize_lock_);
    int32_t current = int32_t(workers_.size());
    if (target == current) return QLX_STATUS_OK;
    int32_t status = QLX_STATUS_OK;
    if (target < current)
        Shrink(target);
    else
        status = Grow(target);
    PlaceWorkers();
    return status;
}

void SharedThreadPool::Shrink(int32_t target) noexcept {
    // From here on Submit queues only while workers remain.
    {
        std::lock_guard<std::mutex> lock(queue_.lock);
        queue_.workers = target;
        thread_count_.store(target, std::memory_order_release);
    }
    // The surplus is the tail of workers_. All of it is asked to stop before the first join, so
    // the workers wind down together. A record is freed only after its join, because WorkerMain
    // writes `state` as its last step.
    size_t first = size_t(target);
    for (size_t i = first; i < workers_.size(); ++i) workers_[i]->state.exchange(ThreadPoolItem::kStopAsked);
    {
        std::lock_guard<std::mutex> lock(queue_.lock);
        queue_.wakeup.notify_all();
    }
    for (size_t i = first; i < workers_.size(); ++i) {
        pthread_join(workers_[i]->thread, nullptr);
        free_record(*this, workers_[i]);
    }
    workers_.resize(first);

    std::unique_lock<std::mutex> lock(queue_.lock);
    if (target > 0) {
        // A wake-up may have gone to a worker that then stopped; the workers
        // that remain look at the ring again.
        if (!queue_.Empty()) queue_.wakeup.notify_all();
        return;
    }
    // No worker left: what is still queued runs here, so that no item is
    // stranded without anybody to run it or set its event.
    while (!queue_.Empty()) {
        ThreadTaskItem item = queue_.Pop();
        // The item may call Submit, which takes this same lock. With `workers` at 0 such a
        // submission runs inline, so the ring can only get emptier and the loop ends.
        lock.unlock();
        qlx_run_task_item(item);
        lock.lock();
    }
}

int32_t SharedThreadPool::Grow(int32_t target) noexcept {
    size_t before = workers_.size();
    bool ok = true;
    try {
        // Reserving first keeps push_back from throwing once a thread runs, which would end the
        // program, as Grow is noexcept.
        workers_.reserve(size_t(target));
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    while (ok && workers_.size() < size_t(target)) {
        ThreadPoolItem* record = new_record(*this);
        if (!record) {
            ok = false;
            break;
        }
        // Both fields are set before pthread_create because the new thread reads them straight
        // away.
        record->queue = &queue_;
        record->state.store(ThreadPoolItem::kRunning);
        if (pthread_create(&record->thread, nullptr, &SharedThreadPool::WorkerMain, record) != 0) {
            free_record(*this, record);
            ok = false;
            break;
        }
        if (thread_name_) {
            char name[16];
            std::strncpy(name, thread_name_, sizeof name - 1);
            name[sizeof name - 1] = 0;
            pthread_setname_np(record->thread, name);
        }
        workers_.push_back(record);  // room was reserved
    }
    if (!ok) {
        // Workers started by this call end again; the pool keeps the count
        // it had.
        Shrink(int32_t(before));
        return QLX_STATUS_OUT_OF_MEMORY;
    }
    std::lock_guard<std::mutex> lock(queue_.lock);
    queue_.workers = target;
    thread_count_.store(target, std::memory_order_release);
    return QLX_STATUS_OK;
}

// Placement trouble does not change SetThreadCount's status; it stays in affinity_error_ until
// TakeAffinityError reads and clears it.
void SharedThreadPool::PlaceWorkers() noexcept {
    if (workers_.empty()) return;
    qlx_processor_group_t groups[16] = {};
    int32_t n = qlx_get_processor_groups(groups, 16);
    if (n <= 0) {
        affinity_error_.store(1);
        return;
    }
    // Workers are spread over the processor groups unless the allocator's
    // hint names a group to pin them to.  There is one group and threads
    // are not pinned to groups here, so a pinning request cannot be met.
    if (hint != -1 || n > 1) affinity_error_.store(1);
}

}  // namespace qlx
