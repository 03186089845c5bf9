/*
 * Feeds the same bytes to the picture decoder twice, first at the fixed picture size and then at a
 * size taken from the last two bytes. A picture that decodes has its counts and sizes checked
 * against each other, then is written as a BMP and read back with every colour compared; the
 * fixed-size one must also render as a terminal preview. A refusal is a good outcome if it has a
 * message and an offset within the data. The first broken rule ends the run with its message.
 */
#include <cstdio>
#include <vector>

#include "driver/bmp_writer.h"
#include "fuzzing/fuzz_targets.h"
#include "image/terminal_preview.h"
#include "paircode/picture_decoder.h"
#include "paircode/rgb555.h"
#include "support/in_process_conversion.h"

using namespace pcp;

namespace fuzz_targets {
namespace {

std::uint64_t RoundUpTo4(std::uint64_t n) { return (n + 3) / 4 * 4; }

// What a decoded picture must be, whatever file it came from.
std::string CheckDecoded(const pcp::DecodedPicture& picture, std::size_t size, std::uint32_t width,
                         std::uint32_t height) {
    const pcp::StreamCounts& counts = picture.counts;
    if (picture.width != width || picture.height != height ||
        picture.pixels.size() != static_cast<std::size_t>(width) * height || picture.fileSize != size) {
        return "the decoded picture does not have the size asked for";
    }
    for (std::uint16_t pixel : picture.pixels) {
        if (pixel > 0x7FFF) {
            return "a decoded pixel keeps bit 15";
        }
    }
    // One flag bit goes with each pair reference, in whole bytes: 17 references need (17 + 7) / 8
    // = 3 flag bytes, and k is then 2 + 3 = 5 rounded up to 8.
    if (picture.flagBytes != (counts.pairReferences + 7) / 8 || picture.k != RoundUpTo4(2 + picture.flagBytes)) {
        return "k or the flag bytes do not fit the references";
    }
    if (counts.reversedReferences > counts.pairReferences || counts.dictionaryEntriesUsed > 64 ||
        counts.dictionaryEntriesUsed > counts.pairReferences) {
        return "the stream counts contradict each other";
    }
    // This is a lower bound, since a long run counts as 3 pixels here whatever its length. One
    // single, two pair references and one long run come to 1 + 4 + 3 = 8, which just fits a 4 x 2
    // picture. The sum is 64 bits wide so that large counts do not wrap at 32.
    if (static_cast<std::uint64_t>(counts.singles) + 2ull * counts.runsOfTwo + 2ull * counts.pairReferences +
            3ull * counts.longRuns > static_cast<std::uint64_t>(width) * height) {
        return "the codes stand for more pixels than the picture has";
    }
    if (size > picture_format::LargestFileSize(width, height)) {
        return "a file longer than the largest picture was accepted";
    }
    return std::string();
}

std::vector<std::uint8_t> WidenedPixels(const pcp::DecodedPicture& picture) {
    std::vector<std::uint8_t> rgb(picture.pixels.size() * 3);
    pcp::WidenRgb555Words(picture.pixels.data(), picture.pixels.size(), rgb.data());
    return rgb;
}

// The picture's BMP file, as the viewer writes it, must be a file that the
// converter's own reader takes, with the widened colours in every pixel.
std::string CheckBmpOutput(const pcp::DecodedPicture& picture) {
    const std::vector<std::uint8_t> bmp = pcp::FormatBmp(WidenedPixels(picture).data(), picture.width, picture.height);
    // 54 header bytes, then rows padded to a multiple of 4: a width of 3 takes 9 bytes, stored as
    // 12.
    if (bmp.size() != 54 + (3ull * picture.width + 3) / 4 * 4 * picture.height) {
        return "the BMP output has the wrong length";
    }
    TrueColorImage loaded;
    const bool read = testing_support::ReadReferenceBmp(bmp, loaded);
    if (!read || loaded.Width() != picture.width || loaded.Height() != picture.height) {
        return "the converter's reader does not take the viewer's BMP output";
    }
    for (std::uint32_t i = 0; i < loaded.PixelCount(); ++i) {
        const pcp::Rgb8 expected = pcp::WidenRgb555(picture.pixels[i]);
        const ColorItem& pixel = *loaded.Pixel(i);
        if (pixel.r != expected.r || pixel.g != expected.g || pixel.b != expected.b) {
            return "pixel " + std::to_string(i) + " of the BMP output has another colour";
        }
    }
    return std::string();
}

// Counts newline characters, so a last line without one is not counted.
std::size_t CountLines(const std::string& text) {
    std::size_t lines = 0;
    for (char c : text) {
        lines += c == '\n' ? 1 : 0;
    }
    return lines;
}

}  // namespace

std::string PictureDecoder(const std::uint8_t* data, std::size_t size) {
    pcp::DecodedPicture picture;
    pcp::Error fault;
    if ((fault = pcp::DecodePictureFile(data, size, picture))) {
        // An offset equal to the size is allowed; it points just past the last byte.
        if (fault.Message().empty() || fault.Offset() > size) {
            return "a refusal without a message or with an offset past the end";
        }
    } else {
        if (std::string broken = CheckDecoded(picture, size, pcp::picture_format::kWidth, pcp::picture_format::kHeight);
            !broken.empty()) {
            return broken;
        }
        if (CountLines(pcp::RenderTerminalPreview(WidenedPixels(picture).data(), picture.width, picture.height)) != 25) {
            return "the preview does not have 25 lines";
        }
        if (std::string broken = CheckBmpOutput(picture); !broken.empty()) {
            return broken;
        }
    }

    // The decoder also takes other sizes; the last two bytes pick one, so
    // small streams can decode completely.
    const std::uint32_t width = size > 0 ? 1 + data[size - 1] % 128 : 1;
    // The size bytes stay in the stream that is decoded. Data ending in 0x05, 0x82 gives height 1
    // + 5 = 6 and width 1 + 130 % 128 = 3; a missing byte gives 1.
    const std::uint32_t height = size > 1 ? 1 + data[size - 2] % 64 : 1;
    pcp::DecodedPicture other;
    if (!(fault = pcp::DecodePicture(data, size, width, height, other))) {
        if (std::string broken = CheckDecoded(other, size, width, height); !broken.empty()) {
            return broken;
        }
        if (std::string broken = CheckBmpOutput(other); !broken.empty()) {
            return broken;
        }
    } else if (fault.Message().empty() || fault.Offset() > size) {
        return "a refusal without a message or with an offset past the end";
    }
    return std::string();
}

}  // namespace fuzz_targets
