#pragma once
// A growable bit stream: the container of input recordings. Bit i of the stream is bit (i mod 8),
// counted from the least significant bit, of byte i / 8; numbers are written least significant
// first, so the bytes are the same on every machine.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Zest {

class Buffer {
public:
    // The n low bits of value, least significant first.
    void WriteNumBits(std::int32_t value, int n);
    // n bits into bits 0..n-1 of the result, stopping early at the end of the bytes; with
    // signExtend and a last bit of 1, the bits above are set.
    std::int32_t ReadNumBits(int n, bool signExtend);
    void WriteByte(std::uint8_t value);
    // 0 without moving when no whole byte is left.
    std::uint8_t ReadByte();
    // A byte 1 or 0; read as true when not 0.
    void WriteBoolean(bool value);
    bool ReadBoolean();
    // 4 bytes, least significant first.
    void WriteLong(std::int32_t value);
    std::int32_t ReadLong();
    // 16-bit length, low byte first, then the bytes (longer texts are cut at 65535 bytes). A
    // length whose high byte has its top bit set reads as an empty string; one longer than what is
    // left reads as an empty string too, and the read position goes to the end.
    void WriteString(const std::string& text);
    std::string ReadString();
    void WriteBytes(const std::uint8_t* data, std::int32_t count);
    // Bytes past the end read as 0.
    void ReadBytes(std::uint8_t* data, std::int32_t count);

    // Contents = the bytes; data length = 8 x count; positions 0.
    void SetData(const std::uint8_t* data, std::int32_t count);
    void Clear();
    // Null when empty.
    const std::uint8_t* GetData() const;
    // Bytes, rounded up.
    std::int32_t GetDataLen() const;
    // Makes room for this many more bytes, so that writing them does not allocate.
    void ReserveSpare(std::size_t bytes);
    // Bytes that can still be written without allocating.
    std::size_t SpareBytes() const;
    bool AtEnd() const;
    void SeekFront();
    // Bits between the read position and the data length (0 at or past the end).
    std::int64_t BitsLeft() const;

    std::vector<std::uint8_t> mData;
    std::int64_t mDataBitSize = 0;
    std::int64_t mReadBitPos = 0;
    std::int64_t mWriteBitPos = 0;
};

} // namespace Zest
