/*
 * Checks ReadFileBytes on temporary files, both for how much it reads under a limit and for the
 * status it gives on failure. The buffers passed in already hold bytes, which a read must replace
 * and a failure must clear.
 */
#include "util/open_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/bmp_builder.h"

using namespace pcp;

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ReadFileBytes, ReadsUpToTheLimitFromTheStart) {
    testing_support::TempDir dir;
    Bytes content(70000);
    for (std::size_t i = 0; i < content.size(); ++i) {
        // i * 7 alone repeats every 256 bytes; i / 256 shifts each block, so index 0 holds 0 and
        // index 256 holds 1, and a misplaced block shows.
        content[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    }
    testing_support::WriteFile(dir.Path("file"), content);
    for (std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{5701}, content.size(),
                              content.size() + 1, std::size_t{1} << 20}) {
        Bytes bytes = {9, 9};
        ASSERT_EQ(ReadFileBytes(dir.Path("file"), limit, bytes), FileReadStatus::kRead) << limit;
        const std::size_t expected = std::min(limit, content.size());
        // Stops here on a wrong size, since std::equal could otherwise run past the end of
        // content.
        ASSERT_EQ(bytes.size(), expected) << limit;
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), content.begin())) << limit;
    }
}

TEST(ReadFileBytes, TellsAFileThatCannotBeOpenedFromOneThatCannotBeRead) {
    testing_support::TempDir dir;
    Bytes bytes = {1, 2, 3};
    EXPECT_EQ(ReadFileBytes(dir.Path("missing"), 100, bytes), FileReadStatus::kCannotOpen);
    EXPECT_TRUE(bytes.empty());

    // A folder opens as a stream on POSIX systems and fails at the first
    // read; Windows refuses to open it.
    std::filesystem::create_directory(dir.Path("folder"));
    // Filled again because the first failure emptied it.
    bytes = {1, 2, 3};
#ifdef _WIN32
    EXPECT_EQ(ReadFileBytes(dir.Path("folder"), 100, bytes), FileReadStatus::kCannotOpen);
#else
    EXPECT_EQ(ReadFileBytes(dir.Path("folder"), 100, bytes), FileReadStatus::kReadError);
#endif
    EXPECT_TRUE(bytes.empty());
}

}  // namespace
