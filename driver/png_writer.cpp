/*
 * Builds an indexed PNG in memory in two stages. FormatPng first walks the pixels once, giving
 * each new colour the next palette index and collecting rows of indices; only when that has
 * succeeded does it write the signature and the chunks. PutChunk frames each chunk with its length
 * and CRC-32, and StoredZlib wraps the rows in a zlib stream closed by an Adler-32. Bytes are
 * appended as they are made, so the order of the calls is the order of the file.
 */
#include "driver/png_writer.h"

#include <algorithm>
#include <array>
#include <map>

namespace pcp {
namespace {

constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t kBitDepth = 8;
constexpr std::uint8_t kIndexedColour = 3;
constexpr std::uint8_t kNoFilter = 0;
constexpr std::size_t kMaxPaletteSize = 256;
// A stored block gives its length in 16 bits, so longer data has to be split.
constexpr std::size_t kMaxStoredBlock = 65535;

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            entries[n] = c;
        }
        return entries;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

std::uint32_t Adler32(const std::vector<std::uint8_t>& data) {
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::uint8_t byte : data) {
        // Reducing at each step keeps both sums below 65521, so each fits its 16-bit half of the
        // result. A single byte of 1 gives a = 2 and b = 2, hence 0x00020002.
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

// A chunk: length, type, data, and the checksum of type and data.
void PutChunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::vector<std::uint8_t>& data) {
    Put32(out, static_cast<std::uint32_t>(data.size()));
    // Marks where the checksum starts, since it must leave out the length just written.
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put32(out, Crc32(out.data() + typeAt, out.size() - typeAt));
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::vector<std::uint8_t> StoredZlib(const std::vector<std::uint8_t>& raw) {
    std::vector<std::uint8_t> out = {0x78, 0x01};
    std::size_t at = 0;
    // The body runs at least once, so even empty input gets the final block that a deflate stream
    // needs.
    do {
        const std::size_t length = std::min(kMaxStoredBlock, raw.size() - at);
        const bool last = at + length == raw.size();
        out.push_back(last ? 1 : 0);
        // Low byte first, unlike Put32, then the same length inverted. 100 x 50 pixels give 50
        // rows of 101 bytes, 5050 or 0x13BA, written as BA 13 45 EC.
        out.push_back(static_cast<std::uint8_t>(length));
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        out.push_back(static_cast<std::uint8_t>(~length));
        out.push_back(static_cast<std::uint8_t>(~length >> 8));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                   raw.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    } while (at < raw.size());
    Put32(out, Adler32(raw));
    return out;
}

}  // namespace

std::vector<std::uint8_t> FormatPng(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> out;
    if (rgb == nullptr || width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) {
        return out;
    }
    std::map<std::uint32_t, std::uint8_t> indexOf;
    std::vector<std::uint8_t> palette;
    std::vector<std::uint8_t> rows;
    // The extra byte in each row is for its filter type.
    rows.reserve((static_cast<std::size_t>(width) + 1) * height);
    const std::uint8_t* pixel = rgb;
    for (std::uint32_t y = 0; y < height; ++y) {
        rows.push_back(kNoFilter);
        for (std::uint32_t x = 0; x < width; ++x, pixel += 3) {
            const std::uint32_t colour = std::uint32_t{pixel[0]} << 16 | std::uint32_t{pixel[1]} << 8 | pixel[2];
            auto found = indexOf.find(colour);
            if (found == indexOf.end()) {
                // A 257th colour has no one-byte index; out is still empty here, so the caller
                // gets no bytes.
                if (indexOf.size() == kMaxPaletteSize) {
                    return out;
                }
                // The size is read before the insertion, so the first colour gets index 0 and
                // matches its place in palette.
                found = indexOf.emplace(colour, static_cast<std::uint8_t>(indexOf.size())).first;
                palette.insert(palette.end(), pixel, pixel + 3);
            }
            rows.push_back(found->second);
        }
    }

    out.assign(std::begin(kSignature), std::end(kSignature));
    std::vector<std::uint8_t> header;
    Put32(header, width);
    Put32(header, height);
    // Bit depth, colour type, compression, filter method, no interlacing.
    header.insert(header.end(), {kBitDepth, kIndexedColour, 0, 0, 0});
    PutChunk(out, "IHDR", header);
    PutChunk(out, "PLTE", palette);
    PutChunk(out, "IDAT", StoredZlib(rows));
    PutChunk(out, "IEND", {});
    return out;
}

}  // namespace pcp
