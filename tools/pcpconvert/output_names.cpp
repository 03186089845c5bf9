/*
 * Works out where each input of a folder run is written, and which inputs may be converted without
 * one output replacing another. The output name is built from the input's bare file name, so
 * inputs from different folders can end up with the same one. The planning step therefore groups
 * the inputs by output name, folds repeated mentions of one file together, and then either
 * converts a group's single file or refuses the whole group. It expects the three lists to run in
 * parallel, with index i meaning the same input in each.
 */
#include "pcpconvert/output_names.h"

#include <map>
#include <set>

#include "pcpconvert/messages.h"
#include "shown_name.h"

namespace pcpconvert {
namespace {

// The colon counts on Windows because a drive prefix can stand directly before a name: C:a.jpg has
// the file name a.jpg.
bool IsSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\' || c == ':';
#else
    return c == '/';
#endif
}

std::string FileNameOf(const std::string& input) {
    std::size_t start = input.size();
    // Walks back from the end to the last separator. A name without one is returned whole, and a
    // name that ends in one gives an empty string.
    while (start > 0 && !IsSeparator(input[start - 1])) {
        --start;
    }
    return input.substr(start);
}

// Names that the file system takes for the same file: on Windows, letters
// of either case.
std::string ComparedName(std::string name) {
#ifdef _WIN32
    for (char& c : name) {
        // Folds only the ASCII letters; all other bytes are compared as they are.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
#endif
    return name;
}

// "a", "a and b", "a, b and c".
std::string ListNames(const std::vector<std::string>& names) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The first name gets no joiner, even when it is also the last, so a single name stands
        // alone. With three names the joiners are nothing, a comma and "and".
        list += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + program_text::ShownName(names[i]);
    }
    return list;
}

}  // namespace

std::string OutputNameInFolder(const std::string& folder, const std::string& input, bool keepExtension) {
    std::string name = FileNameOf(input);
    if (!keepExtension) {
        const std::size_t firstNotDot = name.find_first_not_of('.');
        const std::size_t dot = name.rfind('.');
        // The last dot must come after the first character that is not a dot. In a.tar.gz the dot
        // at 5 is past 0, leaving a.tar; in .hidden the dot at 0 is before 1, so the name stays; a
        // name of dots alone has no such character and stays too.
        if (firstNotDot != std::string::npos && dot != std::string::npos && dot > firstNotDot) {
            name.erase(dot);
        }
    }
    // A Windows folder given as C: also counts as ending in a separator, so no slash is added that
    // would turn it into the drive's root.
    const bool separated = !folder.empty() && IsSeparator(folder.back());
    return folder + (separated ? "" : "/") + name + ".pcp";
}

OutputPlan PlanOutputs(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                       const std::vector<std::optional<FileIdentity>>& identities, bool keepExtension) {
    std::map<std::string, std::vector<std::size_t>> sharing;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        // Indices are added in ascending order, so the front of each group is its earliest input.
        sharing[ComparedName(outputs[i])].push_back(i);
    }
    OutputPlan plan;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::vector<std::size_t>& group = sharing[ComparedName(outputs[i])];
        if (group.front() != i) {
            continue;  // handled with the group's first input
        }
        // One entry per distinct file: by identity where it exists, else by
        // the name as given.
        std::vector<std::size_t> distinct;
        std::set<FileIdentity> seenFiles;
        std::set<std::string> seenNames;
        // Inputs with an identity and inputs without one are kept in separate sets, so they never
        // count as the same file. Two spellings of a file that does not exist stay distinct, while
        // the same spelling twice counts once.
        for (const std::size_t member : group) {
            const bool added = identities[member] ? seenFiles.insert(*identities[member]).second
                                                  : seenNames.insert(inputs[member]).second;
            if (added) {
                distinct.push_back(member);
            }
        }
        if (distinct.size() == 1) {
            plan.converted.push_back(i);
            if (group.size() > 1) {
                std::vector<std::string> names;
                std::set<std::string> listed;
                // Lists each spelling once: a.jpg, ./a.jpg, a.jpg names two. A single spelling
                // left means the input was simply repeated, which has its own message.
                for (const std::size_t member : group) {
                    if (listed.insert(inputs[member]).second) {
                        names.push_back(inputs[member]);
                    }
                }
                plan.messages.push_back(names.size() == 1
                                            ? Text<Message::kGivenTwice>(program_text::ShownName(inputs[i]))
                                            : Text<Message::kSameFile>(ListNames(names)));
            }
            continue;
        }
        std::vector<std::string> names;
        std::set<std::string> fileNames;
        for (const std::size_t member : distinct) {
            names.push_back(inputs[member]);
            // The set drops equal file names, so its size matches the list only when all of them
            // differ. a.jpg and a.png give 2 of 2, and keeping extensions would help; x/a.jpg and
            // y/a.jpg give 1 of 2, and it would not.
            fileNames.insert(FileNameOf(inputs[member]));
        }
        plan.anyClash = true;
        plan.refused += distinct.size();
        // Different extensions only: the option keeps them apart.
        const bool apartByExtension = !keepExtension && fileNames.size() == names.size();
        const std::string output = program_text::ShownName(outputs[i]);
        if (names.size() == 2) {
            const std::string a = program_text::ShownName(names[0]);
            const std::string b = program_text::ShownName(names[1]);
            plan.messages.push_back(apartByExtension ? Text<Message::kTwoShareAnOutputByExtension>(a, b, output)
                                                     : Text<Message::kTwoShareAnOutput>(a, b, output));
        } else {
            const std::string list = ListNames(names);
            plan.messages.push_back(apartByExtension ? Text<Message::kSomeShareAnOutputByExtension>(list, output)
                                                     : Text<Message::kSomeShareAnOutput>(list, output));
        }
    }
    return plan;
}

}  // namespace pcpconvert
