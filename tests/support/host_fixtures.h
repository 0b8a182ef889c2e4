// Host-side fixtures for tests through the exported functions: frames in
// guarded buffers and a host thread pool that counts what it is given.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "qlx.h"

namespace qlx_test {

// A frame whose planes live in one buffer with guard bytes before and after
// every plane.  `pitch_extra` bytes of padding follow every row; a negative
// `sign` walks the rows upwards in memory (negative pitches).
class GuardedFrame {
public:
    GuardedFrame(uint32_t fourcc, uint32_t width, uint32_t height, int32_t pitch_extra = 0, int sign = 1);

    qlx_frame_s frame{};
    // The host's layout of the FOURCC with default pitches.
    qlx_frame_color_space_info_s layout{};
    bool valid = false;

    // Fills every byte of every plane row (padding included) from `seed`.
    void Randomize(uint32_t seed);
    // Fills the planes with one byte value.
    void Fill(uint8_t value);
    // True when no guard byte has changed.
    bool GuardsIntact() const;
    // Bytes of row y of library plane p (row bytes only, no padding).
    const uint8_t* Row(int p, int y) const;
    uint8_t* Row(int p, int y);
    int Rows(int p) const { return rows_[p]; }
    int RowBytes(int p) const { return row_bytes_[p]; }
    int Planes() const { return planes_; }

private:
    static constexpr int kGuard = 96;
    static constexpr uint8_t kGuardByte = 0xA5;
    std::vector<uint8_t> storage_;
    size_t plane_start_[4]{};  // offset of the plane's lowest byte in storage_
    size_t plane_bytes_[4]{};
    int rows_[4]{};
    int row_bytes_[4]{};
    int32_t pitch_[4]{};
    int planes_ = 0;
};

// A synchronous converter for the length of a scope.
struct ScopedHandle {
    qlx_handle_t h = nullptr;
    explicit ScopedHandle(const qlx_callbacks_s* cb) : h(QLX_Create(cb)) {}
    ~ScopedHandle() { QLX_Destroy(h); }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
};

// A configuration of defaults with the given flags.
inline qlx_config_s SyncConfig(uint32_t flags = 0) {
    qlx_config_s c{};
    c.flags = flags;
    c.reference_white_custom = 48.0f;
    return c;
}

// A host pool: runs every submitted item on its own threads (or inline) and
// counts the submissions.
class CountingPool : public IThreadPool {
public:
    explicit CountingPool(int threads = 0);
    ~CountingPool() override;
    int32_t TakeAffinityError() override { return 0; }
    void Submit(const ThreadTaskItem* item) override;
    int32_t SetThreadCount(int32_t) override { return QLX_STATUS_OK; }
    int32_t GetThreadCount() override { return threads_; }
    int32_t Reserved() override { return 0; }
    std::atomic<int> submissions{0};
    std::atomic<int> bad_items{0};  // items with a done_event (hosts cannot signal ours)

private:
    int threads_;
    std::vector<std::thread> workers_;
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<ThreadTaskItem> queue_;
    bool stop_ = false;
};

}  // namespace qlx_test
