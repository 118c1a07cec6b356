#pragma once
// What the blits of memory images read their source through: rows of words, or of palette
// indices looked up in a 256-word table, and the lengths in the run maps.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "framework/display/VectorKernels.h"

namespace Zest::blit_rows {

// A row of one word per pixel.
struct WordRow {
    const std::uint32_t* mAt;
    std::uint32_t operator[](std::ptrdiff_t i) const { return mAt[i]; }
};

// A row of palette indices.
struct PaletteRow {
    const std::uint8_t* mAt;
    const std::uint32_t* mTable;
    std::uint32_t operator[](std::ptrdiff_t i) const { return mTable[mAt[i]]; }
};

// One word per pixel, or the table with one index per pixel when mIndices is set.
struct SourceRows {
    const std::uint32_t* mWords = nullptr;
    const std::uint8_t* mIndices = nullptr;
    std::ptrdiff_t mStride = 0;
    // The number of the source's native copy when mWords is that copy (MemoryImage::mNativeSerial);
    // 0 when unknown.
    std::uint64_t mWordsSerial = 0;

    // Calls body(rowAt) once, where rowAt(j) is row j of the rectangle whose top left pixel is
    // (x, y); one body is built per row kind, so no loop tests the kind.
    template <class Body>
    void Visit(int x, int y, Body&& body) const
    {
        const std::ptrdiff_t first = std::ptrdiff_t(y) * mStride + x;
        if (mIndices != nullptr)
            body([this, first](int j) {
                return PaletteRow{mIndices + first + std::ptrdiff_t(j) * mStride, mWords};
            });
        else
            body([this, first](int j) { return WordRow{mWords + first + std::ptrdiff_t(j) * mStride}; });
    }
};

// The length of the run at i within the row's remaining pixels (a map byte is never 0; a stray 0
// still moves on).
ZEST_VECTOR_KERNEL int RunLength(std::uint8_t mapByte, int remaining)
{
    return std::max(1, std::min(int(mapByte), remaining));
}

} // namespace Zest::blit_rows
