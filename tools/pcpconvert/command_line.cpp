/*
 * Turns the argument list into a checked Request, or into a one-line reason why it cannot.
 * ParseCommandLine walks the arguments once from left to right, storing options as it meets them
 * and collecting the rest as names. Rules that join several options, and the number of names, are
 * checked after the walk, because options and names may come in any order. Small parsers check the
 * values, and a table drives the options that shape the picture. Nothing is printed here and no
 * file is touched; the caller acts on the result.
 */
#include "pcpconvert/command_line.h"

#include <cstdlib>
#include <string>

#include "pcpconvert/shape_options.h"

namespace pcpconvert {

const char kUsage[] =
    "Usage: pcpconvert [OPTIONS] INPUT OUTPUT\n"
    "       pcpconvert [OPTIONS] -o FOLDER INPUT...\n";

const char kHelp[] =
    "\n"
    "Converts PNG, JPEG, WebP, GIF (first frame) and 24-bit BMP pictures into\n"
    "pair-coded pictures of 100 x 50 pixels and 64 colours. The format is known\n"
    "by a file's content, not its name. INPUT - reads standard input, OUTPUT -\n"
    "writes standard output.\n"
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

namespace {

// The digit test comes first because strtoul would also take a sign or leading spaces. Four digits
// cap the value at 9999, so neither the conversion nor the cast can overflow. "0008" gives 8; "0"
// is refused, but `jobs` has then already been set to 0.
bool ParseJobs(const std::string& text, unsigned& jobs) {
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    jobs = static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10));
    return jobs >= 1;
}

// Eighteen digits at most keep the value below 10^18, which fits 64 bits, so strtoull never has to
// clamp. As in ParseJobs, a refused "0" has already been stored.
bool ParsePixels(const std::string& text, std::uint64_t& pixels) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    pixels = std::strtoull(text.c_str(), nullptr, 10);
    return pixels >= 1;
}

// Matches the exact lower-case words; any other text leaves `palette` as it was.
bool ParsePalette(const std::string& text, pcp::Palette& palette) {
    if (text == "best") {
        palette = pcp::Palette::kBest;
    } else if (text == "reference") {
        palette = pcp::Palette::kReference;
    } else {
        return false;
    }
    return true;
}

// --fit, --gravity, --background and --dither: "--NAME VALUE" or
// "--NAME=VALUE".
struct ShapeOption {
    // The full name with its dashes; its length also tells where the value starts in
    // "--NAME=VALUE".
    const char* name;
    // Worded to follow both "needs" and "takes" in the messages, as in "--dither needs none, full
    // or a level from 0 to 100".
    const char* takes;
    // A plain function pointer, so the lambdas in the table must not capture anything. False makes
    // the whole command line wrong.
    bool (*parse)(const std::string& text, pcp::EncodeOptions& options);
};

// A new row is enough for the parser to know an option and to word its errors; kHelp has its own
// text and must be extended separately.
const ShapeOption kShapeOptions[] = {
    {"--fit", "crop, pad or stretch",
     [](const std::string& text, pcp::EncodeOptions& options) { return ParseFit(text, options.fit); }},
    {"--gravity", "centre, north, northeast, east, southeast, south, southwest, west or northwest",
     [](const std::string& text, pcp::EncodeOptions& options) { return ParseGravity(text, options.gravity); }},
    {"--background", "#RRGGBB or a colour name (black, white, grey, red, green, blue, yellow, cyan, magenta)",
     [](const std::string& text, pcp::EncodeOptions& options) { return ParseColour(text, options.background); }},
    {"--dither", "none, full or a level from 0 to 100",
     [](const std::string& text, pcp::EncodeOptions& options) { return ParseDither(text, options.dither); }},
};

// Finds the row for either spelling. "--fit=pad" matches because it starts with "--fit=", while
// "--fitness" matches nothing. The pointer leads into the static table, so it stays valid; null
// means that the option is unknown.
const ShapeOption* FindShapeOption(const std::string& argument) {
    for (const ShapeOption& option : kShapeOptions) {
        const std::string name = option.name;
        if (argument == name || argument.rfind(name + "=", 0) == 0) {
            return &option;
        }
    }
    return nullptr;
}

}  // namespace

// The first mistake ends the walk, and so does a request for help or the version, so what follows
// them is not checked. `request` may be partly filled unless the result is kRun. When -o, -j or
// --palette is repeated, the last value stands.
Parse ParseCommandLine(const std::vector<std::string>& arguments, Request& request, std::string& problem) {
    std::vector<std::string> names;
    // Set by "--", after which even a name with a leading dash is a name: "-- -a.bmp out.pcp"
    // gives two names.
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" is standard input or output, not an option.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            names.push_back(argument);
            continue;
        }
        // Whatever follows is taken as the value, even if it looks like an option: "-o -q" names a
        // folder "-q". The branches that take it step `i` forward, so that the loop does not read
        // it again.
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            return Parse::kHelp;
        } else if (argument == "--version") {
            return Parse::kVersion;
        } else if (argument == "-q") {
            request.quiet = true;
        } else if (argument == "-v" || argument == "--verbose") {
            request.verbose = true;
        } else if (argument == "-f" || argument == "--force") {
            request.force = true;
        } else if (argument == "-n" || argument == "--no-clobber") {
            request.noClobber = true;
        } else if (argument == "--keep-extension") {
            request.keepExtension = true;
        } else if (argument == "-o") {
            if (!hasValue) {
                problem = "-o needs a folder";
                return Parse::kWrongArguments;
            }
            request.toFolder = true;
            request.folder = arguments[++i];
        } else if (argument == "-j" || argument.rfind("-j", 0) == 0) {
            // "-j8" leaves "8" here, and a bare "-j" leaves nothing and takes the next argument.
            // Anything else that starts with -j lands here too, so "-jobs" is reported as the bad
            // number 'obs'.
            std::string value = argument.substr(2);
            if (value.empty()) {
                if (!hasValue) {
                    problem = "-j needs a number of pictures";
                    return Parse::kWrongArguments;
                }
                value = arguments[++i];
            }
            if (!ParseJobs(value, request.jobs)) {
                problem = "-j takes a number from 1 to 9999, not '" + value + "'";
                return Parse::kWrongArguments;
            }
        } else if (argument == "--palette" || argument.rfind("--palette=", 0) == 0) {
            std::string value;
            if (argument == "--palette") {
                if (!hasValue) {
                    problem = "--palette needs best or reference";
                    return Parse::kWrongArguments;
                }
                value = arguments[++i];
            } else {
                // "--palette=" is 10 characters long. With nothing after it the value is empty,
                // which ParsePalette refuses.
                value = argument.substr(10);
            }
            if (!ParsePalette(value, request.palette)) {
                problem = "--palette takes best or reference, not '" + value + "'";
                return Parse::kWrongArguments;
            }
        } else if (argument == "--max-pixels" || argument.rfind("--max-pixels=", 0) == 0) {
            std::string value;
            if (argument == "--max-pixels") {
                if (!hasValue) {
                    problem = "--max-pixels needs a number of pixels";
                    return Parse::kWrongArguments;
                }
                value = arguments[++i];
            } else {
                // "--max-pixels=" is 13 characters long.
                value = argument.substr(13);
            }
            if (!ParsePixels(value, request.maxPixels)) {
                problem = "--max-pixels takes a number of pixels from 1 up, not '" + value + "'";
                return Parse::kWrongArguments;
            }
        } else if (const ShapeOption* option = FindShapeOption(argument)) {
            // FindShapeOption matched either the bare name or the name and "=", so equal lengths
            // mean that the value is a separate argument.
            const std::size_t nameSize = std::char_traits<char>::length(option->name);
            if (argument.size() == nameSize && !hasValue) {
                problem = std::string(option->name) + " needs " + option->takes;
                return Parse::kWrongArguments;
            }
            // Only the chosen side is evaluated, so `i` moves on only for a separate value. For
            // "--fit=pad" nameSize is 5 and substr(6) gives "pad".
            const std::string value = argument.size() == nameSize ? arguments[++i] : argument.substr(nameSize + 1);
            if (!option->parse(value, request.shape)) {
                problem = std::string(option->name) + " takes " + option->takes + ", not '" + value + "'";
                return Parse::kWrongArguments;
            }
        } else {
            problem = "unknown option " + argument;
            return Parse::kWrongArguments;
        }
    }
    // Checked after the walk so that "-f -n" and "-n -f" are refused alike.
    if (request.force && request.noClobber) {
        problem = "-f replaces what -n keeps: give one of them";
        return Parse::kWrongArguments;
    }
    if (request.keepExtension && !request.toFolder) {
        problem = "--keep-extension names the outputs of -o FOLDER; give OUTPUT's name as it should be";
        return Parse::kWrongArguments;
    }
    // With -o every name is an input, and the output names are made later from the folder and the
    // inputs.
    if (request.toFolder) {
        // An empty argument, as in -o "", passes the test for a missing value above and is caught
        // here.
        if (request.folder.empty()) {
            problem = "-o needs a folder";
            return Parse::kWrongArguments;
        }
        if (names.empty()) {
            problem = "no input given";
            return Parse::kWrongArguments;
        }
        for (const std::string& name : names) {
            if (name == "-") {
                problem = "standard input has no name to make an output name of; give INPUT OUTPUT instead of -o";
                return Parse::kWrongArguments;
            }
        }
        request.inputs = names;
        return Parse::kRun;
    }
    // Without -o the names are exactly INPUT and OUTPUT. Three names, as in "a.png b.png c.pcp",
    // suggest several inputs, so that message points to -o.
    if (names.size() != 2) {
        problem = names.size() < 2 ? "an input and an output are needed"
                                   : "more than one input needs -o FOLDER";
        return Parse::kWrongArguments;
    }
    // Either name may still be "-" here; the converter gives it its meaning.
    request.inputs = {names[0]};
    request.output = names[1];
    return Parse::kRun;
}

}  // namespace pcpconvert
