// Coefficient design of the short polyphase filters of the chroma resampling
// and deinterlacing stages: tap placement, weights, normalisation, one
// fixed-point shift for all phases, quantisation and the integer tap repair
// that makes every phase sum exactly to 2^shift.  Also the default sampling
// phases and the row offsets of the vertical filter's taps.  Plan-time only.
#pragma once

#include <cstdint>

#include "stages/weights.h"

namespace qlx {

constexpr int32_t QLX_CHROMA_MAX_TAPS = 8;
constexpr int32_t QLX_CHROMA_MAX_PHASES = 8;

// Fills `coefficients` (ratio x taps entries when upsampling, taps entries
// otherwise; cleared first) and the common shift.  `deep` is non-zero above
// 8 bits per sample.  A ratio outside 1..8 or a tap count outside 1..8
// leaves an all-zero table with shift 0.
void qlx_design_chroma_taps(int16_t* coefficients, int32_t* shift, int32_t ratio, int32_t taps, float phase_a,
                            float phase_b, int32_t upsampling, qlx_weight_fn filter, int32_t deep);

// One phase: the normalised weights of taps x0, x0 + step, ... and the
// phase's own shift.  With `weights` given they are stored there (taps
// floats) and the coefficients are left alone; without, phase `phase` of
// `coefficients` is quantised with the phase's shift and repaired.
//
// A phase whose weights sum to zero or to a non-finite value (all taps
// outside the weight's support, say) cannot be normalised: it becomes the
// nearest-tap filter, weight 1 on the tap of smallest distance, and its
// shift is the one a lone unit weight gets.  Returns 1 for such a phase,
// else 0; an upsampling design leaves such phases out of its common shift.
int32_t qlx_normalize_phase_taps(int16_t* coefficients, float* weights, int32_t* shift, int32_t taps,
                                 int32_t phase, double x0, double step, qlx_weight_fn filter, int32_t deep);

// Makes the `taps` quantised taps of phase `phase` sum to `target`, given
// their current `sum`.  Shared with the scaler's design (8 taps).
void qlx_repair_taps(int16_t* coefficients, int32_t sum, int32_t target, int32_t taps, int32_t phase);

// The default phase pair of a direction and ratio (3 or 4 taps only; other
// tap counts and ratios leave the pair unchanged).
void qlx_default_chroma_phases(float* phase_a, float* phase_b, int32_t upsampling, int32_t ratio, int32_t taps);

// Row offsets of the vertical filter's taps relative to the reference row.
// `deinterlacing` is non-zero when the design carries the half-row or
// one-row addend of an even-rows or odd-rows deinterlacing method.
void qlx_chroma_window_offsets(int32_t* offsets, int32_t taps, int32_t upsampling, int32_t ratio,
                               int32_t deinterlacing);

}  // namespace qlx
