/*
 * A growable byte store read and written bit by bit, each with its own bit position. Bits fill
 * each byte from the lowest, and multibyte values are little-endian. mDataBitSize is the furthest
 * bit written: reads end there, and GetDataLen rounds it up to whole bytes.
 */
#include "framework/app/Buffer.h"

#include <algorithm>

namespace Zest {

void Buffer::WriteNumBits(std::int32_t value, int n)
{
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < n; ++i) {
        // A new zero byte is appended only when the write position reaches the end of the storage;
        // bits are then OR-ed in. Example: WriteNumBits(5, 3) at bit 0 gives the byte 0b101 and
        // position 3.
        if (mWriteBitPos % 8 == 0 && static_cast<std::size_t>(mWriteBitPos / 8) >= mData.size())
            mData.push_back(0);
        if ((bits >> i) & 1u)
            mData[static_cast<std::size_t>(mWriteBitPos / 8)] |= static_cast<std::uint8_t>(1u << (mWriteBitPos % 8));
        ++mWriteBitPos;
    }
    mDataBitSize = std::max(mDataBitSize, mWriteBitPos);
}

std::int32_t Buffer::ReadNumBits(int n, bool signExtend)
{
    std::uint32_t value = 0;
    int read = 0;
    std::uint32_t lastBit = 0;
    for (; read < n; ++read) {
        // Reading stops at the end of the storage and returns the bits read so far.
        if (static_cast<std::size_t>(mReadBitPos / 8) >= mData.size())
            break;
        lastBit = (mData[static_cast<std::size_t>(mReadBitPos / 8)] >> (mReadBitPos % 8)) & 1u;
        // Bits past the 32nd are consumed but dropped.
        if (read < 32)
            value |= lastBit << read;
        ++mReadBitPos;
    }
    // Sign extension needs all n bits read. Example: n of 3 and bits 101 give 0xFFFFFFFD, that is
    // -3.
    if (signExtend && read == n && n > 0 && n < 32 && lastBit != 0)
        value |= ~0u << n;
    return static_cast<std::int32_t>(value);
}

void Buffer::WriteByte(std::uint8_t value)
{
    WriteBytes(&value, 1);
}

std::uint8_t Buffer::ReadByte()
{
    // With fewer than 8 bits of storage left, it returns 0 without moving the read position.
    if (static_cast<std::int64_t>(mData.size()) * 8 - mReadBitPos < 8)
        return 0;
    if (mReadBitPos % 8 == 0) {
        const std::uint8_t value = mData[static_cast<std::size_t>(mReadBitPos / 8)];
        mReadBitPos += 8;
        return value;
    }
    return static_cast<std::uint8_t>(ReadNumBits(8, false));
}

void Buffer::WriteBoolean(bool value)
{
    WriteByte(value ? 1 : 0);
}

bool Buffer::ReadBoolean()
{
    return ReadByte() != 0;
}

void Buffer::WriteLong(std::int32_t value)
{
    // Four bytes, lowest first.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        WriteByte(static_cast<std::uint8_t>(bits >> (8 * i)));
}

std::int32_t Buffer::ReadLong()
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(ReadByte()) << (8 * i);
    return static_cast<std::int32_t>(value);
}

void Buffer::WriteString(const std::string& text)
{
    // A two-byte little-endian length, capped at 65535, comes before the bytes; a longer text is
    // cut to that many.
    const auto length = static_cast<std::uint16_t>(std::min<std::size_t>(text.size(), 0xFFFF));
    WriteByte(static_cast<std::uint8_t>(length & 0xFF));
    WriteByte(static_cast<std::uint8_t>(length >> 8));
    WriteBytes(reinterpret_cast<const std::uint8_t*>(text.data()), length);
}

std::string Buffer::ReadString()
{
    const std::uint8_t low = ReadByte();
    const std::uint8_t high = ReadByte();
    // A high byte with its top bit set gives an empty string, and only the two length bytes are
    // consumed.
    if (high & 0x80)
        return std::string();
    const std::size_t length = static_cast<std::size_t>(low | (high << 8));
    // A length past the bytes left is no string: nothing after it can be trusted either.
    if (static_cast<std::int64_t>(length) * 8 > BitsLeft()) {
        // The read position moves to the end of the data, so AtEnd holds afterwards.
        mReadBitPos = std::max(mReadBitPos, mDataBitSize);
        return std::string();
    }
    std::string text(length, '\0');
    ReadBytes(reinterpret_cast<std::uint8_t*>(text.data()), static_cast<std::int32_t>(text.size()));
    return text;
}

void Buffer::WriteBytes(const std::uint8_t* data, std::int32_t count)
{
    if (count <= 0)
        return;
    // Appending at a byte boundary (the usual case: whole files and blocks) copies at once.
    if (mWriteBitPos % 8 == 0 && static_cast<std::size_t>(mWriteBitPos / 8) == mData.size()) {
        mData.insert(mData.end(), data, data + count);
        mWriteBitPos += static_cast<std::int64_t>(count) * 8;
        mDataBitSize = std::max(mDataBitSize, mWriteBitPos);
        return;
    }
    // Otherwise each byte goes through WriteNumBits, which merges it into the partial byte at the
    // write position.
    for (std::int32_t i = 0; i < count; ++i)
        WriteNumBits(data[i], 8);
}

void Buffer::ReadBytes(std::uint8_t* data, std::int32_t count)
{
    std::int32_t i = 0;
    // At a byte boundary the bytes present are copied at once. The rest, or every byte when
    // unaligned, comes from ReadByte, which gives 0 past the end.
    if (mReadBitPos % 8 == 0) {
        const auto at = static_cast<std::size_t>(mReadBitPos / 8);
        const std::size_t available = at < mData.size() ? mData.size() - at : 0;
        const auto whole = static_cast<std::int32_t>(std::min<std::size_t>(available, std::max(count, 0)));
        std::copy_n(mData.begin() + static_cast<std::ptrdiff_t>(at), whole, data);
        mReadBitPos += static_cast<std::int64_t>(whole) * 8;
        i = whole;
    }
    for (; i < count; ++i)
        data[i] = ReadByte();
}

void Buffer::SetData(const std::uint8_t* data, std::int32_t count)
{
    // Both positions return to the start, and the data's bit size covers its whole bytes.
    mData.assign(data, data + std::max(count, 0));
    mDataBitSize = static_cast<std::int64_t>(mData.size()) * 8;
    mReadBitPos = 0;
    mWriteBitPos = 0;
}

void Buffer::Clear()
{
    mData.clear();
    mDataBitSize = 0;
    mReadBitPos = 0;
    mWriteBitPos = 0;
}

const std::uint8_t* Buffer::GetData() const
{
    return mData.empty() ? nullptr : mData.data();
}

std::int32_t Buffer::GetDataLen() const
{
    // Rounded up: 13 bits written give 2 bytes.
    return static_cast<std::int32_t>((mDataBitSize + 7) / 8);
}

void Buffer::ReserveSpare(std::size_t bytes)
{
    mData.reserve(mData.size() + bytes);
}

std::size_t Buffer::SpareBytes() const
{
    return mData.capacity() - mData.size();
}

bool Buffer::AtEnd() const
{
    return mReadBitPos >= mDataBitSize;
}

void Buffer::SeekFront()
{
    mReadBitPos = 0;
}

std::int64_t Buffer::BitsLeft() const
{
    return std::max<std::int64_t>(mDataBitSize - mReadBitPos, 0);
}

} // namespace Zest
