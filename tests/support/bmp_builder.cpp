#include "support/bmp_builder.h"

#include "codecs/bmp_format.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

using namespace pcp;

namespace testing_support {

std::vector<std::uint8_t> BmpBuilder::Build() const {
    namespace bmp = pcp::bmp_format;
    // Negating in 64 bits keeps the lowest height from overflowing: -2147483648 gives 2147483648
    // rows.
    const std::uint32_t rows = height < 0 ? static_cast<std::uint32_t>(-static_cast<std::int64_t>(height))
                                          : static_cast<std::uint32_t>(height);
    // BMP rows are padded to a multiple of 4 bytes: width 5 has 15 colour bytes and needs 1 more.
    const std::uint32_t padding = static_cast<std::uint32_t>(bmp::RowBytes(width) - 3ull * width);
    bmp::Headers headers;
    headers.pixelOffset = dataOffset;
    headers.infoSize = headerSize;
    headers.width = width;
    headers.height = static_cast<std::uint32_t>(height);
    headers.planes = planes;
    headers.bitsPerPixel = bitsPerPixel;
    headers.compression = compression;
    std::vector<std::uint8_t> out;
    // Pixels go out only if their number fits the size. Otherwise the file ends after the gap, so
    // a test can claim a huge size without the memory for it.
    const bool withPixels = pixels.size() == static_cast<std::size_t>(width) * rows;
    out.reserve(bmp::kHeadersSize + gap.size() + (withPixels ? static_cast<std::size_t>(bmp::RowBytes(width)) * rows : 0));
    out.resize(bmp::kHeadersSize);
    bmp::WriteHeaders(headers, out.data());
    out.insert(out.end(), gap.begin(), gap.end());
    if (withPixels) {
        for (std::uint32_t fileRow = 0; fileRow < rows; ++fileRow) {
            // A bottom-up file starts with the last picture row: of 3 rows, file row 0 is picture
            // row 2.
            const std::uint32_t y = height < 0 ? fileRow : rows - 1 - fileRow;
            for (std::uint32_t x = 0; x < width; ++x) {
                const pcp::ColorItem& p = pixels[static_cast<std::size_t>(y) * width + x];
                out.push_back(p.b);
                out.push_back(p.g);
                out.push_back(p.r);
            }
            out.insert(out.end(), padding, 0);
        }
    }
    return out;
}

void BmpBuilder::FillRandomPixels(std::mt19937& random, std::uint32_t whiteOneIn) {
    const std::uint32_t rows = height < 0 ? static_cast<std::uint32_t>(-static_cast<std::int64_t>(height))
                                          : static_cast<std::uint32_t>(height);
    pixels.clear();
    for (std::uint64_t i = 0; i < std::uint64_t{width} * rows; ++i) {
        const std::uint32_t bits = random();
        // `whiteOneIn` must not be 0, and 1 makes every pixel white. The share of white holds on
        // average, not exactly.
        pixels.push_back(bits % whiteOneIn == 0 ? pcp::ColorItem{255, 255, 255, 0, 0}
                                                : pcp::ColorItem{static_cast<std::uint8_t>(bits),
                                                                 static_cast<std::uint8_t>(bits >> 8),
                                                                 static_cast<std::uint8_t>(bits >> 16), 0, 0});
    }
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TempDir::TempDir() {
    std::random_device seed;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto candidate = base / ("pcp-test-" + std::to_string(seed()));
        // False means that the directory was there already, so another number is tried; other
        // errors throw and end the loop.
        if (std::filesystem::create_directory(candidate)) {
            dir = candidate.string();
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(dir, ignored);
}

}  // namespace testing_support
