#include "pcpview/viewer_cli.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <paircoded/paircoded.hpp>
#include <string>
#include <vector>

#include "pcpview/command_line.h"
#include "pcpview/picture_info.h"
#include "pcpview/terminal_size.h"
#include "pcpview/viewer_console.h"

namespace pcpview {
namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kWrongArguments = 2;

constexpr char kStandardInput[] = "-";
constexpr char kStandardInputName[] = "standard input";

void Complain(const std::string& message) { std::fprintf(stderr, "pcpview: %s\n", message.c_str()); }

bool WriteToStandardOutput(const std::string& text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    const bool flushed = std::fflush(stdout) == 0;
    if (!written || !flushed) {
        Complain("cannot write to standard output");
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
    bytes.resize(std::fread(bytes.data(), 1, kReadLimit, stdin));
    if (std::ferror(stdin)) {
        Complain(std::string(kStandardInputName) + ": cannot read");
        return false;
    }
    return true;
}

// The input checked in full, what its stream holds, and its pixels.
bool LoadPicture(const std::string& name, pcp::PictureFacts& facts, pcp::RgbPicture& picture) {
    std::vector<std::uint8_t> bytes;
    const bool fromStandardInput = name == kStandardInput;
    const std::string shownName = fromStandardInput ? kStandardInputName : name;
    if (fromStandardInput) {
        if (!ReadStandardInput(bytes)) {
            return false;
        }
    } else if (const pcp::Error error = pcp::ReadPictureBytes(name, bytes)) {
        Complain(name + ": " + error.Message());
        return false;
    }
    if (const pcp::Error error = pcp::DescribePicture(bytes.data(), bytes.size(), facts)) {
        Complain(shownName + ": offset " + std::to_string(error.Offset()) + ": " + error.Message());
        return false;
    }
    // Checked just above: it decodes.
    return !pcp::Decode(bytes.data(), bytes.size(), picture);
}

// A size from the environment (COLUMNS, LINES), which some shells export;
// 0 when it is not set or not a plain number.
std::uint32_t SizeFromEnvironment(const char* variable) {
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
        Complain("this console cannot show colour escape sequences; write a BMP file instead: pcpview FILE OUT.bmp");
        return kFailure;
    }
    return WriteToStandardOutput(pcp::RenderTerminalPreview(picture, columns)) ? kSuccess : kFailure;
}

int WritePicture(const Request& request, const pcp::RgbPicture& picture) {
    std::vector<std::uint8_t> bytes;
    const pcp::ImageFileFormat format = request.png ? pcp::ImageFileFormat::kPng : pcp::ImageFileFormat::kBmp;
    if (const pcp::Error error = pcp::FormatPicture(picture, format, request.scale, bytes)) {
        Complain(request.output + ": " + error.Message());
        return kFailure;
    }
    if (const pcp::Error error = pcp::WritePictureFile(request.output, bytes.data(), bytes.size())) {
        Complain(request.output.empty() ? error.Message() : request.output + ": " + error.Message());
        return kFailure;
    }
    return kSuccess;
}

int WrongArguments(const std::string& problem) {
    Complain(problem);
    std::fputs(kUsage, stderr);
    std::fputs("Try 'pcpview --help' for more.\n", stderr);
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
            return WriteToStandardOutput(std::string(kUsage) + kHelp) ? kSuccess : kFailure;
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
