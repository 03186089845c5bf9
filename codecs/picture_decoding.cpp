/*
 * Peeks at the input's first bytes and has its format recognised.
 */
#include "codecs/picture_decoding.h"

namespace pcp::codecs {

InputFormat PeekFormat(ByteSource& source) {
    std::uint8_t head[kFormatSignatureSize];
    return RecogniseFormat(head, source.Peek(head, sizeof head));
}

}  // namespace pcp::codecs
