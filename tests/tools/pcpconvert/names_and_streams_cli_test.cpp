// pcpconvert's output names under -o, how it names standard input in a
// failure, standard output's write failure for a decoded picture, and the
// progress line that a lone picture does not get.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/bmp_builder.h"
#include "support/program_run.h"
#include "tools/pcpconvert/pcpconvert_run.h"

namespace {

using pcpconvert_tests::Convert;
using pcpconvert_tests::kConverter;
using pcpconvert_tests::kSamples;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;

// Only the last extension goes; a name that is all extension (a hidden
// file's) keeps its name.
TEST(PcpconvertNames, OnlyTheLastExtensionIsReplaced) {
    const TempDir dir;
    const std::string folder = dir.Path("out");
    const struct {
        const char* input;
        const char* output;
    } cases[] = {
        {".hidden", ".hidden.pcp"},
        {"holiday.2026.jpg", "holiday.2026.pcp"},
        {".config.jpg", ".config.pcp"},
        {"plain", "plain.pcp"},
    };
    std::string inputs;
    for (const auto& test : cases) {
        std::filesystem::copy_file(kSamples + "coffee.jpg", dir.Path(test.input));
        inputs.append(" ").append(ShellQuote(dir.Path(test.input)));
    }
    const auto result = Convert("-q -o " + ShellQuote(folder) + inputs);
    ASSERT_EQ(result.status, 0) << result.output;
    std::size_t made = 0;
    for (const auto& test : cases) {
        EXPECT_TRUE(std::filesystem::exists(folder + "/" + test.output)) << test.input << " -> " << test.output;
        ++made;
    }
    std::size_t found = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++found;
    }
    EXPECT_EQ(found, made);
}

// A picture that standard input does not hold is standard input's failure,
// named so.
TEST(PcpconvertStreams, AFailureOnStandardInputNamesIt) {
    const TempDir dir;
    testing_support::WriteFile(dir.Path("text"), {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
    const auto result = Convert("- " + ShellQuote(dir.Path("a.pcp")) + " < " + ShellQuote(dir.Path("text")));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output.rfind("pcpconvert: standard input: ", 0), 0u) << result.output;
    EXPECT_FALSE(std::filesystem::exists(dir.Path("a.pcp")));
}

// A decoded picture's bytes that standard output cannot take are a failure.
TEST(PcpconvertStreams, AWriteFailureOnStandardOutputFailsForADecodedPicture) {
#ifdef _WIN32
    GTEST_SKIP() << "/dev/full is a POSIX device";
#endif
    for (const char* input : {"coffee.jpg", "coffee.bmp"}) {
        const auto result = RunCommand(ShellQuote(kConverter) + " " + ShellQuote(kSamples + input) + " - 2>&1 > /dev/full");
        EXPECT_EQ(result.status, 1) << input;
        EXPECT_EQ(result.output, "pcpconvert: cannot write to standard output\n") << input;
    }
}

// On a terminal, one picture converts without a progress line and without
// a summary.
TEST(PcpconvertStreams, OnePictureShowsNoProgressOnATerminal) {
#ifdef _WIN32
    GTEST_SKIP() << "the pseudo-terminal comes from script(1)";
#endif
    const TempDir dir;
    for (const std::string& arguments : {ShellQuote(kSamples + "coffee.jpg") + " " + ShellQuote(dir.Path("a.pcp")),
                                        "-o " + ShellQuote(dir.Path("out")) + " " + ShellQuote(kSamples + "coffee.jpg")}) {
        const auto onTerminal = RunCommand("script -qec " + ShellQuote(ShellQuote(kConverter) + " " + arguments) + " /dev/null");
        EXPECT_EQ(onTerminal.status, 0) << arguments;
        EXPECT_EQ(onTerminal.output, "") << arguments;
    }
    EXPECT_TRUE(std::filesystem::exists(dir.Path("a.pcp")));
    EXPECT_TRUE(std::filesystem::exists(dir.Path("out/coffee.pcp")));
}

}  // namespace
