/*
 * Words the errors of picture decoding: two enums name the faults, and a table for each pairs a
 * fault with its text, whose values stand in braces. A decoder picks the fault as a template
 * argument of DecoderText, gives the values as arguments, and puts the string it gets back into a
 * pcp::Error. ReferenceBmpText does the same from the second table. Values are given in the order
 * of the braces, so a text whose braces change places needs its calls changed too.
 */
#pragma once

#include <string>
#include <string_view>

#include "util/message_template.h"

namespace pcp::codecs {

// Every message of the decoders and of the input they read, in one place.
// {format} is the format's name (PNG, JPEG, WebP, GIF, BMP, TIFF, HEIC,
// AVIF), {detail} the decoding library's own words, {system-reason} the
// system's, {n}, {w} and {h} numbers. Messages name no file: the caller
// knows which it gave.
enum class DecoderMessage {
    // Reading the input
    kCannotOpen,
    kIsAFolder,
    kCannotRead,
    kCannotSeek,
    kNoDecoderHere,
    // Faults of any format
    kCutShort,
    kCannotDecode,
    // For damage that the library has no useful words for: the GIF decoder gives it when giflib
    // reports a failed read although the source neither failed nor ended early.
    kDataDamaged,
    kNotEnoughMemory,
    // The limits that follow from the pixels allowed
    kTooManyPixels,
    // The first {n} is the need, the second the limit. With 1000000 pixels allowed the limit is
    // 2000000 bytes, so a HeldPicture of 3 bytes a pixel is refused from 666667 pixels on, well
    // under the pixel limit.
    kTooMuchToHold,
    // BMP
    kBmpHoldsJpeg,
    kBmpHoldsPng,
    kBmpHuffmanOrRunLength24,
    kBmpBitsPerPixel,
    kBmpBitFields,
    kBmpCompression,
    kBmpHeaderSize,
    kBmpRunLengthBits,
    kBmpPlanes,
    kBmpClaimedSize,
    kBmpPixelsInsideHeaders,
    kBmpIndexBeyondPalette,
    kBmpRowsTooLarge,
    // GIF
    kGifNoColourTable,
    kGifEmptyFrame,
    // JPEG
    kJpegTooManyScans,
    // TIFF
    kTiffTooLarge,
    kTiffKindNotDecoded,
    kTiffTooLargeForPipe,
    kTiffNoPixels,
    // WebP
    kWebpFeature,
    kWebpLibraryMismatch,
    // HEIC and AVIF
    kHeifNoPixels,
    kHeifFeature,
    // Goes with ErrorCode::kUnavailable: the file may be sound, and may decode where libheif was
    // built with the codec.
    kHeifNoDecoder,
    // Here libheif's own limits refused the picture; kHeifFileTooLarge is this program's limit on
    // the bytes of the whole file, checked before libheif sees any of them.
    kHeifTooLarge,
    kHeifFileTooLarge,
    // libheif reported success, yet the image has no plane, an empty side, more pixels than the
    // limits were checked for, or rows shorter than its width needs.
    kHeifDecoderGaveNoPixels,
    // The Windows Imaging Component
    kWindowsNoHeif,
    kWindowsNoWebp,
    // The text already holds the 0x, so the last value is the digits alone; the first two are the
    // format and the step that failed.
    kWindowsFailure,
    kWindowsFileTooLarge,
    kWindowsNotEnoughMemory,
    kWindowsNotStarted,
    // A fault of the library itself
    kPixelsPassedOver,
};

// Each enumerator above has one row here, in the same order, so a new fault needs both. The name
// inside the braces does not tell two values apart: kTiffTooLarge has {n} twice, first for the
// bytes needed and then for the most that are used.
inline constexpr MessageTemplate<DecoderMessage> kDecoderMessages[] = {
    {DecoderMessage::kCannotOpen, "cannot open the file: {system-reason}"},
    {DecoderMessage::kIsAFolder, "it is a folder, not a picture"},
    {DecoderMessage::kCannotRead, "cannot read the input: {system-reason}"},
    {DecoderMessage::kCannotSeek, "cannot read the input: it cannot be sought"},
    {DecoderMessage::kNoDecoderHere, "not a picture that can be decoded here ({format})"},

    {DecoderMessage::kCutShort, "the {format} file is cut short"},
    {DecoderMessage::kCannotDecode, "cannot decode the {format} file: {detail}"},
    {DecoderMessage::kDataDamaged, "cannot decode the {format} file: its data is damaged"},
    {DecoderMessage::kNotEnoughMemory, "not enough memory to decode the {format} file"},

    {DecoderMessage::kTooManyPixels, "the {format} picture has too many pixels ({w} x {h}; the limit is {n} pixels)"},
    {DecoderMessage::kTooMuchToHold,
     "the {format} picture needs {n} bytes of memory held at once to be decoded (the limit for one picture is {n} "
     "bytes, 2 for each pixel allowed)"},

    {DecoderMessage::kBmpHoldsJpeg, "the BMP file holds a JPEG picture, a kind of BMP that is not read"},
    {DecoderMessage::kBmpHoldsPng, "the BMP file holds a PNG picture, a kind of BMP that is not read"},
    {DecoderMessage::kBmpHuffmanOrRunLength24,
     "the BMP file uses the OS/2 Huffman or 24-bit run-length coding, a kind of BMP that is not read"},
    {DecoderMessage::kBmpBitsPerPixel, "the BMP file has {n} bits a pixel, a kind of BMP that is not read"},
    {DecoderMessage::kBmpBitFields, "the BMP file has bit fields in {n}-bit pixels, a kind of BMP that is not read"},
    {DecoderMessage::kBmpCompression,
     "the BMP file is compressed in a way ({n}) not known, a kind of BMP that is not read"},
    {DecoderMessage::kBmpHeaderSize, "the BMP file has a header of {n} bytes, a kind of BMP that is not read"},
    {DecoderMessage::kBmpRunLengthBits,
     "cannot decode the BMP file: its run-length coding does not match its {n} bits a pixel"},
    {DecoderMessage::kBmpPlanes, "cannot decode the BMP file: it has {n} planes, not 1"},
    {DecoderMessage::kBmpClaimedSize, "cannot decode the BMP file: it claims {w} x {h} pixels"},
    {DecoderMessage::kBmpPixelsInsideHeaders, "cannot decode the BMP file: its pixels would begin inside its headers"},
    {DecoderMessage::kBmpIndexBeyondPalette, "cannot decode the BMP file: a pixel's colour lies beyond its palette"},
    {DecoderMessage::kBmpRowsTooLarge,
     "the BMP picture is too large ({w} x {h} pixels; rows of at most {n} bytes are read)"},

    {DecoderMessage::kGifNoColourTable, "the GIF file has no colour table"},
    {DecoderMessage::kGifEmptyFrame, "the GIF file has a frame without pixels"},

    {DecoderMessage::kJpegTooManyScans,
     "the JPEG file has more than {n} scans, the most read (encoders write about ten)"},

    {DecoderMessage::kTiffTooLarge,
     "the TIFF picture is too large ({w} x {h} pixels, needing {n} bytes at a time; at most {n} are used)"},
    {DecoderMessage::kTiffKindNotDecoded, "the TIFF file is of a kind that cannot be decoded: {detail}"},
    {DecoderMessage::kTiffTooLargeForPipe, "the TIFF file is larger than {n} bytes, more than is read from a pipe"},
    {DecoderMessage::kTiffNoPixels, "the TIFF file's first page has no pixels"},

    {DecoderMessage::kWebpFeature, "the WebP file uses a feature that cannot be decoded"},
    {DecoderMessage::kWebpLibraryMismatch, "the WebP decoder library does not match its headers"},

    {DecoderMessage::kHeifNoPixels, "the {format} picture has no pixels"},
    {DecoderMessage::kHeifFeature, "the {format} file uses a feature that cannot be decoded: {detail}"},
    {DecoderMessage::kHeifNoDecoder, "this build's libheif has no decoder for {format} pictures"},
    {DecoderMessage::kHeifTooLarge, "the {format} picture is too large for libheif to decode ({detail})"},
    {DecoderMessage::kHeifFileTooLarge, "the {format} file is larger than {n} bytes"},
    {DecoderMessage::kHeifDecoderGaveNoPixels, "cannot decode the {format} file: the decoder gave no pixels"},

    {DecoderMessage::kWindowsNoHeif,
     "{format} pictures cannot be read by the Windows build; convert them to JPEG or PNG first"},
    {DecoderMessage::kWindowsNoWebp,
     "this system has no WebP decoder (Windows offers one as the WebP Image Extensions)"},
    {DecoderMessage::kWindowsFailure,
     "cannot decode the {format} file ({step}, Windows Imaging Component error 0x{hhhhhhhh})"},
    {DecoderMessage::kWindowsFileTooLarge, "the {format} file is too large"},
    {DecoderMessage::kWindowsNotEnoughMemory, "not enough memory to decode the picture"},
    {DecoderMessage::kWindowsNotStarted, "the Windows Imaging Component cannot be started"},

    {DecoderMessage::kPixelsPassedOver,
     "a decoder passed over pixels of a picture whose every pixel is read; please report this fault on the issue "
     "tracker of the repository the program was built from, with the command, this message and, if it may be "
     "shared, the input"},
};

// The limits that follow from the pixels allowed (ErrorDetail::kPixelLimit
// and kHeldBytesLimit): a program whose user sets that number says how.
inline constexpr DecoderMessage kPixelLimitMessages[] = {DecoderMessage::kTooManyPixels,
                                                         DecoderMessage::kTooMuchToHold};

// The fault is named as the template argument and the types of the values are deduced. With
// kTooManyPixels, the values "GIF", "5000", "4000" and "10000000" fill {format}, {w}, {h} and {n}
// in turn: the GIF picture has too many pixels (5000 x 4000; the limit is 10000000 pixels).
template <DecoderMessage kId, typename... Values>
std::string DecoderText(const Values&... values) {
    return FillMessage<kDecoderMessages, kId>(values...);
}

// What the BMP decoder says of a file that bmp2pcp's own reading refuses
// (the front door's BMP entries; bmp2pcp words its own messages from the
// error's detail).
enum class ReferenceBmpMessage {
    kSignature,
    kHeaderSize,
    kPlanes,
    kBitsPerPixel,
    kCompression,
    // A negative height in a BMP file means rows stored from the top, so -5 stands for 5 rows;
    // -2147483648 alone has no positive counterpart in a signed 32-bit number.
    kHeight,
    kNoPixels,
    kTooLarge,
};

// The first six texts have no braces and take no values; kNoPixels takes the width and height, and
// kTooLarge the most that is read after them.
inline constexpr MessageTemplate<ReferenceBmpMessage> kReferenceBmpMessages[] = {
    {ReferenceBmpMessage::kSignature, "not a BMP file: it does not start with BM"},
    {ReferenceBmpMessage::kHeaderSize, "not a version 3 BMP file: its information header is not of 40 bytes"},
    {ReferenceBmpMessage::kPlanes, "the BMP file has more than 1 plane"},
    {ReferenceBmpMessage::kBitsPerPixel, "the BMP file is not of 24-bit RGB"},
    {ReferenceBmpMessage::kCompression, "the BMP file is compressed"},
    {ReferenceBmpMessage::kHeight, "the BMP file has an invalid height of -2147483648 rows"},
    {ReferenceBmpMessage::kNoPixels, "the BMP picture has no pixels ({w} x {h})"},
    {ReferenceBmpMessage::kTooLarge, "the BMP picture is too large ({w} x {h} pixels; at most {n} are read)"},
};

template <ReferenceBmpMessage kId, typename... Values>
std::string ReferenceBmpText(const Values&... values) {
    return FillMessage<kReferenceBmpMessages, kId>(values...);
}

}  // namespace pcp::codecs
