#include "support/collecting_sink.h"

#include <memory>

#include "codecs/input_file.h"
#include "codecs/picture_decoding.h"

namespace testing_support {
namespace {

pcp::Error Broken(const char* what) { return pcp::Error(pcp::ErrorCode::kInvalidArgument, what); }

pcp::Error Decode(pcp::codecs::ByteSource& source, const pcp::codecs::DecodeOptions& options, PpmImage& picture) {
    CollectingSink sink;
    const pcp::PictureFormat format = pcp::codecs::PeekFormat(source);
    pcp::Error error = pcp::codecs::DecodePicture(format, source, options, sink);
    if (!error && !sink.Complete()) {
        error = Broken("the decoder succeeded without delivering every row");
    }
    picture = sink.Picture();
    return error;
}

}  // namespace

pcp::Error CollectingSink::Begin(std::uint32_t width, std::uint32_t height) {
    if (begun) {
        return Broken("the size was given twice");
    }
    if (width == 0 || height == 0) {
        return Broken("a picture without pixels was begun");
    }
    begun = true;
    picture.width = width;
    picture.height = height;
    return pcp::Error();
}

pcp::Error CollectingSink::AddRows(const std::uint8_t* rgb, std::size_t stride, std::uint32_t rows) {
    if (!begun) {
        return Broken("rows came before the size");
    }
    // rowsAdded never exceeds the height, so this subtraction cannot wrap, while rowsAdded + rows
    // could.
    if (rows > picture.height - rowsAdded) {
        return Broken("more rows came than the size says");
    }
    const std::size_t rowBytes = std::size_t{picture.width} * 3;
    if (stride < rowBytes) {
        return Broken("rows overlap");
    }
    // Only the pixel bytes are kept; a stride beyond rowBytes is skipped.
    for (std::uint32_t y = 0; y < rows; ++y) {
        picture.rgb.insert(picture.rgb.end(), rgb + stride * y, rgb + stride * y + rowBytes);
    }
    rowsAdded += rows;
    return pcp::Error();
}

pcp::Error DecodeFileForTest(const std::string& path, const pcp::codecs::DecodeOptions& options, PpmImage& picture) {
    std::unique_ptr<pcp::codecs::ByteSource> source;
    if (pcp::Error error = pcp::codecs::OpenInput(path, source)) {
        return error;
    }
    return Decode(*source, options, picture);
}

pcp::Error DecodeBytesForTest(const std::uint8_t* data, std::size_t size, const pcp::codecs::DecodeOptions& options,
                              PpmImage& picture) {
    pcp::codecs::ByteSource source(data, size);
    return Decode(source, options, picture);
}

}  // namespace testing_support
