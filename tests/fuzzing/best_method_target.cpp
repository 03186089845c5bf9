#include <algorithm>
#include <cstring>
#include <paircoded/paircoded.hpp>
#include <string>
#include <vector>

#include "fuzzing/conversion_checks.h"
#include "fuzzing/fuzz_targets.h"
#include "support/bmp_builder.h"

using namespace pcp;

// The best method on small pictures: its search costs milliseconds a
// picture whatever the picture's size, so it has a target of its own, apart
// from the reference method's fast ones. The first byte chooses what the
// rest is: a BMP file, which the best method must take and refuse as the
// reference method does, or a picture of up to 64 x 64 pixels with options,
// which must give one file however its rows come.
namespace fuzz_targets {
namespace {

// A BMP whose header claims more is left alone: the best method reads every
// pixel of it.
constexpr std::uint64_t kMostBmpPixels = 1u << 14;

std::string BmpFile(const std::uint8_t* data, std::size_t size) {
    if (ClaimedBmpPixels(data, size) > kMostBmpPixels) {
        return std::string();
    }
    std::vector<std::uint8_t> file;
    const Error reference = EncodeBmp(data, size, Palette::kReference, file);
    const Error best = EncodeBmp(data, size, Palette::kBest, file);
    if (best.Code() != reference.Code() || best.Detail() != reference.Detail()) {
        return "the best method says '" + best.Message() + "' where the reference method says '" +
               reference.Message() + "'";
    }
    if (best) {
        return size == 0 ? std::string() : CheckRefusal(best, data, size);
    }
    return CheckConversion(file, true);
}

// Bytes 1 to 4 choose the picture: width and height (1 to 64), the fit, its
// gravity and the dither level; the rest are pixels, repeated as needed.
std::string Picture(const std::uint8_t* data, std::size_t size) {
    if (size < 6) {
        return std::string();
    }
    const std::uint32_t width = 1 + data[1] % 64;
    const std::uint32_t height = 1 + data[2] % 64;
    EncodeOptions options;
    options.fit = static_cast<Fit>(data[3] % 3);
    options.gravity = static_cast<Gravity>(data[3] / 3 % 9);
    options.dither = data[4] % 101;
    const std::uint8_t* pixels = data + 5;
    const std::size_t pixelBytes = size - 5;
    std::vector<std::uint8_t> rgb(std::size_t{3} * width * height);
    for (std::size_t done = 0; done < rgb.size();) {
        const std::size_t part = std::min(pixelBytes, rgb.size() - done);
        std::memcpy(rgb.data() + done, pixels, part);
        done += part;
    }
    std::memcpy(options.background, rgb.data(), 3);

    std::vector<std::uint8_t> file;
    if (const Error error = EncodeRgb(rgb.data(), width, height, 3 * std::size_t{width}, options, file)) {
        return "a picture is refused: " + error.Message();
    }
    if (std::string broken = CheckConversion(file, true); !broken.empty()) {
        return broken;
    }
    // Rows in batches of any size give the same file as the whole picture.
    RowEncoder encoder(width, height, options);
    const std::uint32_t batch = 1 + data[4] % 7;
    for (std::uint32_t y = 0; y < height; y += batch) {
        if (encoder.AddRows(rgb.data() + std::size_t{3} * width * y, 3 * std::size_t{width},
                            std::min(batch, height - y))) {
            return "a row batch is refused";
        }
    }
    std::vector<std::uint8_t> streamed;
    if (encoder.Finish(streamed) || streamed != file) {
        return "rows in batches encode otherwise than the whole picture";
    }
    // A BMP of the pixels, stored bottom row first, gives the same file.
    testing_support::BmpBuilder bmp;
    bmp.width = width;
    bmp.height = static_cast<std::int32_t>(height);
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        bmp.pixels.push_back(ColorItem{rgb[i], rgb[i + 1], rgb[i + 2], 0, 0});
    }
    const std::vector<std::uint8_t> bytes = bmp.Build();
    std::vector<std::uint8_t> fromBmp;
    if (EncodeBmp(bytes.data(), bytes.size(), options, fromBmp) || fromBmp != file) {
        return "a BMP of the pixels encodes otherwise than the pixels";
    }
    return std::string();
}

}  // namespace

std::string BestMethod(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return std::string();
    }
    return data[0] % 2 == 0 ? BmpFile(data + 1, size - 1) : Picture(data, size);
}

}  // namespace fuzz_targets
