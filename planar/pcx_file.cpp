#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "planar/planar_image.h"
#include "util/output_file.h"

namespace pcp {

namespace {

constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kPaletteSize = 768;
constexpr std::size_t kTrailerSize = 1 + kPaletteSize;
constexpr std::uint8_t kManufacturer = 10;
constexpr std::uint8_t kPaletteMarker = 12;
constexpr std::uint8_t kCountFlags = 0xC0;
constexpr std::uint32_t kMaxRun = 63;

// The header's 16-bit fields bound what a file can describe.
constexpr std::uint32_t kMaxSavedWidth = 0xFFFF;       // bytes per line = width
constexpr std::uint32_t kMaxSavedHeight = 0x10000;     // y maximum = height - 1
constexpr std::uint32_t kMaxSavedPlanes = 0xFF;

std::uint32_t Le16(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8;
}

void PutLe16(std::uint8_t* bytes, std::uint32_t value) {
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

// Owns a malloc'd block until the end of the scope.
struct FreeOnExit {
    void* block;
    ~FreeOnExit() { std::free(block); }
};

}  // namespace

int PlanarImage::LoadPcx(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return kPcxCannotOpen;
    }
    std::error_code error;
    const std::uintmax_t expected = std::filesystem::file_size(path, error);
    if (error || expected > SIZE_MAX) {
        std::fclose(file);
        return kPcxCannotOpen;
    }
    // The count that fread reports is the length that counts, should the file
    // have changed size in between. The extra byte keeps an empty file from
    // asking for a zero-sized block.
    auto* bytes = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(expected) + 1));
    if (bytes == nullptr) {
        std::fclose(file);
        return kPcxDamaged;
    }
    FreeOnExit fileBuffer{bytes};
    const std::size_t length = std::fread(bytes, 1, static_cast<std::size_t>(expected), file);
    const bool readFailed = std::ferror(file) != 0;
    std::fclose(file);
    if (readFailed) {
        return kPcxCannotOpen;
    }

    if (length == 0 || bytes[0] != kManufacturer) {
        return kPcxNotPcx;
    }
    if (length < kHeaderSize) {
        return kPcxDamaged;
    }

    const std::uint32_t xMin = Le16(bytes + 4);
    const std::uint32_t yMin = Le16(bytes + 6);
    const std::uint32_t xMax = Le16(bytes + 8);
    const std::uint32_t yMax = Le16(bytes + 10);
    const std::uint32_t newPlanes = bytes[65];
    if (xMax < xMin || yMax < yMin || newPlanes == 0) {
        return kPcxDamaged;
    }
    PlanarImage loaded;
    loaded.planes = newPlanes;
    loaded.width = xMax + 1 - xMin;
    loaded.height = yMax + 1 - yMin;
    loaded.bitsPerPixel = bytes[3] * newPlanes;
    const std::uint64_t samples = static_cast<std::uint64_t>(loaded.height) * newPlanes * loaded.width;
    if (samples > UINT32_MAX) {
        return kPcxDamaged;
    }
    const std::uint8_t* coded = bytes + kHeaderSize;
    const std::size_t codedLength = length - kHeaderSize;
    // A plain byte is one sample and a coded byte stands for at most 63, so a
    // file that cannot hold its samples is refused before their storage is
    // taken: a header of 128 bytes must not reserve gigabytes.
    const std::uint64_t mostSamples =
        bytes[2] == 0 ? codedLength : static_cast<std::uint64_t>(codedLength) * kMaxRun;
    if (samples > mostSamples) {
        return kPcxDamaged;
    }
    loaded.dataSize = static_cast<std::uint32_t>(samples);
    loaded.data = static_cast<std::uint8_t*>(std::malloc(loaded.dataSize));
    if (loaded.data == nullptr) {
        return kPcxDamaged;
    }

    if (bytes[2] == 0) {
        if (codedLength < loaded.dataSize) {
            return kPcxDamaged;
        }
        std::memcpy(loaded.data, coded, loaded.dataSize);
    } else if (!loaded.DecodePcxData(coded, codedLength, loaded.data, Le16(bytes + 66))) {
        return kPcxDamaged;
    }

    // Nothing can fail from here on: the image takes the new samples whole.
    std::free(data);
    data = loaded.data;
    loaded.data = nullptr;
    dataSize = loaded.dataSize;
    width = loaded.width;
    height = loaded.height;
    planes = loaded.planes;
    bitsPerPixel = loaded.bitsPerPixel;
    if (bitsPerPixel == 8 && length >= kTrailerSize && bytes[length - kTrailerSize] == kPaletteMarker) {
        std::memcpy(palette, bytes + length - kPaletteSize, kPaletteSize);
    }
    return kPcxOk;
}

bool PlanarImage::DecodePcxData(const std::uint8_t* coded, std::size_t codedLength, std::uint8_t* dest,
                                std::uint32_t bytesPerLine) const {
    if (bytesPerLine < width) {
        return false;
    }
    const std::uint64_t lineLength64 = static_cast<std::uint64_t>(planes) * bytesPerLine;
    if (lineLength64 > SIZE_MAX) {
        return false;
    }
    const auto lineLength = static_cast<std::size_t>(lineLength64);
    auto* line = static_cast<std::uint8_t*>(std::malloc(lineLength == 0 ? 1 : lineLength));
    if (line == nullptr) {
        return false;
    }
    FreeOnExit lineBuffer{line};

    std::size_t source = 0;
    std::uint8_t* out = dest;
    for (std::uint32_t y = 0; y < height; ++y) {
        std::size_t position = 0;
        while (position < lineLength) {
            if (source >= codedLength) {
                return false;
            }
            const std::uint8_t b = coded[source++];
            if ((b & kCountFlags) != kCountFlags) {
                line[position++] = b;
                continue;
            }
            if (source >= codedLength) {
                return false;
            }
            const std::uint8_t value = coded[source++];
            // A run that would pass the end of the line is cut there.
            const std::size_t count = std::min<std::size_t>(b & 0x3F, lineLength - position);
            std::memset(line + position, value, count);
            position += count;
        }
        for (std::uint32_t p = 0; p < planes; ++p) {
            std::memcpy(out, line + static_cast<std::size_t>(p) * bytesPerLine, width);
            out += width;
        }
    }
    return true;
}

namespace {

// Codes one row into `out`, which has room for 2 * length bytes (a lone byte
// of 192 or more takes two); returns the coded length.
std::size_t EncodeRow(const std::uint8_t* bytes, std::uint32_t length, std::uint8_t* out) {
    std::uint8_t* const start = out;
    std::uint32_t i = 0;
    while (i < length) {
        const std::uint8_t value = bytes[i++];
        std::uint32_t count = 1;
        while (i < length && bytes[i] == value && count < kMaxRun) {
            ++i;
            ++count;
        }
        if (count > 1 || value >= kCountFlags) {
            *out++ = static_cast<std::uint8_t>(kCountFlags | count);
        }
        *out++ = value;
    }
    return static_cast<std::size_t>(out - start);
}

}  // namespace

bool PlanarImage::WritePcxRow(std::FILE* stream, const std::uint8_t* bytes, std::uint32_t length) {
    std::vector<std::uint8_t> coded(2 * static_cast<std::size_t>(length));
    const std::size_t size = EncodeRow(bytes, length, coded.data());
    return size == 0 || std::fwrite(coded.data(), 1, size, stream) == size;
}

int PlanarImage::SavePcx(const char* path) const {
    if (data == nullptr || dataSize == 0) {
        return kPcxNoSamples;
    }
    if (width > kMaxSavedWidth || height > kMaxSavedHeight || planes > kMaxSavedPlanes) {
        return kPcxTooLarge;
    }
    pcp::OutputFile file;
    if (!file.Open(path).Succeeded()) {
        return kPcxCannotCreate;
    }

    std::uint8_t header[kHeaderSize] = {};
    header[0] = kManufacturer;
    header[1] = 5;   // version
    header[2] = 1;   // run-length coded
    header[3] = 8;   // bits per plane
    PutLe16(header + 8, width - 1);
    PutLe16(header + 10, height - 1);
    PutLe16(header + 12, 72);
    PutLe16(header + 14, 72);
    header[65] = static_cast<std::uint8_t>(planes);
    PutLe16(header + 66, width);
    bool written = file.Write(header, kHeaderSize);

    const std::uint32_t rowLength = planes * width;
    std::vector<std::uint8_t> coded(2 * static_cast<std::size_t>(rowLength));
    for (std::uint32_t y = 0; y < height && written; ++y) {
        const std::size_t size = EncodeRow(data + static_cast<std::size_t>(y) * rowLength, rowLength, coded.data());
        written = file.Write(coded.data(), size);
    }
    if (written && bitsPerPixel == 8) {
        std::uint8_t trailer[kTrailerSize];
        trailer[0] = kPaletteMarker;
        std::memcpy(trailer + 1, palette, kPaletteSize);
        written = file.Write(trailer, kTrailerSize);
    }
    return written && file.Commit().Succeeded() ? kPcxOk : kPcxWriteFailed;
}

}  // namespace pcp
