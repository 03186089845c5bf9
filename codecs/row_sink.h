#pragma once

#include <cstddef>
#include <cstdint>

#include "paircoded/paircoded.hpp"

namespace pcp::codecs {

// Where a decoder delivers a picture: its size once, then every row, top row
// first, as 8-bit red, green, blue (3 bytes a pixel). The two calls are those
// of pcp::RowEncoder, so an encoding sink is a thin adapter. An error that the
// sink returns stops the decoder and becomes its result.
class RowSink {
public:
    virtual ~RowSink() = default;
    [[nodiscard]] virtual pcp::Error Begin(std::uint32_t width, std::uint32_t height) = 0;
    [[nodiscard]] virtual pcp::Error AddRows(const std::uint8_t* rgb, std::size_t stride, std::uint32_t rows) = 0;
};

}  // namespace pcp::codecs
