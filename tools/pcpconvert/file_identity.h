#pragma once

#include <cstdint>
#include <string>

namespace pcpconvert {

// What makes a file the same file whatever name reaches it (links, "./",
// hard links): its device and its number there.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
    friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file a UTF-8 name leads to, through symbolic links;
// false when there is none (no such file, no access).
[[nodiscard]] bool IdentifyFile(const std::string& name, FileIdentity& identity);

// The identity of the file standard input reads; false for a pipe, a
// terminal or anything else that is not a file of its own.
[[nodiscard]] bool IdentifyStandardInput(FileIdentity& identity);

}  // namespace pcpconvert
