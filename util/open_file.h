#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace pcp {

// std::fopen for a UTF-8 name. On Windows the name is opened by its UTF-16
// form, so that names outside the system's code page (café.bmp, 图片.bmp)
// can be opened; elsewhere names are bytes and pass as they are.
std::FILE* OpenFile(const std::string& path, const char* mode);

// The length of an open file in bytes; false when the system cannot tell
// (a pipe, say).
[[nodiscard]] bool OpenFileLength(std::FILE* file, std::uint64_t& length);

// Reads up to `count` bytes from where `file` stands; returns how many,
// fewer only where the file ends or a read fails (std::ferror then tells).
// The one block read of the library's file readers.
[[nodiscard]] std::size_t ReadBlock(std::FILE* file, std::uint8_t* destination, std::size_t count);

}  // namespace pcp
