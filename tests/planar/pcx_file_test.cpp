/*
 * Holds PCX saving and loading to two plain byte loops, ReferenceEncode and ReferenceDecode, and
 * to files built by hand. The row coder and the data decoder are called directly through
 * PcxCodingAccess, while the remaining tests go through SavePcx and LoadPcx on files in a
 * temporary directory. BuildPcx turns a PcxFields into file bytes without checking them, which
 * lets the same helper produce foreign, damaged and valid files. Random input comes from
 * generators with fixed seeds. The later tests cover refusals, and compare the image with a copy
 * taken beforehand to show that a failed load changes nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "planar/pcx_coding_access.h"
#include "planar/planar_image.h"
#include "support/bmp_builder.h"
#include "support/in_process_conversion.h"
#include "support/planar_checks.h"
#include "util/little_endian.h"

using namespace pcp;

namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::ExpectSameImage;
using testing_support::FillPattern;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Header fields of a hand-made file; data follows the header as given.
struct PcxFields {
    // 1 marks run-length coded data and 0 plain samples.
    std::uint8_t encoding = 1;
    std::uint8_t bitsPerPlane = 8;
    // Both corners are inclusive, so the default window of 0 to 0 is one sample wide and one high.
    std::uint32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::uint8_t planes = 1;
    // Length of one plane's part of a coded line. It may exceed the width, in which case the
    // surplus bytes are padding that the loader drops.
    std::uint32_t bytesPerLine = 1;
    Bytes data;
};

// A coded 8-bit file with its window at 0, 0.
PcxFields Coded(std::uint32_t width, std::uint32_t height, std::uint8_t planes, std::uint32_t bytesPerLine,
              Bytes data) {
    // Width and height must be at least 1: the maxima are inclusive and unsigned, so 0 - 1 would
    // wrap.
    PcxFields fields;
    fields.xMax = width - 1;
    fields.yMax = height - 1;
    fields.planes = planes;
    fields.bytesPerLine = bytesPerLine;
    fields.data = std::move(data);
    return fields;
}

// Applies a change to a copy, since the fields are taken by value. One base such as rows3x2 can
// therefore serve many cases without one case affecting the next.
template <typename Change>
PcxFields With(PcxFields fields, Change change) {
    change(fields);
    return fields;
}

// Writes the 128-byte header and appends the data unchanged. Header bytes that are not set here
// stay 0, and nothing is validated, so contradictory headers can be built on purpose.
Bytes BuildPcx(const PcxFields& fields) {
    Bytes bytes(128 + fields.data.size(), 0);
    // The loader recognises a file by this first byte; with 11 in its place it answers kNotPcx.
    bytes[0] = 10;
    bytes[1] = 5;
    bytes[2] = fields.encoding;
    bytes[3] = fields.bitsPerPlane;
    WriteLe16(bytes.data() + 4, fields.xMin);
    WriteLe16(bytes.data() + 6, fields.yMin);
    WriteLe16(bytes.data() + 8, fields.xMax);
    WriteLe16(bytes.data() + 10, fields.yMax);
    bytes[65] = fields.planes;
    WriteLe16(bytes.data() + 66, fields.bytesPerLine);
    std::copy(fields.data.begin(), fields.data.end(), bytes.begin() + 128);
    return bytes;
}

// Makes the 769 bytes that end a file with a palette: the marker, then 768 colour bytes.
// Neighbouring colour bytes differ by 5 (seed 33 gives 33, 38, 43), so a palette read one byte too
// early or late does not match.
Bytes Trailer(std::uint8_t marker, std::uint8_t seed) {
    Bytes trailer{marker};
    for (int i = 0; i < 768; ++i) {
        trailer.push_back(static_cast<std::uint8_t>(seed + i * 5));
    }
    return trailer;
}

// Samples with long runs, short runs, bytes of 192 and up, and noise.
void FillMixed(PlanarImage& image, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uint32_t i = 0;
    while (i < image.DataSize()) {
        // Runs of 1 to 140 samples go past two full counts of 63, so a single run may need three
        // coded pairs.
        const std::uint32_t run = 1 + random() % 140;
        // About half of the runs take a value from 188 to 255, which straddles 192, the point from
        // which a single byte needs a count in front of it.
        const auto value = static_cast<std::uint8_t>(random() % 2 == 0 ? 188 + random() % 68 : random());
        for (std::uint32_t k = 0; k < run && i < image.DataSize(); ++k) {
            *image.Pixel(i++) = value;
        }
    }
}

// Codes one row through a temporary stream and reads the bytes back. A missing stream is reported
// with EXPECT and an empty result, because the ASSERT macros can only be used in functions that
// return void.
Bytes EncodeRow(const Bytes& row) {
    std::FILE* stream = testing_support::OpenFileStream(nullptr, 0);
    EXPECT_NE(stream, nullptr);
    if (stream == nullptr) {
        return {};
    }
    EXPECT_TRUE(PcxCodingAccess::WritePcxRow(stream, row.data(), static_cast<std::uint32_t>(row.size())));
    // The position after writing is the coded length; it has to be taken before the rewind, which
    // the stream also needs between writing and reading.
    Bytes coded(static_cast<std::size_t>(std::ftell(stream)));
    std::rewind(stream);
    EXPECT_EQ(std::fread(coded.data(), 1, coded.size(), stream), coded.size());
    std::fclose(stream);
    return coded;
}

Bytes Repeat(std::size_t count, Bytes unit) {
    Bytes out;
    for (std::size_t i = 0; i < count; ++i) {
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}

// The coding rules as a plain byte loop, to hold the writer to.
Bytes ReferenceEncode(const Bytes& row) {
    Bytes coded;
    std::size_t i = 0;
    while (i < row.size()) {
        const std::uint8_t value = row[i++];
        std::uint8_t count = 1;
        // A count has six bits, so a run stops at 63 and the rest starts a new one: 130 nines
        // become runs of 63, 63 and 4, coded 0xFF 9 0xFF 9 0xC4 9.
        while (i < row.size() && row[i] == value && count < 63) {
            ++i;
            ++count;
        }
        // A reader takes any byte from 0xC0 up as a count, so even a single 200 must be written as
        // 0xC1 0xC8. A single smaller value goes bare. No input byte therefore costs more than two
        // coded bytes.
        if (count > 1 || value >= 0xC0) {
            coded.push_back(static_cast<std::uint8_t>(0xC0 | count));
        }
        coded.push_back(value);
    }
    return coded;
}

// The decoding rules as a plain byte loop; no value when the data ends
// before the last row is complete.
std::optional<Bytes> ReferenceDecode(const Bytes& coded, std::uint32_t width, std::uint32_t height,
                                     std::uint32_t planes, std::uint32_t bytesPerLine) {
    Bytes samples;
    std::size_t source = 0;
    // A coded line holds all planes of one row one after another, each bytesPerLine long, so a run
    // may pass from one plane into the next.
    const std::size_t lineLength = static_cast<std::size_t>(planes) * bytesPerLine;
    for (std::uint32_t y = 0; y < height; ++y) {
        Bytes line;
        // Reading stops as soon as the last line is full, so bytes after it are ignored and do not
        // make the stream invalid.
        while (line.size() < lineLength) {
            if (source >= coded.size()) {
                return std::nullopt;
            }
            const std::uint8_t b = coded[source++];
            if (b < 0xC0) {
                line.push_back(b);
                continue;
            }
            if (source >= coded.size()) {
                return std::nullopt;
            }
            const std::uint8_t value = coded[source++];
            // The run is cut at the end of the line and its surplus is discarded, not carried into
            // the next row. A count of 0 adds nothing, yet its value byte has already been
            // consumed.
            const std::size_t count = std::min<std::size_t>(b & 0x3F, lineLength - line.size());
            line.insert(line.end(), count, value);
        }
        // Keeps the first width bytes of each plane's part and drops the padding. This relies on
        // bytesPerLine being no smaller than width.
        for (std::uint32_t p = 0; p < planes; ++p) {
            const auto start = line.begin() + static_cast<std::ptrdiff_t>(p) * bytesPerLine;
            samples.insert(samples.end(), start, start + width);
        }
    }
    return samples;
}

// Codes each row with WritePcxRow into one stream, then splits the stream at
// the positions the rows ended.
std::vector<Bytes> EncodeRows(const std::vector<Bytes>& rows) {
    // One stream serves all rows, which avoids opening thousands of temporary files and also lets
    // the writer be called repeatedly at changing stream positions.
    std::FILE* stream = testing_support::OpenFileStream(nullptr, 0);
    EXPECT_NE(stream, nullptr);
    if (stream == nullptr) {
        return {};
    }
    std::vector<long> ends;
    for (const Bytes& row : rows) {
        EXPECT_TRUE(PcxCodingAccess::WritePcxRow(stream, row.data(), static_cast<std::uint32_t>(row.size())));
        // Each end doubles as the start of the next row, so an empty row yields two equal
        // positions and an empty slice.
        ends.push_back(std::ftell(stream));
    }
    Bytes all(ends.empty() ? 0 : static_cast<std::size_t>(ends.back()));
    std::rewind(stream);
    EXPECT_EQ(std::fread(all.data(), 1, all.size(), stream), all.size());
    std::fclose(stream);
    std::vector<Bytes> coded;
    long start = 0;
    for (const long end : ends) {
        coded.emplace_back(all.begin() + start, all.begin() + end);
        start = end;
    }
    return coded;
}

// Rows of runs whose lengths favour the short and the word-sized, over a
// small alphabet so that neighbouring runs often merge, with plain bytes,
// 191, 192 and 255 among the values.
Bytes RandomRunRow(std::mt19937& random, std::size_t length) {
    static constexpr std::uint8_t kValues[] = {0, 1, 63, 190, 191, 192, 193, 255};
    static constexpr std::uint32_t kRunLengths[] = {1, 1, 1, 2, 2, 3, 7, 8, 9, 15, 16, 17, 62, 63, 64, 65, 127};
    Bytes row;
    while (row.size() < length) {
        // Three runs in four use the small alphabet. The index below is taken modulo 8, so it has
        // to change together with the number of entries in kValues.
        const bool fromAlphabet = random() % 4 != 0;
        const auto value = static_cast<std::uint8_t>(fromAlphabet ? kValues[random() % 8] : random());
        const std::uint32_t run = kRunLengths[random() % std::size(kRunLengths)];
        // The last run is shortened so that the row has exactly the requested length; a length of
        // 0 gives an empty row.
        row.insert(row.end(), std::min<std::size_t>(run, length - row.size()), value);
    }
    return row;
}

TEST(PcxFile, RowsAreRunLengthCoded) {
    struct Case {
        const char* name;
        Bytes row;
        Bytes coded;
    };
    // The remainder after full runs of 63 decides the ending. 127 is 63 + 63 + 1, so the last 9
    // stands bare, whereas a last 197 is at or above 192 and needs 0xC1 before it.
    const Case cases[] = {
        {"mixed", {1, 1, 1, 200, 7}, {0xC3, 0x01, 0xC1, 0xC8, 0x07}},
        {"64 equal", Bytes(64, 9), {0xFF, 9, 9}},
        {"130 equal", Bytes(130, 9), {0xFF, 9, 0xFF, 9, 0xC4, 9}},
        {"lone 192", {192}, {0xC1, 0xC0}},
        {"63 of 255", Bytes(63, 255), {0xFF, 255}},
        {"below 192 stays bare", {191, 0, 63}, {191, 0, 63}},
        {"empty", {}, {}},
        {"127 equal", Bytes(127, 9), {0xFF, 9, 0xFF, 9, 9}},
        {"127 of 197", Bytes(127, 197), {0xFF, 197, 0xFF, 197, 0xC1, 197}},
        {"64 of 192", Bytes(64, 192), {0xC0 | 63, 192, 0xC1, 192}},
        {"run across a word boundary", {1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 9}, {1, 2, 3, 4, 5, 6, 7, 0xC3, 8, 9}},
        // Two coded bytes per input byte: far more than one write block.
        {"long alternation", Repeat(5000, {200, 201}), Repeat(5000, {0xC1, 200, 0xC1, 201})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeRow(c.row), c.coded) << c.name;
    }
}

TEST(PcxFile, RowCodingMatchesAByteLoop) {
    std::vector<Bytes> rows;
    // A run of each length at each position within a word, between bytes
    // that differ from it and from each other (some of them 192 or more).
    for (const std::uint8_t value : {0x00, 0x41, 0xBF, 0xC0, 0xFF}) {
        // The lengths sit around multiples of a word of 8 bytes and of the 63-sample limit: 126 is
        // exactly two full counts, 127 leaves one sample over, and 189 is three.
        for (const std::uint32_t run : {1, 2, 3, 7, 8, 9, 15, 16, 17, 62, 63, 64, 65, 126, 127, 128, 189}) {
            for (std::uint32_t before = 0; before <= 9; ++before) {
                for (const std::uint32_t after : {0, 1, 2, 7, 8, 9}) {
                    Bytes row;
                    for (std::uint32_t k = 0; k < before; ++k) {
                        // The bytes ahead of the run alternate between values below and above 192,
                        // so the coder has to switch between bare bytes and counted ones right up
                        // to the run.
                        row.push_back(static_cast<std::uint8_t>(k % 2 == 0 ? 0x30 + k : 0xD0 + k));
                    }
                    row.insert(row.end(), run, value);
                    for (std::uint32_t k = 0; k < after; ++k) {
                        row.push_back(static_cast<std::uint8_t>(k % 2 == 0 ? 0xE8 + k : 0x50 + k));
                    }
                    rows.push_back(row);
                }
            }
        }
    }
    // Every length from 0 to 17 filled with one value, and with no two
    // neighbours equal.
    for (std::uint32_t length = 0; length <= 17; ++length) {
        rows.emplace_back(length, 0xC3);
        Bytes alternating;
        for (std::uint32_t k = 0; k < length; ++k) {
            alternating.push_back(static_cast<std::uint8_t>(k % 3 == 0 ? 0xC0 : 0xBE + k));
        }
        rows.push_back(alternating);
    }
    // Long rows, which the writer may code in parts: one value throughout,
    // and a run that starts anywhere near the first few kilobyte marks.
    for (const std::uint32_t length : {1000, 2047, 2048, 2049, 4095, 4096, 4097, 10000}) {
        // 0xC4 needs a count even for a single left-over sample and 0x11 does not, so the two rows
        // of a length can end differently.
        rows.emplace_back(length, 0xC4);
        rows.emplace_back(length, 0x11);
    }
    // The run starts at each position from 1980 to 2070, and again 2048 bytes later. Its length
    // grows with the offset from 31 to 121, so some runs fit one count and others need two.
    for (std::uint32_t offset = 1980; offset <= 2070; ++offset) {
        for (const std::uint32_t base : {0, 2048}) {
            Bytes row;
            for (std::uint32_t k = 0; k < base + offset; ++k) {
                // Neither value equals the 0xC0 that follows, so the run starts exactly at base +
                // offset.
                row.push_back(static_cast<std::uint8_t>(k % 2 == 0 ? 0xC9 : 0x22));
            }
            row.insert(row.end(), 1 + offset % 130, 0xC0);
            row.insert(row.end(), 100, 0x05);
            rows.push_back(row);
        }
    }
    std::mt19937 random(20240611);
    for (int n = 0; n < 3000; ++n) {
        // Every tenth row may reach 4999 bytes, the others stay below 300. Length 0 can occur in
        // both.
        rows.push_back(RandomRunRow(random, n % 10 == 0 ? random() % 5000 : random() % 300));
    }

    const std::vector<Bytes> coded = EncodeRows(rows);
    // EncodeRows returns nothing when it has no stream; without this check the loop below would
    // index past the end of coded.
    ASSERT_EQ(coded.size(), rows.size());
    int failures = 0;
    // Stops after five mismatches, since one coding error tends to spoil a great many of these
    // rows.
    for (std::size_t r = 0; r < rows.size() && failures < 5; ++r) {
        const Bytes expected = ReferenceEncode(rows[r]);
        // Exactly the room promised, so that a sanitizer build catches a
        // store past it.
        Bytes inMemory(2 * rows[r].size());
        // EncodePcxRow returns the number of bytes it stored, and the buffer shrinks to that
        // before the comparison. The result is checked apart from the stream's, so either path can
        // fail by itself.
        inMemory.resize(PcxCodingAccess::EncodePcxRow(rows[r].data(), static_cast<std::uint32_t>(rows[r].size()),
                                                  inMemory.data()));
        if (coded[r] != expected || inMemory != expected) {
            ++failures;
            ADD_FAILURE() << "row " << r << " of " << rows[r].size() << " bytes codes to " << coded[r].size()
                          << " bytes in a stream and " << inMemory.size() << " in memory, expected "
                          << expected.size();
        }
    }
}

TEST(PcxFile, SavedFileHoldsEachRowCodedOnItsOwn) {
    // Rows of many planes and widths around a word and a run; the largest
    // saved file spans several write blocks and one row alone codes to more
    // than a megabyte.
    struct Case {
        // In the uniform 21x4x3 case a row is exactly 63 samples, so one count spans all three
        // planes. The next row begins with the same value but must start a new count.
        std::uint32_t width, height, planes;
        bool uniform;  // one value everywhere: every run meets a plane and a row end
    };
    const Case cases[] = {
        {1, 3, 1, false},   {7, 2, 3, false},   {8, 3, 3, true},     {9, 2, 2, false},  {17, 3, 4, false},
        {63, 2, 2, true},   {64, 2, 1, true},   {65, 3, 3, false},   {127, 2, 2, true}, {21, 4, 3, true},
        {3000, 300, 3, false}, {65535, 2, 12, false},
    };
    TempDir dir;
    const std::string path = dir.Path("rows.pcx");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.planes
                                        << (c.uniform ? " uniform" : ""));
        PlanarImage image(c.width, c.height, c.planes);
        if (c.uniform) {
            std::memset(image.Data(), 0xC7, image.DataSize());
        } else {
            FillMixed(image, c.width + c.planes);
        }
        ASSERT_EQ(image.SavePcx(path.c_str()), PcxSaveResult::kOk);
        const Bytes file = ReadFile(path);
        // The header is copied from the saved file, so this test says nothing about it;
        // HeaderDescribesTheImage checks those bytes. The minimum keeps the copy in range if the
        // file is shorter than a header.
        Bytes expected(file.begin(), file.begin() + std::min<std::size_t>(file.size(), 128));
        const std::size_t rowLength = static_cast<std::size_t>(c.width) * c.planes;
        for (std::uint32_t y = 0; y < c.height; ++y) {
            // Samples lie in memory row by row with the planes of a row side by side, the same
            // order in which the file codes them.
            const std::uint8_t* row = image.Data() + y * rowLength;
            const Bytes coded = ReferenceEncode(Bytes(row, row + rowLength));
            expected.insert(expected.end(), coded.begin(), coded.end());
        }
        // The palette trailer follows the rows of a one-plane image only; with more planes the
        // file ends at the last coded row.
        if (c.planes == 1) {
            expected.push_back(12);
            expected.insert(expected.end(), image.PaletteEntry(0), image.PaletteEntry(0) + 768);
        }
        ASSERT_EQ(file.size(), expected.size());
        EXPECT_TRUE(file == expected);

        PlanarImage loaded;
        ASSERT_EQ(loaded.LoadPcx(path.c_str()), PcxLoadResult::kOk);
        ASSERT_EQ(loaded.DataSize(), image.DataSize());
        EXPECT_EQ(std::memcmp(loaded.Data(), image.Data(), image.DataSize()), 0);
    }
}

// Coded bytes as another program might write them: stretches of plain
// bytes, and count bytes of every count (0 included) with any value.
Bytes RandomCodedStream(std::mt19937& random, std::size_t tokens) {
    Bytes coded;
    for (std::size_t t = 0; t < tokens; ++t) {
        if (random() % 2 == 0) {
            const std::uint32_t stretch = 1 + random() % (random() % 4 == 0 ? 40 : 6);
            for (std::uint32_t k = 0; k < stretch; ++k) {
                // The remainder keeps these below 0xC0, otherwise they would be read as counts.
                coded.push_back(static_cast<std::uint8_t>(random() % 0xC0));
            }
        } else {
            // Two counts in three lie between 0 and 3, so counts of 0 are frequent; the others may
            // be anything up to 63 and often run past the end of a short line.
            const std::uint32_t count = random() % 3 == 0 ? random() % 64 : random() % 4;
            coded.push_back(static_cast<std::uint8_t>(0xC0 | count));
            // The value may itself be 0xC0 or more. After a count it is still a plain value, which
            // a decoder that scans for count bytes has to respect.
            coded.push_back(static_cast<std::uint8_t>(random()));
        }
    }
    return coded;
}

TEST(PcxFile, DecodingMatchesAByteLoop) {
    struct Shape {
        std::uint32_t width, height, planes, bytesPerLine;
    };
    // Lines shorter and longer than a word, equal to the width and past it
    // (odd values included), one plane and several.
    const Shape shapes[] = {
        {1, 3, 1, 1},  {1, 2, 3, 2},   {3, 4, 2, 3},   {5, 3, 1, 8},    {7, 2, 3, 7},     {8, 3, 3, 8},
        {9, 2, 2, 9},  {9, 2, 2, 10},  {16, 3, 1, 17}, {17, 2, 4, 17},  {63, 2, 1, 63},   {64, 3, 3, 64},
        {65, 2, 2, 66}, {127, 2, 1, 127}, {200, 3, 3, 200}, {200, 2, 3, 203},
    };
    std::mt19937 random(7321);
    for (const Shape& s : shapes) {
        SCOPED_TRACE(testing::Message() << s.width << "x" << s.height << "x" << s.planes << ", bytes per line "
                                        << s.bytesPerLine);
        // The image supplies the dimensions for decoding; the samples go to the separate buffer
        // passed as dest.
        PlanarImage image(s.width, s.height, s.planes);
        for (int n = 0; n < 60; ++n) {
            // Sometimes too short for the rows, sometimes longer than they need.
            const std::size_t tokens = random() % (s.planes * s.bytesPerLine * s.height / 2 + 4);
            const Bytes coded = RandomCodedStream(random, tokens);
            const std::optional<Bytes> expected = ReferenceDecode(coded, s.width, s.height, s.planes, s.bytesPerLine);
            // Filled with 0x5A instead of zeros so that samples the decoder skips are likely to
            // show up in the comparison.
            Bytes dest(image.DataSize(), 0x5A);
            const bool decoded =
                PcxCodingAccess::DecodePcxData(image, coded.data(), coded.size(), dest.data(), s.bytesPerLine);
            // Both decoders must agree on whether the stream suffices. When it does not, the
            // content of dest is left unchecked.
            ASSERT_EQ(decoded, expected.has_value()) << "stream " << n << " of " << coded.size() << " bytes";
            if (decoded) {
                ASSERT_TRUE(dest == *expected) << "stream " << n;
            }
            // Without its last byte, in a block of exactly that size: a
            // stream may now end in a count byte without its value.
            if (!coded.empty()) {
                // The copy is exactly as long as the shortened stream, so a read of the missing
                // value would leave the block, where a sanitizer build reports it.
                const Bytes cut(coded.begin(), coded.end() - 1);
                const bool cutDecoded =
                    PcxCodingAccess::DecodePcxData(image, cut.data(), cut.size(), dest.data(), s.bytesPerLine);
                ASSERT_EQ(cutDecoded, ReferenceDecode(cut, s.width, s.height, s.planes, s.bytesPerLine).has_value())
                    << "stream " << n << " without its last byte";
            }
        }
    }
}

TEST(PcxFile, LargeFilesLoadLikeAByteLoop) {
    // Files of a few megabytes, so that reading them takes several blocks.
    // Streams with a period (count bytes and values only; seven plain bytes
    // and a pair) put a count byte last in a block at one of their offsets,
    // whatever the blocks' size.
    struct Case {
        const char* name;
        std::uint32_t width, height, planes, bytesPerLine;
        // Every plainPerPair-th sample position becomes a pair. With 1 there are only pairs, a
        // period of 2 bytes; with 8 there are seven plain bytes and a pair, a period of 9.
        std::uint32_t plainPerPair;  // 0: a random stream
        std::size_t offset;          // plain bytes ahead of the pattern
    };
    std::vector<Case> cases = {
        {"random, bytes per line = width", 1500, 400, 3, 1500, 0, 0},
        {"random, odd bytes per line", 1499, 300, 3, 1501, 0, 0},
        {"pairs at even offsets", 1000, 1200, 1, 1000, 1, 0},
        {"pairs at odd offsets", 1000, 1200, 1, 1000, 1, 1},
    };
    // Nine offsets move the nine-byte pattern through all its positions, so wherever a block ends,
    // some offset puts the count byte last and its value into the next block.
    for (std::size_t offset = 0; offset < 9; ++offset) {
        cases.push_back({"seven plain bytes and a pair", 1000, 1200, 1, 1000, 8, offset});
    }
    std::mt19937 random(99);
    TempDir dir;
    const std::string path = dir.Path("large.pcx");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", offset " << c.offset);
        Bytes coded(c.offset, 7);
        if (c.plainPerPair != 0) {
            const std::size_t samples = static_cast<std::size_t>(c.width) * c.height * c.planes;
            // Each step adds at least one sample, so the stream holds enough for the image even if
            // every count is 1.
            for (std::size_t k = 0; k < samples; ++k) {
                if (k % c.plainPerPair != c.plainPerPair - 1) {
                    coded.push_back(static_cast<std::uint8_t>(random() % 0xC0));
                    continue;
                }
                coded.push_back(static_cast<std::uint8_t>(0xC0 | (1 + random() % 2)));
                coded.push_back(static_cast<std::uint8_t>(random()));
            }
        } else {
            const Bytes stream = RandomCodedStream(random, static_cast<std::size_t>(c.width) * c.height * c.planes / 4);
            coded.insert(coded.end(), stream.begin(), stream.end());
        }
        const std::optional<Bytes> expected = ReferenceDecode(coded, c.width, c.height, c.planes, c.bytesPerLine);
        // A random stream has no such guarantee, so a stream that turns out too short stops the
        // test here instead of looking like a loader error.
        ASSERT_TRUE(expected.has_value()) << "the stream must hold every row";
        WriteFile(path, BuildPcx(Coded(c.width, c.height, static_cast<std::uint8_t>(c.planes), c.bytesPerLine, coded)));
        PlanarImage image;
        ASSERT_EQ(image.LoadPcx(path.c_str()), PcxLoadResult::kOk);
        ASSERT_EQ(image.DataSize(), expected->size());
        EXPECT_TRUE(Bytes(image.Data(), image.Data() + image.DataSize()) == *expected);
    }
}

TEST(PcxFile, LargeFilesFindThePaletteAtTheirEnd) {
    // Files of a few hundred kilobytes whose palette ends them after a varying
    // number of unused bytes: the blocks the file is read in end at a
    // different place within the palette each time, and with the most unused
    // bytes the rows end blocks before the palette. Plain data too.
    std::mt19937 random(5);
    Bytes samples(700 * 500);
    for (std::uint8_t& b : samples) {
        b = static_cast<std::uint8_t>(random());
    }
    Bytes coded;
    for (const std::uint8_t b : samples) {
        // Each sample is coded by itself, and equal neighbours are not merged. The writer would
        // not do this, but the decoding rules allow it.
        if (b >= 0xC0) {
            coded.push_back(0xC1);
        }
        coded.push_back(b);
    }
    TempDir dir;
    const std::string path = dir.Path("palette.pcx");
    for (const bool plain : {false, true}) {
        // Steps of 40 reach past the 769 bytes of the trailer, so a block boundary moves through
        // the whole palette. The last entry puts 300000 bytes between the rows and the trailer.
        for (const std::uint32_t unused : {0, 40, 80, 120, 160, 200, 240, 280, 320, 360, 400, 440, 480, 520, 560,
                                           600, 640, 680, 720, 760, 800, 840, 880, 920, 960, 1000, 300000}) {
            SCOPED_TRACE(testing::Message() << (plain ? "plain" : "coded") << ", " << unused << " unused bytes");
            PcxFields fields = Coded(700, 500, 1, 700, plain ? samples : coded);
            fields.encoding = plain ? 0 : 1;
            // The filler would be valid coded data, so a loader that went on decoding after the
            // last row would run into it. The palette has to be found from the end of the file.
            fields.data.insert(fields.data.end(), unused, 0xC3);
            // The seed follows the filler length, so neighbouring steps have different palettes
            // and a stale one would not match.
            const Bytes trailer = Trailer(12, static_cast<std::uint8_t>(unused));
            fields.data.insert(fields.data.end(), trailer.begin(), trailer.end());
            WriteFile(path, BuildPcx(fields));

            PlanarImage image;
            ASSERT_EQ(image.LoadPcx(path.c_str()), PcxLoadResult::kOk);
            ASSERT_EQ(image.DataSize(), samples.size());
            EXPECT_TRUE(Bytes(image.Data(), image.Data() + image.DataSize()) == samples);
            EXPECT_TRUE(Bytes(image.PaletteEntry(0), image.PaletteEntry(0) + 768) ==
                        Bytes(trailer.begin() + 1, trailer.end()));
        }
    }
}

TEST(PcxFile, SavedImagesLoadBackUnchanged) {
    // The cases reach the largest sizes the header can hold: a width of 65535, limited by the
    // 16-bit bytes per line, a height of 65536, whose inclusive maximum is 65535, and 255 planes
    // in one byte.
    struct Case {
        std::uint32_t width, height, planes;
    };
    const Case cases[] = {
        {1, 1, 1}, {37, 23, 1}, {300, 20, 1}, {37, 23, 3}, {64, 5, 4}, {65535, 1, 1}, {1, 65536, 1}, {1, 2, 255},
    };
    TempDir dir;
    const std::string path = dir.Path("round.pcx");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.planes);
        PlanarImage saved(c.width, c.height, c.planes);
        FillPattern(saved, 3);
        // This overwrites every sample, so of FillPattern's work only what lies outside the
        // samples remains.
        FillMixed(saved, c.width * 31 + c.planes);
        ASSERT_EQ(saved.SavePcx(path.c_str()), PcxSaveResult::kOk);

        // The target starts with another size and other contents, so the load has to replace both.
        PlanarImage loaded(2, 2, 1);
        FillPattern(loaded, 200);
        const PlanarImage before(loaded);
        ASSERT_EQ(loaded.LoadPcx(path.c_str()), PcxLoadResult::kOk);
        PlanarImage expected(saved);
        if (c.planes != 1) {
            // No trailer is written, so the loading image keeps its palette.
            for (std::uint32_t i = 0; i < 256; ++i) {
                for (int k = 0; k < 3; ++k) {
                    expected.PaletteEntry(i)[k] = before.PaletteEntry(i)[k];
                }
            }
        }
        ExpectSameImage(loaded, expected);
    }
}

TEST(PcxFile, HeaderDescribesTheImage) {
    TempDir dir;
    const std::string path = dir.Path("wide.pcx");
    PlanarImage image(300, 7, 3);
    ASSERT_EQ(image.SavePcx(path.c_str()), PcxSaveResult::kOk);
    const Bytes file = ReadFile(path);
    ASSERT_GE(file.size(), 128u);
    // Everything not set below must be 0 in the saved header, since all 128 bytes are compared.
    Bytes expected(128, 0);
    expected[0] = 10;
    expected[1] = 5;
    expected[2] = 1;
    expected[3] = 8;
    expected[8] = 0x2B;   // x maximum 299
    expected[9] = 0x01;
    expected[10] = 6;     // y maximum
    expected[12] = 72;
    expected[14] = 72;
    expected[65] = 3;
    expected[66] = 0x2C;  // bytes per line 300
    expected[67] = 0x01;
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 128), expected);
    // Each all-zero row of 900 bytes is 14 runs of 63 and one of 18; no trailer.
    EXPECT_EQ(file.size(), 128u + 7 * 15 * 2);
}

TEST(PcxFile, EachRowIsOneSequenceOfItsPlanes) {
    // Width 3, two planes: row 1 is samples 6-8 of plane 0, then 9-11 of
    // plane 1. A run passes from one plane into the next but not into the
    // next row.
    PlanarImage image(3, 2, 2);
    const Bytes samples{0, 1, 2, 3, 4, 5, 7, 7, 7, 7, 7, 7};
    for (std::uint32_t i = 0; i < image.DataSize(); ++i) {
        *image.Pixel(i) = samples[i];
    }
    TempDir dir;
    const std::string path = dir.Path("planes.pcx");
    ASSERT_EQ(image.SavePcx(path.c_str()), PcxSaveResult::kOk);
    const Bytes file = ReadFile(path);
    EXPECT_EQ(Bytes(file.begin() + 128, file.end()), (Bytes{0, 1, 2, 3, 4, 5, 0xC6, 7}));

    // Both rows hold the same value throughout. Two separate counts of 6 are expected; a run
    // carried over the row end would give 0xCC 7 instead.
    PlanarImage sixSevens(3, 2, 2);
    for (std::uint32_t i = 0; i < sixSevens.DataSize(); ++i) {
        *sixSevens.Pixel(i) = 7;
    }
    ASSERT_EQ(sixSevens.SavePcx(path.c_str()), PcxSaveResult::kOk);
    const Bytes sevens = ReadFile(path);
    EXPECT_EQ(Bytes(sevens.begin() + 128, sevens.end()), (Bytes{0xC6, 7, 0xC6, 7}));
}

TEST(PcxFile, ForeignLayoutsDecode) {
    struct Case {
        const char* name;
        PcxFields fields;
        Bytes samples;
    };
    // In the zero-count case the first 0xC0 swallows 50 and the second swallows the third, leaving
    // 1, 2, 3. In the cut run, 0xC5 4 fills three samples and loses two. The widest line gets 1041
    // * 63 = 65583 samples, of which 48 are cut.
    const Case cases[] = {
        {"bytes per line beyond the width: the sixth byte of each plane's line is dropped",
         Coded(5, 2, 2, 6, {1, 2, 3, 4, 5, 99, 6, 7, 8, 9, 10, 98, 0xC6, 11, 0xC5, 12, 97}),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 11, 11, 11, 11, 12, 12, 12, 12, 12}},
        {"odd bytes per line",
         Coded(3, 2, 1, 5, {1, 2, 3, 4, 5, 0xC5, 6}),
         {1, 2, 3, 6, 6, 6}},
        {"a count of 0 stores nothing and takes the next byte",
         Coded(3, 1, 1, 3, {0xC0, 50, 1, 0xC0, 0xC0, 2, 3}),
         {1, 2, 3}},
        {"a run is cut at the end of its row; the next row starts afresh",
         Coded(3, 2, 1, 3, {0xC5, 4, 0xC1, 200, 0xC2, 9}),
         {4, 4, 4, 200, 9, 9}},
        {"a window that does not start at 0",
         With(Coded(2, 1, 1, 2, {0xC2, 3}),
              [](PcxFields& s) { s.xMin = 10; s.xMax += 10; s.yMin = 20; s.yMax += 20; }),
         {3, 3}},
        {"plain samples ignore bytes per line and trailing bytes",
         With(Coded(3, 2, 1, 0, {0xC5, 1, 2, 3, 4, 5, 6}), [](PcxFields& s) { s.encoding = 0; }),
         {0xC5, 1, 2, 3, 4, 5}},
        {"the widest coded line",
         Coded(65535, 1, 1, 65535, Repeat(1041, {0xFF, 8})),
         Bytes(65535, 8)},
    };
    TempDir dir;
    const std::string path = dir.Path("foreign.pcx");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, BuildPcx(c.fields));
        PlanarImage image;
        ASSERT_EQ(image.LoadPcx(path.c_str()), PcxLoadResult::kOk);
        // The window's inclusive corners give the size: x from 10 to 11 is a width of 2, the same
        // as 0 to 1.
        EXPECT_EQ(image.Width(), c.fields.xMax + 1 - c.fields.xMin);
        EXPECT_EQ(image.Height(), c.fields.yMax + 1 - c.fields.yMin);
        EXPECT_EQ(image.Planes(), c.fields.planes);
        EXPECT_EQ(image.BitsPerPixel(), 8u * c.fields.planes);
        ASSERT_EQ(image.DataSize(), c.samples.size());
        EXPECT_EQ(Bytes(image.Data(), image.Data() + image.DataSize()), c.samples);
    }
}

TEST(PcxFile, OnlyAnEightBitFileWithItsMarkerReplacesThePalette) {
    struct Case {
        const char* name;
        std::uint8_t bitsPerPlane;
        std::uint8_t planes;
        std::uint8_t marker;
        bool replaced;
    };
    // What counts is the total of 8 bits per pixel, not the number of planes: two 4-bit planes
    // qualify, while three 8-bit planes (24) and one 4-bit plane (4) do not, even with the right
    // marker.
    const Case cases[] = {
        {"one 8-bit plane with the marker", 8, 1, 12, true},
        {"one 8-bit plane, wrong marker", 8, 1, 13, false},
        {"three planes", 8, 3, 12, false},
        {"two 4-bit planes", 4, 2, 12, true},
        {"one 4-bit plane", 4, 1, 12, false},
    };
    TempDir dir;
    const std::string path = dir.Path("palette.pcx");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The data fills the single row exactly, so the trailer added below follows it directly.
        PcxFields fields = Coded(2, 1, c.planes, 2, Bytes(2u * c.planes, 1));
        fields.bitsPerPlane = c.bitsPerPlane;
        const Bytes trailer = Trailer(c.marker, 33);
        fields.data.insert(fields.data.end(), trailer.begin(), trailer.end());
        WriteFile(path, BuildPcx(fields));

        PlanarImage image(1, 1, 1);
        FillPattern(image, 90);
        const PlanarImage before(image);
        ASSERT_EQ(image.LoadPcx(path.c_str()), PcxLoadResult::kOk);
        EXPECT_EQ(image.BitsPerPixel(), static_cast<std::uint32_t>(c.bitsPerPlane * c.planes));
        const Bytes palette(image.PaletteEntry(0), image.PaletteEntry(0) + 768);
        const Bytes old(before.PaletteEntry(0), before.PaletteEntry(0) + 768);
        EXPECT_EQ(palette, c.replaced ? Bytes(trailer.begin() + 1, trailer.end()) : old);
    }

    // A file too short to hold a trailer is complete without one.
    WriteFile(path, BuildPcx(Coded(2, 1, 1, 2, {0xC2, 5})));
    // The file is 130 bytes long, less than the 769 of a trailer. The load must still succeed and
    // keep the palette the image had before.
    PlanarImage image(1, 1, 1);
    FillPattern(image, 90);
    const PlanarImage before(image);
    ASSERT_EQ(image.LoadPcx(path.c_str()), PcxLoadResult::kOk);
    EXPECT_EQ(*image.Pixel(1), 5);
    EXPECT_EQ(std::memcmp(image.PaletteEntry(0), before.PaletteEntry(0), 768), 0);
}

// A successfully loaded image to show that failures leave it alone.
PlanarImage LoadedImage(const std::string& path) {
    // Also leaves the saved file at path, which the callers may read again to derive broken
    // variants. It returns a value, so its own checks have to be EXPECT.
    PlanarImage source(4, 3, 1);
    FillMixed(source, 7);
    FillPattern(source, 61);
    EXPECT_EQ(source.SavePcx(path.c_str()), PcxSaveResult::kOk);
    PlanarImage loaded;
    EXPECT_EQ(loaded.LoadPcx(path.c_str()), PcxLoadResult::kOk);
    return loaded;
}

TEST(PcxFile, UnreadableFilesLeaveTheImageAlone) {
    TempDir dir;
    const std::string good = dir.Path("good.pcx");
    const std::string bad = dir.Path("bad.pcx");
    const PlanarImage reference = LoadedImage(good);

    PlanarImage image = reference;
    EXPECT_EQ(image.LoadPcx(dir.Path("missing.pcx").c_str()), PcxLoadResult::kCannotOpen);
    // On Linux a directory can be opened for reading and fails only at the first read; the loader
    // must still report kCannotOpen.
    EXPECT_EQ(image.LoadPcx(dir.Root().c_str()), PcxLoadResult::kCannotOpen);
    ExpectSameImage(image, reference);

    Bytes notPcx = ReadFile(good);
    notPcx[0] = 11;
    WriteFile(bad, notPcx);
    EXPECT_EQ(image.LoadPcx(bad.c_str()), PcxLoadResult::kNotPcx);
    // An empty file lacks even the identifying first byte and is kNotPcx, whereas a file of just
    // that byte counts as kDamaged.
    WriteFile(bad, {});
    EXPECT_EQ(image.LoadPcx(bad.c_str()), PcxLoadResult::kNotPcx);
    ExpectSameImage(image, reference);
}

TEST(PcxFile, DamagedFilesAreRefusedAndLeaveTheImageAlone) {
    struct Case {
        const char* name;
        Bytes file;
    };
    // Carries 64 data bytes where 6 would do, so a case that changes only header fields is not
    // refused for lack of data.
    const PcxFields rows3x2 = Coded(3, 2, 1, 3, Bytes(64, 1));
    auto with = [&rows3x2](auto change) { return BuildPcx(With(rows3x2, change)); };
    // Two rows in five bytes: 1, 2, 3 bare, then a run of three. Cutting one byte leaves a count
    // without its value, cutting two leaves the first row alone.
    const Bytes complete = with([](PcxFields& s) { s.data = {1, 2, 3, 0xC3, 4}; });
    const Case cases[] = {
        {"only the first byte", {10}},
        {"header cut short", Bytes(complete.begin(), complete.begin() + 127)},
        {"header without data", Bytes(complete.begin(), complete.begin() + 128)},
        {"coded data ends before the last row", Bytes(complete.begin(), complete.end() - 2)},
        {"count byte as the last byte", Bytes(complete.begin(), complete.end() - 1)},
        {"count of 0 as the last byte", with([](PcxFields& s) { s.data = {1, 2, 3, 0xC0}; })},
        {"plain data one byte short",
         with([](PcxFields& s) { s.encoding = 0; s.data = {1, 2, 3, 4, 5}; })},
        {"x maximum below x minimum", with([](PcxFields& s) { s.xMin = 4; })},
        {"y maximum below y minimum", with([](PcxFields& s) { s.yMin = 3; })},
        {"no planes", with([](PcxFields& s) { s.planes = 0; })},
        {"bytes per line 0", with([](PcxFields& s) { s.bytesPerLine = 0; })},
        {"bytes per line below the width (packed bits)",
         with([](PcxFields& s) { s.bitsPerPlane = 1; s.bytesPerLine = 1; })},
        {"more than 2^32 - 1 samples",
         with([](PcxFields& s) { s.xMax = 65535; s.yMax = 65535; s.bytesPerLine = 65535; })},
        {"more than 2^32 - 1 samples over planes",
         with([](PcxFields& s) { s.xMax = 65535; s.yMax = 32767; s.planes = 2; s.bytesPerLine = 65535; })},
    };
    TempDir dir;
    const std::string path = dir.Path("damaged.pcx");
    const PlanarImage reference = LoadedImage(dir.Path("good.pcx"));
    WriteFile(path, complete);
    PlanarImage control;
    ASSERT_EQ(control.LoadPcx(path.c_str()), PcxLoadResult::kOk) << "the undamaged file must load";

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.file);
        // Each case starts from its own copy, so damage done by one failed load cannot spread to
        // the next case.
        PlanarImage image = reference;
        EXPECT_EQ(image.LoadPcx(path.c_str()), PcxLoadResult::kDamaged);
        ExpectSameImage(image, reference);
    }
}

TEST(PcxFile, SaveFailuresAreReported) {
    TempDir dir;
    const std::string path = dir.Path("out.pcx");

    EXPECT_EQ(PlanarImage().SavePcx(path.c_str()), PcxSaveResult::kNoSamples);
    EXPECT_EQ(PlanarImage(0, 5, 1).SavePcx(path.c_str()), PcxSaveResult::kNoSamples);
    // An image without samples is refused before the file is created, so nothing is left on disk.
    EXPECT_FALSE(std::filesystem::exists(path));

    // Each size is one past what the header holds: 65536 bytes per line and a y maximum of 65536
    // do not fit 16 bits, and 256 planes do not fit a byte.
    for (auto [w, h, p] : {std::tuple{65536u, 1u, 1u}, std::tuple{1u, 65537u, 1u}, std::tuple{1u, 1u, 256u}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h << "x" << p);
        EXPECT_EQ(PlanarImage(w, h, p).SavePcx(path.c_str()), PcxSaveResult::kTooLarge);
        EXPECT_FALSE(std::filesystem::exists(path));
    }

    PlanarImage image(200, 100, 3);
    FillMixed(image, 5);
    // The image itself could be saved; it is the missing parent directory that makes creating the
    // file fail.
    EXPECT_EQ(image.SavePcx(dir.Path("no/such/dir.pcx").c_str()), PcxSaveResult::kCannotCreate);
}

TEST(PcxFile, WriteFailuresAreReported) {
#ifdef _WIN32
    GTEST_SKIP() << "needs /dev/full, a device that refuses every write";
#endif
    PlanarImage image(200, 100, 3);
    FillMixed(image, 5);
    const PlanarImage before(image);
    // The device accepts the open and refuses every byte, whether the failure
    // shows at a write or only at the close.
    EXPECT_EQ(image.SavePcx("/dev/full"), PcxSaveResult::kWriteFailed);
    // This file is under 1 KB (128 + 1 + 769 bytes), so a buffered stream can hold all of it until
    // the close. The result of the close therefore has to be checked as well as the writes.
    PlanarImage tiny(1, 1, 1);
    EXPECT_EQ(tiny.SavePcx("/dev/full"), PcxSaveResult::kWriteFailed);
    ExpectSameImage(image, before);
}

}  // namespace
