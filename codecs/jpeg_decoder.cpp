/*
 * Drives libjpeg over a ByteSource through callbacks that share one JpegReader, found again
 * through client_data. The header is read first, with ReadApp1 picking up the orientation on the
 * way; then the scaling is chosen and sizes are checked against the limits, and only after that
 * does decompression start and rows come out in batches. Upright pictures go straight to the sink,
 * turned ones are gathered in a HeldPicture and delivered at the end. An error jumps back to the
 * Guarded call in progress, and Failure then works out from the JpegReader what went wrong.
 */
#include "codecs/jpeg_decoder.h"

// jpeglib.h needs <cstdio> before it, and jerror.h the configuration that
// jpeglib.h brings.
#include <cstdio>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <string>
#include <vector>

#include "codecs/decoder_messages.h"
#include "codecs/exif_orientation.h"
#include "codecs/held_picture.h"
#include "codecs/pixel_conversion.h"

namespace pcp::codecs {
namespace {

constexpr std::size_t kInputBlockSize = 64 * 1024;
constexpr std::uint32_t kMaxBatchRows = 16;
constexpr std::size_t kBatchBytes = std::size_t{1} << 20;
constexpr int kExifMarker = JPEG_APP0 + 1;

// libjpeg reports errors by calling error_exit, which jumps back here. What
// must survive the jump lives in this object, outside the frames that the
// jump leaves, and those frames hold nothing that needs a destructor.
struct JpegReader {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_source_mgr input{};
    std::jmp_buf jump{};
    // Set once jpeg_create_decompress has returned, so that the destructor does not destroy a
    // structure that was never set up.
    bool created = false;
    jpeg_progress_mgr progress{};
    ByteSource* source = nullptr;
    std::uint8_t block[kInputBlockSize] = {};
    char message[JMSG_LENGTH_MAX] = {};
    // Set by FillInput when the input ended early, as opposed to a read that failed.
    bool cutShort = false;
    std::uint32_t maxScans = 0;
    bool tooManyScans = false;
    // The EXIF segment being looked at; no other metadata is kept.
    std::uint8_t segment[DecodeLimits::kMaxKeptMetadataBytes] = {};
    Orientation orientation = Orientation::kAsStored;

    ~JpegReader() {
        if (created) {
            jpeg_destroy_decompress(&info);
        }
    }
};

JpegReader& ReaderOf(j_common_ptr info) { return *static_cast<JpegReader*>(info->client_data); }

// Formats the message before the jump, because Failure reads it afterwards. libjpeg requires that
// error_exit does not return.
void OnError(j_common_ptr info) {
    JpegReader& reader = ReaderOf(info);
    (*info->err->format_message)(info, reader.message);
    std::longjmp(reader.jump, 1);
}

// Warnings about damaged data end the decoding (ImageMagick would show the
// damage as grey blocks); harmless ones (stray bytes between segments, an
// unknown JFIF version) do not.
void OnMessage(j_common_ptr info, int level) {
    // Levels from 0 up are trace messages; warnings come as -1. The warning's code is already in
    // msg_code, so OnError can format it like an error.
    if (level >= 0) {
        return;
    }
    switch (info->err->msg_code) {
        case JWRN_ARITH_BAD_CODE:
        case JWRN_BOGUS_PROGRESSION:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_JPEG_EOF:
        case JWRN_MUST_RESYNC:
        case JWRN_NOT_SEQUENTIAL:
            OnError(info);
            break;
        default:
            break;
    }
}

// Nothing to prepare: `input` starts zeroed, with no bytes in its buffer, so libjpeg's first need
// of data calls FillInput.
void StartInput(j_decompress_ptr) {}
void EndInput(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr info) {
    JpegReader& reader = ReaderOf(reinterpret_cast<j_common_ptr>(info));
    const std::size_t count = reader.source->Read(reader.block, sizeof reader.block);
    // No bytes means either the end of the input or a failed read; cutShort keeps the two apart
    // for Failure. ERREXIT leaves through OnError, so a return from here always brings at least
    // one byte.
    if (count == 0) {
        reader.cutShort = !reader.source->ReadFailed();
        ERREXIT(info, JERR_INPUT_EOF);
    }
    reader.input.next_input_byte = reader.block;
    reader.input.bytes_in_buffer = count;
    return TRUE;
}

// Skips across as many blocks as needed, and does nothing for a count of zero or less. With 1000
// bytes buffered and full blocks after them, a skip of 100000 takes 1000, then 65536, then 33464.
// Running out of input ends in FillInput's jump, so the loop cannot spin on an empty buffer.
void SkipInput(j_decompress_ptr info, long count) {
    JpegReader& reader = ReaderOf(reinterpret_cast<j_common_ptr>(info));
    while (count > 0) {
        if (reader.input.bytes_in_buffer == 0) {
            FillInput(info);
        }
        const std::size_t step = std::min(static_cast<std::size_t>(count), reader.input.bytes_in_buffer);
        reader.input.next_input_byte += step;
        reader.input.bytes_in_buffer -= step;
        count -= static_cast<long>(step);
    }
}

std::uint8_t NextByte(j_decompress_ptr info) {
    if (info->src->bytes_in_buffer == 0) {
        (*info->src->fill_input_buffer)(info);
    }
    --info->src->bytes_in_buffer;
    return *info->src->next_input_byte++;
}

// Each APP1 segment is looked at for an EXIF orientation as it is read, in
// place of keeping every one (a file may hold thousands).
boolean ReadApp1(j_decompress_ptr info) {
    JpegReader& reader = ReaderOf(reinterpret_cast<j_common_ptr>(info));
    // The segment's length is big-endian and counts its own two bytes: 0x00 0x10 is 16, which
    // leaves 14 bytes of content. A stated length below 2 is taken as no content rather than
    // wrapping round.
    std::size_t length = std::size_t{NextByte(info)} << 8;
    length |= NextByte(info);
    length = length >= 2 ? length - 2 : 0;
    // The first segment that gives an orientation other than as stored wins. Later ones must still
    // be skipped in full, or libjpeg would look for the next marker in the middle of their
    // content.
    if (reader.orientation != Orientation::kAsStored) {
        SkipInput(info, static_cast<long>(length));
        return TRUE;
    }
    for (std::size_t i = 0; i < length; ++i) {
        reader.segment[i] = NextByte(info);
    }
    reader.orientation = ExifOrientation(reader.segment, length);
    return TRUE;
}

// Called as scans are read: a file of more scans than the limit is given up
// at the first row of the one beyond.
void WatchScans(j_common_ptr common) {
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    JpegReader& reader = ReaderOf(common);
    if (info->input_scan_number > 0 && static_cast<std::uint32_t>(info->input_scan_number) > reader.maxScans) {
        reader.tooManyScans = true;
        std::longjmp(reader.jump, 1);
    }
}

// Bytes that libjpeg holds for the whole picture: the coefficients of every
// block when the picture comes in more than one scan.
std::uint64_t CoefficientBytes(const jpeg_decompress_struct& info) {
    // A single-scan picture is decoded as it is read, without keeping its coefficients.
    if (!jpeg_has_multiple_scans(const_cast<jpeg_decompress_struct*>(&info))) {
        return 0;
    }
    std::uint64_t bytes = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        // Block counts are rounded up to whole multiples of the sampling factor, as libjpeg's
        // coefficient arrays are: 125 blocks across with a factor of 2 become (125 + 1) / 2 * 2 =
        // 126.
        const auto roundUp = [](std::uint64_t value, std::uint64_t step) { return (value + step - 1) / step * step; };
        bytes += roundUp(component.width_in_blocks, static_cast<std::uint64_t>(component.h_samp_factor)) *
                 roundUp(component.height_in_blocks, static_cast<std::uint64_t>(component.v_samp_factor)) *
                 DCTSIZE2 * sizeof(JCOEF);
    }
    return bytes;
}

// Runs libjpeg calls with a place to jump back to, and gives false if they jumped. The jump is
// valid only while this frame is live, so a call that may raise an error has to be made inside
// `calls`, not after it returns. Objects with destructors must not be created in `calls`, since
// the jump would pass them by.
template <typename Calls>
bool Guarded(JpegReader& reader, Calls&& calls) {
    if (setjmp(reader.jump) != 0) {
        return false;
    }
    calls();
    return true;
}

// The order matters. WatchScans jumps without setting a message or code, so its flag is asked
// first; the end of the input and a failed read both reach libjpeg as the same error, so they are
// told apart before msg_code is looked at. What is left is reported as damage, with libjpeg's own
// message.
pcp::Error Failure(const JpegReader& reader, const DecodeLimits& limits) {
    if (reader.tooManyScans) {
        return pcp::Error(pcp::ErrorCode::kTooLarge,
                          DecoderText<DecoderMessage::kJpegTooManyScans>(std::to_string(limits.maxScans)));
    }
    if (reader.cutShort) {
        return pcp::Error(pcp::ErrorCode::kDamagedPicture, DecoderText<DecoderMessage::kCutShort>("JPEG"));
    }
    if (reader.source->ReadFailed()) {
        return pcp::Error(pcp::ErrorCode::kCannotRead, reader.source->DescribeReadFailure());
    }
    // libjpeg asks for backing store only when its tables would pass the
    // limit it was given.
    if (reader.errors.msg_code == JERR_NO_BACKING_STORE) {
        return TooMuchToHold("JPEG", CoefficientBytes(reader.info), limits);
    }
    if (reader.errors.msg_code == JERR_OUT_OF_MEMORY) {
        return NotEnoughMemory("JPEG");
    }
    return pcp::Error(pcp::ErrorCode::kDamagedPicture,
                      DecoderText<DecoderMessage::kCannotDecode>("JPEG", reader.message));
}

// Orientations 5 to 8 exchange width and height when the picture is shown.
bool SwapsSides(Orientation orientation) { return static_cast<int>(orientation) >= 5; }

// The smallest DCT scaling M/8 that still gives at least the size asked for.
void ChooseScaling(jpeg_decompress_struct& info, std::uint32_t minWidth, std::uint32_t minHeight) {
    // A 4000 x 3000 picture wanted at 1000 x 750 gives 500 x 375 at 1/8, too small, then 1000 x
    // 750 at 2/8, which is taken. Sides are rounded up as libjpeg does. If even 7/8 is too small,
    // the scale stays at the full size that jpeg_read_header set.
    for (unsigned eighths = 1; eighths < 8; ++eighths) {
        const std::uint64_t width = (std::uint64_t{info.image_width} * eighths + 7) / 8;
        const std::uint64_t height = (std::uint64_t{info.image_height} * eighths + 7) / 8;
        if (width >= minWidth && height >= minHeight) {
            info.scale_num = eighths;
            info.scale_denom = 8;
            return;
        }
    }
}

// Scanlines as decoded (RGB, or inverted CMYK) into 8-bit RGB.
void ToRgb(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width, bool cmyk) {
    if (!cmyk) {
        std::copy(in, in + std::size_t{width} * 3, out);
        return;
    }
    for (std::uint32_t x = 0; x < width; ++x, in += 4, out += 3) {
        out[0] = FromInvertedCmyk(in[0], in[3]);
        out[1] = FromInvertedCmyk(in[1], in[3]);
        out[2] = FromInvertedCmyk(in[2], in[3]);
    }
}

}  // namespace

pcp::Error DecodeJpeg(ByteSource& source, const DecodeOptions& options, RowSink& sink) {
    JpegReader reader;
    reader.source = &source;
    reader.info.err = jpeg_std_error(&reader.errors);
    reader.errors.error_exit = OnError;
    reader.errors.emit_message = OnMessage;
    reader.info.client_data = &reader;
    reader.input.init_source = StartInput;
    reader.input.fill_input_buffer = FillInput;
    reader.input.skip_input_data = SkipInput;
    // libjpeg's own recovery begins with the warning JWRN_MUST_RESYNC, which OnMessage turns into
    // an error, so decoding stops there.
    reader.input.resync_to_restart = jpeg_resync_to_restart;
    reader.input.term_source = EndInput;
    reader.maxScans = options.limits.maxScans;
    reader.progress.progress_monitor = WatchScans;

    bool cmyk = false;
    Orientation orientation = Orientation::kAsStored;
    const bool started = Guarded(reader, [&] {
        jpeg_create_decompress(&reader.info);
        reader.created = true;
        // These come after jpeg_create_decompress because it clears the structure, keeping only
        // `err` and client_data, and because it sets up `mem`.
        reader.info.src = &reader.input;
        reader.info.progress = &reader.progress;
        // The field is a long, which has 32 bits on some systems, so a larger limit is capped
        // rather than cut down to its low bits.
        reader.info.mem->max_memory_to_use = static_cast<long>(
            std::min<std::uint64_t>(options.limits.maxHeldBytes, static_cast<std::uint64_t>(LONG_MAX)));
        // Must be in place before the header is read, since that is when the EXIF segment normally
        // passes by.
        jpeg_set_marker_processor(&reader.info, kExifMarker, ReadApp1);
        jpeg_read_header(&reader.info, TRUE);
        // Copied once here: an APP1 segment between later scans could still change the reader's
        // field, but the scaling and the holding must go by one value.
        orientation = reader.orientation;
        cmyk = reader.info.jpeg_color_space == JCS_CMYK || reader.info.jpeg_color_space == JCS_YCCK;
        // libjpeg turns YCCK into CMYK itself but not CMYK into RGB, so that last step is left to
        // ToRgb.
        reader.info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
        if (options.reduceWidth > 0 && options.reduceHeight > 0) {
            // The size asked for is that of the picture as shown, while scaling works on it as
            // stored, so the two sides are exchanged for a picture that will be turned.
            const bool swapped = SwapsSides(orientation);
            ChooseScaling(reader.info, swapped ? options.reduceHeight : options.reduceWidth,
                          swapped ? options.reduceWidth : options.reduceHeight);
        }
        jpeg_calc_output_dimensions(&reader.info);
    });
    if (!started) {
        return Failure(reader, options.limits);
    }
    // The limit applies to the stored size, even when scaling will deliver fewer pixels.
    if (pcp::Error error =
            CheckPixels("JPEG", reader.info.image_width, reader.info.image_height, options.limits)) {
        return error;
    }
    const std::uint32_t width = reader.info.output_width;
    const std::uint32_t height = reader.info.output_height;
    const bool holding = orientation != Orientation::kAsStored;
    // Coefficients and the turned picture are in memory together, so their sum is what must fit.
    // An upright 1000 x 750 output adds nothing; a turned one adds 2,250,000 bytes.
    const std::uint64_t heldBytes =
        CoefficientBytes(reader.info) + (holding ? std::uint64_t{width} * height * 3 : 0);
    if (heldBytes > options.limits.maxHeldBytes) {
        return TooMuchToHold("JPEG", heldBytes, options.limits);
    }
    // For a picture of several scans this reads them all, calling WatchScans on the way.
    if (!Guarded(reader, [&] { jpeg_start_decompress(&reader.info); })) {
        return Failure(reader, options.limits);
    }

    const std::size_t decodedRowBytes = std::size_t{width} * (cmyk ? 4 : 3);
    const std::size_t rgbRowBytes = std::size_t{width} * 3;
    // As many rows as fit in 1 MiB, but from 1 to 16: at 4000 pixels of RGB, 87 would fit and 16
    // are used; at 100000 pixels, 3.
    const std::uint32_t batchRows =
        static_cast<std::uint32_t>(std::clamp<std::size_t>(kBatchBytes / decodedRowBytes, 1, kMaxBatchRows));
    std::vector<std::uint8_t> decoded(decodedRowBytes * batchRows);
    std::vector<JSAMPROW> rows(batchRows);
    for (std::uint32_t i = 0; i < batchRows; ++i) {
        rows[i] = decoded.data() + decodedRowBytes * i;
    }
    // Needed only for CMYK; RGB rows go to the sink straight from `decoded`.
    std::vector<std::uint8_t> rgb(cmyk ? rgbRowBytes * batchRows : 0);

    HeldPicture held;
    if (holding) {
        if (pcp::Error error = held.Allocate("JPEG", width, height, options.limits)) {
            return error;
        }
    } else if (pcp::Error error = sink.Begin(width, height)) {
        return error;
    }
    for (std::uint32_t y = 0; y < height;) {
        const std::uint32_t wanted = std::min(batchRows, height - y);
        std::uint32_t count = 0;
        const bool read = Guarded(reader, [&] {
            // jpeg_read_scanlines may give fewer rows than asked for, so it is called until the
            // batch is full. After a jump `count` is not used.
            while (count < wanted) {
                count += jpeg_read_scanlines(&reader.info, rows.data() + count, wanted - count);
            }
        });
        if (!read) {
            return Failure(reader, options.limits);
        }
        if (holding) {
            for (std::uint32_t i = 0; i < count; ++i) {
                ToRgb(rows[i], held.Row(y + i), width, cmyk);
            }
        } else if (cmyk) {
            for (std::uint32_t i = 0; i < count; ++i) {
                ToRgb(rows[i], rgb.data() + rgbRowBytes * i, width, true);
            }
            if (pcp::Error error = sink.AddRows(rgb.data(), rgbRowBytes, count)) {
                return error;
            }
        } else if (pcp::Error error = sink.AddRows(decoded.data(), decodedRowBytes, count)) {
            return error;
        }
        y += count;
    }
    // The end of the file is not read: a picture whose rows are all there
    // is complete, whatever follows them.
    return holding ? held.Deliver(sink, orientation) : pcp::Error();
}

}  // namespace pcp::codecs
