#pragma once

#include <paircoded/paircoded.hpp>
#include <string>

#include "message_template.h"

namespace bmp2pcp {

// Every line the converter prints, on standard output: at most one a run.
// {program} is the name it was started by, {infile} and {outfile} the names
// given, {W} and {H} the width and the height its header gives.
enum class Message {
    kSyntax,
    kCannotReadInput,
    kNotBmp,
    kNotVersion3,
    kPlanes,
    kNot24Bit,
    kCompressed,
    kNoPixels,
    kInvalidHeight,
    kTooLarge,
    kNoMemory,
    kFault,
    kCannotCreateOutput,
    kCannotWriteOutput,
};

inline constexpr program_text::MessageTemplate<Message> kMessages[] = {
    {Message::kSyntax, "Syntax: {program} infile.bmp outfile.pcx"},
    {Message::kCannotReadInput, "Error reading input file '{infile}'"},
    {Message::kNotBmp, "Input file '{infile}' is not a .BMP file"},
    {Message::kNotVersion3, "Input file '{infile}'\tis not a version 3 BMP"},
    {Message::kPlanes, "Cannot handle .BMP files with more than 1 plane"},
    {Message::kNot24Bit, "Cannot handle .BMP files that are not 24bit RGB"},
    {Message::kCompressed, "Cannot read compressed .BMP files"},
    {Message::kNoPixels, "Input file '{infile}' has no pixels (width {W}, height {H})"},
    {Message::kInvalidHeight, "Input file '{infile}' has an invalid height of -2147483648 rows"},
    {Message::kTooLarge,
     "Input file '{infile}' is too large ({W} x {H} pixels; at most 268435456 pixels are supported)"},
    {Message::kNoMemory, "Not enough memory for the {W} x {H} pixels of input file '{infile}'"},
    // Whatever the converter does not expect is a fault of its own.
    {Message::kFault,
     "Cannot convert input file '{infile}': please report this fault on the issue tracker of the repository the "
     "program was built from, with the command, this message and, if it may be shared, the input"},
    {Message::kCannotCreateOutput, "Error creating output file '{outfile}'"},
    {Message::kCannotWriteOutput, "Error writing output file '{outfile}'"},
};

static_assert(pcp::kDefaultMaxPixels == 268435456, "the message of a picture too large names the limit");

template <Message kId, typename... Values>
std::string Text(const Values&... values) {
    return program_text::FillMessage<kMessages, kId>(values...);
}

}  // namespace bmp2pcp
