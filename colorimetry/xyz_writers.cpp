// The record writers of the colour stages to and from CIE XYZ: the prepare
// hook allocates the instance's transfer tables (once per instance) and
// hands them to the stage description; the writers build the tables the
// plan needs and fill the record and the block of the stage's variant.
#include "colorimetry/xyz_writers.h"

#include "colorimetry/xyz_params.h"
#include "core/planning/stage_builder.h"

namespace qlx {
namespace {

// The description carries the instance's tables and flags as plain
// addresses; a writer works on a table set made from them and hands the
// flags back, so that the next slice of the plan finds the tables built.
qlx_xyz_luts_t luts_of(const qlx_color_conv_t* conv) {
    qlx_xyz_luts_t l{};
    l.rgb_encode = static_cast<float*>(conv->luts[0]);
    l.rgb_decode = static_cast<float*>(conv->luts[1]);
    l.rgb_decode16 = static_cast<uint16_t*>(conv->luts[2]);
    l.xyz_decode = static_cast<float*>(conv->luts[3]);
    l.xyz_decode16 = static_cast<uint16_t*>(conv->luts[4]);
    l.xyz_encode = static_cast<float*>(conv->luts[5]);
    l.xyz_encode16 = static_cast<uint16_t*>(conv->luts[6]);
    l.pair_a_checked = *static_cast<int32_t*>(conv->lut_flags[0]);
    l.pair_b_built = *static_cast<int32_t*>(conv->lut_flags[1]);
    l.pair_a_built = *static_cast<int32_t*>(conv->lut_flags[2]);
    l.pair_b_encode_built = *static_cast<int32_t*>(conv->lut_flags[3]);
    return l;
}

void give_back_flags(const qlx_color_conv_t* conv, const qlx_xyz_luts_t& l) {
    *static_cast<int32_t*>(conv->lut_flags[0]) = l.pair_a_checked;
    *static_cast<int32_t*>(conv->lut_flags[1]) = l.pair_b_built;
    *static_cast<int32_t*>(conv->lut_flags[2]) = l.pair_a_built;
    *static_cast<int32_t*>(conv->lut_flags[3]) = l.pair_b_encode_built;
}

void write_rgb_to_xyz(const qlx_color_conv_t* conv, void* record, void* simd) {
    qlx_xyz_luts_t l = luts_of(conv);
    auto* rec = static_cast<qlx_rgb_to_xyz_params_t*>(record);
    qlx_rgb_to_xyz_params(rec, conv, &l);
    give_back_flags(conv, l);
    if (conv->use_float)
        qlx_rgb_to_xyz_blocks(rec, static_cast<qlx_rgb_to_xyz_simd_flt_t*>(simd), nullptr);
    else
        qlx_rgb_to_xyz_blocks(rec, nullptr, static_cast<qlx_rgb_to_xyz_simd_fix_t*>(simd));
}

void write_xyz_to_rgb(const qlx_color_conv_t* conv, void* record, void* simd) {
    qlx_xyz_luts_t l = luts_of(conv);
    auto* rec = static_cast<qlx_xyz_to_rgb_params_t*>(record);
    qlx_xyz_to_rgb_params(rec, conv, &l);
    give_back_flags(conv, l);
    qlx_xyz_to_rgb_block(rec, static_cast<qlx_xyz_to_rgb_simd_t*>(simd));
}

void write_xyz_to_yuv(const qlx_color_conv_t* conv, void* record, void* simd) {
    qlx_xyz_luts_t l = luts_of(conv);
    auto* rec = static_cast<qlx_xyz_to_yuv_params_t*>(record);
    qlx_xyz_to_yuv_params(rec, conv, &l);
    give_back_flags(conv, l);
    if (conv->use_float)
        qlx_xyz_to_yuv_blocks(rec, static_cast<qlx_xyz_to_yuv_simd_flt_t*>(simd), nullptr, conv->depth);
    else
        qlx_xyz_to_yuv_blocks(rec, nullptr, static_cast<qlx_xyz_to_yuv_simd_fix_t*>(simd), conv->depth);
}

void write_yuv_to_xyz(const qlx_color_conv_t* conv, void* record, void* simd) {
    qlx_xyz_luts_t l = luts_of(conv);
    auto* rec = static_cast<qlx_yuv_to_xyz_params_t*>(record);
    qlx_yuv_to_xyz_params(rec, conv, &l);
    give_back_flags(conv, l);
    if (conv->use_float)
        qlx_yuv_to_xyz_blocks(rec, static_cast<qlx_yuv_to_xyz_simd_flt_t*>(simd), nullptr, conv->depth);
    else
        qlx_yuv_to_xyz_blocks(rec, nullptr, static_cast<qlx_yuv_to_xyz_simd_fix_t*>(simd), conv->depth);
}

template <class Record, class BlockFix, class BlockFlt>
constexpr qlx_color_writer_t writer(void (*write)(const qlx_color_conv_t*, void*, void*)) {
    return {1, int32_t(sizeof(Record)), int32_t(sizeof(BlockFix)), int32_t(sizeof(BlockFlt)), &qlx_xyz_prepare,
            write};
}

}  // namespace

int32_t qlx_xyz_prepare(qlx_color_conv_t* conv, qlx_stage_resources_t* resources, qlx_allocate_fn allocate,
                        void* user_data) {
    // The tables live in the converter instance; without one there is
    // nowhere to keep them.
    if (resources == nullptr) return QLX_STATUS_NOT_SUPPORTED;
    qlx_xyz_luts_t* l = &resources->xyz_luts;
    if (int32_t s = qlx_xyz_luts_alloc(l, allocate, user_data)) return s;
    void* const tables[7] = {l->rgb_encode, l->rgb_decode,   l->rgb_decode16, l->xyz_decode,
                             l->xyz_decode16, l->xyz_encode, l->xyz_encode16};
    for (int i = 0; i < 7; ++i) conv->luts[i] = tables[i];
    conv->lut_flags[0] = &l->pair_a_checked;
    conv->lut_flags[1] = &l->pair_b_built;
    conv->lut_flags[2] = &l->pair_a_built;
    conv->lut_flags[3] = &l->pair_b_encode_built;
    return QLX_STATUS_OK;
}

void qlx_register_xyz_color_writers(qlx_color_writer_table_t* table) {
    qlx_register_color_writer(
        table, QLX_MODEL_RGB, QLX_MODEL_XYZ,
        writer<qlx_rgb_to_xyz_params_t, qlx_rgb_to_xyz_simd_fix_t, qlx_rgb_to_xyz_simd_flt_t>(&write_rgb_to_xyz));
    qlx_register_color_writer(
        table, QLX_MODEL_XYZ, QLX_MODEL_RGB,
        writer<qlx_xyz_to_rgb_params_t, qlx_xyz_to_rgb_simd_t, qlx_xyz_to_rgb_simd_t>(&write_xyz_to_rgb));
    qlx_register_color_writer(
        table, QLX_MODEL_XYZ, QLX_MODEL_YUV,
        writer<qlx_xyz_to_yuv_params_t, qlx_xyz_to_yuv_simd_fix_t, qlx_xyz_to_yuv_simd_flt_t>(&write_xyz_to_yuv));
    qlx_register_color_writer(
        table, QLX_MODEL_YUV, QLX_MODEL_XYZ,
        writer<qlx_yuv_to_xyz_params_t, qlx_yuv_to_xyz_simd_fix_t, qlx_yuv_to_xyz_simd_flt_t>(&write_yuv_to_xyz));
}

}  // namespace qlx
