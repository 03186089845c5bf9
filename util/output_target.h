#pragma once

// The platform half of OutputFile: one implementation per system
// (output_target_posix.cpp, output_target_windows.cpp). What both share,
// the cleanup registry and the temporary names, is in output_file.cpp.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "output_file.h"

namespace pcp::output_detail {

// Where the bytes of one OutputFile go. Destroyed before Commit, it leaves
// the name as it was and no temporary file behind.
class Target {
public:
    virtual ~Target() = default;
    virtual Error Write(const std::uint8_t* data, std::size_t size) = 0;
    // Gives the written file its name; the last call made on the target.
    virtual Error Commit() = 0;
};

// Resolves the name, refuses what cannot be written and makes the file that
// the bytes go to; on success `target` is set.
Error OpenTarget(const std::string& path, std::unique_ptr<Target>& target);

// New and replaced files are written under an anonymous temporary file where
// the system has them, and under a temporary name otherwise. Tests switch
// the anonymous kind off to exercise the other.
void AllowAnonymousTemporaryFiles(bool allowed);

// Tests watch the steps that no end state shows: "named" once a named
// temporary file is made, "renaming" just before a replacement checks the
// name once more and renames over it. `folder` is the folder's descriptor
// (-1 on Windows) and `temporary` the temporary's name. Null: no observer.
using StepObserver = void (*)(const char* step, int folder, const std::string& temporary);
void ObserveStepsForTesting(StepObserver observer);

// The system's own words for an error number of Error::SystemError().
std::string SystemErrorText(int error);

// The temporary file's name in the target's folder: hidden, recognisably
// the target's, and unpredictable.
std::string TemporaryNameFor(const std::string& targetName);

// ---- Temporary names removed when a signal or console event ends the process

#ifdef _WIN32
using NativeChar = wchar_t;
inline constexpr std::size_t kLongestCleanupName = 4 * 260;  // a whole path
#else
using NativeChar = char;
inline constexpr std::size_t kLongestCleanupName = 255;  // one name in a folder
#endif

// Keeps a temporary name on the list that an ending signal removes, for as
// long as it lives. `folder` is a descriptor of the name's folder on POSIX
// and unused on Windows, where the name is a whole path. A name too long for
// the list, or more names at once than it holds, go unguarded.
class CleanupRegistration {
public:
    CleanupRegistration() = default;
    ~CleanupRegistration() { Unregister(); }
    CleanupRegistration(const CleanupRegistration&) = delete;
    CleanupRegistration& operator=(const CleanupRegistration&) = delete;

    void Register(int folder, const std::basic_string<NativeChar>& name);
    void Unregister();

private:
    int slot = -1;
};

// Removes every registered name; safe in a signal handler.
void RemoveRegisteredNames();

// Supplied by each platform. InstallCleanupHandler runs at each
// registration, so that a handler can look at the process's current
// wishes; RemoveName runs inside the handler.
void InstallCleanupHandler();
void RemoveName(int folder, const NativeChar* name);

}  // namespace pcp::output_detail
