/*
 * Finds a picture's orientation by peeling nested layers: JpegFileOrientation walks the marker
 * segments, ExifOrientation checks and strips the EXIF prefix, and TiffOrientation searches the
 * first directory. Sizes are checked before the bytes they cover are read, and data that does not
 * hold up gives kAsStored instead of an error.
 */
#include "codecs/exif_orientation.h"

#include <cstring>

namespace pcp::codecs {
namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;
constexpr std::size_t kExifPrefixSize = 6;  // "Exif\0\0"
constexpr std::size_t kEntrySize = 12;

// The TIFF structure inside the segment, in either byte order.
class TiffBytes {
public:
    TiffBytes(const std::uint8_t* data, std::size_t size, bool bigEndian)
        : data(data), size(size), bigEndian(bigEndian) {}

    // Subtracts rather than adds, so a huge offset from the file cannot wrap round and seem to
    // fit.
    bool Fits(std::size_t offset, std::size_t length) const { return offset <= size && length <= size - offset; }
    // Does no range check: callers first make sure of the bytes with Fits or a size test. The
    // bytes 01 12 give 0x0112 in big-endian data and 0x1201 in little-endian data.
    std::uint16_t Word16(std::size_t at) const {
        return bigEndian ? static_cast<std::uint16_t>(data[at] << 8 | data[at + 1])
                         : static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
    }
    std::uint32_t Word32(std::size_t at) const {
        return bigEndian ? std::uint32_t{Word16(at)} << 16 | Word16(at + 2)
                         : std::uint32_t{Word16(at + 2)} << 16 | Word16(at);
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    bool bigEndian;
};

}  // namespace

Orientation TiffOrientation(const std::uint8_t* tiffData, std::size_t tiffSize) {
    if (tiffSize < 8) {
        return Orientation::kAsStored;
    }
    bool bigEndian = false;
    if (std::memcmp(tiffData, "MM\0\x2A", 4) == 0) {
        bigEndian = true;
    } else if (std::memcmp(tiffData, "II\x2A\0", 4) != 0) {
        return Orientation::kAsStored;
    }
    const TiffBytes tiff(tiffData, tiffSize, bigEndian);
    const std::size_t directory = tiff.Word32(4);
    if (!tiff.Fits(directory, 2)) {
        return Orientation::kAsStored;
    }
    const std::uint16_t entries = tiff.Word16(directory);
    for (std::uint16_t i = 0; i < entries; ++i) {
        const std::size_t entry = directory + 2 + std::size_t{i} * kEntrySize;
        // The entry count comes from the file and may promise more entries than the data holds.
        if (!tiff.Fits(entry, kEntrySize)) {
            break;
        }
        if (tiff.Word16(entry) == kOrientationTag) {
            // An entry is tag (2 bytes), type (2), count (4) and value (4). A single short lies in
            // the first two value bytes in either byte order, so it is read as 16 bits at offset
            // 8.
            const std::uint16_t value = tiff.Word16(entry + 8);
            if (tiff.Word16(entry + 2) != kShortType || tiff.Word32(entry + 4) != 1 || value < 1 || value > 8) {
                return Orientation::kAsStored;
            }
            return static_cast<Orientation>(value);
        }
    }
    return Orientation::kAsStored;
}

Orientation ExifOrientation(const std::uint8_t* segment, std::size_t size) {
    if (size < kExifPrefixSize + 8 || std::memcmp(segment, "Exif\0\0", kExifPrefixSize) != 0) {
        return Orientation::kAsStored;
    }
    return TiffOrientation(segment + kExifPrefixSize, size - kExifPrefixSize);
}

Orientation JpegFileOrientation(const std::uint8_t* file, std::size_t size) {
    constexpr std::uint8_t kMarker = 0xFF;
    constexpr std::uint8_t kStartOfScan = 0xDA;
    constexpr std::uint8_t kExifSegment = 0xE1;
    std::size_t at = 2;  // past the start-of-image marker
    while (at + 4 <= size && file[at] == kMarker) {
        const std::uint8_t marker = file[at + 1];
        if (marker == kMarker) {  // a fill byte
            ++at;
            continue;
        }
        if (marker == kStartOfScan) {
            break;
        }
        // The length counts its own two bytes but not the marker. For a segment at 2 with length
        // 16, the payload is the 14 bytes from 6 and the next marker is at 20.
        const std::size_t length = std::size_t{file[at + 2]} << 8 | file[at + 3];
        if (length < 2 || length > size - at - 2) {
            break;
        }
        if (marker == kExifSegment) {
            const Orientation orientation = ExifOrientation(file + at + 4, length - 2);
            // A JPEG can have several APP1 segments, XMP among them, so one that yields no
            // orientation does not end the walk.
            if (orientation != Orientation::kAsStored) {
                return orientation;
            }
        }
        at += 2 + length;
    }
    return Orientation::kAsStored;
}

}  // namespace pcp::codecs
