/*
 * The converter's command line is checked for a wrong number of arguments and for an input file
 * that doesn't exist; both must exit with 1 and print one exact line.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/bmp_builder.h"
#include "support/program_run.h"

using namespace pcp;

namespace {

using testing_support::BmpBuilder;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kConverter = PCP_BMP2PCP;

// The arguments are pasted in unquoted so that the shell splits them into words; a path must
// therefore be quoted by the caller.
testing_support::CommandResult Convert(const std::string& arguments) {
    return RunCommand(ShellQuote(kConverter) + " " + arguments + " 2>&1");
}

TEST(ConverterCli, WrongArgumentCountPrintsUsage) {
    for (const std::string args : {"", "one.bmp", "a.bmp b.pcp c"}) {
        auto result = Convert(args);
        EXPECT_EQ(result.status, 1) << args;
        EXPECT_EQ(result.output, "Syntax: " + kConverter + " infile.bmp outfile.pcx\n") << args;
    }
}

TEST(ConverterCli, MissingInputIsReported) {
    TempDir dir;
    const std::string input = dir.Path("missing.bmp");
    auto result = Convert(ShellQuote(input) + " " + ShellQuote(dir.Path("out.pcp")));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "Error reading input file '" + input + "'\n");
    // A failed read must not leave an output file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(dir.Path("out.pcp")));
}

}  // namespace
