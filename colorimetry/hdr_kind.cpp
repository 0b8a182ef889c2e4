/*
 * Maps a source and target transfer code to one HDR conversion kind, treating the SDR codes as one
 * interchangeable group.
 */
#include "colorimetry/hdr_kind.h"

namespace qlx {

// The range test keeps the shift valid; 0xC042 has bits 1, 6, 14 and 15 set.
bool qlx_is_sdr_transfer(int32_t code) { return code >= 0 && code <= 15 && ((0xC042u >> code) & 1u) != 0; }

int32_t qlx_hdr_conversion_kind(int32_t s, int32_t t) {
    constexpr int32_t PQ = 16, HLG = 18;
    if (s == PQ) {
        if (t == HLG) return QLX_HDR_PQ_TO_HLG;
        if (qlx_is_sdr_transfer(t)) return QLX_HDR_PQ_TO_SDR;
        return t == PQ ? QLX_HDR_NONE : QLX_HDR_UNSUPPORTED;
    }
    if (s == HLG) {
        if (t == PQ) return QLX_HDR_HLG_TO_PQ;
        // Unlike PQ, HLG to SDR counts as no HDR conversion.
        return (t == HLG || qlx_is_sdr_transfer(t)) ? QLX_HDR_NONE : QLX_HDR_UNSUPPORTED;
    }
    if (qlx_is_sdr_transfer(s)) {
        if (t == PQ) return QLX_HDR_SDR_TO_PQ;
        return qlx_is_sdr_transfer(t) ? QLX_HDR_NONE : QLX_HDR_UNSUPPORTED;
    }
    return t == s ? QLX_HDR_NONE : QLX_HDR_UNSUPPORTED;
}

}  // namespace qlx
