#pragma once

#include <string>
#include <vector>

namespace pcpconvert {

// FOLDER/NAME.pcp for an input named .../NAME.EXT (the last extension goes).
std::string OutputNameInFolder(const std::string& folder, const std::string& input);

// Inputs whose outputs would take the same name, as one message per clash
// ("a.png and a.jpg would both be written to out/a.pcp"); empty when none.
std::vector<std::string> FindClashingOutputs(const std::vector<std::string>& inputs,
                                             const std::vector<std::string>& outputs);

}  // namespace pcpconvert
