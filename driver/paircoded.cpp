// The C++ front door: every public entry point, over the library's stages.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <paircoded/paircoded.hpp>
#include <string>

#include "driver/bmp_reader.h"
#include "driver/conversion_sequence.h"
#include "image/picture_scaling.h"
#include "image/picture_frame.h"
#include "image/resample_sample.h"
#include "image/terminal_preview.h"
#include "paircode/indexed_picture.h"
#include "paircode/pair_entry_words.h"
#include "paircode/picture_decoder.h"
#include "paircode/picture_format.h"
#include "paircode/rgb555.h"
#include "quantize/best_picture_builder.h"
#include "util/fault_report.h"
#include "util/open_file.h"
#include "util/output_file.h"

namespace pcp {
namespace {

static_assert(kPictureWidth == picture_format::kWidth && kPictureHeight == picture_format::kHeight);
static_assert(kMaxPictureFileSize == picture_format::kLargestFileSize);

constexpr std::size_t kRgbPictureBytes = std::size_t{3} * picture_format::kPixels;

Error InvalidArgument(const char* message) { return Error(ErrorCode::kInvalidArgument, message); }

bool KnownPalette(Palette palette) { return palette == Palette::kReference || palette == Palette::kBest; }

// The options as the library's stages take them, or the reason they cannot be.
struct Shape {
    FrameFit fit = FrameFit::kStretch;
    FrameGravity gravity = FrameGravity::kCentre;
    // The background at the format's depth: the band word, and the colour a
    // viewer shows for it.
    std::uint16_t bandWord = 0;
    ColorItem background{0, 0, 0, 0, 0};
    // The best method's settings, its diffusion level among them.
    BestPictureSettings best = DefaultBestPictureSettings();

    PictureFrame Frame(std::uint32_t width, std::uint32_t height) const {
        return FramePicture(width, height, picture_format::kWidth, picture_format::kHeight, fit, gravity);
    }
};

Shape StretchShape() { return Shape(); }

// What the functions without options do.
EncodeOptions StretchOptions(Palette palette) {
    EncodeOptions options;
    options.palette = palette;
    options.fit = Fit::kStretch;
    return options;
}

Error ShapeOf(const EncodeOptions& options, Shape& shape) {
    if (!KnownPalette(options.palette)) {
        return InvalidArgument("unknown palette method");
    }
    if (options.dither < 0 || options.dither > 100) {
        return InvalidArgument("the dither level is not from 0 to 100");
    }
    shape.best.ditherLevel = static_cast<float>(options.dither) / 100.0f;
    switch (options.fit) {
        case Fit::kStretch:
            shape.fit = FrameFit::kStretch;
            break;
        case Fit::kCrop:
            shape.fit = FrameFit::kCrop;
            break;
        case Fit::kPad:
            shape.fit = FrameFit::kPad;
            break;
        default:
            return InvalidArgument("unknown fit");
    }
    static_assert(static_cast<int>(Gravity::kEast) == static_cast<int>(FrameGravity::kEast) &&
                  static_cast<int>(Gravity::kNorthWest) == static_cast<int>(FrameGravity::kNorthWest));
    const int gravity = static_cast<int>(options.gravity);
    if (gravity < static_cast<int>(Gravity::kCentre) || gravity > static_cast<int>(Gravity::kNorthWest)) {
        return InvalidArgument("unknown gravity");
    }
    shape.gravity = static_cast<FrameGravity>(gravity);
    shape.bandWord = Rgb555(options.background[0], options.background[1], options.background[2]);
    const Rgb8 shown = WidenRgb555(shape.bandWord);
    shape.background = ColorItem{shown.r, shown.g, shown.b, 0, 0};
    return Error();
}

// Widest picture the best method takes: its sums then need about 50 MB.
constexpr std::uint32_t kMaxBestWidth = 1u << 20;

Error BestTooWide() {
    return Error(ErrorCode::kTooLarge,
                 "pictures wider than " + std::to_string(kMaxBestWidth) + " pixels are beyond the best palette method");
}

Error NotPairCoded() {
    return Error(ErrorCode::kInternal, std::string("the picture could not be pair-coded; ") + kReportThisFault);
}

Error EncodeBestPicture(BestPictureBuilder& builder, std::vector<std::uint8_t>& file) {
    const auto indexed = std::make_unique<IndexedPicture>();
    const auto pairWords = std::make_unique<PairEntryWords>();
    builder.Finish(*indexed, *pairWords);
    file.resize(picture_format::kLargestFileSize);
    const std::size_t size = WriteIndexedPictureWithPairWords(*indexed, *pairWords, file.data(), file.size());
    if (size == 0) {
        file.clear();
        return NotPairCoded();
    }
    file.resize(size);
    return Error();
}

Error FromBmpRefusal(const BmpReadResult& result, const char* inputName) {
    const std::string message = DescribeBmpRefusal(result, inputName);
    const std::size_t offset = BmpRefusalOffset(result.refusal);
    switch (result.refusal) {
        case BmpRefusal::kTooLarge:
            return Error(ErrorCode::kTooLarge, message, offset);
        case BmpRefusal::kOutOfMemory:
            return Error(ErrorCode::kOutOfMemory, message);
        default:
            return Error(ErrorCode::kUnsupportedBmp, message, offset);
    }
}

// The reference method's stages after resampling, into the file's bytes.
Error ConvertResampledPicture(const TrueColorImage& picture, std::vector<std::uint8_t>& file) {
    const auto converter = std::make_unique<PictureConverter>();
    if (!converter->ConvertResampled(picture)) {
        return NotPairCoded();
    }
    file.assign(converter->FileData(), converter->FileData() + converter->FileSize());
    return Error();
}

// The same for a framed picture: `content` fills the frame's content
// rectangle, bands of the background the rest.
Error ConvertFramedPicture(const TrueColorImage& content, const PictureFrame& frame, const Shape& shape,
                           std::vector<std::uint8_t>& file) {
    if (!frame.HasBands(picture_format::kWidth, picture_format::kHeight)) {
        return ConvertResampledPicture(content, file);
    }
    const auto converter = std::make_unique<PictureConverter>();
    if (!converter->ConvertFramed(content, frame.content, shape.background)) {
        return NotPairCoded();
    }
    file.assign(converter->FileData(), converter->FileData() + converter->FileSize());
    return Error();
}

Error ConvertBmpFramed(const BmpReadResult& read, const TrueColorImage& content, const PictureFrame& frame,
                       const Shape& shape, const char* inputName, std::vector<std::uint8_t>& file) {
    if (!read.Succeeded()) {
        return FromBmpRefusal(read, inputName);
    }
    return ConvertFramedPicture(content, frame, shape, file);
}

// The best method over a BMP file's rows, read as the file stores them.
class BestBmpEncoder final : public BmpRowSink {
public:
    explicit BestBmpEncoder(const Shape& shape) : shape(shape) {}

    bool Start(std::uint32_t width, std::uint32_t height, bool bottomRowFirst) override {
        if (width > kMaxBestWidth) {
            error = BestTooWide();
            return false;
        }
        builder.emplace(
            width, height, shape.Frame(width, height), shape.bandWord, shape.best,
            bottomRowFirst ? BestPictureBuilder::RowOrder::kBottomFirst : BestPictureBuilder::RowOrder::kTopFirst);
        return true;
    }

    void TakeRows(const std::uint8_t* rgb, std::size_t stride, std::uint32_t count) override {
        builder->AddRows(rgb, stride, count);
    }

    Error Finish(const BmpReadResult& read, const char* inputName, std::vector<std::uint8_t>& file) {
        if (!read.Succeeded()) {
            return FromBmpRefusal(read, inputName);
        }
        return error ? error : EncodeBestPicture(*builder, file);
    }

private:
    Shape shape;
    std::optional<BestPictureBuilder> builder;
    Error error;
};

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
        return Error(ErrorCode::kCannotRead, path + ": cannot open the file: " + std::strerror(errno));
    }
    // One byte more than the largest picture tells that a file is too long.
    std::uint8_t bytes[picture_format::kLargestFileSize + 1];
    const std::size_t size = std::fread(bytes, 1, sizeof bytes, input.get());
    if (std::ferror(input.get())) {
        return Error(ErrorCode::kCannotRead, path + ": cannot read the file");
    }
    if (size == 0) {
        return Error(ErrorCode::kDamagedPicture, path + ": the file is empty", 0);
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

Error EncodeBmpBytes(const std::uint8_t* bmp, std::size_t size, Palette palette, const Shape& shape,
                     std::vector<std::uint8_t>& file) {
    if (bmp == nullptr || size == 0) {
        return InvalidArgument(bmp == nullptr ? "no BMP bytes were given" : "the BMP data is empty");
    }
    if (palette == Palette::kBest) {
        BestBmpEncoder encoder(shape);
        return encoder.Finish(ReadBmpRows(bmp, size, encoder), nullptr, file);
    }
    TrueColorImage content;
    PictureFrame frame;
    const BmpReadResult read = ReadBmpFramed(bmp, size, picture_format::kWidth, picture_format::kHeight, shape.fit,
                                             shape.gravity, content, frame);
    return ConvertBmpFramed(read, content, frame, shape, nullptr, file);
}

Error EncodeNamedBmp(const std::string& path, Palette palette, const Shape& shape, std::vector<std::uint8_t>& file) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> input(OpenFile(path, "rb"), &std::fclose);
    if (input == nullptr) {
        return Error(ErrorCode::kCannotRead, "Error reading input file '" + path + "'");
    }
    if (palette == Palette::kBest) {
        BestBmpEncoder encoder(shape);
        return encoder.Finish(ReadBmpRows(input.get(), encoder), path.c_str(), file);
    }
    // Only the source pixels that the resampling to 100 x 50 reads are
    // loaded; the result is the same as loading all and resampling.
    TrueColorImage content;
    PictureFrame frame;
    const BmpReadResult read = ReadBmpFramed(input.get(), picture_format::kWidth, picture_format::kHeight, shape.fit,
                                             shape.gravity, content, frame);
    return ConvertBmpFramed(read, content, frame, shape, path.c_str(), file);
}

}  // namespace

Error EncodeBmp(const std::uint8_t* bmp, std::size_t size, Palette palette, std::vector<std::uint8_t>& file) {
    if (bmp != nullptr && size != 0 && !KnownPalette(palette)) {
        return InvalidArgument("unknown palette method");
    }
    return EncodeBmpBytes(bmp, size, palette, StretchShape(), file);
}

Error EncodeBmp(const std::uint8_t* bmp, std::size_t size, const EncodeOptions& options,
                std::vector<std::uint8_t>& file) {
    Shape shape;
    if (bmp != nullptr && size != 0) {
        if (Error error = ShapeOf(options, shape)) {
            return error;
        }
    }
    return EncodeBmpBytes(bmp, size, options.palette, shape, file);
}

Error EncodeBmpFile(const std::string& path, Palette palette, std::vector<std::uint8_t>& file) {
    if (!KnownPalette(palette)) {
        return InvalidArgument("unknown palette method");
    }
    return EncodeNamedBmp(path, palette, StretchShape(), file);
}

Error EncodeBmpFile(const std::string& path, const EncodeOptions& options, std::vector<std::uint8_t>& file) {
    Shape shape;
    if (Error error = ShapeOf(options, shape)) {
        return error;
    }
    return EncodeNamedBmp(path, options.palette, shape, file);
}

Error WritePictureFile(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
    if (bytes == nullptr && size != 0) {
        return InvalidArgument("no bytes were given to write");
    }
    const OutputStatus written = WriteOutputFile(path, bytes, size);
    if (written.Succeeded()) {
        return Error();
    }
    const std::string cause = DescribeOutputFailure(written);
    return Error(written.FailedToCreate() ? ErrorCode::kCannotCreate : ErrorCode::kCannotWrite,
                 path.empty() ? cause : path + ": " + cause);
}

std::string RenderTerminalPreview(const RgbPicture& picture) {
    if (picture.pixels.size() != std::size_t{3} * picture.width * picture.height) {
        return std::string();
    }
    return RenderTerminalPreview(picture.pixels.data(), picture.width, picture.height);
}

// ---- The streaming encoder ----------------------------------------------------

class RowEncoder::State {
public:
    State(std::uint32_t width, std::uint32_t height, const EncodeOptions& options) : width(width), height(height) {
        if (width == 0 || height == 0) {
            error = InvalidArgument("the picture has no pixels");
            return;
        }
        error = ShapeOf(options, shape);
        if (error) {
            return;
        }
        frame = shape.Frame(width, height);
        if (options.palette == Palette::kBest) {
            // The best method keeps sums per source column.
            if (width > kMaxBestWidth) {
                error = BestTooWide();
            } else {
                best.emplace(width, height, frame, shape.bandWord, shape.best);
            }
        } else if (!sample.Plan(frame.window, frame.content.width, frame.content.height)) {
            error = Error(ErrorCode::kOutOfMemory, "not enough memory to encode the picture");
        }
    }

    Error AddRows(const std::uint8_t* rgb, std::size_t stride, std::uint32_t rows) {
        if (error) {
            return error;
        }
        if (rows == 0) {
            return Error();
        }
        if (rgb == nullptr) {
            return Fail(InvalidArgument("no pixels were given"));
        }
        if (stride / 3 < width) {
            return Fail(InvalidArgument("the row stride is shorter than a row of pixels"));
        }
        if (rows > height - received) {
            return Fail(InvalidArgument("more rows were given than the picture has"));
        }
        if (best) {
            best->AddRows(rgb, stride, rows);
        } else {
            // Only kept rows are read, and of them only the kept columns.
            for (std::uint32_t i = 0; i < rows && nextKeptSlot < sample.RowCount(); ++i) {
                const std::uint32_t y = received + i;
                if (y == sample.RowAt(nextKeptSlot)) {
                    sample.TakeRow(y, rgb + i * stride, 0, 1, 2);
                    ++nextKeptSlot;
                }
            }
        }
        received += rows;
        return Error();
    }

    Error Finish(std::vector<std::uint8_t>& file) {
        if (error) {
            return error;
        }
        if (finished) {
            return InvalidArgument("the encoder has already finished its picture");
        }
        if (received != height) {
            return InvalidArgument("the picture is incomplete: fewer rows were given than it has");
        }
        finished = true;
        if (best) {
            return EncodeBestPicture(*best, file);
        }
        TrueColorImage content;
        if (!content.CreateForOverwrite(frame.content.width, frame.content.height)) {
            return Error(ErrorCode::kOutOfMemory, "not enough memory to encode the picture");
        }
        sample.ResampleInto(content.Pixel(0));
        return ConvertFramedPicture(content, frame, shape, file);
    }

private:
    Error Fail(Error failure) {
        error = failure;
        return failure;
    }

    std::uint32_t width;
    std::uint32_t height;
    Error error;
    Shape shape;
    PictureFrame frame;
    std::uint32_t received = 0;
    bool finished = false;
    // One of the two methods' state.
    ResampleSample sample;
    std::uint32_t nextKeptSlot = 0;
    std::optional<BestPictureBuilder> best;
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
