// Pictures of other shapes than 2:1 through the front door: what crop keeps,
// pad's bands, gravity, and stretch as it always was; C++ and C, both
// palette methods, pixels in memory, streamed and in BMP files.
#include <gtest/gtest.h>
#include <paircoded/paircoded.h>

#include <cstring>
#include <map>
#include <paircoded/paircoded.hpp>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "paircode/rgb555.h"
#include "support/bmp_builder.h"

namespace {

using testing_support::BmpBuilder;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using Bytes = std::vector<std::uint8_t>;

constexpr pcp::Palette kPalettes[] = {pcp::Palette::kReference, pcp::Palette::kBest};

struct Rgb {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ")";
}

// Colours a viewer shows exactly (widened from Rgb555), so that a uniform
// region comes back pixel for pixel whatever the method.
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 132, 0};
constexpr Rgb kBlue{0, 0, 255};

// A picture in memory, 3 bytes a pixel, rows packed.
struct Picture {
    std::uint32_t width;
    std::uint32_t height;
    Bytes rgb;

    Picture(std::uint32_t width, std::uint32_t height) : width(width), height(height), rgb(3 * width * height) {}
    void Set(std::uint32_t x, std::uint32_t y, Rgb c) {
        std::uint8_t* p = rgb.data() + 3 * (std::size_t{y} * width + x);
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
    // Red, green and blue bands of columns (or rows), split at `first` and
    // `second`.
    static Picture Bands(std::uint32_t width, std::uint32_t height, bool columns, std::uint32_t first,
                         std::uint32_t second) {
        Picture picture(width, height);
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::uint32_t at = columns ? x : y;
                picture.Set(x, y, at < first ? kRed : at < second ? kGreen : kBlue);
            }
        }
        return picture;
    }
    static Picture Noise(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
        Picture picture(width, height);
        std::mt19937 random(seed);
        for (std::uint8_t& byte : picture.rgb) {
            byte = static_cast<std::uint8_t>(random());
        }
        return picture;
    }
    BmpBuilder Bmp(bool topDown) const {
        BmpBuilder builder;
        builder.width = width;
        builder.height = topDown ? -static_cast<std::int32_t>(height) : static_cast<std::int32_t>(height);
        for (std::size_t i = 0; i < rgb.size(); i += 3) {
            builder.pixels.push_back(pcp::ColorItem{rgb[i], rgb[i + 1], rgb[i + 2], 0, 0});
        }
        return builder;
    }
};

pcp::EncodeOptions Options(pcp::Palette palette, pcp::Fit fit, pcp::Gravity gravity = pcp::Gravity::kCentre,
                           Rgb background = Rgb{0, 0, 0}) {
    pcp::EncodeOptions options;
    options.palette = palette;
    options.fit = fit;
    options.gravity = gravity;
    options.background[0] = background.r;
    options.background[1] = background.g;
    options.background[2] = background.b;
    return options;
}

Bytes Encode(const Picture& picture, const pcp::EncodeOptions& options) {
    Bytes file;
    const pcp::Error error =
        pcp::EncodeRgb(picture.rgb.data(), picture.width, picture.height, 3 * picture.width, options, file);
    EXPECT_FALSE(error) << error.Message();
    return file;
}

std::vector<Rgb> Decoded(const Bytes& file) {
    pcp::RgbPicture picture;
    const pcp::Error error = pcp::Decode(file.data(), file.size(), picture);
    EXPECT_FALSE(error) << error.Message();
    std::vector<Rgb> pixels;
    for (std::size_t i = 0; i + 2 < picture.pixels.size(); i += 3) {
        pixels.push_back(Rgb{picture.pixels[i], picture.pixels[i + 1], picture.pixels[i + 2]});
    }
    return pixels;
}

// The colour every pixel of the picture has, or a note of the first that differs.
testing::AssertionResult AllPixelsAre(const std::vector<Rgb>& pixels, Rgb colour) {
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (!(pixels[i] == colour)) {
            return testing::AssertionFailure() << "pixel (" << i % 100 << ", " << i / 100 << ") is " << pixels[i]
                                               << ", not " << colour;
        }
    }
    return testing::AssertionSuccess();
}

// Each picture is three bands of one colour along its longer side; the
// crop window of each case lies inside one band, so the picture shows
// that band's colour alone, pixel for pixel.
TEST(PictureFit, CropShowsOnlyTheWindowThatGravityPicks) {
    struct Case {
        const char* shape;
        Picture picture;
        pcp::Gravity gravity;
        Rgb shown;
    };
    // 6:1, thirds of 200 columns: the window is one third.
    const Picture wide = Picture::Bands(600, 100, true, 200, 400);
    // 1:3, thirds of 40 rows: the window is 20 rows.
    const Picture tall = Picture::Bands(40, 120, false, 40, 80);
    // 4:3 and square, with the window's rows green and the rest not.
    const Picture fourThree = Picture::Bands(120, 90, false, 15, 75);
    const Picture square = Picture::Bands(90, 90, false, 22, 67);
    const Case cases[] = {
        {"6:1", wide, pcp::Gravity::kCentre, kGreen},
        {"6:1", wide, pcp::Gravity::kWest, kRed},
        {"6:1", wide, pcp::Gravity::kSouthEast, kBlue},
        {"6:1", wide, pcp::Gravity::kNorth, kGreen},
        {"1:3", tall, pcp::Gravity::kCentre, kGreen},
        {"1:3", tall, pcp::Gravity::kNorthEast, kRed},
        {"1:3", tall, pcp::Gravity::kSouth, kBlue},
        {"1:3", tall, pcp::Gravity::kWest, kGreen},
        {"4:3", fourThree, pcp::Gravity::kCentre, kGreen},
        {"square", square, pcp::Gravity::kCentre, kGreen},
    };
    for (const Case& c : cases) {
        for (const pcp::Palette palette : kPalettes) {
            SCOPED_TRACE(testing::Message() << c.shape << ", gravity " << static_cast<int>(c.gravity) << ", palette "
                                            << static_cast<int>(palette));
            EXPECT_TRUE(AllPixelsAre(Decoded(Encode(c.picture, Options(palette, pcp::Fit::kCrop, c.gravity))),
                                     c.shown));
        }
    }
    // Stretched, nothing is cut: the first band shows at the top (or left)
    // and the last at the bottom (or right).
    for (const Picture* picture : {&wide, &tall, &fourThree, &square}) {
        for (const pcp::Palette palette : kPalettes) {
            SCOPED_TRACE(testing::Message() << picture->width << " x " << picture->height << " stretched, palette "
                                            << static_cast<int>(palette));
            const std::vector<Rgb> pixels = Decoded(Encode(*picture, Options(palette, pcp::Fit::kStretch)));
            const bool columns = picture->width > 2 * picture->height;
            EXPECT_EQ(pixels.front(), kRed);
            EXPECT_EQ(pixels[columns ? 99 : 4900], kBlue);
            EXPECT_EQ(pixels[columns ? 50 : 2500], kGreen);
        }
    }
}

// Only the window's pixels count: noise outside it changes no byte.
TEST(PictureFit, CropIgnoresEverythingOutsideTheWindow) {
    for (const pcp::Palette palette : kPalettes) {
        SCOPED_TRACE(static_cast<int>(palette));
        Picture picture = Picture::Noise(400, 300, 5);
        const pcp::EncodeOptions options = Options(palette, pcp::Fit::kCrop, pcp::Gravity::kSouth);
        const Bytes before = Encode(picture, options);
        // The window is 400 x 200 at the bottom: rows 0 to 99 are cut away.
        const Picture other = Picture::Noise(400, 100, 6);
        std::copy(other.rgb.begin(), other.rgb.end(), picture.rgb.begin());
        EXPECT_EQ(Encode(picture, options), before);
        picture.rgb[3 * 400 * 100] ^= 0xFF;
        EXPECT_NE(Encode(picture, options), before) << "the window's first pixel counts";
    }
}

// Pad: the picture, uniform here, fills exactly the rectangle of its shape,
// and every band pixel is the background's 15-bit colour widened back, for
// backgrounds that are palette colours of their own, white (the key colour)
// and one that the picture's own colours are near.
TEST(PictureFit, PadFillsItsShapeAndTheBandsAreExactlyTheBackground) {
    struct Shape {
        const char* name;
        Picture picture;
        pcp::Gravity gravity;
        std::uint32_t x, y, width, height;  // where the picture lands
    };
    // All green: the first band is empty and the second takes every row.
    const auto green = [](std::uint32_t width, std::uint32_t height) {
        return Picture::Bands(width, height, false, 0, height);
    };
    const Shape shapes[] = {
        {"4:3", green(120, 90), pcp::Gravity::kCentre, 16, 0, 67, 50},
        {"square", green(90, 90), pcp::Gravity::kCentre, 25, 0, 50, 50},
        {"1:3", green(40, 120), pcp::Gravity::kCentre, 41, 0, 17, 50},
        {"1:3 east", green(40, 120), pcp::Gravity::kEast, 83, 0, 17, 50},
        {"6:1", green(600, 100), pcp::Gravity::kCentre, 0, 16, 100, 17},
        {"6:1 north", green(600, 100), pcp::Gravity::kNorthWest, 0, 0, 100, 17},
    };
    const Rgb backgrounds[] = {{0, 0, 0}, {255, 255, 255}, {0x12, 0x34, 0x56}, {0, 140, 0}};
    for (const Shape& shape : shapes) {
        for (const Rgb background : backgrounds) {
            const pcp::Rgb8 word = pcp::WidenRgb555(pcp::Rgb555(background.r, background.g, background.b));
            const Rgb band{word.r, word.g, word.b};
            for (const pcp::Palette palette : kPalettes) {
                SCOPED_TRACE(testing::Message() << shape.name << ", background " << background << ", palette "
                                                << static_cast<int>(palette));
                const std::vector<Rgb> pixels =
                    Decoded(Encode(shape.picture, Options(palette, pcp::Fit::kPad, shape.gravity, background)));
                ASSERT_EQ(pixels.size(), 5000u);
                int wrong = 0;
                for (std::uint32_t y = 0; y < 50; ++y) {
                    for (std::uint32_t x = 0; x < 100; ++x) {
                        const bool inside = x >= shape.x && x < shape.x + shape.width && y >= shape.y &&
                                            y < shape.y + shape.height;
                        const Rgb expected = inside ? kGreen : band;
                        if (!(pixels[y * 100 + x] == expected) && wrong++ < 3) {
                            ADD_FAILURE() << "(" << x << ", " << y << ") is " << pixels[y * 100 + x] << ", not "
                                          << expected;
                        }
                    }
                }
            }
        }
    }
}

// Dithering noise right beside the bands, of a picture with hundreds of
// colours, never reaches them.
TEST(PictureFit, BandsBesideANoisyPictureStayExact) {
    const Picture noise = Picture::Noise(90, 120, 3);
    for (const pcp::Palette palette : kPalettes) {
        for (const Rgb background : {Rgb{0x80, 0x80, 0x80}, Rgb{255, 255, 255}}) {
            SCOPED_TRACE(testing::Message() << "palette " << static_cast<int>(palette) << ", " << background);
            const std::vector<Rgb> pixels =
                Decoded(Encode(noise, Options(palette, pcp::Fit::kPad, pcp::Gravity::kCentre, background)));
            const pcp::Rgb8 word = pcp::WidenRgb555(pcp::Rgb555(background.r, background.g, background.b));
            // 90 x 120 shows 37.5 (38) wide from column 31.
            std::set<std::uint32_t> shown;
            for (std::uint32_t y = 0; y < 50; ++y) {
                for (std::uint32_t x = 0; x < 100; ++x) {
                    const Rgb& pixel = pixels[y * 100 + x];
                    if (x >= 31 && x < 69) {
                        shown.insert(std::uint32_t{pixel.r} << 16 | std::uint32_t{pixel.g} << 8 | pixel.b);
                    } else {
                        ASSERT_EQ(pixel, (Rgb{word.r, word.g, word.b})) << x << ", " << y;
                    }
                }
            }
            EXPECT_GT(shown.size(), 16u) << "the picture is dithered noise";
        }
    }
}

// The ways in: pixels all at once, rows streamed in odd batches, a BMP
// either way up from memory or by name, and C; one picture, one file.
TEST(PictureFit, EveryWayInGivesTheSameFile) {
    const Picture picture = Picture::Noise(131, 97, 9);
    const std::vector<pcp::EncodeOptions> cases = {
        Options(pcp::Palette::kReference, pcp::Fit::kCrop, pcp::Gravity::kNorthWest),
        Options(pcp::Palette::kBest, pcp::Fit::kCrop, pcp::Gravity::kNorthWest),
        Options(pcp::Palette::kReference, pcp::Fit::kPad, pcp::Gravity::kSouth, Rgb{200, 10, 90}),
        Options(pcp::Palette::kBest, pcp::Fit::kPad, pcp::Gravity::kSouth, Rgb{200, 10, 90}),
        Options(pcp::Palette::kBest, pcp::Fit::kCrop, pcp::Gravity::kSouth),
    };
    const TempDir dir;
    for (const pcp::EncodeOptions& options : cases) {
        SCOPED_TRACE(testing::Message() << "palette " << static_cast<int>(options.palette) << ", fit "
                                        << static_cast<int>(options.fit) << ", gravity "
                                        << static_cast<int>(options.gravity));
        const Bytes expected = Encode(picture, options);

        pcp::RowEncoder encoder(picture.width, picture.height, options);
        for (std::uint32_t y = 0; y < picture.height; y += 10) {
            ASSERT_FALSE(encoder.AddRows(picture.rgb.data() + 3 * y * picture.width, 3 * picture.width,
                                         std::min<std::uint32_t>(10, picture.height - y)));
        }
        Bytes streamed;
        ASSERT_FALSE(encoder.Finish(streamed));
        EXPECT_EQ(streamed, expected) << "streamed";

        pcp_encode_options c;
        pcp_encode_options_init(&c);
        c.palette = static_cast<int>(options.palette);
        c.fit = static_cast<int>(options.fit);
        c.gravity = static_cast<int>(options.gravity);
        std::copy(options.background, options.background + 3, c.background);
        unsigned char out[PCP_MAX_FILE_SIZE];
        size_t size = 0;
        ASSERT_EQ(pcp_encode_rgb_with(picture.rgb.data(), picture.width, picture.height, 3 * picture.width, &c, out,
                                      &size, nullptr),
                  PCP_OK);
        EXPECT_EQ(Bytes(out, out + size), expected) << "C, pixels";

        for (const bool topDown : {false, true}) {
            SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
            const Bytes bmp = picture.Bmp(topDown).Build();
            Bytes file;
            ASSERT_FALSE(pcp::EncodeBmp(bmp.data(), bmp.size(), options, file));
            EXPECT_EQ(file, expected) << "BMP in memory";
            const std::string path = dir.Path("in.bmp");
            WriteFile(path, bmp);
            ASSERT_FALSE(pcp::EncodeBmpFile(path, options, file));
            EXPECT_EQ(file, expected) << "BMP by name";
            ASSERT_EQ(pcp_encode_bmp_with(bmp.data(), bmp.size(), &c, out, &size, nullptr), PCP_OK);
            EXPECT_EQ(Bytes(out, out + size), expected) << "C, BMP";
        }
    }
}

// Stretch with the options is what the functions without them always did:
// with the reference palette, the converter's recorded bytes.
TEST(PictureFit, StretchKeepsTheBytesOfTheFunctionsWithoutOptions) {
    const std::string samples = std::string(PCP_SOURCE_DIR) + "/samples/";
    for (const std::string name : {"coffee", "astronaut"}) {
        SCOPED_TRACE(name);
        const Bytes recorded = ReadFile(std::string(PCP_SOURCE_DIR) + "/tests/data/" + name + ".pcp");
        const Bytes bmp = ReadFile(samples + name + ".bmp");
        Bytes file;
        ASSERT_FALSE(pcp::EncodeBmpFile(samples + name + ".bmp", Options(pcp::Palette::kReference, pcp::Fit::kStretch),
                                        file));
        EXPECT_EQ(file, recorded);
        ASSERT_FALSE(pcp::EncodeBmp(bmp.data(), bmp.size(), Options(pcp::Palette::kReference, pcp::Fit::kStretch),
                                    file));
        EXPECT_EQ(file, recorded);
        Bytes best;
        ASSERT_FALSE(pcp::EncodeBmp(bmp.data(), bmp.size(), pcp::Palette::kBest, best));
        ASSERT_FALSE(pcp::EncodeBmp(bmp.data(), bmp.size(), Options(pcp::Palette::kBest, pcp::Fit::kStretch), file));
        EXPECT_EQ(file, best);
        // Neither sample is 2:1, so crop is another picture.
        ASSERT_FALSE(pcp::EncodeBmp(bmp.data(), bmp.size(), Options(pcp::Palette::kReference, pcp::Fit::kCrop), file));
        EXPECT_NE(file, recorded);
    }
}

TEST(PictureFit, OptionsAreCheckedInCAndCpp) {
    pcp_encode_options defaults;
    std::memset(&defaults, 0x5A, sizeof defaults);
    pcp_encode_options_init(&defaults);
    EXPECT_EQ(defaults.palette, PCP_PALETTE_BEST);
    EXPECT_EQ(defaults.fit, PCP_FIT_CROP);
    EXPECT_EQ(defaults.gravity, PCP_GRAVITY_CENTRE);
    EXPECT_EQ(defaults.background[0] | defaults.background[1] | defaults.background[2], 0);
    pcp_encode_options_init(nullptr);

    const Picture picture = Picture::Noise(30, 20, 1);
    unsigned char out[PCP_MAX_FILE_SIZE];
    size_t size = 0;
    pcp_error error;
    EXPECT_EQ(pcp_encode_rgb_with(picture.rgb.data(), 30, 20, 90, nullptr, out, &size, &error), PCP_ERROR_ARGUMENT);
    EXPECT_STREQ(error.message, "no options were given");
    struct Bad {
        int palette, fit, gravity;
        const char* message;
    };
    for (const Bad& bad : {Bad{PCP_PALETTE_BEST, 3, PCP_GRAVITY_CENTRE, "unknown fit"},
                           Bad{PCP_PALETTE_BEST, -1, PCP_GRAVITY_CENTRE, "unknown fit"},
                           Bad{PCP_PALETTE_REFERENCE, PCP_FIT_PAD, 9, "unknown gravity"},
                           Bad{2, PCP_FIT_PAD, PCP_GRAVITY_NORTH, "unknown palette method"}}) {
        pcp_encode_options options = defaults;
        options.palette = bad.palette;
        options.fit = bad.fit;
        options.gravity = bad.gravity;
        EXPECT_EQ(pcp_encode_rgb_with(picture.rgb.data(), 30, 20, 90, &options, out, &size, &error),
                  PCP_ERROR_ARGUMENT);
        EXPECT_STREQ(error.message, bad.message);
        const Bytes bmp = picture.Bmp(false).Build();
        EXPECT_EQ(pcp_encode_bmp_with(bmp.data(), bmp.size(), &options, out, &size, &error), PCP_ERROR_ARGUMENT);
        EXPECT_STREQ(error.message, bad.message);
        pcp::EncodeOptions cpp;
        cpp.fit = static_cast<pcp::Fit>(bad.fit);
        cpp.gravity = static_cast<pcp::Gravity>(bad.gravity);
        cpp.palette = static_cast<pcp::Palette>(bad.palette);
        pcp::RowEncoder encoder(30, 20, cpp);
        EXPECT_EQ(encoder.AddRows(picture.rgb.data(), 90, 20).Message(), bad.message);
    }
    // The defaults crop with the best palette.
    pcp::EncodeOptions cpp;
    pcp_encode_options c = defaults;
    ASSERT_EQ(pcp_encode_rgb_with(picture.rgb.data(), 30, 20, 90, &c, out, &size, nullptr), PCP_OK);
    EXPECT_EQ(Bytes(out, out + size), Encode(picture, cpp));
    EXPECT_EQ(Bytes(out, out + size), Encode(picture, Options(pcp::Palette::kBest, pcp::Fit::kCrop)));
}

// The diffusion level reaches the best method from C and C++ alike; the
// reference method has a fixed diffusion of its own.
TEST(PictureFit, TheDitherLevelReachesTheBestMethodOnly) {
    pcp_encode_options c;
    pcp_encode_options_init(&c);
    EXPECT_EQ(c.dither, PCP_DITHER_DEFAULT);
    EXPECT_EQ(pcp::EncodeOptions().dither, PCP_DITHER_DEFAULT);

    const Picture picture = Picture::Noise(60, 30, 7);
    unsigned char out[PCP_MAX_FILE_SIZE];
    size_t size = 0;
    pcp_error error;
    for (const int level : {-1, 101}) {
        c.dither = level;
        EXPECT_EQ(pcp_encode_rgb_with(picture.rgb.data(), 60, 30, 180, &c, out, &size, &error), PCP_ERROR_ARGUMENT);
        EXPECT_STREQ(error.message, "the dither level is not from 0 to 100");
    }
    std::map<int, Bytes> best;
    for (const int level : {0, PCP_DITHER_DEFAULT, 100}) {
        c.dither = level;
        ASSERT_EQ(pcp_encode_rgb_with(picture.rgb.data(), 60, 30, 180, &c, out, &size, &error), PCP_OK);
        best[level] = Bytes(out, out + size);
        pcp::EncodeOptions cpp;
        cpp.dither = level;
        EXPECT_EQ(best[level], Encode(picture, cpp)) << level;
    }
    EXPECT_EQ(best[PCP_DITHER_DEFAULT], Encode(picture, pcp::EncodeOptions()));
    EXPECT_NE(best[0], best[PCP_DITHER_DEFAULT]);
    EXPECT_NE(best[PCP_DITHER_DEFAULT], best[100]);

    pcp::EncodeOptions none = Options(pcp::Palette::kReference, pcp::Fit::kCrop);
    none.dither = 0;
    pcp::EncodeOptions full = none;
    full.dither = 100;
    EXPECT_EQ(Encode(picture, none), Encode(picture, full));
}

}  // namespace
