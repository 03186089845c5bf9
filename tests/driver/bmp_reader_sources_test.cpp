// The readers take a regular file at explicit positions, bytes in memory
// where they are, and any other stream forward, in large steps that end at
// various places. Whatever the source, each pixel must come from where the
// layout puts it.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "driver/bmp_reader.h"
#include "support/bmp_builder.h"
#include "support/in_process_conversion.h"

using namespace pcp;

namespace {

using testing_support::BmpBuilder;

enum class Source {
    kFile,             // a regular file: read at positions
    kFileAfterPrefix,  // the same, the BMP starting where the stream stands
    kSeekableStream,   // a stream without a file: read forward, skips seek
    kForwardStream,    // a stream that cannot seek: skips read
    kPipe,             // an operating-system pipe
    kMemory,           // the bytes in memory, read where they are
};

const char* Name(Source source) {
    switch (source) {
        case Source::kFile: return "file";
        case Source::kFileAfterPrefix: return "file after a prefix";
        case Source::kSeekableStream: return "seekable stream";
        case Source::kForwardStream: return "forward-only stream";
        case Source::kPipe: return "pipe";
        case Source::kMemory: return "memory";
    }
    return "?";
}

const Source kAllSources[] = {Source::kFile, Source::kFileAfterPrefix, Source::kSeekableStream,
                              Source::kForwardStream, Source::kPipe, Source::kMemory};

// Opens `bytes` as the source; nullptr where the system lacks it. A pipe's
// bytes must fit in its buffer, as they are all written before reading.
std::FILE* Open(Source source, const std::vector<std::uint8_t>& bytes) {
    switch (source) {
        case Source::kFile:
            return testing_support::OpenFileStream(bytes.data(), bytes.size());
        case Source::kFileAfterPrefix: {
            // The prefix looks like the start of a BMP, so that reading from
            // the file's start rather than the stream's position shows.
            std::vector<std::uint8_t> prefixed = {'B', 'M', 0x36, 0, 0, 0, 0x28};
            const long start = static_cast<long>(prefixed.size());
            prefixed.insert(prefixed.end(), bytes.begin(), bytes.end());
            std::FILE* file = testing_support::OpenFileStream(prefixed.data(), prefixed.size());
            if (file != nullptr && std::fseek(file, start, SEEK_SET) != 0) {
                std::fclose(file);
                return nullptr;
            }
            return file;
        }
        case Source::kSeekableStream:
            return testing_support::OpenByteStream(bytes.data(), bytes.size(), true);
        case Source::kForwardStream:
            return testing_support::OpenByteStream(bytes.data(), bytes.size(), false);
        case Source::kPipe: {
#if defined(_WIN32)
            return nullptr;
#else
            int ends[2];
            if (bytes.size() > 16384 || pipe(ends) != 0) {
                return nullptr;
            }
            const bool written = write(ends[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
            close(ends[1]);
            std::FILE* stream = written ? fdopen(ends[0], "rb") : nullptr;
            if (stream == nullptr) {
                close(ends[0]);
            }
            return stream;
#endif
        }
        case Source::kMemory:
            return nullptr;  // read through its own entry points below
    }
    return nullptr;
}

// What every reader must deliver, straight from the layout: the first file
// row is the bottom row unless the height is negative; pixel x of a row has
// its blue, green and red bytes at 3x from the row's start; rows start at
// max(offset, 54) and take a multiple of 4 bytes; a byte past the end is 255.
std::vector<ColorItem> Expected(const std::vector<std::uint8_t>& file, std::uint32_t width, std::int32_t height,
                                std::uint32_t dataOffset) {
    const std::uint32_t rows = static_cast<std::uint32_t>(height < 0 ? -height : height);
    const std::uint64_t rowBytes = (3ull * width + 3) / 4 * 4;
    const auto byte = [&](std::uint64_t at) -> std::uint8_t { return at < file.size() ? file[at] : 255; };
    std::vector<ColorItem> pixels;
    for (std::uint32_t y = 0; y < rows; ++y) {
        const std::uint32_t fileRow = height < 0 ? y : rows - 1 - y;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint64_t at = std::max<std::uint64_t>(dataOffset, 54) + fileRow * rowBytes + 3ull * x;
            pixels.push_back(ColorItem{byte(at + 2), byte(at + 1), byte(at), 0, 0});
        }
    }
    return pixels;
}

// Empty when the picture holds exactly `pixels` (a and value included);
// otherwise where it first differs.
std::string Difference(const TrueColorImage& picture, const std::vector<ColorItem>& pixels) {
    if (picture.PixelCount() != pixels.size()) {
        return "pixel count " + std::to_string(picture.PixelCount()) + " instead of " +
               std::to_string(pixels.size());
    }
    for (std::uint32_t i = 0; i < pixels.size(); ++i) {
        const ColorItem& a = *picture.Pixel(i);
        const ColorItem& b = pixels[i];
        if (a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a || a.value != b.value) {
            return "pixel " + std::to_string(i) + " is " + std::to_string(a.r) + "," + std::to_string(a.g) + "," +
                   std::to_string(a.b) + "," + std::to_string(a.a) + "," + std::to_string(a.value) +
                   " instead of " + std::to_string(b.r) + "," + std::to_string(b.g) + "," + std::to_string(b.b);
        }
    }
    return std::string();
}

struct Layout {
    std::uint32_t width;
    std::int32_t height;
    std::uint32_t gap = 0;
};

// Random pixels with some pure white, and padding and gap bytes that are
// neither 0 nor 255, so that a byte taken from the wrong place shows.
std::vector<std::uint8_t> RandomBmp(const Layout& layout, std::mt19937& random) {
    BmpBuilder bmp;
    bmp.width = layout.width;
    bmp.height = layout.height;
    const std::uint32_t rows = static_cast<std::uint32_t>(layout.height < 0 ? -layout.height : layout.height);
    bmp.FillRandomPixels(random, 5);
    bmp.gap.assign(layout.gap, 0xA7);
    bmp.dataOffset = 54 + layout.gap;
    std::vector<std::uint8_t> bytes = bmp.Build();
    const std::uint64_t rowBytes = (3ull * layout.width + 3) / 4 * 4;
    for (std::uint32_t row = 0; row < rows; ++row) {
        for (std::uint64_t i = 3ull * layout.width; i < rowBytes; ++i) {
            bytes[54 + layout.gap + row * rowBytes + i] = 0xEE;
        }
    }
    return bytes;
}

struct Loaded {
    bool opened = false;  // false where the system lacks the source
    bool ok = false;
    TrueColorImage picture;
};

Loaded LoadWhole(Source source, const std::vector<std::uint8_t>& bytes) {
    Loaded loaded;
    if (source == Source::kMemory) {
        loaded.opened = true;
        loaded.ok = ReadBmp(bytes.data(), bytes.size(), loaded.picture).Succeeded();
        return loaded;
    }
    std::FILE* stream = Open(source, bytes);
    if (stream == nullptr) {
        return loaded;
    }
    loaded.opened = true;
    loaded.ok = ReadBmp(stream, loaded.picture).Succeeded();
    std::fclose(stream);
    return loaded;
}

Loaded LoadSampled(Source source, const std::vector<std::uint8_t>& bytes, std::uint32_t width, std::uint32_t height) {
    Loaded loaded;
    if (source == Source::kMemory) {
        loaded.opened = true;
        loaded.ok = ReadBmpResampled(bytes.data(), bytes.size(), width, height, loaded.picture).Succeeded();
        return loaded;
    }
    std::FILE* stream = Open(source, bytes);
    if (stream == nullptr) {
        return loaded;
    }
    loaded.opened = true;
    loaded.ok = ReadBmpResampled(stream, width, height, loaded.picture).Succeeded();
    std::fclose(stream);
    return loaded;
}

// Narrow rows of every padding, each orientation, with and without a gap
// before the pixels, cut at every length from the end of the fields that
// decide acceptance on: the cut lands in the headers, the gap, a pixel, the
// padding, and between rows.
TEST(BmpReaderSources, WholeLoadTakesEachPixelFromItsPlaceForEveryWidthCutAndSource) {
    std::mt19937 random(7);
    for (std::uint32_t width = 1; width <= 13; ++width) {
        for (std::int32_t height : {1, 2, 5, -1, -4}) {
            for (std::uint32_t gap : {0u, 5u}) {
                const Layout layout{width, height, gap};
                const std::vector<std::uint8_t> full = RandomBmp(layout, random);
                for (std::size_t keep = 34; keep <= full.size(); ++keep) {
                    const std::vector<std::uint8_t> bytes(full.begin(), full.begin() + keep);
                    const std::vector<ColorItem> expected = Expected(bytes, width, height, 54 + gap);
                    for (Source source : kAllSources) {
                        const Loaded loaded = LoadWhole(source, bytes);
                        if (!loaded.opened) {
                            continue;
                        }
                        const std::string where = std::to_string(width) + " x " + std::to_string(height) +
                                                  ", gap " + std::to_string(gap) + ", " + std::to_string(keep) +
                                                  " of " + std::to_string(full.size()) + " bytes, " + Name(source);
                        ASSERT_TRUE(loaded.ok) << where;
                        ASSERT_EQ(loaded.picture.Width(), width) << where;
                        ASSERT_EQ(Difference(loaded.picture, expected), "") << where;
                    }
                }
            }
        }
    }
}

// Pictures of a few megabytes take several read steps, the last rows in
// ever smaller ones; a cut inside a later step must leave every pixel before
// it intact.
TEST(BmpReaderSources, WholeLoadOfPicturesSpanningManyReadSteps) {
    std::mt19937 random(11);
    const Layout layouts[] = {{1001, 1500}, {1001, -1500}, {4, 300000}, {250000, 3, 3}};
    for (const Layout& layout : layouts) {
        const std::vector<std::uint8_t> full = RandomBmp(layout, random);
        for (std::size_t keep : {full.size(), full.size() / 3 + 1, full.size() - 7}) {
            const std::vector<std::uint8_t> bytes(full.begin(), full.begin() + keep);
            const std::vector<ColorItem> expected = Expected(bytes, layout.width, layout.height, 54 + layout.gap);
            for (Source source : {Source::kFile, Source::kFileAfterPrefix, Source::kForwardStream}) {
                const Loaded loaded = LoadWhole(source, bytes);
                ASSERT_TRUE(loaded.opened) << Name(source);
                const std::string where = std::to_string(layout.width) + " x " + std::to_string(layout.height) +
                                          ", " + std::to_string(keep) + " bytes, " + Name(source);
                ASSERT_TRUE(loaded.ok) << where;
                ASSERT_EQ(Difference(loaded.picture, expected), "") << where;
            }
        }
    }
}

TEST(BmpReaderSources, PixelOffsetPastTheEndOfAFileGivesAWhitePicture) {
    BmpBuilder bmp;
    bmp.width = 7;
    bmp.height = 3;
    bmp.pixels.assign(21, ColorItem{1, 2, 3, 0, 0});
    bmp.dataOffset = 1u << 31;  // beyond any file here, and beyond a long on some systems
    const std::vector<std::uint8_t> bytes = bmp.Build();
    for (Source source : kAllSources) {
        const Loaded loaded = LoadWhole(source, bytes);
        if (!loaded.opened) {
            continue;
        }
        ASSERT_TRUE(loaded.ok) << Name(source);
        EXPECT_EQ(Difference(loaded.picture, std::vector<ColorItem>(21, ColorItem{255, 255, 255, 0, 0})), "")
            << Name(source);
    }
}

// The sampling reader reads row pairs at their positions from a file and
// everything forward from other streams; both must equal a whole load
// followed by the resample. Wide rows are read in several pieces: the kept
// columns lie far apart, or a row pair exceeds the reader's buffer (a
// 20000-wide target keeps every column of a 30000-wide row, so a piece ends
// right at the buffer's end).
TEST(BmpReaderSources, SampledLoadEqualsWholeLoadAndResampleForEverySource) {
    std::mt19937 random(5);
    struct Case {
        Layout layout;
        std::size_t cutFromEnd;
    };
    const Case cases[] = {
        {{1, 1}, 0},        {{5, 3}, 0},         {{9, -7}, 0},        {{13, 2, 5}, 0},    {{640, 480}, 0},
        {{640, -480}, 0},   {{333, 77, 9}, 0},   {{201, 101}, 1000},  {{201, -101}, 5},   {{7, 300}, 0},
        {{30000, 2}, 0},    {{30000, -3}, 40000}, {{2500000, 1}, 0},  {{90, 60}, 0},
    };
    const std::pair<std::uint32_t, std::uint32_t> targets[] = {{100, 50}, {3, 200}, {1, 1}, {7, 3}, {20000, 1}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = RandomBmp(c.layout, random);
        bytes.resize(bytes.size() - c.cutFromEnd);
        TrueColorImage whole(c.layout.width, static_cast<std::uint32_t>(c.layout.height < 0 ? -c.layout.height
                                                                                            : c.layout.height),
                             ColorItem{0, 0, 0, 0, 0});
        const std::vector<ColorItem> pixels = Expected(bytes, c.layout.width, c.layout.height, 54 + c.layout.gap);
        ASSERT_EQ(whole.PixelCount(), pixels.size());
        std::copy(pixels.begin(), pixels.end(), whole.Pixel(0));
        for (auto [w, h] : targets) {
            TrueColorImage resampled = whole;
            resampled.Resample(w, h);
            const std::vector<ColorItem> expected(resampled.Pixel(0), resampled.Pixel(0) + w * h);
            for (Source source : kAllSources) {
                const Loaded loaded = LoadSampled(source, bytes, w, h);
                if (!loaded.opened) {
                    continue;
                }
                const std::string where = std::to_string(c.layout.width) + " x " + std::to_string(c.layout.height) +
                                          " cut by " + std::to_string(c.cutFromEnd) + " -> " + std::to_string(w) +
                                          " x " + std::to_string(h) + ", " + Name(source);
                ASSERT_TRUE(loaded.ok) << where;
                ASSERT_EQ(loaded.picture.Width(), w) << where;
                ASSERT_EQ(Difference(loaded.picture, expected), "") << where;
            }
        }
    }
}

// A missing source (a stream that failed to open, no bytes) is an empty
// file, refused for its signature, not a crash.
TEST(BmpReaderSources, NoSourceReadsAsAFileOfNoBytes) {
    const std::uint8_t bytes[] = {'B', 'M'};
    TrueColorImage picture;
    const BmpReadResult results[] = {
        ReadBmp(static_cast<std::FILE*>(nullptr), picture),
        ReadBmpResampled(static_cast<std::FILE*>(nullptr), 100, 50, picture),
        ReadBmp(nullptr, 54, picture),
        ReadBmpResampled(nullptr, 54, 100, 50, picture),
        ReadBmp(bytes, 0, picture),
    };
    for (const BmpReadResult& result : results) {
        EXPECT_EQ(result.refusal, BmpRefusal::kNotBmp);
    }
}

}  // namespace
