// pcpconvert's reference route on every kind of BMP and TIFF file: its
// bytes equal ImageMagick's 24-bit BMP of the file through bmp2pcp, and
// standard input gives the same bytes as the file by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/picture_kinds.h"
#include "support/program_run.h"
#include "tools/pcpconvert/pcpconvert_run.h"

namespace {

using pcpconvert_tests::kBmp2pcp;
using pcpconvert_tests::kConverter;
using testing_support::PictureKind;
using testing_support::ReadFile;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;

const std::string kPhotograph = std::string(PCP_SOURCE_DIR) + "/samples/astronaut.bmp";

// pcpconvert's arguments for the conversion that equals the two-step recipe.
const std::string kReferenceArguments = "--palette reference --fit stretch";

void ExpectReferenceRoute(const std::vector<PictureKind>& kinds) {
#ifdef _WIN32
    GTEST_SKIP() << "ImageMagick and tiffcp are run as Linux programs through a POSIX shell";
#endif
    for (const char* command : {"convert", "tiffcp"}) {
        ASSERT_EQ(RunCommand(std::string("command -v ") + command + " > /dev/null 2>&1").status, 0)
            << command << " is missing: tools/install-prerequisites.sh test installs it";
    }
    const TempDir dir;
    const std::string ours = dir.Path("ours.pcp");
    const std::string piped = dir.Path("piped.pcp");
    const std::string bmp = dir.Path("imagemagick.bmp");
    const std::string recipe = dir.Path("recipe.pcp");
    for (const PictureKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::string input = dir.Path(kind.name);
        std::string failure;
        ASSERT_TRUE(testing_support::MakePictureFile(kind, kPhotograph, input, failure)) << failure;
        const auto converted =
            RunCommand(ShellQuote(kConverter) + " " + kReferenceArguments + " " + ShellQuote(input) + " " +
                       ShellQuote(ours) + " 2>&1");
        ASSERT_EQ(converted.status, 0) << converted.output;
        EXPECT_EQ(converted.output, "");
        const auto made = RunCommand("convert " + ShellQuote(input + "[0]") + " " +
                                     testing_support::kImageMagickReading + " -type truecolor " +
                                     ShellQuote("BMP3:" + bmp) + " && " + ShellQuote(kBmp2pcp) + " " +
                                     ShellQuote(bmp) + " " + ShellQuote(recipe) + " 2>&1");
        ASSERT_EQ(made.status, 0) << made.output;
        EXPECT_EQ(ReadFile(ours), ReadFile(recipe));
        // Through a pipe, which cannot be sought: bottom-up BMP rows and
        // TIFF's directories are reached another way.
        const auto pipedRun = RunCommand("cat " + ShellQuote(input) + " | " + ShellQuote(kConverter) + " " +
                                         kReferenceArguments + " - - > " + ShellQuote(piped));
        ASSERT_EQ(pipedRun.status, 0);
        EXPECT_EQ(ReadFile(piped), ReadFile(ours));
    }
}

TEST(PcpconvertPictureKinds, EveryBmpEqualsTheReferenceRecipe) { ExpectReferenceRoute(testing_support::BmpKinds()); }

TEST(PcpconvertPictureKinds, EveryTiffEqualsTheReferenceRecipe) {
    ExpectReferenceRoute(testing_support::TiffKinds());
}

}  // namespace
