/*
 * Turns the argument list into a checked Request, or into one line that says what is wrong.
 * ParseCommandLine walks the arguments once from left to right, filling the request as it goes and
 * setting the names of inputs and outputs aside. Values go through small parsers that return false
 * for what they refuse, and the options that shape the picture share a table instead of having a
 * branch each. Rules that concern several options at once wait until the walk is over, so the
 * order of the options does not matter to them.
 */
#include "pcpconvert/command_line.h"

#include <cstdlib>
#include <string>

#include "pcpconvert/messages.h"
#include "pcpconvert/shape_options.h"

namespace pcpconvert {

namespace {

// Four digits at most keep the value within 9999, so strtoul cannot overflow: "0012" gives 12,
// while "12345" and "-1" are refused. "0" is refused too, but only after jobs has been set to 0.
bool ParseJobs(const std::string& text, unsigned& jobs) {
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    jobs = static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10));
    return jobs >= 1;
}

// Eighteen digits reach 999999999999999999 at most, which fits in 64 bits, so strtoull cannot
// overflow. As in ParseJobs, a zero is stored before it is refused.
bool ParsePixels(const std::string& text, std::uint64_t& pixels) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    pixels = std::strtoull(text.c_str(), nullptr, 10);
    return pixels >= 1;
}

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
    const char* name;
    // Builds the message for an option given last with no value; takesValue builds the one for a
    // value that parse refused.
    std::string (*needsValue)();
    std::string (*takesValue)(const std::string& value);
    bool (*parse)(const std::string& text, pcp::EncodeOptions& options);
};

// The lambdas capture nothing, so they convert to plain function pointers; each hands its parser
// the one field it may set.
const ShapeOption kShapeOptions[] = {
    {"--fit", Text<Message::kFitNeedsValue>, Text<Message::kFitValue, std::string>,
     [](const std::string& text, pcp::EncodeOptions& options) { return ParseFit(text, options.fit); }},
    {"--gravity", Text<Message::kGravityNeedsValue>, Text<Message::kGravityValue, std::string>,
     [](const std::string& text, pcp::EncodeOptions& options) { return ParseGravity(text, options.gravity); }},
    {"--background", Text<Message::kBackgroundNeedsValue>, Text<Message::kBackgroundValue, std::string>,
     [](const std::string& text, pcp::EncodeOptions& options) { return ParseColour(text, options.background); }},
    {"--dither", Text<Message::kDitherNeedsValue>, Text<Message::kDitherValue, std::string>,
     [](const std::string& text, pcp::EncodeOptions& options) { return ParseDither(text, options.dither); }},
};

// Asks for the whole name, or the name followed by '=': "--fit" and "--fit=pad" find the entry,
// "--fitting" finds none.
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

Parse ParseCommandLine(const std::vector<std::string>& arguments, Request& request, std::string& problem) {
    std::vector<std::string> names;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" is standard input or output, not an option.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            names.push_back(argument);
            continue;
        }
        // Whether another argument follows to serve as a value. It is taken whatever it looks
        // like: "-o -v" names a folder "-v".
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            // Returns at once: what follows is not looked at, while a mistake before it has
            // already been reported.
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
                problem = Text<Message::kFolderNeeded>();
                return Parse::kWrongArguments;
            }
            request.toFolder = true;
            request.folder = arguments[++i];
        } else if (argument == "-j" || argument.rfind("-j", 0) == 0) {
            // "-j4" leaves "4" here; a bare "-j" leaves nothing and takes the next argument.
            // Whatever starts with -j comes this way, so "-jx" is refused as a wrong number, not
            // as an unknown option.
            std::string value = argument.substr(2);
            if (value.empty()) {
                if (!hasValue) {
                    problem = Text<Message::kJobsNeedValue>();
                    return Parse::kWrongArguments;
                }
                value = arguments[++i];
            }
            if (!ParseJobs(value, request.jobs)) {
                problem = Text<Message::kJobsValue>(value);
                return Parse::kWrongArguments;
            }
        } else if (argument == "--palette" || argument.rfind("--palette=", 0) == 0) {
            std::string value;
            if (argument == "--palette") {
                if (!hasValue) {
                    problem = Text<Message::kPaletteNeedsValue>();
                    return Parse::kWrongArguments;
                }
                value = arguments[++i];
            } else {
                // "--palette=" has 10 characters; with nothing behind it the value is empty and
                // ParsePalette refuses it.
                value = argument.substr(10);
            }
            if (!ParsePalette(value, request.palette)) {
                problem = Text<Message::kPaletteValue>(value);
                return Parse::kWrongArguments;
            }
        } else if (argument == "--max-pixels" || argument.rfind("--max-pixels=", 0) == 0) {
            std::string value;
            if (argument == "--max-pixels") {
                if (!hasValue) {
                    problem = Text<Message::kMaxPixelsNeedsValue>();
                    return Parse::kWrongArguments;
                }
                value = arguments[++i];
            } else {
                value = argument.substr(13);
            }
            if (!ParsePixels(value, request.maxPixels)) {
                problem = Text<Message::kMaxPixelsValue>(value);
                return Parse::kWrongArguments;
            }
        } else if (const ShapeOption* option = FindShapeOption(argument)) {
            const std::size_t nameSize = std::char_traits<char>::length(option->name);
            if (argument.size() == nameSize && !hasValue) {
                problem = option->needsValue();
                return Parse::kWrongArguments;
            }
            // For "--fit=pad" the name has 5 characters and the value starts at 6. FindShapeOption
            // has made sure that a longer argument has '=' right after the name. The index moves
            // on only when the value is an argument of its own.
            const std::string value = argument.size() == nameSize ? arguments[++i] : argument.substr(nameSize + 1);
            if (!option->parse(value, request.shape)) {
                problem = option->takesValue(value);
                return Parse::kWrongArguments;
            }
        } else {
            problem = Text<Message::kUnknownOption>(argument);
            return Parse::kWrongArguments;
        }
    }
    if (request.force && request.noClobber) {
        problem = Text<Message::kForceAndNoClobber>();
        return Parse::kWrongArguments;
    }
    if (request.keepExtension && !request.toFolder) {
        problem = Text<Message::kKeepExtensionWithoutFolder>();
        return Parse::kWrongArguments;
    }
    if (request.toFolder) {
        // An empty argument after -o sets toFolder as well, which is why the flag and the name are
        // checked apart.
        if (request.folder.empty()) {
            problem = Text<Message::kFolderNeeded>();
            return Parse::kWrongArguments;
        }
        if (names.empty()) {
            problem = Text<Message::kNoInput>();
            return Parse::kWrongArguments;
        }
        for (const std::string& name : names) {
            if (name == "-") {
                problem = Text<Message::kStandardInputToFolder>();
                return Parse::kWrongArguments;
            }
        }
        request.inputs = names;
        return Parse::kRun;
    }
    if (names.size() != 2) {
        // One name or none lacks an input or output; three or more can only be meant for a folder.
        problem = names.size() < 2 ? Text<Message::kInputAndOutputNeeded>() : Text<Message::kInputsNeedFolder>();
        return Parse::kWrongArguments;
    }
    request.inputs = {names[0]};
    request.output = names[1];
    return Parse::kRun;
}

}  // namespace pcpconvert
