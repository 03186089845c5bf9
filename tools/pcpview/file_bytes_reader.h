#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pcpview {

enum class ReadStatus { kRead, kCannotOpen, kReadError };

// Reads the file named `path` in binary mode, at most `limit` bytes of it:
// a caller that knows the largest valid size passes one more than that and
// so learns that a longer file is too long without holding all of it.
ReadStatus ReadFileBytes(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes);

}  // namespace pcpview
