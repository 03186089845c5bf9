// The front door's promises that span more than one call: an encoder's row
// count over several calls, an error record reused across calls, the size
// limit of a picture file read by name, and memory running short.
#include <gtest/gtest.h>
#include <paircoded/paircoded.h>

#include <cstring>
#include <filesystem>
#include <paircoded/paircoded.hpp>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "support/bmp_builder.h"
#include "support/picture_file_builder.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using Bytes = std::vector<std::uint8_t>;

const std::string kSamples = std::string(PCP_SOURCE_DIR) + "/samples/";
const std::string kRecorded = std::string(PCP_SOURCE_DIR) + "/tests/data/";

// Rows are counted across calls: the call that goes past the picture's
// height fails, and the failure sticks.
TEST(FrontDoorContracts, RowsBeyondTheHeightOverTwoCallsAreRefused) {
    const std::uint8_t rows[3 * 3 * 2] = {};
    for (const pcp::Palette palette : {pcp::Palette::kReference, pcp::Palette::kBest}) {
        pcp::RowEncoder encoder(3, 3, palette);
        ASSERT_FALSE(encoder.AddRows(rows, 9, 2));
        EXPECT_EQ(encoder.AddRows(rows, 9, 2).Code(), pcp::ErrorCode::kInvalidArgument);
        Bytes file;
        EXPECT_EQ(encoder.Finish(file).Code(), pcp::ErrorCode::kInvalidArgument);
        EXPECT_TRUE(file.empty());
    }
}

// Every call clears the record it is given: a success after a failure
// leaves no trace of the failure.
TEST(FrontDoorContracts, AReusedErrorRecordIsClearedByASuccess) {
    const Bytes recorded = ReadFile(kRecorded + "coffee.pcp");
    const Bytes bmp = ReadFile(kSamples + "coffee.bmp");
    const TempDir dir;
    const std::string path = dir.Path("a.pcp");
    WriteFile(path, recorded);
    unsigned char rgb[PCP_WIDTH * PCP_HEIGHT * 3];
    unsigned char out[PCP_MAX_FILE_SIZE];
    size_t size = 0;
    const Bytes pixel = {1, 2, 3};
    const struct {
        const char* what;
        int (*call)(const Bytes&, const Bytes&, const std::string&, unsigned char*, unsigned char*, size_t*,
                    pcp_error*);
    } calls[] = {
        {"pcp_decode",
         [](const Bytes& file, const Bytes&, const std::string&, unsigned char* rgb, unsigned char*, size_t*,
            pcp_error* error) { return pcp_decode(file.data(), file.size(), rgb, error); }},
        {"pcp_encode_rgb",
         [](const Bytes&, const Bytes&, const std::string&, unsigned char*, unsigned char* out, size_t* size,
            pcp_error* error) {
             const unsigned char pixel[3] = {1, 2, 3};
             return pcp_encode_rgb(pixel, 1, 1, 3, PCP_PALETTE_BEST, out, size, error);
         }},
        {"pcp_encode_bmp",
         [](const Bytes&, const Bytes& bmp, const std::string&, unsigned char*, unsigned char* out, size_t* size,
            pcp_error* error) { return pcp_encode_bmp(bmp.data(), bmp.size(), PCP_PALETTE_REFERENCE, out, size, error); }},
        {"pcp_read_file",
         [](const Bytes&, const Bytes&, const std::string& path, unsigned char* rgb, unsigned char*, size_t*,
            pcp_error* error) { return pcp_read_file(path.c_str(), rgb, error); }},
        {"pcp_write_file",
         [](const Bytes& file, const Bytes&, const std::string& path, unsigned char*, unsigned char*, size_t*,
            pcp_error* error) { return pcp_write_file(path.c_str(), file.data(), file.size(), error); }},
    };
    for (const auto& call : calls) {
        pcp_error error;
        ASSERT_EQ(pcp_decode(pixel.data(), pixel.size(), rgb, &error), PCP_ERROR_DAMAGED);
        ASSERT_NE(error.message[0], '\0');
        ASSERT_EQ(call.call(recorded, bmp, path, rgb, out, &size, &error), PCP_OK) << call.what << ": " << error.message;
        EXPECT_EQ(error.code, PCP_OK) << call.what;
        EXPECT_EQ(error.offset, 0u) << call.what;
        EXPECT_STREQ(error.message, "") << call.what;
    }
}

// Nothing to write is a wrong argument in C, and makes no file.
TEST(FrontDoorContracts, WritingNoBytesIsRefusedAndMakesNoFile) {
    const TempDir dir;
    const std::string path = dir.Path("empty.pcp");
    const unsigned char byte = 0;
    pcp_error error;
    EXPECT_EQ(pcp_write_file(path.c_str(), &byte, 0, &error), PCP_ERROR_ARGUMENT);
    EXPECT_EQ(error.code, PCP_ERROR_ARGUMENT);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Root()));
}

// A file read by name is judged as its bytes in memory are, up to one
// byte beyond the largest picture: a file that long is named too long, not
// taken for the largest picture's size with its tail cut off.
TEST(FrontDoorContracts, AFileIsReadOneByteBeyondTheLargestPicture) {
    viewer_testing::PictureFileBuilder singles;
    for (std::uint32_t i = 0; i < PCP_WIDTH * PCP_HEIGHT; ++i) {
        singles.codes.push_back(static_cast<std::uint8_t>(i % 64));
    }
    const Bytes picture = singles.Build();
    const TempDir dir;
    const std::string path = dir.Path("long.pcp");
    for (const std::size_t size : {picture.size(), pcp::kMaxPictureFileSize, pcp::kMaxPictureFileSize + 1}) {
        SCOPED_TRACE(size);
        Bytes bytes = picture;
        bytes.resize(size, 0);
        WriteFile(path, bytes);
        pcp::RgbPicture fromMemory;
        pcp::RgbPicture fromFile;
        const pcp::Error inMemory = pcp::Decode(bytes.data(), bytes.size(), fromMemory);
        const pcp::Error byName = pcp::ReadPictureFile(path, fromFile);
        Bytes read;
        ASSERT_FALSE(pcp::ReadPictureBytes(path, read));
        EXPECT_TRUE(read == bytes);
        EXPECT_EQ(byName.Code(), inMemory.Code());
        EXPECT_EQ(byName.Offset(), inMemory.Offset());
        EXPECT_EQ(byName.Message(), inMemory.Message());
        if (size > picture.size()) {
            EXPECT_EQ(inMemory.Code(), pcp::ErrorCode::kDamagedPicture);
        }
        unsigned char rgb[PCP_WIDTH * PCP_HEIGHT * 3];
        pcp_error error;
        EXPECT_EQ(pcp_read_file(path.c_str(), rgb, &error), size > picture.size() ? PCP_ERROR_DAMAGED : PCP_OK);
        EXPECT_EQ(error.offset, inMemory.Offset());
    }
}

// Reading stops one byte beyond the largest picture, whatever follows; what
// cannot be opened is told from what cannot be read.
TEST(FrontDoorContracts, PictureBytesAreReadFromTheStartUpToTheLimit) {
    const TempDir dir;
    Bytes content(70000);
    for (std::size_t i = 0; i < content.size(); ++i) {
        content[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    }
    WriteFile(dir.Path("file"), content);
    Bytes bytes = {9, 9};
    ASSERT_FALSE(pcp::ReadPictureBytes(dir.Path("file"), bytes));
    EXPECT_TRUE(bytes == Bytes(content.begin(), content.begin() + pcp::kMaxPictureFileSize + 1));
    WriteFile(dir.Path("empty"), {});
    ASSERT_FALSE(pcp::ReadPictureBytes(dir.Path("empty"), bytes));
    EXPECT_TRUE(bytes.empty());
    pcp::RgbPicture picture;
    const pcp::Error empty = pcp::ReadPictureFile(dir.Path("empty"), picture);
    EXPECT_EQ(empty.Code(), pcp::ErrorCode::kDamagedPicture);
    EXPECT_TRUE(empty.HasOffset());

    bytes = {1, 2, 3};
    const pcp::Error missing = pcp::ReadPictureBytes(dir.Path("missing"), bytes);
    EXPECT_EQ(missing.Code(), pcp::ErrorCode::kCannotRead);
    EXPECT_EQ(missing.Message().rfind("cannot open the file: ", 0), 0u) << missing.Message();
    EXPECT_TRUE(bytes.empty());
    // A folder opens as a stream on POSIX systems and fails at the first
    // read; Windows refuses to open it.
    std::filesystem::create_directory(dir.Path("folder"));
    bytes = {1, 2, 3};
    const pcp::Error folder = pcp::ReadPictureBytes(dir.Path("folder"), bytes);
    EXPECT_EQ(folder.Code(), pcp::ErrorCode::kCannotRead);
#ifndef _WIN32
    EXPECT_EQ(folder.Message().rfind("cannot read the file: ", 0), 0u) << folder.Message();
#endif
    EXPECT_TRUE(bytes.empty());
}

// A cap on the address space starves AddressSanitizer's shadow memory.
#if defined(__SANITIZE_ADDRESS__)
#define PCP_NO_MEMORY_CAP
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PCP_NO_MEMORY_CAP
#endif
#endif

#if !defined(_WIN32) && !defined(PCP_NO_MEMORY_CAP)
// The process's address space capped a little above what it maps already.
void CapMemory(std::size_t spare) {
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) {
            pages = 0;
        }
        std::fclose(statm);
    }
    const rlimit limit{static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + spare,
                       RLIM_INFINITY};
    if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) {
        std::_Exit(100);
    }
}

// Memory that runs short is said so: not a picture too large, which would
// send the user to a smaller picture that need not help. The best method's
// sums for a million columns cannot be had under the cap.
TEST(FrontDoorContracts, MemoryRunningShortIsNotAPictureTooLarge) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing_support::BmpBuilder wide;
    wide.width = 1000000;
    wide.height = 2;
    wide.pixels.assign(std::size_t{2} * wide.width, pcp::ColorItem{10, 20, 30, 0, 0});
    const Bytes bmp = wide.Build();
    EXPECT_EXIT(
        {
            CapMemory(std::size_t{4} << 20);
            static unsigned char out[PCP_MAX_FILE_SIZE];
            size_t size = 0;
            static pcp_error error;
            const int code = pcp_encode_bmp(bmp.data(), bmp.size(), PCP_PALETTE_BEST, out, &size, &error);
            std::_Exit(code == PCP_ERROR_MEMORY && std::strcmp(error.message, "not enough memory") == 0 ? 0 : 10 + code);
        },
        testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
