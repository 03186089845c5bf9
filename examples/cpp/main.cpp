// A program of its own that builds on the installed library, in C++:
// encodes a picture made in memory into a pair-coded picture file, reads the
// file back as RGB and prints a few of its pixels.
//
//   pcp_example_cpp OUT.pcp
#include <cstdint>
#include <cstdio>
#include <paircoded/paircoded.hpp>
#include <vector>

namespace {

int Fail(const pcp::Error& error) {
    std::fprintf(stderr, "pcp_example_cpp: %s\n", error.Message().c_str());
    return 1;
}

void PrintPixel(const pcp::RgbPicture& picture, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* pixel = &picture.pixels[3 * (static_cast<std::size_t>(y) * picture.width + x)];
    std::printf("pixel (%u, %u): red %u, green %u, blue %u\n", x, y, pixel[0], pixel[1], pixel[2]);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pcp_example_cpp OUT.pcp\n");
        return 2;
    }
    // A 160 x 120 colour ramp: 3 bytes a pixel (red, green, blue), top row first.
    const std::uint32_t width = 160;
    const std::uint32_t height = 120;
    std::vector<std::uint8_t> rgb;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            rgb.push_back(static_cast<std::uint8_t>(x * 255 / (width - 1)));
            rgb.push_back(static_cast<std::uint8_t>(y * 255 / (height - 1)));
            rgb.push_back(static_cast<std::uint8_t>((x + y) % 256));
        }
    }

    std::vector<std::uint8_t> file;
    if (pcp::Error error = pcp::EncodeRgb(rgb.data(), width, height, width * 3, pcp::Palette::kReference, file)) {
        return Fail(error);
    }
    if (pcp::Error error = pcp::WritePictureFile(argv[1], file.data(), file.size())) {
        return Fail(error);
    }

    pcp::RgbPicture picture;
    if (pcp::Error error = pcp::ReadPictureFile(argv[1], picture)) {
        return Fail(error);
    }
    std::printf("%s: %zu bytes, %u x %u pixels\n", argv[1], file.size(), picture.width, picture.height);
    PrintPixel(picture, 0, 0);
    PrintPixel(picture, 50, 25);
    PrintPixel(picture, 99, 49);
    return 0;
}
