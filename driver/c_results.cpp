/*
 * Turns the C++ library's results into return codes and caller-owned error records for C. Every
 * failure ends in the first Report, which returns the code even when no record was given. Success
 * leaves the record untouched, so Clear has to run before the work, as Guarded arranges.
 */
#include "driver/c_results.h"

#include <cstdio>
#include <cstring>
#include <string>


namespace pcp::c_interface {

int Report(const pcp::Error& failure, pcp_error* error) {
    if (!failure) {
        return PCP_OK;
    }
    if (error != nullptr) {
        error->code = static_cast<int>(failure.Code());
        error->offset = failure.HasOffset() ? failure.Offset() : 0;
        // A message longer than the array is cut short, still zero-terminated.
        std::snprintf(error->message, sizeof error->message, "%s", failure.Message().c_str());
    }
    return static_cast<int>(failure.Code());
}

int Report(int code, const char* message, pcp_error* error) {
    return Report(pcp::Error(static_cast<pcp::ErrorCode>(code), message), error);
}

void Clear(pcp_error* error) {
    if (error != nullptr) {
        error->code = PCP_OK;
        error->offset = 0;
        error->message[0] = '\0';
    }
}

// Call this only while an exception is being handled: the bare throw raises it again to sort it by
// type, and with none active it would end the program.
int ReportException(pcp_error* error) {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return Report(PCP_ERROR_MEMORY, "not enough memory", error);
    } catch (...) {
        return Report(PCP_ERROR_INTERNAL,
                      (std::string("an unexpected fault in the library; ") + pcp::kReportThisFault).c_str(), error);
    }
}

int DeliverFile(const pcp::Error& failure, const std::vector<std::uint8_t>& file, unsigned char* out,
                size_t* outSize, pcp_error* error) {
    if (failure) {
        return Report(failure, error);
    }
    if (file.size() > PCP_MAX_FILE_SIZE) {
        return Report(PCP_ERROR_INTERNAL,
                      (std::string("the encoded file is larger than any picture can be; ") + pcp::kReportThisFault)
                          .c_str(),
                      error);
    }
    // No capacity is passed in, so `out` must have room for the whole file. A failure returns
    // earlier, leaving `out` and `*outSize` unchanged.
    std::memcpy(out, file.data(), file.size());
    *outSize = file.size();
    return PCP_OK;
}

int EncodeOptionsOf(const pcp_encode_options* options, pcp::EncodeOptions& into, pcp_error* error) {
    if (options == nullptr) {
        return Report(PCP_ERROR_ARGUMENT, "no options were given", error);
    }
    // Values outside the enumerations reach the library's own checks.
    into.palette = static_cast<pcp::Palette>(options->palette);
    into.fit = static_cast<pcp::Fit>(options->fit);
    into.gravity = static_cast<pcp::Gravity>(options->gravity);
    std::memcpy(into.background, options->background, sizeof into.background);
    into.dither = options->dither;
    return PCP_OK;
}

}  // namespace pcp::c_interface
