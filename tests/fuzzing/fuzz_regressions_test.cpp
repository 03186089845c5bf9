#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzzing/fuzz_targets.h"
#include "support/bmp_builder.h"

namespace {

const std::filesystem::path kFuzzDir = std::filesystem::path(PCP_SOURCE_DIR) / "fuzz";

std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(folder)) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Every input that once broke a target, and every seed, runs through the
// target's own body again. The sanitizer preset turns this into the same
// memory check that the fuzzers make. Returns the files replayed.
std::vector<std::filesystem::path> Replay(const fuzz_targets::Target& target, const std::string& kind) {
    const std::vector<std::filesystem::path> files = FilesIn(kFuzzDir / kind / target.name);
    for (const std::filesystem::path& file : files) {
        const std::vector<std::uint8_t> bytes = testing_support::ReadFile(file.string());
        // The histogram report that a target may print is not what is checked.
        testing::internal::CaptureStdout();
        const std::string broken = target.run(bytes.data(), bytes.size());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(broken, "") << file;
    }
    return files;
}

TEST(FuzzRegressions, EveryTargetHasItsSeedsAndTheyPass) {
    for (const fuzz_targets::Target& target : fuzz_targets::AllTargets()) {
        EXPECT_FALSE(Replay(target, "corpus").empty()) << "no seeds for " << target.name;
    }
}

TEST(FuzzRegressions, EveryKeptCrashInputPasses) {
    std::vector<std::filesystem::path> replayed;
    for (const fuzz_targets::Target& target : fuzz_targets::AllTargets()) {
        const std::vector<std::filesystem::path> files = Replay(target, "regressions");
        replayed.insert(replayed.end(), files.begin(), files.end());
    }
    // The folder is found and the first input ever kept is among those
    // replayed; a folder that moved would otherwise replay nothing, unseen.
    const std::filesystem::path first = kFuzzDir / "regressions" / "pcx_load" / "oom-header-claims-3-gib";
    EXPECT_EQ(std::count(replayed.begin(), replayed.end(), first), 1) << "replayed " << replayed.size() << " files";
}

TEST(FuzzRegressions, FoldersNameOnlyKnownTargets) {
    // A misspelt folder would silently never be replayed.
    for (const char* kind : {"corpus", "regressions"}) {
        if (!std::filesystem::is_directory(kFuzzDir / kind)) {
            continue;
        }
        for (const auto& entry : std::filesystem::directory_iterator(kFuzzDir / kind)) {
            EXPECT_NE(fuzz_targets::FindTarget(entry.path().filename().string()), nullptr) << entry.path();
        }
    }
}

}  // namespace
