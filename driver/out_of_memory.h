#pragma once

#include <new>
#include <paircoded/paircoded.hpp>

#include "driver/encoding_messages.h"

namespace pcp {

// A picture that needs more memory than the system gives fails alone.
template <typename Call>
Error OutOfMemoryFailsThePicture(Call call) {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return Error(ErrorCode::kOutOfMemory, EncodingText<EncodingMessage::kNoMemoryToConvert>());
    }
}

}  // namespace pcp
