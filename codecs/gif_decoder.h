#pragma once

#include "codecs/byte_source.h"
#include "codecs/decode_options.h"
#include "codecs/row_sink.h"

namespace pcp::codecs {

// The first frame of a GIF file through giflib, at the frame's own size (as
// ImageMagick reads a frame, without the canvas around it); its transparent
// colour, if any, becomes white. Rows go to the sink as they are decoded; an
// interlaced frame is held whole first, as colour indices.
[[nodiscard]] pcp::Error DecodeGif(ByteSource& source, const DecodeOptions& options, RowSink& sink);

}  // namespace pcp::codecs
