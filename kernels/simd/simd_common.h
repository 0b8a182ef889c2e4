// The part of the tier vocabulary written once for both tiers: partial
// loads and stores of 128-bit registers, the lane arithmetic of the
// lane-parallel families and the shuffle controls built from byte maps.
// Each tier header (simd_sse.h, simd_avx2.h) defines QLX_TIER, its register
// types vec and vecf, kRegisterBytes and QLX_MM (its intrinsic prefix), then
// includes this file, which writes into that tier's namespace; the
// operations whose intrinsics differ in more than the prefix stay in the
// tier header.  Pack and unpack work within 128-bit lanes as the
// instructions do, so a matching unpack/pack pair keeps pixel order.
#pragma once

#ifndef QLX_MM
#error "include a tier vocabulary (kernels/simd/simd_*.h) instead"
#endif

#include <immintrin.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "kernels/repack/repack_common.h"

namespace qlx::QLX_TIER {

// Unaligned loads of the first 16, 8 or 4 bytes (the rest zero).
inline __m128i load16(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline __m128i load8(const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); }
inline __m128i load4(const void* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}

// Stores of the low 16, 8, 4 or 2 bytes.
inline void store16(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
inline void store8(void* p, __m128i v) { _mm_storel_epi64(static_cast<__m128i*>(p), v); }
inline void store4(void* p, __m128i v) {
    const int32_t x = _mm_cvtsi128_si32(v);
    std::memcpy(p, &x, 4);
}
inline void store2(void* p, __m128i v) {
    const uint16_t x = static_cast<uint16_t>(_mm_cvtsi128_si32(v));
    std::memcpy(p, &x, 2);
}

inline vec set16(int16_t v) { return QLX_MM(set1_epi16)(v); }
inline vec set32(int32_t v) { return QLX_MM(set1_epi32)(v); }
inline vec add16(vec a, vec b) { return QLX_MM(add_epi16)(a, b); }
inline vec add32(vec a, vec b) { return QLX_MM(add_epi32)(a, b); }
inline vec sub16(vec a, vec b) { return QLX_MM(sub_epi16)(a, b); }
inline vec sub32(vec a, vec b) { return QLX_MM(sub_epi32)(a, b); }
inline vec adds_u16(vec a, vec b) { return QLX_MM(adds_epu16)(a, b); }
inline vec adds_i16(vec a, vec b) { return QLX_MM(adds_epi16)(a, b); }
inline vec subs_u16(vec a, vec b) { return QLX_MM(subs_epu16)(a, b); }
inline vec mullo16(vec a, vec b) { return QLX_MM(mullo_epi16)(a, b); }
inline vec mulhi_u16(vec a, vec b) { return QLX_MM(mulhi_epu16)(a, b); }
inline vec mulhi_i16(vec a, vec b) { return QLX_MM(mulhi_epi16)(a, b); }
inline vec madd16(vec a, vec b) { return QLX_MM(madd_epi16)(a, b); }
inline vec sra16(vec a, __m128i count) { return QLX_MM(sra_epi16)(a, count); }
inline vec srl16(vec a, __m128i count) { return QLX_MM(srl_epi16)(a, count); }
inline vec sra32(vec a, __m128i count) { return QLX_MM(sra_epi32)(a, count); }
// A count of 16 (32) or more clears the lane; the count is the low 64 bits.
inline vec sll16(vec a, __m128i count) { return QLX_MM(sll_epi16)(a, count); }
inline vec sll32(vec a, __m128i count) { return QLX_MM(sll_epi32)(a, count); }
template <int N>
inline vec slli16(vec a) {
    return QLX_MM(slli_epi16)(a, N);
}
template <int N>
inline vec srli16(vec a) {
    return QLX_MM(srli_epi16)(a, N);
}
inline vec unpacklo8(vec a, vec b) { return QLX_MM(unpacklo_epi8)(a, b); }
inline vec unpackhi8(vec a, vec b) { return QLX_MM(unpackhi_epi8)(a, b); }
inline vec unpacklo16(vec a, vec b) { return QLX_MM(unpacklo_epi16)(a, b); }
inline vec unpackhi16(vec a, vec b) { return QLX_MM(unpackhi_epi16)(a, b); }
inline vec packus16(vec a, vec b) { return QLX_MM(packus_epi16)(a, b); }
inline vec packus32(vec a, vec b) { return QLX_MM(packus_epi32)(a, b); }
inline vec min_u8(vec a, vec b) { return QLX_MM(min_epu8)(a, b); }
inline vec max_u8(vec a, vec b) { return QLX_MM(max_epu8)(a, b); }
inline vec min_u16(vec a, vec b) { return QLX_MM(min_epu16)(a, b); }
inline vec max_u16(vec a, vec b) { return QLX_MM(max_epu16)(a, b); }
inline vec min_i16(vec a, vec b) { return QLX_MM(min_epi16)(a, b); }
inline vec max_i16(vec a, vec b) { return QLX_MM(max_epi16)(a, b); }
inline vec min_i32(vec a, vec b) { return QLX_MM(min_epi32)(a, b); }
inline vec max_i32(vec a, vec b) { return QLX_MM(max_epi32)(a, b); }
// Half a register of bytes widened to 16-bit lanes.
inline vec widen_u8(__m128i half) { return QLX_MM(cvtepu8_epi16)(half); }
// A quarter register of bytes, or half a register of 16-bit words, widened
// to 32-bit lanes; 32-bit lane arithmetic.
inline vec widen_u8_32(__m128i quarter) { return QLX_MM(cvtepu8_epi32)(quarter); }
inline vec widen_u16_32(__m128i half) { return QLX_MM(cvtepu16_epi32)(half); }
// The register pair hi:lo moved down by Bytes bytes (within 128-bit lanes).
template <int Bytes>
inline vec alignr(vec hi, vec lo) {
    return QLX_MM(alignr_epi8)(hi, lo, Bytes);
}
inline vec mullo32(vec a, vec b) { return QLX_MM(mullo_epi32)(a, b); }
template <int N>
inline vec srai32(vec a) {
    return QLX_MM(srai_epi32)(a, N);
}
inline vecf to_float(vec a) { return QLX_MM(cvtepi32_ps)(a); }
inline vecf mulf(vecf a, vecf b) { return QLX_MM(mul_ps)(a, b); }
inline vecf addf(vecf a, vecf b) { return QLX_MM(add_ps)(a, b); }
inline vecf subf(vecf a, vecf b) { return QLX_MM(sub_ps)(a, b); }
inline vecf divf(vecf a, vecf b) { return QLX_MM(div_ps)(a, b); }
inline vecf setf(float v) { return QLX_MM(set1_ps)(v); }
// The lane of b wherever either lane is NaN: maxf(x, lo) takes NaN to lo.
inline vecf minf(vecf a, vecf b) { return QLX_MM(min_ps)(a, b); }
inline vecf maxf(vecf a, vecf b) { return QLX_MM(max_ps)(a, b); }
// Rounded to nearest, ties to even (the default rounding mode).
inline vec to_int_nearest(vecf a) { return QLX_MM(cvtps_epi32)(a); }
// Truncated toward zero.
inline vec to_int_trunc(vecf a) { return QLX_MM(cvttps_epi32)(a); }
inline vec adds_u8(vec a, vec b) { return QLX_MM(adds_epu8)(a, b); }
inline vec subs_u8(vec a, vec b) { return QLX_MM(subs_epu8)(a, b); }
inline vec packs32(vec a, vec b) { return QLX_MM(packs_epi32)(a, b); }

// ---- Shuffles built at compile time from a byte map ----

// Bytes of destination lanes that take source byte k - D for destination
// byte k (D = shift in bytes, positive to the left).
template <repack::byte_map M, int D>
constexpr uint32_t shift_mask() {
    uint32_t r = 0;
    for (int k = 0; k < M.dst_count; ++k)
        if (M.from[k] >= 0 && k - M.from[k] == D) r |= 0xFFu << (8 * k);
    return r;
}

// Byte-shuffle control of M for the 4-byte pixels of one register (zeroing
// lanes for constants); byte shuffles index within 128-bit lanes.
template <repack::byte_map M>
constexpr std::array<int8_t, kRegisterBytes> lane_shuffle() {
    std::array<int8_t, kRegisterBytes> c{};
    for (int p = 0; p < kRegisterBytes / 4; ++p)
        for (int k = 0; k < 4; ++k) {
            const int f = k < M.dst_count ? M.from[k] : repack::kFill0;
            c[p * 4 + k] = f >= 0 ? int8_t((p % 4) * 4 + f) : int8_t(-128);
        }
    return c;
}

}  // namespace qlx::QLX_TIER

#undef QLX_MM
