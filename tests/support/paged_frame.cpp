/*
 * Builds test frames directly on mmap'd memory, so an access that strays past a plane hits a guard
 * page and one that lands in padding disturbs a canary. The constructor takes its geometry from a
 * GuardedFrame, lays out the blocks, fills them and only then initialises the library frame; any
 * earlier return leaves valid false. Fill, CopyRows and both checks all reach pixels through top_
 * and the signed pitch_, so none of them treats the two row directions separately.
 */
#include "support/paged_frame.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace qlx_test {

bool IsImcFourcc(uint32_t fc) {
    return fc == QLX_FOURCC('I', 'M', 'C', '1') || fc == QLX_FOURCC('I', 'M', 'C', '2') ||
           fc == QLX_FOURCC('I', 'M', 'C', '3') || fc == QLX_FOURCC('I', 'M', 'C', '4');
}

namespace {

size_t PageSize() {
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return page;
}

}  // namespace

PagedFrame::PagedFrame(const GuardedFrame& shape, int32_t pitch_extra, int sign) {
    if (!shape.valid) return;
    const uint32_t fc = shape.layout.fourcc;
    const bool imc = IsImcFourcc(fc);
    if (imc && sign < 0) return;  // the block's planes share rows
    const size_t page = PageSize();
    planes_ = shape.Planes();
    size_t offset[4]{}, bytes[4]{};
    for (int i = 0; i < planes_; ++i) {
        rows_[i] = shape.Rows(i);
        row_bytes_[i] = shape.RowBytes(i);
        // IMC planes all take the pitch of plane 0, because their rows are interleaved in one
        // block.
        pitch_[i] = (imc ? shape.layout.pitches[0] : shape.layout.pitches[i]) + pitch_extra;
        bytes[i] = size_t(pitch_[i]) * size_t(rows_[i]);
        if (imc) offset[i] = size_t(shape.Row(i, 0) - shape.Row(0, 0));
    }
    // One block per plane, or the IMC block holding them all.
    block_count_ = imc ? 1 : planes_;
    for (int b = 0; b < block_count_; ++b) {
        size_t need = bytes[b];
        // An IMC plane starts at its offset inside the block, so the block must reach the furthest
        // plane end, not just the end of plane 0.
        if (imc)
            for (int i = 0; i < planes_; ++i) need = std::max(need, offset[i] + bytes[i]);
        Block& k = blocks_[b];
        // Rounds up to whole pages, since mprotect works on pages. With 4096-byte pages, 3 rows at
        // pitch 100 need 300 bytes, which gives data_bytes 4096 and a mapping of 12288 with both
        // guards.
        k.data_bytes = (need + page - 1) / page * page;
        k.bytes = k.data_bytes + 2 * page;
        void* m = mmap(nullptr, k.bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) return;
        // Stored before the guards are protected, so the destructor unmaps the block even when
        // mprotect fails and the constructor returns.
        k.base = static_cast<uint8_t*>(m);
        k.data = k.base + page;
        if (mprotect(k.base, page, PROT_NONE) != 0 || mprotect(k.data + k.data_bytes, page, PROT_NONE) != 0) return;
        // The plane ends where its rows' walk ends: against the trailing
        // guard for positive pitches, the leading one for negative pitches.
        uint8_t* lowest = sign >= 0 ? k.data + k.data_bytes - need : k.data;
        if (imc) {
            for (int i = 0; i < planes_; ++i) top_[i] = lowest + offset[i];
        } else {
            // With 3 rows at pitch 100 and sign -1, row 0 starts at data + 200 and row 2 at data,
            // right after the leading guard. The pitch is negated only after this sum has used it
            // as a positive number.
            top_[b] = sign >= 0 ? lowest : lowest + size_t(rows_[b] - 1) * size_t(pitch_[b]);
            if (sign < 0) pitch_[b] = -pitch_[b];
        }
    }
    qlx_frame_init_s init{};
    init.width = shape.frame.width;
    init.height = shape.frame.height;
    init.fourcc = fc;
    for (int i = 0; i < planes_; ++i) {
        init.planes[i] = top_[i];
        init.pitches[i] = pitch_[i];
    }
    Fill(0);
    valid = QLX_InitFrame(&frame, &init) == QLX_STATUS_OK;
}

PagedFrame::~PagedFrame() {
    for (int b = 0; b < block_count_; ++b)
        if (blocks_[b].base) munmap(blocks_[b].base, blocks_[b].bytes);
}

uint8_t* PagedFrame::MutableRow(int p, int y) const { return top_[p] + ptrdiff_t(y) * pitch_[p]; }

const uint8_t* PagedFrame::Row(int p, int y) const { return MutableRow(p, y); }

void PagedFrame::CopyRows(const GuardedFrame& shape) {
    // Resets the canaries too, so damage from an earlier conversion does not carry over into the
    // next check.
    Fill(0);
    for (int i = 0; i < planes_; ++i)
        for (int y = 0; y < rows_[i]; ++y) std::memcpy(MutableRow(i, y), shape.Row(i, y), size_t(row_bytes_[i]));
}

void PagedFrame::Fill(uint8_t value) {
    // The canary goes over the whole block first and the rows are written on top; the reverse
    // order would wipe the rows.
    for (int b = 0; b < block_count_; ++b)
        if (blocks_[b].data) std::memset(blocks_[b].data, kCanary, blocks_[b].data_bytes);
    for (int i = 0; i < planes_; ++i)
        if (top_[i])
            for (int y = 0; y < rows_[i]; ++y) std::memset(MutableRow(i, y), value, size_t(row_bytes_[i]));
}

void PagedFrame::ReadOnly(bool read_only) {
    for (int b = 0; b < block_count_; ++b)
        mprotect(blocks_[b].data, blocks_[b].data_bytes, read_only ? PROT_READ : PROT_READ | PROT_WRITE);
}

bool PagedFrame::CanariesIntact() const {
    for (int b = 0; b < block_count_; ++b) {
        const Block& k = blocks_[b];
        // Mark the row bytes that fall into this block, then look at the rest.
        std::vector<bool> row(k.data_bytes, false);
        for (int i = 0; i < planes_; ++i)
            for (int y = 0; y < rows_[i]; ++y) {
                const uint8_t* r = Row(i, y);
                // Every plane is tried against every block, so rows that live in another block are
                // skipped here.
                if (r < k.data || r >= k.data + k.data_bytes) continue;
                std::fill_n(row.begin() + (r - k.data), row_bytes_[i], true);
            }
        for (size_t j = 0; j < k.data_bytes; ++j)
            if (!row[j] && k.data[j] != kCanary) return false;
    }
    return true;
}

bool PagedFrame::RowsAre(uint8_t value, int plane) const {
    // A negative plane selects all planes; otherwise only the plane with that index is compared.
    for (int i = 0; i < planes_; ++i)
        if (plane < 0 || plane == i)
            for (int y = 0; y < rows_[i]; ++y) {
            const uint8_t* r = Row(i, y);
            for (int x = 0; x < row_bytes_[i]; ++x)
                if (r[x] != value) return false;
        }
    return true;
}

}  // namespace qlx_test
