#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// A path for a scratch file of this process, in memory-backed storage where
// there is some, so that file-based fuzz targets stay fast. The same name gives
// the same path. The files are removed when the process ends.
std::string ScratchPath(const std::string& name);

// The same path, not removed when the process ends: for files that remove
// themselves, of which there may be very many.
std::string UnlistedScratchPath(const std::string& name);

bool WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> ReadBytes(const std::string& path);

}  // namespace testing_support
