#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace pcp {

// A stretch of bytes that another format puts at a fixed offset.
struct SignaturePart {
    std::string_view bytes;
    std::size_t offset = 0;
};

// Another format's signature: every part must match. `name` completes
// "it looks like ...".
struct ForeignSignature {
    SignaturePart first;
    SignaturePart second;  // empty bytes: no second part
    std::string_view name;
};

// The signatures that the decoder tells apart from a pair-coded picture,
// the more particular before the more general.
std::span<const ForeignSignature> ForeignSignatures();

// The name of the first signature the bytes start with, such as
// "a JPEG picture"; empty when none does.
std::string_view RecogniseForeignFormat(const std::uint8_t* bytes, std::size_t size);

}  // namespace pcp
