#include "bench_pictures.h"

#include <cstdio>
#include <filesystem>
#include <vector>

namespace bench_support {

TrueColorImage SyntheticPicture(std::uint32_t width, std::uint32_t height) {
    TrueColorImage picture(width, height, ColorItem{0, 0, 0, 0, 0});
    std::uint32_t noise = 12345;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            const std::uint32_t jitter = (noise >> 16) & 15;
            ColorItem& p = *picture.Pixel(y * width + x);
            p.r = static_cast<std::uint8_t>((x * 255 / (width ? width : 1) + jitter) & 255);
            p.g = static_cast<std::uint8_t>((y * 255 / (height ? height : 1) + jitter) & 255);
            p.b = static_cast<std::uint8_t>(((x + y) * 127 / (width + height) + 2 * jitter) & 255);
        }
    }
    return picture;
}

std::string SyntheticBmp(std::uint32_t width, std::uint32_t height) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("pcp-bench-" + std::to_string(width) + "x" + std::to_string(height) + ".bmp"))
                                 .string();
    if (std::filesystem::exists(path)) {
        return path;
    }
    const TrueColorImage picture = SyntheticPicture(width, height);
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
    std::fwrite(header.data(), 1, header.size(), file);
    std::vector<std::uint8_t> row(rowBytes, 0);
    for (std::uint32_t fileRow = 0; fileRow < height; ++fileRow) {
        const std::uint32_t y = height - 1 - fileRow;
        for (std::uint32_t x = 0; x < width; ++x) {
            const ColorItem& p = *picture.Pixel(y * width + x);
            row[3 * x] = p.b;
            row[3 * x + 1] = p.g;
            row[3 * x + 2] = p.r;
        }
        std::fwrite(row.data(), 1, row.size(), file);
    }
    std::fclose(file);
    return path;
}

}  // namespace bench_support
