// The pair-coded picture library's front door for C++ (C++17 and later).
//
// A pair-coded picture is always 100 x 50 pixels of at most 64 colours. This
// header turns RGB pixels, a BMP file or a stream of rows into a file's bytes,
// reads and writes files by name (whole or not at all), and decodes a file
// back into RGB pixels or a terminal preview. Every function reports failure
// through pcp::Error; nothing throws but std::bad_alloc.
//
//   std::vector<std::uint8_t> file;
//   if (pcp::Error error = pcp::EncodeRgb(pixels, width, height, width * 3, pcp::Palette::kBest, file)) {
//       std::cerr << error.Message() << '\n';
//   }
#ifndef PAIRCODED_PAIRCODED_HPP
#define PAIRCODED_PAIRCODED_HPP

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "paircoded.h"

namespace pcp {

inline constexpr std::uint32_t kPictureWidth = PCP_WIDTH;
inline constexpr std::uint32_t kPictureHeight = PCP_HEIGHT;
inline constexpr std::size_t kMaxPictureFileSize = PCP_MAX_FILE_SIZE;

// "MAJOR.MINOR.PATCH" of the library linked.
PCP_API const char* Version();

// Ends a message about a fault of the library or of a program itself
// (ErrorCode::kInternal): where to report it and what helps.
inline constexpr char kReportThisFault[] =
    "please report this fault on the issue tracker of the repository the program was built from, with the command, "
    "this message and, if it may be shared, the input";

enum class Palette : int {
    kReference = PCP_PALETTE_REFERENCE,  // exactly the bytes of the bmp2pcp program
    kBest = PCP_PALETTE_BEST,            // the best picture the format can hold
};

// How a picture of another shape than 2:1 fills the 100 x 50 picture (see
// PCP_FIT_STRETCH in paircoded.h).
enum class Fit : int {
    kStretch = PCP_FIT_STRETCH,  // the whole picture onto 100 x 50, its shape lost
    kCrop = PCP_FIT_CROP,        // the largest 2:1 window, the rest cut away
    kPad = PCP_FIT_PAD,          // the whole picture, bands of the background beside it
};

// Where crop's window lies in the picture, and pad's picture in the frame.
enum class Gravity : int {
    kCentre = PCP_GRAVITY_CENTRE,
    kNorth = PCP_GRAVITY_NORTH,
    kNorthEast = PCP_GRAVITY_NORTHEAST,
    kEast = PCP_GRAVITY_EAST,
    kSouthEast = PCP_GRAVITY_SOUTHEAST,
    kSouth = PCP_GRAVITY_SOUTH,
    kSouthWest = PCP_GRAVITY_SOUTHWEST,
    kWest = PCP_GRAVITY_WEST,
    kNorthWest = PCP_GRAVITY_NORTHWEST,
};

// Everything an encoding can be asked for. The defaults are those of the
// pcpconvert program; the functions without options stretch (and the
// RowEncoder without them takes the reference palette), as they always did.
struct EncodeOptions {
    Palette palette = Palette::kBest;
    Fit fit = Fit::kCrop;
    Gravity gravity = Gravity::kCentre;
    // Red, green, blue of pad's bands, which are exactly this colour's
    // 15-bit word.
    std::uint8_t background[3] = {0, 0, 0};
    // How strongly the best method spreads each pixel's error to its
    // neighbours, from 0 (none: every pixel its nearest colour, the sharpest
    // picture) to 100 (full: gradients keep their tone when seen from a
    // distance, at the cost of a finer grain). The reference method has its
    // own fixed diffusion and ignores it.
    int dither = PCP_DITHER_DEFAULT;
};

enum class ErrorCode : int {
    kNone = PCP_OK,
    kInvalidArgument = PCP_ERROR_ARGUMENT,
    kDamagedPicture = PCP_ERROR_DAMAGED,  // Offset() is where
    kUnsupportedBmp = PCP_ERROR_BMP,      // Offset() is the refused field
    kTooLarge = PCP_ERROR_TOO_LARGE,
    kOutOfMemory = PCP_ERROR_MEMORY,
    kCannotRead = PCP_ERROR_READ,
    kCannotCreate = PCP_ERROR_CREATE,
    kCannotWrite = PCP_ERROR_WRITE,
    kUnavailable = PCP_ERROR_UNAVAILABLE,
    kInternal = PCP_ERROR_INTERNAL,
    kFormat = PCP_ERROR_FORMAT,  // not a picture of a format read here
};

// Which failure of its code an error is, where the code alone does not say;
// a program words its own message from it (and the numbers that go with it)
// rather than from the message's text.
enum class ErrorDetail : std::uint16_t {
    kNone = 0,
    // kUnsupportedBmp: the checks of an uncompressed 24-bit BMP, as bmp2pcp
    // reads one, in file order; Offset() is the refused field.
    kBmpSignature = 1,     // the file does not start with "BM"
    kBmpHeaderSize = 2,    // the lowest byte of the information header's size is not 40
    kBmpPlanes = 3,        // the low byte of the plane count is not 1
    kBmpBitsPerPixel = 4,  // the low byte of the bit count is not 24
    kBmpCompression = 5,   // a byte of the compression field is not 0
    kBmpHeight = 6,        // the height field is -2^31, whose row count does not fit
    // The picture's size as its header claims it: PictureWidth() and
    // PictureHeight() (for kBmpHeight too, the height as the field holds it).
    kNoPixels = 16,        // kUnsupportedBmp: the width or the height is 0
    kPixelLimit = 17,      // kTooLarge: more pixels than the limit
    kHeldBytesLimit = 18,  // kTooLarge: more memory held at once than the limit gives one picture
    kPictureMemory = 19,   // kOutOfMemory: no memory for the picture's pixels
    // kCannotCreate (found before anything was written) and kCannotWrite:
    // which step of writing a file failed; SystemError() is the system's
    // reason where it gave one. The file the name leads to is as it was.
    kOutputEmptyName = 32,             // the name is ""
    kOutputIsFolder = 33,              // the name leads to a folder
    kOutputNoFolder = 34,              // the folder does not exist
    kOutputNotAFolder = 35,            // a part of the folder's name is a file
    kOutputFolderNotSearchable = 36,   // a folder on the way may not be searched
    kOutputFolderNotWritable = 37,     // no new file may be made in the folder
    kOutputFileNotWritable = 38,       // the file exists and may not be written
    kOutputNotCreated = 39,            // any other reason the file could not be started
    kOutputWriteFailed = 40,           // a write failed: no space, a file size limit, a device error
    kOutputNotReplaced = 41,           // the finished file could not take the name
    kOutputAttributesNotKept = 42,     // the replaced file's access list or attributes could not be carried over
    kOutputNameKeptChanging = 43,      // another program kept changing what the name is
};

// The outcome of a call: no error, or a code, a message (one sentence, no
// line end, naming no file: the caller knows which it gave), for faults in
// an input's bytes the offset of the fault, and where the code alone does
// not say, the detail. True when there is an error, like std::error_code.
class Error {
public:
    Error() = default;
    Error(ErrorCode code, std::string message) : code(code), message(std::move(message)) {}
    Error(ErrorCode code, std::string message, std::size_t offset)
        : code(code), message(std::move(message)), offset(offset), hasOffset(true) {}

    explicit operator bool() const { return code != ErrorCode::kNone; }
    ErrorCode Code() const { return code; }
    const std::string& Message() const { return message; }
    bool HasOffset() const { return hasOffset; }
    std::size_t Offset() const { return offset; }
    ErrorDetail Detail() const { return detail; }
    // The picture's size, for the details that give it; 0 otherwise.
    std::uint32_t PictureWidth() const { return OfOutput() ? 0 : first; }
    std::uint32_t PictureHeight() const { return OfOutput() ? 0 : second; }
    // errno (or on Windows the system's error code) of an output's failure,
    // where the system gave one; 0 otherwise.
    int SystemError() const { return OfOutput() ? static_cast<int>(first) : 0; }

    // The same error with its detail, and what goes with it.
    Error WithDetail(ErrorDetail kind) && {
        detail = kind;
        return std::move(*this);
    }
    Error WithPictureSize(std::uint32_t width, std::uint32_t height) && {
        first = width;
        second = height;
        return std::move(*this);
    }
    Error WithSystemError(int error) && {
        first = static_cast<std::uint32_t>(error);
        return std::move(*this);
    }

private:
    bool OfOutput() const { return detail >= ErrorDetail::kOutputEmptyName; }

    // Version 2.0's members in their order, the later ones in what was their
    // padding, so that a 64-bit program built against 2.0 keeps working.
    ErrorCode code = ErrorCode::kNone;
    std::uint32_t first = 0;
    std::string message;
    std::size_t offset = 0;
    bool hasOffset = false;
    ErrorDetail detail = ErrorDetail::kNone;
    std::uint32_t second = 0;
};

// A picture as 3 bytes a pixel (red, green, blue), top row first, rows packed.
struct RgbPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// Checks a file's bytes in full and decodes them to a 100 x 50 picture,
// colours widened from 5 to 8 bits as the viewer shows them. A damaged file
// gives kDamagedPicture with the offset of its first fault.
[[nodiscard]] PCP_API Error Decode(const std::uint8_t* file, std::size_t size, RgbPicture& picture);
// Reads a file by name (UTF-8) and decodes it.
[[nodiscard]] PCP_API Error ReadPictureFile(const std::string& path, RgbPicture& picture);

// Encodes a picture of any size held in memory: width x height pixels of 3
// bytes (red, green, blue), top row first, rows `stride` bytes apart. Only
// the pixels that the scaling to 100 x 50 reads are read.
[[nodiscard]] PCP_API Error EncodeRgb(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height,
                                      std::size_t stride, Palette palette, std::vector<std::uint8_t>& file);
// Encodes an uncompressed 24-bit BMP file's bytes as the bmp2pcp program
// does: with the reference palette the very same bytes and the same
// refusals (kUnsupportedBmp, with bmp2pcp's reason).
[[nodiscard]] PCP_API Error EncodeBmp(const std::uint8_t* bmp, std::size_t size, Palette palette,
                                      std::vector<std::uint8_t>& file);
// The same for a BMP file by name (UTF-8); with the reference palette only
// the rows the scaling reads are read. Messages name the file as bmp2pcp's do.
[[nodiscard]] PCP_API Error EncodeBmpFile(const std::string& path, Palette palette, std::vector<std::uint8_t>& file);

// The same three with options: the palette method, the fit, its gravity and
// pad's background. EncodeBmp and EncodeBmpFile with the reference palette
// and Fit::kStretch give bmp2pcp's bytes.
[[nodiscard]] PCP_API Error EncodeRgb(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height,
                                      std::size_t stride, const EncodeOptions& options,
                                      std::vector<std::uint8_t>& file);
[[nodiscard]] PCP_API Error EncodeBmp(const std::uint8_t* bmp, std::size_t size, const EncodeOptions& options,
                                      std::vector<std::uint8_t>& file);
[[nodiscard]] PCP_API Error EncodeBmpFile(const std::string& path, const EncodeOptions& options,
                                          std::vector<std::uint8_t>& file);
// Encodes pixels held in memory of 3 (RGB) or 4 (RGBA, straight alpha)
// channels of 8 or 16 bits each (16-bit samples in the machine's byte
// order), rows `stride` bytes apart, as pcpconvert converts a picture of
// that layout decoded from a file: alpha over white with pcpconvert's
// rounding, 16 bits narrowed as pcpconvert narrows them.
[[nodiscard]] PCP_API Error EncodePixels(const void* pixels, std::uint32_t width, std::uint32_t height,
                                         std::size_t stride, int channels, int bits, const EncodeOptions& options,
                                         std::vector<std::uint8_t>& file);

// ---- Pictures of every format ------------------------------------------------
// These decode the picture first: the shared library has the decoders; a
// program linked statically links pcpcodecs beside pcpcore.

// The largest picture (width x height as its header claims) that the
// functions below decode unless told otherwise.
inline constexpr std::uint64_t kDefaultMaxPixels = PCP_DEFAULT_MAX_PIXELS;

// Encodes a picture file's bytes of any format pcpconvert reads (PNG, JPEG,
// WebP, GIF, BMP of every kind, TIFF, HEIC, AVIF), recognised by content:
// exactly pcpconvert's bytes for the same file and options. A picture of
// more than `maxPixels` pixels (0: kDefaultMaxPixels) is refused before it
// is decoded (kTooLarge, ErrorDetail::kPixelLimit), and one picture may
// hold 2 bytes for each pixel allowed at once (ErrorDetail::kHeldBytesLimit).
// Bytes of no such format are kFormat.
[[nodiscard]] PCP_API Error EncodePicture(const std::uint8_t* bytes, std::size_t size, const EncodeOptions& options,
                                          std::uint64_t maxPixels, std::vector<std::uint8_t>& file);
// The same for a file by name (UTF-8), read as a stream where the format
// allows.
[[nodiscard]] PCP_API Error EncodePictureFile(const std::string& path, const EncodeOptions& options,
                                              std::uint64_t maxPixels, std::vector<std::uint8_t>& file);
// The same for a stream open for binary reading (standard input, say), read
// forward from where it stands as far as the format needs; it stays open.
[[nodiscard]] PCP_API Error EncodePictureStream(std::FILE* stream, const EncodeOptions& options,
                                                std::uint64_t maxPixels, std::vector<std::uint8_t>& file);

// Writes bytes to a file by name (UTF-8), whole or not at all: an existing
// file keeps its old content until every byte is written, and a failure
// leaves no temporary file behind. kCannotCreate when the file cannot be
// started, kCannotWrite when writing or naming it failed.
[[nodiscard]] PCP_API Error WritePictureFile(const std::string& path, const std::uint8_t* bytes, std::size_t size);

// The picture as text for a terminal with 24-bit colour: one line per two
// pixel rows (25 for a decoded picture), each an upper-half block (U+2580)
// per column in escape-coded colours, ending in "\n".
PCP_API std::string RenderTerminalPreview(const RgbPicture& picture);

// Encodes a picture that arrives as a stream of rows (from a decoder, say):
// memory stays the same whatever the picture's size.
//
//   pcp::RowEncoder encoder(width, height, pcp::Palette::kBest);
//   while (...) error = encoder.AddRows(rows, stride, count);
//   error = encoder.Finish(file);
class PCP_API RowEncoder {
public:
    RowEncoder(std::uint32_t width, std::uint32_t height, Palette palette = Palette::kReference);
    // With options (an unknown fit or gravity is an error that sticks).
    RowEncoder(std::uint32_t width, std::uint32_t height, const EncodeOptions& options);
    ~RowEncoder();
    RowEncoder(RowEncoder&&) noexcept;
    RowEncoder& operator=(RowEncoder&&) noexcept;
    RowEncoder(const RowEncoder&) = delete;
    RowEncoder& operator=(const RowEncoder&) = delete;

    // The next `rows` rows, top first: 3 bytes a pixel (red, green, blue),
    // rows `stride` bytes apart. An error (a bad size, too many rows) sticks:
    // every later call reports it.
    [[nodiscard]] Error AddRows(const std::uint8_t* rgb, std::size_t stride, std::uint32_t rows);
    // The first row at or after `row` (0 the top) that it reads, the
    // picture's height when none: the reference palette reads only the rows
    // its scaling samples, the best palette every row. A caller that can
    // pass rows cheaply (a file read at positions, rows left unconverted)
    // gives it only those, and the rows between to SkipRows.
    [[nodiscard]] std::uint32_t NextRowRead(std::uint32_t row) const;
    // Passes over the next `rows` rows, none of which it reads; skipping a
    // row that it reads is an error that sticks.
    [[nodiscard]] Error SkipRows(std::uint32_t rows);
    // Once every row is in: the file's bytes.
    [[nodiscard]] Error Finish(std::vector<std::uint8_t>& file);

private:
    class State;
    std::unique_ptr<State> state;
};

// ---- Looking inside files ----

// Reads a file by name (UTF-8) as far as a pair-coded picture can reach:
// at most kMaxPictureFileSize + 1 bytes, one more than the largest picture,
// so that Decode finds a longer file too long without all of it being read.
[[nodiscard]] PCP_API Error ReadPictureBytes(const std::string& path, std::vector<std::uint8_t>& bytes);

// What a pair-coded picture's code stream holds beside its pixels.
struct PictureFacts {
    std::size_t fileSize = 0;
    std::uint32_t k = 0;          // where the codes start, counted from the stream's header (offset 384)
    std::uint32_t flagBytes = 0;  // one flag bit per pair reference, rounded up to bytes
    std::uint32_t singles = 0;
    std::uint32_t runsOfTwo = 0;
    std::uint32_t pairReferences = 0;
    std::uint32_t longRuns = 0;
    std::uint32_t reversedReferences = 0;     // pair references whose flag bit says second colour first
    std::uint32_t dictionaryEntriesUsed = 0;  // distinct pair-table entries referenced
    std::uint32_t distinctColours = 0;        // distinct colour words among the pixels
};
// Checks a file's bytes as Decode does, and tells what its stream holds. A
// file of no bytes (`file` may then be null) is damaged, as any file too
// short is.
[[nodiscard]] PCP_API Error DescribePicture(const std::uint8_t* file, std::size_t size, PictureFacts& facts);

// The format a picture file is of, told by its first bytes: "PNG", "JPEG",
// "WebP", "GIF", "BMP", "TIFF", "HEIC" or "AVIF"; "" for none of them (a
// pair-coded picture carries no signature: Decode tells it).
PCP_API std::string PictureFormatOf(const std::uint8_t* bytes, std::size_t size);

// ---- Decoded pictures as files of other formats ----

enum class ImageFileFormat : int {
    kBmp,  // uncompressed 24-bit, the 40-byte information header
    kPng,  // 8-bit palette indices, stored without compression: the same bytes on every system
};

// A picture (RgbPicture, any size) as a file of `format`, every pixel
// repeated `scale` times across and down (1 to kMaxImageFileScale), as
// pcpview writes it. A picture the format cannot hold (a PNG of more than
// 256 colours) is kInvalidArgument.
inline constexpr std::uint32_t kMaxImageFileScale = 32;
[[nodiscard]] PCP_API Error FormatPicture(const RgbPicture& picture, ImageFileFormat format, std::uint32_t scale,
                                          std::vector<std::uint8_t>& file);

// ---- Previews that fit a terminal ----

// The most columns that a preview of a decoded picture may take to fit a
// terminal of `columns` x `lines` character cells, at most 100 (at least 1):
// the lines of such a preview are a quarter of its columns, rounded to the
// nearest, since cells are about twice as high as wide. Leave out of `lines`
// any line the caller keeps free, such as a shell's prompt.
PCP_API std::uint32_t PreviewColumnsToFit(std::uint32_t columns, std::uint32_t lines);

// The widest preview RenderTerminalPreview makes.
inline constexpr std::uint32_t kMaxPreviewColumns = 400;

// The preview `columns` characters wide (1 to kMaxPreviewColumns) with the lines that keep
// the picture's shape, each cell the area average of the pixels it covers;
// at the picture's own width the preview above. Anything else gives "".
PCP_API std::string RenderTerminalPreview(const RgbPicture& picture, std::uint32_t columns);

#ifdef _WIN32
// ---- File names on Windows ----
// Names are UTF-8 in this interface; Windows names files in UTF-16. The
// conversions the library makes, for a program that names files to the
// system itself and must mean the files the library means: text that is not
// valid UTF-8 is taken in the system's ANSI code page.
PCP_API std::wstring WideFileName(const std::string& name);
PCP_API std::string Utf8FileName(const std::wstring& name);
#endif

}  // namespace pcp

#endif  // PAIRCODED_PAIRCODED_HPP
