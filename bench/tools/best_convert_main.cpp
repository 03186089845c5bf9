// Converts a binary PPM (P6, 8-bit) into a pair-coded picture with the best
// palette method, reading the picture as a stream of rows, for the quality
// scripts. Options take one lever of the method away at a time, or set one,
// to measure what it buys:
//   --bilinear      sample 4 source pixels per target pixel (bmp2pcp's
//                   resampling) instead of the area average
//   --no-refine     keep the split's palette, no k-means rounds
//   --plain-rgb     equal channel weights
//   --no-dither     the dither level 0: no error diffusion, and a search
//                   of each pixel's own error alone
//   --full-dither   the first diffusion with all the error passed on,
//                   without a limit
//   --dither-to-means  the first diffusion aimed at the mean colour each
//                   word stands for instead of the colour shown
//   --no-refit      the search leaves the words as they are
//   --no-pair-moves no pair references: every pixel shows a palette word
//   --weights R,G,B --strength S --limit L --rounds N --dither LEVEL
//   --passes N --sharpness A --sigma S --blur-weight B --perceptual W
//   --flat W --flat-chroma S   set a lever's value
//   --shown OUT.ppm also writes the picture as a viewer shows it (the file
//                   decoded, widened), for quick measurements without the viewer
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "image/true_color_image.h"
#include "paircode/picture_decoder.h"
#include "paircode/laid_out_picture.h"
#include "quantize/best_picture_builder.h"

using namespace pcp;

namespace {

// Reads one header number of a PPM, skipping white space and comments.
bool ReadNumber(std::FILE* file, unsigned long& value) {
    int c = std::fgetc(file);
    while (c == '#' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        if (c == '#') {
            while (c != '\n' && c != EOF) {
                c = std::fgetc(file);
            }
        }
        c = std::fgetc(file);
    }
    if (c < '0' || c > '9') {
        return false;
    }
    value = 0;
    while (c >= '0' && c <= '9') {
        value = value * 10 + static_cast<unsigned long>(c - '0');
        if (value > 0xFFFFFFFFul) {
            return false;
        }
        c = std::fgetc(file);
    }
    return true;  // the one white-space byte after the number is consumed
}

int Fail(const char* message, const char* name) {
    std::fprintf(stderr, "pcp_best_convert: %s: %s\n", name, message);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    BestPictureSettings settings = DefaultBestPictureSettings();
    bool bilinear = false;
    const char* shownName = nullptr;
    int arg = 1;
    for (; arg < argc && std::strncmp(argv[arg], "--", 2) == 0; ++arg) {
        const std::string option = argv[arg];
        const char* value = arg + 1 < argc ? argv[arg + 1] : "";
        if (option == "--bilinear") {
            bilinear = true;
        } else if (option == "--no-refine") {
            settings.palette.refinementRounds = 0;
        } else if (option == "--plain-rgb") {
            settings.palette.weights = settings.dithering.weights = settings.search.weights = ChannelWeights{};
        } else if (option == "--no-dither") {
            settings.ditherLevel = 0;
        } else if (option == "--full-dither") {
            settings.dithering.strength = 1;
            settings.dithering.errorLimit = 255;
        } else if (option == "--dither-to-means") {
            settings.ditherAgainstShownColors = false;
        } else if (option == "--weights") {
            ChannelWeights w;
            if (std::sscanf(value, "%f,%f,%f", &w.r, &w.g, &w.b) != 3) {
                return Fail("--weights wants R,G,B", value);
            }
            settings.palette.weights = settings.dithering.weights = settings.search.weights = w;
            ++arg;
        } else if (option == "--strength") {
            settings.dithering.strength = std::strtof(value, nullptr);
            ++arg;
        } else if (option == "--limit") {
            settings.dithering.errorLimit = std::strtof(value, nullptr);
            ++arg;
        } else if (option == "--passes") {
            settings.search.passes = static_cast<std::uint32_t>(std::strtoul(value, nullptr, 10));
            ++arg;
        } else if (option == "--sharpness") {
            settings.search.sharpness = std::strtof(value, nullptr);
            ++arg;
        } else if (option == "--dither") {
            settings.ditherLevel = std::strtof(value, nullptr);
            ++arg;
        } else if (option == "--sigma") {
            settings.search.blurSigma = std::strtof(value, nullptr);
            ++arg;
        } else if (option == "--perceptual") {
            settings.search.perceptualWeight = std::strtof(value, nullptr);
            ++arg;
        } else if (option == "--flat") {
            settings.search.flatWeight = std::strtof(value, nullptr);
            ++arg;
        } else if (option == "--flat-chroma") {
            settings.search.flatChromaShare = std::strtof(value, nullptr);
            ++arg;
        } else if (option == "--blur-weight") {
            settings.search.blurWeight = std::strtof(value, nullptr);
            ++arg;
        } else if (option == "--swaps") {
            settings.search.swaps = static_cast<std::uint32_t>(std::strtoul(value, nullptr, 10));
            ++arg;
        } else if (option == "--no-pair-moves") {
            settings.search.pairMoves = false;
        } else if (option == "--no-refit") {
            settings.search.refitWords = false;
        } else if (option == "--shown") {
            shownName = value;
            ++arg;
        } else if (option == "--rounds") {
            settings.palette.refinementRounds = static_cast<std::uint32_t>(std::strtoul(value, nullptr, 10));
            ++arg;
        } else {
            return Fail("unknown option", argv[arg]);
        }
    }
    if (argc - arg != 2) {
        std::fprintf(stderr, "usage: %s [options] IN.ppm OUT.pcp\n", argv[0]);
        return 2;
    }
    const char* inName = argv[arg];
    const char* outName = argv[arg + 1];
    std::FILE* in = std::fopen(inName, "rb");
    if (in == nullptr) {
        return Fail("cannot open", inName);
    }
    unsigned long width = 0, height = 0, maxValue = 0;
    if (std::fgetc(in) != 'P' || std::fgetc(in) != '6' || !ReadNumber(in, width) || !ReadNumber(in, height) ||
        !ReadNumber(in, maxValue) || maxValue != 255 || width == 0 || height == 0) {
        std::fclose(in);
        return Fail("not an 8-bit binary PPM", inName);
    }
    const auto w = static_cast<std::uint32_t>(width);
    const auto h = static_cast<std::uint32_t>(height);
    const std::size_t stride = std::size_t{w} * 3;

    static LaidOutPicture picture;
    bool complete = true;
    if (bilinear) {
        TrueColorImage image;
        if (!image.CreateForOverwrite(w, h)) {
            std::fclose(in);
            return Fail("too large", inName);
        }
        std::vector<std::uint8_t> row(stride);
        for (std::uint32_t y = 0; y < h && complete; ++y) {
            complete = std::fread(row.data(), 1, stride, in) == stride;
            for (std::uint32_t x = 0; x < w; ++x) {
                *image.Pixel(y * w + x) = ColorItem{row[x * 3], row[x * 3 + 1], row[x * 3 + 2], 0, 0};
            }
        }
        image.Resample(picture_format::kWidth, picture_format::kHeight);
        std::vector<std::uint8_t> small(std::size_t{picture_format::kPixels} * 3);
        for (std::uint32_t i = 0; i < picture_format::kPixels; ++i) {
            small[i * 3] = image.Pixel(i)->r;
            small[i * 3 + 1] = image.Pixel(i)->g;
            small[i * 3 + 2] = image.Pixel(i)->b;
        }
        BestPictureBuilder builder(picture_format::kWidth, picture_format::kHeight, settings);
        builder.AddRows(small.data(), picture_format::kWidth * 3, picture_format::kHeight);
        builder.Finish(picture);
    } else {
        BestPictureBuilder builder(w, h, settings);
        constexpr std::uint32_t kRowsAtOnce = 16;
        std::vector<std::uint8_t> rows(stride * kRowsAtOnce);
        for (std::uint32_t y = 0; y < h && complete; y += kRowsAtOnce) {
            const std::uint32_t n = std::min(kRowsAtOnce, h - y);
            complete = std::fread(rows.data(), 1, stride * n, in) == stride * n;
            builder.AddRows(rows.data(), stride, n);
        }
        builder.Finish(picture);
    }
    std::fclose(in);
    if (!complete) {
        return Fail("cut short", inName);
    }
    std::uint8_t file[picture_format::kLargestFileSize];
    const std::size_t size = WriteLaidOutPicture(picture, file, sizeof file);
    if (shownName != nullptr && size != 0) {
        // Decoded from the file itself, so that every colour it shows counts.
        DecodedPicture decoded;
        if (const Error fault = DecodePictureFile(file, size, decoded)) {
            return Fail(fault.Message().c_str(), outName);
        }
        std::FILE* shown = std::fopen(shownName, "wb");
        if (shown == nullptr) {
            return Fail("cannot write", shownName);
        }
        std::fprintf(shown, "P6 %u %u 255\n", picture_format::kWidth, picture_format::kHeight);
        for (std::uint32_t i = 0; i < picture_format::kPixels; ++i) {
            const Rgb8 c = WidenRgb555(decoded.pixels[i]);
            const std::uint8_t bytes[3] = {c.r, c.g, c.b};
            std::fwrite(bytes, 1, 3, shown);
        }
        if (std::fclose(shown) != 0) {
            return Fail("cannot write", shownName);
        }
    }
    std::FILE* out = size == 0 ? nullptr : std::fopen(outName, "wb");
    if (out == nullptr) {
        return Fail("cannot write", outName);
    }
    const bool written = std::fwrite(file, 1, size, out) == size;
    if (std::fclose(out) != 0 || !written) {
        std::remove(outName);
        return Fail("cannot write", outName);
    }
    return 0;
}
