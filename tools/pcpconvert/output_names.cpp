#include "pcpconvert/output_names.h"

#include <map>

namespace pcpconvert {
namespace {

bool IsSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\' || c == ':';
#else
    return c == '/';
#endif
}

}  // namespace

std::string OutputNameInFolder(const std::string& folder, const std::string& input) {
    std::size_t start = input.size();
    while (start > 0 && !IsSeparator(input[start - 1])) {
        --start;
    }
    std::string name = input.substr(start);
    // A leading dot starts a hidden file's name, not an extension.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        name.erase(dot);
    }
    const bool separated = !folder.empty() && IsSeparator(folder.back());
    return folder + (separated ? "" : "/") + name + ".pcp";
}

std::vector<std::string> FindClashingOutputs(const std::vector<std::string>& inputs,
                                             const std::vector<std::string>& outputs) {
    std::map<std::string, std::size_t> first;
    std::vector<std::string> clashes;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const auto [found, added] = first.emplace(outputs[i], i);
        if (!added) {
            clashes.push_back(inputs[found->second] + " and " + inputs[i] + " would both be written to " +
                              outputs[i]);
        }
    }
    return clashes;
}

}  // namespace pcpconvert
