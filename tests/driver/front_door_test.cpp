// The public front door, C++ and C, as a library user meets it.
#include <gtest/gtest.h>
#include <paircoded/paircoded.h>

#include <cstring>
#include <paircoded/paircoded.hpp>
#include <random>
#include <string>
#include <vector>

#include "support/in_process_conversion.h"
#include "paircode/picture_decoder.h"
#include "paircode/rgb555.h"
#include "support/bmp_builder.h"
#include "support/program_run.h"

namespace {

using testing_support::BmpBuilder;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using Bytes = std::vector<std::uint8_t>;

// Drives the library's C++ calls and their C counterparts over the same input and checks that the
// results agree, both with one another and with recorded files. One helper turns a sample BMP into
// raw RGB rows. The encoding tests send those pixels in by different routes, such as whole
// buffers, row batches and BMP bytes, and compare the resulting files byte for byte. The remaining
// tests cover decoding, the terminal preview, error reports and files by name. A pcp::Error tests
// true when a call has failed, so ASSERT_FALSE around a call means that it succeeded.
const std::string kSamples = std::string(PCP_SOURCE_DIR) + "/samples/";
const std::string kRecorded = std::string(PCP_SOURCE_DIR) + "/tests/data/";

// A BMP's pixels as packed RGB rows, top first, each row followed by
// `padding` bytes of noise that no encoder may read.
Bytes RgbOf(const std::string& bmpPath, std::uint32_t& width, std::uint32_t& height, std::size_t padding = 0) {
    const Bytes bmp = ReadFile(bmpPath);
    pcp::TrueColorImage picture;
    // This is an EXPECT because GoogleTest's fatal assertions return without a value and so do not
    // compile in a function that returns one. A picture that fails to load is recorded as a
    // failure, but the helper carries on.
    EXPECT_TRUE(testing_support::ReadReferenceBmp(bmp, picture));
    width = picture.Width();
    height = picture.Height();
    // Starting from a std::size_t keeps the product out of 32-bit arithmetic. With a width of 100
    // and a padding of 7 the stride is 307 bytes.
    const std::size_t stride = std::size_t{3} * width + padding;
    // The whole buffer is filled with the noise value first. The loops then overwrite the first 3
    // * width bytes of a row, so what is left of 0xA5 is the padding, which also follows the last
    // row.
    Bytes rgb(stride * height, 0xA5);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const pcp::ColorItem& p = *picture.Pixel(y * width + x);
            std::uint8_t* out = rgb.data() + y * stride + 3 * std::size_t{x};
            out[0] = p.r;
            out[1] = p.g;
            out[2] = p.b;
        }
    }
    return rgb;
}

// The recorded .pcp file is the fixed point here: each route is compared with it rather than with
// the route before, so a failure message names the route that differs.
TEST(FrontDoor, EveryReferenceEncoderGivesTheConvertersBytes) {
    for (const std::string name : {"coffee", "astronaut"}) {
        SCOPED_TRACE(name);
        const std::string bmpPath = kSamples + name + ".bmp";
        const Bytes recorded = ReadFile(kRecorded + name + ".pcp");
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        const Bytes packed = RgbOf(bmpPath, width, height);
        const Bytes padded = RgbOf(bmpPath, width, height, 7);

        // One vector receives the result of each C++ call below and is never cleared in between.
        // The comparisons therefore also require a call to replace the old content instead of
        // appending to it.
        Bytes file;
        ASSERT_FALSE(pcp::EncodeRgb(packed.data(), width, height, 3 * width, pcp::Palette::kReference, file));
        EXPECT_EQ(file, recorded) << "packed rows";
        // The pixels are the same as in the packed call and only the stride differs. An encoder
        // that ignored the stride would take 0xA5 bytes for colours and drift 7 bytes further with
        // each row.
        ASSERT_FALSE(pcp::EncodeRgb(padded.data(), width, height, 3 * width + 7, pcp::Palette::kReference, file));
        EXPECT_EQ(file, recorded) << "rows with a stride";

        // Rows in uneven batches, as a decoder delivers them.
        pcp::RowEncoder encoder(width, height);
        // The fixed seed makes the batch sizes the same on every run, so a failure can be
        // repeated.
        std::mt19937 random(7);
        for (std::uint32_t y = 0; y < height;) {
            // A batch has 1 to 9 rows, capped at what is left: with 4 rows to go, a draw of 8
            // becomes 4. The cap matters because AddRows refuses more rows than the encoder was
            // created for.
            const std::uint32_t rows = std::min<std::uint32_t>(height - y, 1 + random() % 9);
            // The offset is in bytes, so the row number is multiplied by the full stride, padding
            // included. The std::size_t cast keeps that product from being computed in 32 bits.
            ASSERT_FALSE(encoder.AddRows(padded.data() + y * (3 * std::size_t{width} + 7), 3 * width + 7, rows));
            y += rows;
        }
        ASSERT_FALSE(encoder.Finish(file));
        EXPECT_EQ(file, recorded) << "streamed rows";

        const Bytes bmp = ReadFile(bmpPath);
        ASSERT_FALSE(pcp::EncodeBmp(bmp.data(), bmp.size(), pcp::Palette::kReference, file));
        EXPECT_EQ(file, recorded) << "BMP bytes";
        ASSERT_FALSE(pcp::EncodeBmpFile(bmpPath, pcp::Palette::kReference, file));
        EXPECT_EQ(file, recorded) << "BMP by name";

        // The C calls take no buffer capacity, so the caller has to provide the full
        // PCP_MAX_FILE_SIZE. The length actually written comes back through size, and only that
        // many bytes are compared.
        unsigned char out[PCP_MAX_FILE_SIZE];
        size_t size = 0;
        ASSERT_EQ(
            pcp_encode_rgb(padded.data(), width, height, 3 * width + 7, PCP_PALETTE_REFERENCE, out, &size, nullptr),
            PCP_OK);
        EXPECT_EQ(Bytes(out, out + size), recorded) << "C, RGB";
        ASSERT_EQ(pcp_encode_bmp(bmp.data(), bmp.size(), PCP_PALETTE_REFERENCE, out, &size, nullptr), PCP_OK);
        EXPECT_EQ(Bytes(out, out + size), recorded) << "C, BMP";
    }
}

// No recorded file serves as the expected result for this palette. The output of the single
// EncodeRgb call is the standard instead, and the streamed and C results must equal it.
TEST(FrontDoor, TheBestMethodGivesOneFileWhicheverWayThePixelsCome) {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const Bytes padded = RgbOf(kSamples + "astronaut.bmp", width, height, 5);
    const std::size_t stride = 3 * std::size_t{width} + 5;

    Bytes whole;
    ASSERT_FALSE(pcp::EncodeRgb(padded.data(), width, height, stride, pcp::Palette::kBest, whole));
    // The decode only shows that the file is well formed; its pixels are not compared with the
    // source.
    pcp::RgbPicture picture;
    ASSERT_FALSE(pcp::Decode(whole.data(), whole.size(), picture));

    pcp::RowEncoder encoder(width, height, pcp::Palette::kBest);
    // Batches hold 7 rows, and the last holds what remains: a height of 512 would give 73 full
    // batches and one of a single row.
    for (std::uint32_t y = 0; y < height; y += 7) {
        ASSERT_FALSE(encoder.AddRows(padded.data() + y * stride, stride, std::min<std::uint32_t>(7, height - y)));
    }
    Bytes streamed;
    ASSERT_FALSE(encoder.Finish(streamed));
    EXPECT_EQ(streamed, whole);

    unsigned char out[PCP_MAX_FILE_SIZE];
    size_t size = 0;
    ASSERT_EQ(pcp_encode_rgb(padded.data(), width, height, stride, PCP_PALETTE_BEST, out, &size, nullptr), PCP_OK);
    EXPECT_EQ(Bytes(out, out + size), whole);
    // Another method than the reference's, so other bytes.
    EXPECT_NE(whole, ReadFile(kRecorded + "astronaut.pcp"));

    // Its sums grow with the width: an absurd one is refused, not attempted.
    pcp::RowEncoder tooWide(1u << 30, 1, pcp::Palette::kBest);
    // The constructor has no way to return an error, so the refusal appears at the first AddRows.
    // The buffer passed is far smaller than a row of 2^30 pixels, so it must come before any pixel
    // is read. The stride of 2147483648 is also below the 3221225472 bytes such a row needs, yet
    // the width is what must be reported.
    EXPECT_EQ(tooWide.AddRows(out, 1u << 31, 1).Code(), pcp::ErrorCode::kTooLarge);
}

// A BMP is read in the order its rows lie: bottom-up and top-down files of
// one picture give the bytes of its pixels given top row first, from memory,
// by name and through C. The picture has a size that does not divide evenly
// and pure white pixels, so turning the average over would show.
TEST(FrontDoor, TheBestMethodReadsBmpRowsEitherWayUp) {
    std::mt19937 random(11);
    BmpBuilder builder;
    // A row has 3 * 331 = 993 pixel bytes, which BMP pads to 996, so reading the rows also
    // involves skipping padding.
    builder.width = 331;
    builder.height = 173;
    builder.FillRandomPixels(random, 5);
    // The builder keeps its pixels top row first, so the first 331 * 20 = 6620 entries are the top
    // 20 rows.
    for (std::uint32_t x = 0; x < builder.width * 20; ++x) {
        builder.pixels[x] = pcp::ColorItem{255, 255, 255, 0, 0};  // a white band along the top
    }
    Bytes rgb;
    // The builder's pixels are flattened in their stored order, without row padding, to give the
    // input for the expected file. Its bytes thus do not depend on the BMP reader.
    for (const pcp::ColorItem& p : builder.pixels) {
        rgb.insert(rgb.end(), {p.r, p.g, p.b});
    }
    Bytes expected;
    ASSERT_FALSE(pcp::EncodeRgb(rgb.data(), builder.width, 173, 3 * builder.width, pcp::Palette::kBest, expected));
    pcp::RgbPicture decoded;
    ASSERT_FALSE(pcp::Decode(expected.data(), expected.size(), decoded));
    // This checks the red byte of the top left pixel. Without it, a picture turned over in the
    // same way by every route would still pass the comparisons below.
    EXPECT_EQ(decoded.pixels[0], 255) << "the white band is at the top";

    TempDir dir;
    for (const std::int32_t height : {173, -173}) {
        SCOPED_TRACE(height > 0 ? "bottom-up" : "top-down");
        // Only the sign of the height changes. The builder's pixels stay top row first, and a
        // negative height marks a BMP whose rows are stored from the top down, so both files show
        // the same picture.
        builder.height = height;
        const Bytes bmp = builder.Build();
        Bytes file;
        ASSERT_FALSE(pcp::EncodeBmp(bmp.data(), bmp.size(), pcp::Palette::kBest, file));
        EXPECT_EQ(file, expected) << "from memory";
        const std::string input = dir.Path("in.bmp");
        WriteFile(input, bmp);
        ASSERT_FALSE(pcp::EncodeBmpFile(input, pcp::Palette::kBest, file));
        EXPECT_EQ(file, expected) << "by name";
        unsigned char out[PCP_MAX_FILE_SIZE];
        size_t size = 0;
        ASSERT_EQ(pcp_encode_bmp(bmp.data(), bmp.size(), PCP_PALETTE_BEST, out, &size, nullptr), PCP_OK);
        EXPECT_EQ(Bytes(out, out + size), expected) << "through C";
    }

    // A file cut short reads as white where its pixels are missing, as the
    // reference method reads it.
    builder.height = 173;
    // The height is positive again, so the rows lie bottom-up and cutting off the second half of
    // the file removes the upper part of the picture.
    Bytes cut = builder.Build();
    cut.resize(cut.size() / 2);
    for (std::uint32_t y = 0; y < 173; ++y) {
        for (std::uint32_t x = 0; x < builder.width; ++x) {
            // A pixel is missing when its last byte lies past the cut. The file has 54 + 173 * 996
            // = 172362 bytes and is cut to 86181, which leaves 86127 pixel bytes: the 86 lowest
            // rows and 471 bytes of the next. In that row, y = 86, pixels 0 to 156 remain and
            // those from 157 on turn white. The cut falls between two pixels, so none is partly
            // present.
            if (54 + (172 - y) * ((3 * builder.width + 3) & ~3u) + 3 * x + 3 > cut.size()) {
                builder.pixels[y * builder.width + x] = pcp::ColorItem{255, 255, 255, 0, 0};
            }
        }
    }
    rgb.clear();
    for (const pcp::ColorItem& p : builder.pixels) {
        rgb.insert(rgb.end(), {p.r, p.g, p.b});
    }
    // The expected file is built again from the whitened pixels, since the earlier one describes
    // the complete picture.
    ASSERT_FALSE(pcp::EncodeRgb(rgb.data(), builder.width, 173, 3 * builder.width, pcp::Palette::kBest, expected));
    Bytes file;
    ASSERT_FALSE(pcp::EncodeBmp(cut.data(), cut.size(), pcp::Palette::kBest, file));
    EXPECT_EQ(file, expected);

    // Too wide for the method's sums: refused before a row is read.
    builder.width = (1u << 20) + 1;
    builder.height = 1;
    // The pixel list must match the new size. One row of 1048577 pixels is a modest file, so it is
    // the width that has to cause the refusal.
    builder.pixels.assign(builder.width, pcp::ColorItem{1, 2, 3, 0, 0});
    const Bytes wide = builder.Build();
    EXPECT_EQ(pcp::EncodeBmp(wide.data(), wide.size(), pcp::Palette::kBest, file).Code(), pcp::ErrorCode::kTooLarge);
}

// DecodePictureFile yields one 15-bit word per pixel, while Decode yields three bytes. The test
// widens the words itself and holds the public result against them, then uses that result to check
// the C decoder and the preview.
TEST(FrontDoor, DecodesAsTheViewerWidensAndRendersItsPreview) {
    const Bytes file = ReadFile(kRecorded + "coffee.pcp");
    pcp::DecodedPicture words;
    pcp::Error fault;
    ASSERT_FALSE(fault = pcp::DecodePictureFile(file.data(), file.size(), words));

    pcp::RgbPicture picture;
    ASSERT_FALSE(pcp::Decode(file.data(), file.size(), picture));
    ASSERT_EQ(picture.width, 100u);
    ASSERT_EQ(picture.height, 50u);
    // 100 * 50 pixels of three bytes make 15000. Checking this first keeps the indexing below
    // within the vector.
    ASSERT_EQ(picture.pixels.size(), 15000u);
    for (std::size_t i = 0; i < words.pixels.size(); ++i) {
        const pcp::Rgb8 expected = pcp::WidenRgb555(words.pixels[i]);
        ASSERT_EQ(picture.pixels[3 * i], expected.r) << i;
        ASSERT_EQ(picture.pixels[3 * i + 1], expected.g) << i;
        ASSERT_EQ(picture.pixels[3 * i + 2], expected.b) << i;
    }

    unsigned char rgb[PCP_WIDTH * PCP_HEIGHT * 3];
    ASSERT_EQ(pcp_decode(file.data(), file.size(), rgb, nullptr), PCP_OK);
    // sizeof gives the full byte count because rgb is an array here, not a pointer.
    EXPECT_EQ(Bytes(rgb, rgb + sizeof rgb), picture.pixels);

    // The recorded preview is what the viewer prints for this file.
    const Bytes recordedPreview = ReadFile(kRecorded + "coffee.preview.txt");
    const std::string preview = pcp::RenderTerminalPreview(picture);
    EXPECT_EQ(preview, std::string(recordedPreview.begin(), recordedPreview.end()));

    // C: the size it needs, nothing written when it does not fit, then the text.
    const std::size_t needed = pcp_render_ansi(rgb, nullptr, 0);
    // The size asked for counts the terminating zero byte, hence the + 1.
    ASSERT_EQ(needed, preview.size() + 1);
    // The filler shows whether the call with a short buffer touched the text.
    std::vector<char> text(needed, '#');
    EXPECT_EQ(pcp_render_ansi(rgb, text.data(), needed - 1), needed);
    EXPECT_EQ(text.front(), '#');
    // The return value excludes the zero byte on success but includes it when the buffer is too
    // small. For a text of 10 characters, a buffer of 10 returns 11 and a buffer of 11 returns 10,
    // so a result below the capacity means that the text was written.
    EXPECT_EQ(pcp_render_ansi(rgb, text.data(), needed), preview.size());
    // Building the string from a bare pointer relies on the zero byte that the call has just
    // written.
    EXPECT_EQ(std::string(text.data()), preview);
    EXPECT_EQ(pcp_render_ansi(nullptr, text.data(), needed), 0u);
}

// The error from DecodePictureFile serves as the standard: Decode and pcp_decode must pass on its
// offset and message unchanged.
TEST(FrontDoor, DamagedFilesNameTheFirstFaultAndItsOffset) {
    const Bytes good = ReadFile(kRecorded + "astronaut.pcp");
    // Each entry starts from the intact file and damages it in one way, so the fault found first
    // is the one intended.
    const std::vector<Bytes> damaged = {
        Bytes(good.begin(), good.begin() + 387),  // too short
        Bytes(good.begin(), good.end() - 1),      // the codes stop early
        [&] {
            Bytes b = good;
            // The value is stored low byte first, so the bytes 3 and 0 make k equal to 3.
            b[384] = 3;
            b[385] = 0;
            return b;
        }(),  // k below 4
        [&] {
            Bytes b = good;
            b.push_back(0);
            return b;
        }(),  // a byte left over
    };
    for (const Bytes& bytes : damaged) {
        // Exactly as long as the damaged file, so that a read past its end is
        // caught by the sanitizer.
        const auto copy = std::make_unique<std::uint8_t[]>(bytes.size());
        std::memcpy(copy.get(), bytes.data(), bytes.size());
        pcp::DecodedPicture words;
        pcp::Error fault;
        // The single = is intended: it keeps the error for the comparisons below, while the
        // assertion tests that there was one.
        ASSERT_TRUE(fault = pcp::DecodePictureFile(copy.get(), bytes.size(), words));

        pcp::RgbPicture picture;
        const pcp::Error error = pcp::Decode(copy.get(), bytes.size(), picture);
        EXPECT_EQ(error.Code(), pcp::ErrorCode::kDamagedPicture);
        EXPECT_TRUE(error.HasOffset());
        EXPECT_EQ(error.Offset(), fault.Offset());
        EXPECT_EQ(error.Message(), fault.Message());

        // The record is left uninitialised, so the code, offset and message checked below have to
        // come from the call.
        pcp_error cError;
        unsigned char rgb[PCP_WIDTH * PCP_HEIGHT * 3];
        EXPECT_EQ(pcp_decode(copy.get(), bytes.size(), rgb, &cError), PCP_ERROR_DAMAGED);
        EXPECT_EQ(cError.code, PCP_ERROR_DAMAGED);
        EXPECT_EQ(cError.offset, fault.Offset());
        EXPECT_EQ(std::string(cError.message), fault.Message());
    }
}

TEST(FrontDoor, BadArgumentsAreErrorsNeverCrashes) {
    // Six bytes are two RGB pixels, enough for the valid calls and for the call that offers two
    // rows of one pixel.
    const std::uint8_t pixel[6] = {1, 2, 3, 4, 5, 6};
    Bytes file;
    struct Case {
        const char* what;
        pcp::Error error;
        pcp::ErrorCode expected;
    };
    // These encoders are brought into their states before the table is built, because the table's
    // entries already hold the results of the calls. One still lacks a row, one has been finished
    // once, and one has been moved from.
    pcp::RowEncoder tooMany(1, 1);
    pcp::RowEncoder incomplete(1, 2);
    // The cast discards the result on purpose; this is preparation, and what counts is the later
    // Finish.
    static_cast<void>(incomplete.AddRows(pixel, 3, 1));
    pcp::RowEncoder twice(1, 1);
    static_cast<void>(twice.AddRows(pixel, 3, 1));
    static_cast<void>(twice.Finish(file));
    pcp::RowEncoder moved(1, 1);
    pcp::RowEncoder target = std::move(moved);
    pcp::RgbPicture picture;
    // The calls run from top to bottom while the list is being built, and they share file and
    // picture. For the short stride, two pixels need 6 bytes and the stride gives 5.
    const std::vector<Case> cases = {
        {"null pixels", pcp::EncodeRgb(nullptr, 1, 1, 3, pcp::Palette::kReference, file),
         pcp::ErrorCode::kInvalidArgument},
        {"no width", pcp::EncodeRgb(pixel, 0, 1, 3, pcp::Palette::kReference, file), pcp::ErrorCode::kInvalidArgument},
        {"no height", pcp::EncodeRgb(pixel, 1, 0, 3, pcp::Palette::kReference, file), pcp::ErrorCode::kInvalidArgument},
        {"short stride", pcp::EncodeRgb(pixel, 2, 1, 5, pcp::Palette::kReference, file),
         pcp::ErrorCode::kInvalidArgument},
        {"unknown palette", pcp::EncodeRgb(pixel, 1, 1, 3, static_cast<pcp::Palette>(7), file),
         pcp::ErrorCode::kInvalidArgument},
        {"too many rows", tooMany.AddRows(pixel, 3, 2), pcp::ErrorCode::kInvalidArgument},
        {"rows missing", incomplete.Finish(file), pcp::ErrorCode::kInvalidArgument},
        {"finished twice", twice.Finish(file), pcp::ErrorCode::kInvalidArgument},
        {"moved from", moved.AddRows(pixel, 3, 1), pcp::ErrorCode::kInvalidArgument},
        {"null BMP", pcp::EncodeBmp(nullptr, 10, pcp::Palette::kReference, file), pcp::ErrorCode::kInvalidArgument},
        {"empty BMP", pcp::EncodeBmp(pixel, 0, pcp::Palette::kReference, file), pcp::ErrorCode::kInvalidArgument},
        {"null file", pcp::Decode(nullptr, 10, picture), pcp::ErrorCode::kInvalidArgument},
        {"empty file", pcp::Decode(pixel, 0, picture), pcp::ErrorCode::kInvalidArgument},
        {"missing file", pcp::ReadPictureFile("/nonexistent/in.pcp", picture), pcp::ErrorCode::kCannotRead},
        {"missing BMP", pcp::EncodeBmpFile("/nonexistent/in.bmp", pcp::Palette::kReference, file),
         pcp::ErrorCode::kCannotRead},
        {"null bytes to write", pcp::WritePictureFile("x.pcp", nullptr, 4), pcp::ErrorCode::kInvalidArgument},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.Code(), c.expected) << c.what << ": " << c.error.Message();
        // An error must also explain itself, so a code with an empty message fails.
        EXPECT_FALSE(c.error.Message().empty()) << c.what;
    }
    // The moved-to encoder carries on.
    EXPECT_FALSE(target.AddRows(pixel, 3, 1));
    // One row was all this encoder of 1 x 1 needed, so Finish succeeds on the state it took over
    // from the moved encoder.
    EXPECT_FALSE(target.Finish(file));

    // C: every null pointer and zero size, with and without an error record.
    unsigned char out[PCP_MAX_FILE_SIZE];
    unsigned char rgb[PCP_WIDTH * PCP_HEIGHT * 3];
    size_t size = 0;
    // The second record is allocated in the list and deleted at the end of its own pass. The
    // checks in the loop are EXPECTs, so a failed one does not return before the delete.
    for (pcp_error* error : {static_cast<pcp_error*>(nullptr), new pcp_error}) {
        EXPECT_EQ(pcp_decode(nullptr, 5, rgb, error), PCP_ERROR_ARGUMENT);
        EXPECT_EQ(pcp_decode(pixel, 0, rgb, error), PCP_ERROR_ARGUMENT);
        EXPECT_EQ(pcp_decode(pixel, 6, nullptr, error), PCP_ERROR_ARGUMENT);
        // The pointers and the size are acceptable here, so the content is judged, and six bytes
        // are reported as a damaged picture rather than a bad argument.
        EXPECT_EQ(pcp_decode(pixel, 6, rgb, error), PCP_ERROR_DAMAGED);
        EXPECT_EQ(pcp_encode_rgb(nullptr, 1, 1, 3, 0, out, &size, error), PCP_ERROR_ARGUMENT);
        EXPECT_EQ(pcp_encode_rgb(pixel, 1, 1, 3, 0, nullptr, &size, error), PCP_ERROR_ARGUMENT);
        EXPECT_EQ(pcp_encode_rgb(pixel, 1, 1, 3, 0, out, nullptr, error), PCP_ERROR_ARGUMENT);
        EXPECT_EQ(pcp_encode_rgb(pixel, 0, 1, 3, 0, out, &size, error), PCP_ERROR_ARGUMENT);
        // Palette 2 is not known to the library. Palette 0 is, since the six-byte BMP below gets
        // past the argument checks with it.
        EXPECT_EQ(pcp_encode_rgb(pixel, 1, 1, 3, 2, out, &size, error), PCP_ERROR_ARGUMENT);
        EXPECT_EQ(pcp_encode_bmp(nullptr, 54, 0, out, &size, error), PCP_ERROR_ARGUMENT);
        EXPECT_EQ(pcp_encode_bmp(pixel, 0, 0, out, &size, error), PCP_ERROR_ARGUMENT);
        EXPECT_EQ(pcp_encode_bmp(pixel, 6, 0, out, &size, error), PCP_ERROR_BMP);
        EXPECT_EQ(pcp_read_file(nullptr, rgb, error), PCP_ERROR_ARGUMENT);
        EXPECT_EQ(pcp_write_file(nullptr, out, 1, error), PCP_ERROR_ARGUMENT);
        EXPECT_EQ(pcp_write_file("x.pcp", nullptr, 1, error), PCP_ERROR_ARGUMENT);
        if (error != nullptr) {
            // Each failing call overwrites the record. The damaged picture and the bad BMP left
            // other codes in between, and what is read here comes from the last pcp_write_file.
            EXPECT_EQ(error->code, PCP_ERROR_ARGUMENT);
            EXPECT_GT(std::strlen(error->message), 0u);
            delete error;
        }
    }
    EXPECT_STREQ(pcp_version(), PCP_VERSION_STRING);
    EXPECT_STREQ(pcp::Version(), PCP_VERSION_STRING);
}

// Refusals carry their code, the refused field and which check refused: the
// same from bytes and by name, for either palette. Messages name no file;
// bmp2pcp words its own from the detail (malformed_bmp_cli_test.cpp).
TEST(FrontDoor, BmpRefusalsCarryTheirFieldAndDetail) {
    struct Refusal {
        const char* what;
        Bytes bmp;
        pcp::ErrorCode code;
        pcp::ErrorDetail detail;
        std::size_t offset;
    };
    // Starts from a 2 x 2 picture and applies one change before building, so each refusal has a
    // single cause.
    const auto built = [](auto change) {
        BmpBuilder builder;
        builder.width = 2;
        builder.height = 2;
        builder.pixels.assign(4, pcp::ColorItem{1, 2, 3, 0, 0});
        change(builder);
        return builder.Build();
    };
    using pcp::ErrorDetail;
    // The offsets point at the header field that was refused. The width starts at 18 and the
    // height at 22, but both refusals about the size report 18, even where only the height is
    // zero. The last entry has 2^40 pixels, a count that would wrap to 0 in 32 bits, and it must
    // still be reported as too large and not as empty.
    const std::vector<Refusal> refusals = {
        {"not a BMP", Bytes{'P', 'K', 3, 4}, pcp::ErrorCode::kUnsupportedBmp, ErrorDetail::kBmpSignature, 0},
        {"version 5 header", built([](BmpBuilder& b) { b.headerSize = 124; }), pcp::ErrorCode::kUnsupportedBmp,
         ErrorDetail::kBmpHeaderSize, 14},
        {"two planes", built([](BmpBuilder& b) { b.planes = 2; }), pcp::ErrorCode::kUnsupportedBmp,
         ErrorDetail::kBmpPlanes, 26},
        {"32 bits", built([](BmpBuilder& b) { b.bitsPerPixel = 32; }), pcp::ErrorCode::kUnsupportedBmp,
         ErrorDetail::kBmpBitsPerPixel, 28},
        {"compressed", built([](BmpBuilder& b) { b.compression = 1; }), pcp::ErrorCode::kUnsupportedBmp,
         ErrorDetail::kBmpCompression, 30},
        {"no rows", built([](BmpBuilder& b) { b.height = 0; }), pcp::ErrorCode::kUnsupportedBmp,
         ErrorDetail::kNoPixels, 18},
        {"too large", built([](BmpBuilder& b) {
             b.width = 1u << 20;
             b.height = 1 << 20;
         }),
         pcp::ErrorCode::kTooLarge, ErrorDetail::kPixelLimit, 18},
    };
    TempDir dir;
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        Bytes file;
        const std::string input = dir.Path("in.bmp");
        WriteFile(input, r.bmp);
        // The first entry, from bytes with the reference palette, also supplies the message that
        // the other three and the C call must repeat.
        const pcp::Error ways[] = {pcp::EncodeBmp(r.bmp.data(), r.bmp.size(), pcp::Palette::kReference, file),
                                   pcp::EncodeBmp(r.bmp.data(), r.bmp.size(), pcp::Palette::kBest, file),
                                   pcp::EncodeBmpFile(input, pcp::Palette::kReference, file),
                                   pcp::EncodeBmpFile(input, pcp::Palette::kBest, file)};
        for (const pcp::Error& error : ways) {
            EXPECT_EQ(error.Code(), r.code);
            EXPECT_EQ(error.Detail(), r.detail);
            EXPECT_TRUE(error.HasOffset());
            EXPECT_EQ(error.Offset(), r.offset);
            EXPECT_EQ(error.Message(), ways[0].Message());
            // Searching for the input's path matters for the two calls by name, which are the ones
            // that receive it.
            EXPECT_EQ(error.Message().find(input), std::string::npos) << error.Message();
        }
        unsigned char out[PCP_MAX_FILE_SIZE];
        std::size_t size = 0;
        pcp_error cError;
        // The C return value is compared with the number of the C++ code, so the two sets of error
        // codes have to keep the same values.
        EXPECT_EQ(pcp_encode_bmp(r.bmp.data(), r.bmp.size(), PCP_PALETTE_REFERENCE, out, &size, &cError),
                  static_cast<int>(r.code));
        EXPECT_EQ(cError.offset, r.offset);
        // The message is compared as text, because the right-hand side is a string and not another
        // character pointer.
        EXPECT_EQ(cError.message, ways[0].Message());
    }
}

// Writes a recorded file by name, then checks the stored bytes and the pixels read back. Decoding
// the same bytes from memory gives the pixels expected of both the C++ and the C reader.
TEST(FrontDoor, FilesByNameAreWrittenWholeAndReadBack) {
    TempDir dir;
    const Bytes recorded = ReadFile(kRecorded + "coffee.pcp");
    const std::string path = dir.Path("picture.pcp");
    ASSERT_FALSE(pcp::WritePictureFile(path, recorded.data(), recorded.size()));
    EXPECT_EQ(ReadFile(path), recorded);
    pcp::RgbPicture picture;
    ASSERT_FALSE(pcp::ReadPictureFile(path, picture));
    pcp::RgbPicture decoded;
    ASSERT_FALSE(pcp::Decode(recorded.data(), recorded.size(), decoded));
    EXPECT_EQ(picture.pixels, decoded.pixels);

    unsigned char rgb[PCP_WIDTH * PCP_HEIGHT * 3];
    ASSERT_EQ(pcp_read_file(path.c_str(), rgb, nullptr), PCP_OK);
    EXPECT_EQ(Bytes(rgb, rgb + sizeof rgb), decoded.pixels);

    // A folder as the output: refused before anything is made.
    const pcp::Error error = pcp::WritePictureFile(dir.Root(), recorded.data(), recorded.size());
    EXPECT_EQ(error.Code(), pcp::ErrorCode::kCannotCreate);
    // The code alone would not tell the user why the file could not be created, so the message has
    // to mention the directory.
    EXPECT_NE(error.Message().find("directory"), std::string::npos) << error.Message();
    pcp_error cError;
    EXPECT_EQ(pcp_write_file(dir.Root().c_str(), recorded.data(), recorded.size(), &cError), PCP_ERROR_CREATE);
}

}  // namespace
