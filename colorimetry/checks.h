// Validation and, on request, adjustment of frames, configuration and
// colorimetry.  Every check returns QLX_STATUS_OK (0), QLX_STATUS_INVALID_ARGUMENT
// (2, after one error message) or QLX_STATUS_ADJUSTED (4: values were replaced
// in the given records and reported).
#pragma once

#include <cstdint>

#include "colorimetry/messages.h"
#include "core/planning/format_desc.h"
#include "qlx.h"

namespace qlx {

// ---- the settings check --------------------------------------------------

// Checks a target frame, a source frame and a configuration (each may be
// NULL, not all three) in the library's fixed order.  `instance` is the
// converter instance the check runs for, or NULL; it is not read: an
// instance passes its own stored message context as `callbacks` (which is
// normalised again here, harmlessly).  `flags` holds qlx_check_flags_e bits;
// `check_buffers` makes NULL plane pointers an error.
int32_t qlx_check_settings(const void* instance, const qlx_callbacks_s* callbacks, qlx_frame_s* target,
                           qlx_frame_s* source, qlx_config_s* config, uint32_t flags, bool check_buffers);

// ---- frames --------------------------------------------------------------

// One frame on its own; `strict` makes the bit-depth compatibility an error.
// `is_source` selects "src" or "dst" in the unused-plane warnings.  0 or 2.
int32_t qlx_check_frame(const qlx_msg_ctx_t* ctx, const qlx_frame_s* frame, bool strict, bool check_buffers,
                        bool is_source);
// The structural part: sizes, pitches, plane pointers, phases, subsampling.
int32_t qlx_check_frame_layout(const qlx_msg_ctx_t* ctx, const qlx_format_desc_t* desc, const qlx_frame_s* frame,
                               bool check_buffers);

// ---- configuration -------------------------------------------------------

int32_t qlx_check_config(const qlx_msg_ctx_t* ctx, qlx_config_s* config, bool adjust);
// One overlay against the source frame's size.
int32_t qlx_check_overlay(const qlx_msg_ctx_t* ctx, qlx_overlay_config_s* overlay, const qlx_frame_s* source,
                          bool adjust);
// Reconciles primaries, matrix and transfer of the two sides and refuses a
// transfer pair without conversion; writes the HDR conversion kind (when it
// gets that far) into *hdr_kind.
int32_t qlx_check_colorimetry_conversion(const qlx_msg_ctx_t* ctx, qlx_colorimetry_s* destination,
                                         qlx_colorimetry_s* source, int32_t* hdr_kind, bool adjust);
// The bit depths an HDR conversion kind needs (never adjusted).  0 or 2.
int32_t qlx_check_hdr_bit_depth(const qlx_msg_ctx_t* ctx, const qlx_frame_s* target, const qlx_frame_s* source,
                                int32_t hdr_kind);

// ---- colorimetry ---------------------------------------------------------

// `conversion_needed` false lets two identical records pass unexamined.
int32_t qlx_check_colorimetry_pair(const qlx_msg_ctx_t* ctx, qlx_colorimetry_s* destination,
                                   qlx_colorimetry_s* source, uint32_t flags, bool conversion_needed);
// One record; `no_hdr` skips the content light levels; `side` is "source" or
// "destination".
int32_t qlx_check_colorimetry_side(const qlx_msg_ctx_t* ctx, qlx_colorimetry_s* record, bool adjust, bool no_hdr,
                                   const char* side);
int32_t qlx_check_mastering_display(const qlx_msg_ctx_t* ctx, qlx_mastering_display_s* md, bool adjust,
                                    const char* side);

// Reconciles one code between source and destination: two different codes
// one of which cannot be converted are refused, or adjusted.  `what` names
// the property in messages.
int32_t qlx_reconcile_code(const qlx_msg_ctx_t* ctx, const char* what, bool (*is_unsupported)(int32_t),
                           const char* (*name_of)(int32_t), int32_t* source_code, int32_t* destination_code,
                           bool adjust);
// Replaces the automatic codes of `self` by the other side's (two automatic
// codes both become 1).
void qlx_resolve_automatic(qlx_colorimetry_s* self, qlx_colorimetry_s* other);

// Copy the eight chromaticities, or Kr and Kb, of a custom code.
void qlx_copy_custom_primaries(qlx_colorimetry_s* to, const qlx_colorimetry_s* from);
void qlx_copy_custom_matrix(qlx_colorimetry_s* to, const qlx_colorimetry_s* from);

const char* qlx_primaries_name(int32_t code);
const char* qlx_matrix_name(int32_t code);
const char* qlx_transfer_name(int32_t code);
bool qlx_primaries_unsupported(int32_t code);
bool qlx_matrix_unsupported(int32_t code);
bool qlx_transfer_unsupported(int32_t code);
bool qlx_primaries_valid(int32_t code);
bool qlx_matrix_valid(int32_t code);
bool qlx_transfer_valid(int32_t code);

// A value as text with exactly three decimals ("0.213", "-0.250", "nan",
// "inf").
struct qlx_fixed3_text {
    char text[64];
    const char* c_str() const { return text; }
};
qlx_fixed3_text qlx_format_fixed3(float x);

}  // namespace qlx
