#include "pcpconvert/command_line.h"

#include <cstdlib>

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
    "                     extension)\n"
    "  --palette METHOD   best (the default) or reference: for the same pixels,\n"
    "                     exactly the bytes that bmp2pcp writes\n"
    "  -j N               convert N pictures at once (default: one per core)\n"
    "  --max-pixels N     refuse pictures of more than N pixels (default 268435456,\n"
    "                     16384 x 16384); one picture may hold 2 bytes for each\n"
    "                     of them in memory while it is decoded\n"
    "  -q                 no progress line\n"
    "  -h, --help         show this text\n"
    "  --version          show the version\n"
    "\n"
    "Messages go to standard error as 'pcpconvert: NAME: reason'. Exit status:\n"
    "0 every picture converted; 1 any picture failed (the others are still\n"
    "converted; a failed one leaves no output); 2 wrong arguments.\n";

namespace {

bool ParseJobs(const std::string& text, unsigned& jobs) {
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    jobs = static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10));
    return jobs >= 1;
}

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
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            return Parse::kHelp;
        } else if (argument == "--version") {
            return Parse::kVersion;
        } else if (argument == "-q") {
            request.quiet = true;
        } else if (argument == "-o") {
            if (!hasValue) {
                problem = "-o needs a folder";
                return Parse::kWrongArguments;
            }
            request.toFolder = true;
            request.folder = arguments[++i];
        } else if (argument == "-j" || argument.rfind("-j", 0) == 0) {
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
                value = argument.substr(13);
            }
            if (!ParsePixels(value, request.maxPixels)) {
                problem = "--max-pixels takes a number of pixels from 1 up, not '" + value + "'";
                return Parse::kWrongArguments;
            }
        } else {
            problem = "unknown option " + argument;
            return Parse::kWrongArguments;
        }
    }
    if (request.toFolder) {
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
    if (names.size() != 2) {
        problem = names.size() < 2 ? "an input and an output are needed"
                                   : "more than one input needs -o FOLDER";
        return Parse::kWrongArguments;
    }
    request.inputs = {names[0]};
    request.output = names[1];
    return Parse::kRun;
}

}  // namespace pcpconvert
