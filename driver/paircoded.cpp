// The C++ front door: every public entry point, over the library's stages.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <paircoded/paircoded.hpp>
#include <string>

#include "codecs/bmp_decoder.h"
#include "driver/encoding_sink.h"
#include "driver/row_encoding.h"
#include "image/picture_scaling.h"
#include "image/terminal_preview.h"
#include "paircode/picture_decoder.h"
#include "paircode/picture_format.h"
#include "paircode/rgb555.h"
#include "util/open_file.h"
#include "util/output_file.h"

namespace pcp {
namespace {

static_assert(kPictureWidth == picture_format::kWidth && kPictureHeight == picture_format::kHeight);
static_assert(kMaxPictureFileSize == picture_format::kLargestFileSize);

constexpr std::size_t kRgbPictureBytes = std::size_t{3} * picture_format::kPixels;

Error InvalidArgument(const char* message) { return Error(ErrorCode::kInvalidArgument, message); }

// What the functions without options do.
EncodeOptions StretchOptions(Palette palette) {
    EncodeOptions options;
    options.palette = palette;
    options.fit = Fit::kStretch;
    return options;
}

void WidenInto(const std::uint16_t* words, RgbPicture& picture) {
    picture.width = picture_format::kWidth;
    picture.height = picture_format::kHeight;
    picture.pixels.resize(kRgbPictureBytes);
    WidenRgb555Words(words, picture_format::kPixels, picture.pixels.data());
}

}  // namespace

const char* Version() { return PCP_VERSION_STRING; }

Error Decode(const std::uint8_t* file, std::size_t size, RgbPicture& picture) {
    if (file == nullptr || size == 0) {
        return InvalidArgument(file == nullptr ? "no file bytes were given" : "the file is empty");
    }
    std::uint16_t words[picture_format::kPixels];
    DecodeSummary summary;
    DecodeFaultText fault;
    if (!DecodePictureWords(file, size, picture_format::kWidth, picture_format::kHeight, words, summary, fault)) {
        return Error(ErrorCode::kDamagedPicture, fault.message, fault.offset);
    }
    WidenInto(words, picture);
    return Error();
}

Error ReadPictureFile(const std::string& path, RgbPicture& picture) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> input(OpenFile(path, "rb"), &std::fclose);
    if (input == nullptr) {
        return Error(ErrorCode::kCannotRead, std::string("cannot open the file: ") + std::strerror(errno));
    }
    // One byte more than the largest picture tells that a file is too long.
    std::uint8_t bytes[picture_format::kLargestFileSize + 1];
    const std::size_t size = std::fread(bytes, 1, sizeof bytes, input.get());
    if (std::ferror(input.get())) {
        return Error(ErrorCode::kCannotRead, "cannot read the file");
    }
    if (size == 0) {
        return Error(ErrorCode::kDamagedPicture, "the file is empty", 0);
    }
    return Decode(bytes, size, picture);
}

Error EncodeRgb(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height, std::size_t stride, Palette palette,
                std::vector<std::uint8_t>& file) {
    return EncodeRgb(rgb, width, height, stride, StretchOptions(palette), file);
}

Error EncodeRgb(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height, std::size_t stride,
                const EncodeOptions& options, std::vector<std::uint8_t>& file) {
    RowEncoder encoder(width, height, options);
    if (Error error = encoder.AddRows(rgb, stride, height)) {
        return error;
    }
    return encoder.Finish(file);
}

namespace {

// A BMP as bmp2pcp reads it, into the streaming encoder.
Error EncodeReferenceBmp(codecs::ByteSource& source, const EncodeOptions& options, std::vector<std::uint8_t>& file) {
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
    if (Error error = CheckEncodeOptions(options)) {
        return error;
    }
    // Whatever opens is read, as bmp2pcp reads it: a folder, say, holds no
    // bytes and is not a BMP.
    std::FILE* input = OpenFile(path, "rb");
    if (input == nullptr) {
        return Error(ErrorCode::kCannotRead, std::string("cannot open the file: ") + std::strerror(errno));
    }
    codecs::ByteSource source(input, true);
    return EncodeReferenceBmp(source, options, file);
}

Error WritePictureFile(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
    if (bytes == nullptr && size != 0) {
        return InvalidArgument("no bytes were given to write");
    }
    return WriteOutputFile(path, bytes, size);
}

std::string RenderTerminalPreview(const RgbPicture& picture) {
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
RowEncoder::~RowEncoder() = default;
RowEncoder::RowEncoder(RowEncoder&&) noexcept = default;
RowEncoder& RowEncoder::operator=(RowEncoder&&) noexcept = default;

Error RowEncoder::AddRows(const std::uint8_t* rgb, std::size_t stride, std::uint32_t rows) {
    if (!state) {
        return InvalidArgument("the encoder was moved from");
    }
    return state->AddRows(rgb, stride, rows);
}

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

// ---- Previews that fit a terminal ----------------------------------------------

namespace {

constexpr std::uint32_t kMostPreviewColumns = 400;

}  // namespace

std::uint32_t PreviewColumnsToFit(std::uint32_t columns, std::uint32_t lines) {
    return FitPreview(picture_format::kWidth, picture_format::kHeight, columns, lines).columns;
}

std::string RenderTerminalPreview(const RgbPicture& picture, std::uint32_t columns) {
    if (picture.width == 0 || picture.height == 0 ||
        picture.pixels.size() != std::size_t{3} * picture.width * picture.height || columns == 0 ||
        columns > kMostPreviewColumns) {
        return std::string();
    }
    if (columns == picture.width) {
        return RenderTerminalPreview(picture);
    }
    const PreviewSize size = PreviewSizeForColumns(picture.width, picture.height, columns);
    const std::vector<std::uint8_t> scaled =
        ResampleByAreaAverage(picture.pixels.data(), picture.width, picture.height, size.columns, size.pixelRows);
    return RenderTerminalPreview(scaled.data(), size.columns, size.pixelRows);
}

}  // namespace pcp
