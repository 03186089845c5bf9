// Formats known by their first bytes, whatever a file is called: the TIFF
// byte orders, and HEIF files told apart by the brands of their first box,
// the general brands (mif1, msf1) needing the compatible ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/picture_signatures.h"

namespace {

using InputFormat = pcp::PictureFormat;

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
    return pcp::RecognisePicture(reinterpret_cast<const std::uint8_t*>(head.data()), head.size(), true);
}

TEST(PictureSignatures, TiffAndHeifFilesAreKnownByTheirFirstBytes) {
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

// A file starting "BM" is a BMP for the decoders whatever its header, so
// that the BMP decoder says why it does not read it; for the pair-coded
// picture's decoder only with a header the BMP decoder reads, as "BM" alone
// is one colour word of a palette.
TEST(PictureSignatures, ABmpIsKnownByItsHeaderSizeOrItsFirstTwoBytes) {
    for (const int size : {12, 40, 52, 56, 64, 108, 124}) {
        std::string head("BM", 2);
        head.resize(14, '\0');
        head += std::string{static_cast<char>(size), '\0', '\0', '\0'};
        EXPECT_EQ(pcp::RecognisePicture(reinterpret_cast<const std::uint8_t*>(head.data()), head.size(), false),
                  InputFormat::kBmp)
            << size;
    }
    std::string other("BM", 2);
    other.resize(14, '\0');
    other += std::string("\x14\0\0\0", 4);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(other.data());
    EXPECT_EQ(pcp::RecognisePicture(bytes, other.size(), false), InputFormat::kUnknown);
    EXPECT_EQ(pcp::RecognisePicture(bytes, other.size(), true), InputFormat::kBmp);
    EXPECT_EQ(pcp::RecognisePicture(bytes, 2, true), InputFormat::kBmp);
    EXPECT_EQ(pcp::RecognisePicture(bytes, 1, true), InputFormat::kUnknown);
}

}  // namespace
