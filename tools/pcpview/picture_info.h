#pragma once

#include <paircoded/paircoded.hpp>
#include <string>

namespace pcpview {

// One fact per line, "name: value" with a plain decimal value, always the
// same lines in the same order:
//   file size: <bytes>
//   k: <offset of the codes from offset 384>
//   flag bytes: <count>
//   single codes: <count>
//   run-of-two codes: <count>
//   pair reference codes: <count>
//   long-run codes: <count>
//   pair references in table order: <flag bit 0>
//   pair references reversed: <flag bit 1>
//   dictionary entries used: <distinct pair-table entries referenced>
//   distinct colour words: <distinct colours among the pixels>
std::string FormatPictureInfo(const pcp::PictureFacts& facts);

}  // namespace pcpview
