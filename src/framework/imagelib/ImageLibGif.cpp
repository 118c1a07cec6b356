// GIF reader: the first image of a GIF87a or GIF89a file, LZW-decoded here.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/PakInterface.h"
#include "framework/imagelib/ImageFileAccess.h"
#include "framework/imagelib/ImageLib.h"

namespace Zest::ImageLib {

namespace {

constexpr int kMaxCodes = 4096;
// The tables hold 4096 codes: a larger minimum code size would index past them.
constexpr int kMaxMinimumCodeSize = 11;

// Bytes of the file through a buffer (archive entries would drop carriage returns read singly).
class ByteSource {
public:
    explicit ByteSource(PakFile* file) : mFile(file) {}

    // Next byte, or -1 at the end.
    int Get()
    {
        if (mPos == mLength) {
            mLength = PakRead(mBuffer, 1, sizeof mBuffer, mFile);
            mPos = 0;
            if (mLength == 0)
                return -1;
        }
        return mBuffer[mPos++];
    }

    bool Read(std::uint8_t* out, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            const int c = Get();
            if (c < 0)
                return false;
            out[i] = static_cast<std::uint8_t>(c);
        }
        return true;
    }

private:
    PakFile* mFile;
    std::uint8_t mBuffer[4096];
    std::size_t mPos = 0;
    std::size_t mLength = 0;
};

std::uint16_t Word(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Reads a colour table of 2^((packed & 7) + 1) triples; entries past it stay 0.
bool ReadColourTable(ByteSource& in, std::uint8_t packed, std::uint32_t (&palette)[256])
{
    const int count = 1 << ((packed & 7) + 1);
    std::uint8_t rgb[256 * 3];
    if (!in.Read(rgb, static_cast<std::size_t>(count) * 3))
        return false;
    for (int i = 0; i < 256; ++i)
        palette[i] = i < count
                         ? 0xFF000000u | static_cast<std::uint32_t>(rgb[i * 3]) << 16 |
                               static_cast<std::uint32_t>(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2]
                         : 0u;
    return true;
}

// Codes of the image data, least significant bit first, from the data sub-blocks.
class CodeReader {
public:
    explicit CodeReader(ByteSource& in) : mIn(in) {}

    // False once the data run out (a sub-block of count 0 or the end of the file).
    bool Next(int size, int mask, int& code)
    {
        while (mBits < size) {
            if (mBlockLeft == 0) {
                const int count = mIn.Get();
                if (count <= 0)
                    return false;
                mBlockLeft = count;
            }
            const int byte = mIn.Get();
            if (byte < 0)
                return false;
            --mBlockLeft;
            mAccumulator |= static_cast<std::uint32_t>(byte) << mBits;
            mBits += 8;
        }
        code = static_cast<int>(mAccumulator & static_cast<std::uint32_t>(mask));
        mAccumulator >>= size;
        mBits -= size;
        return true;
    }

private:
    ByteSource& mIn;
    std::uint32_t mAccumulator = 0;
    int mBits = 0;
    int mBlockLeft = 0;
};

// Where the rows go: top to bottom, or the four interlace passes.
class RowOrder {
public:
    RowOrder(int height, bool interlaced) : mHeight(height), mInterlaced(interlaced) {}

    int Row() const { return mRow; }

    // False once every row has been produced.
    bool Advance()
    {
        static constexpr int kStart[4] = {0, 4, 2, 1};
        static constexpr int kStep[4] = {8, 8, 4, 2};
        if (++mDone >= mHeight)
            return false;
        if (!mInterlaced) {
            ++mRow;
            return true;
        }
        mRow += kStep[mPass];
        // A pass whose first row lies beyond the picture is skipped.
        while (mRow >= mHeight) {
            if (++mPass >= 4)
                return false;
            mRow = kStart[mPass];
        }
        return true;
    }

private:
    int mHeight;
    bool mInterlaced;
    int mRow = 0;
    int mPass = 0;
    int mDone = 0;
};

// Fills the image as far as the data go. Rows not reached stay 0.
void DecodeLzw(ByteSource& in, int minimumCodeSize, const std::uint32_t (&palette)[256],
               int transparent, bool interlaced, Image& image)
{
    std::vector<std::uint16_t> prefix(kMaxCodes, 0);
    std::vector<std::uint8_t> suffix(kMaxCodes, 0);
    std::vector<std::uint8_t> stack(kMaxCodes + 1);

    const int clear = 1 << minimumCodeSize;
    const int end = clear + 1;
    int next = clear + 2;
    int codeSize = minimumCodeSize + 1;
    int mask = (1 << codeSize) - 1;
    for (int i = 0; i < clear; ++i)
        suffix[i] = static_cast<std::uint8_t>(i);

    CodeReader codes(in);
    int previous = -1;
    int firstChar = 0;
    std::size_t sp = 0;

    const int width = image.mWidth;
    RowOrder rows(image.mHeight, interlaced);
    std::uint32_t* rowBits = image.mBits;
    int x = 0;

    for (;;) {
        if (sp == 0) {
            int code;
            if (!codes.Next(codeSize, mask, code))
                return;
            if (code > next || code == end)
                return;
            if (code == clear) {
                codeSize = minimumCodeSize + 1;
                mask = (1 << codeSize) - 1;
                next = clear + 2;
                previous = -1;
                continue;
            }
            if (previous < 0) {
                firstChar = suffix[code];
                stack[sp++] = static_cast<std::uint8_t>(firstChar);
                previous = code;
            } else {
                const int incoming = code;
                if (code == next) {
                    stack[sp++] = static_cast<std::uint8_t>(firstChar);
                    code = previous;
                }
                // Every code on the chain is below the one before it, so the stack never
                // overflows; the bound only guards against a table broken some other way.
                while (code >= clear && sp < stack.size() - 1) {
                    stack[sp++] = suffix[code];
                    code = prefix[code];
                }
                firstChar = suffix[code];
                stack[sp++] = static_cast<std::uint8_t>(firstChar);
                // A full table takes no more entries; codes keep coming until the next clear code.
                if (next < kMaxCodes) {
                    prefix[next] = static_cast<std::uint16_t>(previous);
                    suffix[next] = static_cast<std::uint8_t>(firstChar);
                    ++next;
                    if ((next & mask) == 0 && next < kMaxCodes) {
                        ++codeSize;
                        mask += next;
                    }
                }
                previous = incoming;
            }
        }

        const int index = stack[--sp];
        rowBits[x] = index == transparent ? 0u : palette[index];
        if (++x == width) {
            x = 0;
            if (!rows.Advance())
                return;
            rowBits = image.mBits + static_cast<std::size_t>(rows.Row()) * width;
        }
    }
}

Image* DecodeGif(PakFile* file)
{
    ByteSource in(file);

    std::uint8_t signature[6];
    if (!in.Read(signature, 6) ||
        (std::memcmp(signature, "GIF87", 5) != 0 && std::memcmp(signature, "GIF89", 5) != 0))
        return nullptr;

    std::uint8_t screen[7];
    if (!in.Read(screen, 7))
        return nullptr;
    std::uint32_t globalPalette[256] = {};
    if ((screen[4] & 0x80) != 0 && !ReadColourTable(in, screen[4], globalPalette))
        return nullptr;

    int transparent = -1;
    for (;;) {
        const int c = in.Get();
        if (c < 0 || c == 0x3B)
            return nullptr;
        if (c == 0x21) {
            const int label = in.Get();
            if (label < 0)
                return nullptr;
            for (;;) {
                const int count = in.Get();
                if (count <= 0)
                    break;
                std::uint8_t block[256];
                if (!in.Read(block, static_cast<std::size_t>(count)))
                    return nullptr;
                if (label == 0xF9 && count >= 4 && (block[0] & 1) != 0)
                    transparent = block[3];
            }
            continue;
        }
        if (c == 0x2C)
            break;
    }

    std::uint8_t descriptor[9];
    if (!in.Read(descriptor, 9))
        return nullptr;
    const std::uint16_t width = Word(descriptor + 4);
    const std::uint16_t height = Word(descriptor + 6);
    const std::uint8_t packed = descriptor[8];
    if (!Image::IsAcceptableSize(width, height))
        return nullptr;

    std::uint32_t localPalette[256] = {};
    const std::uint32_t(*palette)[256] = &globalPalette;
    if ((packed & 0x80) != 0) {
        if (!ReadColourTable(in, packed, localPalette))
            return nullptr;
        palette = &localPalette;
    }

    const int minimumCodeSize = in.Get();
    if (minimumCodeSize > kMaxMinimumCodeSize || minimumCodeSize == 0)
        return nullptr;

    auto image = std::make_unique<Image>();
    if (!image->Create(width, height))
        return nullptr;
    // Data that end before the code size give the empty (all 0) picture, as any early end does.
    if (minimumCodeSize > 0)
        DecodeLzw(in, minimumCodeSize, *palette, transparent, (packed & 0x40) != 0, *image);
    return image.release();
}

} // namespace

Image* ReadGIFFile(const std::string& name)
{
    return ReadPakImage(name, DecodeGif);
}

} // namespace Zest::ImageLib
