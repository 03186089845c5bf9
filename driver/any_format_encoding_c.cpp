// The C entries for pictures of every format, over the C++ ones.
#include <paircoded/paircoded.h>

#include <paircoded/paircoded.hpp>
#include <vector>

#include "driver/c_results.h"

using namespace pcp::c_interface;

namespace {

// The checks every entry makes of the caller's buffers and options.
int Prepare(const pcp_encode_options* options, unsigned char* out, size_t* outSize, pcp::EncodeOptions& chosen,
            pcp_error* error) {
    if (out == nullptr || outSize == nullptr) {
        return Report(PCP_ERROR_ARGUMENT, "no room for the file was given", error);
    }
    return EncodeOptionsOf(options, chosen, error);
}

}  // namespace

extern "C" {

int pcp_encode_picture(const unsigned char* data, size_t size, const pcp_encode_options* options,
                       uint64_t max_pixels, unsigned char out[PCP_MAX_FILE_SIZE], size_t* out_size,
                       pcp_error* error) {
    return Guarded(error, [&]() -> int {
        pcp::EncodeOptions chosen;
        if (const int code = Prepare(options, out, out_size, chosen, error)) {
            return code;
        }
        std::vector<std::uint8_t> file;
        const pcp::Error failure = pcp::EncodePicture(data, size, chosen, max_pixels, file);
        return DeliverFile(failure, file, out, out_size, error);
    });
}

int pcp_encode_picture_file(const char* path, const pcp_encode_options* options, uint64_t max_pixels,
                            unsigned char out[PCP_MAX_FILE_SIZE], size_t* out_size, pcp_error* error) {
    return Guarded(error, [&]() -> int {
        if (path == nullptr) {
            return Report(PCP_ERROR_ARGUMENT, "no file name was given", error);
        }
        pcp::EncodeOptions chosen;
        if (const int code = Prepare(options, out, out_size, chosen, error)) {
            return code;
        }
        std::vector<std::uint8_t> file;
        const pcp::Error failure = pcp::EncodePictureFile(path, chosen, max_pixels, file);
        return DeliverFile(failure, file, out, out_size, error);
    });
}

int pcp_encode_pixels(const void* pixels, uint32_t width, uint32_t height, size_t stride, int channels, int bits,
                      const pcp_encode_options* options, unsigned char out[PCP_MAX_FILE_SIZE], size_t* out_size,
                      pcp_error* error) {
    return Guarded(error, [&]() -> int {
        pcp::EncodeOptions chosen;
        if (const int code = Prepare(options, out, out_size, chosen, error)) {
            return code;
        }
        std::vector<std::uint8_t> file;
        const pcp::Error failure = pcp::EncodePixels(pixels, width, height, stride, channels, bits, chosen, file);
        return DeliverFile(failure, file, out, out_size, error);
    });
}

}  // extern "C"
