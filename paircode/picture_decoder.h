#pragma once

#include <cstddef>
#include <cstdint>
#include <paircoded/paircoded.hpp>
#include <vector>

#include "picture_format.h"

namespace pcp {

// How many codes of each kind the stream holds, and what the references did.
struct StreamCounts {
    std::uint32_t singles = 0;
    std::uint32_t runsOfTwo = 0;
    std::uint32_t pairReferences = 0;
    std::uint32_t longRuns = 0;
    std::uint32_t reversedReferences = 0;      // flag bit 1: second colour first
    std::uint32_t dictionaryEntriesUsed = 0;   // distinct pair-table entries referenced
};

struct DecodedPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Rgb555 words, row-major with row 0 at the top. Bit 15 of a stored word
    // carries no colour and is cleared here.
    std::vector<std::uint16_t> pixels;
    std::size_t fileSize = 0;
    std::uint32_t k = 0;           // offset of the codes from the stream header
    std::uint32_t flagBytes = 0;   // one bit per pair reference, rounded up to bytes
    StreamCounts counts;
};

// The first fault found in a file, for callers that may not allocate: where
// it is and what is wrong there; every message fits.
struct DecodeFaultText {
    std::size_t offset = 0;
    char message[160] = {};
};

// What the stream held, beside the pixels.
struct DecodeSummary {
    std::uint32_t k = 0;
    std::uint32_t flagBytes = 0;
    StreamCounts counts;
};

// Checks the whole file and decodes it; nothing is trusted, and no byte
// outside [bytes, bytes + size) is read. Returns the first fault
// (kDamagedPicture, at its offset), leaving `picture` unspecified. Files are 100 x 50; other sizes serve tests
// of smaller streams. The checks, in this order, each stop the decoding at
// once:
//   0. the start of another format's file (a PNG or JPEG picture, a PDF
//      document, ...; see foreign_signature.h): "not a pair-coded picture
//      (it looks like a JPEG picture)" at offset 0;
//   1. the file size: at least 388 bytes, and no more than the largest
//      picture of this size can take (5,700 bytes for 100 x 50);
//   2. k (offsets 384-385): at least 4, a multiple of 4, no larger than the
//      largest flag area needs (316 for 100 x 50), and not past the file end;
//   3. the codes, in file order: a long run has its count byte, a pair
//      reference finds its flag bit before offset 384 + k, no code runs past
//      the end of its row, the stream holds every row;
//   4. no bytes follow the last row;
//   5. the flag area is exactly as long as the references need: k is the
//      smallest multiple of 4 that holds the 2 header bytes and
//      ceil(references / 8) flag bytes;
//   6. the bits of the last flag byte above the last reference are 0.
// The alignment bytes and the palette words that no code uses carry no
// meaning and are not examined.
[[nodiscard]] Error DecodePicture(const std::uint8_t* bytes, std::size_t size, std::uint32_t width,
                                  std::uint32_t height, DecodedPicture& picture);

// The same checks and decoding into width x height words at `pixels`,
// allocating nothing.
[[nodiscard]] bool DecodePictureWords(const std::uint8_t* bytes, std::size_t size, std::uint32_t width,
                                      std::uint32_t height, std::uint16_t* pixels, DecodeSummary& summary,
                                      DecodeFaultText& fault);

// The checks for a real file: 100 x 50 pixels. Reading a file needs no more
// than picture_format::kLargestFileSize bytes, plus one to tell that a file
// is too long.
[[nodiscard]] inline Error DecodePictureFile(const std::uint8_t* bytes, std::size_t size, DecodedPicture& picture) {
    return DecodePicture(bytes, size, picture_format::kWidth, picture_format::kHeight, picture);
}

// Number of distinct colour words among the picture's pixels.
std::uint32_t CountDistinctColors(const DecodedPicture& picture);

}  // namespace pcp
