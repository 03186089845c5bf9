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

}  // namespace fuzz_targets
