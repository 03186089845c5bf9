#include "driver/bmp_reader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kHeaderSize = 54;
constexpr int kEndOfFile = -1;

// Forward-only block reader over a stdio stream. Pixel data is taken in
// large blocks rather than byte by byte; the bytes and their order are the
// same.
class ForwardReader {
public:
    explicit ForwardReader(std::FILE* stream) : stream(stream) {}

    // Makes at least `wanted` bytes available unless the file ends first;
    // returns how many are available.
    std::size_t Ensure(std::size_t wanted) {
        if (length - position >= wanted || atEnd) {
            return length - position;
        }
        std::memmove(buffer, buffer + position, length - position);
        length -= position;
        position = 0;
        while (length < wanted && !atEnd) {
            const std::size_t asked = sizeof buffer - length;
            const std::size_t got = std::fread(buffer + length, 1, asked, stream);
            length += got;
            if (got < asked) {
                atEnd = true;
            }
        }
        return length;
    }

    const std::uint8_t* Data() const { return buffer + position; }
    void Consume(std::size_t count) { position += count; }

    // Skips up to `count` bytes; stops quietly at the end of the file.
    void Skip(std::uint64_t count) {
        while (count > 0) {
            const std::size_t available = Ensure(1);
            if (available == 0) {
                return;
            }
            const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(count, available));
            position += step;
            count -= step;
        }
    }

private:
    std::FILE* stream;
    std::uint8_t buffer[1 << 16];
    std::size_t position = 0;
    std::size_t length = 0;
    bool atEnd = false;
};

std::uint32_t LittleEndian32(const int* bytes) {
    // Bytes past the end take part as their end-of-file value, as a byte-wise
    // reader would assemble them; a later check then refuses the file.
    return static_cast<std::uint32_t>(bytes[0]) + static_cast<std::uint32_t>(bytes[1]) * 256u +
           static_cast<std::uint32_t>(bytes[2]) * 65536u + static_cast<std::uint32_t>(bytes[3]) * 16777216u;
}

// Fills pixels from file row `fileRow`, column `column` onward, to the end
// of the picture with the colour that missing bytes read as.
void FillMissing(TrueColorImage& picture, std::uint32_t rows, bool topDown, std::uint32_t fileRow,
                 std::uint32_t column) {
    const ColorItem white{255, 255, 255, 0, 0};
    const std::uint32_t width = picture.Width();
    for (std::uint32_t y = fileRow; y < rows; ++y) {
        const std::uint32_t target = topDown ? y : rows - 1 - y;
        ColorItem* row = picture.Pixel(target * width);
        std::fill(row + (y == fileRow ? column : 0), row + width, white);
    }
}

}  // namespace

bool ReadBmp(std::FILE* input, const char* fileName, TrueColorImage& picture) {
    ForwardReader reader(input);

    int header[kHeaderSize];
    const std::size_t present = reader.Ensure(kHeaderSize);
    for (std::size_t i = 0; i < kHeaderSize; ++i) {
        header[i] = i < present ? reader.Data()[i] : kEndOfFile;
    }
    reader.Consume(std::min(present, kHeaderSize));

    if (header[0] != 0x42 || header[1] != 0x4D) {
        std::printf("Input file '%s' is not a .BMP file\n", fileName);
        return false;
    }
    // Only the lowest byte of the information header size is examined.
    if (header[14] != 40) {
        std::printf("Input file '%s'\tis not a version 3 BMP\n", fileName);
        return false;
    }
    const std::uint32_t width = LittleEndian32(header + 18);
    const std::uint32_t heightField = LittleEndian32(header + 22);
    if (header[26] != 1) {
        std::printf("Cannot handle .BMP files with more than 1 plane\n");
        return false;
    }
    if (header[28] != 24) {
        std::printf("Cannot handle .BMP files that are not 24bit RGB\n");
        return false;
    }
    for (int i = 30; i < 34; ++i) {
        if (header[i] != 0) {
            std::printf("Cannot read compressed .BMP files\n");
            return false;
        }
    }

    // A negative height marks a top-down file.
    const bool topDown = (heightField & 0x80000000u) != 0;
    if (heightField == 0x80000000u) {
        std::printf("Input file '%s' has an invalid height of -2147483648 rows\n", fileName);
        return false;
    }
    const std::uint32_t rows = topDown ? 0u - heightField : heightField;
    if (width == 0 || rows == 0) {
        std::printf("Input file '%s' has no pixels (width %u, height %u)\n", fileName, width, rows);
        return false;
    }
    if (static_cast<std::uint64_t>(width) * rows > kMaxBmpPixels) {
        std::printf("Input file '%s' is too large (%u x %u pixels; at most %u pixels are supported)\n",
                    fileName, width, rows, kMaxBmpPixels);
        return false;
    }
    if (!picture.Create(width, rows, ColorItem{0, 0, 0, 0, 0})) {
        std::printf("Not enough memory for the %u x %u pixels of input file '%s'\n", width, rows, fileName);
        return false;
    }

    // A gap between the headers and the pixels is skipped; an offset inside
    // the headers reads the pixels right after them.
    const std::uint32_t dataOffset = LittleEndian32(header + 10);
    if (dataOffset > kHeaderSize) {
        reader.Skip(dataOffset - kHeaderSize);
    }

    const std::uint32_t padding = (4 - (3 * static_cast<std::uint64_t>(width)) % 4) % 4;
    for (std::uint32_t y = 0; y < rows; ++y) {
        ColorItem* row = picture.Pixel((topDown ? y : rows - 1 - y) * width);
        std::uint32_t x = 0;
        while (x < width) {
            const std::size_t available = reader.Ensure(3);
            if (available < 3) {
                // The file ends inside this pixel: present channels are kept
                // in blue, green, red order; the rest read as 255.
                const std::uint8_t* bytes = reader.Data();
                row[x].b = available > 0 ? bytes[0] : 255;
                row[x].g = available > 1 ? bytes[1] : 255;
                row[x].r = 255;
                reader.Consume(available);
                if (available > 0) {
                    ++x;
                }
                FillMissing(picture, rows, topDown, y, x);
                return true;
            }
            const std::uint32_t count =
                static_cast<std::uint32_t>(std::min<std::size_t>(available / 3, width - x));
            const std::uint8_t* bytes = reader.Data();
            for (std::uint32_t i = 0; i < count; ++i, bytes += 3) {
                ColorItem& pixel = row[x + i];
                pixel.b = bytes[0];
                pixel.g = bytes[1];
                pixel.r = bytes[2];
            }
            reader.Consume(3 * static_cast<std::size_t>(count));
            x += count;
        }
        reader.Skip(padding);
    }
    return true;
}
