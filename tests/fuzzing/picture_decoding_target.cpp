#include <algorithm>
#include <optional>
#include <paircoded/paircoded.hpp>
#include <string>
#include <vector>

#include "codecs/picture_decoding.h"
#include "fuzzing/fuzz_targets.h"

// Any bytes through the decoders of every format pcpconvert reads, as it
// reads a file: recognised by content, streamed to a sink that checks the
// order of the calls and hands the rows on to the streaming encoder.
namespace fuzz_targets {
namespace {

// Small limits keep every input quick, and keep a claimed size from being
// allocated beyond them.
pcp::codecs::DecodeOptions FuzzOptions() {
    pcp::codecs::DecodeOptions options;
    options.limits.maxPixels = std::uint64_t{1} << 22;
    options.limits.maxHeldBytes = std::uint64_t{1} << 26;
    return options;
}

class CheckingSink : public pcp::codecs::RowSink {
public:
    pcp::Error Begin(std::uint32_t newWidth, std::uint32_t newHeight) override {
        if (begun) {
            broken = "the size was given twice";
        } else if (newWidth == 0 || newHeight == 0) {
            broken = "a picture without pixels was begun";
        }
        begun = true;
        width = newWidth;
        height = newHeight;
        encoder.emplace(width, height, pcp::Palette::kReference);
        return pcp::Error();
    }
    pcp::Error AddRows(const std::uint8_t* rgb, std::size_t stride, std::uint32_t rows) override {
        if (!begun) {
            broken = "rows came before the size";
            return pcp::Error(pcp::ErrorCode::kInvalidArgument, broken);
        }
        if (rows > height - received || stride < std::size_t{width} * 3) {
            broken = "more rows came than the size says, or rows overlap";
            return pcp::Error(pcp::ErrorCode::kInvalidArgument, broken);
        }
        // Every byte of every row is read, for the sanitizers to check.
        unsigned sum = 0;
        for (std::uint32_t y = 0; y < rows; ++y) {
            for (std::size_t x = 0; x < std::size_t{width} * 3; ++x) {
                sum += rgb[y * stride + x];
            }
        }
        checksum += sum;
        received += rows;
        return encoder->AddRows(rgb, stride, rows);
    }

    std::string Check(const pcp::Error& error) {
        if (!broken.empty()) {
            return broken;
        }
        if (error) {
            return error.Message().empty() ? "a failure without a message" : std::string();
        }
        if (!begun || received != height) {
            return "a decoding succeeded without delivering every row";
        }
        std::vector<std::uint8_t> file;
        if (pcp::Error encoded = encoder->Finish(file)) {
            return "a decoded picture does not encode: " + encoded.Message();
        }
        pcp::RgbPicture picture;
        if (pcp::Decode(file.data(), file.size(), picture)) {
            return "the encoded picture does not decode";
        }
        return std::string();
    }

    std::uint32_t Width() const { return width; }
    std::uint32_t Height() const { return height; }

private:
    bool begun = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t received = 0;
    unsigned checksum = 0;
    std::string broken;
    std::optional<pcp::RowEncoder> encoder;
};

}  // namespace

std::string PictureDecoding(const std::uint8_t* data, std::size_t size) {
    pcp::codecs::ByteSource source(data, size);
    const pcp::PictureFormat format = pcp::codecs::PeekFormat(source);
    const pcp::codecs::DecodeOptions options = FuzzOptions();
    CheckingSink full;
    const pcp::Error fullError = pcp::codecs::DecodePicture(format, source, options, full);
    if (std::string broken = full.Check(fullError); !broken.empty()) {
        return broken;
    }
    if (format != pcp::PictureFormat::kJpeg || fullError) {
        return std::string();
    }
    // Reduced while decoding: never below the size asked for, unless the
    // picture itself is smaller, and never above the whole picture.
    pcp::codecs::ByteSource again(data, size);
    pcp::codecs::DecodeOptions reducing = options;
    reducing.reduceWidth = 40;
    reducing.reduceHeight = 20;
    CheckingSink reduced;
    const pcp::Error reducedError = pcp::codecs::DecodePicture(format, again, reducing, reduced);
    if (std::string broken = reduced.Check(reducedError); !broken.empty()) {
        return broken;
    }
    if (reducedError) {
        return "a picture decoded whole fails to decode reduced: " + reducedError.Message();
    }
    if (reduced.Width() > full.Width() || reduced.Height() > full.Height() ||
        reduced.Width() < std::min(full.Width(), reducing.reduceWidth) ||
        reduced.Height() < std::min(full.Height(), reducing.reduceHeight)) {
        return "the reduced picture is not between the size asked for and the whole picture";
    }
    return std::string();
}

}  // namespace fuzz_targets
