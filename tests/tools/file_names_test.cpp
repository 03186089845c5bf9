/*
 * Runs the converter and the viewer on one small picture twice, once under plain ASCII names and
 * once under names with other characters, and expects byte-identical results. The plain run is the
 * reference, so the test needs no stored output. Each step feeds the next: the BMP becomes a PCP
 * file, and that becomes a BMP again.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/program_run.h"
#include "util/open_file.h"

// Both programs open and make files of any name: on Windows names outside
// the system's code page too.
#ifdef PCP_PCPVIEW

namespace {

using Bytes = std::vector<std::uint8_t>;

// Opens through pcp::OpenFile, as Read does, so that the test itself can reach the non-ASCII
// names.
bool Write(const std::string& path, const Bytes& bytes) {
    std::FILE* file = pcp::OpenFile(path, "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

Bytes Read(const std::string& path) {
    Bytes bytes;
    std::FILE* file = pcp::OpenFile(path, "rb");
    if (file == nullptr) {
        return bytes;
    }
    std::uint8_t block[4096];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
        bytes.insert(bytes.end(), block, block + got);
    }
    std::fclose(file);
    return bytes;
}

TEST(FileNames, NamesOutsideAnyCodePageAreOpenedAndMade) {
    testing_support::TempDir dir;
    testing_support::BmpBuilder bmp;
    bmp.width = 3;
    bmp.height = 2;
    // Six pixels for the 3 by 2 picture.
    bmp.pixels = {{200, 10, 10, 0, 0}, {10, 200, 10, 0, 0}, {10, 10, 200, 0, 0},
                  {90, 90, 90, 0, 0},  {250, 250, 0, 0, 0}, {0, 0, 0, 0, 0}};
    const Bytes input = bmp.Build();
    const std::string plain = dir.Path("plain.bmp");
    // The names are spelled as UTF-8 bytes, so they do not depend on the encoding the compiler
    // assumes for the source.
    const std::string accented = dir.Path("caf\xC3\xA9.bmp");              // café.bmp
    const std::string chinese = dir.Path("\xE5\x9B\xBE\xE7\x89\x87.pcp");  // 图片.pcp
    const std::string shown = dir.Path("\xE5\x9B\xBE\xE7\x89\x87.bmp");    // 图片.bmp
    ASSERT_TRUE(Write(plain, input));
    ASSERT_TRUE(Write(accented, input));

    ASSERT_EQ(testing_support::RunProgram(PCP_BMP2PCP, {plain, dir.Path("plain.pcp")}), 0);
    // Covers a non-ASCII name as input and a different one as output in a single run.
    ASSERT_EQ(testing_support::RunProgram(PCP_BMP2PCP, {accented, chinese}), 0);
    const Bytes converted = Read(chinese);
    // Read returns nothing for a file it cannot open, so without this check two missing files
    // would compare equal.
    EXPECT_FALSE(converted.empty());
    EXPECT_EQ(converted, Read(dir.Path("plain.pcp")));

    ASSERT_EQ(testing_support::RunProgram(PCP_PCPVIEW, {dir.Path("plain.pcp"), dir.Path("plain-view.bmp")}), 0);
    // Here the input and the output both have non-ASCII names, differing only in extension.
    ASSERT_EQ(testing_support::RunProgram(PCP_PCPVIEW, {chinese, shown}), 0);
    const Bytes view = Read(shown);
    EXPECT_FALSE(view.empty());
    EXPECT_EQ(view, Read(dir.Path("plain-view.bmp")));
}

}  // namespace

#endif  // PCP_PCPVIEW
