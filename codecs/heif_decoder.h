#pragma once

#include "codecs/byte_source.h"
#include "codecs/decode_options.h"
#include "util/picture_signatures.h"
#include "codecs/row_sink.h"

namespace pcp::codecs {

// The primary image of a HEIC or AVIF file through libheif, turned and
// cropped as the file says (libheif's default, which is what ImageMagick's
// -auto-orient gives), alpha over white. The file is read into memory
// (within the memory limit) and decoded whole (within
// the memory limit, checked before decoding).
[[nodiscard]] pcp::Error DecodeHeif(PictureFormat format, ByteSource& source, const DecodeOptions& options,
                                    RowSink& sink);

}  // namespace pcp::codecs
