#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <paircoded/paircoded.hpp>
#include <string>
#include <vector>

#include "codecs/bmp_decoder.h"
#include "codecs/byte_source.h"
#include "codecs/row_sink.h"
#include "driver/encoding_sink.h"
#include "fuzzing/conversion_checks.h"
#include "fuzzing/fuzz_input.h"
#include "fuzzing/fuzz_targets.h"
#include "image/picture_frame.h"
#include "paircode/picture_format.h"
#include "paircode/laid_out_picture.h"
#include "paircode/rgb555.h"
#include "quantize/best_picture_builder.h"
#include "support/bmp_builder.h"

using namespace pcp;

// The best method on small pictures, in three depths, each a deterministic
// share of the inputs chosen by a hash of all their bytes (a mutation draws
// afresh, so the shares stay what they are whatever the corpus comes to
// hold):
//   - every input: the front door's verdicts and refusals, which read the
//     picture into the method's area average, framed as its options say;
//   - one in kMethodShare: the method as the front door's encoder builds it
//     for those options, its search left out (palette, diffusion and the
//     file), about a millisecond under the fuzz build's sanitizers;
//   - one in kSearchShare, among those: the search too, through the front
//     door, which must give the method's own file. It costs tens of
//     milliseconds here whatever the picture's size, so it runs often
//     enough to keep its checks (about 150 times in CI's minute) without
//     holding the target below a thousand inputs a second.
//
// The first byte chooses what the rest is: a BMP file, which the best method
// must take and refuse as the reference method does, or a picture of up to
// 64 x 64 pixels with options, which must give one file however its rows
// come.
namespace fuzz_targets {
namespace {

// A BMP whose header claims more is left alone: the best method reads every
// pixel of it.
constexpr std::uint64_t kMostBmpPixels = 1u << 14;
constexpr std::uint32_t kMethodShare = 8;
constexpr std::uint32_t kSearchShare = 512;
static_assert(kSearchShare % kMethodShare == 0, "the inputs that run the search run the method first");

// How far an input goes, and which file of the front door's a picture that
// runs the search compares with the method's own for the whole picture.
enum class Depth { kVerdicts, kMethod, kSearch };

enum class SearchRoute { kRowsInBatches, kBmp };

// The best method as the front door's encoder runs it for valid `options`
// (the frame of the fit and gravity, pad's band word, the dither level over
// the method's own settings), with the search's passes given: 0 leaves the
// search out.
class BestMethodBuilder {
public:
    BestMethodBuilder(std::uint32_t width, std::uint32_t height, const EncodeOptions& options,
                      std::optional<std::uint32_t> passes)
        : builder(width, height,
                  FramePicture(width, height, picture_format::kWidth, picture_format::kHeight,
                               static_cast<FrameFit>(options.fit), static_cast<FrameGravity>(options.gravity)),
                  Rgb555(options.background[0], options.background[1], options.background[2]),
                  Settings(options, passes)) {}

    void AddRows(const std::uint8_t* rgb, std::size_t stride, std::uint32_t rows) {
        builder.AddRows(rgb, stride, rows);
    }

    std::vector<std::uint8_t> Finish() {
        const auto picture = std::make_unique<LaidOutPicture>();
        builder.Finish(*picture);
        std::vector<std::uint8_t> file(picture_format::kLargestFileSize);
        file.resize(WriteLaidOutPicture(*picture, file.data(), file.size()));
        return file;
    }

private:
    static BestPictureSettings Settings(const EncodeOptions& options, std::optional<std::uint32_t> passes) {
        BestPictureSettings settings = DefaultBestPictureSettings();
        settings.ditherLevel = static_cast<float>(options.dither) / 100.0f;
        if (passes) {
            settings.search.passes = *passes;
        }
        return settings;
    }

    static_assert(static_cast<int>(Fit::kStretch) == static_cast<int>(FrameFit::kStretch) &&
                  static_cast<int>(Fit::kCrop) == static_cast<int>(FrameFit::kCrop) &&
                  static_cast<int>(Fit::kPad) == static_cast<int>(FrameFit::kPad) &&
                  static_cast<int>(Gravity::kCentre) == static_cast<int>(FrameGravity::kCentre) &&
                  static_cast<int>(Gravity::kNorthWest) == static_cast<int>(FrameGravity::kNorthWest));
    BestPictureBuilder builder;
};

// Hands a decoder's rows to a BestMethodBuilder as the front door's encoder
// takes them: every row and column is read.
class BuilderSink final : public codecs::RowSink {
public:
    BuilderSink(const EncodeOptions& options, std::optional<std::uint32_t> passes)
        : options(options), passes(passes) {}

    Error Begin(std::uint32_t width, std::uint32_t height) override {
        builder.emplace(width, height, options, passes);
        return Error();
    }
    Error AddRows(const std::uint8_t* rgb, std::size_t stride, std::uint32_t rows) override {
        builder->AddRows(rgb, stride, rows);
        return Error();
    }
    std::vector<std::uint8_t> Finish() { return builder ? builder->Finish() : std::vector<std::uint8_t>(); }

private:
    EncodeOptions options;
    std::optional<std::uint32_t> passes;
    std::optional<BestMethodBuilder> builder;
};

// What a BMP read into the front door's encoder is refused for, if anything,
// before the encoder's work at the end.
Error BmpVerdict(const std::uint8_t* data, std::size_t size, Palette palette) {
    EncodeOptions options;
    options.palette = palette;
    options.fit = Fit::kStretch;
    if (size == 0) {
        std::vector<std::uint8_t> file;
        return EncodeBmp(data, size, options, file);
    }
    codecs::ByteSource source(data, size);
    EncodingSink sink(options);
    return codecs::DecodeReferenceBmp(source, sink);
}

std::string SameVerdict(const Error& best, const Error& reference) {
    if (best.Code() != reference.Code() || best.Detail() != reference.Detail()) {
        return "the best method says '" + best.Message() + "' where the reference method says '" +
               reference.Message() + "'";
    }
    return std::string();
}

std::string BmpFile(const std::uint8_t* data, std::size_t size, Depth depth) {
    if (ClaimedBmpPixels(data, size) > kMostBmpPixels) {
        return std::string();
    }
    const Error best = BmpVerdict(data, size, Palette::kBest);
    if (std::string differs = SameVerdict(best, BmpVerdict(data, size, Palette::kReference)); !differs.empty()) {
        return differs;
    }
    if (best) {
        return size == 0 ? std::string() : CheckRefusal(best, data, size);
    }
    if (depth == Depth::kVerdicts) {
        return std::string();
    }
    // Read as the front door reads it into the method, with the search or
    // without.
    EncodeOptions options;
    options.fit = Fit::kStretch;
    BuilderSink sink(options, depth == Depth::kSearch ? std::nullopt : std::optional<std::uint32_t>(0));
    codecs::ByteSource source(data, size);
    if (const Error error = codecs::DecodeReferenceBmp(source, sink)) {
        return "a BMP read a second time is refused: " + error.Message();
    }
    const std::vector<std::uint8_t> built = sink.Finish();
    if (std::string broken = CheckConversion(built, true); !broken.empty()) {
        return broken;
    }
    if (depth != Depth::kSearch) {
        return std::string();
    }
    std::vector<std::uint8_t> file;
    std::vector<std::uint8_t> referenceFile;
    const Error whole = EncodeBmp(data, size, Palette::kBest, file);
    if (std::string differs = SameVerdict(whole, EncodeBmp(data, size, Palette::kReference, referenceFile));
        !differs.empty()) {
        return differs;
    }
    if (whole) {
        return "a BMP is refused only at the end: " + whole.Message();
    }
    return file == built ? std::string() : "the front door's best method differs from the method built here";
}

// Bytes 1 to 4 choose the picture and the options: width and height (1 to
// 64), the fit and its gravity, and the dither level, where 101 to 127 are
// beyond the scale and must be refused; the rest are pixels, repeated as
// needed. The batches the rows come in follow from the dither byte too.
std::string Picture(const std::uint8_t* data, std::size_t size, Depth depth, SearchRoute route) {
    if (size < 6) {
        return std::string();
    }
    const std::uint32_t width = 1 + data[1] % 64;
    const std::uint32_t height = 1 + data[2] % 64;
    EncodeOptions options;
    options.fit = static_cast<Fit>(data[3] % 3);
    options.gravity = static_cast<Gravity>(data[3] / 3 % 9);
    options.dither = data[4] % 128;
    const std::uint8_t* pixels = data + 5;
    const std::size_t pixelBytes = size - 5;
    const std::size_t stride = 3 * std::size_t{width};
    std::vector<std::uint8_t> rgb(stride * height);
    for (std::size_t done = 0; done < rgb.size();) {
        const std::size_t part = std::min(pixelBytes, rgb.size() - done);
        std::memcpy(rgb.data() + done, pixels, part);
        done += part;
    }
    std::memcpy(options.background, rgb.data(), 3);

    // The front door takes the rows in batches into the method's area
    // average, or refuses the options as the reference method does, before
    // any work.
    const std::uint32_t batch = 1 + data[4] % 7;
    RowEncoder encoder(width, height, options);
    Error verdict;
    for (std::uint32_t y = 0; y < height && !verdict; y += batch) {
        verdict = encoder.AddRows(rgb.data() + stride * y, stride, std::min(batch, height - y));
    }
    if (options.dither > 100) {
        EncodeOptions reference = options;
        reference.palette = Palette::kReference;
        const Error referenceVerdict = RowEncoder(width, height, reference).AddRows(rgb.data(), stride, height);
        if (!verdict || verdict.Code() != ErrorCode::kInvalidArgument || verdict.Message() != referenceVerdict.Message()) {
            return "a dither level of " + std::to_string(options.dither) +
                   " is not refused as the reference method refuses it";
        }
        return std::string();
    }
    if (verdict) {
        return "a row batch is refused: " + verdict.Message();
    }
    if (depth == Depth::kVerdicts) {
        return std::string();
    }

    // The method with the search left out, the whole picture at once, in
    // batches, and as a BMP of the pixels (stored bottom row first) read as
    // the front door reads one: one file.
    const std::optional<std::uint32_t> noSearch(0);
    BestMethodBuilder whole(width, height, options, noSearch);
    whole.AddRows(rgb.data(), stride, height);
    const std::vector<std::uint8_t> file = whole.Finish();
    if (std::string broken = CheckConversion(file, true); !broken.empty()) {
        return broken;
    }
    BestMethodBuilder batched(width, height, options, noSearch);
    for (std::uint32_t y = 0; y < height; y += batch) {
        batched.AddRows(rgb.data() + stride * y, stride, std::min(batch, height - y));
    }
    if (batched.Finish() != file) {
        return "rows in batches encode otherwise than the whole picture";
    }
    testing_support::BmpBuilder bmp;
    bmp.width = width;
    bmp.height = static_cast<std::int32_t>(height);
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        bmp.pixels.push_back(ColorItem{rgb[i], rgb[i + 1], rgb[i + 2], 0, 0});
    }
    const std::vector<std::uint8_t> bytes = bmp.Build();
    BuilderSink fromBmp(options, noSearch);
    codecs::ByteSource source(bytes.data(), bytes.size());
    if (codecs::DecodeReferenceBmp(source, fromBmp) || fromBmp.Finish() != file) {
        return "a BMP of the pixels encodes otherwise than the pixels";
    }
    if (depth != Depth::kSearch) {
        return std::string();
    }

    // The search too, through the front door: the file of the rows in
    // batches or, for one such input in two, of the BMP of the pixels is
    // sound, and it is the method's own for the whole picture.
    std::vector<std::uint8_t> searched;
    const Error error = route == SearchRoute::kRowsInBatches ? encoder.Finish(searched)
                                                             : EncodeBmp(bytes.data(), bytes.size(), options, searched);
    if (error) {
        return "a picture is refused: " + error.Message();
    }
    if (std::string broken = CheckConversion(searched, true); !broken.empty()) {
        return broken;
    }
    BestMethodBuilder method(width, height, options, std::nullopt);
    method.AddRows(rgb.data(), stride, height);
    if (method.Finish() != searched) {
        return route == SearchRoute::kRowsInBatches ? "rows in batches encode otherwise than the whole picture"
                                                    : "a BMP of the pixels encodes otherwise than the pixels";
    }
    return std::string();
}

}  // namespace

std::string BestMethod(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return std::string();
    }
    const std::uint32_t hash = HashOfInput(data, size);
    const Depth depth = hash % kSearchShare == 0   ? Depth::kSearch
                        : hash % kMethodShare == 0 ? Depth::kMethod
                                                   : Depth::kVerdicts;
    const SearchRoute route = hash / kSearchShare % 2 == 0 ? SearchRoute::kRowsInBatches : SearchRoute::kBmp;
    return data[0] % 2 == 0 ? BmpFile(data + 1, size - 1, depth) : Picture(data, size, depth, route);
}

}  // namespace fuzz_targets
