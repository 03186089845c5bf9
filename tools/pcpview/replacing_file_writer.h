#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pcpview {

// Writes `size` bytes to `path` so that `path` is either left as it was or
// holds all of them: the bytes go to a new file beside it (path + ".partial",
// or ".partial1" and on while such a name exists), which then replaces
// `path`. Every write and the close are checked. On failure the new file is
// removed and an explanation is returned; on success the result is empty.
//
// A symbolic link stays a link: the file it leads to is the one replaced,
// its temporary file beside that one. A device, a pipe or a socket (say
// /dev/stdout) cannot be replaced, so it is written in place; a failed write
// is then reported and nothing is removed.
std::string WriteFileReplacing(const std::string& path, const std::uint8_t* data, std::size_t size);

}  // namespace pcpview
