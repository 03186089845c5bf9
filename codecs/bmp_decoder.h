#pragma once

#include "codecs/byte_source.h"
#include "codecs/decode_options.h"
#include "codecs/row_sink.h"

namespace pcp::codecs {

// A BMP file of any kind that ImageMagick reads: the 12-byte OS/2 header and
// the 40-, 52-, 56-, 64-, 108- and 124-byte Windows headers; 1-, 4- and 8-bit
// palettes, plain or run-length coded; 16- and 32-bit pixels with bit fields
// or the default layouts; 24-bit pixels. Colours and alpha (over white) are
// those ImageMagick gives. Rows are handed on as they are read: top-down ones
// in file order, bottom-up ones from the last back where the input can be
// sought (a file, bytes in memory). Bottom-up pictures from a pipe (and on
// Windows), run-length coded ones and 32-bit ones whose alpha may turn out
// unused are held whole first (3 bytes a pixel, 1 for run-length coded,
// 4 for alpha), within the memory limit.
[[nodiscard]] pcp::Error DecodeBmp(ByteSource& source, const DecodeOptions& options, RowSink& sink);

}  // namespace pcp::codecs
