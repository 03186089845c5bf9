/*
 * Turns the viewer's arguments into a request, or into the one message that says why they cannot
 * be used. A first pass reads options and collects file names in any order; only then are the
 * action chosen from the names and --info, and the options checked against that action. The order
 * matters, because --width or --scale may come before the names that decide whether it applies.
 * The request must arrive with its default values, since preview is the action left when nothing
 * changes it.
 */
#include "pcpview/command_line.h"

#include <cstdlib>

#include "pcpview/messages.h"
#include "shown_name.h"

namespace pcpview {

namespace {

// A decimal number from 1 to `most`, digits alone.
bool ParseCount(const std::string& text, std::uint32_t most, std::uint32_t& count) {
    // At most four digits keeps the conversion far from overflow. Leading zeros count towards the
    // length: 0032 is read as 32, but 00032 is refused.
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
    // Empty means that --format was not given. The check in the loop lets only bmp or png through,
    // so an empty value, as in "--format=", is refused and cannot be mistaken for that.
    std::string format;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" is standard input, not an option.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            names.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            // Help and version end the reading at once: a wrong option before them is still
            // reported, but anything after them is not looked at.
            return Parse::kHelp;
        } else if (argument == "--version") {
            return Parse::kVersion;
        } else if (argument == "--info") {
            info = true;
        } else if (argument == "--width" || argument.rfind("--width=", 0) == 0 || argument == "--scale" ||
                   argument.rfind("--scale=", 0) == 0) {
            // Both options share this branch; the prefix decides which limit, field and messages
            // apply.
            const bool width = argument.rfind("--width", 0) == 0;
            const std::string option = width ? "--width" : "--scale";
            const std::uint32_t most = width ? kMostPreviewColumns : kLargestScale;
            std::string value;
            if (argument == option) {
                if (i + 1 == arguments.size()) {
                    problem = width ? Text<Message::kWidthNeedsValue>() : Text<Message::kScaleNeedsValue>();
                    return Parse::kWrongArguments;
                }
                // The next argument is taken as the value whatever it looks like, so "--width
                // --info" reports --info as a bad width.
                value = arguments[++i];
            } else {
                value = argument.substr(option.size() + 1);
            }
            // The number goes straight into the request, and when the option is repeated the last
            // value stands.
            if (!ParseCount(value, most, width ? request.width : request.scale)) {
                problem = width ? Text<Message::kWidthValue>(value) : Text<Message::kScaleValue>(value);
                return Parse::kWrongArguments;
            }
            (width ? widthGiven : scaleGiven) = true;
        } else if (argument == "--format" || argument.rfind("--format=", 0) == 0) {
            if (argument == "--format") {
                if (i + 1 == arguments.size()) {
                    problem = Text<Message::kFormatNeedsValue>();
                    return Parse::kWrongArguments;
                }
                format = arguments[++i];
            } else {
                format = argument.substr(9);
            }
            if (format != "bmp" && format != "png") {
                problem = Text<Message::kFormatValue>(format);
                return Parse::kWrongArguments;
            }
        } else {
            problem = Text<Message::kUnknownOption>(argument);
            return Parse::kWrongArguments;
        }
    }

    if (names.empty()) {
        problem = Text<Message::kNoFile>();
        return Parse::kWrongArguments;
    }
    // --info allows one name, the other actions two. With --info the message is the one about
    // --info, even for three names or more.
    if (names.size() > 2 || (info && names.size() > 1)) {
        problem = info ? Text<Message::kInfoTakesOneFile>() : Text<Message::kTooManyFiles>();
        return Parse::kWrongArguments;
    }
    request.input = names[0];
    if (info) {
        request.action = Action::kInfo;
    } else if (names.size() == 2) {
        request.action = Action::kWrite;
        request.output = names[1];
    }
    // The action is final from here on, so options that do not fit it are refused rather than
    // ignored.
    if (widthGiven && request.action != Action::kPreview) {
        problem = Text<Message::kWidthWithoutPreview>();
        return Parse::kWrongArguments;
    }
    // If both options were given without an output, the message is about --scale.
    if ((scaleGiven || !format.empty()) && request.action != Action::kWrite) {
        problem = scaleGiven ? Text<Message::kScaleWithoutOutput>() : Text<Message::kFormatWithoutOutput>();
        return Parse::kWrongArguments;
    }
    // An explicit format overrides the name, so "--format png FILE picture.bmp" writes a PNG. The
    // ending is examined, and required, only without it.
    if (!format.empty()) {
        request.png = format == "png";
    } else if (request.action == Action::kWrite) {
        request.png = EndsInCaseless(request.output, ".png");
        if (!request.png && !EndsInCaseless(request.output, ".bmp")) {
            problem = Text<Message::kOutputNameEnding>(program_text::ShownName(request.output));
            return Parse::kWrongArguments;
        }
    }
    return Parse::kRun;
}

}  // namespace pcpview
