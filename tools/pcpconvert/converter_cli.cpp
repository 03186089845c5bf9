/*
 * Carries out one run of the converter, from the raw arguments to the exit status. RunConverter
 * has the command line parsed, notes which files the inputs are, settles an output name for each
 * input and only then starts a Batch. The Batch's threads draw pictures from a shared counter, and
 * each picture is checked against its output, converted in memory and written. Results are counted
 * and reported under one lock, and the counts are read after the threads have been joined.
 * Identities and names must be complete before the first write, because the checks rely on them.
 */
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
#include "pcpconvert/messages.h"
#include "pcpconvert/output_names.h"
#include "pcpconvert/picture_conversion.h"
#include "pcpconvert/progress_line.h"
#include "pcpconvert/standard_streams.h"
#include "shown_name.h"

namespace pcpconvert {
namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kWrongArguments = 2;
constexpr char kStandardStreamName[] = "-";

using program_text::PrintableLine;
using program_text::ShownName;

// Every message line the program prints passes here.
void Complain(const std::string& line) { std::fprintf(stderr, "%s\n", PrintableLine(line).c_str()); }

std::string ShownInput(const std::string& input) {
    return input == kStandardStreamName ? std::string("standard input") : ShownName(input);
}

std::string ShownOutput(const std::string& output) {
    return output == kStandardStreamName ? std::string("standard output") : ShownName(output);
}

// A successful fwrite may only have filled the buffer, so the flush belongs to the check: a full
// disk may show up only there.
bool WriteStandardOutput(const std::vector<std::uint8_t>& bytes) {
    UseBinaryStandardOutput();
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
}

// Going through u8string makes the path read the name as UTF-8 instead of the system's narrow
// encoding, which can differ on Windows.
std::filesystem::path PathOf(const std::string& name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// The folder of -o, made with its parents when missing, as mkdir -p does.
bool PrepareFolder(const std::string& folder) {
    // With an error code the lookups below report trouble through it instead of throwing.
    std::error_code error;
    const std::filesystem::path path = PathOf(folder);
    if (std::filesystem::is_directory(path, error)) {
        return true;
    }
    if (std::filesystem::exists(path, error)) {
        Complain(Text<Message::kNotAFolder>(ShownName(folder)));
        return false;
    }
    std::filesystem::create_directories(path, error);
    // create_directories may report a folder that another process made
    // meanwhile as an error; what counts is that it is there.
    if (error && !std::filesystem::is_directory(path)) {
        Complain(Text<Message::kCannotMakeFolder>(ShownName(folder), error.message()));
        return false;
    }
    return true;
}

enum class Result { kConverted, kSkipped, kFailed };

struct Outcome {
    Result result;
    std::string line;  // the message of a failure or a skip; what -v shows of a conversion
};

// One run over the inputs, `jobs` pictures at once.
class Batch {
public:
    // The request is kept by reference and must outlive the batch. Members are initialised in the
    // order of their declaration, so pictures has to stay declared before progress, which takes
    // its size; this-> is needed there because the parameter of the same name has been moved from.
    Batch(const Request& request, std::vector<std::string> outputs, std::vector<std::size_t> pictures,
          std::map<FileIdentity, std::string> inputFiles)
        : request(request),
          outputs(std::move(outputs)),
          pictures(std::move(pictures)),
          inputFiles(std::move(inputFiles)),
          progress(this->pictures.size(), !request.quiet) {}

    // The calling thread works too, so 4 jobs start 3 threads, and 1 job starts none. All are
    // joined before the progress line is finished, so no picture can report after that.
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

    // Changed under the lock while threads run; read them without it only once Run has returned.
    std::size_t converted = 0;
    std::size_t skipped = 0;
    std::size_t failed = 0;

private:
    // The atomic increment gives each position to exactly one thread, and a thread ends when its
    // position lies past the end. Positions count through pictures, whose entries index the inputs
    // and outputs: with pictures {0, 2}, position 1 means inputs[2] and outputs[2].
    void Work() {
        for (std::size_t next = taken++; next < pictures.size(); next = taken++) {
            const std::size_t i = pictures[next];
            Outcome outcome;
            // An exception that left a thread's function would end the whole program, so lack of
            // memory becomes a failure of this picture alone.
            try {
                outcome = ConvertOne(request.inputs[i], outputs[i]);
            } catch (const std::bad_alloc&) {
                // The picture's memory is given back as the stack unwinds;
                // the next picture may well fit.
                outcome = {Result::kFailed, Text<Message::kNoMemory>(ShownInput(request.inputs[i]))};
            }
            // Taken only after the conversion, so pictures are converted side by side while each
            // one's count, message and progress step stay together.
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
            // Failures are shown even with -q; skips and conversions only with -v.
            if (outcome.result == Result::kFailed || request.verbose) {
                progress.Message(PrintableLine(outcome.line));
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
        // Comes before the tests of noClobber and force, so that -f cannot get an input
        // overwritten, under whatever name or link the output reaches it.
        if (existing.identified) {
            const auto found = inputFiles.find(existing.identity);
            if (found != inputFiles.end()) {
                return Outcome{Result::kFailed,
                               Text<Message::kWouldReplaceInput>(ShownOutput(output), ShownInput(found->second))};
            }
        }
        // Devices and pipes take the picture as a shell's > (and its
        // noclobber) would give it to them.
        if (request.noClobber && existing.kind != Kind::kAbsent && existing.kind != Kind::kNotAFile) {
            // An empty file counts as existing here, although without -n it would be replaced.
            return Outcome{Result::kSkipped, Text<Message::kSkipped>(ShownInput(input), ShownOutput(output))};
        }
        // Lets through files of another kind and unreadable ones, which are refused below.
        if (request.force) {
            return std::nullopt;
        }
        if (existing.kind == Kind::kOther) {
            // An empty format means that the content was not recognised as a picture. AVIF has a
            // message of its own because the sentence needs "an" before it.
            const std::string& format = existing.format;
            return Outcome{Result::kFailed,
                           format.empty()    ? Text<Message::kOutputIsNotAPicture>(ShownOutput(output))
                           : format == "AVIF" ? Text<Message::kOutputIsAnAvifPicture>(ShownOutput(output))
                                              : Text<Message::kOutputIsAPicture>(ShownOutput(output), format)};
        }
        if (existing.kind == Kind::kUnreadable) {
            return Outcome{Result::kFailed, Text<Message::kOutputUnreadable>(ShownOutput(output), existing.reason)};
        }
        return std::nullopt;
    }

    // The output is checked first, so a refusal costs no decoding. The picture is then built
    // completely in memory before anything is written, so a fault in reading it leaves an existing
    // output as it was.
    Outcome ConvertOne(const std::string& input, const std::string& output) const {
        if (std::optional<Outcome> refused = CheckOutput(input, output)) {
            return *refused;
        }
        std::vector<std::uint8_t> file;
        // A copy for this call, since the request is shared by the threads. The command line
        // stores the palette outside shape, so it has to be put in here.
        pcp::EncodeOptions options = request.shape;
        options.palette = request.palette;
        if (pcp::Error error = ConvertPicture(input, options, file, request.maxPixels)) {
            // Both limits follow from --max-pixels, so both get the message that names that
            // option.
            const bool limit = error.Detail() == pcp::ErrorDetail::kPixelLimit ||
                               error.Detail() == pcp::ErrorDetail::kHeldBytesLimit;
            return {Result::kFailed, limit ? Text<Message::kPixelLimit>(ShownInput(input), error.Message())
                                           : Text<Message::kReadingFault>(ShownInput(input), error.Message())};
        }
        if (output == kStandardStreamName) {
            if (!WriteStandardOutput(file)) {
                return {Result::kFailed, Text<Message::kCannotWriteStandardOutput>()};
            }
        } else if (pcp::Error error = pcp::WritePictureFile(output, file.data(), file.size())) {
            // An empty name cannot be shown usefully, so this message does without it.
            return {Result::kFailed, error.Detail() == pcp::ErrorDetail::kOutputEmptyName
                                         ? Text<Message::kOutputNameFault>(error.Message())
                                         : Text<Message::kOutputFault>(ShownOutput(output), error.Message())};
        }
        return {Result::kConverted, Text<Message::kConverted>(ShownInput(input), ShownOutput(output))};
    }

    const Request& request;
    const std::vector<std::string> outputs;
    const std::vector<std::size_t> pictures;
    // The files the run reads, by identity: none of them is ever an output.
    const std::map<FileIdentity, std::string> inputFiles;
    std::atomic<std::size_t> taken{0};
    // Guards the three counts and the calls that report each picture to progress.
    std::mutex reporting;
    ProgressLine progress;
};

int WrongArguments(const std::string& problem) {
    Complain(problem);
    std::fprintf(stderr, "%s\n%s\n", Text<Message::kUsage>().c_str(), Text<Message::kTryHelp>().c_str());
    return kWrongArguments;
}

}  // namespace

int RunConverter(int argc, char** argv) {
    // Started before parsing, so the summary's time includes the planning; a steady clock is not
    // moved by changes to the system's time.
    const auto start = std::chrono::steady_clock::now();
    // With argc 0 there is no program name to skip, and the range is empty.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    Request request;
    std::string problem;
    switch (ParseCommandLine(arguments, request, problem)) {
        case Parse::kHelp:
            std::printf("%s\n%s", Text<Message::kUsage>().c_str(), kHelp);
            // Output that could not be delivered, such as help sent to a full disk, gives status
            // 1.
            return std::fflush(stdout) == 0 ? kSuccess : kFailure;
        case Parse::kVersion:
            std::printf("pcpconvert %s\n", pcp::Version());
            return std::fflush(stdout) == 0 ? kSuccess : kFailure;
        case Parse::kWrongArguments:
            return WrongArguments(problem);
        case Parse::kRun:
            break;
    }

    // One entry per input in the same order; an input without an identity still gets an empty
    // entry to keep the indexes aligned.
    std::vector<std::optional<FileIdentity>> identities;
    std::map<FileIdentity, std::string> inputFiles;
    for (const std::string& input : request.inputs) {
        FileIdentity identity;
        const bool identified = input == kStandardStreamName ? IdentifyStandardInput(identity)
                                                             : IdentifyFile(input, identity);
        identities.push_back(identified ? std::optional<FileIdentity>(identity) : std::nullopt);
        if (identified) {
            // emplace keeps the first entry, so a file given under two names is shown under the
            // first.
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

    // hardware_concurrency may return 0 when the number is not known.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // No more threads than pictures: 8 cores and 3 pictures give 3 jobs.
    const unsigned jobs = static_cast<unsigned>(
        std::min<std::size_t>(request.jobs != 0 ? request.jobs : cores, plan.converted.size()));
    // Counted before the list is moved into the batch. Refused pictures belong to the run: 3 to
    // convert and 2 refused make 5.
    const std::size_t pictures = plan.converted.size() + plan.refused;
    Batch batch(request, std::move(outputs), std::move(plan.converted), std::move(inputFiles));
    batch.Run(std::max(1u, jobs));

    const std::size_t failed = batch.failed + plan.refused;
    if (pictures > 1 && !request.quiet) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        Complain(Text<Message::kSummary>(std::to_string(batch.converted), std::to_string(batch.skipped),
                                         std::to_string(failed), RunDuration(seconds)));
    }
    // Skipped pictures leave the status at success; those refused while planning count as failed.
    return failed != 0 ? kFailure : kSuccess;
}

}  // namespace pcpconvert
