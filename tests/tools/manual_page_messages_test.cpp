// Every message a program can print is in its manual page, and the page
// lists no message that the program does not print. The messages are read
// from the programs' tables (tools/*/messages.h) and, for what a program
// relays, from the library's (the decoders', the pair-coded decoder's, the
// output writer's...); the pages from their MESSAGES section, as
// docs/layout.md describes: each .TP paragraph's tag is one message, fixed
// text exact and each placeholder an italic word of the same name, and the
// lines of .EX blocks are messages as they are printed (the usage, for
// one) and examples of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/decoder_messages.h"
#include "driver/encoding_messages.h"
#include "paircode/picture_faults.h"
#include "support/message_lines.h"
#include "tools/bmp2pcp/messages.h"
#include "tools/pcpconvert/messages.h"
#include "tools/pcpview/messages.h"
#include "util/output_messages.h"

namespace {

// ---- The messages as the tables give them ----------------------------------

template <typename Table>
std::vector<std::string> Texts(const Table& table) {
    std::vector<std::string> texts;
    for (const auto& entry : table) {
        texts.emplace_back(entry.text);
    }
    return texts;
}

bool IsPixelLimit(pcp::codecs::DecoderMessage id) {
    for (const pcp::codecs::DecoderMessage limit : pcp::codecs::kPixelLimitMessages) {
        if (limit == id) {
            return true;
        }
    }
    return false;
}

// The library's messages that each placeholder of a program relays.
std::map<std::string, std::vector<std::string>> RelayedMessages() {
    std::map<std::string, std::vector<std::string>> relayed;
    // What encoding a picture of any format says: its decoder, its input and
    // the encoding itself; the pixel limits apart, since a program whose
    // user sets them adds how.
    for (const auto& entry : pcp::codecs::kDecoderMessages) {
        relayed[IsPixelLimit(entry.id) ? "pixel-limit" : "reading-fault"].emplace_back(entry.text);
    }
    for (const std::string& text : Texts(pcp::kEncodingMessages)) {
        relayed["reading-fault"].push_back(text);
    }
    relayed["file-reading-fault"] = Texts(pcp::kFileReadingMessages);
    relayed["picture-fault"] = Texts(pcp::kPictureFaults);
    relayed["output-fault"] = Texts(pcp::kOutputFileMessages);
    relayed["output-name-fault"] = Texts(pcp::kOutputNameMessages);
    return relayed;
}

std::vector<std::string> Placeholders(const std::string& text) {
    std::vector<std::string> names;
    for (std::size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
        names.push_back(text.substr(open + 1, text.find('}', open) - open - 1));
    }
    return names;
}

bool IsRelay(const std::string& placeholder) {
    const auto endsWith = [&](std::string_view tail) {
        return placeholder.size() > tail.size() && placeholder.compare(placeholder.size() - tail.size(), tail.size(),
                                                                       tail) == 0;
    };
    return endsWith("-fault") || endsWith("-limit");
}

// Each message of a program's table as the program prints it: a message that
// relays the library's words stands for one line per message it relays.
template <typename Table>
std::vector<std::string> ProgramLines(const Table& table) {
    const std::map<std::string, std::vector<std::string>> relayed = RelayedMessages();
    std::vector<std::string> lines;
    for (const std::string& text : Texts(table)) {
        std::vector<std::string> relays;
        for (const std::string& name : Placeholders(text)) {
            if (IsRelay(name)) {
                relays.push_back(name);
            }
        }
        EXPECT_LE(relays.size(), 1u) << "one relayed message a line: " << text;
        if (relays.empty()) {
            lines.push_back(text);
            continue;
        }
        const auto found = relayed.find(relays.front());
        if (found == relayed.end()) {
            ADD_FAILURE() << "{" << relays.front() << "} relays no table of the library's: " << text;
            continue;
        }
        const std::string placeholder = "{" + relays.front() + "}";
        for (const std::string& message : found->second) {
            std::string line = text;
            line.replace(line.find(placeholder), placeholder.size(), message);
            lines.push_back(line);
        }
    }
    return lines;
}

// ---- The messages as a page lists them -------------------------------------

// A line of roff as it is shown, each italic run (a placeholder) in braces,
// and an italic <TAB> as the tab it stands for. Escapes the renderer does not
// know are faults, so that no page says what the test cannot read.
class RoffLine {
public:
    explicit RoffLine(const std::string& line) {
        if (line.empty() || line[0] != '.') {
            Text(line, 'R');
            Close();
            return;
        }
        std::vector<std::string> arguments;
        std::string macro;
        Split(line, macro, arguments);
        static const std::map<std::string, std::string> kFonts = {
            {".B", "B"}, {".I", "I"}, {".BI", "BI"}, {".IB", "IB"}, {".BR", "BR"}, {".RB", "RB"}, {".IR", "IR"},
            {".RI", "RI"}};
        const auto fonts = kFonts.find(macro);
        if (fonts == kFonts.end()) {
            fault = "not a line of text: " + line;
            return;
        }
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            // .B and .I join their words with spaces; the others alternate.
            const bool single = fonts->second.size() == 1;
            if (single && i > 0) {
                Put(" ", fonts->second[0]);
            }
            Text(arguments[i], fonts->second[single ? 0 : i % 2]);
        }
        Close();
    }

    const std::string& Shown() const { return shown; }
    const std::string& Fault() const { return fault; }

private:
    static void Split(const std::string& line, std::string& macro, std::vector<std::string>& arguments) {
        std::size_t at = line.find(' ');
        macro = line.substr(0, at);
        while (at != std::string::npos && at < line.size()) {
            while (at < line.size() && line[at] == ' ') {
                ++at;
            }
            if (at == line.size()) {
                break;
            }
            std::string argument;
            if (line[at] == '"') {
                const std::size_t end = line.find('"', at + 1);
                argument = line.substr(at + 1, end - at - 1);
                at = end == std::string::npos ? end : end + 1;
            } else {
                std::size_t end = at;
                // A space escaped with a backslash does not end the word.
                while (end < line.size() && (line[end] != ' ' || line[end - 1] == '\\')) {
                    ++end;
                }
                argument = line.substr(at, end - at);
                at = end;
            }
            arguments.push_back(argument);
        }
    }

    void Put(const std::string& text, char font) {
        if (font == 'I') {
            if (!italic) {
                shown += '{';
            }
            italic = true;
            shown += text;
            return;
        }
        Close();
        shown += text;
    }

    void Close() {
        if (italic) {
            shown += '}';
            italic = false;
        }
        // An italic <TAB> is the tab character.
        const std::string tab = "{<TAB>}";
        std::string tabs;
        std::size_t from = 0;
        for (std::size_t at = shown.find(tab); at != std::string::npos; at = shown.find(tab, from)) {
            tabs.append(shown, from, at - from);
            tabs += '\t';
            from = at + tab.size();
        }
        tabs.append(shown, from, std::string::npos);
        shown = tabs;
    }

    void Text(const std::string& text, char font) {
        static const std::map<std::string, std::string> kCharacters = {
            {"-", "-"}, {"e", "\\"}, {" ", " "}, {"&", ""}, {"(aq", "'"}, {"(mu", "\xC3\x97"}, {"(em", "\xE2\x80\x94"}};
        char current = font;
        char previous = font;
        std::string run;
        const auto flush = [&] {
            if (!run.empty()) {
                Put(run, current);
                run.clear();
            }
        };
        for (std::size_t at = 0; at < text.size(); ++at) {
            if (text[at] != '\\') {
                run += text[at];
                continue;
            }
            if (at + 2 < text.size() && text[at + 1] == 'f') {
                flush();
                const char next = text[at + 2] == 'P' ? previous : text[at + 2] == 'R' ? 'R' : text[at + 2];
                previous = current;
                current = next;
                at += 2;
                continue;
            }
            bool known = false;
            for (const auto& [escape, character] : kCharacters) {
                if (text.compare(at + 1, escape.size(), escape) == 0) {
                    run += character;
                    at += escape.size();
                    known = true;
                    break;
                }
            }
            if (!known) {
                fault = "an escape the test does not read: " + text.substr(at, 4);
            }
        }
        flush();
    }

    std::string shown;
    std::string fault;
    bool italic = false;
};

struct PageMessages {
    std::vector<std::string> tags;                 // each .TP's tag, as shown
    std::vector<std::vector<std::string>> blocks;  // each .EX block's lines, as shown
    std::vector<std::string> faults;
};

// The MESSAGES section of a program's page.
PageMessages ReadMessages(const std::string& program) {
    std::ifstream file(std::string(PCP_SOURCE_DIR) + "/docs/man/" + program + ".1");
    EXPECT_TRUE(file) << program;
    PageMessages page;
    bool inSection = false;
    bool tagNext = false;
    bool inBlock = false;
    for (std::string line; std::getline(file, line);) {
        if (line.rfind(".SH ", 0) == 0) {
            inSection = line == ".SH MESSAGES";
            continue;
        }
        if (!inSection) {
            continue;
        }
        if (line == ".EX") {
            inBlock = true;
            page.blocks.emplace_back();
        } else if (line == ".EE") {
            inBlock = false;
        } else if (inBlock || tagNext) {
            const RoffLine shown(line);
            if (!shown.Fault().empty()) {
                page.faults.push_back(shown.Fault());
            }
            (inBlock ? page.blocks.back() : page.tags).push_back(shown.Shown());
            tagNext = false;
        } else if (line == ".TP" || line.rfind(".TP ", 0) == 0) {
            tagNext = true;
        }
    }
    EXPECT_FALSE(page.tags.empty()) << program << "'s page lists no message under MESSAGES";
    return page;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Whether `lines` stand one after another in one of the page's blocks.
bool InABlock(const PageMessages& page, const std::vector<std::string>& lines) {
    for (const std::vector<std::string>& block : page.blocks) {
        for (std::size_t start = 0; start + lines.size() <= block.size(); ++start) {
            if (std::equal(lines.begin(), lines.end(), block.begin() + static_cast<std::ptrdiff_t>(start))) {
                return true;
            }
        }
    }
    return false;
}

// Whether a line is an example of a message: its fixed text exact, each
// placeholder any text at all.
bool IsExample(const std::string& line, const std::string& message) {
    const std::vector<std::string> any(Placeholders(message).size(), testing_support::kAnyValue);
    return testing_support::IsMessage(line, message, any);
}

struct Program {
    std::string name;
    std::vector<std::string> lines;
};

std::vector<Program> Programs() {
    return {{"bmp2pcp", ProgramLines(bmp2pcp::kMessages)},
            {"pcpview", ProgramLines(pcpview::kMessages)},
            {"pcpconvert", ProgramLines(pcpconvert::kMessages)}};
}

TEST(ManualPageMessages, EveryMessageOfAProgramIsInItsPage) {
    for (const Program& program : Programs()) {
        SCOPED_TRACE(program.name);
        const PageMessages page = ReadMessages(program.name);
        const std::set<std::string> tags(page.tags.begin(), page.tags.end());
        for (const std::string& line : program.lines) {
            const std::vector<std::string> lines = Lines(line);
            const bool listed = (lines.size() == 1 && tags.count(line) != 0) || InABlock(page, lines);
            EXPECT_TRUE(listed) << "a message the page does not list: \"" << line << "\"";
        }
    }
}

TEST(ManualPageMessages, EveryMessageAPageListsIsPrinted) {
    for (const Program& program : Programs()) {
        SCOPED_TRACE(program.name);
        const PageMessages page = ReadMessages(program.name);
        for (const std::string& fault : page.faults) {
            ADD_FAILURE() << fault;
        }
        const std::set<std::string> printed(program.lines.begin(), program.lines.end());
        for (const std::string& tag : page.tags) {
            EXPECT_EQ(printed.count(tag), 1u) << "a message the program does not print: \"" << tag << "\"";
        }
        // The usage and the examples: each line one that the program prints,
        // its placeholders filled.
        std::vector<std::string> messageLines;
        for (const std::string& message : program.lines) {
            for (const std::string& line : Lines(message)) {
                messageLines.push_back(line);
            }
        }
        for (const std::vector<std::string>& block : page.blocks) {
            for (const std::string& line : block) {
                const bool matched = std::any_of(messageLines.begin(), messageLines.end(),
                                                 [&line](const std::string& message) { return IsExample(line, message); });
                EXPECT_TRUE(matched) << "an example the program does not print: \"" << line << "\"";
            }
        }
    }
}

}  // namespace
