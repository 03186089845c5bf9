#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz_targets {

// Hands out the fuzz bytes as small numbers; once they run out every value
// is 0, so any input, the empty one included, is a complete run.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}

    bool Empty() const { return position >= size; }
    std::uint8_t Byte() { return position < size ? data[position++] : 0; }
    std::uint32_t Word16() { return Byte() | static_cast<std::uint32_t>(Byte()) << 8; }
    std::uint32_t Word32() { return Word16() | Word16() << 16; }
    // A value in 0 .. bound - 1 (0 for a bound of 0).
    std::uint32_t Below(std::uint32_t bound) {
        if (bound <= 1) {
            return 0;
        }
        const std::uint32_t raw = bound <= 0x100 ? Byte() : bound <= 0x10000 ? Word16() : Word32();
        return raw % bound;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
};

// A hash of all the bytes, for choosing a share of the inputs that take a
// costly path: every mutation draws afresh, so the share stays what it is
// whatever the corpus comes to hold. A byte of the input would not keep it:
// the fuzzer keeps the inputs that take the path, which reach more code,
// and half of a corpus grown so came to take it.
inline std::uint32_t HashOfInput(const std::uint8_t* data, std::size_t size) {
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) {
        hash = (hash ^ data[i]) * 16777619u;
    }
    // Mixed, so that every bit of every byte reaches the low bits.
    hash ^= hash >> 16;
    hash *= 0x85EBCA6Bu;
    hash ^= hash >> 13;
    hash *= 0xC2B2AE35u;
    return hash ^ hash >> 16;
}

}  // namespace fuzz_targets
