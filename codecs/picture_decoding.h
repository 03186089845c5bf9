#pragma once

#include "codecs/byte_source.h"
#include "codecs/decode_options.h"
#include "util/picture_signatures.h"
#include "codecs/row_sink.h"

namespace pcp::codecs {

// Recognises the input's format by its first bytes (which stay unread).
PictureFormat PeekFormat(ByteSource& source);

// Decodes a PNG, JPEG, WebP, GIF, BMP, TIFF, HEIC or AVIF input into the
// sink; an unknown format is refused. (Builds without a format's library
// refuse it with a message that says so.)
[[nodiscard]] pcp::Error DecodePicture(PictureFormat format, ByteSource& source, const DecodeOptions& options,
                                       RowSink& sink);

}  // namespace pcp::codecs
