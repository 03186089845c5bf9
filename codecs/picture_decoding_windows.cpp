// Decoding through the Windows Imaging Component, the system's own decoders:
// PNG, JPEG, GIF, and WebP where the system has its codec. The file is read
// into memory and the first frame decoded whole; pixels are taken as 8-bit
// BGRA and put over white here, as elsewhere.
#include "codecs/picture_decoding.h"

#include "util/windows_api.h"
// clang-format off
#include <objbase.h>
#include <wincodec.h>
// clang-format on

#include <cstdio>
#include <string>
#include <vector>

#include "codecs/held_picture.h"
#include "codecs/pixel_conversion.h"

namespace pcp::codecs {
namespace {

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
    ComReference(const ComReference&) = delete;
    ComReference& operator=(const ComReference&) = delete;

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

pcp::Error Failure(InputFormat format, const char* step, HRESULT result) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    if (result == E_OUTOFMEMORY) {
        return pcp::Error(pcp::ErrorCode::kOutOfMemory, "not enough memory to decode the picture");
    }
    if (result == WINCODEC_ERR_COMPONENTNOTFOUND && format == InputFormat::kWebp) {
        return pcp::Error(pcp::ErrorCode::kUnavailable,
                          "this system has no WebP decoder (Windows offers one as the WebP Image Extensions)");
    }
    return pcp::Error(pcp::ErrorCode::kDamagedPicture, std::string("cannot decode the ") + FormatName(format) +
                                                           " file (" + step + ", Windows Imaging Component error " +
                                                           code + ")");
}

// The EXIF orientation of a JPEG frame, where the system reports it.
Orientation FrameOrientation(IWICBitmapFrameDecode* frame) {
    ComReference<IWICMetadataQueryReader> metadata;
    if (FAILED(frame->GetMetadataQueryReader(metadata.Out()))) {
        return Orientation::kAsStored;
    }
    PROPVARIANT value;
    PropVariantInit(&value);
    Orientation orientation = Orientation::kAsStored;
    if (SUCCEEDED(metadata->GetMetadataByName(L"/app1/ifd/{ushort=274}", &value)) && value.vt == VT_UI2 &&
        value.uiVal >= 1 && value.uiVal <= 8) {
        orientation = static_cast<Orientation>(value.uiVal);
    }
    PropVariantClear(&value);
    return orientation;
}

void BgraOverWhite(const std::uint8_t* bgra, std::uint8_t* rgb, std::uint32_t width) {
    for (std::uint32_t x = 0; x < width; ++x, bgra += 4, rgb += 3) {
        rgb[0] = OverWhite(bgra[2], bgra[3]);
        rgb[1] = OverWhite(bgra[1], bgra[3]);
        rgb[2] = OverWhite(bgra[0], bgra[3]);
    }
}

}  // namespace

pcp::Error DecodePicture(InputFormat format, ByteSource& source, const DecodeOptions& options, RowSink& sink) {
    if (format == InputFormat::kBmp || format == InputFormat::kUnknown) {
        return pcp::Error(pcp::ErrorCode::kInvalidArgument,
                          std::string("not a picture that can be decoded here (") + FormatName(format) + ")");
    }
    std::vector<std::uint8_t> file;
    if (!source.ReadRest(file, std::min<std::uint64_t>(kMaxFileSize, options.maxDecoderMemory))) {
        if (source.ReadFailed()) {
            return pcp::Error(pcp::ErrorCode::kCannotRead, source.DescribeReadFailure());
        }
        return pcp::Error(pcp::ErrorCode::kTooLarge, std::string("the ") + FormatName(format) + " file is too large");
    }
    const ComApartment apartment;
    if (!apartment.Usable()) {
        return pcp::Error(pcp::ErrorCode::kInternal, "the Windows Imaging Component cannot be started");
    }
    ComReference<IWICImagingFactory> factory;
    HRESULT result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                      reinterpret_cast<void**>(factory.Out()));
    if (FAILED(result)) {
        return Failure(format, "starting", result);
    }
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
    if (FAILED(result = decoder->GetFrame(0, frame.Out())) || FAILED(result = frame->GetSize(&width, &height))) {
        return Failure(format, "reading the first frame", result);
    }
    if (width == 0 || height == 0) {
        return pcp::Error(pcp::ErrorCode::kDamagedPicture,
                          std::string("the ") + FormatName(format) + " picture has no pixels");
    }
    if (std::uint64_t{width} * height > options.maxHeldPixels) {
        return TooLargeToHold(FormatName(format), width, height, options);
    }
    ComReference<IWICFormatConverter> converter;
    if (FAILED(result = factory->CreateFormatConverter(converter.Out())) ||
        FAILED(result = converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                              nullptr, 0.0, WICBitmapPaletteTypeCustom))) {
        return Failure(format, "converting to RGB", result);
    }
    const Orientation orientation = format == InputFormat::kJpeg ? FrameOrientation(frame.Get())
                                                                 : Orientation::kAsStored;

    HeldPicture picture;
    const bool holding = orientation != Orientation::kAsStored;
    if (holding) {
        if (pcp::Error error = picture.Allocate(FormatName(format), width, height, options)) {
            return error;
        }
    } else if (pcp::Error error = sink.Begin(width, height)) {
        return error;
    }
    const std::size_t bgraStride = std::size_t{width} * 4;
    std::vector<std::uint8_t> bgra(bgraStride * kBatchRows);
    std::vector<std::uint8_t> rgb(std::size_t{width} * 3 * kBatchRows);
    for (UINT y = 0; y < height; y += kBatchRows) {
        const UINT rows = std::min<UINT>(kBatchRows, height - y);
        const WICRect area = {0, static_cast<INT>(y), static_cast<INT>(width), static_cast<INT>(rows)};
        if (FAILED(result = converter->CopyPixels(&area, static_cast<UINT>(bgraStride),
                                                  static_cast<UINT>(bgraStride * rows), bgra.data()))) {
            return Failure(format, "decoding", result);
        }
        for (UINT i = 0; i < rows; ++i) {
            BgraOverWhite(bgra.data() + bgraStride * i,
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
