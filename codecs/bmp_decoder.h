#pragma once

#include "codecs/byte_source.h"
#include "codecs/decode_options.h"
#include "codecs/row_sink.h"

namespace pcp::codecs {

// A BMP file of any kind that ImageMagick reads: the 12-byte OS/2 header and
// the 40-, 52-, 56-, 64-, 108- and 124-byte Windows headers; 1-, 4- and 8-bit
// palettes, plain or run-length coded; 16- and 32-bit pixels with bit fields
// or the default layouts; 24-bit pixels. Colours and alpha (over white) are
// those ImageMagick gives. Rows are handed on as they are read: at
// positions where the input allows (a file, bytes in memory), otherwise
// forward; a bottom-up picture read forward has the rows the sink reads held
// until its top row has come. Of pictures of 16 bits a pixel or more, only
// the rows and columns that the sink reads are read. Run-length coded
// pictures and 32-bit ones whose alpha may turn out unused are held whole
// first (1 and 4 bytes a pixel), within the memory limit.
[[nodiscard]] pcp::Error DecodeBmp(ByteSource& source, const DecodeOptions& options, RowSink& sink);

// The BMP files bmp2pcp reads, read as it reads them: uncompressed 24-bit
// with the 40-byte information header, refused (kUnsupportedBmp, at the
// refused field's offset, with the detail saying which check) as its checks
// in file order find; at most kDefaultMaxPixels pixels (kTooLarge); pixel
// bytes past the end of the file read as 255, so a file cut short in its
// pixels loads whole. Only the rows and columns the sink reads are read.
[[nodiscard]] pcp::Error DecodeReferenceBmp(ByteSource& source, RowSink& sink);

}  // namespace pcp::codecs
