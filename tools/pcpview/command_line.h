#pragma once

#include <cstdint>
#include <paircoded/paircoded.hpp>
#include <string>
#include <vector>

namespace pcpview {

inline constexpr std::uint32_t kMostPreviewColumns = pcp::kMaxPreviewColumns;
// 3,200 x 1,600 pixels: wider than the widest screens, and a file of at most
// 15 MB (BMP) or 5 MB (PNG, stored without compression).
inline constexpr std::uint32_t kLargestScale = pcp::kMaxImageFileScale;

enum class Action { kPreview, kWrite, kInfo };

struct Request {
    Action action = Action::kPreview;
    std::string input;            // "-": standard input
    std::string output;           // for kWrite: ends in .bmp or .png
    bool png = false;             // PNG: --format png, or the output's name ends in .png
    std::uint32_t width = 0;      // preview columns asked for; 0: fit the terminal
    std::uint32_t scale = 1;      // the written picture's enlargement
};

enum class Parse { kRun, kHelp, kVersion, kWrongArguments };

// Reads the arguments after the program's name. For kWrongArguments,
// `problem` is the line that says what is wrong.
Parse ParseCommandLine(const std::vector<std::string>& arguments, Request& request, std::string& problem);

}  // namespace pcpview
