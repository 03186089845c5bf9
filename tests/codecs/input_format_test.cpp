// Formats known by their first bytes, whatever a file is called: the TIFF
// byte orders, and HEIF files told apart by the brands of their first box,
// the general brands (mif1, msf1) needing the compatible ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/input_format.h"

namespace {

using pcp::codecs::InputFormat;

// A file type box of the given brands (major first), padded to its size.
std::string FileTypeBox(const std::vector<std::string>& brands, std::size_t claimedSize = 0) {
    std::string box = "ftyp" + brands[0] + std::string("\0\0\0\0", 4);
    for (std::size_t i = 1; i < brands.size(); ++i) {
        box += brands[i];
    }
    const std::size_t size = claimedSize != 0 ? claimedSize : box.size() + 4;
    return std::string{static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                       static_cast<char>(size)} +
           box;
}

InputFormat Recognise(const std::string& head) {
    return pcp::codecs::RecogniseFormat(reinterpret_cast<const std::uint8_t*>(head.data()), head.size());
}

TEST(InputFormat, TiffAndHeifFilesAreKnownByTheirFirstBytes) {
    const std::vector<std::pair<std::string, InputFormat>> cases = {
        {std::string("II*\0\x08\0\0\0", 8), InputFormat::kTiff},
        {std::string("MM\0*\0\0\0\x08", 8), InputFormat::kTiff},
        {std::string("II+\0\x08\0\0\0", 8), InputFormat::kTiff},
        {std::string("II*", 3), InputFormat::kUnknown},
        {std::string("MM*\0", 4), InputFormat::kUnknown},
        {FileTypeBox({"heic", "mif1", "heic"}), InputFormat::kHeic},
        {FileTypeBox({"heix"}), InputFormat::kHeic},
        {FileTypeBox({"avif", "mif1", "miaf"}), InputFormat::kAvif},
        {FileTypeBox({"mif1", "mif1", "heic"}), InputFormat::kHeic},
        {FileTypeBox({"mif1", "miaf", "avif"}), InputFormat::kAvif},
        {FileTypeBox({"msf1", "avis"}), InputFormat::kAvif},
        // Brands of no picture format read here, and a brand beyond the
        // box's own size.
        {FileTypeBox({"mif1", "miaf"}), InputFormat::kUnknown},
        {FileTypeBox({"isom", "mp41"}), InputFormat::kUnknown},
        {FileTypeBox({"mif1", "miaf"}, 20) + "avif", InputFormat::kUnknown},
        {FileTypeBox({"mif1", "miaf", "heic"}).substr(0, 11), InputFormat::kUnknown},
    };
    for (const auto& [head, format] : cases) {
        SCOPED_TRACE(head);
        EXPECT_EQ(Recognise(head), format);
    }
}

}  // namespace
