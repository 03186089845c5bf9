#include "support/program_run.h"

#include <gtest/gtest.h>

#include "support/bmp_builder.h"

namespace {

using testing_support::kNotStarted;

TEST(ProgramRun, StartsAgainOnlyWhileTheProgramWasNotStarted) {
    struct Case {
        std::vector<int> statuses;  // what each start gives, in turn
        int expected;
        std::size_t starts;
    };
    const Case cases[] = {
        {{0}, 0, 1},
        {{1}, 1, 1},
        {{2, 0}, 2, 1},
        {{-1, 0}, -1, 1},
        {{kNotStarted, 0}, 0, 2},
        {{kNotStarted, kNotStarted, 1}, 1, 3},
    };
    for (const Case& c : cases) {
        std::size_t starts = 0;
        const int status = testing_support::RunUntilStarted([&] { return c.statuses.at(starts++); });
        EXPECT_EQ(status, c.expected) << "case of " << c.statuses.size() << " statuses";
        EXPECT_EQ(starts, c.starts) << "case of " << c.statuses.size() << " statuses";
    }
}

TEST(ProgramRun, GivesUpOnAProgramThatNeverStarts) {
    std::size_t starts = 0;
    const int status = testing_support::RunUntilStarted([&] {
        ++starts;
        return kNotStarted;
    });
    EXPECT_EQ(status, kNotStarted);
    EXPECT_GT(starts, 1u);
    EXPECT_LT(starts, 10u);
}

// The status retried is the one a missing program really gets: from
// CreateProcessW or posix_spawn directly, and from cmd on Windows (a POSIX
// shell says 127, which is not retried).
TEST(ProgramRun, AMissingProgramIsNotStarted) {
    testing_support::TempDir dir;
    const std::string missing = dir.Path("missing.exe");
    EXPECT_EQ(testing_support::RunProgram(missing, {"x"}), kNotStarted);
    const auto viaShell = testing_support::RunCommand(testing_support::ShellQuote(missing) + " 2>" +
                                                      testing_support::kNullDevice);
#ifdef _WIN32
    EXPECT_EQ(viaShell.status, kNotStarted);
#else
    EXPECT_EQ(viaShell.status, 127);
#endif
}

}  // namespace
