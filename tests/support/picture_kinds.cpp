/*
 * Lists BMP and TIFF files of many layouts and makes any one of them on disk. A kind carries
 * either a shell command, run on a photograph, or finished bytes, which BmpFile assembles here
 * from header fields, palette and stored pixels. The list functions only describe the kinds and
 * run nothing; MakePictureFile later tells the two sorts apart by whether the command is empty.
 * The generated pixels and palettes come from fixed seeds, so those files are the same on every
 * run.
 */
#include "support/picture_kinds.h"

#include <random>
#include <utility>

#include "support/bmp_builder.h"
#include "support/program_run.h"

namespace testing_support {
namespace {

// Low byte first, as BMP stores its numbers; bits above the low 16 are dropped.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// A BMP file of any header and pixel kind, its pixels given as stored.
struct BmpFile {
    // Selects the layout: 12 is the short header with 16-bit sizes, 40 puts the masks behind the
    // header, and more than 40 puts them inside it.
    std::uint32_t headerSize = 40;
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative: top-down
    std::uint16_t bitsPerPixel = 24;
    std::uint32_t compression = 0;
    // 0 stands for as many colours as the depth allows; a shorter palette needs its count here, as
    // the one with 7 entries does.
    std::uint32_t coloursUsed = 0;
    // In the header from 52 bytes on; after a 40-byte one.
    std::vector<std::uint32_t> masks;
    std::vector<std::uint8_t> palette;  // 4 bytes an entry (3 for the 12-byte header)
    std::vector<std::uint8_t> pixels;

    // Builds the information header first, because the pixel offset in the file header depends on
    // its final length. Sizes and offsets are computed from the parts, but the pixels and palette
    // are copied as given, so they must already suit the depth, width and header.
    std::vector<std::uint8_t> Build() const {
        std::vector<std::uint8_t> info;
        Put32(info, headerSize);
        // This header has no fields for compression, colours used or masks, so those members have
        // no effect here.
        if (headerSize == 12) {
            Put16(info, static_cast<std::uint32_t>(width));
            Put16(info, static_cast<std::uint32_t>(height));
            Put16(info, 1);
            Put16(info, bitsPerPixel);
        } else {
            for (std::uint32_t value : {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)}) {
                Put32(info, value);
            }
            Put16(info, 1);
            Put16(info, bitsPerPixel);
            for (std::uint32_t value : {compression, static_cast<std::uint32_t>(pixels.size()), 2835U, 2835U,
                                        coloursUsed, 0U}) {
                Put32(info, value);
            }
            // Masks that were not given are written as 0. The size check keeps them inside the
            // header: one of 52 bytes has room for three after the first 40, one of 56 for all
            // four.
            if (headerSize > 40) {
                for (std::size_t i = 0; i < 4 && info.size() < headerSize; ++i) {
                    Put32(info, i < masks.size() ? masks[i] : 0);
                }
            }
            // Fills the fields not set here with zeros: a 124-byte header has 56 bytes by now and
            // gets 68 more.
            info.resize(headerSize, 0);
            // These masks lie outside the 40 bytes that headerSize states, but they are part of
            // info, so the offset below counts them.
            if (headerSize == 40) {
                for (std::uint32_t mask : masks) {
                    Put32(info, mask);
                }
            }
        }
        // The file header takes 14 bytes. With a 12-byte header and 256 palette entries of 3
        // bytes, the pixels start at 14 + 12 + 768 = 794.
        const std::uint32_t offset = static_cast<std::uint32_t>(14 + info.size() + palette.size());
        std::vector<std::uint8_t> file = {'B', 'M'};
        Put32(file, offset + static_cast<std::uint32_t>(pixels.size()));
        Put32(file, 0);
        Put32(file, offset);
        file.insert(file.end(), info.begin(), info.end());
        file.insert(file.end(), palette.begin(), palette.end());
        file.insert(file.end(), pixels.begin(), pixels.end());
        return file;
    }
};

// Leaves the pixels empty; the callers add them afterwards, since their number follows from the
// size and depth set here.
BmpFile Bmp(std::uint32_t headerSize, std::int32_t width, std::int32_t height, std::uint16_t bitsPerPixel,
            std::uint32_t compression = 0, std::uint32_t coloursUsed = 0, std::vector<std::uint32_t> masks = {},
            std::vector<std::uint8_t> palette = {}) {
    BmpFile file;
    file.headerSize = headerSize;
    file.width = width;
    file.height = height;
    file.bitsPerPixel = bitsPerPixel;
    file.compression = compression;
    file.coloursUsed = coloursUsed;
    file.masks = std::move(masks);
    file.palette = std::move(palette);
    return file;
}

// Random stored pixels for a picture of the file's size, padding included.
std::vector<std::uint8_t> RandomPixels(const BmpFile& file, std::uint32_t seed) {
    // The standard fixes this generator's output for a given seed, so the bytes do not vary
    // between platforms.
    std::mt19937 random(seed);
    // Rows are padded to 4 bytes: 33 pixels of 16 bits are 528 bits, and (528 + 31) / 32 * 4 gives
    // 68 bytes, 2 of them padding. The width must not be negative.
    const std::size_t stride = (static_cast<std::size_t>(file.width) * file.bitsPerPixel + 31) / 32 * 4;
    // The sign of the height only tells the row order, so the row count is its magnitude.
    std::vector<std::uint8_t> pixels(stride * static_cast<std::size_t>(file.height < 0 ? -file.height : file.height));
    for (std::uint8_t& byte : pixels) {
        byte = static_cast<std::uint8_t>(random());
    }
    return pixels;
}

// entrySize is 3 for the 12-byte header and 4 for the others; the fourth byte is random as well.
std::vector<std::uint8_t> RandomPalette(std::size_t entries, std::size_t entrySize, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> palette(entries * entrySize);
    for (std::uint8_t& byte : palette) {
        byte = static_cast<std::uint8_t>(random());
    }
    return palette;
}

// The file's width, height and depth must be set already, as they decide how many bytes are made.
BmpFile WithRandomPixels(BmpFile file, std::uint32_t seed) {
    file.pixels = RandomPixels(file, seed);
    return file;
}

// A picture of a 7-colour palette: indices 0 to 6 only.
BmpFile WithSevenColours(BmpFile file) {
    file.pixels = RandomPixels(file, 5);
    // Works on whole bytes, so it suits 8 bits per pixel only. Without it most random indices
    // would point past the seventh palette entry.
    for (std::uint8_t& index : file.pixels) {
        index %= 7;
    }
    return file;
}

}  // namespace

// Commands come first, then files built from fields, then hand-written run-length data. The
// commands need ImageMagick's convert; the rest need no outside program.
std::vector<PictureKind> BmpKinds() {
    const std::string shrink = "convert SRC -resize 150x100! ";
    // Sets alpha to column / width, a ramp from clear at the left towards opaque at the right:
    // column 75 of 150 gets one half.
    const std::string alpha = "-alpha set -channel A -fx 'i/w' +channel ";
    std::vector<PictureKind> kinds = {
        // The kind bmp2pcp reads, and the whole photograph.
        {"v3-24.bmp", shrink + "-type truecolor BMP3:OUT"},
        {"v5-24-whole.bmp", "convert SRC BMP:OUT"},
        {"os2-24.bmp", shrink + "BMP2:OUT"},
        {"os2-4.bmp", shrink + "-colors 16 BMP2:OUT"},
        {"os2-8.bmp", shrink + "-colors 200 BMP2:OUT"},
        {"v3-1.bmp", shrink + "-monochrome BMP3:OUT"},
        {"v3-4.bmp", shrink + "-colors 16 -type palette BMP3:OUT"},
        {"v3-8.bmp", shrink + "-colors 200 -type palette -compress none BMP3:OUT"},
        {"v3-8-run-length.bmp", shrink + "-colors 200 -type palette BMP3:OUT"},
        {"v3-32-alpha.bmp", shrink + alpha + "-define bmp3:alpha=true BMP3:OUT"},
        {"v5-8-run-length.bmp", shrink + "-type palette BMP:OUT"},
        {"v5-24.bmp", shrink + "BMP:OUT"},
        {"v5-16-rgb565.bmp", shrink + "-define bmp:subtype=RGB565 BMP:OUT"},
        {"v5-16-rgb555.bmp", shrink + "-define bmp:subtype=RGB555 BMP:OUT"},
        {"v5-16-argb4444.bmp", shrink + alpha + "-define bmp:subtype=ARGB4444 BMP:OUT"},
        {"v5-16-argb1555.bmp", shrink + alpha + "-define bmp:subtype=ARGB1555 BMP:OUT"},
        {"v5-32-alpha.bmp", shrink + alpha + "BMP:OUT"},
        {"v5-32-xrgb8888.bmp", shrink + alpha + "-define bmp:subtype=XRGB8888 BMP:OUT"},
    };
    // Kinds ImageMagick reads but does not write.
    const std::vector<std::uint32_t> argb8888 = {0xFF0000, 0xFF00, 0xFF, 0xFF000000U};
    // Compression 3 means that masks give the channels, in the order red, green, blue, alpha. A
    // negative height makes the file top-down. Each random part has a seed of its own.
    const std::vector<std::pair<std::string, BmpFile>> written = {
        {"v4-32-alpha.bmp", WithRandomPixels(Bmp(108, 31, 17, 32, 3, 0, argb8888), 1)},
        {"v3-56-16-rgb565-top-down.bmp", WithRandomPixels(Bmp(56, 33, -9, 16, 3, 0, {0xF800, 0x7E0, 0x1F, 0}), 2)},
        {"v3-24-top-down.bmp", WithRandomPixels(Bmp(40, 29, -13, 24), 3)},
        {"v3-8-top-down-short-palette.bmp", WithSevenColours(Bmp(40, 23, -11, 8, 0, 7, {}, RandomPalette(7, 4, 4)))},
        {"v3-4-bottom-up.bmp", WithRandomPixels(Bmp(40, 27, 9, 4, 0, 0, {}, RandomPalette(16, 4, 6)), 7)},
        {"os2-1.bmp", WithRandomPixels(Bmp(12, 37, 10, 1, 0, 0, {}, RandomPalette(2, 3, 8)), 9)},
        {"os2-8-full-palette.bmp", WithRandomPixels(Bmp(12, 21, 8, 8, 0, 0, {}, RandomPalette(256, 3, 10)), 11)},
        // Default layouts: 5-5-5 with the top bit unused; 8-8-8 and alpha
        // (the 40-byte header only), or unused.
        {"v3-16-default.bmp", WithRandomPixels(Bmp(40, 19, 7, 16), 12)},
        {"v3-32-default-alpha.bmp", WithRandomPixels(Bmp(40, 19, 7, 32), 13)},
        {"v3-32-default-alpha-top-down.bmp", WithRandomPixels(Bmp(40, 19, -7, 32), 14)},
        {"v5-32-default.bmp", WithRandomPixels(Bmp(124, 19, 7, 32), 15)},
        {"v3-32-bit-fields.bmp", WithRandomPixels(Bmp(40, 19, 7, 32, 3, 0, {0xFF, 0xFF00, 0xFF0000}), 16)},
        {"v5-32-10-bit-fields.bmp", WithRandomPixels(Bmp(124, 19, 7, 32, 3, 0, {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000U}),
                                                     17)},
        {"v5-16-4-bit-fields.bmp", WithRandomPixels(Bmp(124, 19, 7, 16, 3, 0, {0xF00, 0xF0, 0xF, 0xF000}), 18)},
    };
    // The empty command marks a kind whose bytes are ready to be written.
    for (const auto& [name, file] : written) {
        kinds.push_back({name, "", file.Build()});
    }
    // Every alpha byte 0: ImageMagick reads the 40-byte header's fourth
    // byte as alpha only when some pixel sets it.
    BmpFile clear = WithRandomPixels(Bmp(40, 19, 7, 32), 19);
    // Byte 3 of each 4-byte pixel. Rows of 32-bit pixels have no padding, so the step of 4 stays
    // aligned across the whole picture.
    for (std::size_t i = 3; i < clear.pixels.size(); i += 4) {
        clear.pixels[i] = 0;
    }
    kinds.push_back({"v3-32-all-clear.bmp", "", clear.Build()});
    // Run-length codes: runs, ends of lines, a jump over pixels left
    // unwritten, absolute runs of odd lengths (padded), a run past the end
    // of a row, the end of the picture before its last row (and two bytes
    // after it, which ImageMagick reads).
    const std::vector<std::uint8_t> palette = RandomPalette(16, 4, 20);
    BmpFile rle4 = Bmp(40, 12, 6, 4, 2, 16, {}, palette);
    // Each byte holds two indices. 5, 0x12 gives 1 2 1 2 1; 0, 0 ends the row; 0, 2, 3, 1 moves 3
    // right and 1 row on. 0, 5 then brings five indices in 3 bytes, padded to 4. That reaches
    // column 8 of 12, so the run of 9 overshoots, as does the later run of 14. 0, 1 ends the
    // picture at the start of its sixth and last row.
    rle4.pixels = {5, 0x12, 0, 0, 0, 2, 3, 1, 0, 5, 0x31, 0x23, 0xF0, 0, 9, 0xAB, 0, 0, 14, 0x45,
                   0, 3, 0x67, 0x80, 0, 0, 0, 0, 0, 1, 0, 0};
    kinds.push_back({"v3-4-run-length.bmp", "", rle4.Build()});
    BmpFile rle8 = Bmp(40, 10, 5, 8, 1, 16, {}, palette);
    // The same codes with one index a byte: the absolute run of 3 needs one byte of padding, and
    // the run of 13 overshoots a row of 10.
    rle8.pixels = {3, 7, 0, 0, 0, 2, 4, 1, 0, 3, 9, 10, 11, 0, 2, 12, 0, 0, 13, 14, 0, 0, 0, 1, 0, 0};
    kinds.push_back({"v3-8-run-length-jumps.bmp", "", rle8.Build()});
    return kinds;
}

// Every kind here is made by a command, some of them in two steps: convert writes a plain file
// beside the target and tiffcp rewrites it in other strips, tiles or pages. Tile sizes that do not
// divide the picture leave partly filled tiles at the edges: 150 x 100 in tiles of 64 x 48 leaves
// 22 columns and 4 rows over.
std::vector<PictureKind> TiffKinds() {
    const std::string shrink = "convert SRC -resize 150x100! ";
    const std::string alpha = "-alpha set -channel A -fx 'i/w' +channel ";
    std::vector<PictureKind> kinds = {
        {"rgb-whole.tif", "convert SRC tiff:OUT"},
        {"rgb.tif", shrink + "tiff:OUT"},
        {"lzw.tif", shrink + "-compress LZW tiff:OUT"},
        {"zip.tif", shrink + "-compress Zip tiff:OUT"},
        {"packbits.tif", shrink + "-compress RLE tiff:OUT"},
        {"jpeg.tif", shrink + "-compress JPEG tiff:OUT"},
        {"rgb-16.tif", shrink + "-depth 16 tiff:OUT"},
        {"rgb-16-big-endian.tif", shrink + "-depth 16 -endian MSB tiff:OUT"},
        {"grey.tif", shrink + "-type grayscale tiff:OUT"},
        {"grey-16.tif", shrink + "-type grayscale -depth 16 tiff:OUT"},
        {"bilevel.tif", shrink + "-monochrome tiff:OUT"},
        {"fax-group4.tif", shrink + "-monochrome -compress Group4 tiff:OUT"},
        {"palette.tif", shrink + "-type palette tiff:OUT"},
        {"palette-16-colours.tif", shrink + "-colors 16 -type palette tiff:OUT"},
        {"cmyk.tif", shrink + "-colorspace CMYK tiff:OUT"},
        {"cmyk-16.tif", shrink + "-colorspace CMYK -depth 16 tiff:OUT"},
        {"alpha.tif", shrink + alpha + "-type truecolormatte tiff:OUT"},
        {"alpha-16.tif", shrink + alpha + "-depth 16 tiff:OUT"},
        {"alpha-associated.tif", shrink + alpha + "-define tiff:alpha=associated tiff:OUT"},
        {"alpha-associated-16.tif", shrink + alpha + "-depth 16 -define tiff:alpha=associated tiff:OUT"},
        {"grey-alpha.tif", shrink + "-colorspace Gray " + alpha + "tiff:OUT"},
        {"planes-apart.tif", shrink + "-interlace plane tiff:OUT"},
        {"strips-of-7-rows.tif", shrink + "tiff:OUT.plain && tiffcp -r 7 OUT.plain OUT"},
        {"tiles.tif", shrink + "tiff:OUT.plain && tiffcp -t -w 64 -l 48 OUT.plain OUT"},
        {"tiles-16.tif", shrink + "-depth 16 tiff:OUT.plain && tiffcp -t -w 32 -l 16 OUT.plain OUT"},
        {"tiles-palette.tif", shrink + "-type palette tiff:OUT.plain && tiffcp -t -w 16 -l 16 OUT.plain OUT"},
        {"tiles-cmyk-lzw.tif", shrink + "-colorspace CMYK tiff:OUT.plain && tiffcp -c lzw -t -w 48 -l 32 OUT.plain "
                                        "OUT"},
        {"two-pages.tif", shrink + "tiff:OUT.1 && convert SRC -resize 90x70! -negate tiff:OUT.2 && tiffcp OUT.1 OUT.2 "
                                   "OUT"},
    };
    // The seven orientations other than the ordinary TopLeft.
    const char* orientations[] = {"TopRight", "BottomRight", "BottomLeft", "LeftTop", "RightTop", "RightBottom",
                                  "LeftBottom"};
    // Each orientation is made twice, as convert lays it out and in tiles of 16 x 16. The picture
    // of 60 x 40 is not square, so swapped sides show in its size.
    for (const char* orientation : orientations) {
        kinds.push_back({std::string("orientation-") + orientation + ".tif",
                         "convert SRC -resize 60x40! -orient " + std::string(orientation) + " tiff:OUT"});
        kinds.push_back({std::string("orientation-tiles-") + orientation + ".tif",
                         "convert SRC -resize 60x40! -orient " + std::string(orientation) +
                             " tiff:OUT.plain && tiffcp -t -w 16 -l 16 OUT.plain OUT"});
    }
    return kinds;
}

// Returns whether the command succeeded. For a command, `failure` receives its text and output
// even on success; for ready bytes it is left untouched.
bool MakePictureFile(const PictureKind& kind, const std::string& photograph, const std::string& path,
                     std::string& failure) {
    if (kind.make.empty()) {
        WriteFile(path, kind.bytes);
        return true;
    }
    std::string command = kind.make;
    // Each occurrence is replaced, so OUT.plain becomes the target's path with .plain after it.
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"SRC", ShellQuote(photograph)},
                                     std::pair<std::string, std::string>{"OUT", ShellQuote(path)}}) {
        // The search resumes behind the inserted path; a path that itself contains the key would
        // otherwise be replaced again without end.
        for (std::size_t at = command.find(key); at != std::string::npos; at = command.find(key, at + value.size())) {
            command.replace(at, key.size(), value);
        }
    }
    // The braces make the redirection cover every step of a command joined by &&; without them
    // only the last step's error messages would be caught.
    const CommandResult result = RunCommand("{ " + command + "; } 2>&1");
    failure = command + "\n" + result.output;
    // With && a failed convert keeps tiffcp from running, and its status becomes that of the whole
    // group.
    return result.status == 0;
}

}  // namespace testing_support
