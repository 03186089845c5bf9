#pragma once

// The platform half of OutputFile: one implementation per system
// (output_target_posix.cpp, output_target_windows.cpp).

#include <cstddef>
#include <cstdint>
#include <string>

#include "util/output_file.h"

namespace pcp::output_detail {

// Resolves the name, refuses what cannot be written and makes the file that
// the bytes go to; on success `target` is set.
OutputStatus OpenTarget(const std::string& path, Target*& target);
OutputStatus WriteTarget(Target& target, const std::uint8_t* data, std::size_t size);
// Gives the written file its name and releases the target, whatever the result.
OutputStatus CommitTarget(Target* target);
// Releases the target; the name keeps its old content.
void AbandonTarget(Target* target);

// New and replaced files are written under an anonymous temporary file where
// the system has them, and under a temporary name otherwise. Tests switch
// the anonymous kind off to exercise the other.
void AllowAnonymousTemporaryFiles(bool allowed);

// The system's own words for an error code of OutputStatus::systemError.
std::string SystemErrorText(int error);

// The temporary file's name in the target's folder: hidden, recognisably
// the target's, and unpredictable.
std::string TemporaryNameFor(const std::string& targetName);

}  // namespace pcp::output_detail
