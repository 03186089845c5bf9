#pragma once

#include "codecs/byte_source.h"
#include "codecs/decode_options.h"
#include "codecs/row_sink.h"

namespace pcp::codecs {

// A PNG file of any colour type and bit depth through libpng: palette and
// grey pictures expand to RGB, 16-bit channels round to 8 bits, transparency
// is put over white; gamma and colour profiles are not applied. Rows go to
// the sink as they are decoded; an interlaced picture is held whole first,
// as stored. Chunks other than the pixels and their colours are skipped.
[[nodiscard]] pcp::Error DecodePng(ByteSource& source, const DecodeOptions& options, RowSink& sink);

}  // namespace pcp::codecs
