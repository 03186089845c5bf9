/*
 * Decodes the primary image of a HEIC or AVIF file with libheif. DecodeHeif reads the whole source
 * into memory, opens a context on it, takes the image's handle and checks the size against the
 * limits before any pixels are decoded; then it decodes to interleaved RGB or RGBA and hands rows
 * to the sink, blending alpha over white. Failure turns libheif's errors into the program's own.
 * The C objects are held by unique_ptr, and the order of their declarations matters, since the
 * context reads from the file's bytes.
 */
#include "codecs/heif_decoder.h"

#include <libheif/heif.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "codecs/decoder_messages.h"
#include "codecs/held_picture.h"
#include "codecs/pixel_conversion.h"

namespace pcp::codecs {
namespace {

// This deleter and the three after it let unique_ptr release libheif's objects on every return.
// Locals go in reverse order of declaration, so in DecodeHeif the image and the handle are
// released before the context, and the context before the bytes it reads.
struct ContextFreer {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleReleaser {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageReleaser {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct OptionsFreer {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

// libheif's words for a failure, on one line.
std::string OneLine(const char* text) {
    // The library's text may be null or hold line breaks. A break at the end first turns into a
    // space, which the second loop then drops.
    std::string line = text != nullptr ? text : "unknown error";
    for (char& c : line) {
        if (c == '\n' || c == '\r' || c == '\t') {
            c = ' ';
        }
    }
    while (!line.empty() && line.back() == ' ') {
        line.pop_back();
    }
    return line;
}

pcp::Error Failure(PictureFormat format, const heif_error& error) {
    const std::string name = PictureFormatName(format);
    const std::string message = OneLine(error.message);
    // The subcode goes first: a limit reported under heif_error_Memory_allocation_error would
    // otherwise be told as a lack of memory.
    if (error.subcode == heif_suberror_Security_limit_exceeded) {
        return pcp::Error(pcp::ErrorCode::kTooLarge,
                          DecoderText<DecoderMessage::kHeifTooLarge>(name, message));
    }
    switch (error.code) {
        case heif_error_Memory_allocation_error:
            return pcp::Error(pcp::ErrorCode::kOutOfMemory, DecoderText<DecoderMessage::kNotEnoughMemory>(name));
        case heif_error_Unsupported_feature:
        case heif_error_Unsupported_filetype:
            return pcp::Error(pcp::ErrorCode::kInvalidArgument,
                              DecoderText<DecoderMessage::kHeifFeature>(name, message));
        case heif_error_Decoder_plugin_error:
            // Only a missing codec is told this way; other plugin errors leave the switch and end
            // as one of the damage messages below.
            if (error.subcode == heif_suberror_Unsupported_codec) {
                return pcp::Error(pcp::ErrorCode::kUnavailable,
                                  DecoderText<DecoderMessage::kHeifNoDecoder>(name));
            }
            break;
        default:
            break;
    }
    if (error.subcode == heif_suberror_End_of_data) {
        return pcp::Error(pcp::ErrorCode::kDamagedPicture, DecoderText<DecoderMessage::kCutShort>(name));
    }
    return pcp::Error(pcp::ErrorCode::kDamagedPicture,
                      DecoderText<DecoderMessage::kCannotDecode>(name, message));
}

// The AV1 decoder for AVIF pictures: libaom's where there is one, since
// dav1d, which libheif prefers, writes its complaints about damaged data on
// standard error, where they would add lines to the program's one message.
const char* QuietAv1Decoder() {
    // Looked up once, on the first AVIF picture that gets this far, and kept for the rest of the
    // run. At most 8 descriptors are looked through for the id aom; null leaves the choice to
    // libheif.
    static const char* const chosen = [] {
        const heif_decoder_descriptor* decoders[8];
        const int count = heif_get_decoder_descriptors(heif_compression_AV1, decoders, 8);
        for (int i = 0; i < count; ++i) {
            const char* id = heif_decoder_descriptor_get_id_name(decoders[i]);
            if (id != nullptr && std::string(id) == "aom") {
                return "aom";
            }
        }
        return static_cast<const char*>(nullptr);
    }();
    return chosen;
}

}  // namespace

pcp::Error DecodeHeif(PictureFormat format, ByteSource& source, const DecodeOptions& options, RowSink& sink) {
    const char* name = PictureFormatName(format);
    // libheif reads boxes where they lie: the whole file is taken first.
    std::vector<std::uint8_t> file;
    // maxHeldBytes caps the file as well. ReadRest gives false both for a failed read and for a
    // file beyond the cap, and ReadFailed tells them apart.
    if (!source.ReadRest(file, options.limits.maxHeldBytes)) {
        if (source.ReadFailed()) {
            return pcp::Error(pcp::ErrorCode::kCannotRead, source.DescribeReadFailure());
        }
        return pcp::Error(pcp::ErrorCode::kTooLarge, DecoderText<DecoderMessage::kHeifFileTooLarge>(
                                                         name, std::to_string(options.limits.maxHeldBytes)));
    }
    const std::unique_ptr<heif_context, ContextFreer> context(heif_context_alloc());
    if (context == nullptr) {
        return pcp::Error(pcp::ErrorCode::kOutOfMemory, DecoderText<DecoderMessage::kNotEnoughMemory>(name));
    }
    // The context keeps pointing into file, so the vector must not be changed or freed while the
    // context lives.
    if (heif_error error = heif_context_read_from_memory_without_copy(context.get(), file.data(), file.size(), nullptr);
        error.code != heif_error_Ok) {
        return Failure(format, error);
    }
    heif_image_handle* rawHandle = nullptr;
    if (heif_error error = heif_context_get_primary_image_handle(context.get(), &rawHandle);
        error.code != heif_error_Ok) {
        return Failure(format, error);
    }
    const std::unique_ptr<heif_image_handle, HandleReleaser> handle(rawHandle);
    // The size as shown, after any turn and crop.
    const int shownWidth = heif_image_handle_get_width(handle.get());
    const int shownHeight = heif_image_handle_get_height(handle.get());
    if (shownWidth <= 0 || shownHeight <= 0) {
        return pcp::Error(pcp::ErrorCode::kDamagedPicture, DecoderText<DecoderMessage::kHeifNoPixels>(name));
    }
    // Decoded whole: 4 bytes a pixel at most, and the planes decoded.
    const std::uint64_t pixels = std::uint64_t(shownWidth) * std::uint64_t(shownHeight);
    if (pcp::Error error = CheckPixels(name, static_cast<std::uint64_t>(shownWidth),
                                       static_cast<std::uint64_t>(shownHeight), options.limits)) {
        return error;
    }
    // Counted at 4 bytes a pixel even without alpha. With a limit of 2000000 bytes, 500000 pixels
    // still pass and 500001 do not. Both sides are positive ints, so the product fits 64 bits.
    if (pixels * 4 > options.limits.maxHeldBytes) {
        return TooMuchToHold(name, pixels * 4, options.limits);
    }
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    const std::unique_ptr<heif_decoding_options, OptionsFreer> decoding(heif_decoding_options_alloc());
    if (decoding == nullptr) {
        return pcp::Error(pcp::ErrorCode::kOutOfMemory, DecoderText<DecoderMessage::kNotEnoughMemory>(name));
    }
    // With 0 the turns and crops are applied, as the size checked above already assumes.
    decoding->ignore_transformations = 0;
    if (format == PictureFormat::kAvif) {
        decoding->decoder_id = QuietAv1Decoder();
    }
    heif_image* rawImage = nullptr;
    if (heif_error error =
            heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, decoding.get());
        error.code != heif_error_Ok) {
        return Failure(format, error);
    }
    const std::unique_ptr<heif_image, ImageReleaser> image(rawImage);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    // The decoded image is measured again: the limits were checked on the handle's size, and a
    // stride below width times 3 or 4 bytes would let the reads below run past a row's end.
    if (plane == nullptr || width <= 0 || height <= 0 || std::uint64_t(width) * std::uint64_t(height) > pixels ||
        stride < width * (alpha ? 4 : 3)) {
        return pcp::Error(pcp::ErrorCode::kDamagedPicture, DecoderText<DecoderMessage::kHeifDecoderGaveNoPixels>(name));
    }
    if (pcp::Error error = sink.Begin(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height))) {
        return error;
    }
    // Without alpha the plane is already RGB and goes out in one call; the stride tells the sink
    // where each row starts, whatever padding follows the pixels.
    if (!alpha) {
        return sink.AddRows(plane, static_cast<std::size_t>(stride), static_cast<std::uint32_t>(height));
    }
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = plane + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        for (int x = 0; x < width; ++x, in += 4) {
            for (int c = 0; c < 3; ++c) {
                // The input steps 4 bytes a pixel and the output 3: in[3], the pixel's alpha, is
                // used up in the blending.
                rgb[static_cast<std::size_t>(x) * 3 + c] = OverWhite(in[c], in[3]);
            }
        }
        if (pcp::Error error = sink.AddRows(rgb.data(), rgb.size(), 1)) {
            return error;
        }
    }
    return pcp::Error();
}

}  // namespace pcp::codecs
