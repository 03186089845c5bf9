#include "util/little_endian.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace pcp;

namespace {

// Each width reads its bytes lowest first, whatever the machine's order,
// and writing gives back the same bytes.
TEST(LittleEndian, TheFirstByteIsTheLowest) {
    const std::uint8_t bytes[8] = {0x01, 0x82, 0x03, 0x84, 0x05, 0x86, 0x07, 0x88};
    EXPECT_EQ(ReadLe16(bytes), 0x8201u);
    EXPECT_EQ(ReadLe32(bytes), 0x84038201u);
    EXPECT_EQ(ReadLe64(bytes), 0x8807860584038201u);

    std::uint8_t written[8] = {};
    WriteLe64(written, 0x8807860584038201u);
    EXPECT_TRUE(std::equal(written, written + 8, bytes));
    std::fill(written, written + 8, 0xEE);
    WriteLe32(written, 0x84038201u);
    EXPECT_TRUE(std::equal(written, written + 4, bytes));
    EXPECT_EQ(written[4], 0xEE);  // nothing past the field
    WriteLe16(written + 4, 0x8605u);
    EXPECT_TRUE(std::equal(written, written + 6, bytes));

    std::vector<std::uint8_t> appended;
    AppendLe16(appended, 0x8201u);
    AppendLe32(appended, 0x86058403u);
    EXPECT_EQ(appended, std::vector<std::uint8_t>(bytes, bytes + 6));
}

}  // namespace
