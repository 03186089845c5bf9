#include "pcpview/viewer_cli.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <paircoded/paircoded.hpp>
#include <string>
#include <vector>

#include "pcpview/command_line.h"
#include "pcpview/messages.h"
#include "pcpview/picture_info.h"
#include "pcpview/terminal_size.h"
#include "pcpview/viewer_console.h"
#include "shown_name.h"

namespace pcpview {
namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;
// Does not clash with Parse::kWrongArguments, which is scoped to its enum class.
constexpr int kWrongArguments = 2;

constexpr char kStandardInput[] = "-";
constexpr char kStandardInputName[] = "standard input";

// Every message line passes here; the names in it are shown escaped
// already, and what else came from outside (an argument, the library's
// words) cannot break the line either.
void Complain(const std::string& line) {
    std::fprintf(stderr, "%s\n", program_text::PrintableLine(line).c_str());
}

std::string Shown(const std::string& name) {
    return name == kStandardInput ? kStandardInputName : program_text::ShownName(name);
}

bool WriteToStandardOutput(const std::string& text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    const bool flushed = std::fflush(stdout) == 0;
    if (!written || !flushed) {
        Complain(Text<Message::kCannotWriteStandardOutput>());
        return false;
    }
    return true;
}

// One byte more than the largest picture tells that the input is too long;
// the rest of a longer input is never read.
constexpr std::size_t kReadLimit = pcp::kMaxPictureFileSize + 1;

bool ReadStandardInput(std::vector<std::uint8_t>& bytes) {
    UseBinaryStandardInput();
    bytes.resize(kReadLimit);
    errno = 0;
    bytes.resize(std::fread(bytes.data(), 1, kReadLimit, stdin));
    if (std::ferror(stdin)) {
        Complain(Text<Message::kStandardInputUnreadable>(std::strerror(errno != 0 ? errno : EIO)));
        return false;
    }
    return true;
}

// The input checked in full, what its stream holds, and its pixels.
bool LoadPicture(const std::string& name, pcp::PictureFacts& facts, pcp::RgbPicture& picture) {
    std::vector<std::uint8_t> bytes;
    if (name == kStandardInput) {
        if (!ReadStandardInput(bytes)) {
            return false;
        }
    } else if (const pcp::Error error = pcp::ReadPictureBytes(name, bytes)) {
        Complain(Text<Message::kFileReadingFault>(Shown(name), error.Message()));
        return false;
    }
    if (const pcp::Error error = pcp::DescribePicture(bytes.data(), bytes.size(), facts)) {
        Complain(Text<Message::kPictureFault>(Shown(name), std::to_string(error.Offset()), error.Message()));
        return false;
    }
    // Checked just above: it decodes.
    return !pcp::Decode(bytes.data(), bytes.size(), picture);
}

// A size from the environment (COLUMNS, LINES), which some shells export;
// 0 when it is not set or not a plain number.
std::uint32_t SizeFromEnvironment(const char* variable) {
    // "120" gives 120, while "-5", "80x" and an empty value give 0. At most five digits pass, so
    // the largest result is 99999 and the conversion cannot overflow.
    const char* text = std::getenv(variable);
    if (text == nullptr || *text == '\0' || std::string(text).find_first_not_of("0123456789") != std::string::npos ||
        std::string(text).size() > 5) {
        return 0;
    }
    return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10));
}

// The preview's width: as asked, or the whole picture made smaller to fit
// the terminal. Output that goes to a file or a pipe gets the whole picture,
// so that a stored preview does not depend on the window it was made in.
std::uint32_t ChoosePreviewColumns(const Request& request, std::uint32_t width, std::uint32_t height) {
    if (request.width != 0) {
        return request.width;
    }
    const OutputTerminal terminal = QueryOutputTerminal();
    if (!terminal.isTerminal) {
        return width;
    }
    // A terminal that gives no size (a serial line, say) may still be
    // described by the environment; if not, the picture is shown whole.
    std::uint32_t columns = terminal.columns != 0 ? terminal.columns : SizeFromEnvironment("COLUMNS");
    const std::uint32_t lines = terminal.lines != 0 ? terminal.lines : SizeFromEnvironment("LINES");
    if (columns == 0) {
        columns = width;
    }
    if (lines == 0) {
        return pcp::PreviewColumnsToFit(columns, (height + 1) / 2);
    }
    // The line after the picture is the shell's prompt: the picture gets the
    // others, so that its top stays on the screen.
    return pcp::PreviewColumnsToFit(columns, lines > 1 ? lines - 1 : 1);
}

int ShowPreview(const Request& request, const pcp::RgbPicture& picture) {
    const std::uint32_t columns = ChoosePreviewColumns(request, picture.width, picture.height);
    const PreviewTerminal terminal;
    if (!terminal.Ready()) {
        Complain(Text<Message::kNoColourConsole>());
        return kFailure;
    }
    return WriteToStandardOutput(pcp::RenderTerminalPreview(picture, columns)) ? kSuccess : kFailure;
}

int WritePicture(const Request& request, const pcp::RgbPicture& picture) {
    std::vector<std::uint8_t> bytes;
    const pcp::ImageFileFormat format = request.png ? pcp::ImageFileFormat::kPng : pcp::ImageFileFormat::kBmp;
    // The arguments have been checked: no picture fails here.
    if (pcp::FormatPicture(picture, format, request.scale, bytes)) {
        Complain(Text<Message::kFormatFault>(Shown(request.output)));
        return kFailure;
    }
    if (const pcp::Error error = pcp::WritePictureFile(request.output, bytes.data(), bytes.size())) {
        Complain(error.Detail() == pcp::ErrorDetail::kOutputEmptyName
                     ? Text<Message::kOutputNameFault>(error.Message())
                     : Text<Message::kOutputFault>(Shown(request.output), error.Message()));
        return kFailure;
    }
    return kSuccess;
}

int WrongArguments(const std::string& problem) {
    Complain(problem);
    std::fprintf(stderr, "%s\n%s\n", Text<Message::kUsage>().c_str(), Text<Message::kTryHelp>().c_str());
    return kWrongArguments;
}

}  // namespace

int RunViewer(int argc, char** argv) {
    UseBinaryStandardOutput();
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    Request request;
    std::string problem;
    switch (ParseCommandLine(arguments, request, problem)) {
        case Parse::kHelp:
            return WriteToStandardOutput(Text<Message::kUsage>() + "\n" + kHelp) ? kSuccess : kFailure;
        case Parse::kVersion:
            return WriteToStandardOutput(std::string("pcpview ") + pcp::Version() + "\n") ? kSuccess : kFailure;
        case Parse::kWrongArguments:
            return WrongArguments(problem);
        case Parse::kRun:
            break;
    }

    pcp::PictureFacts facts;
    pcp::RgbPicture picture;
    if (!LoadPicture(request.input, facts, picture)) {
        return kFailure;
    }
    if (request.action == Action::kInfo) {
        return WriteToStandardOutput(FormatPictureInfo(facts)) ? kSuccess : kFailure;
    }
    return request.action == Action::kPreview ? ShowPreview(request, picture) : WritePicture(request, picture);
}

}  // namespace pcpview
