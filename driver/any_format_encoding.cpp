// The front door's entries for pictures of every format: the decoders of
// codecs/ feeding the streaming encoder. Apart from the core library, since
// they call the decoder libraries.
#include <memory>
#include <paircoded/paircoded.hpp>
#include <string>

#include "codecs/input_file.h"
#include "codecs/picture_decoding.h"
#include "driver/encoding_messages.h"
#include "driver/encoding_sink.h"
#include "driver/out_of_memory.h"
#include "driver/row_encoding.h"

namespace pcp {
namespace {

// The best method makes its own smooth reduction; a decoder may hand it a
// picture reduced cheaply beforehand (a JPEG's DCT scaling) down to this
// size, four times the picture's sides, where the reduction's own detail
// is long gone. A window that crop takes of such a picture is still at
// least this size.
constexpr std::uint32_t kBestDecodeWidth = 4 * kPictureWidth;
constexpr std::uint32_t kBestDecodeHeight = 4 * kPictureHeight;

Error EncodeSource(codecs::ByteSource& source, const EncodeOptions& options, std::uint64_t maxPixels,
                   std::vector<std::uint8_t>& file) {
    if (Error error = CheckEncodeOptions(options)) {
        return error;
    }
    std::uint8_t head[1];
    if (source.Peek(head, 1) == 0) {
        return source.ReadFailed() ? Error(ErrorCode::kCannotRead, source.DescribeReadFailure())
                                   : Error(ErrorCode::kDamagedPicture, EncodingText<EncodingMessage::kEmptyFile>());
    }
    const PictureFormat format = codecs::PeekFormat(source);
    if (format == PictureFormat::kUnknown) {
        return Error(ErrorCode::kFormat, EncodingText<EncodingMessage::kNotAPictureFormat>());
    }
    codecs::DecodeOptions decoding;
    decoding.limits = codecs::DecodeLimits::ForPixels(maxPixels != 0 ? maxPixels : kDefaultMaxPixels);
    if (options.palette == Palette::kBest) {
        decoding.reduceWidth = kBestDecodeWidth;
        decoding.reduceHeight = kBestDecodeHeight;
    }
    EncodingSink sink(options);
    if (Error error = codecs::DecodePicture(format, source, decoding, sink)) {
        return error;
    }
    return sink.Finish(file);
}



}  // namespace

Error EncodePicture(const std::uint8_t* bytes, std::size_t size, const EncodeOptions& options,
                    std::uint64_t maxPixels, std::vector<std::uint8_t>& file) {
    if (bytes == nullptr || size == 0) {
        return Error(ErrorCode::kInvalidArgument, bytes == nullptr ? "no picture bytes were given" : "the picture is empty");
    }
    return OutOfMemoryFailsThePicture([&] {
        codecs::ByteSource source(bytes, size);
        return EncodeSource(source, options, maxPixels, file);
    });
}

Error EncodePictureFile(const std::string& path, const EncodeOptions& options, std::uint64_t maxPixels,
                        std::vector<std::uint8_t>& file) {
    return OutOfMemoryFailsThePicture([&] {
        std::unique_ptr<codecs::ByteSource> source;
        if (Error error = codecs::OpenInput(path, source)) {
            return error;
        }
        return EncodeSource(*source, options, maxPixels, file);
    });
}

Error EncodePictureStream(std::FILE* stream, const EncodeOptions& options, std::uint64_t maxPixels,
                          std::vector<std::uint8_t>& file) {
    if (stream == nullptr) {
        return Error(ErrorCode::kInvalidArgument, "no stream was given");
    }
    return OutOfMemoryFailsThePicture([&] {
        codecs::ByteSource source(stream, false);
        return EncodeSource(source, options, maxPixels, file);
    });
}


}  // namespace pcp
