// PCX files checked against tools that read and write the format
// independently: Netpbm (pcxtoppm, ppmtopcx) and ImageMagick (convert).
// Pixels are compared through binary PPM files that the tools write.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "image/true_color_image.h"
#include "planar/planar_image.h"
#include "support/bmp_builder.h"
#include "support/ppm_file.h"
#include "support/program_run.h"

using namespace pcp;

namespace {

using testing_support::PpmImage;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;

// The helpers below test for kNetpbm and send anything else to ImageMagick, so a third value added
// here would run as ImageMagick until each such branch is extended.
enum class Tool { kNetpbm, kImageMagick };

const char* Name(Tool tool) { return tool == Tool::kNetpbm ? "Netpbm" : "ImageMagick"; }

// A missing tool fails the test: interoperability must not pass unchecked.
void RequireTools() {
    // ASSERT_EQ returns from this helper alone, so the tests call it inside
    // ASSERT_NO_FATAL_FAILURE; without that they would carry on with a tool missing.
    for (const char* command : {"pcxtoppm", "ppmtopcx", "convert"}) {
        ASSERT_EQ(RunCommand(std::string("command -v ") + command + " > /dev/null 2>&1").status, 0)
            << command << " is missing: install the packages netpbm and imagemagick";
    }
}

// A nonzero exit status is a fatal failure, but it ends this function only. ToolReadsPcx and
// ToolWritesPcx do nothing after their call, and the tests stop through ASSERT_NO_FATAL_FAILURE
// before they read a file that was not written.
void Run(const std::string& commandLine) {
    // The group keeps the tool's messages out of a file that its output is
    // redirected to, and shows them should it fail.
    const auto result = RunCommand("{ " + commandLine + "; } 2>&1");
    ASSERT_EQ(result.status, 0) << commandLine << "\n" << result.output;
}

void ToolReadsPcx(Tool tool, const std::string& pcx, const std::string& ppm) {
    if (tool == Tool::kNetpbm) {
        Run("pcxtoppm " + ShellQuote(pcx) + " > " + ShellQuote(ppm));
    } else {
        // The prefixes name both formats outright, and -depth 8 keeps every sample to one byte, as
        // in PpmImage::rgb.
        Run("convert " + ShellQuote("pcx:" + pcx) + " -depth 8 " + ShellQuote("ppm:" + ppm));
    }
}

void ToolWritesPcx(Tool tool, bool paletted, const std::string& ppm, const std::string& pcx) {
    if (tool == Tool::kNetpbm) {
        // Stating the depth keeps ppmtopcx from choosing it by the number of colours, so the
        // caller knows how many planes to expect.
        Run(std::string("ppmtopcx ") + (paletted ? "-8bit " : "-24bit ") + ShellQuote(ppm) + " > " +
            ShellQuote(pcx));
    } else {
        Run("convert " + ShellQuote("ppm:" + ppm) + (paletted ? " -type Palette " : " -type TrueColor ") +
            ShellQuote("pcx:" + pcx));
    }
}

PpmImage ReadPpmOrFail(const std::string& path) {
    PpmImage image;
    std::string error;
    // ASSERT cannot be used in a function that returns a value. After a failed read the caller
    // still compares whatever the image holds.
    EXPECT_TRUE(testing_support::ReadPpm(path, image, &error)) << error;
    return image;
}

// What a viewer shows: one plane through the palette, or planes 0-2 as r, g, b.
PpmImage Shown(const PlanarImage& image) {
    PpmImage shown{image.Width(), image.Height(), {}};
    for (std::uint32_t y = 0; y < image.Height(); ++y) {
        for (std::uint32_t x = 0; x < image.Width(); ++x) {
            for (std::uint32_t c = 0; c < 3; ++c) {
                // Rows of the planes alternate: row y of plane c is stored row y * Planes() + c.
                // With width 37 and 3 planes, the green of pixel (5, 2) is sample (2 * 3 + 1) * 37
                // + 5 = 264.
                const std::uint32_t row = y * image.Planes();
                // With one plane, c picks a byte of the palette entry and must not move the row,
                // or the next picture row would be read. Any other image needs at least three
                // planes.
                shown.rgb.push_back(image.Planes() == 1
                                        ? image.PaletteEntry(*image.Pixel(row * image.Width() + x))[c]
                                        : *image.Pixel((row + c) * image.Width() + x));
            }
        }
    }
    return shown;
}

// Smooth gradients with noise, flat stretches (runs that cross planes and
// rows) and bytes of 192 and up.
PpmImage TrueColorPicture(std::uint32_t width, std::uint32_t height) {
    std::mt19937 random(width * 7919 + height);
    PpmImage picture{width, height, {}};
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const bool flat = (x / 20 + y / 3) % 3 == 0;
            const std::uint32_t noise = flat ? 0 : random() % 24;
            // Sums above 255 wrap in the cast: at width 37, x = 36 gives 248, and noise of 23
            // makes 271, stored as 15.
            picture.rgb.push_back(static_cast<std::uint8_t>(flat ? 200 : x * 255 / width + noise));
            picture.rgb.push_back(static_cast<std::uint8_t>(flat ? 200 : y * 255 / height + noise));
            // Blue stays within 140 to 255. PCX marks a run count by the two top bits, so a byte
            // of 192 or more has to be stored as a run even when it occurs once.
            picture.rgb.push_back(static_cast<std::uint8_t>(flat ? 200 : 255 - noise * 5));
        }
    }
    return picture;
}

// A picture of 150 colours, so that writers keep 8 bits per pixel.
PpmImage PalettedPicture(std::uint32_t width, std::uint32_t height) {
    std::mt19937 random(width + height);
    PpmImage picture{width, height, {}};
    for (std::uint32_t i = 0; i < width * height; ++i) {
        // Groups of four pixels share i / 4, and the random bit moves some of them to the next
        // colour, which mixes short runs with single pixels.
        const std::uint32_t k = (i / 4 + random() % 2) % 150;
        picture.rgb.push_back(static_cast<std::uint8_t>(k * 37));
        picture.rgb.push_back(static_cast<std::uint8_t>(k * 11 + 100));
        // Blue alone runs from 255 down to 106, so no two values of k share a colour, although red
        // wraps (k = 7 gives 259, stored as 3).
        picture.rgb.push_back(static_cast<std::uint8_t>(255 - k));
    }
    return picture;
}

// Builds the image to save from the picture's first channels. With one plane the red bytes become
// palette indices, so the image looks nothing like the picture and has to be compared through
// Shown. More than three planes would read past a pixel's three bytes.
PlanarImage PlanarFrom(const PpmImage& picture, std::uint32_t planes) {
    PlanarImage image(picture.width, picture.height, planes);
    std::mt19937 random(planes);
    for (std::uint32_t i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) {
            image.PaletteEntry(i)[c] = static_cast<std::uint8_t>(random());
        }
    }
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            for (std::uint32_t p = 0; p < planes; ++p) {
                *image.Pixel((y * planes + p) * picture.width + x) =
                    picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3 + p];
            }
        }
    }
    return image;
}

TEST(PcxInterop, ToolsReadOurFilesAsWeWroteThem) {
#ifdef _WIN32
    GTEST_SKIP() << "the peer tools (Netpbm, ImageMagick) are run as Linux programs through a POSIX shell";
#endif
    ASSERT_NO_FATAL_FAILURE(RequireTools());
    TempDir dir;
    const std::string pcx = dir.Path("ours.pcx");
    const std::string ppm = dir.Path("theirs.ppm");
    // PCX lines hold an even number of bytes, so width 37 needs padding. At width 130 each row
    // starts with 20 flat pixels and ends with 10, so 30 equal bytes run across the boundary
    // between planes or rows.
    for (auto [width, height] : {std::pair{37u, 23u}, std::pair{130u, 3u}}) {
        const PpmImage picture = TrueColorPicture(width, height);
        for (std::uint32_t planes : {1u, 3u}) {
            const PlanarImage image = PlanarFrom(picture, planes);
            ASSERT_EQ(image.SavePcx(pcx.c_str()), PcxSaveResult::kOk);
            for (Tool tool : {Tool::kNetpbm, Tool::kImageMagick}) {
                SCOPED_TRACE(testing::Message() << Name(tool) << ", " << width << "x" << height << ", "
                                                << planes << " planes");
                ASSERT_NO_FATAL_FAILURE(ToolReadsPcx(tool, pcx, ppm));
                EXPECT_EQ(ReadPpmOrFail(ppm), Shown(image));
            }
        }
    }
}

TEST(PcxInterop, FilesToolsWroteLoadWithTheirPixelsAndPalette) {
#ifdef _WIN32
    GTEST_SKIP() << "the peer tools (Netpbm, ImageMagick) are run as Linux programs through a POSIX shell";
#endif
    ASSERT_NO_FATAL_FAILURE(RequireTools());
    TempDir dir;
    const std::string source = dir.Path("source.ppm");
    const std::string pcx = dir.Path("theirs.pcx");
    for (Tool tool : {Tool::kNetpbm, Tool::kImageMagick}) {
        for (bool paletted : {true, false}) {
            SCOPED_TRACE(testing::Message() << Name(tool) << (paletted ? ", paletted" : ", true colour"));
            const PpmImage picture = paletted ? PalettedPicture(37, 23) : TrueColorPicture(37, 23);
            testing_support::WritePpm(source, picture);
            ASSERT_NO_FATAL_FAILURE(ToolWritesPcx(tool, paletted, source, pcx));

            PlanarImage image;
            ASSERT_EQ(image.LoadPcx(pcx.c_str()), PcxLoadResult::kOk);
            EXPECT_EQ(image.Planes(), paletted ? 1u : 3u);
            EXPECT_EQ(image.BitsPerPixel(), paletted ? 8u : 24u);
            // Shown looks the colours up, so a tool may order its palette as it likes without
            // failing the test.
            EXPECT_EQ(Shown(image), picture);
        }
    }
}

TEST(PcxInterop, FilesPassingThroughTrueColourReadUnchanged) {
#ifdef _WIN32
    GTEST_SKIP() << "the peer tools (Netpbm, ImageMagick) are run as Linux programs through a POSIX shell";
#endif
    ASSERT_NO_FATAL_FAILURE(RequireTools());
    TempDir dir;
    const std::string source = dir.Path("source.ppm");
    const std::string theirs = dir.Path("theirs.pcx");
    const std::string ours = dir.Path("ours.pcx");
    const std::string shown = dir.Path("shown.ppm");
    const PpmImage picture = TrueColorPicture(41, 17);
    testing_support::WritePpm(source, picture);
    for (Tool writer : {Tool::kNetpbm, Tool::kImageMagick}) {
        ASSERT_NO_FATAL_FAILURE(ToolWritesPcx(writer, false, source, theirs));
        PlanarImage loaded;
        ASSERT_EQ(loaded.LoadPcx(theirs.c_str()), PcxLoadResult::kOk);
        TrueColorImage picked;
        picked.AssignFromPlanar(loaded, 255);
        PlanarImage planar;
        picked.ToPlanar(planar, 0);
        ASSERT_EQ(planar.SavePcx(ours.c_str()), PcxSaveResult::kOk);
        // Both readers are held to the original picture, not to the loaded image, so a loss in
        // loading or in either conversion shows up as well as one in saving.
        for (Tool reader : {Tool::kNetpbm, Tool::kImageMagick}) {
            SCOPED_TRACE(testing::Message() << "written by " << Name(writer) << ", read by " << Name(reader));
            ASSERT_NO_FATAL_FAILURE(ToolReadsPcx(reader, ours, shown));
            EXPECT_EQ(ReadPpmOrFail(shown), picture);
        }
    }
}

}  // namespace
