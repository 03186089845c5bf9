#pragma once

// How the C interface reports: pcp::Error as a code and a pcp_error, and no
// exception ever leaving a C function. Shared by every file of C entries.

#include <paircoded/paircoded.h>

#include <new>
#include <paircoded/paircoded.hpp>
#include <vector>

namespace pcp::c_interface {

// Fills `error` (when given) from `failure`; returns its code.
int Report(const pcp::Error& failure, pcp_error* error);
int Report(int code, const char* message, pcp_error* error);
// A clear record: what every call starts from, so that a success clears a
// record that an earlier failure filled.
void Clear(pcp_error* error);

// Runs a call that may allocate: running out of memory (or any other
// exception) becomes an error code, never an exception in C.
int ReportException(pcp_error* error);
template <typename Call>
int Guarded(pcp_error* error, Call call) {
    Clear(error);
    try {
        return call();
    } catch (...) {
        return ReportException(error);
    }
}

// Copies an encoded file to the caller's buffer, or reports the failure.
int DeliverFile(const pcp::Error& failure, const std::vector<std::uint8_t>& file, unsigned char* out,
                size_t* outSize, pcp_error* error);

// The options as the C++ interface takes them; an argument error for null.
int EncodeOptionsOf(const pcp_encode_options* options, pcp::EncodeOptions& into, pcp_error* error);

// Every encoding entry's checks of the caller's buffer and options, the
// encoding itself (`encode(options, file)` giving a pcp::Error), and the
// file into the caller's buffer.
template <typename Encode>
int EncodeInto(const pcp_encode_options* options, unsigned char* out, size_t* outSize, pcp_error* error,
               Encode encode) {
    return Guarded(error, [&]() -> int {
        if (out == nullptr || outSize == nullptr) {
            return Report(PCP_ERROR_ARGUMENT, "no room for the file was given", error);
        }
        pcp::EncodeOptions chosen;
        if (const int code = EncodeOptionsOf(options, chosen, error)) {
            return code;
        }
        std::vector<std::uint8_t> file;
        const pcp::Error failure = encode(chosen, file);
        return DeliverFile(failure, file, out, outSize, error);
    });
}

}  // namespace pcp::c_interface
