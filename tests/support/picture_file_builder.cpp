/*
 * Writes the parts of a pair-coded picture in file order, without checking that they agree, and
 * makes simple codes to fill one.
 */
#include "support/picture_file_builder.h"

#include "util/little_endian.h"

namespace viewer_testing {

std::vector<std::uint8_t> PictureFileBuilder::Build() const {
    std::vector<std::uint8_t> out;
    for (std::uint16_t word : palette) {
        pcp::AppendLe16(out, word);
    }
    for (const auto& pair : pairs) {
        pcp::AppendLe16(out, pair[0]);
        pcp::AppendLe16(out, pair[1]);
    }
    // Rounds up to a multiple of 4: with 5 flag bytes, (2 + 5 + 3) / 4 * 4 gives 8.
    const std::uint32_t codeStart =
        k != 0 ? k : static_cast<std::uint32_t>((2 + flags.size() + 3) / 4 * 4);
    pcp::AppendLe16(out, codeStart);
    out.insert(out.end(), flags.begin(), flags.end());
    // The stream header starts at 384, after 128 bytes of palette and 256 of pairs. A k too small
    // for the flags adds no fill.
    while (out.size() < 384 + static_cast<std::size_t>(codeStart)) {
        out.push_back(alignmentFill);
    }
    out.insert(out.end(), codes.begin(), codes.end());
    return out;
}

std::vector<std::uint8_t> OneColorRows(std::uint8_t value, std::uint32_t rows) {
    std::vector<std::uint8_t> codes;
    for (std::uint32_t row = 0; row < rows; ++row) {
        codes.push_back(static_cast<std::uint8_t>(0xC0 | value));
        codes.push_back(97);
    }
    return codes;
}

}  // namespace viewer_testing
