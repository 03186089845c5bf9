#pragma once

#include <cstddef>
#include <cstdint>
#include <paircoded/paircoded.hpp>

#include "codecs/decoder_messages.h"

namespace pcp::codecs {

// Where a decoder delivers a picture: its size once, then every row, top row
// first, as 8-bit red, green, blue (3 bytes a pixel). An error that the sink
// returns stops the decoder and becomes its result.
//
// A sink may read only some rows and columns (the reference method's
// scaling samples them); a decoder that can pass pixels cheaply (a BMP read
// at positions) then hands on only those: the rows before the next one read
// go to SkipRows, and where the sink names its columns, each row it reads may
// come as those columns' pixels alone.
class RowSink {
public:
    virtual ~RowSink() = default;
    [[nodiscard]] virtual pcp::Error Begin(std::uint32_t width, std::uint32_t height) = 0;
    [[nodiscard]] virtual pcp::Error AddRows(const std::uint8_t* rgb, std::size_t stride, std::uint32_t rows) = 0;

    // Once begun: the first row at or after `row` that the sink reads, the
    // height when none.
    [[nodiscard]] virtual std::uint32_t NextRowRead(std::uint32_t row) const { return row; }
    [[nodiscard]] virtual pcp::Error SkipRows(std::uint32_t) { return EveryPixelIsRead(); }
    // The columns the sink reads, ascending, when they are fewer than the
    // width; null (and `count` 0) when it reads every column.
    [[nodiscard]] virtual const std::uint32_t* ColumnsRead(std::uint32_t& count) const {
        count = 0;
        return nullptr;
    }
    // The next row as the pixels of ColumnsRead's columns, in that order.
    [[nodiscard]] virtual pcp::Error AddSampledRow(const std::uint8_t*) { return EveryPixelIsRead(); }

private:
    static pcp::Error EveryPixelIsRead() {
        return pcp::Error(pcp::ErrorCode::kInternal, DecoderText<DecoderMessage::kPixelsPassedOver>());
    }
};

}  // namespace pcp::codecs
