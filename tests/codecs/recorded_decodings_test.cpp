// Small files of each kind (the decoding fuzz target's seeds) decode to the
// pixels that ImageMagick read from them, recorded in tests/data/decoded/
// (`convert FILE[0] -auto-orient -background white -alpha remove -type
// truecolor`, through a BMP). Runs wherever the tests run, Windows too, where
// the system's own decoders do the work.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/collecting_sink.h"
#include "support/ppm_file.h"

namespace {

using testing_support::PpmImage;

const std::string kSeeds = std::string(PCP_SOURCE_DIR) + "/fuzz/corpus/picture_decoding/";
const std::string kRecorded = std::string(PCP_SOURCE_DIR) + "/tests/data/decoded/";

int LargestDifference(const PpmImage& x, const PpmImage& y) {
    int largest = 0;
    for (std::size_t i = 0; i < x.rgb.size() && i < y.rgb.size(); ++i) {
        largest = std::max(largest, std::abs(x.rgb[i] - y.rgb[i]));
    }
    return largest;
}

TEST(RecordedDecodings, EveryKindGivesImageMagicksPixels) {
    // rgb-key and grey-key hold a colour key (tRNS) that makes one colour
    // transparent; small-table's codes reach past its two colours; the first
    // frame of animated.webp stands for the whole.
    const char* files[] = {"rgb.png",        "rgba-16.png",      "grey-1.png",     "palette-transparent.png",
                           "interlaced.png", "rgb-key.png",      "grey-key.png",   "plain.gif",
                           "interlaced.gif", "transparent-framed.gif", "small-table.gif", "baseline.jpg",
                           "progressive.jpg", "grey.jpg",        "cmyk.jpg",       "turned.jpg",
                           "lossless.webp",  "lossy-alpha.webp", "animated.webp"};
    for (const std::string file : files) {
        SCOPED_TRACE(file);
        PpmImage recorded;
        std::string problem;
        ASSERT_TRUE(testing_support::ReadPpm(kRecorded + file + ".ppm", recorded, &problem)) << problem;
        PpmImage decoded;
        const pcp::Error error = testing_support::DecodeFileForTest(kSeeds + file, {}, decoded);
#ifdef _WIN32
        // The system has a WebP decoder only with an optional extension.
        if (error.Code() == pcp::ErrorCode::kUnavailable) {
            continue;
        }
#endif
        ASSERT_FALSE(error) << error.Message();
        EXPECT_EQ(decoded.width, recorded.width);
        EXPECT_EQ(decoded.height, recorded.height);
#ifdef _WIN32
        // Codes past a GIF's colour table are the decoder's own choice, and
        // the system's shows other colours there than giflib's black.
        if (file == "small-table.gif") {
            continue;
        }
        // Windows's JPEG decoder has an inverse DCT and chroma upsampling of
        // its own: close, not the same.
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".jpg") == 0) {
            EXPECT_LE(LargestDifference(decoded, recorded), 8);
            continue;
        }
#endif
        EXPECT_TRUE(decoded == recorded) << "largest difference " << LargestDifference(decoded, recorded);
    }
}

}  // namespace
