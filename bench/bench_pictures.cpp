/*
 * Makes repeatable pictures for timing, in memory or as BMP files, and reads BMP files back.
 * SyntheticPicture and WriteSyntheticBmp share one pixel formula and one starting noise value, so
 * the picture in memory and the one on disk agree. The planar makers fill their buffers in storage
 * order from generators of their own. Loading runs the other way: the decoder pushes rows into a
 * sink, which copies them into the caller's picture.
 */
#include "bench_pictures.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "codecs/bmp_decoder.h"
#include "driver/bmp_writer.h"

using namespace pcp;

namespace bench_support {

namespace {

// Pixel (x, y); `noise` runs on in row-major order.
ColorItem SyntheticPixel(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                         std::uint32_t& noise) {
    noise = noise * 1103515245u + 12345u;
    // Takes bits 16 to 19, so 0 to 15; the low bits of a generator modulo a power of two repeat
    // after short periods.
    const std::uint32_t jitter = (noise >> 16) & 15;
    // Red and green wrap rather than clamp: at x = 3999 of 4000 the gradient is 254, and a jitter
    // of 15 makes 269, stored as 13. Blue stays at or below 126 + 30.
    return ColorItem{static_cast<std::uint8_t>((x * 255ull / width + jitter) & 255),
                     static_cast<std::uint8_t>((y * 255ull / height + jitter) & 255),
                     static_cast<std::uint8_t>(((x + y) * 127ull / (width + height) + 2 * jitter) & 255), 0, 0};
}

}  // namespace

TrueColorImage SyntheticPicture(std::uint32_t width, std::uint32_t height) {
    TrueColorImage picture(width, height, ColorItem{0, 0, 0, 0, 0});
    // Must equal the start value in WriteSyntheticBmp, and the pixels must be visited in the same
    // order, or the two pictures differ.
    std::uint32_t noise = 12345;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            *picture.Pixel(y * width + x) = SyntheticPixel(x, y, width, height, noise);
        }
    }
    return picture;
}

bool WriteSyntheticBmp(std::uint32_t width, std::uint32_t height, const std::string& path) {
    std::vector<std::uint8_t> rgb(std::size_t{3} * width * height);
    std::uint32_t noise = 12345;
    std::uint8_t* out = rgb.data();
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const ColorItem p = SyntheticPixel(x, y, width, height, noise);
            *out++ = p.r;
            *out++ = p.g;
            *out++ = p.b;
        }
    }
    const std::vector<std::uint8_t> bmp = FormatBmp(rgb.data(), width, height);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool ok = !bmp.empty() && std::fwrite(bmp.data(), 1, bmp.size(), file) == bmp.size();
    // The close comes first in the condition so that the file is closed even after a short write;
    // it can also report a failure to flush buffered bytes.
    return std::fclose(file) == 0 && ok;
}

PlanarImage SyntheticPlanarPicture(std::uint32_t width, std::uint32_t height) {
    PlanarImage image(width, height, 3);
    if (image.Data() == nullptr) {
        return image;
    }
    // The start value must not be zero, since xorshift never leaves zero.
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
                // Signed, because the noise runs from -3 to 3: a base of 0 with noise -3 gives -3,
                // stored as 0, where unsigned arithmetic would wrap to a huge value.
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
    // An existing file is reused whatever its contents, so after a change to the pixel formula the
    // old file has to be deleted by hand.
    if (!std::filesystem::exists(path)) {
        WriteSyntheticBmp(width, height, path);
    }
    return path;
}

namespace {

// Rows into a picture held whole.
class PictureSink final : public codecs::RowSink {
public:
    explicit PictureSink(TrueColorImage& picture) : picture(picture) {}
    Error Begin(std::uint32_t width, std::uint32_t height) override {
        return picture.CreateForOverwrite(width, height) ? Error()
                                                         : Error(ErrorCode::kOutOfMemory, "no memory for the picture");
    }
    // Rows may come in batches of any size: the member row carries the position from call to call,
    // while i counts within the batch. Begin must have sized the picture first.
    Error AddRows(const std::uint8_t* rgb, std::size_t stride, std::uint32_t rows) override {
        for (std::uint32_t i = 0; i < rows; ++i, ++row) {
            ColorItem* out = picture.Pixel(row * picture.Width());
            for (std::uint32_t x = 0; x < picture.Width(); ++x) {
                const std::uint8_t* in = rgb + i * stride + 3 * std::size_t{x};
                out[x] = ColorItem{in[0], in[1], in[2], 0, 0};
            }
        }
        return Error();
    }

private:
    TrueColorImage& picture;
    std::uint32_t row = 0;
};

}  // namespace

bool LoadBmp(const std::string& path, TrueColorImage& picture) {
    codecs::ByteSource source(std::fopen(path.c_str(), "rb"), true);
    PictureSink sink(picture);
    // An Error converts to true when it holds a fault, hence the negation. On failure the picture
    // may already be resized and partly filled.
    return !codecs::DecodeReferenceBmp(source, sink);
}

}  // namespace bench_support
