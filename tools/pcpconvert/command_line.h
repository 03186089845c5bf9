#pragma once

#include <cstdint>
#include <paircoded/paircoded.hpp>
#include <string>
#include <vector>

namespace pcpconvert {

// What a command line asks for, once it has been checked.
struct Request {
    pcp::Palette palette = pcp::Palette::kBest;
    // --fit, --gravity and --background; its palette is the one above.
    pcp::EncodeOptions shape;
    unsigned jobs = 0;  // pictures at once; 0: one per core
    bool quiet = false;
    bool verbose = false;
    // An existing output that is not a pair-coded picture is replaced only
    // with `force`; with `noClobber` no existing output is touched.
    bool force = false;
    bool noClobber = false;
    bool keepExtension = false;  // -o's outputs named NAME.EXT.pcp
    // Pictures of more pixels are refused; the memory one picture may hold
    // follows from it.
    std::uint64_t maxPixels = pcp::kDefaultMaxPixels;
    // Either one input and its output name, or inputs and the folder that
    // takes an output for each.
    std::vector<std::string> inputs;
    std::string output;
    std::string folder;
    bool toFolder = false;
};

enum class Parse { kRun, kHelp, kVersion, kWrongArguments };

// Reads the arguments after the program's name. kWrongArguments leaves the
// line that says what is wrong in `problem`.
Parse ParseCommandLine(const std::vector<std::string>& arguments, Request& request, std::string& problem);

}  // namespace pcpconvert
