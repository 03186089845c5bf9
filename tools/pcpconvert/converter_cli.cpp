#include "pcpconvert/converter_cli.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "pcpconvert/command_line.h"
#include "pcpconvert/existing_output.h"
#include "pcpconvert/file_identity.h"
#include "pcpconvert/output_names.h"
#include "pcpconvert/picture_conversion.h"
#include "pcpconvert/progress_line.h"
#include "pcpconvert/shown_name.h"
#include "pcpconvert/standard_streams.h"

namespace pcpconvert {
namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kWrongArguments = 2;
constexpr char kStandardStreamName[] = "-";

// Every line the program prints on standard error passes here.
void Complain(const std::string& message) {
    std::fprintf(stderr, "pcpconvert: %s\n", PrintableLine(message).c_str());
}

std::string ShownInput(const std::string& input) {
    return input == kStandardStreamName ? std::string("standard input") : ShownName(input);
}

std::string ShownOutput(const std::string& output) {
    return output == kStandardStreamName ? std::string("standard output") : ShownName(output);
}

bool WriteStandardOutput(const std::vector<std::uint8_t>& bytes) {
    UseBinaryStandardOutput();
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
}

std::filesystem::path PathOf(const std::string& name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// The folder of -o, made with its parents when missing, as mkdir -p does.
bool PrepareFolder(const std::string& folder) {
    std::error_code error;
    const std::filesystem::path path = PathOf(folder);
    if (std::filesystem::is_directory(path, error)) {
        return true;
    }
    if (std::filesystem::exists(path, error)) {
        Complain(ShownName(folder) + ": it is not a folder");
        return false;
    }
    std::filesystem::create_directories(path, error);
    // create_directories may report a folder that another process made
    // meanwhile as an error; what counts is that it is there.
    if (error && !std::filesystem::is_directory(path)) {
        Complain(ShownName(folder) + ": cannot make the folder: " + error.message());
        return false;
    }
    return true;
}

// "0.4 s", "2 min 03 s", "1 h 05 min".
std::string Duration(double seconds) {
    char text[48];
    if (seconds < 59.95) {
        std::snprintf(text, sizeof text, "%.1f s", seconds);
    } else {
        const long whole = static_cast<long>(seconds + 0.5);
        if (whole < 3600) {
            std::snprintf(text, sizeof text, "%ld min %02ld s", whole / 60, whole % 60);
        } else {
            std::snprintf(text, sizeof text, "%ld h %02ld min", whole / 3600, whole / 60 % 60);
        }
    }
    return text;
}

enum class Result { kConverted, kSkipped, kFailed };

struct Outcome {
    Result result;
    std::string line;  // the message of a failure; what -v shows otherwise
};

// One run over the inputs, `jobs` pictures at once.
class Batch {
public:
    Batch(const Request& request, std::vector<std::string> outputs, std::vector<std::size_t> pictures,
          std::map<FileIdentity, std::string> inputFiles)
        : request(request),
          outputs(std::move(outputs)),
          pictures(std::move(pictures)),
          inputFiles(std::move(inputFiles)),
          progress(this->pictures.size(), !request.quiet) {}

    void Run(unsigned jobs) {
        std::vector<std::thread> workers;
        for (unsigned i = 1; i < jobs; ++i) {
            workers.emplace_back([this] { Work(); });
        }
        Work();
        for (std::thread& worker : workers) {
            worker.join();
        }
        progress.Finish();
    }

    std::size_t converted = 0;
    std::size_t skipped = 0;
    std::size_t failed = 0;

private:
    void Work() {
        for (std::size_t next = taken++; next < pictures.size(); next = taken++) {
            const std::size_t i = pictures[next];
            Outcome outcome;
            try {
                outcome = ConvertOne(request.inputs[i], outputs[i]);
            } catch (const std::bad_alloc&) {
                // The picture's memory is given back as the stack unwinds;
                // the next picture may well fit.
                outcome = {Result::kFailed, ShownInput(request.inputs[i]) + ": not enough memory"};
            }
            const std::lock_guard<std::mutex> lock(reporting);
            switch (outcome.result) {
                case Result::kConverted:
                    ++converted;
                    break;
                case Result::kSkipped:
                    ++skipped;
                    break;
                case Result::kFailed:
                    ++failed;
                    break;
            }
            if (outcome.result == Result::kFailed || request.verbose) {
                progress.Message(PrintableLine((outcome.result == Result::kFailed ? "pcpconvert: " : "") +
                                               outcome.line));
            }
            progress.PictureDone();
        }
    }

    // Whether the output may be written; the refusal or skip otherwise.
    std::optional<Outcome> CheckOutput(const std::string& input, const std::string& output) const {
        if (output == kStandardStreamName) {
            return std::nullopt;
        }
        const ExistingOutput existing = ExamineOutput(output);
        using Kind = ExistingOutput::Kind;
        if (existing.identified) {
            const auto found = inputFiles.find(existing.identity);
            if (found != inputFiles.end()) {
                return Outcome{Result::kFailed, ShownOutput(output) + " would replace the input " +
                                                    ShownInput(found->second) +
                                                    "; an input is never replaced, not even with -f"};
            }
        }
        // Devices and pipes take the picture as a shell's > (and its
        // noclobber) would give it to them.
        if (request.noClobber && existing.kind != Kind::kAbsent && existing.kind != Kind::kNotAFile) {
            return Outcome{Result::kSkipped, ShownInput(input) + ": skipped, " + ShownOutput(output) + " exists"};
        }
        if (request.force) {
            return std::nullopt;
        }
        if (existing.kind == Kind::kOther) {
            return Outcome{Result::kFailed,
                           ShownOutput(output) + " is " + existing.description + "; use -f to replace it"};
        }
        if (existing.kind == Kind::kUnreadable) {
            return Outcome{Result::kFailed, ShownOutput(output) + " cannot be read to tell what it is (" +
                                                existing.description + "); use -f to replace it"};
        }
        return std::nullopt;
    }

    Outcome ConvertOne(const std::string& input, const std::string& output) const {
        if (std::optional<Outcome> refused = CheckOutput(input, output)) {
            return *refused;
        }
        std::vector<std::uint8_t> file;
        pcp::EncodeOptions options = request.shape;
        options.palette = request.palette;
        if (pcp::Error error = ConvertPicture(input, options, file, request.maxPixels)) {
            return {Result::kFailed, ShownInput(input) + ": " + error.Message()};
        }
        if (output == kStandardStreamName) {
            if (!WriteStandardOutput(file)) {
                return {Result::kFailed, "cannot write to standard output"};
            }
        } else if (pcp::Error error = pcp::WritePictureFile(output, file.data(), file.size())) {
            return {Result::kFailed, ShownOutput(output) + ": " + error.Message()};
        }
        return {Result::kConverted, ShownInput(input) + " -> " + ShownOutput(output)};
    }

    const Request& request;
    const std::vector<std::string> outputs;
    const std::vector<std::size_t> pictures;
    // The files the run reads, by identity: none of them is ever an output.
    const std::map<FileIdentity, std::string> inputFiles;
    std::atomic<std::size_t> taken{0};
    std::mutex reporting;
    ProgressLine progress;
};

int WrongArguments(const std::string& problem) {
    Complain(problem);
    std::fputs(kUsage, stderr);
    std::fputs("Try 'pcpconvert --help' for more.\n", stderr);
    return kWrongArguments;
}

}  // namespace

int RunConverter(int argc, char** argv) {
    const auto start = std::chrono::steady_clock::now();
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

    std::vector<std::optional<FileIdentity>> identities;
    std::map<FileIdentity, std::string> inputFiles;
    for (const std::string& input : request.inputs) {
        FileIdentity identity;
        const bool identified = input == kStandardStreamName ? IdentifyStandardInput(identity)
                                                             : IdentifyFile(input, identity);
        identities.push_back(identified ? std::optional<FileIdentity>(identity) : std::nullopt);
        if (identified) {
            inputFiles.emplace(identity, input);
        }
    }

    std::vector<std::string> outputs;
    OutputPlan plan;
    if (request.toFolder) {
        if (!PrepareFolder(request.folder)) {
            return kFailure;
        }
        for (const std::string& input : request.inputs) {
            outputs.push_back(OutputNameInFolder(request.folder, input, request.keepExtension));
        }
        // Found before anything is converted, so that no output is lost.
        plan = PlanOutputs(request.inputs, outputs, identities, request.keepExtension);
        for (const std::string& message : plan.messages) {
            Complain(message);
        }
    } else {
        outputs.push_back(request.output);
        plan.converted.push_back(0);
    }

    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned jobs = static_cast<unsigned>(
        std::min<std::size_t>(request.jobs != 0 ? request.jobs : cores, plan.converted.size()));
    const std::size_t pictures = plan.converted.size() + plan.refused;
    Batch batch(request, std::move(outputs), std::move(plan.converted), std::move(inputFiles));
    batch.Run(std::max(1u, jobs));

    const std::size_t failed = batch.failed + plan.refused;
    if (pictures > 1 && !request.quiet) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::fprintf(stderr, "pcpconvert: %zu converted, %zu skipped, %zu failed in %s\n", batch.converted,
                     batch.skipped, failed, Duration(seconds).c_str());
    }
    return failed != 0 ? kFailure : kSuccess;
}

}  // namespace pcpconvert
