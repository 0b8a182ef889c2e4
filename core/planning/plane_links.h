// The plane buffers of a slice plan and the links between a plane's
// producer and its consumer: what row drivers and steppers read besides the
// stage record.
#pragma once

#include <cstdint>

namespace qlx {

struct qlx_stage_t;

// A plane of the source or target frame (ring 0; the host's memory), or a
// ring of rows between two stages (ring 1; own memory with 64 bytes of
// slack before and after every row).
struct qlx_plane_buffer_t {
    uint8_t* data;       // row 0
    void* allocation;    // block owned by the buffer, null for a frame plane
    int32_t width;       // pixels of the plane per row
    int32_t rows;        // rows of the ring, or of the frame plane for this slice
    int32_t pitch;       // bytes per row (the host's pitch for frame planes, may be negative)
    int32_t size;        // |pitch| x rows for a ring
    int32_t ring;
};

// Rows of a link not yet known while row ranges are derived.  Outside every
// real row (0 .. 65535) of a plane.
constexpr int32_t QLX_ROW_UNKNOWN = -1;

// One producer-to-consumer connection for one plane.
struct qlx_plane_link_t {
    qlx_plane_buffer_t* buffer;
    int32_t rows_available;  // rows the consumer may read now
    int32_t rows_offset;     // correction of rows_available at the start of a call
    int32_t rows_needed;     // rows the consumer needs at once (its window)
    qlx_stage_t* producer;   // null for a source frame plane
    int32_t first_row;       // first row the producer delivers on this link
    int32_t start_row;       // first row the consumer needs
    int32_t end_row;         // end (exclusive) of the consumer's rows
};

}  // namespace qlx
