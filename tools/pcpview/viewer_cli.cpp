#include "pcpview/viewer_cli.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/bmp_writer.h"
#include "driver/png_writer.h"
#include "image/picture_scaling.h"
#include "image/terminal_preview.h"
#include "paircode/picture_decoder.h"
#include "paircode/picture_format.h"
#include "paircode/rgb555.h"
#include "paircoded/paircoded.hpp"
#include "pcpview/command_line.h"
#include "pcpview/picture_info.h"
#include "pcpview/terminal_size.h"
#include "pcpview/viewer_console.h"
#include "util/open_file.h"
#include "util/output_file.h"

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
constexpr std::size_t kReadLimit = pcp::picture_format::kLargestFileSize + 1;

bool ReadStandardInput(std::vector<std::uint8_t>& bytes) {
    UseBinaryStandardInput();
    bytes.resize(kReadLimit);
    bytes.resize(pcp::ReadBlock(stdin, bytes.data(), kReadLimit));
    if (std::ferror(stdin)) {
        Complain(std::string(kStandardInputName) + ": cannot read");
        return false;
    }
    return true;
}

bool LoadPicture(const std::string& name, pcp::DecodedPicture& picture) {
    std::vector<std::uint8_t> bytes;
    const bool fromStandardInput = name == kStandardInput;
    const std::string shownName = fromStandardInput ? kStandardInputName : name;
    if (fromStandardInput) {
        if (!ReadStandardInput(bytes)) {
            return false;
        }
    } else {
        switch (pcp::ReadFileBytes(name, kReadLimit, bytes)) {
            case pcp::FileReadStatus::kCannotOpen:
                Complain(name + ": cannot open the file");
                return false;
            case pcp::FileReadStatus::kReadError:
                Complain(name + ": cannot read the file");
                return false;
            case pcp::FileReadStatus::kRead:
                break;
        }
    }
    pcp::Error fault;
    if ((fault = pcp::DecodePictureFile(bytes.data(), bytes.size(), picture))) {
        Complain(shownName + ": offset " + std::to_string(fault.Offset()) + ": " + fault.Message());
        return false;
    }
    return true;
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

// The preview's size: as asked, or the whole picture made smaller to fit
// the terminal. Output that goes to a file or a pipe gets the whole picture,
// so that a stored preview does not depend on the window it was made in.
pcp::PreviewSize ChoosePreviewSize(const Request& request, std::uint32_t width, std::uint32_t height) {
    if (request.width != 0) {
        return pcp::PreviewSizeForColumns(width, height, request.width);
    }
    const pcp::PreviewSize whole{width, height};
    const OutputTerminal terminal = QueryOutputTerminal();
    if (!terminal.isTerminal) {
        return whole;
    }
    // A terminal that gives no size (a serial line, say) may still be
    // described by the environment; if not, the picture is shown whole.
    std::uint32_t columns = terminal.columns != 0 ? terminal.columns : SizeFromEnvironment("COLUMNS");
    std::uint32_t lines = terminal.lines != 0 ? terminal.lines : SizeFromEnvironment("LINES");
    if (columns == 0) {
        columns = width;
    }
    if (lines == 0) {
        return pcp::FitPreview(width, height, columns, (height + 1) / 2);
    }
    // The line after the picture is the shell's prompt: the picture gets the
    // others, so that its top stays on the screen.
    return pcp::FitPreview(width, height, columns, lines > 1 ? lines - 1 : 1);
}

int ShowPreview(const Request& request, const std::vector<std::uint8_t>& rgb, std::uint32_t width,
                std::uint32_t height) {
    const pcp::PreviewSize size = ChoosePreviewSize(request, width, height);
    const PreviewTerminal terminal;
    if (!terminal.Ready()) {
        Complain("this console cannot show colour escape sequences; write a BMP file instead: pcpview FILE OUT.bmp");
        return kFailure;
    }
    std::string text;
    if (size.columns == width && size.pixelRows == height) {
        text = pcp::RenderTerminalPreview(rgb.data(), width, height);
    } else {
        const std::vector<std::uint8_t> scaled =
            pcp::ResampleByAreaAverage(rgb.data(), width, height, size.columns, size.pixelRows);
        text = pcp::RenderTerminalPreview(scaled.data(), size.columns, size.pixelRows);
    }
    return WriteToStandardOutput(text) ? kSuccess : kFailure;
}

int WritePicture(const Request& request, const std::vector<std::uint8_t>& rgb, std::uint32_t width,
                 std::uint32_t height) {
    std::vector<std::uint8_t> enlarged;
    const std::uint8_t* pixels = rgb.data();
    if (request.scale > 1) {
        enlarged = pcp::EnlargeByRepeating(rgb.data(), width, height, request.scale);
        pixels = enlarged.data();
        width *= request.scale;
        height *= request.scale;
    }
    const std::vector<std::uint8_t> bytes =
        request.png ? pcp::FormatPng(pixels, width, height) : pcp::FormatBmp(pixels, width, height);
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

    pcp::DecodedPicture picture;
    if (!LoadPicture(request.input, picture)) {
        return kFailure;
    }
    if (request.action == Action::kInfo) {
        return WriteToStandardOutput(FormatPictureInfo(picture)) ? kSuccess : kFailure;
    }
    std::vector<std::uint8_t> rgb(picture.pixels.size() * 3);
    pcp::WidenRgb555Words(picture.pixels.data(), picture.pixels.size(), rgb.data());
    return request.action == Action::kPreview ? ShowPreview(request, rgb, picture.width, picture.height)
                                              : WritePicture(request, rgb, picture.width, picture.height);
}

}  // namespace pcpview
