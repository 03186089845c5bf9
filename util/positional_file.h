#pragma once

// Reading a regular file at explicit positions: one implementation per
// system (positional_file_posix.cpp, positional_file_windows.cpp).

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace pcp {

// The regular file behind a stdio stream, read at positions counted from
// where the stream stood when it was taken. A skip then costs nothing, and
// a read takes only the bytes asked for.
struct PositionalFile {
    std::intptr_t handle = -1;  // the descriptor, or on Windows the file's HANDLE
    std::uint64_t base = 0;     // the stream's position when taken
};

// True when `stream` is a regular file that can be read at positions; then
// `file` reads it. Pipes, devices and streams without a descriptor are not.
[[nodiscard]] bool TakePositionalFile(std::FILE* stream, PositionalFile& file);

// Copies up to `count` bytes from position `at` to `destination`; returns how
// many there were, fewer only where the file ends or a read fails. The
// stream's buffered bytes are not looked at: it must not have been written
// to without a flush. On Windows the file's own position moves.
std::size_t ReadPositional(const PositionalFile& file, std::uint64_t at, std::uint8_t* destination,
                           std::size_t count);

}  // namespace pcp
