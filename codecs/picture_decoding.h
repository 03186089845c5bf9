#pragma once

#include "codecs/byte_source.h"
#include "codecs/decode_options.h"
#include "codecs/input_format.h"
#include "codecs/row_sink.h"

namespace pcp::codecs {

// Recognises the input's format by its first bytes (which stay unread).
InputFormat PeekFormat(ByteSource& source);

// Decodes a PNG, JPEG, WebP or GIF input into the sink. BMP files are the
// library's own (pcp::EncodeBmp) and, like an unknown format, are refused here.
[[nodiscard]] pcp::Error DecodePicture(InputFormat format, ByteSource& source, const DecodeOptions& options,
                                       RowSink& sink);

}  // namespace pcp::codecs
