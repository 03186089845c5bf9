#pragma once

#include "codecs/byte_source.h"
#include "codecs/decode_options.h"
#include "codecs/row_sink.h"

namespace pcp::codecs {

// A JPEG file through libjpeg with its default decoding (accurate integer
// DCT, smooth chroma upsampling): grey, YCbCr, RGB and CMYK/YCCK (inverted,
// as Adobe writes it) pictures become RGB; the EXIF orientation is applied;
// colour profiles are not. Scanlines go to the sink as they are decoded, and
// a picture that must be turned is held whole first. Of the markers, only
// EXIF segments are looked at, one at a time. With a reduced size
// asked for, DCT scaling delivers the picture smaller (1/8 to 7/8).
[[nodiscard]] pcp::Error DecodeJpeg(ByteSource& source, const DecodeOptions& options, RowSink& sink);

}  // namespace pcp::codecs
