// Records of the two scaling stages (horizontal: one context and one SIMD
// block per stage and slice; vertical: one portable record and one SIMD
// block per coefficient phase) and the pure part of their builders: the
// reduced ratio, the filter, the position tables, the window and the
// consumption cycle computed from a request.  The stage builders allocate
// the memory and hand it to these functions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/planning/stage.h"

namespace qlx {

// The request of the scaling builders for the plane a stage works on.
struct qlx_scale_req_t {
    int32_t in_size;     // plane samples at the stage input in the stage's direction
    int32_t out_size;    // the same at the output
    int32_t taps;        // 8
    int32_t depth;       // bits per sample at the input
    int32_t min;         // lowest output code
    int32_t max;         // highest output code
    int32_t interlaced;  // scale the two fields apart (vertical only)
};

// The portable record of a horizontal stage.
struct alignas(32) qlx_scaler_ctx_t {
    const int16_t* coefficients;  // P rows of 8 taps
    const int32_t* starts;        // first tap of each phase, relative to its cycle
    int32_t shift;
    int32_t rounding;   // 2^(shift - 1)
    int32_t in_cycle;   // I
    int32_t out_cycle;  // P, the number of phases
    int32_t taps;       // 8
    int32_t phase;      // phase of the next output; the row driver's working state
    int32_t min;
    int32_t max;
    uint8_t* edge;      // padded copies of the row ends, qlx_hscale_edge_bytes()
};
static_assert(offsetof(qlx_scaler_ctx_t, edge) == 48, "context layout");

// The SIMD block of a horizontal stage: lane-broadcast constants and the
// position tables of one cycle of L = lcm(8, P) outputs.  Allocated 32-byte
// aligned and cleared before it is filled.
struct alignas(16) qlx_hscale_block_t {
    uint8_t rounding[32];       // 16 x int16 (8 bits or less) or 8 x int32
    int32_t shift;              // first 8 bytes read as a 64-bit shift count
    uint8_t shift_zero[28];
    int64_t cycle_advance;      // input bytes per position cycle
    int64_t positions;          // L
    int64_t taps;               // 8
    int64_t first_phase;        // phase of position 0
    uint8_t min8[16];           // 8 bits or less
    uint8_t top8[16];           // 255 - max, 8 bits or less
    uint16_t min16[16];
    uint16_t top16[16];         // 65535 - max, above 8 bits
    uint8_t max_lanes[32];      // 32 bytes (8 bits or less) or 16 words
    int16_t* coef_by_position;  // L rows of 8 taps (room for L + 1)
    int64_t* offset_by_position;  // byte offset of each position's first tap
    int16_t* coef_interleaved;  // the rows of each group of 8 as 0, 4, 1, 5, 2, 6, 3, 7 (room for L + 1)
    int64_t* index_by_position;   // sample index of each position's first tap
    int64_t cycle_advance_samples;  // above 8 bits
    qlx_scaler_ctx_t* ctx;
};
static_assert(sizeof(qlx_hscale_block_t) == 272, "SIMD block layout");
static_assert(offsetof(qlx_hscale_block_t, min16) == 128 && offsetof(qlx_hscale_block_t, max_lanes) == 192,
              "32-byte slots stay 32-byte aligned");

// The portable record of a vertical stage, one per coefficient phase.
struct qlx_vscale_params_t {
    int16_t coefficients[8];
    int16_t rounding;  // 2^(shift - 1)
    int32_t shift;
    int32_t taps;      // 8
    int32_t min;
    int32_t max;
    // For the field driver, which places every tap on a row of its own
    // field inside the plane: the first tap's row offset (in field lines)
    // and the input plane's rows.
    int32_t start_0;
    int32_t in_rows;
};

// The SIMD block of a vertical stage, one per coefficient phase: 15 rows
// of 32 bytes.
struct alignas(32) qlx_vscale_simd_t {
    // 8 bits or less: tap t in every 16-bit lane of row t.  Above: row i
    // holds the pair (c[2i], c[2i + 1]) in every 32-bit lane, rows 4..7 zero.
    int16_t taps[8][16];
    uint8_t rounding[32];  // 16 x int16 (8 bits or less) or 8 x int32
    int32_t shift;         // first 8 bytes read as a 64-bit shift count
    uint8_t shift_zero[28];
    uint8_t min8[32];      // 8 bits or less
    uint8_t top8[32];      // 255 - max, 8 bits or less
    uint16_t min16[16];    // above 8 bits
    uint16_t top16[16];    // 65535 - max, above 8 bits
    uint16_t max16[16];    // above 8 bits
};
static_assert(sizeof(qlx_vscale_simd_t) == 15 * 32, "15 rows of 32 bytes");

// The filter of one request: the reduced ratio and the precision, and the
// sizes of the tables the builders allocate.
struct qlx_scale_ratio_t {
    int32_t in_cycle;   // I
    int32_t out_cycle;  // P
    int32_t precision;  // 8 or 16
    int32_t bytes_per_sample;
};

// Reduces the request's sizes.  QLX_STATUS_NOT_SUPPORTED for a size below
// 1 (a stage of no samples) or a tap count other than 8, else 0.
int32_t qlx_scale_ratio(const qlx_scale_req_t* req, qlx_scale_ratio_t* ratio);

// Bytes of the design's tables and scratch for P phases.
inline size_t qlx_scale_coefficient_bytes(int32_t phases) { return size_t(phases) * 8 * sizeof(int16_t); }
inline size_t qlx_scale_start_bytes(int32_t phases) { return size_t(phases) * sizeof(int32_t); }
inline size_t qlx_scale_weight_bytes(int32_t phases) { return size_t(phases) * 8 * sizeof(float); }

// Designs the table into the caller's memory; returns the shift.
int32_t qlx_scale_design(const qlx_scale_ratio_t* ratio, int32_t* starts, int16_t* coefficients, float* weights);

// The lowest and highest output code of a request, inside the storage of
// its depth and with max >= min.
void qlx_scale_clamp(const qlx_scale_req_t* req, int32_t* min, int32_t* max);

// --- Horizontal stage ---

// Bytes of a horizontal stage's edge buffer: 2 * ceil(8 * I / P) + 64.
size_t qlx_hscale_edge_bytes(int32_t in_cycle, int32_t out_cycle);
// h = ceil(-start_0 * P / I): the outputs of a row before its first output
// whose taps all lie inside the row.
int32_t qlx_hscale_head(int32_t start_0, int32_t in_cycle, int32_t out_cycle);
// L = lcm(8, P).
int64_t qlx_hscale_positions(int32_t out_cycle);

// Fills the context from the designed tables.
void qlx_fill_scaler_ctx(qlx_scaler_ctx_t* ctx, const qlx_scale_req_t* req, const qlx_scale_ratio_t* ratio,
                         const int16_t* coefficients, const int32_t* starts, int32_t shift, uint8_t* edge);

// Fills the constants of a cleared SIMD block from its context (which it
// keeps in `ctx`); the table pointers are left alone.
void qlx_fill_hscale_block(qlx_hscale_block_t* block, qlx_scaler_ctx_t* ctx, const qlx_scale_ratio_t* ratio);

// Bytes of each of the four position tables of a block.
inline size_t qlx_hscale_coef_table_bytes(int64_t positions) { return size_t(positions + 1) * 8 * sizeof(int16_t); }
inline size_t qlx_hscale_index_table_bytes(int64_t positions) { return size_t(positions) * sizeof(int64_t); }

// Fills the four position tables the block points at, from its context.
void qlx_fill_hscale_positions(qlx_hscale_block_t* block, int32_t bytes_per_sample);

// --- Vertical stage ---

// Fills the P portable records from the designed table.
void qlx_fill_vscale_params(qlx_vscale_params_t* records, const qlx_scale_req_t* req,
                            const qlx_scale_ratio_t* ratio, const int16_t* coefficients, int32_t shift);

// Fills the P SIMD blocks from the portable records.
void qlx_fill_vscale_simd(qlx_vscale_simd_t* blocks, const qlx_vscale_params_t* records, int32_t phases,
                          int32_t depth);

// The window of a vertical stage: the 8 taps' row offsets, the rows the
// window spans and the rows each input link needs before the first output.
struct qlx_vscale_window_t {
    int32_t offsets[8];
    int32_t rows_per_input_step;  // 2 in field mode, else 1
    int32_t window_rows;          // 8
    int32_t window_rows_copy;     // rows spanned by the window
    int32_t rows_needed;          // rows each input link needs
    int32_t cycle_length;         // P, doubled in field mode
};
void qlx_vscale_window(qlx_vscale_window_t* window, int32_t start_0, int32_t fields, int32_t out_cycle);

// Writes the consumption cycle (P entries, 2P in field mode); over one
// cycle the entries consume I input rows (2I in field mode).
void qlx_vscale_cycle(qlx_cycle_entry_t* cycle, const int32_t* starts, const qlx_scale_ratio_t* ratio,
                      int32_t fields);

}  // namespace qlx
