// The bit stream under recordings: bit order, sign extension, whole bytes and strings at any bit
// position, and reads past the end.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/app/Buffer.h"

namespace Zest::test {
namespace { namespace SEEKSCAPE_UNITY_ID {

using Bytes = std::vector<std::uint8_t>;

// Each case writes through its own lambda and must leave exactly the listed bytes; its check then
// reads that stream back from bit 0.
struct BufferCase {
    const char* name;
    std::function<void(Buffer&)> write;
    Bytes bytes;                          // the stream afterwards
    std::function<void(Buffer&)> check;   // reads it back from the start
};

// GoogleTest prints a failing parameter through this, so it shows by its name.
void PrintTo(const BufferCase& c, std::ostream* out)
{
    *out << c.name;
}

class BufferCases : public ::testing::TestWithParam<BufferCase> {};

TEST_P(BufferCases, WritesTheseBytesAndReadsThemBack)
{
    Buffer buffer;
    GetParam().write(buffer);
    EXPECT_EQ(Bytes(buffer.mData.begin(), buffer.mData.end()), GetParam().bytes);
    EXPECT_EQ(buffer.GetDataLen(), static_cast<std::int32_t>(GetParam().bytes.size()));
    buffer.SeekFront();
    GetParam().check(buffer);
}

const BufferCase kBufferCases[] = {
    {"BitsGoLeastSignificantFirst",
     [](Buffer& b) {
         // Bits fill each byte from bit 0 up: 1, 0 and 101 give 0xF5's low five bits 10101, and
         // the nine ones fill its top three bits and the next byte's low six.
         b.WriteNumBits(1, 1);
         b.WriteNumBits(0, 1);
         b.WriteNumBits(0b101, 3);
         b.WriteNumBits(0x1FF, 9);
     },
     {0b11110101, 0b00111111},
     [](Buffer& b) {
         EXPECT_EQ(b.ReadNumBits(1, false), 1);
         EXPECT_EQ(b.ReadNumBits(1, false), 0);
         EXPECT_EQ(b.ReadNumBits(3, false), 5);
         EXPECT_EQ(b.ReadNumBits(9, false), 0x1FF);
     }},
    {"SignExtensionFollowsTheLastBit",
     [](Buffer& b) {
         // -31 in six bits is 100001, so byte 0 holds it plus the low two bits of 31; the
         // remaining 0111 and the 110 of -2 make 0x67.
         b.WriteNumBits(-31, 6);
         b.WriteNumBits(31, 6);
         b.WriteNumBits(-2, 3);
     },
     {0b11100001, 0b01100111},
     [](Buffer& b) {
         EXPECT_EQ(b.ReadNumBits(6, true), -31);
         EXPECT_EQ(b.ReadNumBits(6, true), 31);
         EXPECT_EQ(b.ReadNumBits(3, true), -2);
     }},
    {"LongAtAnOddBitPositionIsFourBytesLowFirst",
     [](Buffer& b) {
         b.WriteNumBits(1, 1);
         // 0x12345678 shifted up one bit behind the leading 1 gives 0x2468ACF1, stored low byte
         // first, and its top bit spills into a fifth byte.
         b.WriteLong(0x12345678);
     },
     {0xF1, 0xAC, 0x68, 0x24, 0x00},
     [](Buffer& b) {
         EXPECT_EQ(b.ReadNumBits(1, false), 1);
         EXPECT_EQ(b.ReadLong(), 0x12345678);
     }},
    {"StringIsALowFirstLengthAndItsBytes",
     [](Buffer& b) { b.WriteString("ab"); },
     {2, 0, 'a', 'b'},
     [](Buffer& b) { EXPECT_EQ(b.ReadString(), "ab"); }},
    {"StringLengthWithItsTopBitSetReadsEmpty",
     [](Buffer& b) {
         b.WriteByte(0x02);
         // The length reads as 0x8002; only its two bytes are used up, so the next byte is still
         // 'x'.
         b.WriteByte(0x80);
         b.WriteByte('x');
     },
     {0x02, 0x80, 'x'},
     [](Buffer& b) {
         EXPECT_EQ(b.ReadString(), "");
         EXPECT_EQ(b.ReadByte(), 'x');
     }},
    {"StringLongerThanWhatIsLeftReadsEmptyAndEndsTheReading",
     [](Buffer& b) {
         b.WriteByte(0x05);
         b.WriteByte(0x00);
         b.WriteByte('a');
         b.WriteByte('b');
     },
     {0x05, 0x00, 'a', 'b'},
     [](Buffer& b) {
         EXPECT_EQ(b.ReadString(), "");
         EXPECT_TRUE(b.AtEnd());
     }},
    {"StringThatEndsExactlyAtTheEndIsWhole",
     [](Buffer& b) {
         b.WriteNumBits(1, 3);
         // With the length starting at bit 3, byte 0 is 1 | 3 << 3 = 0x19, and the 43 bits take
         // six bytes.
         b.WriteString("xyz");
     },
     {0x19, 0x00, 0xC0, 0xCB, 0xD3, 0x03},
     [](Buffer& b) {
         EXPECT_EQ(b.ReadNumBits(3, false), 1);
         EXPECT_EQ(b.ReadString(), "xyz");
         EXPECT_EQ(b.BitsLeft(), 0);
     }},
    {"ByteAtTheEndReadsZeroAndStays",
     [](Buffer& b) { b.WriteNumBits(0x7F, 7); },
     {0x7F},
     [](Buffer& b) {
         EXPECT_EQ(b.ReadNumBits(3, false), 7);
         // Fewer than eight bits remain, so ReadByte gives 0 and leaves the read position at 3.
         EXPECT_EQ(b.ReadByte(), 0);
         EXPECT_EQ(b.mReadBitPos, 3);
         EXPECT_EQ(b.ReadNumBits(8, false), 0xF); // stops at the end of the bytes
         EXPECT_TRUE(b.AtEnd());
     }},
    {"BytesAtAnOddPositionShiftAcross",
     [](Buffer& b) {
         b.WriteNumBits(0, 4);
         const std::uint8_t data[] = {0xAB, 0xCD};
         // Each byte splits across two: 0xAB puts B in byte 0's top half and A in byte 1's low
         // half, leaving 0xCD's C alone in a third byte.
         b.WriteBytes(data, 2);
     },
     {0xB0, 0xDA, 0x0C},
     [](Buffer& b) {
         b.ReadNumBits(4, false);
         std::uint8_t data[3] = {1, 1, 1};
         // Only two whole bytes fit in the 20 bits after the first four, so the third slot reads
         // 0.
         b.ReadBytes(data, 3);
         EXPECT_EQ(Bytes(data, data + 3), (Bytes{0xAB, 0xCD, 0}));
     }},
};

INSTANTIATE_TEST_SUITE_P(Streams, BufferCases, ::testing::ValuesIn(kBufferCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BufferData, SetDataReadsFromTheStartAndClearEmptiesAll)
{
    const std::uint8_t bytes[] = {0x78, 0x56, 0x34, 0x12, 0xFF};
    Buffer buffer;
    buffer.WriteByte(1);
    // SetData drops the byte written before and reads from bit 0, so BitsLeft counts its 5 bytes
    // as 40 bits.
    buffer.SetData(bytes, 5);
    EXPECT_EQ(buffer.BitsLeft(), 40);
    EXPECT_EQ(buffer.ReadLong(), 0x12345678);
    // After 32 of the 40 bits AtEnd is still false, but one bit further it is already true.
    EXPECT_FALSE(buffer.AtEnd());
    EXPECT_TRUE(buffer.ReadBoolean());
    EXPECT_TRUE(buffer.AtEnd());
    buffer.Clear();
    EXPECT_EQ(buffer.GetData(), nullptr);
    EXPECT_EQ(buffer.GetDataLen(), 0);
    EXPECT_TRUE(buffer.AtEnd());
}

} } // namespace
} // namespace Zest::test
