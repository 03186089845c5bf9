// Decoding through the libraries made for each format: libpng,
// libjpeg(-turbo), libwebp, giflib, libtiff and libheif; BMP by the
// project's own decoder.
#include "codecs/picture_decoding.h"

#include <new>
#include <string>

#include "codecs/bmp_decoder.h"
#include "codecs/decoder_messages.h"
#include "codecs/gif_decoder.h"
#include "codecs/held_picture.h"
#include "codecs/heif_decoder.h"
#include "codecs/jpeg_decoder.h"
#include "codecs/png_decoder.h"
#include "codecs/tiff_decoder.h"
#include "codecs/webp_decoder.h"

namespace pcp::codecs {

namespace {

pcp::Error Decode(PictureFormat format, ByteSource& source, const DecodeOptions& options, RowSink& sink) {
    switch (format) {
        case PictureFormat::kPng:
            return DecodePng(source, options, sink);
        case PictureFormat::kJpeg:
            return DecodeJpeg(source, options, sink);
        case PictureFormat::kWebp:
            return DecodeWebp(source, options, sink);
        case PictureFormat::kGif:
            return DecodeGif(source, options, sink);
        case PictureFormat::kBmp:
            return DecodeBmp(source, options, sink);
        case PictureFormat::kTiff:
            return DecodeTiff(source, options, sink);
        case PictureFormat::kHeic:
        case PictureFormat::kAvif:
            return DecodeHeif(format, source, options, sink);
        case PictureFormat::kUnknown:
            break;
    }
    return pcp::Error(pcp::ErrorCode::kInvalidArgument,
                      DecoderText<DecoderMessage::kNoDecoderHere>(PictureFormatName(format)));
}

}  // namespace

pcp::Error DecodePicture(PictureFormat format, ByteSource& source, const DecodeOptions& options, RowSink& sink) {
    // Memory that the decoders' own containers, or the sink, could not get
    // fails this picture alone. The libraries' code is never left by an
    // exception: nothing they call back allocates.
    try {
        return Decode(format, source, options, sink);
    } catch (const std::bad_alloc&) {
        return NotEnoughMemory(PictureFormatName(format));
    }
}

}  // namespace pcp::codecs
