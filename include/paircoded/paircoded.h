/* The pair-coded picture library, for C and any language that calls C.
 *
 * A pair-coded picture is always 100 x 50 pixels of at most 64 colours. This
 * interface turns pixels or a picture file of any format read here (PNG, JPEG,
 * WebP, GIF, BMP, TIFF, HEIC, AVIF) into a file's bytes, and a file's bytes
 * back into RGB pixels, without files or allocation on the caller's side:
 * every buffer is the caller's, of the sizes given here.
 *
 * Each function returns 0 (PCP_OK) on success and one of the PCP_ERROR_
 * codes otherwise, and then fills `error` when it is not null. Nothing
 * throws across this interface; null pointers and zero sizes are errors,
 * never crashes. The library is thread-safe: calls share no state.
 */
#ifndef PAIRCODED_PAIRCODED_H
#define PAIRCODED_PAIRCODED_H

#include <stddef.h>
#include <stdint.h>

/* What a shared copy of the library makes visible. */
#if defined(__GNUC__) && !defined(_WIN32)
#define PCP_API __attribute__((visibility("default")))
#else
#define PCP_API
#endif

#define PCP_VERSION_MAJOR 2
#define PCP_VERSION_MINOR 0
#define PCP_VERSION_PATCH 0
#define PCP_VERSION_STRING "2.0.0"

#define PCP_WIDTH 100
#define PCP_HEIGHT 50
#define PCP_MAX_FILE_SIZE 5700 /* the largest file a 100 x 50 picture can take */

/* Palette methods: the reference method gives exactly the bytes of the
   bmp2pcp program; the best method gives the best picture the format holds. */
enum { PCP_PALETTE_REFERENCE = 0, PCP_PALETTE_BEST = 1 };

/* What went wrong. */
enum {
    PCP_OK = 0,
    PCP_ERROR_ARGUMENT = 1,    /* a null pointer, a zero size, a stride below width * 3, an unknown palette */
    PCP_ERROR_DAMAGED = 2,     /* a pair-coded picture fails a check; `offset` is where */
    PCP_ERROR_BMP = 3,         /* not a BMP of the kind read here; `offset` is the refused field */
    PCP_ERROR_TOO_LARGE = 4,   /* a picture larger than the library takes */
    PCP_ERROR_MEMORY = 5,      /* memory ran short */
    PCP_ERROR_READ = 6,        /* an input file cannot be opened or read */
    PCP_ERROR_CREATE = 7,      /* an output file cannot be created */
    PCP_ERROR_WRITE = 8,       /* an output file cannot be written; it keeps its old content */
    PCP_ERROR_UNAVAILABLE = 9, /* something this build or system lacks (a decoder) */
    PCP_ERROR_INTERNAL = 10,   /* a fault of the library itself; please report it */
    PCP_ERROR_FORMAT = 11      /* not a picture of a format read here */
};

/* `offset` is a byte offset into the input for PCP_ERROR_DAMAGED,
   PCP_ERROR_BMP and a BMP's PCP_ERROR_TOO_LARGE, and 0 otherwise. `message` is one sentence, UTF-8, without
   a line end, always terminated. */
typedef struct pcp_error {
    int code;
    size_t offset;
    char message[200];
} pcp_error;

#ifdef __cplusplus
extern "C" {
#endif

/* "MAJOR.MINOR.PATCH" of the library linked, as PCP_VERSION_STRING is of the header. */
PCP_API const char *pcp_version(void);

/* Checks a pair-coded picture's `size` bytes in full and decodes them into
   `rgb`: 3 bytes a pixel (red, green, blue), top row first, colours widened
   from 5 to 8 bits as the viewer shows them. Allocates nothing and reads
   nothing outside [file, file + size). On failure `rgb` is unspecified. */
PCP_API int pcp_decode(const unsigned char *file, size_t size, unsigned char rgb[PCP_WIDTH * PCP_HEIGHT * 3],
                       pcp_error *error);

/* Encodes a picture of any size held in memory: `width` x `height` pixels of
   3 bytes (red, green, blue), top row first, rows `stride` bytes apart.
   Only the pixels that the scaling to 100 x 50 reads are read. On success
   the file's bytes are in `out` and their count in `*out_size`. */
PCP_API int pcp_encode_rgb(const unsigned char *rgb, uint32_t width, uint32_t height, size_t stride, int palette,
                           unsigned char out[PCP_MAX_FILE_SIZE], size_t *out_size, pcp_error *error);

/* Encodes the `size` bytes of an uncompressed 24-bit BMP file (40-byte
   information header), as bmp2pcp does: with the reference palette the very
   same bytes, and the same refusals. */
PCP_API int pcp_encode_bmp(const unsigned char *bmp, size_t size, int palette, unsigned char out[PCP_MAX_FILE_SIZE],
                           size_t *out_size, pcp_error *error);

/* Reads a pair-coded picture file by name (UTF-8) and decodes it as pcp_decode does. */
PCP_API int pcp_read_file(const char *path, unsigned char rgb[PCP_WIDTH * PCP_HEIGHT * 3], pcp_error *error);

/* Writes `size` bytes to a file by name (UTF-8), whole or not at all: an
   existing file is replaced only once every byte is written. */
PCP_API int pcp_write_file(const char *path, const unsigned char *file, size_t size, pcp_error *error);

/* The terminal preview of a decoded picture as UTF-8 text: 25 lines of 100
   upper-half blocks in 24-bit colour escapes, each line ending in "\n".
   Writes the text and a terminating 0 into `text` and returns the text's
   length; when `capacity` is too small (or `text` is null) writes nothing
   and returns the capacity the text needs, its terminating 0 included; so
   a result not below `capacity` means nothing was written. A null `rgb`
   gives 0. */
PCP_API size_t pcp_render_ansi(const unsigned char rgb[PCP_WIDTH * PCP_HEIGHT * 3], char *text, size_t capacity);

/* ---- Previews that fit a terminal ---- */

/* The most columns that a preview may take to fit a terminal of `columns` x
   `lines` character cells, at most 100 and at least 1 (the lines of a
   preview are a quarter of its columns, rounded to the nearest). */
PCP_API uint32_t pcp_preview_columns_to_fit(uint32_t columns, uint32_t lines);

/* pcp_render_ansi's preview `columns` characters wide (1 to 400), with the
   lines that keep the picture's shape, each cell the area average of the
   pixels it covers; 100 columns give pcp_render_ansi's text. Returns as
   pcp_render_ansi does; 0 for a null `rgb` or columns out of range. */
PCP_API size_t pcp_render_ansi_columns(const unsigned char rgb[PCP_WIDTH * PCP_HEIGHT * 3], uint32_t columns,
                                       char *text, size_t capacity);
/* ---- Encoding with options ----------------------------------------------
   The functions above encode with the whole picture stretched onto 100 x 50;
   these take the palette method, the fit and its gravity, and the colour of
   pad's bands. */

/* How a picture of another shape than 2:1 fills the 100 x 50 picture, whose
   pixels a viewer shows square (two pixel rows to a terminal cell twice as
   high as wide). Crop keeps the largest 2:1 window of the picture, placed
   by the gravity; pad shows the whole picture in the largest part of its
   own shape, placed by the gravity, and fills the rest with the background
   colour; stretch scales the whole picture onto the whole 100 x 50. */
enum { PCP_FIT_STRETCH = 0, PCP_FIT_CROP = 1, PCP_FIT_PAD = 2 };
enum {
    PCP_GRAVITY_CENTRE = 0,
    PCP_GRAVITY_CENTER = PCP_GRAVITY_CENTRE,
    PCP_GRAVITY_NORTH = 1,
    PCP_GRAVITY_NORTHEAST = 2,
    PCP_GRAVITY_EAST = 3,
    PCP_GRAVITY_SOUTHEAST = 4,
    PCP_GRAVITY_SOUTH = 5,
    PCP_GRAVITY_SOUTHWEST = 6,
    PCP_GRAVITY_WEST = 7,
    PCP_GRAVITY_NORTHWEST = 8
};

/* `background` is red, green, blue; the bands are exactly its 15-bit colour
   (each channel narrowed to 5 bits as the palette stores it). */
/* The best method's diffusion: 0 (none, the sharpest) to 100 (full, the
   smoothest gradients); the reference method ignores it. */
#define PCP_DITHER_DEFAULT 25

typedef struct pcp_encode_options {
    int palette;                  /* PCP_PALETTE_ */
    int fit;                      /* PCP_FIT_ */
    int gravity;                  /* PCP_GRAVITY_ */
    unsigned char background[3];
    int dither;                   /* 0 to 100 */
} pcp_encode_options;

/* The defaults: the best palette, crop, centre, a black background,
   PCP_DITHER_DEFAULT. Fill a
   pcp_encode_options with this before changing any field. Nothing happens
   for a null `options`. */
PCP_API void pcp_encode_options_init(pcp_encode_options *options);

/* pcp_encode_rgb and pcp_encode_bmp with options; a null `options` is an
   argument error, as is an unknown palette, fit or gravity. */
PCP_API int pcp_encode_rgb_with(const unsigned char *rgb, uint32_t width, uint32_t height, size_t stride,
                                const pcp_encode_options *options, unsigned char out[PCP_MAX_FILE_SIZE],
                                size_t *out_size, pcp_error *error);
PCP_API int pcp_encode_bmp_with(const unsigned char *bmp, size_t size, const pcp_encode_options *options,
                                unsigned char out[PCP_MAX_FILE_SIZE], size_t *out_size, pcp_error *error);
/* Encodes pixels held in memory of 3 (RGB) or 4 (RGBA, straight alpha) channels of 8 or 16 bits each (16-bit samples in the
   machine's byte order), `stride` bytes between rows, as pcpconvert converts a picture of that layout decoded from a file:
   alpha over white with pcpconvert's rounding, 16 bits narrowed as pcpconvert narrows them. */
PCP_API int pcp_encode_pixels(const void *pixels, uint32_t width, uint32_t height, size_t stride, int channels, int bits,
                              const pcp_encode_options *options, unsigned char out[PCP_MAX_FILE_SIZE], size_t *out_size,
                              pcp_error *error);

/* ---- Pictures of every format -----------------------------------------------
   These decode the picture first (libpaircoded links the decoders; a program
   linked statically links pcpcodecs beside pcpcore) and take the options
   above. Pictures a decoder holds whole (an interlaced PNG, a turned JPEG, a
   WebP) may hold 2 bytes for each pixel allowed at once. */

/* Largest picture (width x height as its header claims) that the any-format entries decode by default. */
#define PCP_DEFAULT_MAX_PIXELS ((uint64_t)1 << 28)
/* Encodes the `size` bytes of a picture file of any format pcpconvert reads (PNG, JPEG, WebP, GIF, BMP of every kind, TIFF, HEIC, AVIF),
   recognised by content, with the options given, giving exactly pcpconvert's bytes for the same file and options.
   `max_pixels` 0 means PCP_DEFAULT_MAX_PIXELS. */
PCP_API int pcp_encode_picture(const unsigned char *data, size_t size, const pcp_encode_options *options, uint64_t max_pixels,
                               unsigned char out[PCP_MAX_FILE_SIZE], size_t *out_size, pcp_error *error);
/* The same for a file by name (UTF-8), read as a stream where the format allows. */
PCP_API int pcp_encode_picture_file(const char *path, const pcp_encode_options *options, uint64_t max_pixels,
                                    unsigned char out[PCP_MAX_FILE_SIZE], size_t *out_size, pcp_error *error);

#ifdef __cplusplus
}
#endif

#endif /* PAIRCODED_PAIRCODED_H */
