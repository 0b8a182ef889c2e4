// Filter design of the scaling stages: an 8-tap polyphase Lanczos-3 filter
// for resampling one plane from one size to another, with one fixed-point
// shift for the whole table and every phase summing exactly to 2^shift.
// Plan-time only; pure functions, any thread.
#pragma once

#include <cstdint>

namespace qlx {

constexpr int32_t QLX_SCALER_TAPS = 8;

// The greatest common divisor of |a| and |b| (binary algorithm);
// gcd(0, b) = |b|, gcd(a, 0) = |a|, gcd(0, 0) = 0.
int64_t qlx_gcd(int64_t a, int64_t b);

// Designs the table of `phases` (P) output samples per cycle of `in_cycle`
// (I) input samples: output sample q*P + i reads input samples
// starts[i] + q*I + k for k = 0 .. taps - 1, weighted by row i of
// `coefficients` (P rows of `taps` entries, row i at entry taps*i).
// `weights` is scratch for P x taps floats; `precision` is 8 (samples of 8
// bits or less) or 16.  Stores the common shift in *shift and returns it.
// P or I below 1, or taps outside 1..8, leave the tables alone and give 0.
int32_t qlx_design_scaler_taps(int32_t phases, int32_t in_cycle, int32_t taps, int32_t* starts, int32_t* shift,
                               int16_t* coefficients, float* weights, int32_t precision);

}  // namespace qlx
