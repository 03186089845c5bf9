/*
 * Puts a refused BMP into words and finds the place in the file to blame. Both functions switch on
 * the same refusal code: one builds the message from the picture's sizes and the optional file
 * name, the other gives the offset of the header field concerned. Neither keeps state, so each can
 * be called alone.
 */
#include <cstdarg>
#include <cstdio>

#include "driver/bmp_format.h"
#include "driver/bmp_reader.h"

namespace pcp {
namespace {

// The buffer cuts a text beyond 255 characters, so only short texts with numbers go through here.
// A file name is joined as a string outside, which keeps a long one whole and a % in it literal.
std::string Format(const char* format, ...) {
    char text[256];
    va_list values;
    va_start(values, format);
    std::vsnprintf(text, sizeof text, format, values);
    va_end(values);
    return text;
}

}  // namespace

std::string DescribeBmpRefusal(const BmpReadResult& result, const char* inputName) {
    // The converter's messages name the file; held in memory it has no name.
    const bool named = inputName != nullptr;
    const std::string subject = named ? "Input file '" + std::string(inputName) + "'" : std::string("The input");
    const std::string object = named ? "input file '" + std::string(inputName) + "'" : std::string("the input");
    switch (result.refusal) {
        case BmpRefusal::kNone:
            return std::string();
        case BmpRefusal::kNotBmp:
            return subject + " is not a .BMP file";
        case BmpRefusal::kNotVersion3:
            return subject + (named ? "\t" : " ") + "is not a version 3 BMP";
        case BmpRefusal::kNotOnePlane:
            return "Cannot handle .BMP files with more than 1 plane";
        case BmpRefusal::kNot24Bit:
            return "Cannot handle .BMP files that are not 24bit RGB";
        case BmpRefusal::kCompressed:
            return "Cannot read compressed .BMP files";
        case BmpRefusal::kNoPixels:
            return subject + Format(" has no pixels (width %u, height %u)", result.width, result.height);
        // -2147483648 is the one 32-bit height whose row count does not fit a signed 32-bit
        // number, so the message spells it out and does not use result.height.
        case BmpRefusal::kInvalidHeight:
            return subject + " has an invalid height of -2147483648 rows";
        case BmpRefusal::kTooLarge:
            return subject + Format(" is too large (%u x %u pixels; at most %u pixels are supported)", result.width,
                                    result.height, kMaxBmpPixels);
        case BmpRefusal::kOutOfMemory:
            return Format("Not enough memory for the %u x %u pixels of ", result.width, result.height) + object;
    }
    // Reached only by a value without a case above; with no default label a compiler can warn
    // about an unhandled refusal.
    return subject + " cannot be read";
}

std::size_t BmpRefusalOffset(BmpRefusal refusal) {
    using namespace bmp_format;
    switch (refusal) {
        case BmpRefusal::kNone:
        case BmpRefusal::kNotBmp:
            return kSignatureOffset;
        case BmpRefusal::kNotVersion3:
            return kInfoSizeOffset;
        case BmpRefusal::kNotOnePlane:
            return kPlanesOffset;
        case BmpRefusal::kNot24Bit:
            return kBitsPerPixelOffset;
        case BmpRefusal::kCompressed:
            return kCompressionOffset;
        case BmpRefusal::kInvalidHeight:
            return kHeightOffset;
        // Width and height lead to these together, so the first of the two fields stands for both.
        case BmpRefusal::kNoPixels:
        case BmpRefusal::kTooLarge:
        case BmpRefusal::kOutOfMemory:
            return kWidthOffset;
    }
    return kSignatureOffset;
}

}  // namespace pcp
