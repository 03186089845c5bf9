/*
 * Parses the viewer's arguments into a Request without touching a file. ParseCommandLine first
 * walks all arguments, collecting names and noting the options seen, and only then settles the
 * action, checks which options go with it and picks the output format. Options may therefore stand
 * before or after the names. With kWrongArguments, problem holds the message and request may be
 * partly filled, so it is complete only with kRun.
 */
#include "pcpview/command_line.h"

#include <cstdlib>

namespace pcpview {

const char kUsage[] =
    "Usage: pcpview [--width N] FILE            show the picture in the terminal (24-bit colour)\n"
    "       pcpview [--scale N] FILE OUT.bmp    write the picture as a 24-bit BMP file\n"
    "       pcpview [--scale N] FILE OUT.png    write the picture as a PNG file\n"
    "       pcpview --info FILE                 describe the file's codes\n"
    "       pcpview --help | --version          show this text or the version\n";

// The ranges 1 to 400 and 1 to 32 are written out here, while the parser takes its limits from
// kMostPreviewColumns and kLargestScale; a change to either constant needs this text changed too.
const char kHelp[] =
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

namespace {

// A decimal number from 1 to `most`, digits alone.
bool ParseCount(const std::string& text, std::uint32_t most, std::uint32_t& count) {
    // Four digits at most cannot overflow strtoul, and digits alone shut out the signs and spaces
    // it would accept. Leading zeros pass: 0040 is read as 40, since the base is fixed at 10.
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
    if (value < 1 || value > most) {
        return false;
    }
    count = static_cast<std::uint32_t>(value);
    return true;
}

// Only the name's letters are folded, so the ending must be given in lower case.
bool EndsInCaseless(const std::string& name, const char* ending) {
    const std::string tail(ending);
    if (name.size() < tail.size()) {
        return false;
    }
    for (std::size_t i = 0; i < tail.size(); ++i) {
        const char c = name[name.size() - tail.size() + i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != tail[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

Parse ParseCommandLine(const std::vector<std::string>& arguments, Request& request, std::string& problem) {
    std::vector<std::string> names;
    bool optionsEnded = false;
    bool info = false;
    bool widthGiven = false;
    bool scaleGiven = false;
    std::string format;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" is standard input, not an option.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            // Everything after "--" lands here too, so a file named --info can be given as --
            // --info.
            names.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            // Returns at once, so later arguments go unchecked; a wrong argument before this one
            // has already ended the parse.
            return Parse::kHelp;
        } else if (argument == "--version") {
            return Parse::kVersion;
        } else if (argument == "--info") {
            info = true;
        } else if (argument == "--width" || argument.rfind("--width=", 0) == 0 || argument == "--scale" ||
                   argument.rfind("--scale=", 0) == 0) {
            // The condition above admits only the two options and their = forms, so the prefix is
            // enough to tell them apart.
            const bool width = argument.rfind("--width", 0) == 0;
            const std::string option = width ? "--width" : "--scale";
            const char* what = width ? "a number of columns" : "a whole number";
            const std::uint32_t most = width ? kMostPreviewColumns : kLargestScale;
            std::string value;
            if (argument == option) {
                if (i + 1 == arguments.size()) {
                    problem = option + " needs " + what;
                    return Parse::kWrongArguments;
                }
                // Takes the next argument whatever it looks like, so --width --info fails as a bad
                // number. The increment also keeps the loop from reading the value again as a
                // name.
                value = arguments[++i];
            } else {
                // Skips the equals sign: --scale is 7 characters long, so the value of --scale=4
                // starts at index 8.
                value = argument.substr(option.size() + 1);
            }
            // A refused value leaves the field as it was; when an option is repeated, the last
            // value stands.
            if (!ParseCount(value, most, width ? request.width : request.scale)) {
                problem = option + " takes " + what + " from 1 to " + std::to_string(most) + ", not '" + value + "'";
                return Parse::kWrongArguments;
            }
            (width ? widthGiven : scaleGiven) = true;
        } else if (argument == "--format" || argument.rfind("--format=", 0) == 0) {
            if (argument == "--format") {
                if (i + 1 == arguments.size()) {
                    problem = "--format needs bmp or png";
                    return Parse::kWrongArguments;
                }
                format = arguments[++i];
            } else {
                format = argument.substr(9);
            }
            // An empty value is refused as well, so after the loop an empty format means that the
            // option was not given.
            if (format != "bmp" && format != "png") {
                problem = "--format takes bmp or png, not '" + format + "'";
                return Parse::kWrongArguments;
            }
        } else {
            problem = "unknown option " + argument;
            return Parse::kWrongArguments;
        }
    }

    if (names.empty()) {
        problem = "no picture file given";
        return Parse::kWrongArguments;
    }
    // Without --info a second name is the output; with it, one name is the limit.
    if (names.size() > 2 || (info && names.size() > 1)) {
        problem = info ? "--info takes one file and writes no output" : "too many files: give FILE, and OUT to write";
        return Parse::kWrongArguments;
    }
    request.input = names[0];
    // A single name without --info leaves request.action as the caller passed it, so the request
    // must come in with kPreview for a preview.
    if (info) {
        request.action = Action::kInfo;
    } else if (names.size() == 2) {
        request.action = Action::kWrite;
        request.output = names[1];
    }
    // This has to wait until the action is settled, because an output name or --info may follow
    // --width.
    if (widthGiven && request.action != Action::kPreview) {
        problem = "--width sets the width of the terminal preview; it does not go with --info or an output file";
        return Parse::kWrongArguments;
    }
    // When both options are given without an output file, the message speaks of --scale alone.
    if ((scaleGiven || !format.empty()) && request.action != Action::kWrite) {
        problem = std::string(scaleGiven ? "--scale enlarges" : "--format chooses the format of") +
                  " a written picture; name an output file OUT.bmp or OUT.png";
        return Parse::kWrongArguments;
    }
    if (!format.empty()) {
        // The option outranks the name: --format png with OUT.bmp sets png.
        request.png = format == "png";
    } else if (request.action == Action::kWrite) {
        // a.PNG sets png and a.bmp leaves it false. Any other ending is refused, as is "-", which
        // has neither.
        request.png = EndsInCaseless(request.output, ".png");
        if (!request.png && !EndsInCaseless(request.output, ".bmp")) {
            problem = "'" + request.output +
                      "': the output's name must end in .bmp (a BMP file) or .png (a PNG file); "
                      "--format bmp or --format png writes any name";
            return Parse::kWrongArguments;
        }
    }
    return Parse::kRun;
}

}  // namespace pcpview
