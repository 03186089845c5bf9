// What the BMP decoder says of each file it refuses, through the front
// door: which message of its table (codecs/decoder_messages.h), with which
// numbers, and with which code. Each case bends one field of a good file;
// pcpconvert prints these after the input's name, and its manual page lists
// them.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <paircoded/paircoded.hpp>
#include <string>
#include <vector>

#include "codecs/decoder_messages.h"
#include "support/bmp_builder.h"

namespace {

using pcp::codecs::DecoderMessage;
using pcp::codecs::DecoderText;
using pcp::codecs::ReferenceBmpMessage;
using pcp::codecs::ReferenceBmpText;
using testing_support::BmpBuilder;

// Builds small BMPs in memory, changes what a case names, and compares the error that encoding
// returns with the one expected. Good supplies the starting picture, Bent applies a case's
// function to a fresh copy and turns it into bytes, and the loops hand those bytes to
// EncodePicture or EncodeBmp. No state passes from one case to the next, so cases can be added or
// reordered freely. Expected texts come from the message templates, not from literals, so a case
// states only the numbers that its message must carry.
struct Case {
    const char* name;
    std::function<void(BmpBuilder&)> bend;
    pcp::ErrorCode code;
    std::string message;
};

// The pixel list must hold width times height entries, here 4 x 2 = 8. The cases rely on these
// sizes: the one without width expects "0" and "2", the one without height "4" and "0".
BmpBuilder Good() {
    BmpBuilder bmp;
    bmp.width = 4;
    bmp.height = 2;
    bmp.pixels.assign(8, pcp::ColorItem{30, 60, 90, 0, 0});
    return bmp;
}

// The change is made before Build, so it goes into the bytes as they are written. The zeros are
// added afterwards, at the end, and move nothing that Build wrote.
std::vector<std::uint8_t> Bent(const std::function<void(BmpBuilder&)>& bend) {
    BmpBuilder bmp = Good();
    bend(bmp);
    std::vector<std::uint8_t> bytes = bmp.Build();
    // Room for the longest header a bent size asks to be read.
    bytes.resize(bytes.size() + 128, 0);
    return bytes;
}

TEST(BmpMessages, EveryKindOfBmpNotReadIsNamed) {
    using pcp::ErrorCode;
    // Fields that a case leaves alone still decide its message: compression 3 is named as bit
    // fields with the usual header, but as Huffman or 24-bit run-length coding with a header of 64
    // bytes. Kinds of BMP that are not read expect kUnsupportedBmp; fields that contradict each
    // other or cannot be right, such as 2 planes, expect kDamagedPicture.
    const std::vector<Case> cases = {
        {"compression 4", [](BmpBuilder& b) { b.compression = 4; }, ErrorCode::kUnsupportedBmp,
         DecoderText<DecoderMessage::kBmpHoldsJpeg>()},
        {"compression 5", [](BmpBuilder& b) { b.compression = 5; }, ErrorCode::kUnsupportedBmp,
         DecoderText<DecoderMessage::kBmpHoldsPng>()},
        {"OS/2 header with compression 3",
         [](BmpBuilder& b) {
             // Both fields have to change, since compression 3 alone is the bit-field case further
             // down.
             b.headerSize = 64;
             b.compression = 3;
         },
         ErrorCode::kUnsupportedBmp, DecoderText<DecoderMessage::kBmpHuffmanOrRunLength24>()},
        {"7 bits a pixel", [](BmpBuilder& b) { b.bitsPerPixel = 7; }, ErrorCode::kUnsupportedBmp,
         DecoderText<DecoderMessage::kBmpBitsPerPixel>("7")},
        {"bit fields in 24-bit pixels", [](BmpBuilder& b) { b.compression = 3; }, ErrorCode::kUnsupportedBmp,
         DecoderText<DecoderMessage::kBmpBitFields>("24")},
        {"compression 9", [](BmpBuilder& b) { b.compression = 9; }, ErrorCode::kUnsupportedBmp,
         DecoderText<DecoderMessage::kBmpCompression>("9")},
        {"a header of 20 bytes", [](BmpBuilder& b) { b.headerSize = 20; }, ErrorCode::kUnsupportedBmp,
         DecoderText<DecoderMessage::kBmpHeaderSize>("20")},
        {"8-bit run-length coding of 24-bit pixels", [](BmpBuilder& b) { b.compression = 1; },
         ErrorCode::kDamagedPicture, DecoderText<DecoderMessage::kBmpRunLengthBits>("24")},
        {"2 planes", [](BmpBuilder& b) { b.planes = 2; }, ErrorCode::kDamagedPicture,
         DecoderText<DecoderMessage::kBmpPlanes>("2")},
        {"no width", [](BmpBuilder& b) { b.width = 0; }, ErrorCode::kDamagedPicture,
         DecoderText<DecoderMessage::kBmpClaimedSize>("0", "2")},
        {"pixels at offset 20", [](BmpBuilder& b) { b.dataOffset = 20; }, ErrorCode::kDamagedPicture,
         DecoderText<DecoderMessage::kBmpPixelsInsideHeaders>()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = Bent(c.bend);
        std::vector<std::uint8_t> file;
        const pcp::Error error = pcp::EncodePicture(bytes.data(), bytes.size(), pcp::EncodeOptions(), 0, file);
        // EXPECT, unlike ASSERT, lets the loop go on, so one run reports every case that differs,
        // each under its traced name.
        EXPECT_EQ(error.Code(), c.code);
        EXPECT_EQ(error.Message(), c.message);
    }
}

// Rows that must be read whole (the best method reads every column) and
// are longer than one picture may hold: 90 pixels of 3 bytes, with 100
// pixels allowed and so 200 bytes held.
TEST(BmpMessages, RowsLongerThanMayBeHeldAreRefused) {
    BmpBuilder bmp;
    bmp.width = 90;
    bmp.height = 1;
    // The picture is complete and its 90 pixels are within the 100 allowed, so only the row's
    // bytes can be refused: 90 x 3 = 270, more than 200.
    bmp.pixels.assign(90, pcp::ColorItem{30, 60, 90, 0, 0});
    const std::vector<std::uint8_t> bytes = bmp.Build();
    std::vector<std::uint8_t> file;
    const pcp::Error error = pcp::EncodePicture(bytes.data(), bytes.size(), pcp::EncodeOptions(), 100, file);
    EXPECT_EQ(error.Code(), pcp::ErrorCode::kTooLarge);
    EXPECT_EQ(error.Message(), DecoderText<DecoderMessage::kBmpRowsTooLarge>("90", "1", "200"));
}

// bmp2pcp's own reading, as the front door's BMP entries give it: the
// first check that fails, its detail and its words.
TEST(BmpMessages, TheReferenceReadingNamesEachRefusal) {
    // Carries an ErrorDetail where Case has an ErrorCode, because here the exact check that failed
    // is compared.
    struct ReferenceCase {
        const char* name;
        std::function<void(BmpBuilder&)> bend;
        pcp::ErrorDetail detail;
        std::string message;
    };
    // This reading refuses 12-byte headers, 32-bit pixels and compression 1 outright. The height
    // -2147483648 has its own case because its positive counterpart does not fit in a signed
    // 32-bit integer.
    const std::vector<ReferenceCase> cases = {
        {"a header of 12 bytes", [](BmpBuilder& b) { b.headerSize = 12; }, pcp::ErrorDetail::kBmpHeaderSize,
         ReferenceBmpText<ReferenceBmpMessage::kHeaderSize>()},
        {"2 planes", [](BmpBuilder& b) { b.planes = 2; }, pcp::ErrorDetail::kBmpPlanes,
         ReferenceBmpText<ReferenceBmpMessage::kPlanes>()},
        {"32 bits a pixel", [](BmpBuilder& b) { b.bitsPerPixel = 32; }, pcp::ErrorDetail::kBmpBitsPerPixel,
         ReferenceBmpText<ReferenceBmpMessage::kBitsPerPixel>()},
        {"compression 1", [](BmpBuilder& b) { b.compression = 1; }, pcp::ErrorDetail::kBmpCompression,
         ReferenceBmpText<ReferenceBmpMessage::kCompression>()},
        {"height -2147483648", [](BmpBuilder& b) { b.height = INT32_MIN; }, pcp::ErrorDetail::kBmpHeight,
         ReferenceBmpText<ReferenceBmpMessage::kHeight>()},
        {"no height", [](BmpBuilder& b) { b.height = 0; }, pcp::ErrorDetail::kNoPixels,
         ReferenceBmpText<ReferenceBmpMessage::kNoPixels>("4", "0")},
        {"20000 x 20000",
         [](BmpBuilder& b) {
             // 20000 x 20000 is 400000000 pixels, above the 268435456 named in the message. The
             // list still holds eight pixels, so the size claimed in the header is what must be
             // refused.
             b.width = 20000;
             b.height = 20000;
         },
         pcp::ErrorDetail::kPixelLimit,
         ReferenceBmpText<ReferenceBmpMessage::kTooLarge>("20000", "20000", "268435456")},
    };
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = Bent(c.bend);
        std::vector<std::uint8_t> file;
        const pcp::Error error = pcp::EncodeBmp(bytes.data(), bytes.size(), pcp::Palette::kReference, file);
        EXPECT_EQ(error.Detail(), c.detail);
        EXPECT_EQ(error.Message(), c.message);
    }
    // Five bytes are fewer than a BMP's 14-byte file header, yet the refusal expected is the one
    // about the signature.
    const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
    std::vector<std::uint8_t> file;
    const pcp::Error error = pcp::EncodeBmp(text.data(), text.size(), pcp::Palette::kReference, file);
    EXPECT_EQ(error.Detail(), pcp::ErrorDetail::kBmpSignature);
    EXPECT_EQ(error.Message(), ReferenceBmpText<ReferenceBmpMessage::kSignature>());
}

}  // namespace
