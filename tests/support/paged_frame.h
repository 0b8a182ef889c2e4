// A frame whose planes live on pages of their own: each plane (the IMC block
// as one) sits between inaccessible guard pages, against the guard at the
// far end of its row walk (the end for positive pitches, the start for
// negative ones), so a read or write past the last row faults.  Every byte
// of the mapping outside the plane rows (pitch padding included) holds a
// canary.  The source side can be made read-only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qlx.h"
#include "support/host_fixtures.h"

namespace qlx_test {

class PagedFrame {
public:
    // The geometry of `shape` (a GuardedFrame made with `pitch_extra` bytes
    // of padding per row and positive pitches), rows walking down in memory
    // for `sign` 1 and up for -1.  `valid` is false when the layout cannot
    // be placed (IMC with negative pitches).
    PagedFrame(const GuardedFrame& shape, int32_t pitch_extra, int sign);
    ~PagedFrame();
    PagedFrame(const PagedFrame&) = delete;
    PagedFrame& operator=(const PagedFrame&) = delete;

    qlx_frame_s frame{};
    bool valid = false;

    // Rows from `shape` (same geometry), canaries everywhere else.
    void CopyRows(const GuardedFrame& shape);
    // Every row byte `value`, canaries everywhere else.
    void Fill(uint8_t value);
    // Makes the data pages read-only (true) or writable again (false).
    void ReadOnly(bool read_only);

    // True when every byte outside the rows still holds the canary.
    bool CanariesIntact() const;
    // True when every row byte (of host plane `plane`, or of all planes)
    // equals `value`.
    bool RowsAre(uint8_t value, int plane = -1) const;
    // Row y of host plane p (row bytes only), in host order.
    const uint8_t* Row(int p, int y) const;
    int Planes() const { return planes_; }
    int Rows(int p) const { return rows_[p]; }
    int RowBytes(int p) const { return row_bytes_[p]; }

    static constexpr uint8_t kCanary = 0x5C;

private:
    uint8_t* MutableRow(int p, int y) const;

    struct Block {
        uint8_t* base = nullptr;  // first guard page
        size_t bytes = 0;         // whole mapping
        uint8_t* data = nullptr;  // first byte after the leading guard page
        size_t data_bytes = 0;
    };
    Block blocks_[4];
    int block_count_ = 0;
    int planes_ = 0;
    int rows_[4]{};
    int row_bytes_[4]{};
    int32_t pitch_[4]{};
    uint8_t* top_[4]{};  // row 0 of each plane
};

// True for the IMC layouts, whose planes share one block.
bool IsImcFourcc(uint32_t fourcc);

}  // namespace qlx_test
