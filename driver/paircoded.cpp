// The C++ front door: every public entry point, over the library's stages.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <paircoded/paircoded.hpp>
#include <string>

#include "codecs/bmp_decoder.h"
#include "util/picture_signatures.h"
#include "driver/bmp_writer.h"
#include "driver/encoding_messages.h"
#include "driver/encoding_sink.h"
#include "driver/png_writer.h"
#include "driver/row_encoding.h"
#include "image/picture_scaling.h"
#include "image/terminal_preview.h"
#include "paircode/picture_decoder.h"
#include "paircode/picture_format.h"
#include "paircode/rgb555.h"
#include "util/open_file.h"
#include "util/output_file.h"
#ifdef _WIN32
#include "util/windows_text.h"
#endif

namespace pcp {
namespace {

// The public constants restate the internal ones, and callers size their buffers by them. A change
// on one side alone stops the build here.
static_assert(kPictureWidth == picture_format::kWidth && kPictureHeight == picture_format::kHeight);
static_assert(kMaxPictureFileSize == picture_format::kLargestFileSize);

// Three bytes for each pixel: a picture of 100 x 50 takes 15000.
constexpr std::size_t kRgbPictureBytes = std::size_t{3} * picture_format::kPixels;

Error InvalidArgument(const char* message) { return Error(ErrorCode::kInvalidArgument, message); }

// What the functions without options do.
EncodeOptions StretchOptions(Palette palette) {
    // Fields not set here keep the defaults of EncodeOptions.
    EncodeOptions options;
    options.palette = palette;
    options.fit = Fit::kStretch;
    return options;
}

// The vector must have its full size before the widening, which writes through a bare pointer and
// cannot grow it. A picture that the caller uses again is overwritten, whatever size it had.
void WidenInto(const std::uint16_t* words, RgbPicture& picture) {
    picture.width = picture_format::kWidth;
    picture.height = picture_format::kHeight;
    picture.pixels.resize(kRgbPictureBytes);
    WidenRgb555Words(words, picture_format::kPixels, picture.pixels.data());
}

}  // namespace

const char* Version() { return PCP_VERSION_STRING; }

Error Decode(const std::uint8_t* file, std::size_t size, RgbPicture& picture) {
    // A null pointer is reported as such whatever the size, so the message about an empty file
    // means that a pointer was given.
    if (file == nullptr || size == 0) {
        return InvalidArgument(file == nullptr ? "no file bytes were given" : "the file is empty");
    }
    std::uint16_t words[picture_format::kPixels];
    DecodeSummary summary;
    DecodeFaultText fault;
    // Decoding goes to the local words first. `picture` is written only once the whole file has
    // proved good, so a damaged file leaves the caller's picture as it was.
    if (!DecodePictureWords(file, size, picture_format::kWidth, picture_format::kHeight, words, summary, fault)) {
        return Error(ErrorCode::kDamagedPicture, fault.message, fault.offset);
    }
    WidenInto(words, picture);
    return Error();
}

Error ReadPictureFile(const std::string& path, RgbPicture& picture) {
    std::vector<std::uint8_t> bytes;
    // An Error converts to true when it holds a fault, so this form both keeps the fault and tests
    // for it. The functions below use it throughout.
    if (Error error = ReadPictureBytes(path, bytes)) {
        return error;
    }
    // Caught here because Decode would call an empty input an invalid argument. The caller's path
    // was fine; it is the file's content that is at fault, at offset 0.
    if (bytes.empty()) {
        return Error(ErrorCode::kDamagedPicture, "the file is empty", 0);
    }
    return Decode(bytes.data(), bytes.size(), picture);
}

Error EncodeRgb(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height, std::size_t stride, Palette palette,
                std::vector<std::uint8_t>& file) {
    return EncodeRgb(rgb, width, height, stride, StretchOptions(palette), file);
}

Error EncodeRgb(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height, std::size_t stride,
                const EncodeOptions& options, std::vector<std::uint8_t>& file) {
    // The constructor has no way to return an error, so faults in the size or the options come out
    // of AddRows. All rows go in with one call here; a caller that has them in pieces uses
    // RowEncoder directly.
    RowEncoder encoder(width, height, options);
    if (Error error = encoder.AddRows(rgb, stride, height)) {
        return error;
    }
    return encoder.Finish(file);
}

namespace {

// A BMP as bmp2pcp reads it, into the streaming encoder.
Error EncodeReferenceBmp(codecs::ByteSource& source, const EncodeOptions& options, std::vector<std::uint8_t>& file) {
    // The sink creates its encoder when the decoder announces the picture's size. Finish therefore
    // comes after the decoding, and only if that succeeded.
    EncodingSink sink(options);
    if (Error error = codecs::DecodeReferenceBmp(source, sink)) {
        return error;
    }
    return sink.Finish(file);
}

}  // namespace

Error EncodeBmp(const std::uint8_t* bmp, std::size_t size, Palette palette, std::vector<std::uint8_t>& file) {
    return EncodeBmp(bmp, size, StretchOptions(palette), file);
}

Error EncodeBmp(const std::uint8_t* bmp, std::size_t size, const EncodeOptions& options,
                std::vector<std::uint8_t>& file) {
    if (bmp == nullptr || size == 0) {
        return InvalidArgument(bmp == nullptr ? "no BMP bytes were given" : "the BMP data is empty");
    }
    // Checked before the decoder starts, so that wrong options are reported as such even when the
    // BMP is damaged too.
    if (Error error = CheckEncodeOptions(options)) {
        return error;
    }
    codecs::ByteSource source(bmp, size);
    return EncodeReferenceBmp(source, options, file);
}

Error EncodeBmpFile(const std::string& path, Palette palette, std::vector<std::uint8_t>& file) {
    return EncodeBmpFile(path, StretchOptions(palette), file);
}

Error EncodeBmpFile(const std::string& path, const EncodeOptions& options, std::vector<std::uint8_t>& file) {
    // Wrong options are reported before the file system is touched, even if the path does not
    // exist.
    if (Error error = CheckEncodeOptions(options)) {
        return error;
    }
    // Whatever opens is read, as bmp2pcp reads it: a folder, say, holds no
    // bytes and is not a BMP.
    std::FILE* input = OpenFile(path, "rb");
    // errno is read at once, since any later library call may change it.
    if (input == nullptr) {
        return Error(ErrorCode::kCannotRead, FileReadingText<FileReadingMessage::kCannotOpen>(std::strerror(errno)));
    }
    codecs::ByteSource source(input, true);
    return EncodeReferenceBmp(source, options, file);
}

Error WritePictureFile(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
    // A null pointer passes only together with a size of 0, which stands for an empty file.
    if (bytes == nullptr && size != 0) {
        return InvalidArgument("no bytes were given to write");
    }
    return WriteOutputFile(path, bytes, size);
}

std::string RenderTerminalPreview(const RgbPicture& picture) {
    // The renderer gets a bare pointer and trusts the two dimensions, so the vector must hold
    // exactly three bytes for each pixel. The size_t factor comes first so that the product is not
    // computed in 32 bits where size_t is wider. A mismatch gives an empty string.
    if (picture.pixels.size() != std::size_t{3} * picture.width * picture.height) {
        return std::string();
    }
    return RenderTerminalPreview(picture.pixels.data(), picture.width, picture.height);
}

// ---- The streaming encoder ----------------------------------------------------

class RowEncoder::State : public RowEncoding {
public:
    using RowEncoding::RowEncoding;
};

RowEncoder::RowEncoder(std::uint32_t width, std::uint32_t height, Palette palette)
    : state(std::make_unique<State>(width, height, StretchOptions(palette))) {}
RowEncoder::RowEncoder(std::uint32_t width, std::uint32_t height, const EncodeOptions& options)
    : state(std::make_unique<State>(width, height, options)) {}
// The destructor and the moves are defined after State because deleting a state needs its complete
// type. A move leaves the source without a state, which is why the methods below test for one
// before they use it.
RowEncoder::~RowEncoder() = default;
RowEncoder::RowEncoder(RowEncoder&&) noexcept = default;
RowEncoder& RowEncoder::operator=(RowEncoder&&) noexcept = default;

Error RowEncoder::AddRows(const std::uint8_t* rgb, std::size_t stride, std::uint32_t rows) {
    if (!state) {
        return InvalidArgument("the encoder was moved from");
    }
    return state->AddRows(rgb, stride, rows);
}

// This method cannot return an error. Without a state it names the given row itself, so a caller
// skips nothing and goes on to AddRows, which reports the moved-from encoder.
std::uint32_t RowEncoder::NextRowRead(std::uint32_t row) const { return state ? state->NextRowRead(row) : row; }

Error RowEncoder::SkipRows(std::uint32_t rows) {
    if (!state) {
        return InvalidArgument("the encoder was moved from");
    }
    return state->SkipRows(rows);
}

Error RowEncoder::Finish(std::vector<std::uint8_t>& file) {
    if (!state) {
        return InvalidArgument("the encoder was moved from");
    }
    return state->Finish(file);
}

// ---- Looking inside files -----------------------------------------------------

Error ReadPictureBytes(const std::string& path, std::vector<std::uint8_t>& bytes) {
    // Cleared first, so that a file that does not open leaves no bytes of an earlier call behind.
    bytes.clear();
    // Closes the file on every return below; a unique_ptr does not call its deleter for a null
    // pointer.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> input(OpenFile(path, "rb"), &std::fclose);
    if (input == nullptr) {
        return Error(ErrorCode::kCannotRead, FileReadingText<FileReadingMessage::kCannotOpen>(std::strerror(errno)));
    }
    // One byte more than the largest picture file. A longer file then shows by its size that it is
    // over the limit, while no more than this is read of it, however long it is.
    bytes.resize(picture_format::kLargestFileSize + 1);
    // A successful call does not reset errno, so an old value could pass for the reason of a read
    // error. If it is still 0 after a failure, EIO stands in for the reason.
    errno = 0;
    // Shrinks the vector to the bytes that were read; those at its front are kept.
    bytes.resize(ReadBlock(input.get(), bytes.data(), bytes.size()));
    if (std::ferror(input.get())) {
        const int reason = errno != 0 ? errno : EIO;
        bytes.clear();
        return Error(ErrorCode::kCannotRead, FileReadingText<FileReadingMessage::kCannotRead>(std::strerror(reason)));
    }
    return Error();
}

Error DescribePicture(const std::uint8_t* file, std::size_t size, PictureFacts& facts) {
    // Unlike in Decode, a null pointer with size 0 is let through, and the decoder judges the
    // empty input.
    if (file == nullptr && size != 0) {
        return InvalidArgument("no file bytes were given");
    }
    DecodedPicture picture;
    if (Error error = DecodePictureFile(file, size, picture)) {
        return error;
    }
    const StreamCounts& counts = picture.counts;
    // The values are matched to the fields by position alone, so their order must follow the
    // declaration of PictureFacts. Swapping two counts there would still compile and give wrong
    // facts. On a decoding fault `facts` is not touched.
    facts = PictureFacts{picture.fileSize,     picture.k,         picture.flagBytes,           counts.singles,
                         counts.runsOfTwo,     counts.pairReferences, counts.longRuns,          counts.reversedReferences,
                         counts.dictionaryEntriesUsed, CountDistinctColors(picture)};
    return Error();
}

std::string PictureFormatOf(const std::uint8_t* bytes, std::size_t size) {
    // An empty string is the answer both for no bytes and for a format that is not recognised.
    if (bytes == nullptr) {
        return std::string();
    }
    // Only the leading bytes are looked at, so a caller may pass a whole file or just its
    // beginning.
    const PictureFormat format = RecognisePicture(bytes, std::min(size, kPictureSignatureSize), true);
    return format == PictureFormat::kUnknown ? std::string() : PictureFormatName(format);
}

Error FormatPicture(const RgbPicture& picture, ImageFileFormat format, std::uint32_t scale,
                    std::vector<std::uint8_t>& file) {
    if (picture.width == 0 || picture.height == 0 ||
        picture.pixels.size() != std::size_t{3} * picture.width * picture.height) {
        return InvalidArgument("the picture has no pixels, or not as many as its size says");
    }
    if (scale == 0 || scale > kMaxImageFileScale) {
        return Error(ErrorCode::kInvalidArgument, "the scale is not from 1 to " + std::to_string(kMaxImageFileScale));
    }
    // Multiplied in 64 bits because the 32-bit product could wrap: a width of 2147483648 at scale
    // 2 gives 4294967296, one more than UINT32_MAX, and would become 0. Past this check the 32-bit
    // products below are exact.
    if (std::uint64_t{picture.width} * scale > UINT32_MAX || std::uint64_t{picture.height} * scale > UINT32_MAX) {
        return InvalidArgument("the picture is too large for a file of that scale");
    }
    // The choices below treat whatever is not PNG as BMP, so other values must be turned away
    // here.
    if (format != ImageFileFormat::kBmp && format != ImageFileFormat::kPng) {
        return InvalidArgument("unknown file format");
    }
    // Declared outside the branch because `pixels` may point into it until the file is formatted.
    // At scale 1 it stays empty and the picture's own pixels are used without a copy.
    std::vector<std::uint8_t> enlarged;
    const std::uint8_t* pixels = picture.pixels.data();
    if (scale > 1) {
        enlarged = EnlargeByRepeating(pixels, picture.width, picture.height, scale);
        pixels = enlarged.data();
    }
    const std::uint32_t width = picture.width * scale;
    const std::uint32_t height = picture.height * scale;
    file = format == ImageFileFormat::kPng ? FormatPng(pixels, width, height) : FormatBmp(pixels, width, height);
    // The writers report failure by an empty result, so the message follows from the format. By
    // then `file` has lost its earlier content.
    if (file.empty()) {
        return InvalidArgument(format == ImageFileFormat::kPng ? "the picture has more colours than a PNG palette holds"
                                                               : "the picture is too large for a BMP file");
    }
    return Error();
}

// ---- Previews that fit a terminal ----------------------------------------------

std::uint32_t PreviewColumnsToFit(std::uint32_t columns, std::uint32_t lines) {
    return FitPreview(picture_format::kWidth, picture_format::kHeight, columns, lines).columns;
}

std::string RenderTerminalPreview(const RgbPicture& picture, std::uint32_t columns) {
    // The size is checked before the resampling, which reads through a bare pointer. Zero columns,
    // or more than the limit, give an empty string like a malformed picture does.
    if (picture.width == 0 || picture.height == 0 ||
        picture.pixels.size() != std::size_t{3} * picture.width * picture.height || columns == 0 ||
        columns > kMaxPreviewColumns) {
        return std::string();
    }
    // At its own width the picture needs no resampling, so its pixels are rendered unchanged.
    if (columns == picture.width) {
        return RenderTerminalPreview(picture);
    }
    const PreviewSize size = PreviewSizeForColumns(picture.width, picture.height, columns);
    const std::vector<std::uint8_t> scaled =
        ResampleByAreaAverage(picture.pixels.data(), picture.width, picture.height, size.columns, size.pixelRows);
    // Must use the same size as the resampling, since that is what `scaled` holds.
    return RenderTerminalPreview(scaled.data(), size.columns, size.pixelRows);
}

#ifdef _WIN32
std::wstring WideFileName(const std::string& name) { return WideFromUtf8(name); }
std::string Utf8FileName(const std::wstring& name) { return NarrowFromWide(name); }
#endif

}  // namespace pcp
