#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "../util/picture_signatures.h"

namespace pcp {

// A signature of a file that is no picture read here (a PDF document, an
// archive) or a HEIF file of no such picture: every part must match. `name`
// completes "it looks like ...".
struct ForeignSignature {
    SignaturePart first;
    SignaturePart second;  // empty bytes: no second part
    std::string_view name;
};

// Those signatures, the more particular before the more general. The
// pictures read here are told by PictureSignatures(), before these.
std::span<const ForeignSignature> ForeignSignatures();

// What the bytes start with, such as "a JPEG picture" or "a PDF document";
// empty when they start with no signature of either table. Allocates
// nothing.
std::string_view RecogniseForeignFormat(const std::uint8_t* bytes, std::size_t size);

}  // namespace pcp
