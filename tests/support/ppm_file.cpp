/*
 * Reads and writes binary PPM pictures as whole files held in memory. Reading checks the magic,
 * then takes width, height and maximum value in that order through one shared cursor, and copies
 * the samples that follow.
 */
#include "support/ppm_file.h"

#include <cctype>

#include "support/bmp_builder.h"

namespace testing_support {

namespace {

// Reads the next decimal header field, skipping white space and comments.
bool NextField(const std::vector<std::uint8_t>& bytes, std::size_t& pos, std::uint32_t& value) {
    for (;;) {
        while (pos < bytes.size() && std::isspace(bytes[pos]) != 0) {
            ++pos;
        }
        if (pos < bytes.size() && bytes[pos] == '#') {
            while (pos < bytes.size() && bytes[pos] != '\n') {
                ++pos;
            }
            // White space or another comment may follow this one, so both are skipped again.
            continue;
        }
        break;
    }
    if (pos >= bytes.size() || std::isdigit(bytes[pos]) == 0) {
        return false;
    }
    std::uint64_t number = 0;
    // Stopping as soon as the number passes UINT32_MAX keeps the 64-bit sum from overflowing,
    // however many digits follow; the check below then rejects it.
    while (pos < bytes.size() && std::isdigit(bytes[pos]) != 0 && number <= UINT32_MAX) {
        number = number * 10 + (bytes[pos++] - '0');
    }
    if (number > UINT32_MAX) {
        return false;
    }
    value = static_cast<std::uint32_t>(number);
    return true;
}

// Always returns false, so a caller can report and leave in one statement; a null `error` drops
// the reason.
bool Fail(std::string* error, const std::string& reason) {
    if (error != nullptr) {
        *error = reason;
    }
    return false;
}

}  // namespace

bool ReadPpm(const std::string& path, PpmImage& image, std::string* error) {
    const std::vector<std::uint8_t> bytes = ReadFile(path);
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6') {
        return Fail(error, path + ": not a binary PPM");
    }
    std::size_t pos = 2;
    std::uint32_t maxValue = 0;
    if (!NextField(bytes, pos, image.width) || !NextField(bytes, pos, image.height) ||
        !NextField(bytes, pos, maxValue)) {
        return Fail(error, path + ": bad PPM header");
    }
    if (maxValue != 255) {
        return Fail(error, path + ": maximum sample value " + std::to_string(maxValue) + ", not 255");
    }
    ++pos;  // the single white-space byte before the samples
    const std::size_t size = static_cast<std::size_t>(image.width) * image.height * 3;
    // The increment above can put pos one past the end when the file stops right after the header,
    // so this is tested before the unsigned subtraction, which would wrap. Bytes after the samples
    // are ignored.
    if (pos > bytes.size() || bytes.size() - pos < size) {
        return Fail(error, path + ": samples cut short");
    }
    image.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                     bytes.begin() + static_cast<std::ptrdiff_t>(pos + size));
    return true;
}

// A 2 by 1 picture gives the 11 header bytes "P6\n2 1\n255\n" and then rgb as it stands, which
// should be 6 bytes.
void WritePpm(const std::string& path, const PpmImage& image) {
    const std::string header =
        "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), image.rgb.begin(), image.rgb.end());
    WriteFile(path, bytes);
}

}  // namespace testing_support
