#include "pcpview/viewer_cli.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/bmp_writer.h"
#include "driver/png_writer.h"
#include "image/terminal_preview.h"
#include "paircode/picture_decoder.h"
#include "paircode/picture_format.h"
#include "paircode/rgb555.h"
#include "pcpview/picture_info.h"
#include "pcpview/viewer_console.h"
#include "util/open_file.h"
#include "util/output_file.h"

namespace pcpview {
namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kWrongArguments = 2;

constexpr char kUsage[] =
    "Usage: pcpview FILE            show the picture in the terminal (24-bit colour)\n"
    "       pcpview FILE OUT.bmp    write the picture as a 24-bit BMP file\n"
    "       pcpview FILE OUT.png    write the picture as a PNG file\n"
    "       pcpview --info FILE     describe the file's codes\n"
    "       pcpview --help          show this text\n";

constexpr char kHelpTail[] =
    "\n"
    "FILE is a pair-coded picture of 100 x 50 pixels; it is checked in full\n"
    "before anything is shown or written. Messages go to standard error.\n"
    "Exit status: 0 success; 1 an unreadable or faulty file, an output that\n"
    "cannot be written, or a console that cannot show the preview; 2 wrong\n"
    "arguments.\n";

void Complain(const std::string& message) { std::fprintf(stderr, "pcpview: %s\n", message.c_str()); }

bool LooksLikeOption(const char* argument) { return argument[0] == '-'; }

// An output name ending in .png (in any case) asks for PNG; any other, BMP.
bool NamesPng(const std::string& name) {
    constexpr char kPngExtension[] = ".png";
    const std::size_t length = sizeof kPngExtension - 1;
    if (name.size() < length) {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        const char c = name[name.size() - length + i];
        if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != kPngExtension[i]) {
            return false;
        }
    }
    return true;
}

bool WriteToStandardOutput(const std::string& text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    const bool flushed = std::fflush(stdout) == 0;
    if (!written || !flushed) {
        Complain("cannot write to standard output");
        return false;
    }
    return true;
}

bool LoadPicture(const std::string& name, pcp::DecodedPicture& picture) {
    std::vector<std::uint8_t> bytes;
    switch (pcp::ReadFileBytes(name, pcp::picture_format::kLargestFileSize + 1, bytes)) {
        case pcp::FileReadStatus::kCannotOpen:
            Complain(name + ": cannot open the file");
            return false;
        case pcp::FileReadStatus::kReadError:
            Complain(name + ": cannot read the file");
            return false;
        case pcp::FileReadStatus::kRead:
            break;
    }
    pcp::DecodeFault fault;
    if (!pcp::DecodePictureFile(bytes.data(), bytes.size(), picture, fault)) {
        Complain(name + ": offset " + std::to_string(fault.offset) + ": " + fault.message);
        return false;
    }
    return true;
}

int WrongArguments() {
    std::fputs(kUsage, stderr);
    return kWrongArguments;
}

}  // namespace

int RunViewer(int argc, char** argv) {
    UseBinaryStandardOutput();
    if (argc == 2 && std::string(argv[1]) == "--help") {
        return WriteToStandardOutput(std::string(kUsage) + kHelpTail) ? kSuccess : kFailure;
    }
    if (argc < 2 || argc > 3) {
        return WrongArguments();
    }
    const bool info = argc == 3 && std::string(argv[1]) == "--info";
    const char* inputName = info ? argv[2] : argv[1];
    const char* outputName = argc == 3 && !info ? argv[2] : nullptr;
    if (LooksLikeOption(inputName) || (outputName != nullptr && LooksLikeOption(outputName))) {
        return WrongArguments();
    }

    pcp::DecodedPicture picture;
    if (!LoadPicture(inputName, picture)) {
        return kFailure;
    }
    if (info) {
        return WriteToStandardOutput(FormatPictureInfo(picture)) ? kSuccess : kFailure;
    }
    std::vector<std::uint8_t> rgb(picture.pixels.size() * 3);
    pcp::WidenRgb555Words(picture.pixels.data(), picture.pixels.size(), rgb.data());
    if (outputName == nullptr) {
        const PreviewTerminal terminal;
        if (!terminal.Ready()) {
            Complain("this console cannot show colour escape sequences; write a BMP file instead: pcpview FILE OUT.bmp");
            return kFailure;
        }
        return WriteToStandardOutput(pcp::RenderTerminalPreview(rgb.data(), picture.width, picture.height)) ? kSuccess
                                                                                                          : kFailure;
    }
    const std::vector<std::uint8_t> bytes = NamesPng(outputName) ? pcp::FormatPng(rgb.data(), picture.width, picture.height)
                                                                : pcp::FormatBmp(rgb.data(), picture.width, picture.height);
    const pcp::OutputStatus written = pcp::WriteOutputFile(outputName, bytes.data(), bytes.size());
    if (!written.Succeeded()) {
        const std::string cause = pcp::DescribeOutputFailure(written);
        Complain(*outputName == '\0' ? cause : std::string(outputName) + ": " + cause);
        return kFailure;
    }
    return kSuccess;
}

}  // namespace pcpview
