#include "bench_pictures.h"

#include <cstdio>
#include <filesystem>
#include <vector>

using namespace pcp;

namespace bench_support {

namespace {

// Pixel (x, y); `noise` runs on in row-major order.
ColorItem SyntheticPixel(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                         std::uint32_t& noise) {
    noise = noise * 1103515245u + 12345u;
    const std::uint32_t jitter = (noise >> 16) & 15;
    return ColorItem{static_cast<std::uint8_t>((x * 255ull / width + jitter) & 255),
                     static_cast<std::uint8_t>((y * 255ull / height + jitter) & 255),
                     static_cast<std::uint8_t>(((x + y) * 127ull / (width + height) + 2 * jitter) & 255), 0, 0};
}

}  // namespace

TrueColorImage SyntheticPicture(std::uint32_t width, std::uint32_t height) {
    TrueColorImage picture(width, height, ColorItem{0, 0, 0, 0, 0});
    std::uint32_t noise = 12345;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            *picture.Pixel(y * width + x) = SyntheticPixel(x, y, width, height, noise);
        }
    }
    return picture;
}

bool WriteSyntheticBmp(std::uint32_t width, std::uint32_t height, const std::string& path) {
    const std::uint32_t rowBytes = (3 * width + 3) / 4 * 4;
    std::vector<std::uint8_t> header(54, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            header[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    };
    header[0] = 'B';
    header[1] = 'M';
    put32(2, 54 + rowBytes * height);
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    header[26] = 1;
    header[28] = 24;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size();
    // Rows are generated top-down with one noise sequence and written
    // bottom-up, so keep the whole byte image of the rows.
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(rowBytes) * height, 0);
    std::uint32_t noise = 12345;
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = rows.data() + static_cast<std::size_t>(height - 1 - y) * rowBytes;
        for (std::uint32_t x = 0; x < width; ++x) {
            const ColorItem p = SyntheticPixel(x, y, width, height, noise);
            row[3 * x] = p.b;
            row[3 * x + 1] = p.g;
            row[3 * x + 2] = p.r;
        }
    }
    ok = std::fwrite(rows.data(), 1, rows.size(), file) == rows.size() && ok;
    return std::fclose(file) == 0 && ok;
}

PlanarImage SyntheticPlanarPicture(std::uint32_t width, std::uint32_t height) {
    PlanarImage image(width, height, 3);
    if (image.Data() == nullptr) {
        return image;
    }
    std::uint32_t state = 0x9E3779B9u;
    std::uint8_t* out = image.Data();
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t p = 0; p < 3; ++p) {
            for (std::uint32_t x = 0; x < width; ++x) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                const std::uint32_t base =
                    p == 0 ? x * 255 / width : p == 1 ? y * 255 / height : (x + y) * 127 / (width + height) + 64;
                const std::int32_t value = static_cast<std::int32_t>(base) + static_cast<std::int32_t>(state % 7) - 3;
                *out++ = static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
            }
        }
    }
    return image;
}

PlanarImage NoisePlanarPicture(std::uint32_t width, std::uint32_t height) {
    PlanarImage image(width, height, 3);
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (std::uint32_t i = 0; i < image.DataSize(); ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        *image.Pixel(i) = static_cast<std::uint8_t>(state >> 32);
    }
    return image;
}

std::string SyntheticBmp(std::uint32_t width, std::uint32_t height) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("pcp-bench-" + std::to_string(width) + "x" + std::to_string(height) + ".bmp"))
                                 .string();
    if (!std::filesystem::exists(path)) {
        WriteSyntheticBmp(width, height, path);
    }
    return path;
}

}  // namespace bench_support
