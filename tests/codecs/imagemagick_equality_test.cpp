// The decoders give the pixels that ImageMagick reads from the same file, as
// `convert IN -type truecolor BMP3:OUT.bmp` writes them, so converting a
// picture directly equals converting ImageMagick's BMP of it. Files are made
// from the bundled photographs by ImageMagick, cwebp and libjpeg's tools.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/collecting_sink.h"
#include "support/ppm_file.h"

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

}  // namespace
