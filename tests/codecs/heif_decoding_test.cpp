// HEIC and AVIF files decode to the pixels of libheif's own tool
// (heif-convert, then laid over white), turned as the file says. ImageMagick
// reads these files through libheif too, but asks it for 4:2:0 YCbCr and
// converts that to RGB itself, so its pixels differ from libheif's RGB by
// well under one level on average (up to 25 at sharp colour edges), by
// about 2.6 levels for 4:4:4 files it first subsamples, and it leaves out
// an alpha channel's effect: these pictures are compared with the
// photograph they were made from instead, where the decoding is at least as
// close as ImageMagick's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#ifdef PCP_TESTS_WRITE_HEIF
#include <libheif/heif.h>
#endif

#include "support/bmp_builder.h"
#include "support/collecting_sink.h"
#include "support/ppm_file.h"
#include "support/program_run.h"

namespace {

using testing_support::PpmImage;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;

const std::string kPhotograph = std::string(PCP_SOURCE_DIR) + "/samples/coffee.bmp";

void RunShell(const std::string& commandLine) {
    const auto result = RunCommand("{ " + commandLine + "; } 2>&1");
    ASSERT_EQ(result.status, 0) << commandLine << "\n" << result.output;
}

PpmImage ReadThrough(const TempDir& dir, const std::string& commandWithOut) {
    const std::string ppm = dir.Path("read.ppm");
    std::string command = commandWithOut;
    command.replace(command.find("OUT"), 3, ShellQuote("ppm:" + ppm));
    RunShell(command);
    PpmImage image;
    std::string error;
    EXPECT_TRUE(testing_support::ReadPpm(ppm, image, &error)) << error;
    return image;
}

double MeanDifference(const PpmImage& x, const PpmImage& y) {
    if (x.rgb.size() != y.rgb.size() || x.rgb.empty()) {
        return 1e9;
    }
    double total = 0;
    for (std::size_t i = 0; i < x.rgb.size(); ++i) {
        total += std::abs(int{x.rgb[i]} - int{y.rgb[i]});
    }
    return total / static_cast<double>(x.rgb.size());
}

struct HeifCase {
    std::string name;
    std::string make;  // SRC: the photograph as PNG; OUT: the file to make
    bool alpha = false;
};

PpmImage Decoded(const std::string& file) {
    PpmImage ours;
    const pcp::Error error = testing_support::DecodeFileForTest(file, {}, ours);
    EXPECT_FALSE(error) << error.Message();
    return ours;
}

// libheif's own decoding of the file, alpha laid over white by ImageMagick.
PpmImage LibheifReading(const TempDir& dir, const std::string& file) {
    const std::string png = dir.Path("libheif.png");
    RunShell("heif-convert " + ShellQuote(file) + " " + ShellQuote(png) + " > /dev/null");
    return ReadThrough(dir, "convert " + ShellQuote(png) + " -background white -alpha remove -alpha off OUT");
}

PpmImage ImageMagickReading(const TempDir& dir, const std::string& file) {
    return ReadThrough(dir, "convert " + ShellQuote(file) +
                                " -auto-orient -background white -alpha remove -alpha off -type truecolor OUT");
}

void RequireTools() {
    for (const char* command : {"convert", "heif-enc", "heif-convert"}) {
        ASSERT_EQ(RunCommand(std::string("command -v ") + command + " > /dev/null 2>&1").status, 0)
            << command << " is missing: tools/install-prerequisites.sh test installs it";
    }
}

TEST(HeifDecoding, EveryKindGivesLibheifsPixelsAndIsAsCloseToThePhotographAsImageMagick) {
#ifdef _WIN32
    GTEST_SKIP() << "HEIC and AVIF are not read by the Windows build";
#endif
    RequireTools();
    const TempDir dir;
    const std::string opaque = dir.Path("source.png");
    const std::string transparent = dir.Path("source-alpha.png");
    RunShell("convert " + ShellQuote(kPhotograph) + " -resize 150x100! png24:" + ShellQuote(opaque));
    RunShell("convert " + ShellQuote(opaque) + " -alpha set -channel A -fx 'i/w' +channel png32:" +
        ShellQuote(transparent));
    const std::vector<HeifCase> cases = {
        {"lossy.heic", "heif-enc -q 80 SRC -o OUT"},
        {"lossless.heic", "heif-enc -L SRC -o OUT"},
        {"chroma-444.heic", "heif-enc -q 90 -p chroma=444 SRC -o OUT"},
        {"lossy.avif", "heif-enc -A -q 70 SRC -o OUT"},
        {"chroma-444.avif", "heif-enc -A -q 90 -p chroma=444 SRC -o OUT"},
        {"imagemagick.heic", "convert SRC -quality 80 heic:OUT"},
        {"imagemagick.avif", "convert SRC avif:OUT"},
        {"alpha.heic", "heif-enc -q 80 SRC -o OUT", true},
        {"alpha.avif", "heif-enc -A -q 80 SRC -o OUT", true},
    };
    for (const HeifCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.Path(c.name);
        std::string make = c.make;
        make.replace(make.find("SRC"), 3, ShellQuote(c.alpha ? transparent : opaque));
        make.replace(make.find("OUT"), 3, ShellQuote(file));
        RunShell(make + " > /dev/null");
        const PpmImage ours = Decoded(file);
        EXPECT_TRUE(ours == LibheifReading(dir, file));
        const PpmImage theirs = ImageMagickReading(dir, file);
        ASSERT_EQ(ours.width, theirs.width);
        ASSERT_EQ(ours.height, theirs.height);
        const PpmImage source = ReadThrough(dir, "convert " + ShellQuote(c.alpha ? transparent : opaque) +
                                                     " -background white -alpha remove -alpha off OUT");
        EXPECT_LE(MeanDifference(ours, source), MeanDifference(theirs, source) + 0.05);
        if (!c.alpha) {
            EXPECT_LT(MeanDifference(ours, theirs), 3.0);
        }
    }
}

#ifdef PCP_TESTS_WRITE_HEIF
// A HEIC file of the picture, stored with an orientation (the file's
// rotation and mirror properties), written through libheif's encoder.
void WriteOrientedHeic(const PpmImage& picture, int orientation, const std::string& path) {
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    ASSERT_EQ(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code, heif_error_Ok);
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_image* image = nullptr;
    const int width = static_cast<int>(picture.width);
    const int height = static_cast<int>(picture.height);
    ASSERT_EQ(heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code,
              heif_error_Ok);
    ASSERT_EQ(heif_image_add_plane(image, heif_channel_interleaved, width, height, 8).code, heif_error_Ok);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < height; ++y) {
        std::copy_n(picture.rgb.data() + static_cast<std::size_t>(y) * width * 3, width * 3,
                    plane + static_cast<std::size_t>(y) * stride);
    }
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = static_cast<heif_orientation>(orientation);
    EXPECT_EQ(heif_context_encode_image(context, image, encoder, options, nullptr).code, heif_error_Ok);
    EXPECT_EQ(heif_context_write_to_file(context, path.c_str()).code, heif_error_Ok);
    heif_encoding_options_free(options);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
}

// Every orientation, as libheif applies it and ImageMagick's -auto-orient
// shows it: the same size, the same turn.
TEST(HeifDecoding, EveryOrientationIsAppliedAsImageMagickShowsIt) {
#ifdef _WIN32
    GTEST_SKIP() << "HEIC and AVIF are not read by the Windows build";
#endif
    RequireTools();
    const TempDir dir;
    const PpmImage source = ReadThrough(dir, "convert " + ShellQuote(kPhotograph) + " -resize 60x40! OUT");
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const std::string file = dir.Path("orientation-" + std::to_string(orientation) + ".heic");
        WriteOrientedHeic(source, orientation, file);
        const PpmImage ours = Decoded(file);
        EXPECT_TRUE(ours == LibheifReading(dir, file));
        const PpmImage theirs = ImageMagickReading(dir, file);
        ASSERT_EQ(ours.width, orientation >= 5 ? 40u : 60u);
        ASSERT_EQ(ours.width, theirs.width);
        ASSERT_EQ(ours.height, theirs.height);
        EXPECT_LT(MeanDifference(ours, theirs), 3.0);
    }
}
#endif

}  // namespace
