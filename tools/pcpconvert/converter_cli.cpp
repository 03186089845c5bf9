#include "pcpconvert/converter_cli.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "pcpconvert/command_line.h"
#include "pcpconvert/output_names.h"
#include "pcpconvert/picture_conversion.h"
#include "pcpconvert/progress_line.h"

namespace pcpconvert {
namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kWrongArguments = 2;
constexpr char kStandardOutputName[] = "-";

void Complain(const std::string& message) { std::fprintf(stderr, "pcpconvert: %s\n", message.c_str()); }

bool WriteStandardOutput(const std::vector<std::uint8_t>& bytes) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
}

bool IsFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(std::filesystem::path(std::u8string(path.begin(), path.end())), error);
}

// One run over the inputs, `jobs` pictures at once.
class Batch {
public:
    Batch(const Request& request, std::vector<std::string> outputs)
        : request(request), outputs(std::move(outputs)), progress(request.inputs.size(), !request.quiet) {}

    int Run(unsigned jobs) {
        std::vector<std::thread> workers;
        for (unsigned i = 1; i < jobs; ++i) {
            workers.emplace_back([this] { Work(); });
        }
        Work();
        for (std::thread& worker : workers) {
            worker.join();
        }
        progress.Finish();
        return failed ? kFailure : kSuccess;
    }

private:
    void Work() {
        for (std::size_t i = next++; i < request.inputs.size(); i = next++) {
            const std::string message = ConvertOne(request.inputs[i], outputs[i]);
            const std::lock_guard<std::mutex> lock(reporting);
            if (!message.empty()) {
                failed = true;
                progress.Message("pcpconvert: " + message);
            }
            progress.PictureDone();
        }
    }

    // The message of a failure, empty on success.
    std::string ConvertOne(const std::string& input, const std::string& output) const {
        std::vector<std::uint8_t> file;
        if (pcp::Error error = ConvertPicture(input, request.palette, file, request.maxPixels)) {
            return (input == "-" ? std::string("standard input") : input) + ": " + error.Message();
        }
        if (output == kStandardOutputName) {
            return WriteStandardOutput(file) ? std::string() : std::string("cannot write to standard output");
        }
        if (pcp::Error error = pcp::WritePictureFile(output, file.data(), file.size())) {
            return error.Message();
        }
        return std::string();
    }

    const Request& request;
    const std::vector<std::string> outputs;
    std::atomic<std::size_t> next{0};
    std::mutex reporting;
    ProgressLine progress;
    bool failed = false;
};

int WrongArguments(const std::string& problem) {
    Complain(problem);
    std::fputs(kUsage, stderr);
    std::fputs("Try 'pcpconvert --help' for more.\n", stderr);
    return kWrongArguments;
}

}  // namespace

int RunConverter(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    Request request;
    std::string problem;
    switch (ParseCommandLine(arguments, request, problem)) {
        case Parse::kHelp:
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return std::fflush(stdout) == 0 ? kSuccess : kFailure;
        case Parse::kVersion:
            std::printf("pcpconvert %s\n", pcp::Version());
            return std::fflush(stdout) == 0 ? kSuccess : kFailure;
        case Parse::kWrongArguments:
            return WrongArguments(problem);
        case Parse::kRun:
            break;
    }

    std::vector<std::string> outputs;
    if (request.toFolder) {
        if (!IsFolder(request.folder)) {
            Complain(request.folder + ": no such folder");
            return kFailure;
        }
        for (const std::string& input : request.inputs) {
            outputs.push_back(OutputNameInFolder(request.folder, input));
        }
        // Found before anything is converted, so that no output is lost.
        const std::vector<std::string> clashes = FindClashingOutputs(request.inputs, outputs);
        for (const std::string& clash : clashes) {
            Complain(clash);
        }
        if (!clashes.empty()) {
            return kWrongArguments;
        }
    } else {
        outputs.push_back(request.output);
    }

    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned jobs = static_cast<unsigned>(
        std::min<std::size_t>(request.jobs != 0 ? request.jobs : cores, request.inputs.size()));
    Batch batch(request, std::move(outputs));
    return batch.Run(std::max(1u, jobs));
}

}  // namespace pcpconvert
