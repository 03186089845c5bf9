/*
 * Names a format from the peeked signature; a short input passes fewer bytes.
 */
#include "codecs/picture_decoding.h"

namespace pcp::codecs {

PictureFormat PeekFormat(ByteSource& source) {
    std::uint8_t head[kPictureSignatureSize];
    return RecognisePicture(head, source.Peek(head, sizeof head), true);
}

}  // namespace pcp::codecs
