#include "support/hostile_pictures.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace testing_support {
namespace {

// Bits packed from the low bit of each byte up, as deflate, LZW and VP8L
// pack them.
class BitWriter {
public:
    // `count` bits of `value`, low bit first.
    void Put(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            PutBit((value >> i) & 1);
        }
    }
    // A Huffman code, its first bit first.
    void PutCode(const char* code) {
        for (; *code != '\0'; ++code) {
            PutBit(*code == '1' ? 1 : 0);
        }
    }
    // Pads the last byte with `fill` bits and returns the bytes.
    Bytes Finish(int fill = 0) {
        while (used != 0) {
            PutBit(static_cast<std::uint32_t>(fill));
        }
        return std::move(bytes);
    }

private:
    void PutBit(std::uint32_t bit) {
        if (used == 0) {
            bytes.push_back(0);
        }
        bytes.back() = static_cast<std::uint8_t>(bytes.back() | bit << used);
        used = (used + 1) % 8;
    }

    Bytes bytes;
    int used = 0;
};

// Bits packed from the high bit of each byte down, as JPEG packs them.
Bytes HighBitsFirst(std::uint64_t zeroBits, int fill) {
    Bytes bytes((zeroBits + 7) / 8, 0);
    if (zeroBits % 8 != 0 && fill != 0) {
        bytes.back() = static_cast<std::uint8_t>((1u << (8 - zeroBits % 8)) - 1);
    }
    return bytes;
}

void Put32BigEndian(Bytes& bytes, std::uint32_t value) {
    for (int i = 3; i >= 0; --i) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void Put16BigEndian(Bytes& bytes, std::uint32_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes.push_back(static_cast<std::uint8_t>(value));
}

void PutLittle(Bytes& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void Append(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
        }
    }
    return ~crc;
}

// Zero code lengths for a deflate header: runs of 11 to 138 (code 18).
void PutZeroLengths(BitWriter& bits, std::uint32_t count) {
    while (count > 0) {
        std::uint32_t run = std::min<std::uint32_t>(count, 138);
        if (count - run > 0 && count - run < 11) {
            run = count - 11;
        }
        bits.PutCode("0");
        bits.Put(run - 11, 7);
        count -= run;
    }
}

// Bytes of the passes of an Adam7 interlaced picture, or of a plain one.
std::uint64_t PngDataSize(std::uint32_t width, std::uint32_t height, std::uint32_t bitsPerPixel, bool interlaced) {
    const auto rowSize = [&](std::uint64_t pixels) { return 1 + (pixels * bitsPerPixel + 7) / 8; };
    if (!interlaced) {
        return height * rowSize(width);
    }
    constexpr std::uint32_t kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::uint64_t size = 0;
    for (const auto& pass : kPass) {
        const std::uint64_t columns = width > pass[0] ? (width - pass[0] + pass[2] - 1) / pass[2] : 0;
        const std::uint64_t rows = height > pass[1] ? (height - pass[1] + pass[3] - 1) / pass[3] : 0;
        if (columns > 0) {
            size += rows * rowSize(columns);
        }
    }
    return size;
}

}  // namespace

Bytes ZlibOfRepeatedByte(std::uint8_t byte, std::uint64_t count) {
    BitWriter bits;
    bits.Put(1, 1);        // the last block
    bits.Put(2, 2);        // with codes of its own
    bits.Put(286 - 257, 5);  // literal and length codes up to 285
    bits.Put(0, 5);        // one distance code
    bits.Put(18 - 4, 4);   // code length codes given
    // Code length codes, in deflate's order: 18 (a run of zeros) takes 1 bit,
    // lengths 1 and 2 take 2 bits ("10" and "11"), the rest none.
    constexpr int kOrder[18] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
    for (int symbol : kOrder) {
        bits.Put(symbol == 18 ? 1 : symbol == 1 || symbol == 2 ? 2 : 0, 3);
    }
    // The byte and the end take 2 bits ("10", "11"), the copy of 258 bytes
    // (285) 1 bit ("0"); the one distance code (1 byte back) 1 bit ("0").
    PutZeroLengths(bits, byte);
    bits.PutCode("11");
    PutZeroLengths(bits, 255 - byte);
    bits.PutCode("11");
    PutZeroLengths(bits, 28);
    bits.PutCode("10");
    bits.PutCode("10");
    std::uint64_t left = count;
    if (left > 0) {
        bits.PutCode("10");
        --left;
    }
    for (; left >= 258; left -= 258) {
        bits.PutCode("00");
    }
    for (; left > 0; --left) {
        bits.PutCode("10");
    }
    bits.PutCode("11");
    const Bytes codes = bits.Finish();
    Bytes stream;
    stream.reserve(codes.size() + 6);
    stream.push_back(0x78);
    stream.push_back(0x01);
    Append(stream, codes);
    constexpr std::uint64_t kModulus = 65521;
    const std::uint64_t a = (1 + count % kModulus * byte) % kModulus;
    const std::uint64_t triangle = count % 2 == 0 ? (count / 2 % kModulus) * ((count + 1) % kModulus) % kModulus
                                                  : (count % kModulus) * ((count + 1) / 2 % kModulus) % kModulus;
    const std::uint64_t b = (count % kModulus + triangle * byte) % kModulus;
    Put32BigEndian(stream, static_cast<std::uint32_t>(b << 16 | a));
    return stream;
}

Bytes PngChunk(const char* type, const Bytes& data) {
    Bytes chunk;
    chunk.reserve(data.size() + 12);
    Put32BigEndian(chunk, static_cast<std::uint32_t>(data.size()));
    chunk.insert(chunk.end(), type, type + 4);
    Append(chunk, data);
    Put32BigEndian(chunk, Crc32(chunk.data() + 4, chunk.size() - 4));
    return chunk;
}

Bytes ZeroPng(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colourType,
              bool interlaced, const std::vector<Bytes>& extra) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    Put32BigEndian(header, width);
    Put32BigEndian(header, height);
    header.insert(header.end(), {depth, colourType, 0, 0, static_cast<std::uint8_t>(interlaced ? 1 : 0)});
    Append(png, PngChunk("IHDR", header));
    if (colourType == 3) {
        Append(png, PngChunk("PLTE", {255, 255, 255}));
    }
    for (const Bytes& chunk : extra) {
        Append(png, chunk);
    }
    const std::uint32_t channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    Append(png, PngChunk("IDAT", ZlibOfRepeatedByte(0, PngDataSize(width, height, depth * channels, interlaced))));
    Append(png, PngChunk("IEND", {}));
    return png;
}

Bytes CompressedTextChunk(std::uint64_t size) {
    const std::string keyword = "Comment";
    Bytes data(keyword.begin(), keyword.end());
    data.push_back(0);  // the keyword's end
    data.push_back(0);  // deflate
    Append(data, ZlibOfRepeatedByte('a', size));
    return PngChunk("zTXt", data);
}

Bytes ZeroGif(std::uint16_t width, std::uint16_t height, bool interlaced) {
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
    PutLittle(gif, width, 2);
    PutLittle(gif, height, 2);
    gif.insert(gif.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});  // two colours: black, white
    gif.push_back(0x2C);
    PutLittle(gif, 0, 4);
    PutLittle(gif, width, 2);
    PutLittle(gif, height, 2);
    gif.push_back(interlaced ? 0x40 : 0);
    constexpr int kCodeSize = 8;
    constexpr std::uint32_t kClear = 1u << kCodeSize;
    constexpr std::uint32_t kEnd = kClear + 1;
    constexpr std::uint32_t kLastCode = 4095;
    gif.push_back(kCodeSize);
    // After a clear code, the n-th code stands for n zeros (the first is
    // colour 0 itself, each next one the entry that the code before it
    // made): the longest run the table has. The code width grows as giflib
    // reads it.
    BitWriter bits;
    std::uint32_t running = kEnd + 1;
    int width_bits = kCodeSize + 1;
    const auto put = [&](std::uint32_t code) {
        bits.Put(code, width_bits);
        if (running < kLastCode + 2 && ++running > (1u << width_bits) && width_bits < 12) {
            ++width_bits;
        }
    };
    const auto clear = [&] {
        put(kClear);
        running = kEnd + 1;
        width_bits = kCodeSize + 1;
    };
    std::uint64_t left = std::uint64_t{width} * height;
    clear();
    std::uint32_t run = 1;
    while (left > 0) {
        if (kClear + run > kLastCode) {
            clear();
            run = 1;
        }
        const std::uint32_t taken = static_cast<std::uint32_t>(std::min<std::uint64_t>(run, left));
        put(taken == 1 ? 0 : kClear + taken);
        left -= taken;
        ++run;
    }
    put(kEnd);
    const Bytes data = bits.Finish();
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t size = std::min<std::size_t>(255, data.size() - at);
        gif.push_back(static_cast<std::uint8_t>(size));
        gif.insert(gif.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + size));
    }
    gif.push_back(0);
    gif.push_back(0x3B);
    return gif;
}

Bytes ProgressiveJpeg(std::uint16_t width, std::uint16_t height, int components, int acScans) {
    Bytes jpeg;
    jpeg.reserve(1024);
    jpeg.insert(jpeg.end(), {0xFF, 0xD8});
    jpeg.insert(jpeg.end(), {0xFF, 0xDB, 0, 67, 0});  // one table of 8-bit steps, all 1
    jpeg.insert(jpeg.end(), 64, 1);
    jpeg.insert(jpeg.end(), {0xFF, 0xC2});
    Put16BigEndian(jpeg, 8 + 3 * components);
    jpeg.push_back(8);
    Put16BigEndian(jpeg, height);
    Put16BigEndian(jpeg, width);
    jpeg.push_back(static_cast<std::uint8_t>(components));
    for (int c = 1; c <= components; ++c) {
        jpeg.insert(jpeg.end(), {static_cast<std::uint8_t>(c), 0x11, 0});
    }
    // One code each, of 1 bit ("0"): a DC difference of 0, and a run of
    // 16384 blocks without AC coefficients (0xE0 and 14 bits of 0).
    jpeg.insert(jpeg.end(), {0xFF, 0xC4, 0, 2 + 2 * 18});
    for (const std::uint8_t tableClass : {0x00, 0x10}) {
        jpeg.push_back(tableClass);
        jpeg.push_back(1);
        jpeg.insert(jpeg.end(), 15, 0);
        jpeg.push_back(tableClass == 0 ? 0 : 0xE0);
    }
    jpeg.insert(jpeg.end(), {0xFF, 0xDA});
    Put16BigEndian(jpeg, 6 + 2 * components);
    jpeg.push_back(static_cast<std::uint8_t>(components));
    for (int c = 1; c <= components; ++c) {
        jpeg.insert(jpeg.end(), {static_cast<std::uint8_t>(c), 0x00});
    }
    jpeg.insert(jpeg.end(), {0, 0, 0});
    const std::uint64_t blocks = std::uint64_t{(width + 7u) / 8} * ((height + 7u) / 8);
    Append(jpeg, HighBitsFirst(blocks * components, 1));
    const Bytes acData = HighBitsFirst(blocks / 16384 * 15, 1);
    for (int scan = 0; scan < acScans; ++scan) {
        jpeg.insert(jpeg.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 1, 63, 0});
        Append(jpeg, acData);
    }
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    return jpeg;
}

namespace {

// The VP8L chunk of a lossless picture whose five prefix codes are each of
// one symbol (0, and 255 for alpha), so that its pixels take no bits.
Bytes BlackLosslessChunk(std::uint32_t width, std::uint32_t height) {
    BitWriter bits;
    bits.Put(width - 1, 14);
    bits.Put(height - 1, 14);
    bits.Put(0, 4);  // no alpha, version 0
    bits.Put(0, 3);  // no transform, no colour cache, no meta codes
    for (int code = 0; code < 5; ++code) {
        bits.Put(1, 1);  // a simple code
        bits.Put(0, 1);  // of one symbol
        if (code == 3) {
            bits.Put(1, 1);
            bits.Put(255, 8);
        } else {
            bits.Put(0, 1);
            bits.Put(0, 1);
        }
    }
    Bytes lossless = {0x2F};
    Append(lossless, bits.Finish());
    Bytes chunk = {'V', 'P', '8', 'L'};
    PutLittle(chunk, static_cast<std::uint32_t>(lossless.size()), 4);
    Append(chunk, lossless);
    if (lossless.size() % 2 != 0) {
        chunk.push_back(0);
    }
    return chunk;
}

Bytes Riff(const Bytes& body) {
    Bytes webp = {'R', 'I', 'F', 'F'};
    PutLittle(webp, static_cast<std::uint32_t>(body.size()), 4);
    Append(webp, body);
    return webp;
}

}  // namespace

Bytes LosslessWebp(std::uint32_t width, std::uint32_t height) {
    Bytes body = {'W', 'E', 'B', 'P'};
    Append(body, BlackLosslessChunk(width, height));
    return Riff(body);
}

Bytes AnimatedWebp(std::uint32_t width, std::uint32_t height) {
    Bytes frame;
    PutLittle(frame, 0, 3);  // x / 2
    PutLittle(frame, 0, 3);  // y / 2
    PutLittle(frame, 0, 3);  // width - 1
    PutLittle(frame, 0, 3);  // height - 1
    PutLittle(frame, 100, 3);  // duration
    frame.push_back(0);
    Append(frame, BlackLosslessChunk(1, 1));
    Bytes body = {'W', 'E', 'B', 'P', 'V', 'P', '8', 'X', 10, 0, 0, 0, 0x02, 0, 0, 0};
    PutLittle(body, width - 1, 3);
    PutLittle(body, height - 1, 3);
    body.insert(body.end(), {'A', 'N', 'I', 'M', 6, 0, 0, 0, 255, 255, 255, 255, 0, 0});
    body.insert(body.end(), {'A', 'N', 'M', 'F'});
    PutLittle(body, static_cast<std::uint32_t>(frame.size()), 4);
    Append(body, frame);
    return Riff(body);
}

}  // namespace testing_support
