/*
 * Builds the two drawn hand cursors' AND and XOR masks from character pictures. MakeMasks starts
 * with every pixel transparent (AND all ones, XOR all zero), then walks each picture row, placed
 * from firstRow downward. It clears the AND bit for outline and fill pixels and also sets the XOR
 * bit for fill pixels. The two public functions pair each picture with its hot spot.
 */
#include "framework/app/CursorPictures.h"

#include <cstddef>
#include <cstring>

namespace Zest {

namespace {

// 'X' black outline, 'o' white fill, anything else transparent; rows not given are transparent.
struct Picture {
    // The cursor row that the picture's first string lands on; kHand's 21 strings start at 4 and
    // fill rows 4 to 24.
    int firstRow;
    // Strings not given in an initializer are null, which ends the row loop early.
    const char* rows[24];
};

constexpr Picture kHand = {4, {
    "..........XXX",
    ".........XoooX",
    ".........XoooX",
    ".........XoooX",
    ".........XoooX",
    ".........XoooXXX",
    ".........XoooXooXXX",
    ".........XoooXooXooXX",
    ".....XX..XoooXooXooXoX",
    "....XooX.XoooooooooooX",
    "....XoooXXoooooooooooX",
    ".....XooXooooooooooooX",
    "......XoXooooooooooooX",
    "......XooooooooooooooX",
    ".......XoooooooooooooX",
    ".......XooooooooooooX",
    "........XoooooooooooX",
    "........XooooooooooX",
    ".........XoooooooooX",
    ".........XoooooooooX",
    ".........XXXXXXXXXXX",
}};

constexpr Picture kOpenHand = {2, {
    ".............XX",
    "..........XXXooXXX",
    ".........XooXooXooXXX",
    ".........XooXooXooXooX",
    ".........XooXooXooXooX",
    ".........XooXooXooXooX",
    ".........XooXooXooXooX",
    ".........XooXooXooXooX",
    ".........XooXooXooXooX",
    "...XX....XooXooXooXooX",
    "..XooX...XooXooXooXooX",
    "..XoooX..XoooooooooooX",
    "...XoooX.XoooooooooooX",
    "....XoooXXoooooooooooX",
    ".....XoooooooooooooooX",
    "......XooooooooooooooX",
    ".......XoooooooooooooX",
    "........XooooooooooooX",
    "........XoooooooooooX",
    ".........XooooooooooX",
    ".........XooooooooooX",
    ".........XXXXXXXXXXXX",
}};

CursorMasks MakeMasks(const Picture& picture, int hotX, int hotY)
{
    CursorMasks masks;
    std::memset(masks.andMask, 0xFF, sizeof masks.andMask);
    // Stops after 24 strings or at the first null one, whichever comes first.
    for (int i = 0; i < 24 && picture.rows[i] != nullptr; ++i) {
        const int y = picture.firstRow + i;
        const char* row = picture.rows[i];
        // At most 32 columns are read, since each mask row holds 4 bytes.
        for (int x = 0; x < 32 && row[x] != '\0'; ++x) {
            if (row[x] != 'X' && row[x] != 'o')
                continue;
            // Example: x = 13, y = 4 gives byte 4*4 + 13/8 = 17 and bit 0x80 >> 5 = 0x04.
            const std::size_t byte = static_cast<std::size_t>(y) * 4 + x / 8;
            const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
            masks.andMask[byte] = static_cast<std::uint8_t>(masks.andMask[byte] & ~bit);
            if (row[x] == 'o')
                masks.xorMask[byte] = static_cast<std::uint8_t>(masks.xorMask[byte] | bit);
        }
    }
    masks.hotX = hotX;
    masks.hotY = hotY;
    return masks;
}

} // namespace

CursorMasks HandCursorMasks()
{
    // Column 11 is the middle of the three 'X' on kHand's first string, at row 4.
    return MakeMasks(kHand, 11, 4);
}

CursorMasks DragCursorMasks()
{
    return MakeMasks(kOpenHand, 15, 10);
}

} // namespace Zest
