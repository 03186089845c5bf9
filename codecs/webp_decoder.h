#pragma once

#include "codecs/byte_source.h"
#include "codecs/decode_options.h"
#include "codecs/row_sink.h"

namespace pcp::codecs {

// A WebP file, lossy or lossless, through libwebp, decoded whole (its decoder
// writes into a whole picture); transparency is put over white. Of an
// animation, the first frame as shown on the animation's canvas: only the
// frame is decoded, the canvas streamed around it. The file is read as far as
// its header says, without its metadata chunks.
[[nodiscard]] pcp::Error DecodeWebp(ByteSource& source, const DecodeOptions& options, RowSink& sink);

}  // namespace pcp::codecs
