#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace pcp {

class OutputFile;

// What LoadPcx reports. The values are the codes the reader has always
// returned.
enum class PcxLoadResult : int {
    kOk = 0,
    kCannotOpen = 1,  // the file cannot be opened, its length cannot be found, or reading it fails
    kNotPcx = 2,      // the first byte is not 10 (an empty file included)
    kDamaged = 4,     // the file is cut short, its header describes no picture this class can
                      // hold, or its samples do not fit in memory; the image is left as it was
};

// What SavePcx reports. The values are the codes the writer has always
// returned; 2 means another thing here than for LoadPcx.
enum class PcxSaveResult : int {
    kOk = 0,
    kCannotCreate = 2,  // the file cannot be created (a directory, a missing or read-only
                        // folder, a file that may not be written)
    kNoSamples = 3,     // the image holds no samples; no file is created
    kWriteFailed = 5,   // a write failed; the file is left as it was
    kTooLarge = 6,      // wider than 65535, taller than 65536 or more than 255 planes, which
                        // the header cannot describe; no file is created
};

// A sentence for each result, for messages.
const char* DescribePcxResult(PcxLoadResult result);
const char* DescribePcxResult(PcxSaveResult result);

// 8-bit samples in one or more planes with a 256-entry RGB palette inside the
// object. Rows follow each other from the top; each row holds the width bytes
// of plane 0, then those of plane 1, and so on: the sample of plane p at
// (x, y) is byte (y * planes + p) * width + x.
//
// A size whose sample count does not fit in 32 bits, or whose buffer cannot
// be allocated, leaves the image empty (all dimensions 0, no buffer) and
// Create reports false.
class PlanarImage {
public:
    PlanarImage();
    PlanarImage(std::uint32_t width, std::uint32_t height, std::uint32_t planes);
    PlanarImage(const PlanarImage& other);
    PlanarImage& operator=(const PlanarImage& other);
    ~PlanarImage();

    // Releases the samples and starts again from a zeroed buffer and a zeroed
    // palette. Returns false, leaving the image empty, when the size does not
    // fit or the buffer cannot be allocated.
    [[nodiscard]] bool Create(std::uint32_t width, std::uint32_t height, std::uint32_t planes);

    std::uint8_t* Data() { return data; }
    const std::uint8_t* Data() const { return data; }

    // Address of sample byte i; no bounds check, like an array index.
    std::uint8_t* Pixel(std::uint32_t i) { return data + i; }
    const std::uint8_t* Pixel(std::uint32_t i) const { return data + i; }

    // Address of palette entry i (r, g, b); i must be below 256.
    std::uint8_t* PaletteEntry(std::uint32_t i) { return palette + 3 * i; }
    const std::uint8_t* PaletteEntry(std::uint32_t i) const { return palette + 3 * i; }

    std::uint32_t Width() const { return width; }
    std::uint32_t Height() const { return height; }
    std::uint32_t BitsPerPixel() const { return bitsPerPixel; }
    std::uint32_t Planes() const { return planes; }
    std::uint32_t DataSize() const { return dataSize; }

    // PCX files: results above. Samples are one byte each.
    //
    // LoadPcx reads the file in blocks and decodes each as it comes, up to
    // the length the file had when opened (should it shrink meanwhile, the
    // bytes actually read are its length). The image takes width and height
    // from the window, planes from the header and bitsPerPixel = bits per
    // plane * planes; bits per plane and the version are not examined.
    // Encoding 0 means planes * width plain bytes per row, bytes per line
    // unused; any other encoding is run-length coded with bytes per line
    // (odd values included) per plane and row, the bytes past the width
    // dropped. An image of 8 bits in all whose file has the byte 12 exactly
    // 769 bytes before its end takes its palette from the last 768 bytes;
    // otherwise, a file shorter than 769 bytes included, the palette stays.
    // Refused as damaged, leaving the image exactly as it was: a first byte
    // of 10 without a whole header, a window maximum below its minimum, no
    // planes, fewer bytes than the samples need (a count byte without its
    // value included), bytes per line below the width in a coded file (bit-
    // packed pictures, which are not unpacked), more than 2^32 - 1 samples,
    // and memory that cannot be had. A file too short for its samples even
    // at 63 samples per coded byte is refused before any storage is taken,
    // so the memory a load takes is bounded by the file's length.
    //
    // SavePcx writes version 5, run-length coded, 8 bits per plane, the
    // window 0 .. width - 1 by 0 .. height - 1, bytes per line = width, each
    // row's planes coded as one sequence (a run may pass from one plane into
    // the next), then the byte 12 and the 768 palette bytes when bitsPerPixel
    // is 8. The file is written through pcp::OutputFile: an existing file is
    // replaced only once the new one is whole, and keeps its old content
    // when anything fails.
    // Names are UTF-8 (on Windows opened by their UTF-16 form).
    [[nodiscard]] PcxLoadResult LoadPcx(const char* path);
    [[nodiscard]] PcxSaveResult SavePcx(const char* path) const;

private:
    // The run-length coding on both sides, open to the tests through
    // PcxCodingAccess (planar/pcx_coding_access.h) and to no one else.
    friend struct PcxCodingAccess;

    // Writes one run-length coded sequence: runs of 2 to 63 equal bytes and
    // single bytes of 192 or more as a count byte and the value, other bytes
    // as themselves. Returns false when a write fails.
    [[nodiscard]] static bool WritePcxRow(std::FILE* stream, const std::uint8_t* bytes, std::uint32_t length);

    // Codes one sequence as WritePcxRow does into out, which needs room for
    // 2 * length bytes (the most a sequence can take, and bytes past the
    // returned length may be changed), and returns the coded length.
    static std::size_t EncodePcxRow(const std::uint8_t* bytes, std::uint32_t length, std::uint8_t* out);

    // Decodes height rows of run-length coded data into dest (room for
    // width * height * planes bytes) in this image's layout, using width,
    // height and planes as already set. Each row is planes * bytesPerLine
    // decoded bytes; a run never passes into the next row. Reads no further
    // than codedLength bytes. Returns false when the data ends before the last
    // row is complete (dest then holds the rows before it; the row cut short
    // may hold anything), when bytesPerLine is below the width, or when the
    // line buffer (needed when bytesPerLine is above the width) cannot be had.
    [[nodiscard]] bool DecodePcxData(const std::uint8_t* coded, std::size_t codedLength, std::uint8_t* dest,
                                     std::uint32_t bytesPerLine) const;

    void Release();
    // SavePcx's rows, after the header; false when a write fails.
    bool WritePcxRows(OutputFile& file) const;

    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t bitsPerPixel;
    std::uint32_t planes;
    std::uint8_t* data;
    std::uint32_t dataSize;
    std::uint8_t palette[768];
};

}  // namespace pcp
