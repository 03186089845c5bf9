/*
 * Turns a WebP byte stream into RGB rows over white for a RowSink. The file is first copied into
 * memory without its metadata chunks, and its RIFF size is rewritten to match. The features
 * libwebp reads from that copy then choose the path: an animation has its first frame decoded and
 * placed on a white canvas row by row, while a still picture is decoded whole and handed on in one
 * call. Both paths check sizes against the limits before allocating pixels, and call the sink's
 * Begin only once decoding has succeeded.
 */
#include "codecs/webp_decoder.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codecs/decoder_messages.h"
#include "codecs/held_picture.h"
#include "codecs/pixel_conversion.h"

namespace pcp::codecs {
namespace {

std::string Describe(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OUT_OF_MEMORY:
            return NotEnoughMemory("WebP").Message();
        case VP8_STATUS_UNSUPPORTED_FEATURE:
            return DecoderText<DecoderMessage::kWebpFeature>();
        case VP8_STATUS_NOT_ENOUGH_DATA:
            return DecoderText<DecoderMessage::kCutShort>("WebP");
        default:
            return DecoderText<DecoderMessage::kDataDamaged>("WebP");
    }
}

// Only running out of memory keeps a code of its own. An unsupported feature is reported as a
// damaged picture too, and just the message tells the two apart.
pcp::Error Failure(VP8StatusCode status) {
    return pcp::Error(status == VP8_STATUS_OUT_OF_MEMORY ? pcp::ErrorCode::kOutOfMemory
                                                          : pcp::ErrorCode::kDamagedPicture,
                      Describe(status));
}

// RGBA rows, in place, to RGB rows over white.
void FlattenOverWhite(std::uint8_t* pixels, std::uint64_t count) {
    // Working in place is possible because writing never overtakes reading: pixel i is read from
    // byte 4i and written from byte 3i. Pixel 1, for instance, is read from bytes 4 to 7 and
    // written to bytes 3 to 5, each source byte being used before it is overwritten. Afterwards
    // the rows lie 3 bytes a pixel with no gaps, so callers must drop the 4-byte stride.
    const std::uint8_t* in = pixels;
    std::uint8_t* out = pixels;
    for (std::uint64_t i = 0; i < count; ++i, in += 4, out += 3) {
        const std::uint8_t alpha = in[3];
        out[0] = OverWhite(in[0], alpha);
        out[1] = OverWhite(in[1], alpha);
        out[2] = OverWhite(in[2], alpha);
    }
}

constexpr std::size_t kRiffHeaderSize = 12;
constexpr std::size_t kChunkHeaderSize = 8;

std::uint32_t Little32(const std::uint8_t* bytes) {
    // Each byte is widened to unsigned before its shift, so a top byte of 128 or more does not run
    // into a sign bit.
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

// Metadata chunks, skipped as they are read: nothing in them is used.
bool IsMetadata(const std::uint8_t* fourcc) {
    return std::memcmp(fourcc, "EXIF", 4) == 0 || std::memcmp(fourcc, "XMP ", 4) == 0 ||
           std::memcmp(fourcc, "ICCP", 4) == 0;
}

// Reads the file as far as its RIFF header says it goes, and no further,
// without its metadata chunks. A file longer than the limit is refused by
// its header before it is read. What is cut short is left for libwebp to
// call cut short.
pcp::Error ReadFile(ByteSource& source, const DecodeLimits& limits, std::vector<std::uint8_t>& file) {
    file.resize(kRiffHeaderSize);
    // Trimmed to what really came, so the size test below detects a short header.
    file.resize(source.Read(file.data(), kRiffHeaderSize));
    if (file.size() < kRiffHeaderSize) {
        return source.ReadFailed()
                   ? pcp::Error(pcp::ErrorCode::kCannotRead, source.DescribeReadFailure())
                   : pcp::Error(pcp::ErrorCode::kDamagedPicture, DecoderText<DecoderMessage::kCutShort>("WebP"));
    }
    const std::uint64_t riffSize = Little32(&file[4]);
    // The RIFF size leaves out its own first 8 bytes, the tag and the size field. The sum is made
    // in 64 bits, so even the largest 32-bit size does not wrap round to a small end.
    const std::uint64_t end = kChunkHeaderSize + riffSize;
    if (end > limits.maxHeldBytes) {
        return TooMuchToHold("WebP", end, limits);
    }
    std::uint64_t position = kRiffHeaderSize;
    std::uint8_t skipped[4096];
    while (position + kChunkHeaderSize <= end) {
        std::uint8_t header[kChunkHeaderSize];
        const std::size_t got = source.Read(header, kChunkHeaderSize);
        position += got;
        if (got < kChunkHeaderSize) {
            // The bytes of a broken-off header are kept, so the copy ends where the source did.
            file.insert(file.end(), header, header + got);
            break;
        }
        const std::uint64_t chunkSize = Little32(&header[4]);
        // Chunks are padded to an even length: one of 5 bytes takes up 6. The cap at the RIFF end
        // keeps a false chunk size from asking for more memory than the limit already checked.
        std::uint64_t body = std::min(chunkSize + (chunkSize & 1), end - position);
        if (IsMetadata(header)) {
            while (body > 0) {
                // Metadata passes through the small buffer piece by piece, so a large profile is
                // never held.
                const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(body, sizeof skipped));
                const std::size_t count = source.Read(skipped, step);
                position += count;
                body -= count;
                if (count < step) {
                    break;
                }
            }
            // Bytes still owed mean the source ended inside the chunk, so the outer loop must stop
            // as well.
            if (body > 0) {
                break;
            }
            continue;
        }
        file.insert(file.end(), header, header + kChunkHeaderSize);
        const std::size_t start = file.size();
        file.resize(start + static_cast<std::size_t>(body));
        const std::size_t count = source.Read(file.data() + start, static_cast<std::size_t>(body));
        file.resize(start + count);
        position += count;
        if (count < body) {
            break;
        }
    }
    // A failed read and a plain end both give a short count in the loop; they are told apart here.
    if (source.ReadFailed()) {
        return pcp::Error(pcp::ErrorCode::kCannotRead, source.DescribeReadFailure());
    }
    // The RIFF size says what is left, so that libwebp takes the file as whole.
    const std::uint32_t keptSize = static_cast<std::uint32_t>(file.size() - kChunkHeaderSize);
    // Rewritten only if the source reached its declared end; a file cut short keeps its larger
    // size, which shows that bytes are lacking. With a RIFF size of 1000 and one EXIF chunk of 100
    // bytes, 108 bytes are dropped and the new size is 892.
    if (position >= end && keptSize < riffSize) {
        for (int i = 0; i < 4; ++i) {
            file[4 + i] = static_cast<std::uint8_t>(keptSize >> (8 * i));
        }
    }
    return pcp::Error();
}

struct DemuxCloser {
    void operator()(WebPDemuxer* demuxer) const { WebPDemuxDelete(demuxer); }
};

// An animation's first frame, as libwebp's animation decoder shows it: the
// frame on a transparent canvas (so white around it, over white). Only the
// frame is decoded and held; the canvas is handed on row by row.
pcp::Error DecodeFirstFrame(const std::vector<std::uint8_t>& file, const DecodeLimits& limits, RowSink& sink) {
    // The demuxer works on these bytes without copying them, so the file must outlive it.
    const WebPData data = {file.data(), file.size()};
    const std::unique_ptr<WebPDemuxer, DemuxCloser> demuxer(WebPDemux(&data));
    WebPIterator frame;
    // Frames are numbered from 1; asking for 0 would give the last one.
    if (demuxer == nullptr || !WebPDemuxGetFrame(demuxer.get(), 1, &frame)) {
        return Failure(VP8_STATUS_BITSTREAM_ERROR);
    }
    const std::uint32_t canvasWidth = WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_WIDTH);
    const std::uint32_t canvasHeight = WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_HEIGHT);
    const auto frameX = static_cast<std::uint32_t>(frame.x_offset);
    const auto frameY = static_cast<std::uint32_t>(frame.y_offset);
    const auto frameWidth = static_cast<std::uint32_t>(frame.width);
    const auto frameHeight = static_cast<std::uint32_t>(frame.height);
    // The fragment points into the file's bytes, not into the iterator, so it stays valid after
    // the release below.
    const WebPData fragment = frame.fragment;
    WebPDemuxReleaseIterator(&frame);
    if (pcp::Error error = CheckPixels("WebP", canvasWidth, canvasHeight, limits)) {
        return error;
    }
    // The row copies further down rely on the frame lying wholly inside the canvas. The sums are
    // made in 64 bits so that a large offset cannot wrap past the test.
    if (frameWidth == 0 || frameHeight == 0 || std::uint64_t{frameX} + frameWidth > canvasWidth ||
        std::uint64_t{frameY} + frameHeight > canvasHeight) {
        return Failure(VP8_STATUS_BITSTREAM_ERROR);
    }
    const std::size_t stride = std::size_t{frameWidth} * 4;
    std::unique_ptr<std::uint8_t[]> pixels;
    // The file stays in memory during decoding, so its size is counted together with the frame's.
    if (pcp::Error error = AllocateHeld("WebP", file.size() + std::uint64_t{stride} * frameHeight, limits, pixels)) {
        return error;
    }
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        return pcp::Error(pcp::ErrorCode::kInvalidArgument, DecoderText<DecoderMessage::kWebpLibraryMismatch>());
    }
    config.output.colorspace = MODE_RGBA;
    // With external memory libwebp writes straight into our buffer, and WebPFreeDecBuffer leaves
    // that buffer alone.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels.get();
    config.output.u.RGBA.stride = static_cast<int>(stride);
    config.output.u.RGBA.size = stride * frameHeight;
    const VP8StatusCode status = WebPDecode(fragment.bytes, fragment.size, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        return Failure(status);
    }
    FlattenOverWhite(pixels.get(), std::uint64_t{frameWidth} * frameHeight);
    if (pcp::Error error = sink.Begin(canvasWidth, canvasHeight)) {
        return error;
    }
    std::vector<std::uint8_t> row(std::size_t{canvasWidth} * 3, 255);
    for (std::uint32_t y = 0; y < canvasHeight; ++y) {
        // The first test guards the unsigned subtraction, which would wrap above the frame. A
        // frame at y 100 with height 50 covers rows 100 to 149.
        const bool inFrame = y >= frameY && y - frameY < frameHeight;
        if (inFrame) {
            std::memcpy(&row[std::size_t{frameX} * 3], pixels.get() + std::size_t{y - frameY} * frameWidth * 3,
                        std::size_t{frameWidth} * 3);
        }
        if (pcp::Error error = sink.AddRows(row.data(), row.size(), 1)) {
            return error;
        }
        if (inFrame) {
            // The one row buffer serves the whole canvas, so the frame's span is made white again
            // for the rows below it.
            std::memset(&row[std::size_t{frameX} * 3], 255, std::size_t{frameWidth} * 3);
        }
    }
    return pcp::Error();
}

}  // namespace

pcp::Error DecodeWebp(ByteSource& source, const DecodeOptions& options, RowSink& sink) {
    std::vector<std::uint8_t> file;
    if (pcp::Error error = ReadFile(source, options.limits, file)) {
        return error;
    }
    WebPBitstreamFeatures features;
    if (const VP8StatusCode status = WebPGetFeatures(file.data(), file.size(), &features); status != VP8_STATUS_OK) {
        return Failure(status);
    }
    const std::uint32_t width = static_cast<std::uint32_t>(features.width);
    const std::uint32_t height = static_cast<std::uint32_t>(features.height);
    if (features.has_animation) {
        return DecodeFirstFrame(file, options.limits, sink);
    }
    if (pcp::Error error = CheckPixels("WebP", width, height, options.limits)) {
        return error;
    }

    const int channels = features.has_alpha ? 4 : 3;
    const std::size_t stride = std::size_t{width} * channels;
    // Besides the file and the pixels: a lossless picture is decoded whole
    // into 4 bytes a pixel of its own, a lossy one's alpha plane 1 byte.
    const std::uint64_t pixelCount = std::uint64_t{width} * height;
    // Format 2 is lossless. A picture of 1000 x 500 adds 2,000,000 bytes if lossless, 500,000 if
    // lossy with alpha, and nothing if lossy without.
    const std::uint64_t decoderBytes = features.format == 2 ? 4 * pixelCount : features.has_alpha ? pixelCount : 0;
    // The limit is tested on the sum here because the allocation below is given the pixels' size
    // alone.
    if (file.size() + decoderBytes + std::uint64_t{stride} * height > options.limits.maxHeldBytes) {
        return TooMuchToHold("WebP", file.size() + decoderBytes + std::uint64_t{stride} * height, options.limits);
    }
    std::unique_ptr<std::uint8_t[]> pixels;
    if (pcp::Error error = AllocateHeld("WebP", std::uint64_t{stride} * height, options.limits, pixels)) {
        return error;
    }
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        return pcp::Error(pcp::ErrorCode::kInvalidArgument, DecoderText<DecoderMessage::kWebpLibraryMismatch>());
    }
    config.output.colorspace = features.has_alpha ? MODE_RGBA : MODE_RGB;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels.get();
    config.output.u.RGBA.stride = static_cast<int>(stride);
    config.output.u.RGBA.size = stride * height;
    const VP8StatusCode status = WebPDecode(file.data(), file.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        return Failure(status);
    }
    if (features.has_alpha) {
        FlattenOverWhite(pixels.get(), std::uint64_t{width} * height);
    }
    if (pcp::Error error = sink.Begin(width, height)) {
        return error;
    }
    // The row length is 3 bytes a pixel in both cases: opaque pictures were decoded that way, and
    // flattening has packed the others.
    return sink.AddRows(pixels.get(), std::size_t{width} * 3, height);
}

}  // namespace pcp::codecs
