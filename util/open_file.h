#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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

enum class FileReadStatus { kRead, kCannotOpen, kReadError };

// Reads the file named `path` (UTF-8, as OpenFile) in binary mode, at most
// `limit` bytes of it: a caller that knows the largest valid size passes one
// more than that and so learns that a longer file is too long without
// holding all of it. `bytes` holds what was read, nothing when the file
// cannot be opened.
[[nodiscard]] FileReadStatus ReadFileBytes(const std::string& path, std::size_t limit,
                                           std::vector<std::uint8_t>& bytes);

}  // namespace pcp
