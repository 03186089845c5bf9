#pragma once

#include <memory>
#include <paircoded/paircoded.hpp>
#include <string>

#include "codecs/byte_source.h"

namespace pcp::codecs {

// Opens an input for reading by its UTF-8 name. A folder, a missing file or
// one that may not be read is refused (kCannotRead) with the reason.
[[nodiscard]] pcp::Error OpenInput(const std::string& name, std::unique_ptr<ByteSource>& source);

}  // namespace pcp::codecs
