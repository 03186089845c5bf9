#pragma once

#include "util/message_template.h"

namespace pcp {

// The faults that the decoder finds in a file, in the order of its checks
// (picture_decoder.h): each is said of the offset where it lies. {n} is a
// number (rows and columns count from 0); {kind} what another format's file
// looks like ("a JPEG picture", "a PDF document"; foreign_signature.h).
enum class PictureFault {
    kForeignFormat,
    kTooShort,
    kTooLong,
    kKBelowSmallest,
    kKNotAligned,
    kKTooLarge,
    kKPastEnd,
    kCodesEndEarly,
    kNoFlagBit,
    kNoCountByte,
    kCodeCrossesRowEnd,
    kByteLeftOver,
    kBytesLeftOver,
    kFlagAreaTooLong,
    kUnusedFlagBitsSet,
};

inline constexpr MessageTemplate<PictureFault> kPictureFaults[] = {
    {PictureFault::kForeignFormat, "not a pair-coded picture (it looks like {kind})"},
    {PictureFault::kTooShort, "the file is {n} bytes long; the smallest picture takes {n}"},
    {PictureFault::kTooLong, "the file is longer than the largest picture, {n} bytes"},
    {PictureFault::kKBelowSmallest, "k = {n} is below {n}"},
    {PictureFault::kKNotAligned, "k = {n} is not a multiple of {n}"},
    {PictureFault::kKTooLarge, "k = {n} is larger than {n}, the most that a picture's flag bytes can need"},
    {PictureFault::kKPastEnd, "k = {n} puts the codes at offset {n}, past the end of the file"},
    {PictureFault::kCodesEndEarly, "the codes end in row {n} at column {n}; the picture has {n} rows of {n} pixels"},
    {PictureFault::kNoFlagBit, "pair reference {n} has no flag bit; the {n} bytes of flag area hold {n} bits"},
    {PictureFault::kNoCountByte, "the long run has no count byte"},
    {PictureFault::kCodeCrossesRowEnd, "a code of {n} pixels at column {n} crosses the end of row {n}"},
    {PictureFault::kByteLeftOver, "{n} byte is left over after the last row"},
    {PictureFault::kBytesLeftOver, "{n} bytes are left over after the last row"},
    {PictureFault::kFlagAreaTooLong,
     "k = {n} leaves room for more flag bytes than the {n} pair references need ({n}); k should be {n}"},
    {PictureFault::kUnusedFlagBitsSet,
     "bits above bit {n} of the last flag byte are set, but no pair reference uses them"},
};

}  // namespace pcp
