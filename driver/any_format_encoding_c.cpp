// The C entries for pictures of every format, over the C++ ones.
#include <paircoded/paircoded.h>

#include <paircoded/paircoded.hpp>

#include "driver/c_results.h"

using namespace pcp::c_interface;

extern "C" {

// Null or empty data is not tested here: EncodePicture answers it with an invalid-argument error.
// A max_pixels of 0 stands for the default limit.
int pcp_encode_picture(const unsigned char* data, size_t size, const pcp_encode_options* options,
                       uint64_t max_pixels, unsigned char out[PCP_MAX_FILE_SIZE], size_t* out_size,
                       pcp_error* error) {
    return EncodeInto(options, out, out_size, error, [&](const pcp::EncodeOptions& chosen, auto& file) {
        return pcp::EncodePicture(data, size, chosen, max_pixels, file);
    });
}

int pcp_encode_picture_file(const char* path, const pcp_encode_options* options, uint64_t max_pixels,
                            unsigned char out[PCP_MAX_FILE_SIZE], size_t* out_size, pcp_error* error) {
    // Tested before the C++ entry is called, since that takes a std::string, which must not be
    // built from a null pointer. An empty name is passed on.
    if (path == nullptr) {
        return Report(PCP_ERROR_ARGUMENT, "no file name was given", error);
    }
    return EncodeInto(options, out, out_size, error, [&](const pcp::EncodeOptions& chosen, auto& file) {
        return pcp::EncodePictureFile(path, chosen, max_pixels, file);
    });
}

}  // extern "C"
