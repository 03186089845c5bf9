// Decoding cases that a recorded picture cannot show: the held-picture limit
// counted in the bytes a decoder holds, and a JPEG reduced while decoding in
// each of its eight orientations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/collecting_sink.h"
#include "support/ppm_file.h"

namespace {

using testing_support::PpmImage;
using Bytes = std::vector<std::uint8_t>;

const std::string kSeeds = std::string(PCP_SOURCE_DIR) + "/fuzz/corpus/picture_decoding/";
const std::string kData = std::string(PCP_SOURCE_DIR) + "/tests/data/";

// An interlaced PNG is held whole as it is stored: 16-bit RGBA takes 8 bytes
// a pixel, and the limit counts those bytes.
TEST(DecoderLimits, AnInterlacedPngIsHeldWithinTheLimitByItsBytes) {
#ifdef _WIN32
    GTEST_SKIP() << "the system's decoder holds pictures its own way";
#endif
    const struct {
        const char* file;
        std::uint64_t fits;  // the smallest limit in bytes that takes it
    } cases[] = {
        {"interlaced.png", 24 * 16 * 3},          // 8-bit RGB: 3 bytes a pixel
        {"interlaced-rgba-16.png", 10 * 10 * 8},  // 16-bit RGBA: 8 bytes a pixel
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.file);
        pcp::codecs::DecodeOptions options;
        PpmImage picture;
        options.limits.maxHeldBytes = test.fits;
        const pcp::Error taken = testing_support::DecodeFileForTest(kSeeds + test.file, options, picture);
        EXPECT_FALSE(taken) << taken.Message();
        options.limits.maxHeldBytes = test.fits - 1;
        EXPECT_EQ(testing_support::DecodeFileForTest(kSeeds + test.file, options, picture).Code(),
                  pcp::ErrorCode::kTooLarge);
    }
}

// The JPEG's bytes with an Exif block that gives `orientation`.
Bytes WithOrientation(const Bytes& jpeg, std::uint8_t orientation) {
    const Bytes exif = {0xFF, 0xE1, 0x00, 0x22, 'E',  'x',  'i',  'f',  0,    0,    'M',  'M',
                        0x00, 0x2A, 0x00, 0x00, 0x00, 0x08, 0x00, 0x01, 0x01, 0x12, 0x00, 0x03,
                        0x00, 0x00, 0x00, 0x01, 0x00, orientation, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), exif.begin(), exif.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// The stored pixel shown at (x, y) in each orientation of a stored
// picture `width` x `height`.
void StoredAt(int orientation, std::uint32_t width, std::uint32_t height, std::uint32_t x, std::uint32_t y,
              std::uint32_t& sx, std::uint32_t& sy) {
    switch (orientation) {
        case 2: sx = width - 1 - x; sy = y; break;
        case 3: sx = width - 1 - x; sy = height - 1 - y; break;
        case 4: sx = x; sy = height - 1 - y; break;
        case 5: sx = y; sy = x; break;
        case 6: sx = y; sy = height - 1 - x; break;
        case 7: sx = width - 1 - y; sy = height - 1 - x; break;
        case 8: sx = width - 1 - y; sy = x; break;
        default: sx = x; sy = y; break;
    }
}

// An 80 x 16 JPEG of four flat blocks, asked for at least half its size as
// shown: each orientation gives the stored picture reduced by DCT scaling to
// 40 x 8, then turned; the sides swapped for 5 to 8 before the scaling is
// chosen, or a turned picture would come out unreduced.
TEST(DecoderLimits, EveryOrientationOfAReducedJpegIsTheReducedPictureTurned) {
#ifdef _WIN32
    GTEST_SKIP() << "the system's decoder reduces a JPEG its own way";
#endif
    const Bytes jpeg = testing_support::ReadFile(kData + "quadrants.jpg");
    ASSERT_FALSE(jpeg.empty());
    pcp::codecs::DecodeOptions half;
    half.reduceWidth = 40;
    half.reduceHeight = 8;
    PpmImage stored;
    ASSERT_FALSE(testing_support::DecodeBytesForTest(jpeg.data(), jpeg.size(), half, stored));
    ASSERT_EQ(stored.width, 40u);
    ASSERT_EQ(stored.height, 8u);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        const bool swapped = orientation >= 5;
        pcp::codecs::DecodeOptions options;
        options.reduceWidth = swapped ? 8 : 40;
        options.reduceHeight = swapped ? 40 : 8;
        const Bytes turned = WithOrientation(jpeg, static_cast<std::uint8_t>(orientation));
        PpmImage shown;
        ASSERT_FALSE(testing_support::DecodeBytesForTest(turned.data(), turned.size(), options, shown));
        ASSERT_EQ(shown.width, swapped ? 8u : 40u);
        ASSERT_EQ(shown.height, swapped ? 40u : 8u);
        int wrong = 0;
        for (std::uint32_t y = 0; y < shown.height; ++y) {
            for (std::uint32_t x = 0; x < shown.width; ++x) {
                std::uint32_t sx = 0;
                std::uint32_t sy = 0;
                StoredAt(orientation, stored.width, stored.height, x, y, sx, sy);
                for (int c = 0; c < 3; ++c) {
                    wrong += shown.rgb[(std::size_t{y} * shown.width + x) * 3 + c] !=
                             stored.rgb[(std::size_t{sy} * stored.width + sx) * 3 + c];
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
