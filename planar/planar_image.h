#pragma once

#include <cstdint>
#include <cstdio>

// Result codes of the PCX reader and writer.
enum PcxResult : int {
    kPcxOk = 0,
    kPcxCannotOpen = 1,     // LoadPcx: the file cannot be opened for reading
    kPcxNotPcx = 2,         // LoadPcx: the first byte is not 10
    kPcxCannotCreate = 2,   // SavePcx: the file cannot be created
    kPcxNoSamples = 3,      // SavePcx: the image holds no samples
    kPcxDamaged = 4,        // LoadPcx: the file is cut short, its header describes no
                            // usable picture, or its samples do not fit in memory;
                            // the image is left as it was
    kPcxWriteFailed = 5,    // SavePcx: a write or the close failed; the file is incomplete
};

// 8-bit samples in one or more planes with a 256-entry RGB palette inside the
// object. Rows follow each other from the top; each row holds the width bytes
// of plane 0, then those of plane 1, and so on: the sample of plane p at
// (x, y) is byte (y * planes + p) * width + x.
//
// A size whose sample count does not fit in 32 bits, or whose buffer cannot
// be allocated, leaves the image empty (all dimensions 0, no buffer) and
// Create reports false.
class PlanarImage {
public:
    PlanarImage();
    PlanarImage(std::uint32_t width, std::uint32_t height, std::uint32_t planes);
    PlanarImage(const PlanarImage& other);
    PlanarImage& operator=(const PlanarImage& other);
    ~PlanarImage();

    // Releases the samples and starts again from a zeroed buffer and a zeroed
    // palette. Returns false, leaving the image empty, when the size does not
    // fit or the buffer cannot be allocated.
    bool Create(std::uint32_t width, std::uint32_t height, std::uint32_t planes);

    std::uint8_t* Data() { return data; }
    const std::uint8_t* Data() const { return data; }

    // Address of sample byte i; no bounds check, like an array index.
    std::uint8_t* Pixel(std::uint32_t i) { return data + i; }
    const std::uint8_t* Pixel(std::uint32_t i) const { return data + i; }

    // Address of palette entry i (r, g, b); i must be below 256.
    std::uint8_t* PaletteEntry(std::uint32_t i) { return palette + 3 * i; }
    const std::uint8_t* PaletteEntry(std::uint32_t i) const { return palette + 3 * i; }

    std::uint32_t Width() const { return width; }
    std::uint32_t Height() const { return height; }
    std::uint32_t BitsPerPixel() const { return bitsPerPixel; }
    std::uint32_t Planes() const { return planes; }
    std::uint32_t DataSize() const { return dataSize; }

    // PCX files: result codes above.
    int LoadPcx(const char* path);
    int SavePcx(const char* path) const;

    // Writes one run-length coded sequence; returns false when a write fails.
    static bool WritePcxRow(std::FILE* stream, const std::uint8_t* bytes, std::uint32_t length);

    // Decodes height rows of run-length coded data into dest in this image's
    // layout, using width, height and planes as already set. Reads no further
    // than codedLength bytes; returns false when the data ends before the
    // last row is complete (dest is then filled as far as the data went).
    bool DecodePcxData(const std::uint8_t* coded, std::uint32_t codedLength, std::uint8_t* dest,
                       std::uint32_t bytesPerLine) const;

private:
    void Release();

    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t bitsPerPixel;
    std::uint32_t planes;
    std::uint8_t* data;
    std::uint32_t dataSize;
    std::uint8_t palette[768];
};
