/*
 * qlx - uncompressed video frame conversion.
 *
 * Public interface: plain C (C11 and C++), little-endian x86-64.
 *
 * Every record below is packed to 4 bytes: an 8-byte member (pointer,
 * 64-bit integer) may start at an offset that is a multiple of 4 but not of
 * 8 (for example qlx_frame_s.planes at +28).  qlx_colorimetry_s is 114 bytes
 * and is packed to 2 bytes so that the frame record keeps its layout.  Sizes,
 * offsets and reserved ranges are part of the contract; hosts set reserved
 * bytes to 0.  Record fields are fixed-width integers; the enumerations only
 * name their values.
 *
 * Throughout the interface the frame that comes first is the target and the
 * one that comes second the source.
 */
#ifndef QLX_H
#define QLX_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define QLX_API __attribute__((visibility("default")))
#else
#define QLX_API
#endif

/* ------------------------------------------------------------------------ */
/* Status codes                                                             */
/* ------------------------------------------------------------------------ */

/* What each code means for a particular function is said at the function. */
typedef enum qlx_status_e {
    QLX_STATUS_OK = 0,               /* done */
    QLX_STATUS_OUT_OF_MEMORY = 1,    /* an allocation (host callback or heap) failed */
    QLX_STATUS_INVALID_ARGUMENT = 2, /* a NULL record, an unknown code, or a value
                                        the checks refuse (with an error message) */
    QLX_STATUS_NOT_SUPPORTED = 3,    /* valid, but not possible: no conversion route,
                                        or a call the handle's mode does not take */
    QLX_STATUS_ADJUSTED = 4,         /* only the checks with CHECK_FLAG_ADJUST: values
                                        were repaired in the host's records */
    QLX_STATUS_SKIPPED = 5,          /* an asynchronous pass-through request */
    QLX_STATUS_TIMEOUT = 6,          /* QLX_TransformWait: nothing delivered in time */
    QLX_STATUS_NO_FREE_TASK = 7      /* QLX_TransformAsync: every task is busy */
} qlx_status_e;

/* ------------------------------------------------------------------------ */
/* Pixel-format codes (qlx_frame_s.format)                                  */
/* ------------------------------------------------------------------------ */

typedef enum qlx_format_e {
    QLX_FORMAT_VUYA = 0,
    QLX_FORMAT_AYUV = 1,
    QLX_FORMAT_Y410 = 2,
    QLX_FORMAT_Y416 = 3,
    QLX_FORMAT_UYVY = 4,
    QLX_FORMAT_YUY2 = 5,
    QLX_FORMAT_YVYU = 6,
    QLX_FORMAT_VYUY = 7,
    QLX_FORMAT_Y210 = 8,
    QLX_FORMAT_Y216 = 9,
    QLX_FORMAT_V210 = 10,
    QLX_FORMAT_Y41P = 11,
    QLX_FORMAT_CLJR = 12,
    QLX_FORMAT_Y211 = 13,
    QLX_FORMAT_YV24 = 14,
    QLX_FORMAT_W409 = 15,
    QLX_FORMAT_W410 = 16,
    QLX_FORMAT_W411 = 17,
    QLX_FORMAT_W412 = 18,
    QLX_FORMAT_W416 = 19,
    QLX_FORMAT_YV16 = 20,
    QLX_FORMAT_W209 = 21,
    QLX_FORMAT_W210 = 22,
    QLX_FORMAT_W211 = 23,
    QLX_FORMAT_W212 = 24,
    QLX_FORMAT_W216 = 25,
    QLX_FORMAT_P210 = 26,
    QLX_FORMAT_P216 = 27,
    QLX_FORMAT_YV12 = 28,
    QLX_FORMAT_NV12 = 29,
    QLX_FORMAT_NV21 = 30,
    QLX_FORMAT_NV24 = 31,
    QLX_FORMAT_W009 = 32,
    QLX_FORMAT_W010 = 33,
    QLX_FORMAT_W011 = 34,
    QLX_FORMAT_W012 = 35,
    QLX_FORMAT_W016 = 36,
    QLX_FORMAT_P010 = 37,
    QLX_FORMAT_P016 = 38,
    QLX_FORMAT_410P = 39,
    QLX_FORMAT_411P = 40,
    QLX_FORMAT_211P = 41,
    QLX_FORMAT_YVU9 = 42,
    QLX_FORMAT_BGRA = 43,
    QLX_FORMAT_ARGB = 44,
    QLX_FORMAT_R555 = 45,
    QLX_FORMAT_R565 = 46,
    QLX_FORMAT_RGB3 = 47,
    QLX_FORMAT_BGR3 = 48,
    QLX_FORMAT_BGR4 = 49,
    QLX_FORMAT_R24P = 50,
    QLX_FORMAT_R48P = 51,
    QLX_FORMAT_NONE = 52,
    QLX_FORMAT_VUYA32F = 53,
    QLX_FORMAT_BGRA32F = 54,
    QLX_FORMAT_XYZ8 = 55,
    QLX_FORMAT_XYZ12 = 56,
    QLX_FORMAT_PLXYZ8 = 57,
    QLX_FORMAT_PLXYZ10 = 58,
    QLX_FORMAT_PLXYZ12 = 59,
    QLX_FORMAT_PLXYZ16 = 60,
    QLX_FORMAT_R27P = 61,
    QLX_FORMAT_R30P = 62,
    QLX_FORMAT_R33P = 63,
    QLX_FORMAT_R36P = 64,
    QLX_FORMAT_AR10 = 65,
    QLX_FORMAT_AB10 = 66,
    QLX_FORMAT_RGBA = 67,
    QLX_FORMAT_PLXYZ9 = 68,
    QLX_FORMAT_PLXYZ11 = 69,
    QLX_FORMAT_DPX10 = 70,
    QLX_FORMAT_B64A = 71,
    QLX_FORMAT_A64L = 72,
    QLX_FORMAT_R42P = 73,
    QLX_FORMAT_W414 = 74,
    QLX_FORMAT_PLXYZ14 = 75,
    QLX_FORMAT_W014 = 76,
    QLX_FORMAT_W214 = 77,
    QLX_FORMAT_V216 = 78,
    QLX_FORMAT_GRAY = 79,
    QLX_FORMAT_Y16 = 80,
    QLX_FORMAT_Y10 = 81,
    QLX_FORMAT_W413 = 82,
    QLX_FORMAT_W213 = 83,
    QLX_FORMAT_W013 = 84,
    QLX_FORMAT_PLXYZ13 = 85,
    QLX_FORMAT_R39P = 86,
    QLX_FORMAT_W415 = 87,
    QLX_FORMAT_W215 = 88,
    QLX_FORMAT_W015 = 89,
    QLX_FORMAT_PLXYZ15 = 90,
    QLX_FORMAT_R45P = 91,
    QLX_FORMAT_Y09 = 92,
    QLX_FORMAT_Y11 = 93,
    QLX_FORMAT_Y12 = 94,
    QLX_FORMAT_Y13 = 95,
    QLX_FORMAT_Y14 = 96,
    QLX_FORMAT_Y15 = 97,
    QLX_FORMAT_010P = 98,
    QLX_FORMAT_210P = 99,
    QLX_FORMAT_PLRGBA8 = 100,
    QLX_FORMAT_PLRGBA10 = 101,
    QLX_FORMAT_PLRGBA16 = 102,
    QLX_FORMAT_PLYUVA8 = 103,
    QLX_FORMAT_PLYUVA10 = 104,
    QLX_FORMAT_PLYUVA16 = 105,
    /* a frame whose FOURCC QLX_InitFrame did not recognise */
    QLX_FORMAT_UNKNOWN = 106
} qlx_format_e;

/* Builds a FOURCC: the first character is the least significant byte. */
#define QLX_FOURCC(a, b, c, d)                                              \
    ((uint32_t)(uint8_t)(a) | ((uint32_t)(uint8_t)(b) << 8) |               \
     ((uint32_t)(uint8_t)(c) << 16) | ((uint32_t)(uint8_t)(d) << 24))

/* ------------------------------------------------------------------------ */
/* Enumerations carried by the records                                      */
/* ------------------------------------------------------------------------ */

/* ITU-T H.273 colour primaries, plus automatic and custom. */
typedef enum color_primaries_e {
    COLOR_PRIMARIES_AUTO = -1,
    COLOR_PRIMARIES_BT709 = 1,
    COLOR_PRIMARIES_UNSPECIFIED = 2,
    COLOR_PRIMARIES_BT470M = 4,
    COLOR_PRIMARIES_BT470BG = 5,
    COLOR_PRIMARIES_SMPTE170M = 6,
    COLOR_PRIMARIES_SMPTE240M = 7,
    COLOR_PRIMARIES_FILM = 8,
    COLOR_PRIMARIES_BT2020 = 9,
    COLOR_PRIMARIES_SMPTE428 = 10,
    COLOR_PRIMARIES_SMPTE431 = 11,
    COLOR_PRIMARIES_SMPTE432 = 12,
    COLOR_PRIMARIES_EBU3213 = 22,
    COLOR_PRIMARIES_CUSTOM = 256
} color_primaries_e;

/* ITU-T H.273 transfer characteristics, plus automatic and custom. */
typedef enum transfer_characteristics_e {
    TRANSFER_AUTO = -1,
    TRANSFER_BT709 = 1,
    TRANSFER_UNSPECIFIED = 2,
    TRANSFER_GAMMA22 = 4,
    TRANSFER_GAMMA28 = 5,
    TRANSFER_SMPTE170M = 6,
    TRANSFER_SMPTE240M = 7,
    TRANSFER_LINEAR = 8,
    TRANSFER_LOG100 = 9,
    TRANSFER_LOG316 = 10,
    TRANSFER_IEC61966_2_4 = 11,
    TRANSFER_BT1361 = 12,
    TRANSFER_IEC61966_2_1 = 13,
    TRANSFER_BT2020_10 = 14,
    TRANSFER_BT2020_12 = 15,
    TRANSFER_SMPTE2084 = 16,
    TRANSFER_SMPTE428 = 17,
    TRANSFER_ARIB_STD_B67 = 18,
    TRANSFER_CUSTOM = 256
} transfer_characteristics_e;

/* ITU-T H.273 matrix coefficients, plus automatic and custom. */
typedef enum matrix_coefficients_e {
    MATRIX_AUTO = -1,
    MATRIX_IDENTITY = 0,
    MATRIX_BT709 = 1,
    MATRIX_UNSPECIFIED = 2,
    MATRIX_FCC = 4,
    MATRIX_BT470BG = 5,
    MATRIX_SMPTE170M = 6,
    MATRIX_SMPTE240M = 7,
    MATRIX_YCGCO = 8,
    MATRIX_BT2020_NCL = 9,
    MATRIX_BT2020_CL = 10,
    MATRIX_SMPTE2085 = 11,
    MATRIX_CHROMA_NCL = 12,
    MATRIX_CHROMA_CL = 13,
    MATRIX_ICTCP = 14,
    MATRIX_CUSTOM = 256
} matrix_coefficients_e;

typedef enum signal_range_e {
    AUTO = 0,              /* "Automatic": take the other frame's range */
    FULL = 1,              /* "Full range" */
    SHORT = 2,             /* "Short range" */
    SHORT_NON_CLIPPED = 3  /* "Short range without clipping out-of-range values" */
} signal_range_e;

typedef enum overlay_type_e {
    OVERLAY_LOGO = 0,
    OVERLAY_OSD = 1
} overlay_type_e;

typedef enum resampling_filter_e {
    FILTER_CATMULL_ROM = 0, /* default */
    FILTER_LANCZOS2 = 1,
    FILTER_MITCHELL = 2,
    FILTER_QUADRATIC = 3,
    FILTER_GAUSS_NARROW = 4,
    FILTER_GAUSS_WIDE = 5
} resampling_filter_e;

typedef enum deinterlacing_method_e {
    DEINTERLACING_NONE = 0,
    DEINTERLACING_METHOD_1 = 1,
    DEINTERLACING_METHOD_2 = 2,
    DEINTERLACING_METHOD_3 = 3
} deinterlacing_method_e;

typedef enum color_family_e {
    COLOR_FAMILY_YUV = 1, /* luma-only formats included */
    COLOR_FAMILY_RGB = 2,
    COLOR_FAMILY_XYZ = 3
} color_family_e;

typedef enum chroma_format_e {
    CHROMA_400 = 0,
    CHROMA_420 = 1,
    CHROMA_422 = 2,
    CHROMA_444 = 3,
    CHROMA_211 = 4,
    CHROMA_410 = 5,
    CHROMA_411 = 6,
    CHROMA_YUV9 = 7
} chroma_format_e;

/* Bits of qlx_config_s.flags; all other bits are never read. */
typedef enum qlx_config_flags_e {
    CONFIG_FLAG_FLOATING_POINT = 0x1,
    CONFIG_FLAG_REORDERING = 0x2,
    CONFIG_FLAG_DISABLE_SSE4 = 0x8,
    CONFIG_FLAG_DISABLE_MULTITHREADING = 0x10,
    CONFIG_FLAG_USER_DEFINED_PHASES = 0x40,
    CONFIG_FLAG_DISABLE_NEON = 0x80,
    CONFIG_FLAG_DISABLE_AVX2 = 0x100
} qlx_config_flags_e;

/* Flags of QLX_CheckSettings and QLX_CheckColorimetry. */
typedef enum qlx_check_flags_e {
    CHECK_FLAG_ADJUST = 0x1,
    CHECK_FLAG_STRICT_BIT_DEPTH = 0x2
} qlx_check_flags_e;

/* Information ids of the extension callback returned by QLX_GetAPIExt(1). */
typedef enum qlx_ext_info_e {
    QLX_EXT_INFO_INT = 3,      /* writes the int32 value 1 (4 bytes) */
    QLX_EXT_INFO_VERSION = 4,  /* writes exactly 12 characters, no terminator */
    QLX_EXT_INFO_PLATFORM = 5  /* writes exactly 14 characters, no terminator */
} qlx_ext_info_e;

/* ------------------------------------------------------------------------ */
/* Host callbacks                                                           */
/* ------------------------------------------------------------------------ */

typedef void* (*qlx_allocate_fn)(void* user_data, uint64_t size, int32_t hint);
typedef void (*qlx_deallocate_fn)(void* user_data, void* block);
typedef void (*qlx_printf_fn)(void* user_data, const char* format, ...);

struct qlx_frame_s;
typedef void (*qlx_completion_fn)(void* user_data, struct qlx_frame_s* target,
                                  struct qlx_frame_s* source, void* context,
                                  int32_t status);

/* Information callback of QLX_GetAPIExt(1): 0 after writing `out`, 1 when
 * `out` is NULL or the id is not served. */
typedef int32_t (*qlx_api_ext_info_fn)(int32_t info_id, void* out);

/* ------------------------------------------------------------------------ */
/* Records                                                                  */
/* ------------------------------------------------------------------------ */

#pragma pack(push, 4)

/* 224 bytes.  The hint passed to allocate is always -1. */
typedef struct qlx_callbacks_s {
    void* user_data;                /* +0 */
    qlx_allocate_fn allocate;       /* +8 */
    qlx_deallocate_fn deallocate;   /* +16 */
    uint8_t reserved0[24];          /* +24 */
    qlx_printf_fn error_printf;     /* +48 */
    uint8_t reserved1[8];           /* +56 */
    qlx_printf_fn warning_printf;   /* +64 */
    qlx_printf_fn info_printf;      /* +72 */
    uint8_t reserved2[144];         /* +80 */
} qlx_callbacks_s;

/* 64 bytes. */
typedef struct qlx_async_callbacks_s {
    qlx_completion_fn completion;   /* +0 */
    uint8_t reserved[56];           /* +8 */
} qlx_async_callbacks_s;

/* 64 bytes. */
typedef struct qlx_threading_s {
    uint16_t instance_count;        /* +0 */
    uint16_t queue_depth;           /* +2 */
    uint8_t async_mode;             /* +4 */
    uint8_t unordered_output;       /* +5 */
    uint8_t reserved[58];           /* +6 */
} qlx_threading_s;

/* 48 bytes: mastering display colour volume.  Primaries in the order green,
 * blue, red, in units of 0.00002; luminances in units of 0.0001 cd/m2. */
typedef struct qlx_mastering_display_s {
    uint32_t display_primaries_x[3]; /* +0 */
    uint32_t display_primaries_y[3]; /* +12 */
    uint32_t white_point_x;          /* +24 */
    uint32_t white_point_y;          /* +28 */
    int64_t max_luminance;           /* +32 */
    int64_t min_luminance;           /* +40 */
} qlx_mastering_display_s;

#pragma pack(push, 2)
/* 114 bytes. */
typedef struct qlx_colorimetry_s {
    int32_t color_primaries;          /* +0   color_primaries_e */
    float red_x;                      /* +4 */
    float red_y;                      /* +8 */
    float green_x;                    /* +12 */
    float green_y;                    /* +16 */
    float blue_x;                     /* +20 */
    float blue_y;                     /* +24 */
    float white_x;                    /* +28 */
    float white_y;                    /* +32 */
    int32_t transfer_characteristics; /* +36  transfer_characteristics_e */
    int32_t matrix_coefficients;      /* +40  matrix_coefficients_e */
    float kyr;                        /* +44 */
    float kyb;                        /* +48 */
    int32_t signal_range;             /* +52  signal_range_e */
    qlx_mastering_display_s mastering_display; /* +56 */
    uint32_t max_content_light_level;     /* +104 */
    uint32_t max_pic_average_light_level; /* +108 */
    uint8_t content_light_level_present;  /* +112 */
    uint8_t display_metadata_present;     /* +113 */
} qlx_colorimetry_s;
#pragma pack(pop)

/* 512 bytes: the frame descriptor.  Planes and pitches are in the library's
 * plane order: packed formats one plane; interleaved-chroma YUV luma then
 * chroma; planar YUV Y, V, U (then A); planar RGB R, G, B (then A); planar
 * XYZ X, Y, Z. */
typedef struct qlx_frame_s {
    int32_t format;                 /* +0   qlx_format_e */
    uint32_t width;                 /* +4 */
    uint32_t height;                /* +8 */
    int32_t pitches[4];             /* +12 */
    void* planes[4];                /* +28 */
    qlx_colorimetry_s colorimetry;  /* +60 */
    uint8_t reserved0[38];          /* +174 */
    float phase_luma[4];            /* +212 */
    float phase_chroma[4];          /* +228 */
    uint8_t progressive;            /* +244 */
    uint8_t reserved1[267];         /* +245 */
} qlx_frame_s;

/* 36 bytes: one element of the overlay list. */
typedef struct qlx_overlay_config_s {
    struct qlx_overlay_config_s* next; /* +0 */
    int32_t type;                      /* +8   overlay_type_e */
    const uint8_t* luma;               /* +12  width x height bytes, pitch width */
    int32_t x;                         /* +20 */
    int32_t y;                         /* +24 */
    int32_t width;                     /* +28 */
    int32_t height;                    /* +32 */
} qlx_overlay_config_s;

/* 128 bytes: the per-call configuration.  `thread_pool` is an IThreadPool*
 * (see below) or NULL. */
typedef struct qlx_config_s {
    uint32_t flags;                   /* +0   qlx_config_flags_e */
    int32_t resampling_filter;        /* +4   resampling_filter_e */
    int32_t deinterlacing_method;     /* +8 */
    int32_t brightness;               /* +12  -100..100 */
    int32_t flip;                     /* +16 */
    int32_t threads_count;            /* +20  0 automatic */
    int32_t sharpness;                /* +24  -100..100 */
    int32_t srgb_companding;          /* +28  0..1 */
    int32_t reference_white_index;    /* +32  0 default (48.0), 1 custom */
    float reference_white_custom;     /* +36  43.0..53.0 */
    int32_t black_stripe_left;        /* +40 */
    int32_t black_stripe_top;         /* +44 */
    int32_t black_stripe_right;       /* +48 */
    int32_t black_stripe_bottom;      /* +52 */
    int32_t scaling_speed_level;      /* +56  0..10 */
    void* thread_pool;                /* +60 */
    qlx_overlay_config_s* overlays;   /* +68 */
    uint8_t reserved[52];             /* +76 */
} qlx_config_s;

/* 64 bytes: input of QLX_InitFrame, planes and pitches in the host's usual
 * order for the FOURCC. */
typedef struct qlx_frame_init_s {
    uint32_t width;                 /* +0 */
    uint32_t height;                /* +4 */
    uint32_t fourcc;                /* +8 */
    uint8_t reserved[4];            /* +12 */
    void* planes[4];                /* +16 */
    int32_t pitches[4];             /* +48 */
} qlx_frame_init_s;

/* 84 bytes: a buffer layout, in the host's plane order of the FOURCC. */
typedef struct qlx_frame_color_space_info_s {
    uint32_t width;                 /* +0 */
    uint32_t height;                /* +4 */
    uint32_t fourcc;                /* +8 */
    int32_t plane_count;            /* +12 */
    int32_t pitches[4];             /* +16 */
    int32_t offsets[4];             /* +32 */
    int32_t size;                   /* +48 */
    int32_t plane_heights[4];       /* +52 */
    int32_t plane_widths[4];        /* +68 */
} qlx_frame_color_space_info_s;

/* 52 bytes: one row of the pixel-format table. */
typedef struct qlx_color_space_base_info_s {
    uint32_t fourcc;                /* +0 */
    uint32_t color_family;          /* +4   color_family_e */
    uint32_t bit_depth;             /* +8 */
    uint32_t chroma_format;         /* +12  chroma_format_e */
    uint32_t alpha;                 /* +16 */
    uint32_t bits_per_pixel;        /* +20 */
    uint32_t h_granularity;         /* +24 */
    char name[12];                  /* +28 */
    char alt_name[12];              /* +40 */
} qlx_color_space_base_info_s;

#pragma pack(pop)

/* The handle: an opaque pointer to a converter. */
typedef struct qlx_master_opaque_s* qlx_handle_t;

/* ------------------------------------------------------------------------ */
/* Exported functions                                                       */
/* ------------------------------------------------------------------------ */

/*
 * Messages.  Diagnostics are English sentences sent as a printf format and
 * its arguments to the error, warning and info callbacks of the
 * qlx_callbacks_s given at creation (or to a check).  A callback left NULL
 * drops its messages, so with an all-zero record every refusal is silent:
 * set at least error_printf while developing.  The texts never change;
 * hosts may match them.  Refusals that send no message at all: a NULL
 * handle or record, an unknown FOURCC or format code, and a request for
 * which no conversion route exists (QLX_STATUS_NOT_SUPPORTED).  The checks
 * take the source frame before the target, so the first error may be about
 * the source even when the target is also wrong.
 *
 * Threads.  One QLX_Transform at a time per synchronous handle; different
 * handles may be used in parallel.  QLX_TransformAsync and QLX_TransformWait
 * may be called from several threads on one asynchronous handle.  No export
 * may be called with a handle while it is being destroyed.  The functions
 * without a handle may be called from any thread at any time.
 */

/* Creates a synchronous converter (for QLX_Transform) with one instance:
 * QLX_CreateEx without completion callback or threading record. */
QLX_API qlx_handle_t QLX_Create(const qlx_callbacks_s* callbacks);
/* Creates a converter.  `callbacks` may be NULL (process heap, no
 * messages); when allocate or deallocate is NULL both are the process heap.
 * `async_callbacks` (may be NULL) gives the completion callback: on a
 * synchronous handle it is also called after every QLX_Transform.
 * `threading` (may be NULL: synchronous): async_mode 0 makes a synchronous
 * handle with one converter instance; async_mode 1 an asynchronous one with
 * queue_depth tasks and instance_count instances (0: queue_depth).
 * Returns NULL, with no message, when async_mode is set and queue_depth is 0
 * or smaller than instance_count, or when memory runs out.  The records are
 * copied. */
QLX_API qlx_handle_t QLX_CreateEx(const qlx_callbacks_s* callbacks,
                                  const qlx_async_callbacks_s* async_callbacks,
                                  const qlx_threading_s* threading);
/* Destroys a handle (NULL does nothing) and everything it owns; a host
 * thread pool is never destroyed.  No status, no messages.  On a
 * synchronous handle the two are the same.  On an asynchronous handle
 * QLX_Destroy returns once every accepted request has been converted and,
 * with a completion callback, delivered; without one, results nobody
 * collected are discarded.  QLX_AbortAndDestroy skips what has not started
 * and delivers nothing more. */
QLX_API void QLX_Destroy(qlx_handle_t handle);
QLX_API void QLX_AbortAndDestroy(qlx_handle_t handle);

/* Converts `source` into `target` (target first) on the calling thread and
 * the worker threads; returns when the target is written.  The records are
 * read, never written.  The first call, and every call after a change of
 * anything but the plane addresses, checks the request (as QLX_CheckSettings
 * without flags, and also that no used plane is NULL) and plans it; a
 * repeated request reuses the plan.
 * QLX_STATUS_OK: converted.
 * QLX_STATUS_INVALID_ARGUMENT: a NULL handle, frame or configuration, an
 *   unknown format code (these with no message), or a request the check
 *   refuses: its error messages, then "Frame conversion was interrupted due
 *   to invalid input frames or settings."
 * QLX_STATUS_NOT_SUPPORTED: an asynchronous handle, or no conversion route
 *   between the two frames (for example a change of size; no message).
 * QLX_STATUS_OUT_OF_MEMORY: an allocation failed.
 * Messages: the check's errors and warnings (see QLX_CheckSettings), and an
 * info message starting "The color space converter is reinitialized." that
 * names the first field that differs from the previous call. */
QLX_API int32_t QLX_Transform(qlx_handle_t handle, qlx_frame_s* target,
                              qlx_frame_s* source, const qlx_config_s* config);
/* Queues a request on an asynchronous handle (both frames NULL: a
 * pass-through, delivered with QLX_STATUS_SKIPPED and zeroed frame records;
 * a NULL configuration counts as an all-zero one).
 * QLX_STATUS_OK: queued; the conversion's own status, and its messages (as
 *   for QLX_Transform), come with the delivery.
 * QLX_STATUS_INVALID_ARGUMENT: a NULL handle, or one frame NULL and the
 *   other not.
 * QLX_STATUS_NOT_SUPPORTED: a synchronous handle, or a pass-through on a
 *   handle with unordered output.
 * QLX_STATUS_OUT_OF_MEMORY: the worker pool or the overlay copy failed.
 * It sends no message itself.
 * The frame and configuration records, the overlay list included, are
 * copied: the host may reuse them when the call returns; plane and overlay
 * pixel data must stay until the request is delivered.  Without a free task
 * it returns QLX_STATUS_NO_FREE_TASK when the handle has no completion
 * callback, and waits for one when it has.
 * A completion callback may submit the next request.  Inside a callback the
 * call never waits for a free task: the callback's own task stays busy until
 * the callback returns, so it returns QLX_STATUS_NO_FREE_TASK when no other
 * task is free (always so with a queue depth of 1).  Inside a callback, a
 * configuration naming a thread pool while the handle runs its own pool is
 * refused with QLX_STATUS_NOT_SUPPORTED, and the thread count of the
 * handle's own pool is not changed. */
QLX_API int32_t QLX_TransformAsync(qlx_handle_t handle, qlx_frame_s* target,
                                   qlx_frame_s* source,
                                   const qlx_config_s* config, void* context);
/* Without a completion callback: copies out the next delivered result (each
 * output may be NULL) and returns its status, or QLX_STATUS_TIMEOUT after
 * timeout_ms (0 polls, 0xFFFFFFFF waits without limit).  With one: all
 * three outputs NULL waits until every task is back and returns
 * QLX_STATUS_OK (QLX_STATUS_NOT_SUPPORTED inside a callback); anything else
 * is QLX_STATUS_NOT_SUPPORTED.  QLX_STATUS_INVALID_ARGUMENT: a NULL handle;
 * QLX_STATUS_NOT_SUPPORTED: a synchronous handle.  No messages. */
QLX_API int32_t QLX_TransformWait(qlx_handle_t handle, qlx_frame_s* target,
                                  qlx_frame_s* source, void** context,
                                  uint32_t timeout_ms);

/* Fills a whole frame descriptor from `init`: format code of the FOURCC
 * (aliases included), width, height, and the planes and pitches moved from
 * the host's plane order into the library's.  Everything else gets the
 * defaults below; set the colorimetry of the actual video afterwards (most
 * video is short range: colorimetry.signal_range = SHORT).
 *   colorimetry: color_primaries COLOR_PRIMARIES_BT709, transfer_characteristics
 *     TRANSFER_BT709, matrix_coefficients MATRIX_BT709, signal_range FULL;
 *     custom chromaticities, kyr and kyb 0; no mastering-display or
 *     content-light-level metadata (all 0, both present flags 0);
 *   phase_luma and phase_chroma 0.5 each; progressive 1; reserved bytes 0.
 * QLX_STATUS_OK: filled.  QLX_STATUS_INVALID_ARGUMENT: `frame` or `init` is
 * NULL (nothing written), or the FOURCC is unknown (the frame gets the
 * defaults and format QLX_FORMAT_UNKNOWN).  No messages. */
QLX_API int32_t QLX_InitFrame(qlx_frame_s* frame, const qlx_frame_init_s* init);
/* QLX_InitFrame for one buffer laid out by QLX_GetFrameColorSpaceInfo:
 * plane i at buffer + layout->offsets[i] with layout->pitches[i], for the
 * layout's plane count; the same defaults (BT.709, full range, progressive).
 * QLX_STATUS_INVALID_ARGUMENT: a NULL argument or a plane count outside
 * 0..4 (nothing written), or an unknown FOURCC (as QLX_InitFrame).  No
 * messages. */
QLX_API int32_t QLX_InitFrameBuffer(qlx_frame_s* frame, void* buffer,
                                    const qlx_frame_color_space_info_s* layout);
/* The same function as QLX_InitFrameBuffer. */
QLX_API int32_t QLX_InitSrcFrameBuffer(qlx_frame_s* frame, void* buffer,
                                       const qlx_frame_color_space_info_s* layout);
/* Describes the buffer of a width x height frame of a FOURCC: plane count,
 * pitches, plane offsets, plane sizes and total size, planes one after the
 * other in the host's plane order.  `pitches` may be NULL; a non-zero entry
 * replaces that plane's minimal pitch (0 keeps it).
 * QLX_STATUS_INVALID_ARGUMENT: `layout` NULL, an unknown FOURCC, a size the
 * format cannot have (width not a multiple of its horizontal granularity,
 * odd height for 4:2:0, ...), or a size that does not fit 32 bits; the
 * record is then all zero.  No messages. */
QLX_API int32_t QLX_GetFrameColorSpaceInfo(qlx_frame_color_space_info_s* layout,
                                           uint32_t width, uint32_t height,
                                           uint32_t fourcc,
                                           const int32_t* pitches);
/* Copies the table row of a FOURCC (aliases included) into `info`.
 * QLX_STATUS_INVALID_ARGUMENT: `info` NULL or an unknown FOURCC (nothing
 * written).  No messages. */
QLX_API int32_t QLX_GetColorSpaceBaseInfo(qlx_color_space_base_info_s* info,
                                          uint32_t fourcc);
/* The FOURCC of a format code, 0 for a code without a format.  A FOURCC is
 * not always the code's name: QLX_FORMAT_BGRA32F is "B32F", QLX_FORMAT_V210
 * "v210"; aliases such as "I420" and "I444" map to QLX_FORMAT_YV12 and
 * QLX_FORMAT_YV24 but are never returned here. */
QLX_API uint32_t QLX_GetFourCCFromQLXFormat(int32_t format);

/* Checks a request as QLX_Transform does before planning, without a handle
 * and without requiring plane pointers; any of the three records may
 * be NULL (the checks that need it are left out).  Order: the colorimetry
 * pair, the source frame, the target frame, the configuration, its
 * overlays, the black stripes, progressive to interlaced, then the
 * colorimetry conversion.  It stops at the first refusal.
 * CHECK_FLAG_ADJUST repairs what it can in the host's records (each repair
 * an error message followed by a warning saying what it was adjusted to)
 * and returns QLX_STATUS_ADJUSTED; CHECK_FLAG_STRICT_BIT_DEPTH makes a
 * colorimetry that does not suit the bit depth an error, not a warning.
 * QLX_STATUS_OK: acceptable.  QLX_STATUS_ADJUSTED: acceptable after repairs.
 * QLX_STATUS_INVALID_ARGUMENT: refused (all three NULL: "Either config or
 * frame must be given."; with both frames an unknown format code is refused
 * with no message), including a colorimetry pair that cannot be converted
 * ("Conversion of '%s' (%d) %s to '%s' (%d) %s is unsupported.").
 * QLX_STATUS_OUT_OF_MEMORY.  A check that passes says nothing about whether
 * a conversion route exists: QLX_Transform may still return
 * QLX_STATUS_NOT_SUPPORTED.
 * Messages (errors unless adjusted): frame size, pitch, plane and phase
 * ("Width of frame must be greater than 0.", "Stride size is not enough.",
 * ...), warnings for planes and pitches the format does not use ("Unused
 * plane #%d of %s frame is specified."), configuration ranges, overlays and
 * black stripes, and colorimetry codes, custom values, HDR metadata and
 * signal range ("The signal range '%s' (%d) is invalid.", ...). */
QLX_API int32_t QLX_CheckSettings(const qlx_callbacks_s* callbacks,
                                  qlx_frame_s* target, qlx_frame_s* source,
                                  qlx_config_s* config, uint32_t flags);
/* The colorimetry part of QLX_CheckSettings for two colorimetry records
 * (either may be NULL, not both: "Either source or destination colorimetry
 * must be given." and QLX_STATUS_INVALID_ARGUMENT).  With both it also
 * checks that the pair can be converted, and resolves automatic codes from
 * the other side.  Statuses, flags and messages as QLX_CheckSettings. */
QLX_API int32_t QLX_CheckColorimetry(const qlx_callbacks_s* callbacks,
                                     qlx_colorimetry_s* target,
                                     qlx_colorimetry_s* source, uint32_t flags);

/* id 1: the information callback (qlx_api_ext_info_fn); every other id:
 * NULL.  The version: QLX_GetAPIExt(1)(QLX_EXT_INFO_VERSION, buf) writes the
 * 12 characters "01.00.00.000" (major.minor.patch.build) with no terminator,
 * so give it char buf[13] = {0}.  No messages. */
QLX_API qlx_api_ext_info_fn QLX_GetAPIExt(int32_t interface_id);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* ------------------------------------------------------------------------ */
/* Host thread pools (C++ only; C code passes an opaque pointer)             */
/* ------------------------------------------------------------------------ */

#ifdef __cplusplus

/* The unit of work a pool receives: 40 bytes, natural alignment.
 *
 * Items handed to a host pool always carry done_event NULL: `fn` is a
 * library trampoline that runs the slice and then signals the library's own
 * completion itself.  The host only ever calls fn(arg), exactly once, on any
 * thread or inline, and reads nothing of the item after that call. */
struct ThreadTaskItem {
    int32_t (*fn)(void* arg);
    void* arg;
    void* done_event; /* library event or NULL */
    uint64_t key;     /* 0 */
    int32_t flag;     /* 0: the event is set whatever fn returns */
};

/* The worker-pool interface.  Host pools are compiled against this
 * declaration; the operations are in slot order.  The library calls only
 * Submit on a host pool (and GetThreadCount in asynchronous mode when the
 * handle adopted the pool); it never destroys a host pool, never calls
 * TakeAffinityError or SetThreadCount on it.  The pool must outlive every
 * handle that uses it. */
class IThreadPool {
public:
    virtual ~IThreadPool() {}
    /* Returns the affinity-failure flag and clears it. */
    virtual int32_t TakeAffinityError() = 0;
    /* Runs one item: calls item->fn(item->arg) exactly once, then signals
     * item->done_event when it is not NULL.  The item may be copied.
     *
     * A host pool may run the item inline, before Submit returns; hand it to
     * a worker; and wait inside Submit for an idle worker to take it or for
     * room in a bounded queue.  The one thing Submit must not do is wait for the
     * submitted item to finish.  The library calls Submit with no lock of
     * the handle held, from several threads at once, and also on the pool's
     * own workers from inside an item: the slice that finishes an
     * asynchronous conversion starts the next queued one there, and a
     * completion callback may submit.  At most one such call per converter
     * instance runs at a time, so a pool whose Submit waits for a worker
     * needs more workers than the instances of the handles that share it
     * (its only worker could otherwise wait for itself). */
    virtual void Submit(const ThreadTaskItem* item) = 0;
    /* Changes the number of workers (0 and -1: the default count, -2: none).
     * Returns QLX_STATUS_OK or QLX_STATUS_OUT_OF_MEMORY. */
    virtual int32_t SetThreadCount(int32_t count) = 0;
    virtual int32_t GetThreadCount() = 0;
    virtual int32_t Reserved() = 0;
};

static_assert(sizeof(ThreadTaskItem) == 40, "ThreadTaskItem is 40 bytes");

#endif /* __cplusplus */

/* ------------------------------------------------------------------------ */
/* Layout checks                                                            */
/* ------------------------------------------------------------------------ */

#ifdef __cplusplus
#define QLX_STATIC_ASSERT(c, m) static_assert(c, m)
#else
#define QLX_STATIC_ASSERT(c, m) _Static_assert(c, m)
#endif

QLX_STATIC_ASSERT(sizeof(qlx_callbacks_s) == 224, "qlx_callbacks_s");
QLX_STATIC_ASSERT(offsetof(qlx_callbacks_s, error_printf) == 48, "error_printf");
QLX_STATIC_ASSERT(offsetof(qlx_callbacks_s, warning_printf) == 64, "warning_printf");
QLX_STATIC_ASSERT(offsetof(qlx_callbacks_s, info_printf) == 72, "info_printf");
QLX_STATIC_ASSERT(sizeof(qlx_async_callbacks_s) == 64, "qlx_async_callbacks_s");
QLX_STATIC_ASSERT(sizeof(qlx_threading_s) == 64, "qlx_threading_s");
QLX_STATIC_ASSERT(offsetof(qlx_threading_s, unordered_output) == 5, "unordered_output");
QLX_STATIC_ASSERT(sizeof(qlx_mastering_display_s) == 48, "qlx_mastering_display_s");
QLX_STATIC_ASSERT(offsetof(qlx_mastering_display_s, max_luminance) == 32, "max_luminance");
QLX_STATIC_ASSERT(sizeof(qlx_colorimetry_s) == 114, "qlx_colorimetry_s");
QLX_STATIC_ASSERT(offsetof(qlx_colorimetry_s, transfer_characteristics) == 36, "transfer");
QLX_STATIC_ASSERT(offsetof(qlx_colorimetry_s, signal_range) == 52, "signal_range");
QLX_STATIC_ASSERT(offsetof(qlx_colorimetry_s, mastering_display) == 56, "mastering_display");
QLX_STATIC_ASSERT(offsetof(qlx_colorimetry_s, max_content_light_level) == 104, "maxcll");
QLX_STATIC_ASSERT(offsetof(qlx_colorimetry_s, content_light_level_present) == 112, "clp");
QLX_STATIC_ASSERT(offsetof(qlx_colorimetry_s, display_metadata_present) == 113, "dmp");
QLX_STATIC_ASSERT(sizeof(qlx_frame_s) == 512, "qlx_frame_s");
QLX_STATIC_ASSERT(offsetof(qlx_frame_s, pitches) == 12, "pitches");
QLX_STATIC_ASSERT(offsetof(qlx_frame_s, planes) == 28, "planes");
QLX_STATIC_ASSERT(offsetof(qlx_frame_s, colorimetry) == 60, "colorimetry");
QLX_STATIC_ASSERT(offsetof(qlx_frame_s, phase_luma) == 212, "phase_luma");
QLX_STATIC_ASSERT(offsetof(qlx_frame_s, phase_chroma) == 228, "phase_chroma");
QLX_STATIC_ASSERT(offsetof(qlx_frame_s, progressive) == 244, "progressive");
QLX_STATIC_ASSERT(sizeof(qlx_overlay_config_s) == 36, "qlx_overlay_config_s");
QLX_STATIC_ASSERT(offsetof(qlx_overlay_config_s, luma) == 12, "luma");
QLX_STATIC_ASSERT(offsetof(qlx_overlay_config_s, height) == 32, "overlay height");
QLX_STATIC_ASSERT(sizeof(qlx_config_s) == 128, "qlx_config_s");
QLX_STATIC_ASSERT(offsetof(qlx_config_s, reference_white_custom) == 36, "ref white");
QLX_STATIC_ASSERT(offsetof(qlx_config_s, scaling_speed_level) == 56, "speed");
QLX_STATIC_ASSERT(offsetof(qlx_config_s, thread_pool) == 60, "thread_pool");
QLX_STATIC_ASSERT(offsetof(qlx_config_s, overlays) == 68, "overlays");
QLX_STATIC_ASSERT(sizeof(qlx_frame_init_s) == 64, "qlx_frame_init_s");
QLX_STATIC_ASSERT(offsetof(qlx_frame_init_s, planes) == 16, "init planes");
QLX_STATIC_ASSERT(offsetof(qlx_frame_init_s, pitches) == 48, "init pitches");
QLX_STATIC_ASSERT(sizeof(qlx_frame_color_space_info_s) == 84, "layout record");
QLX_STATIC_ASSERT(offsetof(qlx_frame_color_space_info_s, size) == 48, "layout size");
QLX_STATIC_ASSERT(offsetof(qlx_frame_color_space_info_s, plane_widths) == 68, "widths");
QLX_STATIC_ASSERT(sizeof(qlx_color_space_base_info_s) == 52, "base info");
QLX_STATIC_ASSERT(offsetof(qlx_color_space_base_info_s, name) == 28, "name");
QLX_STATIC_ASSERT(offsetof(qlx_color_space_base_info_s, alt_name) == 40, "alt_name");

#endif /* QLX_H */
