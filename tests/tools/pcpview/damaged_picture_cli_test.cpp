#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "paircode/picture_decoder.h"
#include "support/batch_runner.h"
#include "support/bmp_builder.h"
#include "support/picture_file_builder.h"
#include "support/program_run.h"

#ifdef PCP_PCPVIEW

using namespace pcp;

// Damaged pair-coded pictures: a valid file cut at every offset, and valid
// files with random bytes changed, against the decoder and the real viewer.
// Whatever the damage, the viewer ends with status 0 or 1, says what is
// wrong in one clean line and leaves no output file behind when it refuses.
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::ProgramRun;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::WriteFile;
using viewer_testing::OneColorRows;
using viewer_testing::PictureFileBuilder;

const std::string kViewer = PCP_PCPVIEW;

// Every kind of code, and 17 references so that the flag area takes 3 bytes
// and k is 8: row 0 holds the references, row 1 a single, a run of two and
// a long run.
Bytes EveryCodeKind() {
    PictureFileBuilder file;
    for (std::uint32_t i = 0; i < 64; ++i) {
        file.palette[i] = static_cast<std::uint16_t>(0x0421 + 33 * i);
    }
    file.pairs[0] = {0x1234, 0x0555};
    file.pairs[5] = {0x7FFF, 0x0001};
    file.flags = {0x81, 0x00, 0x01};
    for (int i = 0; i < 17; ++i) {
        file.codes.push_back(i % 3 == 0 ? 0x85 : 0x80);
    }
    file.codes.insert(file.codes.end(), {0xC1, 63, 0x02, 0x43, 0xC4, 94});
    const Bytes rest = OneColorRows(7, 48);
    file.codes.insert(file.codes.end(), rest.begin(), rest.end());
    return file.Build();
}

std::string FaultLine(const std::string& input, const Bytes& bytes) {
    pcp::DecodedPicture picture;
    pcp::Error fault;
    if (!(fault = pcp::DecodePictureFile(bytes.data(), bytes.size(), picture))) {
        return std::string();
    }
    return "pcpview: " + input + ": offset " + std::to_string(fault.Offset()) + ": " + fault.Message() + "\n";
}

// Whether `text` is exactly one line "pcpview: INPUT: offset N: MESSAGE";
// sets the offset N.
bool IsFaultLine(const std::string& text, const std::string& input, std::size_t& offset) {
    const std::string head = "pcpview: " + input + ": offset ";
    if (text.rfind(head, 0) != 0 || text.empty() || text.back() != '\n' ||
        text.find('\n') != text.size() - 1) {
        return false;
    }
    std::size_t at = head.size();
    const std::size_t digits = at;
    offset = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        offset = offset * 10 + static_cast<std::size_t>(text[at++] - '0');
    }
    // A message must follow the offset.
    return at > digits && text.compare(at, 2, ": ") == 0 && text.size() > at + 3;
}

// Runs the viewer in BMP mode on each file, all from one shell.
std::vector<ProgramRun> ViewEach(const TempDir& dir, const std::vector<Bytes>& files) {
    std::vector<std::string> arguments;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string input = dir.Path("in-" + std::to_string(i) + ".pcp");
        WriteFile(input, files[i]);
        arguments.push_back(ShellQuote(input) + " " + ShellQuote(dir.Path("out-" + std::to_string(i) + ".bmp")));
    }
    return testing_support::RunEach(kViewer, arguments, dir.Path("scratch"));
}

TEST(DamagedPictureCli, AFileCutAtAnyOffsetIsRefusedWhereItEnds) {
    const Bytes valid = EveryCodeKind();
    {
        pcp::DecodedPicture picture;
        pcp::Error fault;
        ASSERT_FALSE(fault = pcp::DecodePictureFile(valid.data(), valid.size(), picture)) << fault.Message();
        ASSERT_EQ(picture.k, 8u);
    }
    // The decoder judges every cut. Where the fault lies follows from the
    // cut alone: a short file at its end, k pointing past the end at k,
    // anything later at the last byte or just past it.
    std::vector<Bytes> viewed;
    for (std::size_t length = 0; length < valid.size(); ++length) {
        SCOPED_TRACE("cut after " + std::to_string(length) + " bytes");
        const Bytes cut(valid.begin(), valid.begin() + length);
        pcp::DecodedPicture picture;
        pcp::Error fault;
        ASSERT_TRUE(fault = pcp::DecodePictureFile(cut.data(), cut.size(), picture));
        if (length < 388) {
            EXPECT_EQ(fault.Offset(), length);
            EXPECT_NE(fault.Message().find("bytes long; the smallest picture takes 388"), std::string::npos);
        } else if (length < 384 + 8) {
            EXPECT_EQ(fault.Offset(), 384u);
            EXPECT_NE(fault.Message().find("past the end of the file"), std::string::npos);
        } else {
            EXPECT_GE(fault.Offset() + 1, length);
            EXPECT_LE(fault.Offset(), length);
        }
        // The program adds reading, reporting and the output file, which do
        // not depend on the offset: it gets every cut from the stream header
        // on and every eighth before it.
        if (length >= 380 || length % 8 == 0) {
            viewed.push_back(cut);
        }
    }

    TempDir dir;
    const std::vector<ProgramRun> runs = ViewEach(dir, viewed);
    ASSERT_EQ(runs.size(), viewed.size());
    for (std::size_t i = 0; i < viewed.size(); ++i) {
        SCOPED_TRACE("cut after " + std::to_string(viewed[i].size()) + " bytes");
        const std::string input = dir.Path("in-" + std::to_string(i) + ".pcp");
        EXPECT_EQ(runs[i].status, 1);
        EXPECT_EQ(runs[i].out, "");
        EXPECT_EQ(runs[i].err, FaultLine(input, viewed[i]));
        EXPECT_FALSE(std::filesystem::exists(dir.Path("out-" + std::to_string(i) + ".bmp")));
    }
}

TEST(DamagedPictureCli, RandomDamageGivesACleanVerdict) {
    std::vector<Bytes> originals = {EveryCodeKind(),
                                    testing_support::ReadFile(std::string(PCP_SOURCE_DIR) + "/tests/data/coffee.pcp")};
    ASSERT_GT(originals[1].size(), 388u);
    std::mt19937 random(88);
    std::vector<Bytes> damaged;
    for (int i = 0; i < 160; ++i) {
        Bytes bytes = originals[i % 2];
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int c = 0; c < changes; ++c) {
            // Half the changes hit the stream header and the first codes,
            // where one byte decides the most.
            const std::size_t at = random() % 2 == 0 ? 384 + random() % 40 : random() % bytes.size();
            bytes[at] = static_cast<std::uint8_t>(random() % 3 == 0 ? bytes[at] ^ (1u << (random() % 8)) : random());
        }
        damaged.push_back(bytes);
    }
    TempDir dir;
    const std::vector<ProgramRun> runs = ViewEach(dir, damaged);
    ASSERT_EQ(runs.size(), damaged.size());

    int accepted = 0;
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE("damaged file " + std::to_string(i));
        const std::string output = dir.Path("out-" + std::to_string(i) + ".bmp");
        const ProgramRun& run = runs[i];
        EXPECT_EQ(run.out, "");
        if (run.status == 0) {
            ++accepted;
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(std::filesystem::file_size(output), 54u + 300u * 50u);
        } else {
            EXPECT_EQ(run.status, 1);
            std::size_t offset = 0;
            EXPECT_TRUE(IsFaultLine(run.err, dir.Path("in-" + std::to_string(i) + ".pcp"), offset)) << run.err;
            EXPECT_LE(offset, damaged[i].size());
            EXPECT_FALSE(std::filesystem::exists(output));
        }
    }
    // Palette and pair-table bytes carry no structure, so some damage is
    // still a valid picture; most is not.
    EXPECT_GT(accepted, 0);
    EXPECT_LT(accepted, 160);
}

}  // namespace

#endif  // PCP_PCPVIEW
