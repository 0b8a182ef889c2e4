// Classification of a pair of transfer characteristics into the HDR
// conversion the pair needs.
#pragma once

#include <cstdint>

namespace qlx {

enum : int32_t {
    QLX_HDR_NONE = 0,
    QLX_HDR_PQ_TO_HLG = 1,
    QLX_HDR_HLG_TO_PQ = 2,
    QLX_HDR_PQ_TO_SDR = 3,
    QLX_HDR_SDR_TO_PQ = 4,
    QLX_HDR_UNSUPPORTED = 5,
};

// SDR transfers: codes 1, 6, 14 and 15.
bool qlx_is_sdr_transfer(int32_t code);

int32_t qlx_hdr_conversion_kind(int32_t source_transfer, int32_t target_transfer);

}  // namespace qlx
