#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <paircoded/paircoded.hpp>

#include "image/true_color_image.h"
#include "paircode/indexed_picture.h"

namespace testing_support {

// A read-only stdio stream over bytes in memory, so that the readers can be
// driven without touching the file system. A stream that cannot seek stands
// for a pipe. The bytes must outlive the stream; fclose releases it.
std::FILE* OpenByteStream(const std::uint8_t* data, std::size_t size, bool seekable);

// A regular file of this process holding the bytes, open for reading and
// writing at its start; the readers read such a file at positions rather
// than forward. The file goes away when the stream is closed. nullptr when
// no file can be made.
std::FILE* OpenFileStream(const std::uint8_t* data, std::size_t size);

// What the converter makes of a BMP file, computed in this process through
// the library's front door, as bmp2pcp does, with the output in memory.
struct InProcessConversion {
    bool loaded = false;
    std::vector<std::uint8_t> file;  // the pair-coded picture; empty when not loaded
};
InProcessConversion ConvertBmpBytes(const std::uint8_t* data, std::size_t size);
inline InProcessConversion ConvertBmpBytes(const std::vector<std::uint8_t>& bytes) {
    return ConvertBmpBytes(bytes.data(), bytes.size());
}

// A BMP's pixels as bmp2pcp reads them, every one of them (the reading's
// own sampling aside); false when the file is refused.
[[nodiscard]] bool ReadReferenceBmp(const std::uint8_t* data, std::size_t size, pcp::TrueColorImage& picture);
[[nodiscard]] inline bool ReadReferenceBmp(const std::vector<std::uint8_t>& bytes, pcp::TrueColorImage& picture) {
    return ReadReferenceBmp(bytes.data(), bytes.size(), picture);
}

// The reference method's conversion of a picture held whole, by the
// library's stages one by one: framed as the options say, the window
// resampled whole (TrueColorImage::Resample), the conversion sequence and
// the pair coding. What the streaming encoder, which reads only the pixels
// its scaling samples, must give for the same picture.
struct WholeConversion {
    pcp::IndexedPicture picture;
    std::vector<std::uint8_t> file;  // empty when the stages refused
};
WholeConversion ConvertWholePicture(const pcp::TrueColorImage& picture, const pcp::EncodeOptions& options);
// The reference palette stretched, as bmp2pcp converts.
WholeConversion ConvertWholePicture(const pcp::TrueColorImage& picture);

}  // namespace testing_support
