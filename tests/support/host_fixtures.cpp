#include "support/host_fixtures.h"

#include <condition_variable>
#include <cstring>

namespace qlx_test {

GuardedFrame::GuardedFrame(uint32_t fourcc, uint32_t width, uint32_t height, int32_t pitch_extra, int sign) {
    if (QLX_GetFrameColorSpaceInfo(&layout, width, height, fourcc, nullptr) != QLX_STATUS_OK) return;
    qlx_frame_init_s init{};
    init.width = width;
    init.height = height;
    init.fourcc = fourcc;
    planes_ = layout.plane_count;
    // IMC layouts share rows between planes; keep their buffer as the host
    // describes it (one block), everything else gets a block per plane.
    const bool imc = fourcc == QLX_FOURCC('I', 'M', 'C', '1') || fourcc == QLX_FOURCC('I', 'M', 'C', '2') ||
                     fourcc == QLX_FOURCC('I', 'M', 'C', '3') || fourcc == QLX_FOURCC('I', 'M', 'C', '4');
    size_t total = kGuard;
    int32_t host_pitch[4];
    for (int i = 0; i < planes_; ++i) {
        host_pitch[i] = imc ? layout.pitches[0] + pitch_extra : layout.pitches[i] + pitch_extra;
        rows_[i] = layout.plane_heights[i];
        plane_bytes_[i] = size_t(host_pitch[i]) * size_t(rows_[i]);
    }
    if (imc) {
        // One block of the IMC size with the planes at their offsets.
        const size_t scale_rows = size_t(layout.size) / size_t(layout.pitches[0]);
        const size_t bytes = scale_rows * size_t(host_pitch[0]);
        storage_.assign(total + bytes + kGuard, kGuardByte);
        uint8_t* base = storage_.data() + total;
        for (int i = 0; i < planes_; ++i) {
            const size_t off = size_t(layout.offsets[i]) / size_t(layout.pitches[0]) * size_t(host_pitch[0]) +
                               size_t(layout.offsets[i]) % size_t(layout.pitches[0]);
            init.planes[i] = base + off;
            init.pitches[i] = pitch_[i] = host_pitch[i];
            plane_start_[i] = total + off;
            row_bytes_[i] = layout.plane_widths[i];
        }
        if (sign < 0) return;  // negative pitches are not offered for IMC
        QLX_InitFrame(&frame, &init);
        valid = true;
        return;
    }
    for (int i = 0; i < planes_; ++i) {
        plane_start_[i] = total;
        total += plane_bytes_[i] + kGuard;
    }
    storage_.assign(total, kGuardByte);
    for (int i = 0; i < planes_; ++i) {
        uint8_t* lowest = storage_.data() + plane_start_[i];
        if (sign >= 0) {
            init.planes[i] = lowest;
            init.pitches[i] = host_pitch[i];
        } else {
            init.planes[i] = lowest + size_t(rows_[i] - 1) * size_t(host_pitch[i]);
            init.pitches[i] = -host_pitch[i];
        }
        pitch_[i] = init.pitches[i];
    }
    if (QLX_InitFrame(&frame, &init) != QLX_STATUS_OK) return;
    // Row bytes from the layout's default pitch (the packed row length).
    for (int i = 0; i < planes_; ++i) row_bytes_[i] = layout.pitches[i];
    valid = true;
}

// Planes are addressed in the host's plane order of the FOURCC.
uint8_t* GuardedFrame::Row(int host_plane, int y) {
    const int32_t pitch = pitch_[host_plane];
    uint8_t* lowest = storage_.data() + plane_start_[host_plane];
    uint8_t* first = pitch >= 0 ? lowest : lowest + size_t(rows_[host_plane] - 1) * size_t(-pitch);
    return first + ptrdiff_t(y) * pitch;
}

const uint8_t* GuardedFrame::Row(int p, int y) const { return const_cast<GuardedFrame*>(this)->Row(p, y); }

void GuardedFrame::Randomize(uint32_t seed) {
    std::mt19937 rng(seed);
    for (int i = 0; i < planes_; ++i)
        for (int y = 0; y < rows_[i]; ++y) {
            uint8_t* r = Row(i, y);
            for (int x = 0; x < row_bytes_[i]; ++x) r[x] = uint8_t(rng());
        }
}

void GuardedFrame::Fill(uint8_t v) {
    for (int i = 0; i < planes_; ++i)
        for (int y = 0; y < rows_[i]; ++y) std::memset(Row(i, y), v, size_t(row_bytes_[i]));
}

// Every byte that is not part of a plane row (guards before, between and
// after the planes, and the padding at the end of every row) must still hold
// the guard value.
bool GuardedFrame::GuardsIntact() const {
    std::vector<bool> inside(storage_.size(), false);
    for (int i = 0; i < planes_; ++i)
        for (int y = 0; y < rows_[i]; ++y) {
            const size_t off = size_t(Row(i, y) - storage_.data());
            for (int x = 0; x < row_bytes_[i]; ++x) inside[off + size_t(x)] = true;
        }
    for (size_t k = 0; k < storage_.size(); ++k)
        if (!inside[k] && storage_[k] != kGuardByte) return false;
    return true;
}

CountingPool::CountingPool(int threads) : threads_(threads) {
    for (int i = 0; i < threads; ++i)
        workers_.emplace_back([this] {
            for (;;) {
                ThreadTaskItem it;
                {
                    std::unique_lock<std::mutex> l(m_);
                    cv_.wait(l, [this] { return stop_ || !queue_.empty(); });
                    if (queue_.empty()) return;
                    it = queue_.front();
                    queue_.erase(queue_.begin());
                }
                it.fn(it.arg);
            }
        });
}

CountingPool::~CountingPool() {
    {
        std::lock_guard<std::mutex> l(m_);
        stop_ = true;
    }
    cv_.notify_all();
    for (auto& t : workers_) t.join();
}

void CountingPool::Submit(const ThreadTaskItem* item) {
    submissions.fetch_add(1);
    if (item->done_event) bad_items.fetch_add(1);
    if (threads_ == 0) {
        item->fn(item->arg);
        return;
    }
    {
        std::lock_guard<std::mutex> l(m_);
        queue_.push_back(*item);
    }
    cv_.notify_one();
}

}  // namespace qlx_test
