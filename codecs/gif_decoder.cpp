/*
 * Decodes the first frame of a GIF through giflib and hands it to the sink as RGB rows. giflib
 * pulls its bytes from the ByteSource through OnRead, which notes in GifReader when the source
 * ends early, so that Failure can word the error. FindFirstFrame has to run before any row is
 * read: it leaves giflib at the frame's pixels and yields the transparent index, from which
 * MakePalette builds the colours that Colour applies. A plain frame goes out row by row; an
 * interlaced one is decoded whole before the sink hears of it.
 */
#include "codecs/gif_decoder.h"

#include <gif_lib.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "codecs/decoder_messages.h"
#include "codecs/held_picture.h"

namespace pcp::codecs {
namespace {

constexpr int kNoTransparentColour = -1;

// giflib keeps this object's address as its UserData, so it must stay in place while the file is
// open. The destructor closes the file on every return from DecodeGif.
struct GifReader {
    ByteSource* source = nullptr;
    GifFileType* file = nullptr;
    bool cutShort = false;

    ~GifReader() {
        if (file != nullptr) {
            int ignored = 0;
            DGifCloseFile(file, &ignored);
        }
    }
};

// giflib takes a count below size as a failed read. If 255 bytes are asked for and the source ends
// after 100, cutShort is set and 100 returned; a fault of the source itself leaves cutShort alone,
// which keeps the two causes apart.
int OnRead(GifFileType* file, GifByteType* out, int size) {
    auto* reader = static_cast<GifReader*>(file->UserData);
    const std::size_t count = reader->source->Read(out, static_cast<std::size_t>(size));
    if (count < static_cast<std::size_t>(size) && !reader->source->ReadFailed()) {
        reader->cutShort = true;
    }
    return static_cast<int>(count);
}

// The source's state is asked before giflib's code, because giflib reports a system fault and an
// early end alike as a failed read. Only when neither applies does the code decide.
pcp::Error Failure(const GifReader& reader, int code) {
    if (reader.source->ReadFailed()) {
        return pcp::Error(pcp::ErrorCode::kCannotRead, reader.source->DescribeReadFailure());
    }
    if (reader.cutShort) {
        return pcp::Error(pcp::ErrorCode::kDamagedPicture, DecoderText<DecoderMessage::kCutShort>("GIF"));
    }
    if (code == D_GIF_ERR_READ_FAILED) {
        // giflib also says so of a frame whose code size is out of range.
        return pcp::Error(pcp::ErrorCode::kDamagedPicture, DecoderText<DecoderMessage::kDataDamaged>("GIF"));
    }
    if (code == D_GIF_ERR_NOT_ENOUGH_MEM) {
        return pcp::Error(pcp::ErrorCode::kOutOfMemory, DecoderText<DecoderMessage::kNotEnoughMemory>("GIF"));
    }
    const char* reason = GifErrorString(code);
    return pcp::Error(pcp::ErrorCode::kDamagedPicture,
                      DecoderText<DecoderMessage::kCannotDecode>("GIF", reason != nullptr ? reason : "unknown error"));
}

pcp::Error Damaged(std::string message) { return pcp::Error(pcp::ErrorCode::kDamagedPicture, std::move(message)); }

// The colour of every index: the frame's table, else the file's; an index
// beyond the table takes the table's first colour, as ImageMagick gives it.
// The transparent index is white.
using Palette = std::array<std::array<std::uint8_t, 3>, 256>;

// All 256 entries are filled, so any byte is a valid index. In a table of 4 colours, index 7 takes
// Colors[0]; this needs at least one colour, which DecodeGif checks beforehand. White is written
// last, over the table's own colour.
Palette MakePalette(const ColorMapObject& table, int transparentIndex) {
    Palette palette{};
    for (int i = 0; i < 256; ++i) {
        const GifColorType& colour = table.Colors[i < table.ColorCount ? i : 0];
        palette[i] = {colour.Red, colour.Green, colour.Blue};
    }
    if (transparentIndex >= 0 && transparentIndex < 256) {
        palette[transparentIndex] = {255, 255, 255};
    }
    return palette;
}

void Colour(const Palette& palette, const GifPixelType* indices, std::uint32_t width, std::uint8_t* rgb) {
    for (std::uint32_t x = 0; x < width; ++x, rgb += 3) {
        const auto& colour = palette[indices[x]];
        rgb[0] = colour[0];
        rgb[1] = colour[1];
        rgb[2] = colour[2];
    }
}

// Reads records up to the first frame's descriptor; the transparent index of
// the graphic control block before it, if any.
bool FindFirstFrame(GifFileType* file, int& transparentIndex) {
    transparentIndex = kNoTransparentColour;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(file, &type) != GIF_OK) {
            return false;
        }
        if (type == IMAGE_DESC_RECORD_TYPE) {
            return DGifGetImageDesc(file) == GIF_OK;
        }
        // The file ended without a frame. giflib sees no error in that, so the code that Failure
        // will be given is set here.
        if (type == TERMINATE_RECORD_TYPE) {
            file->Error = D_GIF_ERR_NO_IMAG_DSCR;
            return false;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(file, &code, &block) != GIF_OK) {
                return false;
            }
            // block[0] is the length of the data that starts at block + 1; a graphic control block
            // has 4 bytes, so a shorter one is not parsed. Of several before the frame, the last
            // one parsed decides.
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
                GraphicsControlBlock control;
                if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
                    transparentIndex = control.TransparentColor;
                }
            }
            // The rest of the extension has to be read up to its end, where giflib gives a null
            // block; otherwise the next record type would be taken from the middle of it.
            while (block != nullptr) {
                if (DGifGetExtensionNext(file, &block) != GIF_OK) {
                    return false;
                }
            }
        }
    }
}

}  // namespace

pcp::Error DecodeGif(ByteSource& source, const DecodeOptions& options, RowSink& sink) {
    GifReader reader;
    reader.source = &source;
    int code = 0;
    reader.file = DGifOpen(&reader, OnRead, &code);
    if (reader.file == nullptr) {
        return Failure(reader, code);
    }
    int transparentIndex = kNoTransparentColour;
    if (!FindFirstFrame(reader.file, transparentIndex)) {
        return Failure(reader, reader.file->Error);
    }
    const GifImageDesc& frame = reader.file->Image;
    const ColorMapObject* table = frame.ColorMap != nullptr ? frame.ColorMap : reader.file->SColorMap;
    if (table == nullptr || table->ColorCount <= 0) {
        return Damaged(DecoderText<DecoderMessage::kGifNoColourTable>());
    }
    if (frame.Width <= 0 || frame.Height <= 0) {
        return Damaged(DecoderText<DecoderMessage::kGifEmptyFrame>());
    }
    const auto width = static_cast<std::uint32_t>(frame.Width);
    const auto height = static_cast<std::uint32_t>(frame.Height);
    // What is decoded is the frame, whatever the screen it is placed on.
    if (pcp::Error error = CheckPixels("GIF", width, height, options.limits)) {
        return error;
    }
    const Palette palette = MakePalette(*table, transparentIndex);
    std::vector<GifPixelType> indices(width);

    if (frame.Interlace) {
        // The rows arrive in four passes over the frame: held whole as
        // colour indices, a byte a pixel, and coloured as they are handed on.
        std::unique_ptr<std::uint8_t[]> held;
        if (pcp::Error error = AllocateHeld("GIF", std::uint64_t{width} * height, options.limits, held)) {
            return error;
        }
        // For 10 rows the passes bring 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7 and 9.
        // Together they fill each row of held once, which matters because its memory starts unset.
        constexpr std::uint32_t kFirstRow[] = {0, 4, 2, 1};
        constexpr std::uint32_t kRowStep[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass) {
            for (std::uint32_t y = kFirstRow[pass]; y < height; y += kRowStep[pass]) {
                if (DGifGetLine(reader.file, held.get() + std::size_t{width} * y, frame.Width) != GIF_OK) {
                    return Failure(reader, reader.file->Error);
                }
            }
        }
        if (pcp::Error error = sink.Begin(width, height)) {
            return error;
        }
        std::vector<std::uint8_t> rgb(std::size_t{width} * 3);
        for (std::uint32_t y = 0; y < height; ++y) {
            Colour(palette, held.get() + std::size_t{width} * y, width, rgb.data());
            if (pcp::Error error = sink.AddRows(rgb.data(), rgb.size(), 1)) {
                return error;
            }
        }
        return pcp::Error();
    }

    // Here Begin comes before the rows are decoded: when a later row fails, the sink has already
    // been given those above it.
    if (pcp::Error error = sink.Begin(width, height)) {
        return error;
    }
    std::vector<std::uint8_t> rgb(std::size_t{width} * 3);
    for (std::uint32_t y = 0; y < height; ++y) {
        if (DGifGetLine(reader.file, indices.data(), frame.Width) != GIF_OK) {
            return Failure(reader, reader.file->Error);
        }
        Colour(palette, indices.data(), width, rgb.data());
        if (pcp::Error error = sink.AddRows(rgb.data(), rgb.size(), 1)) {
            return error;
        }
    }
    return pcp::Error();
}

}  // namespace pcp::codecs
