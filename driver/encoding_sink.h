#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <paircoded/paircoded.hpp>
#include <vector>

#include "codecs/row_sink.h"
#include "driver/row_encoding.h"

namespace pcp {

// Hands a decoder's rows straight to the streaming encoder, and tells the
// decoder which rows and columns it may pass over.
class EncodingSink final : public codecs::RowSink {
public:
    explicit EncodingSink(const EncodeOptions& options) : options(options) {}

    Error Begin(std::uint32_t width, std::uint32_t height) override;
    Error AddRows(const std::uint8_t* rgb, std::size_t stride, std::uint32_t rows) override {
        return encoding->AddRows(rgb, stride, rows);
    }
    std::uint32_t NextRowRead(std::uint32_t row) const override { return encoding->NextRowRead(row); }
    Error SkipRows(std::uint32_t rows) override { return encoding->SkipRows(rows); }
    const std::uint32_t* ColumnsRead(std::uint32_t& count) const override { return encoding->ColumnsRead(count); }
    Error AddSampledRow(const std::uint8_t* rgb) override { return encoding->AddSampledRow(rgb); }

    // Once the decoder is done: the file's bytes.
    [[nodiscard]] Error Finish(std::vector<std::uint8_t>& file);

private:
    EncodeOptions options;
    std::optional<RowEncoding> encoding;
};

}  // namespace pcp
