#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "../image/picture_frame.h"
#include "../image/true_color_image.h"

namespace pcp {

// Largest picture the readers accept: 2^28 pixels, 2 GiB when held whole at
// 8 bytes a pixel. The converter's reader holds far less, but both accept the
// same files, and a small file that claims an enormous picture is refused at
// once rather than read as a sea of missing (white) pixels.
inline constexpr std::uint32_t kMaxBmpPixels = 1u << 28;

// Why a BMP file was refused. The header checks run in file order, so a
// file with several faults is refused for the first.
enum class BmpRefusal {
    kNone,
    kNotBmp,         // the file does not start with "BM"
    kNotVersion3,    // the lowest byte of the information header's size is not 40
    kNotOnePlane,    // the low byte of the plane count is not 1
    kNot24Bit,       // the low byte of the bit count is not 24
    kCompressed,     // a byte of the compression field is not 0
    kNoPixels,       // the width or the height is 0
    kInvalidHeight,  // the height is -2^31, whose magnitude does not fit
    kTooLarge,       // more than kMaxBmpPixels pixels
    kOutOfMemory,    // the pixels' storage cannot be had
};

struct BmpReadResult;

// Why the file was refused, as one sentence without a line end. Given the
// input's name, these are the converter's own messages, e.g. "Input file
// 'a.bmp' is not a .BMP file"; without one (bytes held in memory) the input
// is called "the input". Empty for kNone.
std::string DescribeBmpRefusal(const BmpReadResult& result, const char* inputName);

// Where in the file the refused field lies (its first byte): the signature,
// the information header's size, planes, bits per pixel, compression, or the
// width for the size refusals.
std::size_t BmpRefusalOffset(BmpRefusal refusal);

struct BmpReadResult {
    BmpRefusal refusal = BmpRefusal::kNone;
    // The size the header gives, once it has been read (height as the number
    // of rows, whichever their order).
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool Succeeded() const { return refusal == BmpRefusal::kNone; }
};

// Reads an uncompressed 24-bit BMP with the 40-byte information header into
// `picture`, the BMP starting where `input` stands. A regular file is read
// at positions, any other stream (a pipe) forward. Bottom-up files (positive
// height) and top-down files (negative height) both give a picture with row
// 0 at the top. Pixel bytes past the end of the file read as 255. The
// stream is left open either way, its position unspecified. A null `input`
// reads as a file of no bytes (refused: not a BMP).
[[nodiscard]] BmpReadResult ReadBmp(std::FILE* input, TrueColorImage& picture);

// Same checks as ReadBmp, but delivers the picture already resampled to
// newWidth x newHeight, byte for byte what ReadBmp followed by
// TrueColorImage::Resample gives. Only the source pixels that the resampling
// reads are taken from the file (a forward-only stream skips the rest by
// seeking where it can, else by reading), so time and memory depend on the
// target size, not the input's.
[[nodiscard]] BmpReadResult ReadBmpResampled(std::FILE* input, std::uint32_t newWidth, std::uint32_t newHeight,
                                             TrueColorImage& picture);

// The same from a BMP file's bytes in memory (size of them), read where they
// are: a picture that has arrived over a network, say, or a fuzzer's input.
// A null `data` holds no bytes.
[[nodiscard]] BmpReadResult ReadBmp(const std::uint8_t* data, std::size_t size, TrueColorImage& picture);
[[nodiscard]] BmpReadResult ReadBmpResampled(const std::uint8_t* data, std::size_t size, std::uint32_t newWidth,
                                             std::uint32_t newHeight, TrueColorImage& picture);

// Same checks as ReadBmp; once the picture's size is known it is framed for
// a target of targetWidth x targetHeight (FramePicture), and `content`
// receives the frame's window of the source resampled to the frame's
// content size, as ReadBmpResampled does for the whole picture: only the
// window's pixels that the resampling reads are taken from the file.
[[nodiscard]] BmpReadResult ReadBmpFramed(std::FILE* input, std::uint32_t targetWidth, std::uint32_t targetHeight,
                                          FrameFit fit, FrameGravity gravity, TrueColorImage& content,
                                          PictureFrame& frame);
[[nodiscard]] BmpReadResult ReadBmpFramed(const std::uint8_t* data, std::size_t size, std::uint32_t targetWidth,
                                          std::uint32_t targetHeight, FrameFit fit, FrameGravity gravity,
                                          TrueColorImage& content, PictureFrame& frame);

// Takes a BMP file's pixel rows in the order the file stores them.
class BmpRowSink {
public:
    // Called once the headers are accepted, before any row: the picture's
    // size, and whether its rows come bottom row first (a file with a
    // positive height). Returning false ends the reading there.
    virtual bool Start(std::uint32_t width, std::uint32_t height, bool bottomRowFirst) = 0;
    // The next `count` rows: 3 bytes a pixel (R, G, B), rows `stride` bytes
    // apart.
    virtual void TakeRows(const std::uint8_t* rgb, std::size_t stride, std::uint32_t count) = 0;

protected:
    ~BmpRowSink() = default;
};

// Same checks as ReadBmp, then every pixel row to `sink` in file order, read
// front to back in steps of about a megabyte whatever the source, so memory
// does not grow with the picture's height. Pixel bytes past the end of the
// file read as 255.
[[nodiscard]] BmpReadResult ReadBmpRows(std::FILE* input, BmpRowSink& sink);
[[nodiscard]] BmpReadResult ReadBmpRows(const std::uint8_t* data, std::size_t size, BmpRowSink& sink);

}  // namespace pcp
