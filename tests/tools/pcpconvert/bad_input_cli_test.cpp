// Whatever is wrong with an input, pcpconvert says so in one line, exits
// with status 1 and leaves no output; the sanitizer build runs the same
// cases. The damaged files are made from good ones that ImageMagick and
// cwebp write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/program_run.h"
#include "tools/pcpconvert/pcpconvert_run.h"

namespace {

using pcpconvert_tests::kConverter;
using pcpconvert_tests::kSamples;
using testing_support::ReadFile;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::WriteFile;
using Bytes = std::vector<std::uint8_t>;

// Builds good pictures with external tools, damages copies of them byte by byte, and checks how
// pcpconvert refuses each one. The helpers find a field inside a file's header and patch it,
// working on copies so that one good file can serve several cases. The main test collects the
// damaged variants in a table, writes each into a temporary folder and runs the converter on it
// once per palette method. A refusal is judged by exit status, by the combined standard output and
// error, and by the absence of an output file. The remaining tests cover a BMP arriving through a
// pipe, and paths that are a folder or do not exist.
void Put32BigEndian(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        // The highest byte goes first: 100000 is 0x000186A0 and is stored as 00 01 86 A0.
        bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
}

// The bitwise, table-free form of the CRC-32 that PNG keeps at the end of each chunk. The register
// starts as all ones and is inverted at the end; without either step the result would not match
// what a PNG reader computes.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
            // polynomial is applied only when a one is shifted out, without a branch.
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
        }
    }
    return ~crc;
}

// Returns the offset of the first match at or after `from`. If there is none, a failure is
// recorded and the size of `bytes` is returned. A pattern given as a literal ends at its first
// zero byte, so it cannot contain one.
std::size_t Find(const Bytes& bytes, const std::string& text, std::size_t from = 0) {
    // The text is converted to unsigned bytes first. Where char is signed, '\xFF' would compare as
    // -1 against 255, and the JPEG markers would never be found.
    const Bytes pattern(text.begin(), text.end());
    const auto found = std::search(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), pattern.begin(),
                                   pattern.end());
    EXPECT_NE(found, bytes.end()) << text;
    return static_cast<std::size_t>(found - bytes.begin());
}

// Keeps the first `size` bytes; `size` must not be larger than the file, as the end iterator is
// not checked.
Bytes CutAt(const Bytes& bytes, std::size_t size) { return Bytes(bytes.begin(), bytes.begin() + size); }

// A PNG whose header claims another size (and, optionally, interlacing),
// its checksum made right again.
Bytes PngClaiming(Bytes png, std::uint32_t width, std::uint32_t height, bool interlaced = false) {
    // Offsets count from the chunk's type, not from its length field: 4 bytes of type, then width
    // at 4, height at 8, and four single-byte fields before the interlace method at 16.
    const std::size_t type = Find(png, "IHDR");
    Put32BigEndian(png, type + 4, width);
    Put32BigEndian(png, type + 8, height);
    png[type + 16] = interlaced ? 1 : 0;
    // The checksum covers the type and the 13 data bytes, 17 in all, and is stored right after
    // them. It has to be computed after the other edits, or the reader would reject the checksum
    // instead of the claimed size.
    Put32BigEndian(png, type + 17, Crc32(&png[type], 17));
    return png;
}

// A JPEG whose frame header claims another size.
Bytes JpegClaiming(Bytes jpeg, std::uint16_t width, std::uint16_t height) {
    // FF C0 starts a baseline frame header. Two bytes of marker, two of length and one of sample
    // precision come before the height at 5; the width follows at 7.
    const std::size_t frame = Find(jpeg, "\xFF\xC0");
    jpeg[frame + 5] = static_cast<std::uint8_t>(height >> 8);
    jpeg[frame + 6] = static_cast<std::uint8_t>(height);
    jpeg[frame + 7] = static_cast<std::uint8_t>(width >> 8);
    jpeg[frame + 8] = static_cast<std::uint8_t>(width);
    return jpeg;
}

// The offset of a GIF's first image descriptor.
std::size_t GifFrame(const Bytes& gif) {
    // Header and screen descriptor take 13 bytes. If the top bit of byte 10 is set, a colour table
    // follows whose size is in the low three bits: 6 means 128 entries of 3 bytes, 3 << 7 = 384,
    // so the walk starts at 397.
    std::size_t at = 13 + ((gif[10] & 0x80) != 0 ? 3u << ((gif[10] & 7) + 1) : 0);
    while (gif[at] == 0x21) {  // extensions: label, then sub-blocks up to an empty one
        at += 2;
        while (gif[at] != 0) {
            // A sub-block is a length byte and that many data bytes, so both are stepped over; the
            // increment after the loop passes the empty block.
            at += gif[at] + 1u;
        }
        ++at;
    }
    EXPECT_EQ(gif[at], 0x2C);
    return at;
}

// One damaged file and the refusal expected for it. `message` need only be the start of what is
// printed, which lets a case leave out details that come from a decoding library.
struct Case {
    std::string name;
    Bytes bytes;
    std::string message;  // what the line says after "pcpconvert: NAME: "
};

TEST(PcpconvertBadInput, EveryDamagedFileGetsItsMessageAndNoOutput) {
#ifdef _WIN32
    GTEST_SKIP() << "the files are made by ImageMagick and cwebp as Linux programs";
#endif
    const TempDir dir;
    const std::string source = ShellQuote(kSamples + "coffee.bmp");
    // `command` has to end exactly where the output path belongs, because the quoted path is
    // appended to it: "png24:" joins the path into one argument, while "-o " needs its trailing
    // space.
    const auto make = [&](const std::string& name, const std::string& command) {
        const std::string path = dir.Path(name);
        // The braces make the redirection cover the whole command, so a tool's complaint ends up
        // in the failure message.
        const auto result = RunCommand("{ " + command + ShellQuote(path) + "; } 2>&1");
        EXPECT_EQ(result.status, 0) << command << "\n" << result.output;
        return ReadFile(path);
    };
    // The "!" makes ImageMagick resize to exactly 150x100 whatever the source's proportions, and
    // "png24:" forces plain RGB without a palette.
    const Bytes png = make("good.png", "convert " + source + " -resize 150x100! png24:");
    const Bytes jpeg = make("good.jpg", "convert " + source + " -resize 150x100! jpg:");
    const Bytes gif = make("good.gif", "convert " + source + " -resize 150x100! -colors 100 gif:");
    make("good-for-webp.png", "convert " + source + " -resize 150x100! png24:");
    const Bytes webp = make("good.webp", "cwebp -quiet -lossless " + ShellQuote(dir.Path("good-for-webp.png")) + " -o ");
    const Bytes bmp = make("alpha.bmp", "convert " + source + " -resize 150x100! -alpha set BMP:");
    const Bytes runLength = make("run-length.bmp", "convert " + source + " -resize 150x100! -type palette BMP3:");
    const Bytes palette = make("palette.bmp", "convert " + source + " -resize 150x100! -colors 16 -type palette BMP3:");
    const Bytes tiff = make("good.tif", "convert " + source + " -resize 150x100! tiff:");
    // Tiles are cut from good.tif on disk, so this has to run after that file is made and before
    // its claimed size is changed below.
    const Bytes tiles = make("tiles.tif", "tiffcp -t -w 32 -l 32 " + ShellQuote(dir.Path("good.tif")) + " ");
    const Bytes heic = make("good.heic", "heif-enc -q 50 " + ShellQuote(dir.Path("good-for-webp.png")) + " -o ");
    // A failed tool is only recorded by `make`, so the test stops here rather than patch offsets
    // inside an empty file. The palette picture must reach past byte 47, which is written below.
    ASSERT_FALSE(png.empty() || jpeg.empty() || gif.empty() || webp.empty() || bmp.empty() || runLength.empty() ||
                 palette.size() < 48 ||
                 tiff.empty() || tiles.empty() || heic.empty());
    // BMP sizes: width and height at 18, compression at 30.
    const auto bmpClaiming = [](Bytes file, std::int32_t width, std::int32_t height) {
        for (int i = 0; i < 4; ++i) {
            // BMP fields are little-endian. The cast keeps a negative height's bit pattern: -16000
            // becomes 0xFFFFC180, stored as 80 C1 FF FF, which marks rows that run from the top
            // down.
            file[18 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(width) >> (8 * i));
            file[22 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(height) >> (8 * i));
        }
        return file;
    };
    // Two colours claimed (at 46) by a picture that uses 16.
    Bytes paletteShort = palette;
    paletteShort[46] = 2;
    paletteShort[47] = 0;
    Bytes bmpHoldingJpeg = bmp;
    // In the compression field 4 announces an embedded JPEG; the pixel data itself is left as it
    // was.
    bmpHoldingJpeg[30] = 4;
    // A HEIF file's size is in its 'ispe' property: two 32-bit words after
    // the box's type and version.
    Bytes heicClaiming = heic;
    const std::size_t ispe = Find(heic, "ispe") + 8;
    for (std::size_t i = 0; i < 8; ++i) {
        // Each word is big-endian, so the bytes are 00 00 EA 60, written once for the width and
        // once for the height.
        heicClaiming[ispe + i] = i % 4 == 2 ? 0xEA : i % 4 == 3 ? 0x60 : 0;  // 60000
    }
    // A TIFF file whose first page claims 100000 x 100000 pixels, its strips
    // as they were.
    const auto tiffClaiming = [&](const std::string& name) {
        const std::string path = dir.Path(name);
        // Tags 256 and 257 are the TIFF width and height. The file is edited in place on disk,
        // while the good bytes read earlier stay unchanged in memory for the cut cases.
        const auto result = RunCommand("tiffset -s 256 100000 " + ShellQuote(path) + " && tiffset -s 257 100000 " +
                                       ShellQuote(path) + " 2>&1");
        EXPECT_EQ(result.status, 0) << result.output;
        return ReadFile(path);
    };
    const Bytes tiffHuge = tiffClaiming("good.tif");
    const Bytes tilesHuge = tiffClaiming("tiles.tif");

    Bytes pngDamaged = png;
    // XOR with 0xFF is certain to change the byte. The chunk's checksum is left alone, so it no
    // longer matches the data.
    pngDamaged[Find(png, "IDAT") + 40] ^= 0xFF;
    Bytes jpegWithMarker = jpeg;
    // 200 bytes past the scan marker lies beyond the scan header, in the compressed data. There FF
    // followed by a non-zero byte is a marker, so the FF C4 written next ends the data early.
    const std::size_t scan = Find(jpeg, "\xFF\xDA") + 200;
    jpegWithMarker[scan] = 0xFF;
    jpegWithMarker[scan + 1] = 0xC4;
    Bytes webpDamaged = webp;
    webpDamaged[Find(webp, "VP8L") + 8] = 0;  // the lossless signature
    Bytes gifEmptyFrame = gif;
    // In an image descriptor the width takes bytes 5 and 6, after the separator and the two 16-bit
    // position fields.
    gifEmptyFrame[GifFrame(gif) + 5] = 0;
    gifEmptyFrame[GifFrame(gif) + 6] = 0;
    Bytes gifBadCodeSize = gif;
    // GIF codes are at most 12 bits long, and the first ones are a bit longer than this size, so
    // 12 cannot be valid.
    gifBadCodeSize[GifFrame(gif) + 10] = 12;  // no local colour table: the LZW code size follows

    // The claimed sizes are chosen around the limits. 16000 x 16000 is 256000000 pixels, just
    // under 268435456, so such a file passes the pixel check and fails later: at 3 bytes a pixel
    // the interlaced PNG needs 768000000 bytes, above 536870912. 60000, 65000 and 100000 squared
    // exceed the pixel limit itself.
    const std::vector<Case> cases = {
        {"cut-in-header.png", CutAt(png, 20), "the PNG file is cut short"},
        {"cut-in-pixels.png", CutAt(png, png.size() / 2), "the PNG file is cut short"},
        {"damaged.png", pngDamaged, "cannot decode the PNG file: IDAT: "},
        {"no-pixels.png", PngClaiming(png, 0, 100), "cannot decode the PNG file: Invalid IHDR data"},
        // Streamed, so nothing of its claimed size is allocated.
        {"claims-16000-squared.png", PngClaiming(png, 16000, 16000), "cannot decode the PNG file: Not enough "
                                                                     "image data"},
        {"claims-16000-squared-interlaced.png", PngClaiming(png, 16000, 16000, true),
         "the PNG picture needs 768000000 bytes of memory held at once to be decoded (the limit for one picture is "
         "536870912 bytes, 2 for each pixel allowed); --max-pixels N raises it"},
        {"claims-100000-squared.png", PngClaiming(png, 100000, 100000),
         "the PNG picture has too many pixels (100000 x 100000; the limit is 268435456 pixels); --max-pixels N raises "
         "it"},
        {"cut-in-header.jpg", CutAt(jpeg, 100), "the JPEG file is cut short"},
        {"cut-in-pixels.jpg", CutAt(jpeg, jpeg.size() / 2), "the JPEG file is cut short"},
        {"marker-in-data.jpg", jpegWithMarker, "cannot decode the JPEG file: Corrupt JPEG data: premature end of data "
                                               "segment"},
        {"no-pixels.jpg", JpegClaiming(jpeg, 150, 0), "cannot decode the JPEG file: Empty JPEG image (DNL not "
                                                      "supported)"},
        {"claims-16000-squared.jpg", JpegClaiming(jpeg, 16000, 16000),
         "cannot decode the JPEG file: Corrupt JPEG data: premature end of data segment"},
        {"claims-65000-squared.jpg", JpegClaiming(jpeg, 65000, 65000),
         "the JPEG picture has too many pixels (65000 x 65000; the limit is 268435456 pixels); --max-pixels N raises "
         "it"},
        {"cut.webp", CutAt(webp, webp.size() / 2), "the WebP file is cut short"},
        {"damaged.webp", webpDamaged, "cannot decode the WebP file: its data is damaged"},
        {"cut.gif", CutAt(gif, gif.size() / 2), "the GIF file is cut short"},
        {"empty-frame.gif", gifEmptyFrame, "the GIF file has a frame without pixels"},
        {"bad-code-size.gif", gifBadCodeSize, "cannot decode the GIF file: its data is damaged"},
        {"cut-in-header.bmp", CutAt(bmp, 30), "the BMP file is cut short"},
        {"cut-in-pixels.bmp", CutAt(bmp, bmp.size() / 2), "the BMP file is cut short"},
        {"cut-run-length.bmp", CutAt(runLength, runLength.size() / 2), "the BMP file is cut short"},
        {"index-beyond-palette.bmp", paletteShort, "cannot decode the BMP file: a pixel's colour lies beyond its "
                                                   "palette"},
        {"holding-a-jpeg.bmp", bmpHoldingJpeg, "the BMP file holds a JPEG picture, a kind of BMP that is not read"},
        {"no-pixels.bmp", bmpClaiming(bmp, 0, 100), "cannot decode the BMP file: it claims 0 x 100 pixels"},
        // More pixels than the limit: refused before anything is held.
        // Within it, rows are streamed, one held at a time: bottom-up ones
        // from the top row back, which lies beyond the file's end.
        {"claims-60000-squared-run-length.bmp", bmpClaiming(runLength, 60000, 60000),
         "the BMP picture has too many pixels (60000 x 60000; the limit is 268435456 pixels); --max-pixels N raises "
         "it"},
        {"claims-16000-squared.bmp", bmpClaiming(bmp, 16000, 16000), "the BMP file is cut short"},
        {"claims-16000-squared-top-down.bmp", bmpClaiming(bmp, 16000, -16000), "the BMP file is cut short"},
        {"cut-in-header.tif", CutAt(tiff, 100), "the TIFF file is cut short"},
        {"cut.tif", CutAt(tiff, tiff.size() / 2), "the TIFF file is cut short"},
        {"claims-100000-squared.tif", tiffHuge,
         "the TIFF picture has too many pixels (100000 x 100000; the limit is 268435456 pixels); --max-pixels N raises "
         "it"},
        {"claims-100000-squared-tiles.tif", tilesHuge, "cannot decode the TIFF file: "},
        {"cut-in-header.heic", CutAt(heic, 200), "cannot decode the HEIC file: Invalid input: No 'meta' box"},
        {"cut.heic", CutAt(heic, heic.size() / 2), "the HEIC file is cut short"},
        {"claims-60000-squared.heic", heicClaiming, "the HEIC picture is too large for libheif to decode (Memory "
                                                    "allocation error: Security limit exceeded: Image size 60000x60000 "
                                                    "exceeds the maximum image size 32768x32768)"},
        {"empty.png", {}, "the file is empty"},
        {"text.png", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, "not a picture of a format read here (PNG, JPEG, WebP, GIF, "
                                                           "BMP, TIFF, HEIC, AVIF)"},
    };
    const std::string output = dir.Path("out.pcp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = dir.Path(c.name);
        WriteFile(input, c.bytes);
        for (const char* palette : {"reference", "best"}) {
            const auto result = RunCommand(ShellQuote(kConverter) + " --palette " + palette + " " +
                                           ShellQuote(input) + " " + ShellQuote(output) + " 2>&1");
            EXPECT_EQ(result.status, 1) << palette;
            const std::string prefix = "pcpconvert: " + input + ": ";
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            EXPECT_EQ(result.output.rfind(prefix + c.message, 0), 0u) << palette << ": " << result.output;
            EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
            EXPECT_FALSE(std::filesystem::exists(output));
            // Should a run wrongly leave an output, removing it keeps the cases that follow from
            // failing as well.
            std::filesystem::remove(output);
        }
    }
}

// From a pipe, bottom-up rows cannot be read from the top row back: the
// picture is held whole, and one claiming more than may be held is refused
// before anything is.
TEST(PcpconvertBadInput, ABottomUpBmpFromAPipeClaimingTooMuchIsRefused) {
#ifdef _WIN32
    GTEST_SKIP() << "the pipe is made by a POSIX shell";
#endif
    const TempDir dir;
    testing_support::BmpBuilder builder;
    builder.width = 2;
    builder.height = 2;
    std::mt19937 random(1);
    builder.FillRandomPixels(random, 4);
    Bytes bmp = builder.Build();
    for (int i = 0; i < 4; ++i) {
        // 60000 is 0xEA60, stored as 60 EA 00 00 in both width and height. The height stays
        // positive, which is what makes the rows bottom-up.
        bmp[18 + i] = bmp[22 + i] = static_cast<std::uint8_t>(60000U >> (8 * i));
    }
    WriteFile(dir.Path("claims-60000-squared.bmp"), bmp);
    const std::string output = dir.Path("out.pcp");
    // `cat` makes the input a real pipe, which cannot be sought as a redirected file could. The
    // pipeline's status is that of its last command, the converter.
    const auto result = RunCommand("cat " + ShellQuote(dir.Path("claims-60000-squared.bmp")) + " | " +
                                   ShellQuote(kConverter) + " --palette reference - " + ShellQuote(output) + " 2>&1");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "pcpconvert: standard input: the BMP picture has too many pixels (60000 x 60000; the "
                             "limit is 268435456 pixels); --max-pixels N raises it\n");
    EXPECT_FALSE(std::filesystem::exists(output));
}

// Here the whole output is compared, so nothing may be printed besides the one line with the path
// and the reason.
TEST(PcpconvertBadInput, FoldersAndMissingFilesAreNamed) {
    const TempDir dir;
    const std::string output = dir.Path("out.pcp");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {dir.Root(), "it is a folder, not a picture"},
        {dir.Path("missing.png"), "cannot open the file: No such file or directory"},
    };
    for (const auto& [input, message] : cases) {
        const auto result = RunCommand(ShellQuote(kConverter) + " --palette reference " + ShellQuote(input) + " " +
                                       ShellQuote(output) + " 2>&1");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "pcpconvert: " + input + ": " + message + "\n");
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

}  // namespace
