#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "codecs/decode_options.h"
#include "codecs/row_sink.h"
#include "support/ppm_file.h"

namespace testing_support {

// Keeps what a decoder delivers, and refuses what no decoder may do: rows
// before the size, the size twice, more rows than the size says.
class CollectingSink : public pcp::codecs::RowSink {
public:
    pcp::Error Begin(std::uint32_t width, std::uint32_t height) override;
    pcp::Error AddRows(const std::uint8_t* rgb, std::size_t stride, std::uint32_t rows) override;

    const PpmImage& Picture() const { return picture; }
    bool Begun() const { return begun; }
    bool Complete() const { return begun && rowsAdded == picture.height; }

private:
    PpmImage picture;
    bool begun = false;
    std::uint32_t rowsAdded = 0;
};

// A picture file (PNG, JPEG, WebP, GIF) by name, or bytes in memory, through
// the decoders into `picture`. A successful decoding that left rows missing
// is reported as an error too.
pcp::Error DecodeFileForTest(const std::string& path, const pcp::codecs::DecodeOptions& options, PpmImage& picture);
pcp::Error DecodeBytesForTest(const std::uint8_t* data, std::size_t size, const pcp::codecs::DecodeOptions& options,
                              PpmImage& picture);

}  // namespace testing_support
