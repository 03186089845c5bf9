#include <algorithm>
#include <cstdio>
#include <functional>
#include <paircoded/paircoded.hpp>
#include <string>
#include <vector>

#include "codecs/bmp_decoder.h"
#include "codecs/byte_source.h"
#include "driver/encoding_sink.h"
#include "fuzzing/conversion_checks.h"
#include "fuzzing/fuzz_targets.h"
#include "support/collecting_sink.h"
#include "support/in_process_conversion.h"

using namespace pcp;

// bmp2pcp's BMP reading every way the bytes can come (memory, a stream that
// seeks, a pipe, a file read at positions), sampled for the reference
// method's scaling and, for pictures small enough, whole: every way must
// judge the file alike and give the same picture, and the sampled encoding
// must equal the whole picture's resampling. The slow target, by design.
namespace fuzz_targets {
namespace {

// A whole read holds the picture; beyond this only the sampled reading runs.
constexpr std::uint64_t kMaxWholeReadPixels = 1u << 16;

enum class Input { kMemory, kSeekable, kPipe, kFile };

// Runs `read` over the bytes as `input` gives them.
template <typename Read>
auto Through(const std::uint8_t* data, std::size_t size, Input input, Read read) {
    if (input == Input::kMemory) {
        codecs::ByteSource source(data, size);
        return read(source);
    }
    std::FILE* stream = input == Input::kFile ? testing_support::OpenFileStream(data, size)
                                              : testing_support::OpenByteStream(data, size, input == Input::kSeekable);
    codecs::ByteSource source(stream, true);
    return read(source);
}

struct Outcome {
    ErrorCode code = ErrorCode::kNone;
    ErrorDetail detail = ErrorDetail::kNone;
    std::vector<std::uint8_t> file;
    bool operator==(const Outcome&) const = default;
};

Outcome Encoded(codecs::ByteSource& source, const EncodeOptions& options) {
    EncodingSink sink(options);
    Error error = codecs::DecodeReferenceBmp(source, sink);
    Outcome outcome;
    if (!error) {
        error = sink.Finish(outcome.file);
    }
    outcome.code = error.Code();
    outcome.detail = error.Detail();
    return outcome;
}

// Fuzz inputs are far shorter than the pieces rows are read in. The last
// reserved header byte, which the reading skips, stretches the file by that
// many 4 KiB blocks of its own pixel bytes, so that pieces end, and skips
// over a pipe come into play.
std::vector<std::uint8_t> StretchedFile(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> file(data, data + size);
    const std::size_t blocks = size > 9 ? data[9] : 0;
    const std::size_t start = std::min<std::size_t>(size, 54);
    for (std::size_t i = 0; i < blocks * 4096; ++i) {
        file.push_back(size > start ? data[start + i % (size - start)] : 0x80);
    }
    return file;
}

// The fit taken from the reserved header bytes, which the reading skips, so
// that the fuzzer explores frames without breaking files.
EncodeOptions FitOf(const std::uint8_t* data, std::size_t size) {
    EncodeOptions options;
    options.palette = Palette::kReference;
    const std::uint8_t choice = size > 6 ? data[6] : 0;
    options.fit = static_cast<Fit>(choice % 3);
    options.gravity = static_cast<Gravity>(choice / 3 % 9);
    options.background[0] = size > 7 ? data[7] : 0;
    return options;
}

}  // namespace

std::string BmpReading(const std::uint8_t* fuzzData, std::size_t fuzzSize) {
    const std::vector<std::uint8_t> bytes = StretchedFile(fuzzData, fuzzSize);
    const std::uint8_t* data = bytes.data();
    const std::size_t size = bytes.size();

    EncodeOptions stretch;
    stretch.palette = Palette::kReference;
    stretch.fit = Fit::kStretch;
    const EncodeOptions framed = FitOf(data, size);
    std::vector<Outcome> outcomes;
    for (const EncodeOptions& options : {stretch, framed}) {
        const Outcome file =
            Through(data, size, Input::kFile, [&](codecs::ByteSource& source) { return Encoded(source, options); });
        for (const Input input : {Input::kMemory, Input::kSeekable, Input::kPipe}) {
            const Outcome other =
                Through(data, size, input, [&](codecs::ByteSource& source) { return Encoded(source, options); });
            if (!(other == file)) {
                return "a file read at positions and input " + std::to_string(static_cast<int>(input)) +
                       " of the same bytes are encoded differently";
            }
        }
        outcomes.push_back(file);
    }
    if ((outcomes[0].code == ErrorCode::kNone) != (outcomes[1].code == ErrorCode::kNone)) {
        return "the reading's verdict depends on the fit";
    }
    if (ClaimedBmpPixels(data, size) > kMaxWholeReadPixels) {
        return std::string();
    }

    const auto readWhole = [](codecs::ByteSource& source) {
        testing_support::CollectingSink sink;
        const Error error = codecs::DecodeReferenceBmp(source, sink);
        return std::pair(error ? error.Code() : (sink.Complete() ? ErrorCode::kNone : ErrorCode::kInternal),
                         sink.Picture());
    };
    const auto whole = Through(data, size, Input::kPipe, readWhole);
    for (const Input input : {Input::kMemory, Input::kFile}) {
        if (Through(data, size, input, readWhole) != whole) {
            return "a whole read gives a pipe and input " + std::to_string(static_cast<int>(input)) +
                   " of the same bytes different pictures";
        }
    }
    if (whole.first != outcomes[0].code) {
        return "the whole and the sampled reading judge the file differently";
    }
    if (whole.first != ErrorCode::kNone) {
        return std::string();
    }
    TrueColorImage picture(whole.second.width, whole.second.height, ColorItem{0, 0, 0, 0, 0});
    for (std::uint32_t i = 0; i < picture.PixelCount(); ++i) {
        const std::uint8_t* rgb = whole.second.rgb.data() + 3 * std::size_t{i};
        *picture.Pixel(i) = ColorItem{rgb[0], rgb[1], rgb[2], 0, 0};
    }
    if (testing_support::ConvertWholePicture(picture, stretch).file != outcomes[0].file) {
        return "the sampled encoding differs from the whole picture's, stretched";
    }
    if (testing_support::ConvertWholePicture(picture, framed).file != outcomes[1].file) {
        return "the sampled encoding differs from the whole picture's, framed";
    }
    return std::string();
}

}  // namespace fuzz_targets
