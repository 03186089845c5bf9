// Decoding through the Windows Imaging Component, the system's own decoders:
// PNG, JPEG, GIF, TIFF, and WebP where the system has its codec; BMP by the
// project's own decoder; HEIC and AVIF not in this build. The file is read
// into memory and the first frame decoded whole; alpha, 16-bit channels and
// the EXIF orientation are dealt with here, as elsewhere; CMYK is left to the
// system's converter.
#include "codecs/picture_decoding.h"

#include <windows.h>
// clang-format off
#include <objbase.h>
#include <wincodec.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/bmp_decoder.h"
#include "codecs/decoder_messages.h"
#include "codecs/exif_orientation.h"
#include "codecs/held_picture.h"
#include "codecs/pixel_conversion.h"

namespace pcp::codecs {
namespace {

// Rows asked of the system at a time, which bounds the two row buffers.
constexpr std::uint32_t kBatchRows = 16;
constexpr std::size_t kMaxFileSize = 0xFFFFFFFFu;  // IWICStream takes a 32-bit size

// One reference to a COM object, released when it goes.
template <typename Interface>
class ComReference {
public:
    ComReference() = default;
    ~ComReference() {
        if (object != nullptr) {
            object->Release();
        }
    }
    // Not copyable: a copy would hold the same pointer without a reference of its own, and the
    // object would be released twice.
    ComReference(const ComReference&) = delete;
    ComReference& operator=(const ComReference&) = delete;

    // For functions that hand back a new object through a pointer. Use it only while the reference
    // is empty, since an object already held would be overwritten without being released.
    Interface** Out() { return &object; }
    Interface* operator->() const { return object; }
    Interface* Get() const { return object; }

private:
    Interface* object = nullptr;
};

// COM for the calling thread, for as long as the decoding takes.
class ComApartment {
public:
    ComApartment() : result(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComApartment() {
        // Each successful CoInitializeEx needs its own CoUninitialize, also when COM was already
        // running on the thread (S_FALSE, which counts as success). After RPC_E_CHANGED_MODE
        // nothing was begun, so nothing is ended.
        if (SUCCEEDED(result)) {
            CoUninitialize();
        }
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

    // A thread already in another kind of apartment can use COM as it is.
    bool Usable() const { return SUCCEEDED(result) || result == RPC_E_CHANGED_MODE; }

private:
    HRESULT result;
};

// Turns a failed step into an error; `step` is worded to be read in the message. The code is shown
// as eight hex digits, so E_FAIL reads 80004005.
pcp::Error Failure(PictureFormat format, const char* step, HRESULT result) {
    char code[16];
    std::snprintf(code, sizeof code, "%08lX", static_cast<unsigned long>(result));
    if (result == E_OUTOFMEMORY) {
        return pcp::Error(pcp::ErrorCode::kOutOfMemory, DecoderText<DecoderMessage::kWindowsNotEnoughMemory>());
    }
    // A missing codec is told apart only for WebP; for another format the same code falls through
    // to the general failure below.
    if (result == WINCODEC_ERR_COMPONENTNOTFOUND && format == PictureFormat::kWebp) {
        return pcp::Error(pcp::ErrorCode::kUnavailable, DecoderText<DecoderMessage::kWindowsNoWebp>());
    }
    return pcp::Error(pcp::ErrorCode::kDamagedPicture,
                      DecoderText<DecoderMessage::kWindowsFailure>(PictureFormatName(format), step, code));
}

// How the frame's pixels are taken: 16-bit channels as the decoder gives
// them (48-bit RGB, 64-bit RGBA, 16-bit grey), so that the rounding to 8
// bits is done here as elsewhere; otherwise 8-bit BGRA through the system's
// converter, which every version of it gives (CMYK included).
enum class Taken { kRgb48, kRgba64, kGray16, kBgra32 };

// Only these three layouts are taken as they are. Anything else, 8-bit and palette pictures
// included, goes through the converter as BGRA.
Taken TakenFor(const WICPixelFormatGUID& stored) {
    if (IsEqualGUID(stored, GUID_WICPixelFormat48bppRGB)) {
        return Taken::kRgb48;
    }
    if (IsEqualGUID(stored, GUID_WICPixelFormat64bppRGBA)) {
        return Taken::kRgba64;
    }
    if (IsEqualGUID(stored, GUID_WICPixelFormat16bppGray)) {
        return Taken::kGray16;
    }
    return Taken::kBgra32;
}

// Must agree with the layouts that TakenFor picks: it gives both the row stride asked of
// CopyPixels and the step in ToRgb. It may not pass 8, the size of the words that ToRgb copies
// into.
std::size_t BytesPerPixel(Taken taken) {
    switch (taken) {
        case Taken::kRgb48:
            return 6;
        case Taken::kRgba64:
            return 8;
        case Taken::kGray16:
            return 2;
        case Taken::kBgra32:
            break;
    }
    return 4;
}

void ToRgb(Taken taken, const std::uint8_t* in, std::uint8_t* rgb, std::uint32_t width) {
    const std::size_t step = BytesPerPixel(taken);
    for (std::uint32_t x = 0; x < width; ++x, in += step, rgb += 3) {
        // 16-bit channels are native (little-endian) words.
        std::uint16_t words[4] = {0, 0, 0, 0xFFFF};
        // Copied rather than read through a cast pointer, as the rows are plain bytes with no
        // promise of alignment. For 48-bit RGB only 6 bytes are copied.
        if (taken != Taken::kBgra32) {
            std::memcpy(words, in, step);
        }
        switch (taken) {
            case Taken::kRgb48:
                for (int c = 0; c < 3; ++c) {
                    rgb[c] = EightBitsOf(words[c]);
                }
                break;
            case Taken::kRgba64:
                // Blended with white at 16 bits first and rounded to 8 bits once, at the end.
                for (int c = 0; c < 3; ++c) {
                    rgb[c] = EightBitsOf(OverWhite16(words[c], words[3]));
                }
                break;
            case Taken::kGray16:
                rgb[0] = rgb[1] = rgb[2] = EightBitsOf(words[0]);
                break;
            case Taken::kBgra32:
                // The bytes come as blue, green, red, alpha, so red is taken from in[2] and blue
                // from in[0].
                rgb[0] = OverWhite(in[2], in[3]);
                rgb[1] = OverWhite(in[1], in[3]);
                rgb[2] = OverWhite(in[0], in[3]);
                break;
        }
    }
}

}  // namespace

pcp::Error DecodePicture(PictureFormat format, ByteSource& source, const DecodeOptions& options, RowSink& sink) {
    // BMP must branch off before the file is read into memory below, as its decoder reads from the
    // source itself.
    if (format == PictureFormat::kBmp) {
        return DecodeBmp(source, options, sink);
    }
    if (format == PictureFormat::kHeic || format == PictureFormat::kAvif) {
        return pcp::Error(pcp::ErrorCode::kUnavailable,
                          DecoderText<DecoderMessage::kWindowsNoHeif>(PictureFormatName(format)));
    }
    if (format == PictureFormat::kUnknown) {
        return pcp::Error(pcp::ErrorCode::kInvalidArgument,
                          DecoderText<DecoderMessage::kNoDecoderHere>(PictureFormatName(format)));
    }
    std::vector<std::uint8_t> file;
    // ReadRest gives false both for a failed read and for a file over the size given, so
    // ReadFailed is asked to tell them apart. The cap is the smaller of the stream's 32-bit size
    // and the limit on held bytes.
    if (!source.ReadRest(file, std::min<std::uint64_t>(kMaxFileSize, options.limits.maxHeldBytes))) {
        if (source.ReadFailed()) {
            return pcp::Error(pcp::ErrorCode::kCannotRead, source.DescribeReadFailure());
        }
        return pcp::Error(pcp::ErrorCode::kTooLarge,
                          DecoderText<DecoderMessage::kWindowsFileTooLarge>(PictureFormatName(format)));
    }
    // The order of these declarations matters, as they are destroyed in reverse. The COM
    // references below are released before the apartment ends, and `file`, declared above it, goes
    // last of all.
    const ComApartment apartment;
    if (!apartment.Usable()) {
        return pcp::Error(pcp::ErrorCode::kInternal, DecoderText<DecoderMessage::kWindowsNotStarted>());
    }
    ComReference<IWICImagingFactory> factory;
    HRESULT result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                      reinterpret_cast<void**>(factory.Out()));
    if (FAILED(result)) {
        return Failure(format, "starting", result);
    }
    // The stream reads from `file` in place without copying it, so the vector must stay alive and
    // unchanged until decoding is over. The cast to DWORD loses nothing, because ReadRest was
    // capped at kMaxFileSize.
    ComReference<IWICStream> stream;
    if (FAILED(result = factory->CreateStream(stream.Out())) ||
        FAILED(result = stream->InitializeFromMemory(file.data(), static_cast<DWORD>(file.size())))) {
        return Failure(format, "reading", result);
    }
    ComReference<IWICBitmapDecoder> decoder;
    if (FAILED(result = factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                                         decoder.Out()))) {
        return Failure(format, "recognising", result);
    }
    ComReference<IWICBitmapFrameDecode> frame;
    UINT width = 0;
    UINT height = 0;
    // Only frame 0 is used, so later frames of an animation or pages of a TIFF are ignored.
    if (FAILED(result = decoder->GetFrame(0, frame.Out())) || FAILED(result = frame->GetSize(&width, &height))) {
        return Failure(format, "reading the first frame", result);
    }
    if (width == 0 || height == 0) {
        return pcp::Error(pcp::ErrorCode::kDamagedPicture,
                          DecoderText<DecoderMessage::kHeifNoPixels>(PictureFormatName(format)));
    }
    // Checked before the row buffers or a held picture are allocated, since their sizes follow
    // from the width and height.
    if (pcp::Error error = CheckPixels(PictureFormatName(format), width, height, options.limits)) {
        return error;
    }
    WICPixelFormatGUID stored;
    if (FAILED(result = frame->GetPixelFormat(&stored))) {
        return Failure(format, "reading the pixel format", result);
    }
    const Taken taken = TakenFor(stored);
    // Borrowed, not counted: it points at the frame or at the converter, whose references own
    // them. `converter` is declared outside the branch so that it lives through the row loop.
    IWICBitmapSource* pixels = frame.Get();
    ComReference<IWICFormatConverter> converter;
    if (taken == Taken::kBgra32) {
        if (FAILED(result = factory->CreateFormatConverter(converter.Out())) ||
            FAILED(result = converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                                  nullptr, 0.0, WICBitmapPaletteTypeCustom))) {
            return Failure(format, "converting to RGB", result);
        }
        pixels = converter.Get();
    }
    // Read from the file's own tags: not every system reports it.
    const Orientation orientation = format == PictureFormat::kJpeg   ? JpegFileOrientation(file.data(), file.size())
                                    : format == PictureFormat::kTiff ? TiffOrientation(file.data(), file.size())
                                                                   : Orientation::kAsStored;

    HeldPicture picture;
    // A picture shown as stored goes to the sink batch by batch. Any other orientation needs rows
    // in a different order, so the sink is not begun until Deliver has the whole picture.
    const bool holding = orientation != Orientation::kAsStored;
    if (holding) {
        if (pcp::Error error = picture.Allocate(PictureFormatName(format), width, height, options.limits)) {
            return error;
        }
    } else if (pcp::Error error = sink.Begin(width, height)) {
        return error;
    }
    const std::size_t takenStride = std::size_t{width} * BytesPerPixel(taken);
    std::vector<std::uint8_t> takenRows(takenStride * kBatchRows);
    std::vector<std::uint8_t> rgb(std::size_t{width} * 3 * kBatchRows);
    // The last batch may be shorter: a height of 40 is taken as 16, 16 and 8 rows, starting at 0,
    // 16 and 32.
    for (UINT y = 0; y < height; y += kBatchRows) {
        const UINT rows = std::min<UINT>(kBatchRows, height - y);
        const WICRect area = {0, static_cast<INT>(y), static_cast<INT>(width), static_cast<INT>(rows)};
        // The stride has no padding between rows, and the size passed covers just this batch,
        // which may be less than the buffer holds. Decoding errors in the data may show only here,
        // after earlier rows have reached the sink.
        if (FAILED(result = pixels->CopyPixels(&area, static_cast<UINT>(takenStride),
                                               static_cast<UINT>(takenStride * rows), takenRows.data()))) {
            return Failure(format, "decoding", result);
        }
        // Converted rows land either in their final place in the held picture or in `rgb`, which
        // is filled again for each batch.
        for (UINT i = 0; i < rows; ++i) {
            ToRgb(taken, takenRows.data() + takenStride * i,
                  holding ? picture.Row(y + i) : rgb.data() + std::size_t{width} * 3 * i, width);
        }
        if (!holding) {
            if (pcp::Error error = sink.AddRows(rgb.data(), std::size_t{width} * 3, rows)) {
                return error;
            }
        }
    }
    return holding ? picture.Deliver(sink, orientation) : pcp::Error();
}

}  // namespace pcp::codecs
