// The decoders give the pixels that ImageMagick reads from the same file, as
// `convert IN -type truecolor BMP3:OUT.bmp` writes them, so converting a
// picture directly equals converting ImageMagick's BMP of it. Files are made
// from the bundled photographs by ImageMagick, cwebp and libjpeg's tools.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/collecting_sink.h"
#include "support/picture_kinds.h"
#include "support/ppm_file.h"
#include "support/program_run.h"

namespace {

using testing_support::PpmImage;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;

const std::string kSamples = std::string(PCP_SOURCE_DIR) + "/samples/";

struct Case {
    std::string name;
    // Makes the file: a shell command with SRC for the source photograph
    // and OUT for the file to make (ImageMagick, cwebp, cjpeg, jpegtran).
    std::string make;
    // What ImageMagick is asked besides reading: how transparency and
    // orientation are resolved (the plain command leaves a file's alpha
    // and EXIF orientation alone), or which frame is read.
    std::string reading = {};
    std::string frame = {};
};

// Transparent pictures are compared with ImageMagick's own flattening over
// white.
constexpr char kOverWhite[] = "-background white -alpha remove";

std::string Substitute(std::string command, const std::string& source, const std::string& output) {
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"SRC", ShellQuote(source)},
                                     std::pair<std::string, std::string>{"OUT", ShellQuote(output)}}) {
        for (std::size_t at = command.find(key); at != std::string::npos; at = command.find(key, at + value.size())) {
            command.replace(at, key.size(), value);
        }
    }
    return command;
}

void Run(const std::string& commandLine) {
    const auto result = RunCommand("{ " + commandLine + "; } 2>&1");
    ASSERT_EQ(result.status, 0) << commandLine << "\n" << result.output;
}

void RequireTools() {
    for (const char* command : {"convert", "cwebp", "cjpeg", "jpegtran"}) {
        ASSERT_EQ(RunCommand(std::string("command -v ") + command + " > /dev/null 2>&1").status, 0)
            << command << " is missing: tools/install-prerequisites.sh test installs it";
    }
}

// ImageMagick's reading of a file, through the 24-bit BMP it writes.
PpmImage ImageMagickReading(const TempDir& dir, const std::string& file, const Case& c) {
    const std::string bmp = dir.Path("imagemagick.bmp");
    const std::string ppm = dir.Path("imagemagick.ppm");
    Run("convert " + ShellQuote(file + c.frame) + " " + c.reading + " -type truecolor " + ShellQuote("BMP3:" + bmp) +
        " && convert " + ShellQuote(bmp) + " " + ShellQuote("ppm:" + ppm));
    PpmImage image;
    std::string error;
    EXPECT_TRUE(testing_support::ReadPpm(ppm, image, &error)) << error;
    return image;
}

std::size_t CountDifferentBytes(const PpmImage& x, const PpmImage& y) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < std::min(x.rgb.size(), y.rgb.size()); ++i) {
        count += x.rgb[i] != y.rgb[i] ? 1 : 0;
    }
    return count;
}

void ExpectSameAsImageMagick(const std::vector<Case>& cases, const char* extension) {
#ifdef _WIN32
    GTEST_SKIP() << "ImageMagick and the encoders are run as Linux programs through a POSIX shell";
#endif
    RequireTools();
    if (testing::Test::HasFatalFailure()) {
        return;
    }
    const TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.Path(c.name + extension);
        // The two photographs take turns, to keep the run short.
        const char* photograph = (&c - cases.data()) % 2 == 0 ? "coffee.bmp" : "astronaut.bmp";
        SCOPED_TRACE(photograph);
        {
            Run(Substitute(c.make, kSamples + photograph, file));
            PpmImage ours;
            const pcp::Error error = testing_support::DecodeFileForTest(file, {}, ours);
            ASSERT_FALSE(error) << error.Message();
            const PpmImage theirs = ImageMagickReading(dir, file, c);
            ASSERT_EQ(ours.width, theirs.width);
            ASSERT_EQ(ours.height, theirs.height);
            EXPECT_TRUE(ours == theirs) << CountDifferentBytes(ours, theirs) << " of " << ours.rgb.size()
                                        << " bytes differ";
        }
    }
}

// Small copies keep the many cases quick; one case of each format reads the
// photograph whole.
const std::string kShrink = "convert SRC -resize 150x100! ";
// A gradient of transparency, so that every alpha level appears.
const std::string kAlpha = "-alpha set -channel A -fx 'i/w' +channel ";

TEST(ImageMagickEquality, Png) {
    ExpectSameAsImageMagick(
        {
            {"rgb-whole", "convert SRC png24:OUT"},
            {"rgb", kShrink + "png24:OUT"},
            {"rgb-interlaced", kShrink + "-interlace PNG png24:OUT"},
            {"rgb-16", kShrink + "-depth 16 png48:OUT"},
            {"grey-8", kShrink + "-colorspace Gray -define png:color-type=0 -define png:bit-depth=8 PNG:OUT"},
            {"grey-4", kShrink + "-colorspace Gray -depth 4 -define png:color-type=0 -define png:bit-depth=4 PNG:OUT"},
            {"grey-2", kShrink + "-colorspace Gray -depth 2 -define png:color-type=0 -define png:bit-depth=2 PNG:OUT"},
            {"grey-1", kShrink + "-monochrome -define png:color-type=0 -define png:bit-depth=1 PNG:OUT"},
            {"grey-16",
             kShrink + "-colorspace Gray -depth 16 -define png:color-type=0 -define png:bit-depth=16 PNG:OUT"},
            {"palette", kShrink + "-colors 50 png8:OUT"},
            {"palette-interlaced", kShrink + "-colors 50 -interlace PNG png8:OUT"},
            {"rgba", kShrink + kAlpha + "png32:OUT", kOverWhite},
            {"rgba-interlaced", kShrink + kAlpha + "-interlace PNG png32:OUT", kOverWhite},
            {"rgba-16", kShrink + kAlpha + "-depth 16 png64:OUT", kOverWhite},
            {"grey-alpha", kShrink + "-colorspace Gray " + kAlpha + "-define png:color-type=4 PNG:OUT", kOverWhite},
            {"palette-transparent", kShrink + kAlpha + "-colors 50 png8:OUT", kOverWhite},
        },
        ".png");
}

TEST(ImageMagickEquality, Jpeg) {
    ExpectSameAsImageMagick(
        {
            {"baseline-whole", "convert SRC jpg:OUT"},
            {"baseline", kShrink + "jpg:OUT"},
            {"odd-size", "convert SRC -resize 77x39! jpg:OUT"},
            {"chroma-444", kShrink + "-sampling-factor 1x1 jpg:OUT"},
            {"chroma-422", kShrink + "-sampling-factor 2x1 jpg:OUT"},
            {"progressive", kShrink + "-interlace JPEG jpg:OUT"},
            {"grey", kShrink + "-colorspace Gray jpg:OUT"},
            {"cmyk", kShrink + "-colorspace CMYK jpg:OUT"},
            {"arithmetic", kShrink + "ppm:- | cjpeg -arithmetic > OUT"},
            {"restart-markers", kShrink + "ppm:- | cjpeg -restart 1 -quality 60 > OUT"},
            {"optimised-progressive", kShrink + "jpg:- | jpegtran -progressive -optimize > OUT"},
        },
        ".jpg");
}

// Every kind of BMP and TIFF file, each read as ImageMagick reads the first
// page, turned, alpha over white.
void ExpectKindsSameAsImageMagick(const std::vector<testing_support::PictureKind>& kinds) {
#ifdef _WIN32
    GTEST_SKIP() << "ImageMagick and tiffcp are run as Linux programs through a POSIX shell";
#endif
    RequireTools();
    ASSERT_EQ(RunCommand("command -v tiffcp > /dev/null 2>&1").status, 0)
        << "tiffcp is missing: tools/install-prerequisites.sh test installs it";
    const TempDir dir;
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::string file = dir.Path(kind.name);
        std::string failure;
        ASSERT_TRUE(testing_support::MakePictureFile(kind, kSamples + "coffee.bmp", file, failure)) << failure;
        PpmImage ours;
        const pcp::Error error = testing_support::DecodeFileForTest(file, {}, ours);
        ASSERT_FALSE(error) << error.Message();
        const PpmImage theirs = ImageMagickReading(dir, file, {kind.name, "", testing_support::kImageMagickReading, "[0]"});
        ASSERT_EQ(ours.width, theirs.width);
        ASSERT_EQ(ours.height, theirs.height);
        EXPECT_TRUE(ours == theirs) << CountDifferentBytes(ours, theirs) << " of " << ours.rgb.size()
                                    << " bytes differ";
    }
}

TEST(ImageMagickEquality, BmpOfEveryKind) { ExpectKindsSameAsImageMagick(testing_support::BmpKinds()); }

TEST(ImageMagickEquality, TiffOfEveryKind) { ExpectKindsSameAsImageMagick(testing_support::TiffKinds()); }

// printf's octal escapes for bytes (the shell's printf knows no \x).
std::string PrintfEscaped(const std::vector<int>& bytes) {
    std::string text;
    for (int byte : bytes) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\%03o", byte);
        text += escape;
    }
    return text;
}

// An APP1 segment holding the EXIF orientation tag alone: a TIFF header and
// one directory entry (tag 0x0112, SHORT, one value), in either byte order.
std::vector<int> OrientationSegment(int orientation, bool bigEndian) {
    std::vector<int> segment = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0};
    const std::vector<int> tiff =
        bigEndian ? std::vector<int>{'M', 'M', 0, 0x2A, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0,
                                     orientation, 0, 0, 0, 0, 0, 0}
                  : std::vector<int>{'I', 'I', 0x2A, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0,
                                     orientation, 0, 0, 0, 0, 0, 0, 0};
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    return segment;
}

// Every EXIF orientation, put in a segment after the start marker;
// ImageMagick is asked to apply it.
TEST(ImageMagickEquality, JpegOrientation) {
    std::vector<Case> cases;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const std::string segment = PrintfEscaped(OrientationSegment(orientation, orientation % 2 == 0));
        cases.push_back({"orientation-" + std::to_string(orientation),
                         "convert SRC -resize 60x40! jpg:OUT.plain && { head -c 2 OUT.plain; printf '" + segment +
                             "'; tail -c +3 OUT.plain; } > OUT",
                         "-auto-orient"});
    }
    ExpectSameAsImageMagick(cases, ".jpg");
}

TEST(ImageMagickEquality, Webp) {
    ExpectSameAsImageMagick(
        {
            {"lossless-whole", "convert SRC png24:OUT.png && cwebp -quiet -lossless OUT.png -o OUT"},
            {"lossless", kShrink + "png24:OUT.png && cwebp -quiet -lossless OUT.png -o OUT"},
            {"lossy", kShrink + "png24:OUT.png && cwebp -quiet -q 80 OUT.png -o OUT"},
            {"lossless-alpha", kShrink + kAlpha + "png32:OUT.png && cwebp -quiet -lossless -exact OUT.png -o OUT",
             kOverWhite},
            {"lossy-alpha", kShrink + kAlpha + "png32:OUT.png && cwebp -quiet -q 80 OUT.png -o OUT", kOverWhite},
        },
        ".webp");
}

// ImageMagick reads a GIF's frame at the frame's own size; its first frame
// is asked for explicitly, since a file of several frames would otherwise
// become several BMP files.
TEST(ImageMagickEquality, Gif) {
    ExpectSameAsImageMagick(
        {
            {"whole", "convert SRC gif:OUT", "", "[0]"},
            {"palette", kShrink + "-colors 100 gif:OUT", "", "[0]"},
            {"interlaced", kShrink + "-colors 100 -interlace GIF gif:OUT", "", "[0]"},
            {"two-colours", kShrink + "-monochrome gif:OUT", "", "[0]"},
            {"transparent", kShrink + kAlpha + "-channel A -threshold 50% +channel -colors 60 gif:OUT", kOverWhite,
             "[0]"},
            {"animation", kShrink + "-colors 64 OUT.1.gif && convert SRC -resize 150x100! -negate -colors 64 OUT.2.gif "
                                    "&& convert OUT.1.gif OUT.2.gif -loop 0 gif:OUT",
             "", "[0]"},
            {"frame-in-canvas", kShrink + "-colors 64 -set page 200x150+13+7 gif:OUT", "", "[0]"},
        },
        ".gif");
}

}  // namespace
