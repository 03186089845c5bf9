#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "driver/conversion_sequence.h"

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

// What the converter makes of a picture already in memory (resampled to
// 100 x 50 first), laid out as the pair-coded picture's bytes.
std::vector<std::uint8_t> ConvertPictureInMemory(pcp::TrueColorImage picture);

// The converter that ConvertBmpBytes and ConvertPictureInMemory use, one
// per process: it holds the last conversion's palette words and index
// picture.
const pcp::PictureConverter& LastConversion();

}  // namespace testing_support
