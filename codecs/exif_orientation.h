#pragma once

#include <cstddef>
#include <cstdint>

#include "codecs/held_picture.h"

namespace pcp::codecs {

// The orientation that an APP1 segment's EXIF data (the segment's bytes after
// its length, "Exif\0\0" first) gives the picture: the Orientation tag of the
// first image file directory. kAsStored when there is none, or when the data
// is damaged or names no valid orientation.
Orientation ExifOrientation(const std::uint8_t* segment, std::size_t size);

// The Orientation tag of a TIFF structure's first image file directory
// (a TIFF file, or the EXIF data inside a segment); kAsStored as above.
Orientation TiffOrientation(const std::uint8_t* tiff, std::size_t size);

// The orientation that a whole JPEG file's EXIF segments give, found by
// walking its segments up to the first scan; for decoders that do not
// report it.
Orientation JpegFileOrientation(const std::uint8_t* file, std::size_t size);

}  // namespace pcp::codecs
