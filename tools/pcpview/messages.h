/*
 * Holds the viewer's message texts in one table, looked up by an enumerator, together with the
 * longer help text. Code elsewhere names a message and passes its values to the Text template,
 * which fills the placeholders of the matching row. The id is a template argument, so the message
 * must be fixed at compile time. Checks beside the table tie hand-written limits and wording to
 * the library's own, so a mismatch stops the build.
 */
#pragma once

#include <paircoded/paircoded.hpp>
#include <string>
#include <string_view>

#include "message_template.h"

namespace pcpview {

// Every line the viewer prints on its own, all on standard error: {file}
// and {out} are names as given (escaped), {value} an argument as given, {n}
// a number. {file-reading-fault}, {picture-fault}, {output-fault} and
// {output-name-fault} are the library's words: what reading a file, the
// checks of a pair-coded picture and the output writer say.
enum class Message {
    kUsage,
    kTryHelp,
    kNoFile,
    kTooManyFiles,
    // Takes the place of kTooManyFiles whenever --info is among the arguments.
    kInfoTakesOneFile,
    kUnknownOption,
    // The NeedsValue messages are for an option that is the last argument. An empty value, as in
    // "--width=", gets the message that quotes the value instead.
    kWidthNeedsValue,
    kWidthValue,
    kScaleNeedsValue,
    kScaleValue,
    kFormatNeedsValue,
    kFormatValue,
    kWidthWithoutPreview,
    kScaleWithoutOutput,
    // Used only when --scale is absent, since that option's message comes first.
    kFormatWithoutOutput,
    // Applies only when no --format was given, as the name then has to decide the format.
    kOutputNameEnding,
    kFileReadingFault,
    kStandardInputUnreadable,
    kPictureFault,
    kOutputFault,
    kOutputNameFault,
    kFormatFault,
    kCannotWriteStandardOutput,
    kNoColourConsole,
};

// A new message needs an enumerator above and a row here. The table is itself a template argument
// of FillMessage, so it must keep static storage and cannot become a local variable. Adjacent
// string pieces join without a gap, so a text split over several lines needs its own space at the
// break. The rows hold no final line break, unlike the help text.
inline constexpr program_text::MessageTemplate<Message> kMessages[] = {
    {Message::kUsage,
     "Usage: pcpview [--width N] FILE            show the picture in the terminal (24-bit colour)\n"
     "       pcpview [--scale N] FILE OUT.bmp    write the picture as a 24-bit BMP file\n"
     "       pcpview [--scale N] FILE OUT.png    write the picture as a PNG file\n"
     "       pcpview --info FILE                 describe the file's codes\n"
     "       pcpview --help | --version          show this text or the version"},
    {Message::kTryHelp, "Try 'pcpview --help' for more."},

    // Wrong arguments: the usage and the line above follow.
    {Message::kNoFile, "pcpview: no picture file given"},
    {Message::kTooManyFiles, "pcpview: too many files: give FILE, and OUT to write"},
    {Message::kInfoTakesOneFile, "pcpview: --info takes one file and writes no output"},
    {Message::kUnknownOption, "pcpview: unknown option {value}"},
    {Message::kWidthNeedsValue, "pcpview: --width needs a number of columns"},
    {Message::kWidthValue, "pcpview: --width takes a number of columns from 1 to 400, not '{value}'"},
    {Message::kScaleNeedsValue, "pcpview: --scale needs a whole number"},
    {Message::kScaleValue, "pcpview: --scale takes a whole number from 1 to 32, not '{value}'"},
    {Message::kFormatNeedsValue, "pcpview: --format needs bmp or png"},
    {Message::kFormatValue, "pcpview: --format takes bmp or png, not '{value}'"},
    {Message::kWidthWithoutPreview,
     "pcpview: --width sets the width of the terminal preview; it does not go with --info or an output file"},
    {Message::kScaleWithoutOutput,
     "pcpview: --scale enlarges a written picture; name an output file OUT.bmp or OUT.png"},
    {Message::kFormatWithoutOutput,
     "pcpview: --format chooses the format of a written picture; name an output file OUT.bmp or OUT.png"},
    {Message::kOutputNameEnding,
     "pcpview: '{out}': the output's name must end in .bmp (a BMP file) or .png (a PNG file); --format bmp or "
     "--format png writes any name"},

    // Reading and checking the file.
    {Message::kFileReadingFault, "pcpview: {file}: {file-reading-fault}"},
    {Message::kStandardInputUnreadable, "pcpview: standard input: cannot read the input: {system-reason}"},
    {Message::kPictureFault, "pcpview: {file}: offset {n}: {picture-fault}"},

    // Writing.
    {Message::kOutputFault, "pcpview: {out}: {output-fault}"},
    {Message::kOutputNameFault, "pcpview: {output-name-fault}"},
    {Message::kFormatFault,
     "pcpview: {out}: the picture cannot be written in that format; please report this fault on the issue tracker "
     "of the repository the program was built from, with the command, this message and, if it may be shared, the "
     "input"},
    {Message::kCannotWriteStandardOutput, "pcpview: cannot write to standard output"},
    {Message::kNoColourConsole,
     "pcpview: this console cannot show colour escape sequences; write a BMP file instead: pcpview FILE OUT.bmp"},
};

// The numbers 400 and 32 are typed out in the rows for kWidthValue and kScaleValue and again in
// the help text. The parser takes its limits from these same library constants, so without this
// check a changed limit would leave the texts naming the old one. When it fails, change the rows,
// the help and the numbers here together.
static_assert(pcp::kMaxPreviewColumns == 400 && pcp::kMaxImageFileScale == 32,
              "the messages of --width and --scale name their largest values");
// The request to report the fault repeats the library's wording, and the row must end with exactly
// that text. What stands before it, the program's name and the reason, can be changed freely.
static_assert(std::string_view(program_text::TemplateText(kMessages, Message::kFormatFault))
                  .ends_with(pcp::kReportThisFault));

// Values are passed by position, without the placeholders' names. For example, kScaleValue with 40
// gives "pcpview: --scale takes a whole number from 1 to 32, not '40'". File names are to be
// escaped by the caller, as the parser does with ShownName for kOutputNameEnding.
template <Message kId, typename... Values>
std::string Text(const Values&... values) {
    return program_text::FillMessage<kMessages, kId>(values...);
}

// What --help prints after the usage.
inline constexpr char kHelp[] =
    "\n"
    "FILE is a pair-coded picture of 100 x 50 pixels, or - for standard input;\n"
    "it is checked in full before anything is shown or written.\n"
    "\n"
    "  --width N    show the picture N characters wide (1 to 400), as many lines\n"
    "               as keep its shape; without it the picture is 100 characters\n"
    "               by 25 lines, made smaller to fit a smaller terminal\n"
    "  --scale N    write the picture enlarged N times (1 to 32), every pixel a\n"
    "               square of N x N pixels\n"
    "  --format F   write OUT as F, bmp or png, whatever its name; without it\n"
    "               OUT must end in .bmp or .png (in any case)\n"
    "  --info       describe the file's codes instead of showing it\n"
    "  -h, --help   show this text\n"
    "  --version    show the version\n"
    "\n"
    "Messages go to standard error. Exit status: 0 success; 1 an unreadable or\n"
    "faulty file, an output that cannot be written, or a console that cannot\n"
    "show the preview; 2 wrong arguments.\n";

}  // namespace pcpview
