#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "pcpconvert/file_identity.h"

namespace pcpconvert {

// FOLDER/NAME.pcp for an input named .../NAME.EXT: the last extension goes,
// or stays with `keepExtension` (FOLDER/NAME.EXT.pcp). Dots that start a
// name begin no extension: .hidden gives .hidden.pcp.
std::string OutputNameInFolder(const std::string& folder, const std::string& input, bool keepExtension);

// Which inputs of a folder run are converted. Inputs that would be written
// to the same output are refused, every one of them, so that none silently
// replaces another's output; the same file named twice (a.jpg and ./a.jpg)
// is converted once.
struct OutputPlan {
    std::vector<std::size_t> converted;  // indices of the inputs to convert, each file once, in order
    std::size_t refused = 0;             // distinct inputs refused for a clash
    bool anyClash = false;
    std::vector<std::string> messages;   // the line of each clash or repeated input, names shown escaped
};

// `identities[i]` is the file that inputs[i] names, when it exists.
OutputPlan PlanOutputs(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                       const std::vector<std::optional<FileIdentity>>& identities, bool keepExtension);

}  // namespace pcpconvert
