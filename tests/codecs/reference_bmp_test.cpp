// bmp2pcp's BMP reading (DecodeReferenceBmp): every pixel from where the
// layout puts it, from a regular file at positions, bytes in memory where
// they are, and any other stream forward; refusals in file order with their
// field, detail and size; and, read for the reference method's scaling,
// only the rows and columns it samples, with the very bytes of a whole read
// followed by the whole picture's resampling.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <paircoded/paircoded.hpp>
#include <random>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "codecs/bmp_decoder.h"
#include "codecs/byte_source.h"
#include "driver/encoding_sink.h"
#include "support/bmp_builder.h"
#include "support/collecting_sink.h"
#include "support/in_process_conversion.h"

using namespace pcp;

namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::BmpBuilder;
using testing_support::PpmImage;

enum class Source {
    kFile,             // a regular file: read at positions
    kFileAfterPrefix,  // the same, the BMP starting where the stream stands
    kSeekableStream,   // a stream without a file: read forward
    kForwardStream,    // a stream that cannot seek: skips read
    kPipe,             // an operating-system pipe
    kMemory,           // the bytes in memory, read where they are
};

const char* Name(Source source) {
    switch (source) {
        case Source::kFile:
            return "file";
        case Source::kFileAfterPrefix:
            return "file after a prefix";
        case Source::kSeekableStream:
            return "seekable stream";
        case Source::kForwardStream:
            return "forward-only stream";
        case Source::kPipe:
            return "pipe";
        case Source::kMemory:
            return "memory";
    }
    return "?";
}

const Source kAllSources[] = {Source::kFile, Source::kFileAfterPrefix, Source::kSeekableStream,
                              Source::kForwardStream, Source::kPipe, Source::kMemory};

// A stream of `bytes` as the source; nullptr for memory and where the system
// lacks the source. A pipe's bytes must fit in its buffer, as they are all
// written before reading.
std::FILE* Open(Source source, const Bytes& bytes) {
    switch (source) {
        case Source::kFile:
            return testing_support::OpenFileStream(bytes.data(), bytes.size());
        case Source::kFileAfterPrefix: {
            // The prefix looks like the start of a BMP, so that reading from
            // the file's start rather than the stream's position shows.
            Bytes prefixed = {'B', 'M', 0x36, 0, 0, 0, 0x28};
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
            return nullptr;
    }
    return nullptr;
}

// Runs `decode` on a source of `bytes`; false where the system lacks it.
bool WithSource(Source source, const Bytes& bytes, const std::function<void(codecs::ByteSource&)>& decode) {
    if (source == Source::kMemory) {
        codecs::ByteSource memory(bytes.data(), bytes.size());
        decode(memory);
        return true;
    }
    std::FILE* stream = Open(source, bytes);
    if (stream == nullptr) {
        return false;
    }
    codecs::ByteSource streamed(stream, true);
    decode(streamed);
    return true;
}

struct Read {
    Error error;
    PpmImage picture;
};

Read ReadWhole(codecs::ByteSource& source) {
    testing_support::CollectingSink sink;
    Read read{codecs::DecodeReferenceBmp(source, sink), {}};
    if (!read.error && !sink.Complete()) {
        read.error = Error(ErrorCode::kInternal, "not every row was delivered");
    }
    read.picture = sink.Picture();
    return read;
}

Read ReadWhole(const Bytes& bytes) {
    codecs::ByteSource source(bytes.data(), bytes.size());
    return ReadWhole(source);
}

// What every reading must deliver, straight from the layout: the first file
// row is the bottom row unless the height is negative; pixel x of a row has
// its blue, green and red bytes at 3x from the row's start; rows start at
// max(offset, 54) and take a multiple of 4 bytes; a byte past the end is 255.
PpmImage Expected(const Bytes& file, std::uint32_t width, std::int32_t height, std::uint32_t dataOffset) {
    const std::uint32_t rows = static_cast<std::uint32_t>(height < 0 ? -height : height);
    const std::uint64_t rowBytes = (3ull * width + 3) / 4 * 4;
    const auto byte = [&](std::uint64_t at) -> std::uint8_t { return at < file.size() ? file[at] : 255; };
    PpmImage pixels{width, rows, {}};
    for (std::uint32_t y = 0; y < rows; ++y) {
        const std::uint32_t fileRow = height < 0 ? y : rows - 1 - y;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint64_t at = std::max<std::uint64_t>(dataOffset, 54) + fileRow * rowBytes + 3ull * x;
            pixels.rgb.insert(pixels.rgb.end(), {byte(at + 2), byte(at + 1), byte(at)});
        }
    }
    return pixels;
}

// Empty when the pictures are the same; otherwise where they first differ.
std::string Difference(const PpmImage& read, const PpmImage& expected) {
    if (read.width != expected.width || read.height != expected.height) {
        return std::to_string(read.width) + " x " + std::to_string(read.height) + " instead of " +
               std::to_string(expected.width) + " x " + std::to_string(expected.height);
    }
    for (std::size_t i = 0; i < expected.rgb.size(); ++i) {
        if (read.rgb[i] != expected.rgb[i]) {
            return "pixel " + std::to_string(i / 3) + " channel " + std::to_string(i % 3) + " is " +
                   std::to_string(read.rgb[i]) + " instead of " + std::to_string(expected.rgb[i]);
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
Bytes RandomBmp(const Layout& layout, std::mt19937& random) {
    BmpBuilder bmp;
    bmp.width = layout.width;
    bmp.height = layout.height;
    const std::uint32_t rows = static_cast<std::uint32_t>(layout.height < 0 ? -layout.height : layout.height);
    bmp.FillRandomPixels(random, 5);
    bmp.gap.assign(layout.gap, 0xA7);
    bmp.dataOffset = 54 + layout.gap;
    Bytes bytes = bmp.Build();
    const std::uint64_t rowBytes = (3ull * layout.width + 3) / 4 * 4;
    for (std::uint32_t row = 0; row < rows; ++row) {
        for (std::uint64_t i = 3ull * layout.width; i < rowBytes; ++i) {
            bytes[54 + layout.gap + row * rowBytes + i] = 0xEE;
        }
    }
    return bytes;
}

BmpBuilder ThreeByTwo() {
    BmpBuilder bmp;
    bmp.width = 3;
    bmp.height = 2;
    bmp.pixels = {ColorItem{1, 2, 3, 0, 0},    ColorItem{4, 5, 6, 0, 0},    ColorItem{7, 8, 9, 0, 0},
                  ColorItem{10, 11, 12, 0, 0}, ColorItem{13, 14, 15, 0, 0}, ColorItem{16, 17, 18, 0, 0}};
    return bmp;
}

Bytes Built(const std::function<void(BmpBuilder&)>& change) {
    BmpBuilder bmp = ThreeByTwo();
    change(bmp);
    return bmp.Build();
}

TEST(ReferenceBmp, TheFileOrderOfTheBuilderIsTheFormats) {
    // The builder writes what the reading is tested against: bottom row
    // first, blue-green-red, rows padded to 4 bytes.
    BmpBuilder bmp;
    bmp.height = 2;
    bmp.pixels = {ColorItem{255, 0, 0, 0, 0}, ColorItem{0, 0, 255, 0, 0}};  // red on top
    EXPECT_EQ(bmp.Build(), (Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0,
                                  1, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  255, 0, 0, 0, 0, 0, 255, 0}));
}

// Odd but accepted files: header sizes whose lowest byte is 40, pixel
// offsets in the headers, past the end, a gap; top-down rows; files cut in
// the headers after the last checked byte, or anywhere in the pixels.
TEST(ReferenceBmp, OddFilesLoadEveryPixelFromItsPlace) {
    const Bytes threeByTwo = ThreeByTwo().Build();
    const auto cut = [&](std::size_t keep) { return Bytes(threeByTwo.begin(), threeByTwo.begin() + keep); };
    const struct {
        const char* name;
        Bytes bytes;
        std::int32_t height;
        std::uint32_t dataOffset;
    } cases[] = {
        {"header size 296", Built([](BmpBuilder& b) { b.headerSize = 296; }), 2, 54},
        {"top-down rows", Built([](BmpBuilder& b) { b.height = -2; }), -2, 54},
        {"a gap before the pixels", Built([](BmpBuilder& b) {
             b.gap = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
             b.dataOffset = 54 + 5;
         }),
         2, 59},
        {"pixel offset 0", Built([](BmpBuilder& b) { b.dataOffset = 0; }), 2, 0},
        {"pixel offset 53", Built([](BmpBuilder& b) { b.dataOffset = 53; }), 2, 53},
        {"pixel offset past the end", Built([](BmpBuilder& b) { b.dataOffset = 100000; }), 2, 100000},
        {"pixel offset 2^31", Built([](BmpBuilder& b) { b.dataOffset = 1u << 31; }), 2, 1u << 31},
        {"the first file row without its padding", cut(54 + 9), 2, 54},
        {"cut inside the second pixel", cut(54 + 5), 2, 54},
        {"nothing past the headers", cut(54), 2, 54},
        {"headers cut after the compression field", cut(40), 2, 54},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (Source source : kAllSources) {
            SCOPED_TRACE(Name(source));
            WithSource(source, c.bytes, [&](codecs::ByteSource& bytes) {
                const Read read = ReadWhole(bytes);
                ASSERT_FALSE(read.error) << read.error.Message();
                EXPECT_EQ(Difference(read.picture, Expected(c.bytes, 3, c.height, c.dataOffset)), "");
            });
        }
    }
}

struct Refusal {
    std::string name;
    Bytes bytes;
    ErrorCode code;
    ErrorDetail detail;
    std::size_t offset;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

TEST(ReferenceBmp, RefusalsNameTheFirstFaultItsFieldAndTheSize) {
    Bytes notM = ThreeByTwo().Build();
    notM[1] = 'X';
    Bytes compressedHighByte = ThreeByTwo().Build();
    compressedHighByte[33] = 1;
    const Bytes whole = ThreeByTwo().Build();
    const auto cut = [&](std::size_t keep) { return Bytes(whole.begin(), whole.begin() + keep); };
    const std::vector<Refusal> refusals = {
        {"empty", {}, ErrorCode::kUnsupportedBmp, ErrorDetail::kBmpSignature, 0},
        {"second signature byte", notM, ErrorCode::kUnsupportedBmp, ErrorDetail::kBmpSignature, 0},
        {"header size 12", Built([](BmpBuilder& b) { b.headerSize = 12; }), ErrorCode::kUnsupportedBmp,
         ErrorDetail::kBmpHeaderSize, 14},
        {"two planes", Built([](BmpBuilder& b) { b.planes = 2; }), ErrorCode::kUnsupportedBmp, ErrorDetail::kBmpPlanes,
         26},
        {"cut in the height", cut(24), ErrorCode::kUnsupportedBmp, ErrorDetail::kBmpPlanes, 26},
        {"8 bits", Built([](BmpBuilder& b) { b.bitsPerPixel = 8; }), ErrorCode::kUnsupportedBmp,
         ErrorDetail::kBmpBitsPerPixel, 28},
        {"compression's high byte", compressedHighByte, ErrorCode::kUnsupportedBmp, ErrorDetail::kBmpCompression, 30},
        {"cut in the compression", cut(32), ErrorCode::kUnsupportedBmp, ErrorDetail::kBmpCompression, 30},
        {"no rows", Built([](BmpBuilder& b) { b.height = 0; }), ErrorCode::kUnsupportedBmp, ErrorDetail::kNoPixels, 18,
         3, 0},
        {"no columns", Built([](BmpBuilder& b) { b.width = 0; }), ErrorCode::kUnsupportedBmp, ErrorDetail::kNoPixels,
         18, 0, 2},
        {"most negative height", Built([](BmpBuilder& b) { b.height = INT32_MIN; }), ErrorCode::kUnsupportedBmp,
         ErrorDetail::kBmpHeight, 22, 3, 0x80000000u},
        {"2^28 + 1 pixels", Built([](BmpBuilder& b) {
             b.width = 16385;
             b.height = -16384;
         }),
         ErrorCode::kTooLarge, ErrorDetail::kPixelLimit, 18, 16385, 16384},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        const Read read = ReadWhole(r.bytes);
        EXPECT_EQ(read.error.Code(), r.code);
        EXPECT_EQ(read.error.Detail(), r.detail);
        EXPECT_TRUE(read.error.HasOffset());
        EXPECT_EQ(read.error.Offset(), r.offset);
        EXPECT_EQ(read.error.PictureWidth(), r.width);
        EXPECT_EQ(read.error.PictureHeight(), r.height);
        EXPECT_FALSE(read.error.Message().empty());
    }
    // No bytes at all, however they are given, are a file without its signature.
    codecs::ByteSource none(static_cast<const std::uint8_t*>(nullptr), 54);
    EXPECT_EQ(ReadWhole(none).error.Detail(), ErrorDetail::kBmpSignature);
}

// Narrow rows of every padding, each orientation, with and without a gap
// before the pixels, cut at every length from the end of the fields that
// decide acceptance on: the cut lands in the headers, the gap, a pixel, the
// padding, and between rows.
TEST(ReferenceBmp, WholeReadTakesEachPixelFromItsPlaceForEveryWidthCutAndSource) {
    std::mt19937 random(7);
    for (std::uint32_t width = 1; width <= 13; ++width) {
        for (std::int32_t height : {1, 2, 5, -1, -4}) {
            for (std::uint32_t gap : {0u, 5u}) {
                const Layout layout{width, height, gap};
                const Bytes full = RandomBmp(layout, random);
                for (std::size_t keep = 34; keep <= full.size(); ++keep) {
                    const Bytes bytes(full.begin(), full.begin() + keep);
                    const PpmImage expected = Expected(bytes, width, height, 54 + gap);
                    for (Source source : kAllSources) {
                        const std::string where = std::to_string(width) + " x " + std::to_string(height) +
                                                  ", gap " + std::to_string(gap) + ", " + std::to_string(keep) +
                                                  " of " + std::to_string(full.size()) + " bytes, " + Name(source);
                        WithSource(source, bytes, [&](codecs::ByteSource& input) {
                            const Read read = ReadWhole(input);
                            ASSERT_FALSE(read.error) << where << ": " << read.error.Message();
                            ASSERT_EQ(Difference(read.picture, expected), "") << where;
                        });
                    }
                }
            }
        }
    }
}

// Pictures of a few megabytes take many batches of rows; a cut inside a
// later one must leave every pixel before it intact.
TEST(ReferenceBmp, WholeReadOfPicturesSpanningManyBatches) {
    std::mt19937 random(11);
    const Layout layouts[] = {{1001, 1500}, {1001, -1500}, {4, 300000}, {250000, 3, 3}};
    for (const Layout& layout : layouts) {
        const Bytes full = RandomBmp(layout, random);
        for (std::size_t keep : {full.size(), full.size() / 3 + 1, full.size() - 7}) {
            const Bytes bytes(full.begin(), full.begin() + keep);
            const PpmImage expected = Expected(bytes, layout.width, layout.height, 54 + layout.gap);
            for (Source source : {Source::kFile, Source::kFileAfterPrefix, Source::kForwardStream, Source::kMemory}) {
                const std::string where = std::to_string(layout.width) + " x " + std::to_string(layout.height) +
                                          ", " + std::to_string(keep) + " bytes, " + Name(source);
                ASSERT_TRUE(WithSource(source, bytes, [&](codecs::ByteSource& input) {
                    const Read read = ReadWhole(input);
                    ASSERT_FALSE(read.error) << where;
                    ASSERT_EQ(Difference(read.picture, expected), "") << where;
                })) << where;
            }
        }
    }
}

// The reference method reads only the rows and columns its scaling
// samples: at positions from a file and memory, skipping forward through
// other streams, held until the top row for a bottom-up one. Every way, and
// every fit, must give the bytes of the whole picture read and resampled
// whole. Wide rows are read in several pieces: kept columns that lie far
// apart, or a row longer than one piece.
TEST(ReferenceBmp, SampledReadingEqualsAWholeReadForEverySourceAndFit) {
    std::mt19937 random(5);
    struct Case {
        Layout layout;
        std::size_t cutFromEnd;
    };
    const Case cases[] = {
        {{1, 1}, 0},         {{5, 3}, 0},        {{9, -7}, 0},      {{13, 2, 5}, 0},   {{640, 480}, 0},
        {{640, -480}, 0},    {{333, 77, 9}, 0},  {{201, 101}, 1000}, {{201, -101}, 5}, {{7, 300}, 0},
        {{30000, 2}, 0},     {{30000, -3}, 40000}, {{2500000, 1}, 0}, {{90, 60}, 0},   {{1, 4000}, 0},
    };
    std::vector<EncodeOptions> fits;
    EncodeOptions stretch;
    stretch.palette = Palette::kReference;
    stretch.fit = Fit::kStretch;
    fits.push_back(stretch);
    for (const Gravity gravity : {Gravity::kCentre, Gravity::kNorthWest, Gravity::kSouthEast}) {
        EncodeOptions crop = stretch;
        crop.fit = Fit::kCrop;
        crop.gravity = gravity;
        fits.push_back(crop);
        EncodeOptions pad = crop;
        pad.fit = Fit::kPad;
        pad.background[1] = 200;
        fits.push_back(pad);
    }
    for (const Case& c : cases) {
        Bytes bytes = RandomBmp(c.layout, random);
        bytes.resize(bytes.size() - c.cutFromEnd);
        const PpmImage pixels = Expected(bytes, c.layout.width, c.layout.height, 54 + c.layout.gap);
        TrueColorImage whole(pixels.width, pixels.height, ColorItem{0, 0, 0, 0, 0});
        for (std::uint32_t i = 0; i < whole.PixelCount(); ++i) {
            *whole.Pixel(i) = ColorItem{pixels.rgb[3 * i], pixels.rgb[3 * i + 1], pixels.rgb[3 * i + 2], 0, 0};
        }
        for (std::size_t f = 0; f < fits.size(); ++f) {
            const Bytes expected = testing_support::ConvertWholePicture(whole, fits[f]).file;
            ASSERT_FALSE(expected.empty());
            for (Source source : kAllSources) {
                const std::string where = std::to_string(c.layout.width) + " x " + std::to_string(c.layout.height) +
                                          " cut by " + std::to_string(c.cutFromEnd) + ", fit " + std::to_string(f) +
                                          ", " + Name(source);
                WithSource(source, bytes, [&](codecs::ByteSource& input) {
                    EncodingSink sink(fits[f]);
                    const Error decoded = codecs::DecodeReferenceBmp(input, sink);
                    ASSERT_FALSE(decoded) << where << ": " << decoded.Message();
                    Bytes file;
                    const Error finished = sink.Finish(file);
                    ASSERT_FALSE(finished) << where << ": " << finished.Message();
                    ASSERT_TRUE(file == expected) << where;
                });
            }
        }
    }
}

// The best method reads every pixel, whichever way the bytes come.
TEST(ReferenceBmp, EverySourceGivesTheBestMethodTheSamePicture) {
    std::mt19937 random(3);
    for (const Layout layout : {Layout{300, 200}, Layout{301, -150, 7}, Layout{60, 20}}) {
        const Bytes bytes = RandomBmp(layout, random);
        Bytes expected;
        ASSERT_FALSE(EncodeBmp(bytes.data(), bytes.size(), Palette::kBest, expected));
        for (Source source : kAllSources) {
            WithSource(source, bytes, [&](codecs::ByteSource& input) {
                EncodeOptions best;
                best.fit = Fit::kStretch;
                EncodingSink sink(best);
                ASSERT_FALSE(codecs::DecodeReferenceBmp(input, sink)) << Name(source);
                Bytes file;
                ASSERT_FALSE(sink.Finish(file)) << Name(source);
                EXPECT_TRUE(file == expected) << Name(source);
            });
        }
    }
}

}  // namespace
