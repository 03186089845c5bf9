#pragma once

// Every file this library reads or writes stores its numbers little-endian,
// assembled and taken apart byte by byte, whatever the machine's own order.

#include <cstdint>
#include <vector>

namespace pcp {

constexpr std::uint16_t ReadLe16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

constexpr std::uint32_t ReadLe32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

constexpr void WriteLe16(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

constexpr void WriteLe32(std::uint8_t* at, std::uint32_t value) {
    WriteLe16(at, value & 0xFFFFu);
    WriteLe16(at + 2, value >> 16);
}

inline void AppendLe16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void AppendLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    AppendLe16(out, value & 0xFFFFu);
    AppendLe16(out, value >> 16);
}

}  // namespace pcp
