// Decoding through the libraries made for each format: libpng,
// libjpeg(-turbo), libwebp, giflib, libtiff and libheif; BMP by the
// project's own decoder.
#include "codecs/picture_decoding.h"

#include <new>
#include <string>

#include "codecs/bmp_decoder.h"
#include "codecs/gif_decoder.h"
#include "codecs/held_picture.h"
#include "codecs/heif_decoder.h"
#include "codecs/jpeg_decoder.h"
#include "codecs/png_decoder.h"
#include "codecs/tiff_decoder.h"
#include "codecs/webp_decoder.h"

namespace pcp::codecs {

namespace {

pcp::Error Decode(InputFormat format, ByteSource& source, const DecodeOptions& options, RowSink& sink) {
    switch (format) {
        case InputFormat::kPng:
            return DecodePng(source, options, sink);
        case InputFormat::kJpeg:
            return DecodeJpeg(source, options, sink);
        case InputFormat::kWebp:
            return DecodeWebp(source, options, sink);
        case InputFormat::kGif:
            return DecodeGif(source, options, sink);
        case InputFormat::kBmp:
            return DecodeBmp(source, options, sink);
        case InputFormat::kTiff:
            return DecodeTiff(source, options, sink);
        case InputFormat::kHeic:
        case InputFormat::kAvif:
            return DecodeHeif(format, source, options, sink);
        case InputFormat::kUnknown:
            break;
    }
    return pcp::Error(pcp::ErrorCode::kInvalidArgument,
                      std::string("not a picture that can be decoded here (") + FormatName(format) + ")");
}

}  // namespace

pcp::Error DecodePicture(InputFormat format, ByteSource& source, const DecodeOptions& options, RowSink& sink) {
    // Memory that the decoders' own containers, or the sink, could not get
    // fails this picture alone. The libraries' code is never left by an
    // exception: nothing they call back allocates.
    try {
        return Decode(format, source, options, sink);
    } catch (const std::bad_alloc&) {
        return NotEnoughMemory(FormatName(format));
    }
}

}  // namespace pcp::codecs
