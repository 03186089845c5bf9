#pragma once

#include <paircoded/paircoded.hpp>
#include <string>
#include <string_view>

#include "message_template.h"

namespace pcpconvert {

// Every line the converter prints on its own, all on standard error: the
// usage, wrong arguments, what becomes of each picture, the notes, the
// summary and the progress line. {input}, {output} and {folder} are names
// as given (escaped), {a}, {b} and {names} such names ("a, b and c"),
// {value} an argument as given, {system-reason} the system's words for an
// error, {format} a format's name, {n} a number, {time} a duration.
// {reading-fault}, {pixel-limit}, {file-reading-fault}, {output-fault} and
// {output-name-fault} are the library's words: what reading and encoding a
// picture, the limits of its pixels, reading a file and the output writer
// say.
enum class Message {
    kUsage,
    kTryHelp,
    // Wrong arguments
    kUnknownOption,
    kFolderNeeded,
    kNoInput,
    kInputAndOutputNeeded,
    kInputsNeedFolder,
    kStandardInputToFolder,
    kForceAndNoClobber,
    kKeepExtensionWithoutFolder,
    kJobsNeedValue,
    kJobsValue,
    kPaletteNeedsValue,
    kPaletteValue,
    kMaxPixelsNeedsValue,
    kMaxPixelsValue,
    kFitNeedsValue,
    kFitValue,
    kGravityNeedsValue,
    kGravityValue,
    kBackgroundNeedsValue,
    kBackgroundValue,
    kDitherNeedsValue,
    kDitherValue,
    // The folder of -o
    kNotAFolder,
    kCannotMakeFolder,
    // Each picture
    kReadingFault,
    kPixelLimit,
    kNoMemory,
    kWouldReplaceInput,
    kOutputIsAPicture,
    kOutputIsAnAvifPicture,
    kOutputIsNotAPicture,
    kOutputUnreadable,
    kTwoShareAnOutput,
    kTwoShareAnOutputByExtension,
    kSomeShareAnOutput,
    kSomeShareAnOutputByExtension,
    kCannotWriteStandardOutput,
    kOutputFault,
    kOutputNameFault,
    // Notes
    kGivenTwice,
    kSameFile,
    // -v
    kConverted,
    kSkipped,
    // A run of several pictures
    kSummary,
    kProgress,
    kProgressStarting,
};

inline constexpr program_text::MessageTemplate<Message> kMessages[] = {
    {Message::kUsage,
     "Usage: pcpconvert [OPTIONS] INPUT OUTPUT\n"
     "       pcpconvert [OPTIONS] -o FOLDER INPUT..."},
    {Message::kTryHelp, "Try 'pcpconvert --help' for more."},

    // Wrong arguments: the usage and the line above follow.
    {Message::kUnknownOption, "pcpconvert: unknown option {value}"},
    {Message::kFolderNeeded, "pcpconvert: -o needs a folder"},
    {Message::kNoInput, "pcpconvert: no input given"},
    {Message::kInputAndOutputNeeded, "pcpconvert: an input and an output are needed"},
    {Message::kInputsNeedFolder, "pcpconvert: more than one input needs -o FOLDER"},
    {Message::kStandardInputToFolder,
     "pcpconvert: standard input has no name to make an output name of; give INPUT OUTPUT instead of -o"},
    {Message::kForceAndNoClobber, "pcpconvert: -f replaces what -n keeps: give one of them"},
    {Message::kKeepExtensionWithoutFolder,
     "pcpconvert: --keep-extension names the outputs of -o FOLDER; give OUTPUT's name as it should be"},
    {Message::kJobsNeedValue, "pcpconvert: -j needs a number of pictures"},
    {Message::kJobsValue, "pcpconvert: -j takes a number from 1 to 9999, not '{value}'"},
    {Message::kPaletteNeedsValue, "pcpconvert: --palette needs best or reference"},
    {Message::kPaletteValue, "pcpconvert: --palette takes best or reference, not '{value}'"},
    {Message::kMaxPixelsNeedsValue, "pcpconvert: --max-pixels needs a number of pixels"},
    {Message::kMaxPixelsValue, "pcpconvert: --max-pixels takes a number of pixels from 1 up, not '{value}'"},
    {Message::kFitNeedsValue, "pcpconvert: --fit needs crop, pad or stretch"},
    {Message::kFitValue, "pcpconvert: --fit takes crop, pad or stretch, not '{value}'"},
    {Message::kGravityNeedsValue,
     "pcpconvert: --gravity needs centre, north, northeast, east, southeast, south, southwest, west or northwest"},
    {Message::kGravityValue,
     "pcpconvert: --gravity takes centre, north, northeast, east, southeast, south, southwest, west or northwest, "
     "not '{value}'"},
    {Message::kBackgroundNeedsValue,
     "pcpconvert: --background needs #RRGGBB or a colour name (black, white, grey, red, green, blue, yellow, cyan, "
     "magenta)"},
    {Message::kBackgroundValue,
     "pcpconvert: --background takes #RRGGBB or a colour name (black, white, grey, red, green, blue, yellow, cyan, "
     "magenta), not '{value}'"},
    {Message::kDitherNeedsValue, "pcpconvert: --dither needs none, full or a level from 0 to 100"},
    {Message::kDitherValue, "pcpconvert: --dither takes none, full or a level from 0 to 100, not '{value}'"},

    // The folder of -o: nothing is converted.
    {Message::kNotAFolder, "pcpconvert: {folder}: it is not a folder"},
    {Message::kCannotMakeFolder, "pcpconvert: {folder}: cannot make the folder: {system-reason}"},

    // Each picture that is not converted: the others still are.
    {Message::kReadingFault, "pcpconvert: {input}: {reading-fault}"},
    {Message::kPixelLimit, "pcpconvert: {input}: {pixel-limit}; --max-pixels N raises it"},
    {Message::kNoMemory, "pcpconvert: {input}: not enough memory"},
    {Message::kWouldReplaceInput,
     "pcpconvert: {output} would replace the input {input}; an input is never replaced, not even with -f"},
    {Message::kOutputIsAPicture,
     "pcpconvert: {output} is a {format} picture, not a pair-coded picture; use -f to replace it"},
    {Message::kOutputIsAnAvifPicture,
     "pcpconvert: {output} is an AVIF picture, not a pair-coded picture; use -f to replace it"},
    {Message::kOutputIsNotAPicture, "pcpconvert: {output} is not a pair-coded picture; use -f to replace it"},
    {Message::kOutputUnreadable,
     "pcpconvert: {output} cannot be read to tell what it is ({file-reading-fault}); use -f to replace it"},
    {Message::kTwoShareAnOutput, "pcpconvert: {a} and {b} would both be written to {output}; neither is converted"},
    {Message::kTwoShareAnOutputByExtension,
     "pcpconvert: {a} and {b} would both be written to {output}; neither is converted (--keep-extension names "
     "them apart)"},
    {Message::kSomeShareAnOutput,
     "pcpconvert: {names} would all be written to {output}; none of them is converted"},
    {Message::kSomeShareAnOutputByExtension,
     "pcpconvert: {names} would all be written to {output}; none of them is converted (--keep-extension names "
     "them apart)"},
    {Message::kCannotWriteStandardOutput, "pcpconvert: cannot write to standard output"},
    {Message::kOutputFault, "pcpconvert: {output}: {output-fault}"},
    {Message::kOutputNameFault, "pcpconvert: {output-name-fault}"},

    // Notes: the exit status stays as it is.
    {Message::kGivenTwice, "pcpconvert: {input} is given more than once; it is converted once"},
    {Message::kSameFile, "pcpconvert: {names} are the same file; it is converted once"},

    // With -v, for each picture.
    {Message::kConverted, "{input} -> {output}"},
    {Message::kSkipped, "{input}: skipped, {output} exists"},

    // A run of more than one picture: the last line, and on a terminal the
    // line kept up to date meanwhile.
    {Message::kSummary, "pcpconvert: {n} converted, {n} skipped, {n} failed in {time}"},
    {Message::kProgress, "{n} / {n} pictures, {rate} a second, {time} left"},
    {Message::kProgressStarting, "{n} / {n} pictures"},
};

template <Message kId, typename... Values>
std::string Text(const Values&... values) {
    return program_text::FillMessage<kMessages, kId>(values...);
}

// What --help prints after the usage.
inline constexpr char kHelp[] =
    "\n"
    "Converts PNG, JPEG, WebP, GIF, BMP, TIFF, HEIC and AVIF pictures (HEIC and\n"
    "AVIF not on Windows; of an animation or a TIFF file, the first frame or page)\n"
    "into pair-coded pictures of 100 x 50 pixels and 64 colours. The format is\n"
    "known by a file's content, not its name. INPUT - reads standard input,\n"
    "OUTPUT - writes standard output.\n"
    "\n"
    "  -o FOLDER          write each INPUT as FOLDER/NAME.pcp (NAME without its\n"
    "                     extension); FOLDER is made when missing\n"
    "  --keep-extension   with -o, keep the extension: FOLDER/NAME.EXT.pcp\n"
    "  -f, --force        replace an existing OUTPUT that is not a pair-coded\n"
    "                     picture (an input is never replaced)\n"
    "  -n, --no-clobber   skip each picture whose OUTPUT already exists\n"
    "  --palette METHOD   best (the default) or reference: with --fit stretch,\n"
    "                     for the same pixels exactly the bytes that bmp2pcp\n"
    "                     writes\n"
    "  --fit HOW          crop (the default): fill the picture and keep the\n"
    "                     shape, cutting what does not fit; pad: the whole\n"
    "                     picture in its shape, with bands beside it; stretch:\n"
    "                     the whole picture squeezed or widened to 2:1\n"
    "  --gravity WHERE    the part that crop keeps, and where pad puts the\n"
    "                     picture: centre (the default), north, northeast,\n"
    "                     east, southeast, south, southwest, west, northwest\n"
    "  --background COLOUR\n"
    "                     pad's bands: #RRGGBB or black (the default), white,\n"
    "                     grey, red, green, blue, yellow, cyan, magenta\n"
    "  --dither LEVEL     the best method's diffusion: none (sharpest), full\n"
    "                     (smoothest gradients) or 0 to 100 (default 25)\n"
    "  -j N               convert N pictures at once (default: one per core)\n"
    "  --max-pixels N     refuse pictures of more than N pixels (default 268435456,\n"
    "                     16384 x 16384); one picture may hold 2 bytes for each\n"
    "                     of them in memory while it is decoded\n"
    "  -v, --verbose      one line per picture: INPUT -> OUTPUT, or why skipped\n"
    "  -q                 no progress line and no summary\n"
    "  -h, --help         show this text\n"
    "  --version          show the version\n"
    "\n"
    "An existing OUTPUT is replaced only when it is a pair-coded picture or empty\n"
    "(or with -f); inputs that would be written to the same OUTPUT are all\n"
    "refused. Messages go to standard error as 'pcpconvert: NAME: reason', with\n"
    "control characters in names shown as \\n, \\t, \\x1b and the like; a run of\n"
    "several pictures ends with a summary line there. Exit status: 0 every\n"
    "picture converted or skipped; 1 any picture failed or was refused (the\n"
    "others are still converted; a failed one leaves no output); 2 wrong\n"
    "arguments.\n";

// "0.4 s", "2 min 03 s", "1 h 05 min": how long a run took.
std::string RunDuration(double seconds);
// "2:03": how long a run has yet to go.
std::string TimeLeft(double seconds);

}  // namespace pcpconvert
