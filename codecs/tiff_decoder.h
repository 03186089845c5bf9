#pragma once

#include "codecs/byte_source.h"
#include "codecs/decode_options.h"
#include "codecs/row_sink.h"

namespace pcp::codecs {

// The first page of a TIFF file through libtiff: strips or tiles; 1- to
// 16-bit grey, palette, RGB and CMYK; alpha (associated or not) over white;
// the orientation tag applied; colours as ImageMagick gives them. Other
// kinds (YCbCr, planes stored apart, floating-point samples...) go through
// libtiff's own RGBA reading. Rows are handed on a strip or a row of tiles
// at a time; a turned page, or one read through RGBA, is held whole first
// (within the memory limit). A file by name is read where libtiff asks;
// from a pipe it is read into memory first (within
// the memory limit).
[[nodiscard]] pcp::Error DecodeTiff(ByteSource& source, const DecodeOptions& options, RowSink& sink);

}  // namespace pcp::codecs
