// HDR transfer functions and the per-instance HDR table object.
//
// Transfers: PQ (SMPTE ST 2084, linear 1 = 10000 cd/m2), HLG (BT.2100) and
// the SDR curves.  The table object carries, for the conversion kind it was
// last built for (colorimetry/hdr_kind.h), the lookup tables and the three
// per-channel appliers that the HDR stage's row kernels run on rows of
// 16-bit R, G, B codes (0 ... 65535), in place:
//   kinds 1, 2 (PQ <-> HLG): `linear`, `gain`, `encode` (20-bit indices) for
//     the SIMD appliers, exact double-precision appliers for the portable
//     tier;
//   kind 3 (PQ -> SDR): `pq_to_sdr`, one lookup per sample;
//   kind 4 (SDR -> PQ): `sdr_to_pq`, one lookup per sample.
//
// The object is made through the host's allocator; its tables live on the
// standard heap.  It is built on the calling thread while no slice runs and
// only read during a conversion.
#pragma once

#include <cstdint>
#include <vector>

#include "core/memory.h"

namespace qlx {

// Luminances in cd/m2.
struct qlx_hdr_luminance_range_t {
    double min;
    double max;
    double span;          // max - min
    double system_gamma;  // HLG system gamma for a display of peak `max`
};

// Stores min, max, span and the system gamma 1.2 + 0.42 log10(max / 1000),
// raised to 1.0 when it comes out lower (or undefined); returns false, and
// changes nothing, when min and max equal the stored values.
bool qlx_hdr_set_luminance_range(qlx_hdr_luminance_range_t* r, double min, double max);

// PQ encoding of a linear value y (1 = 10000 cd/m2); 0 for a negative y.
double qlx_pq_encode(double y);
// Luminance of a normalised PQ signal e, limited to [min, max] of the range.
double qlx_pq_to_luminance(const qlx_hdr_luminance_range_t* r, double e);
// HLG OETF of normalised scene light e, and its inverse.
double qlx_hlg_oetf(double e);
double qlx_hlg_inverse_oetf(double signal);
// Normalised scene light of display luminance f in a pixel of display
// luminance ys; 0 for a pixel at or below the range's black (or undefined).
double qlx_hdr_inverse_ootf(const qlx_hdr_luminance_range_t* r, double f, double ys);

struct qlx_hdr_lut_t;

// A per-channel applier: rows[0..2] are R, G, B rows of n 16-bit codes,
// transformed in place.  The SIMD table appliers process whole groups of 4
// (SSE) or 8 (AVX2) pixels, so the rows must hold n rounded up to a group.
using qlx_hdr_apply_fn = void(const qlx_hdr_lut_t* lut, uint16_t* const* rows, int32_t n);

constexpr uint32_t kHdrIndexMax = 0xFFFFF;            // largest 20-bit table index
constexpr uint32_t kHdrIndexTableSize = (1u << 20) + 1;  // 2^20 written + one 0 element

struct qlx_hdr_lut_t {
    uint32_t depth;    // code depth of the tables' input: 16
    uint32_t entries;  // number of input codes: 65536
    qlx_hdr_luminance_range_t range;
    double kr, kg, kb;           // luma weights forming luminance
    std::vector<float> linear;   // entries + 1 (kinds 1, 2)
    std::vector<float> gain;     // 2^20 + 1 (kinds 1, 2)
    std::vector<uint16_t> encode;  // 2^20 + 1 (kinds 1, 2)
    int32_t kind;                // kind of the last complete build; 0: none
    qlx_hdr_apply_fn* apply_avx2;
    qlx_hdr_apply_fn* apply_sse;
    qlx_hdr_apply_fn* apply_exact;
    std::vector<uint16_t> pq_to_sdr;  // entries (kind 3)
    std::vector<uint16_t> sdr_to_pq;  // entries (kind 4)
};

// The kind 1 and 2 tables as plain arrays.  The SIMD appliers read them
// through this baseline function, so that no container code is compiled
// (and possibly shared) for a tier.
struct qlx_hdr_table_view_t {
    const float* linear;
    const float* gain;
    const uint16_t* encode;
};
qlx_hdr_table_view_t qlx_hdr_table_view(const qlx_hdr_lut_t* lut);

// The default weights: BT.2020's 0.2627, 0.678, 0.0593 as single-precision
// values widened to double.
constexpr double kHdrDefaultKr = double(0.2627f);
constexpr double kHdrDefaultKg = double(0.678f);
constexpr double kHdrDefaultKb = double(0.0593f);

// A new object with the range {0.0001, 1000}, the default weights, no tables
// and kind 0; NULL when the allocation fails.
qlx_hdr_lut_t* qlx_hdr_lut_create(const CExtAllocator& allocator);
// Releases the tables and the object (made with the same callbacks) and
// sets *lut to NULL; a NULL object only leaves the pointer NULL.
void qlx_hdr_lut_destroy(qlx_allocate_fn allocate, qlx_deallocate_fn deallocate, void* user_data,
                         qlx_hdr_lut_t** lut);

// Table builders; they read `entries`, `range` and the weights.  A failed
// table allocation throws std::bad_alloc.
void qlx_hdr_build_pq_to_hlg_tables(qlx_hdr_lut_t* lut);
void qlx_hdr_build_hlg_to_pq_tables(qlx_hdr_lut_t* lut);
void qlx_hdr_build_pq_to_sdr_table(qlx_hdr_lut_t* lut);
void qlx_hdr_build_sdr_to_pq_table(qlx_hdr_lut_t* lut);

// Exact appliers (double precision, results rounded half away from zero).
qlx_hdr_apply_fn qlx_hdr_apply_pq_to_hlg_exact;
qlx_hdr_apply_fn qlx_hdr_apply_hlg_to_pq_exact;
// One pixel of the exact HLG -> PQ conversion, in place.
void qlx_hdr_hlg_to_pq_pixel(const qlx_hdr_lut_t* lut, uint16_t* r, uint16_t* g, uint16_t* b);

// Table appliers of kinds 1 and 2, scalar: the SSE applier's single-precision
// sequence, and the AVX2 applier's (luminance with fused multiply-adds).
// Any n; exactly n pixels are touched.
qlx_hdr_apply_fn qlx_hdr_apply_tables_c;
qlx_hdr_apply_fn qlx_hdr_apply_tables_fma_c;

// Lookup appliers of kinds 3 and 4.
qlx_hdr_apply_fn qlx_hdr_apply_pq_to_sdr_lut;
qlx_hdr_apply_fn qlx_hdr_apply_sdr_to_pq_lut;

namespace sse {
qlx_hdr_apply_fn qlx_hdr_apply_tables_sse;
}
namespace avx2 {
// Needs AVX2 and FMA.
qlx_hdr_apply_fn qlx_hdr_apply_tables_avx2;
}

// Builds the tables of `kind` (1 to 4) and only then stores the kind and
// installs its three appliers; returns QLX_STATUS_OK, or
// QLX_STATUS_OUT_OF_MEMORY with kind 0 and no appliers when a table
// allocation fails.  Kinds outside 1 to 4 build nothing and leave kind 0.
int32_t qlx_hdr_build_kind(qlx_hdr_lut_t* lut, int32_t kind);

}  // namespace qlx
