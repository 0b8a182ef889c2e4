// The XYZ parameter records and blocks: what each builder writes, the
// tables it builds and their sizes, and the blocks against bytes laid out
// here at the documented offsets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "colorimetry/xyz_params.h"
#include "core/planning/format_desc.h"
#include "tests/colorimetry/xyz_stage.h"
#include "tests/kernels/matrix/matrix_records.h"

using namespace qlx;

namespace {

// Copies the bytes out, so the offset needs no alignment and the checks rest on layout rather than
// on field names.
template <typename T>
T at(const void* block, size_t offset) {
    T v;
    std::memcpy(&v, static_cast<const uint8_t*>(block) + offset, sizeof v);
    return v;
}

TEST(XyzParams, RgbToXyzFixedEightBit) {
    // The record and block point into the tables held by s.luts, so s must outlive both.
    XyzStage s(QLX_MODEL_RGB, QLX_FORMAT_R24P, QLX_MODEL_XYZ, QLX_FORMAT_PLXYZ8, 8, false);
    qlx_rgb_to_xyz_params_t r{};
    qlx_rgb_to_xyz_params(&r, &s.conv, &s.luts);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(r.matrix[k], kQlxRgbToXyz[k]);
    // Rows 1 and 2 are held at half of row 0's scale. Row 0 sums to 31145, but row 1 sums to 16384
    // and would reach 32768 at full scale, one past the 16-bit maximum; hence the row shifts 0, 1,
    // 1.
    const int16_t fix[9] = {13515, 11717, 5913, 3484, 11717, 1183, 317, 1953, 15570};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(r.matrix_fix[k], fix[k]);
    EXPECT_EQ(r.row_shift[0], 0);
    EXPECT_EQ(r.row_shift[1], 1);
    EXPECT_EQ(r.row_shift[2], 1);
    EXPECT_EQ(r.max_fix, 32767);
    EXPECT_EQ(r.rgb_decode, s.luts.rgb_decode);
    EXPECT_EQ(r.rgb_decode16, s.luts.rgb_decode16);
    EXPECT_EQ(r.xyz_encode, s.luts.xyz_encode);
    EXPECT_EQ(r.xyz_encode16, s.luts.xyz_encode16);
    // 256 decode entries; encode entries for n = 2^15.
    EXPECT_EQ(s.luts.rgb_decode16[1], 19);
    EXPECT_EQ(s.luts.rgb_decode16[255], 65535);
    // The entry after the last is still zero, which shows where the table ends.
    EXPECT_EQ(s.luts.rgb_decode16[256], 0);
    // The encode table runs on past index 32767, which stands for 1.0, by a factor close to 52.37
    // / 48.
    EXPECT_GT(s.luts.xyz_encode16[35749], 0);
    EXPECT_EQ(s.luts.xyz_encode16[35750], 0);
    // Index 32767 encodes to 255 * (48 / 52.37)^(1 / 2.6), about 246.6, so 1.0 stays below the top
    // code.
    EXPECT_NEAR(s.luts.xyz_encode[32767], 246.596, 5e-4);
    EXPECT_TRUE(s.luts.pair_b_built && s.luts.pair_b_encode_built);

    qlx_rgb_to_xyz_simd_fix_t b{};
    // The pattern shows that padding is really written as zero and not just left alone.
    std::memset(&b, 0x5A, sizeof b);
    qlx_rgb_to_xyz_blocks(&r, nullptr, &b);
    for (int k = 0; k < 9; ++k) {
        // Each coefficient is repeated over eight 16-bit lanes; nine of these 16-byte slots end at
        // 144, where the table pointers start.
        for (int l = 0; l < 8; ++l) ASSERT_EQ(at<int16_t>(&b, 16 * size_t(k) + 2 * size_t(l)), fix[k]);
    }
    EXPECT_EQ(at<const void*>(&b, 144), s.luts.rgb_decode16);
    EXPECT_EQ(at<const void*>(&b, 152), s.luts.xyz_encode16);
    for (size_t o = 160; o < 176; ++o) EXPECT_EQ(at<uint8_t>(&b, o), 0);
    // The limit is stored as its complement: 32767 becomes 0x8000.
    for (int l = 0; l < 8; ++l) EXPECT_EQ(at<uint16_t>(&b, 176 + 2 * size_t(l)), 32767 ^ 0xFFFF);
    EXPECT_EQ(at<int32_t>(&b, 192), 0);
    EXPECT_EQ(at<int32_t>(&b, 196), 1);
    EXPECT_EQ(at<int32_t>(&b, 200), 1);
    // The unused fourth shift lane is zero and ends the block at 208 bytes, the size that the
    // YUV-to-XYZ test compares.
    EXPECT_EQ(at<int32_t>(&b, 204), 0);
}

TEST(XyzParams, RgbToXyzFloatTableSizes) {
    struct K { int32_t src_model, src_format, d, decode_n; };
    // Integer RGB input gets one decode entry per code, 256 or 1024; float RGB and YUV input get
    // 65536 whatever the depth.
    const K cases[] = {{QLX_MODEL_RGB, QLX_FORMAT_R24P, 8, 256},
                       {QLX_MODEL_RGB, QLX_FORMAT_BGRA32F, 8, 65536},
                       {QLX_MODEL_RGB, QLX_FORMAT_R30P, 10, 1024},
                       {QLX_MODEL_YUV, QLX_FORMAT_YV24, 8, 65536}};
    for (const K& c : cases) {
        XyzStage s(c.src_model, c.src_format, QLX_MODEL_XYZ, QLX_FORMAT_PLXYZ8, c.d, true);
        qlx_rgb_to_xyz_params_t r{};
        qlx_rgb_to_xyz_params(&r, &s.conv, &s.luts);
        // Float decode tables are scaled to 0 .. 65535 and end at the last code.
        EXPECT_FLOAT_EQ(s.luts.rgb_decode[c.decode_n - 1], 65535.0f) << c.src_format;
        EXPECT_EQ(s.luts.rgb_decode[c.decode_n], 0.0f) << c.src_format;
        // The expected value follows the depth: about 246.6 at 8 bits and 989.3 at 10 bits.
        EXPECT_NEAR(s.luts.xyz_encode[65535], float((1 << c.d) - 1) * std::pow(48.0 / 52.37, 1 / 2.6), 1e-2);
        // 65535 * 52.37 / 48 is about 71501.4, so the float table must reach this index.
        EXPECT_GT(s.luts.xyz_encode[71501], 0.0f);
        EXPECT_EQ(r.max_fix, 0);  // fixed-point fields stay unwritten
        qlx_rgb_to_xyz_simd_flt_t b{};
        qlx_rgb_to_xyz_blocks(&r, &b, nullptr);
        for (int k = 0; k < 9; ++k) {
            for (int l = 0; l < 4; ++l) ASSERT_EQ(at<float>(&b, 16 * size_t(k) + 4 * size_t(l)), kQlxRgbToXyz[k]);
        }
        EXPECT_EQ(at<const void*>(&b, 144), s.luts.rgb_decode);
        EXPECT_EQ(at<const void*>(&b, 152), s.luts.xyz_encode);
    }
}

TEST(XyzParams, XyzToRgbPairAAndBlock) {
    struct K { int32_t dst_format, d; bool flt; float top; };
    // The top encoded value follows the output format: BGRA32F ends at 1.0 although its depth of 8
    // still gives a max_code of 255.
    const K cases[] = {{QLX_FORMAT_BGRA, 8, false, 255.0f},
                       {QLX_FORMAT_BGRA32F, 8, true, 1.0f},
                       {QLX_FORMAT_R30P, 10, true, 1023.0f}};
    for (const K& c : cases) {
        XyzStage s(QLX_MODEL_XYZ, QLX_FORMAT_PLXYZ8, QLX_MODEL_RGB, c.dst_format, c.d, c.flt);
        qlx_xyz_to_rgb_params_t r{};
        qlx_xyz_to_rgb_params(&r, &s.conv, &s.luts);
        for (int k = 0; k < 9; ++k) EXPECT_EQ(r.matrix[k], kQlxXyzToRgb[k]);
        EXPECT_EQ(r.max_code, float((1 << c.d) - 1));
        EXPECT_EQ(r.rgb_encode, s.luts.rgb_encode);
        EXPECT_EQ(r.xyz_decode, s.luts.xyz_decode);
        EXPECT_EQ(s.luts.rgb_encode[65535], c.top) << c.dst_format;
        const int32_t n = 1 << c.d;
        // The last code decodes above 65535, to about 71501, the reverse of the 48 / 52.37 scaling
        // on the encode side.
        EXPECT_FLOAT_EQ(s.luts.xyz_decode[n - 1], float(52.37 / 48.0 * 65535.0));
        EXPECT_EQ(s.luts.xyz_decode[n], 0.0f);
        qlx_xyz_to_rgb_simd_t b;
        std::memset(&b, 0x5A, sizeof b);
        qlx_xyz_to_rgb_block(&r, &b);
        for (int k = 0; k < 9; ++k) {
            for (int l = 0; l < 4; ++l) ASSERT_EQ(at<float>(&b, 16 * size_t(k) + 4 * size_t(l)), kQlxXyzToRgb[k]);
        }
        EXPECT_EQ(at<const void*>(&b, 144), s.luts.rgb_encode);
        EXPECT_EQ(at<const void*>(&b, 152), s.luts.xyz_decode);
        for (size_t o = 160; o < 176; ++o) EXPECT_EQ(at<uint8_t>(&b, o), 0);
        // Four float lanes of the maximum end the block at 192 bytes, where the XYZ-to-YUV blocks
        // place their second part.
        for (int l = 0; l < 4; ++l) EXPECT_EQ(at<float>(&b, 176 + 4 * size_t(l)), r.max_code);
    }
}

// The combined stage is the XYZ-to-RGB part followed by the RGB-to-YUV part, so each is compared
// with what its own builder writes.
TEST(XyzParams, XyzToYuvEmbedsTheRgbToYuvRecord) {
    for (bool flt : {false, true}) {
        XyzStage s(QLX_MODEL_XYZ, QLX_FORMAT_PLXYZ8, QLX_MODEL_YUV, QLX_FORMAT_YV24, 8, flt, SHORT);
        qlx_xyz_to_yuv_params_t r{};
        qlx_xyz_to_yuv_params(&r, &s.conv, &s.luts);
        EXPECT_EQ(r.xyz.max_code, 255.0f);
        // The float path encodes RGB to 0..1 and the fixed path to 0..255, while max_code is 255
        // in both.
        EXPECT_EQ(s.luts.rgb_encode[65535], flt ? 1.0f : 255.0f);
        EXPECT_EQ(s.luts.rgb_encode[0], 0.0f);
        qlx_rgb_to_yuv_params_t y{};
        qlx_rgb_to_yuv_params(&y, &s.conv);
        // Both records start zeroed, so fields that the builder leaves unwritten compare equal
        // too.
        EXPECT_EQ(std::memcmp(&y, &r.yuv, sizeof y), 0);
        qlx_xyz_to_yuv_simd_flt_t bf{};
        qlx_xyz_to_yuv_simd_fix_t bx{};
        // Both block forms are requested in each pass, whichever arithmetic the stage uses.
        qlx_xyz_to_yuv_blocks(&r, &bf, &bx, 8);
        qlx_xyz_to_rgb_simd_t xb{};
        qlx_xyz_to_rgb_block(&r.xyz, &xb);
        qlx_rgb_to_yuv_simd_flt_t yf{};
        qlx_rgb_to_yuv_simd_fix_t yx{};
        qlx_rgb_to_yuv_blocks(&y, &yf, &yx, 8);
        EXPECT_EQ(std::memcmp(&bf, &xb, 192), 0);
        EXPECT_EQ(std::memcmp(&bx, &xb, 192), 0);
        EXPECT_EQ(std::memcmp(reinterpret_cast<uint8_t*>(&bf) + 192, &yf, 240), 0);
        EXPECT_EQ(std::memcmp(reinterpret_cast<uint8_t*>(&bx) + 192, &yx, 368), 0);
    }
}

TEST(XyzParams, YuvToXyzClampsToTheWholeCodeRange) {
    struct K { int32_t src_format, d; bool flt; float scale; };
    const K cases[] = {{QLX_FORMAT_YV24, 8, false, 65535.0f / 255.0f},
                       {QLX_FORMAT_W410, 10, true, 65535.0f / 1023.0f},
                       {QLX_FORMAT_VUYA32F, 8, true, 65535.0f}};
    for (const K& c : cases) {
        XyzStage s(QLX_MODEL_YUV, c.src_format, QLX_MODEL_XYZ, QLX_FORMAT_PLXYZ8, c.d, c.flt, SHORT);
        qlx_yuv_to_xyz_params_t r{};
        qlx_yuv_to_xyz_params(&r, &s.conv, &s.luts);
        qlx_yuv_to_rgb_params_t y{};
        qlx_yuv_to_rgb_params(&y, &s.conv);
        // Only the coefficients are compared with the plain YUV-to-RGB record; the clamps are
        // checked on their own below.
        EXPECT_EQ(std::memcmp(y.coef_flt, r.yuv.coef_flt, sizeof y.coef_flt), 0);
        EXPECT_EQ(std::memcmp(y.coef_fix, r.yuv.coef_fix, sizeof y.coef_fix), 0);
        // The input is SHORT range, yet the intermediate RGB may use every code, 0 to 255 at 8
        // bits.
        EXPECT_EQ(r.yuv.clamp_min, 0);
        EXPECT_EQ(r.yuv.clamp_max, (1 << c.d) - 1);
        EXPECT_EQ(r.yuv.chroma_offset, float(1 << (c.d - 1)));
        // The scale takes a code to 0..65535: 65535 / 255 = 257 per step at 8 bits. Float input,
        // already 0..1, takes the full 65535.
        EXPECT_EQ(r.scale16, c.scale) << c.src_format;
        EXPECT_EQ(r.xyz.rgb_decode, s.luts.rgb_decode);
        if (c.flt) {
            EXPECT_FLOAT_EQ(s.luts.rgb_decode[65535], 65535.0f);  // a YUV input decodes 65,536 entries
        } else {
            EXPECT_EQ(s.luts.rgb_decode16[255], 65535);
            EXPECT_EQ(r.xyz.max_fix, 32767);
        }
        qlx_yuv_to_xyz_simd_flt_t bf{};
        qlx_yuv_to_xyz_simd_fix_t bx{};
        qlx_yuv_to_xyz_blocks(&r, &bf, &bx, c.d);
        // The scale sits right after the embedded RGB-to-XYZ float block: 384 + 176 = 560.
        for (int l = 0; l < 4; ++l) EXPECT_EQ(at<float>(&bf, 560 + 4 * size_t(l)), c.scale);
        qlx_rgb_to_xyz_simd_flt_t xf{};
        qlx_rgb_to_xyz_simd_fix_t xx{};
        qlx_rgb_to_xyz_blocks(&r.xyz, &xf, &xx);
        // The RGB-to-XYZ part starts at 384 in the float block but at 608 in the fixed one, since
        // the YUV parts before it differ in size.
        EXPECT_EQ(std::memcmp(reinterpret_cast<uint8_t*>(&bf) + 384, &xf, 176), 0);
        EXPECT_EQ(std::memcmp(reinterpret_cast<uint8_t*>(&bx) + 608, &xx, 208), 0);
    }
}

}  // namespace
