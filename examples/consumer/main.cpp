// Converts a BMP picture into a pair-coded picture in memory with the
// library, reads the picture back with the library's decoder, and prints
// the palette's size and the first pixel's colour.
//
//   pcp_consumer IN.bmp
#include <cstdio>
#include <memory>

#include <pcp/driver/bmp_reader.h>
#include <pcp/driver/conversion_sequence.h>
#include <pcp/paircode/picture_decoder.h>
#include <pcp/paircode/picture_format.h>
#include <pcp/paircode/rgb555.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pcp_consumer IN.bmp\n");
        return 2;
    }
    std::FILE* input = std::fopen(argv[1], "rb");
    if (input == nullptr) {
        std::fprintf(stderr, "pcp_consumer: cannot open %s\n", argv[1]);
        return 1;
    }
    // Only the pixels that the scaling to 100 x 50 reads are loaded.
    pcp::TrueColorImage picture;
    const pcp::BmpReadResult read =
        pcp::ReadBmpResampled(input, pcp::picture_format::kWidth, pcp::picture_format::kHeight, picture);
    std::fclose(input);
    if (!read.Succeeded()) {
        std::fprintf(stderr, "pcp_consumer: %s is not a BMP that the library reads\n", argv[1]);
        return 1;
    }

    const auto converter = std::make_unique<pcp::PictureConverter>();
    if (!converter->ConvertResampled(picture)) {
        std::fprintf(stderr, "pcp_consumer: the picture could not be converted\n");
        return 1;
    }

    pcp::DecodedPicture decoded;
    pcp::DecodeFault fault;
    if (!pcp::DecodePictureFile(converter->FileData(), converter->FileSize(), decoded, fault)) {
        std::fprintf(stderr, "pcp_consumer: offset %zu: %s\n", fault.offset, fault.message.c_str());
        return 1;
    }
    const pcp::Rgb8 first = pcp::WidenRgb555(decoded.pixels.front());
    std::printf("file size: %zu bytes\n", converter->FileSize());
    std::printf("palette size: %u colours\n", converter->Buffers().picture.paletteCount);
    std::printf("first pixel: red %u, green %u, blue %u\n", first.r, first.g, first.b);
    return 0;
}
