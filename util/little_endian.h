#pragma once

// Every file this library reads or writes stores its numbers little-endian,
// assembled and taken apart byte by byte, whatever the machine's own order.

#include <bit>
#include <cstdint>
#include <cstring>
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

// Eight bytes as one word, the first byte lowest: code that scans bytes a
// word at a time finds the first of them in the lowest bits. On a
// little-endian machine one load or store.
inline std::uint64_t ReadLe64(const std::uint8_t* at) {
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&word, at, sizeof word);
    } else {
        for (int k = 7; k >= 0; --k) {
            word = word << 8 | at[k];
        }
    }
    return word;
}

inline void WriteLe64(std::uint8_t* at, std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(at, &word, sizeof word);
    } else {
        for (int k = 0; k < 8; ++k) {
            at[k] = static_cast<std::uint8_t>(word >> 8 * k);
        }
    }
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
