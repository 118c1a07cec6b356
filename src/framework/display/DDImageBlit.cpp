// Plain and mirrored blits onto display images: the routing between memory and surface drawing,
// and the two mirrored surface routines, which walk the source's runs left to right while writing
// each destination row from its right end leftwards.
#include "framework/display/DDImage.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "framework/display/DDInterface.h"

namespace Zest {

namespace {

using std::uint16_t;
using std::uint32_t;
using std::uint8_t;

constexpr uint32_t RB(uint32_t x) { return x & 0x00FF00FFu; }
constexpr uint32_t G(uint32_t x) { return x & 0x0000FF00u; }

// A 16-bit pixel with green moved above the others, so one product weights all three fields.
constexpr uint32_t Spread565(uint32_t v) { return (v * 0x10001u) & 0x07E0F81Fu; }
constexpr uint32_t Spread555(uint32_t v) { return (v * 0x10001u) & 0x03E07C1Fu; }
// The same for the low 16 bits of a native word (its alpha byte is ignored).
constexpr uint32_t SpreadN565(uint32_t n) { return ((n << 16) | (n & 0xF81Fu)) & 0x07E0F81Fu; }
constexpr uint32_t SpreadN555(uint32_t n) { return ((n << 16) | (n & 0x7C1Fu)) & 0x03E07C1Fu; }
constexpr uint32_t Fold(uint32_t y) { return (y | (y >> 16)) & 0xFFFFu; }

// Colour channels are 0..255 by contract; clamped so that a stray value cannot overflow a product
// or index past a table. Inside the range nothing changes.
uint32_t ColourChannel(std::int32_t value) { return uint32_t(std::clamp(value, 0, 255)); }

bool LiesInside(const Rect& rect, std::int32_t width, std::int32_t height)
{
    return rect.mWidth >= 0 && rect.mHeight >= 0 && rect.mX >= 0 && rect.mY >= 0 &&
           std::int64_t(rect.mX) + rect.mWidth <= width &&
           std::int64_t(rect.mY) + rect.mHeight <= height;
}

// Unlocks what it locked, on every way out.
class SurfaceLocks {
public:
    explicit SurfaceLocks(DDImage& image) : mImage(image) {}
    ~SurfaceLocks()
    {
        for (; mCount > 0; --mCount)
            mImage.UnlockSurface();
    }
    SurfaceLocks(const SurfaceLocks&) = delete;
    SurfaceLocks& operator=(const SurfaceLocks&) = delete;

    bool Lock()
    {
        if (!mImage.LockSurface())
            return false;
        ++mCount;
        return true;
    }

private:
    DDImage& mImage;
    int mCount = 0;
};

// The locked destination and the mirrored rectangle's pixels that land inside it: source column
// mSourceX + i goes to destination column mRightX - i.
struct MirrorTarget {
    uint8_t* mPixels = nullptr;
    std::ptrdiff_t mPitch = 0;
    int mBitCount = 0;
    uint32_t mMask[3] = {}; // red, green, blue
    int mSourceX = 0;
    int mSourceY = 0;
    int mRightX = 0;
    int mDestY = 0;
    int mWidth = 0;
    int mHeight = 0;

    template <class Pixel>
    Pixel* Row(int j) const
    {
        return reinterpret_cast<Pixel*>(mPixels + std::ptrdiff_t(mDestY + j) * mPitch) + mRightX;
    }
};

// False when nothing is to be drawn: a bit count other than 16 or 32, or no pixel inside. The
// callers clip; this keeps a stray position from writing outside the surface. Columns cut off at
// the destination's right are the source's leftmost ones.
bool ReadMirrorTarget(const DDImage& image, int x, int y, const Rect& sourceRect,
                      MirrorTarget& target)
{
    const platform::SurfaceDesc& desc = image.mLockDesc;
    target.mBitCount = desc.mFormat.mBitCount;
    if ((target.mBitCount != 16 && target.mBitCount != 32) || desc.mPixels == nullptr)
        return false;
    target.mPixels = static_cast<uint8_t*>(desc.mPixels);
    target.mPitch = desc.mPitch;
    target.mMask[0] = desc.mFormat.mRMask;
    target.mMask[1] = desc.mFormat.mGMask;
    target.mMask[2] = desc.mFormat.mBMask;
    const std::int64_t destWidth = image.mSurface != nullptr ? image.mSurface->GetWidth() : desc.mWidth;
    const std::int64_t destHeight =
        image.mSurface != nullptr ? image.mSurface->GetHeight() : desc.mHeight;
    const std::int64_t width = sourceRect.mWidth;
    // Destination column x + width - 1 - i must lie in 0 .. destWidth - 1.
    const std::int64_t first = std::max<std::int64_t>(0, x + width - destWidth);
    const std::int64_t end = std::min<std::int64_t>(width, x + width);
    const std::int64_t top = std::max<std::int64_t>(0, -std::int64_t(y));
    const std::int64_t bottom = std::min<std::int64_t>(sourceRect.mHeight, destHeight - y);
    if (end <= first || bottom <= top)
        return false;
    target.mSourceX = int(sourceRect.mX + first);
    target.mSourceY = int(sourceRect.mY + top);
    target.mRightX = int(x + width - 1 - first);
    target.mDestY = int(y + top);
    target.mWidth = int(end - first);
    target.mHeight = int(bottom - top);
    return true;
}

// ---- Source rows: native words per pixel, or a 256-word table with one index per pixel ----

struct WordRow {
    const uint32_t* mAt;
    uint32_t operator[](std::ptrdiff_t i) const { return mAt[i]; }
};

struct PaletteRow {
    const uint8_t* mAt;
    const uint32_t* mTable;
    uint32_t operator[](std::ptrdiff_t i) const { return mTable[mAt[i]]; }
};

struct NativeRows {
    const uint32_t* mWords = nullptr;
    const uint8_t* mIndices = nullptr;
    std::ptrdiff_t mStride = 0;

    template <class Body>
    void Visit(const MirrorTarget& target, Body&& body) const
    {
        const std::ptrdiff_t first = std::ptrdiff_t(target.mSourceY) * mStride + target.mSourceX;
        if (mIndices != nullptr)
            body([this, first](int j) {
                return PaletteRow{mIndices + first + std::ptrdiff_t(j) * mStride, mWords};
            });
        else
            body([this, first](int j) { return WordRow{mWords + first + std::ptrdiff_t(j) * mStride}; });
    }
};

bool ReadNativeRows(MemoryImage& source, NativeDisplay* display, NativeRows& rows)
{
    rows.mWords = source.GetNativeBits(display);
    if (rows.mWords == nullptr)
        return false;
    rows.mIndices = source.mPalette != nullptr ? source.mPaletteIndices.get() : nullptr;
    rows.mStride = source.mWidth;
    return true;
}

inline int RunLength(uint8_t mapByte, int remaining)
{
    return std::max(1, std::min(int(mapByte), remaining));
}

// ---- The run walk of the normal blit, mirrored ----

// Runs of like alpha class, decided by their first pixel: transparent runs are skipped; opaque
// runs take Full (without reading the destination) when kOpaqueRuns holds, else blend like the
// partial runs, whose pixels each take Partial with their own alpha.
template <class Pixel, bool kOpaqueRuns, class RowAt, class Op>
void MirroredAlphaRuns(const MirrorTarget& target, RowAt rowAt, const uint8_t* map,
                       std::ptrdiff_t mapStride, const Op op)
{
    using Row = decltype(rowAt(0));
    const int width = target.mWidth;
    for (int j = 0; j < target.mHeight; ++j) {
        Pixel* d = target.Row<Pixel>(j);
        const Row s = rowAt(j);
        const uint8_t* m = map + std::ptrdiff_t(target.mSourceY + j) * mapStride + target.mSourceX;
        for (int i = 0; i < width;) {
            const int end = i + RunLength(m[i], width - i);
            const uint32_t a = s[i] >> 24;
            if (a == 0) {
                // Nothing to draw.
            } else if (kOpaqueRuns && a == 255) {
                for (int k = i; k < end; ++k)
                    d[-k] = Pixel(op.Full(s[k]));
            } else {
                for (int k = i; k < end; ++k)
                    d[-k] = Pixel(op.Partial(s[k], d[-k]));
            }
            i = end;
        }
    }
}

// White: the source side is the premultiplied word itself, only the destination is weighted.
struct White565 {
    uint32_t Full(uint32_t n) const { return n; }
    uint32_t Partial(uint32_t n, uint32_t d) const
    {
        return (Fold(((Spread565(d) * ((256 - (n >> 24)) >> 3)) >> 5) & 0x07E0F81Fu) + n) & 0xFFFFu;
    }
};

struct White555 {
    uint32_t Full(uint32_t n) const { return n; }
    uint32_t Partial(uint32_t n, uint32_t d) const
    {
        return (Fold(((Spread555(d) * ((256 - (n >> 24)) >> 3)) >> 5) & 0x03E07C1Fu) + n) & 0xFFFFu;
    }
};

struct WhiteMasks16 {
    uint32_t mMask[3];
    uint32_t Full(uint32_t n) const { return n; }
    uint32_t Partial(uint32_t n, uint32_t d) const
    {
        const uint32_t w = 256 - (n >> 24);
        uint32_t result = n;
        for (int c = 0; c < 3; ++c)
            result += (((d & mMask[c]) * w) >> 8) & mMask[c];
        return result & 0xFFFFu;
    }
};

struct White32 {
    uint32_t Full(uint32_t n) const { return n; }
    uint32_t Partial(uint32_t n, uint32_t d) const
    {
        const uint32_t w = 256 - (n >> 24);
        return n + (((RB(d) * w) >> 8) & 0x00FF00FFu) + (((G(d) * w) >> 8) & 0x0000FF00u);
    }
};

// Other colours: the channel factors (channel * ca) / 255 and, per source alpha a, the
// destination's weight 256 - (a * ca) / 255.
struct ColourWeights {
    uint32_t mFactor[3] = {};
    bool mGrey = false;
    uint32_t mDestWeight[256] = {};

    explicit ColourWeights(const Color& color)
    {
        const uint32_t ca = ColourChannel(color.mAlpha);
        mFactor[0] = ColourChannel(color.mRed) * ca / 255;
        mFactor[1] = ColourChannel(color.mGreen) * ca / 255;
        mFactor[2] = ColourChannel(color.mBlue) * ca / 255;
        mGrey = mFactor[0] == mFactor[1] && mFactor[1] == mFactor[2];
        for (uint32_t a = 0; a < 256; ++a)
            mDestWeight[a] = 256 - a * ca / 255;
    }
};

// Grey on 565 and 555: 5-bit weights on the spread pixels.
template <uint32_t kFields, uint32_t (*kSpreadWord)(uint32_t), uint32_t (*kSpreadPixel)(uint32_t)>
struct Grey16 {
    const uint32_t* mDestWeight;
    uint32_t mK; // f >> 3
    uint32_t Full(uint32_t n) const { return Fold(((kSpreadWord(n) * mK) >> 5) & kFields); }
    uint32_t Partial(uint32_t n, uint32_t d) const
    {
        const uint32_t fw = mDestWeight[n >> 24];
        return Fold(((kSpreadWord(n) * mK + kSpreadPixel(d) * (fw >> 3)) >> 5) & kFields);
    }
};
using Grey565 = Grey16<0x07E0F81Fu, SpreadN565, Spread565>;
using Grey555 = Grey16<0x03E07C1Fu, SpreadN555, Spread555>;

struct Grey32 {
    const uint32_t* mDestWeight;
    uint32_t mF;
    uint32_t Full(uint32_t n) const
    {
        return (((G(n) * mF) >> 8) & 0xFF00u) | (((RB(n) * mF) >> 8) & 0x00FF00FFu);
    }
    uint32_t Partial(uint32_t n, uint32_t d) const
    {
        const uint32_t fw = mDestWeight[n >> 24];
        return ((((G(d) * fw) + (G(n) * mF)) >> 8) & 0xFF00u) |
               ((((RB(d) * fw) + (RB(n) * mF)) >> 8) & 0x00FF00FFu);
    }
};

struct ColourMasks {
    const uint32_t* mDestWeight;
    uint32_t mMask[3];
    uint32_t mFactor[3];
    uint32_t Full(uint32_t n) const
    {
        uint32_t result = 0;
        for (int c = 0; c < 3; ++c)
            result += (((n & mMask[c]) * mFactor[c]) >> 8) & mMask[c];
        return result;
    }
    uint32_t Partial(uint32_t n, uint32_t d) const
    {
        const uint32_t fw = mDestWeight[n >> 24];
        uint32_t result = 0;
        for (int c = 0; c < 3; ++c)
            result += ((((d & mMask[c]) * fw) + ((n & mMask[c]) * mFactor[c])) >> 8) & mMask[c];
        return result;
    }
};

template <class Pixel, class Op>
void DrawMirroredAlphaRuns(bool opaqueRuns, const MirrorTarget& target, const NativeRows& rows,
                           const uint8_t* map, const Op& op)
{
    rows.Visit(target, [&](auto rowAt) {
        if (opaqueRuns)
            MirroredAlphaRuns<Pixel, true>(target, rowAt, map, rows.mStride, op);
        else
            MirroredAlphaRuns<Pixel, false>(target, rowAt, map, rows.mStride, op);
    });
}

// ---- The additive run walk, mirrored ----

// Runs of black native colour (decided by their first pixel) are skipped; the other pixels take
// the saturated per-channel sum.
template <class Pixel, class RowAt, class Op>
void MirroredColourRuns(const MirrorTarget& target, RowAt rowAt, const uint8_t* map,
                        std::ptrdiff_t mapStride, const Op op)
{
    using Row = decltype(rowAt(0));
    const int width = target.mWidth;
    for (int j = 0; j < target.mHeight; ++j) {
        Pixel* d = target.Row<Pixel>(j);
        const Row s = rowAt(j);
        const uint8_t* m = map + std::ptrdiff_t(target.mSourceY + j) * mapStride + target.mSourceX;
        for (int i = 0; i < width;) {
            const int end = i + RunLength(m[i], width - i);
            if ((s[i] & 0x00FFFFFFu) != 0) {
                for (int k = i; k < end; ++k)
                    d[-k] = Pixel(op.Apply(s[k], d[-k]));
            }
            i = end;
        }
    }
}

struct Channels {
    uint32_t mMask[3];
    int mShift[3];
    const std::int32_t* mTable[3];
};

template <bool kWhite>
struct AddTables {
    Channels mChannels;
    uint32_t mFactor[3];
    uint32_t Apply(uint32_t n, uint32_t d) const
    {
        uint32_t result = 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t m = mChannels.mMask[c];
            const int shift = mChannels.mShift[c];
            const uint32_t index =
                kWhite ? ((d & m) + (n & m)) >> shift
                       : ((d & m) >> shift) + ((((n & m) >> shift) * mFactor[c]) >> 8);
            result |= uint32_t(mChannels.mTable[c][index]) << shift;
        }
        return result;
    }
};

// The surface's masks with the display's shifts and tables; false when a shift could not be used
// as a shift amount or a table is too short for the sums of the field.
bool ReadChannels(const MirrorTarget& target, const DDInterface& display, Channels& channels)
{
    const std::int32_t shifts[3] = {display.mRShift, display.mGShift, display.mBShift};
    for (int c = 0; c < 3; ++c) {
        if (shifts[c] < 0 || shifts[c] > 31)
            return false;
        const std::uint64_t field = target.mMask[c] >> shifts[c];
        if (display.ChannelSaturationTables[c].size() < 2 * field + 1)
            return false;
        channels.mMask[c] = target.mMask[c];
        channels.mShift[c] = shifts[c];
        channels.mTable[c] = display.ChannelSaturationTables[c].data();
    }
    return true;
}

} // namespace

// ---- Routing ----------------------------------------------------------------------------------

void DDImage::BlitImage(Image* source, int x, int y, const Rect& sourceRect, const Color& color,
                        int drawMode)
{
    if (source == nullptr || !LiesInside(sourceRect, source->mWidth, source->mHeight))
        return;
    const Rect clipped =
        Rect(x, y, sourceRect.mWidth, sourceRect.mHeight).Intersection(Rect(0, 0, mWidth, mHeight));
    if (clipped.mWidth == 0 || clipped.mHeight == 0)
        return;
    const Rect moved(sourceRect.mX + (clipped.mX - x), sourceRect.mY + (clipped.mY - y),
                     clipped.mWidth, clipped.mHeight);

    source->mUsedAsSource = true;
    AnalyseBits();
    if (Is3DScreenImage())
        return; // the 3D back-end's blit goes here

    const bool cursorArea = mDisplay != nullptr && (this == mDisplay->mOldCursorAreaImage ||
                                                    this == mDisplay->mNewCursorAreaImage);
    if (mHasAlpha || mHasTrans || (mDisplay != nullptr && mDisplay->mUse3D && !cursorArea)) {
        MemoryImage::BlitImage(source, clipped.mX, clipped.mY, moved, color, drawMode);
        return;
    }
    const std::uint32_t before = mRoutineLocks;
    if (drawMode == 0)
        SurfaceBlitNormal(source, clipped.mX, clipped.mY, moved, color);
    else if (drawMode == 1)
        SurfaceBlitAdditive(source, clipped.mX, clipped.mY, moved, color);
    else if (drawMode == 2)
        SurfaceBlitMultiply(source, clipped.mX, clipped.mY, moved, color);
    DiscardIfDrawn(before);
}

void DDImage::BlitImageF(Image* source, float x, float y, const Rect& sourceRect, const Rect& clip,
                         const Color& color, int drawMode)
{
    if (source == nullptr)
        return;
    source->mUsedAsSource = true;
    if (Is3DScreenImage())
        return; // the 3D back-end's filtered blit goes here
    if (!LiesInside(sourceRect, source->mWidth, source->mHeight))
        return;
    BlitImageRotated(source, x, y, sourceRect, clip, color, drawMode, 0.0, 0.0f, 0.0f);
}

void DDImage::BlitImageMirrored(Image* source, int x, int y, const Rect& sourceRect,
                                const Color& color, int drawMode)
{
    AnalyseBits();
    if (Is3DScreenImage())
        return; // the 3D back-end's mirrored blit goes here
    const std::uint32_t before = mRoutineLocks;
    if (drawMode == 0)
        SurfaceBlitMirroredNormal(source, x, y, sourceRect, color);
    else if (drawMode == 1)
        SurfaceBlitMirroredAdditive(source, x, y, sourceRect, color);
    DiscardIfDrawn(before);
}

// ---- The mirrored surface routines --------------------------------------------------------------

void DDImage::SurfaceBlitMirroredNormal(Image* source, int x, int y, const Rect& sourceRect,
                                        const Color& color)
{
    if (source == nullptr)
        return;
    source->mUsedAsSource = true;
    auto* memorySource = dynamic_cast<MemoryImage*>(source);
    if (memorySource == nullptr || !LiesInside(sourceRect, source->mWidth, source->mHeight))
        return;
    memorySource->AnalyseBits();
    if (mSkipSoftware)
        return;

    GetSurface();
    SurfaceLocks locks(*this);
    MirrorTarget target;
    NativeRows rows;
    if (!locks.Lock() || !ReadMirrorTarget(*this, x, y, sourceRect, target) ||
        !ReadNativeRows(*memorySource, mDisplay, rows))
        return;
    const uint8_t* map = memorySource->GetRunLengthAlpha();
    if (map == nullptr)
        return;

    const uint32_t green = target.mMask[1];
    const bool is16 = target.mBitCount == 16;
    if (color == Color::White) {
        if (!is16)
            DrawMirroredAlphaRuns<uint32_t>(true, target, rows, map, White32{});
        else if (green == 0x07E0u)
            DrawMirroredAlphaRuns<uint16_t>(true, target, rows, map, White565{});
        else if (green == 0x03E0u)
            DrawMirroredAlphaRuns<uint16_t>(true, target, rows, map, White555{});
        else
            DrawMirroredAlphaRuns<uint16_t>(
                true, target, rows, map,
                WhiteMasks16{{target.mMask[0], target.mMask[1], target.mMask[2]}});
        return;
    }

    const ColourWeights weights(color);
    // Opaque runs are copied (scaled) only under an opaque colour; otherwise they blend too.
    const bool opaqueRuns = ColourChannel(color.mAlpha) == 255;
    const uint32_t f = weights.mFactor[0];
    const ColourMasks masks{weights.mDestWeight,
                            {target.mMask[0], target.mMask[1], target.mMask[2]},
                            {weights.mFactor[0], weights.mFactor[1], weights.mFactor[2]}};
    if (is16) {
        if (weights.mGrey && green == 0x07E0u)
            DrawMirroredAlphaRuns<uint16_t>(opaqueRuns, target, rows, map,
                                            Grey565{weights.mDestWeight, f >> 3});
        else if (weights.mGrey && green == 0x03E0u)
            DrawMirroredAlphaRuns<uint16_t>(opaqueRuns, target, rows, map,
                                            Grey555{weights.mDestWeight, f >> 3});
        else
            DrawMirroredAlphaRuns<uint16_t>(opaqueRuns, target, rows, map, masks);
    } else if (weights.mGrey) {
        DrawMirroredAlphaRuns<uint32_t>(opaqueRuns, target, rows, map,
                                        Grey32{weights.mDestWeight, f});
    } else {
        DrawMirroredAlphaRuns<uint32_t>(opaqueRuns, target, rows, map, masks);
    }
}

void DDImage::SurfaceBlitMirroredAdditive(Image* source, int x, int y, const Rect& sourceRect,
                                          const Color& color)
{
    if (source == nullptr)
        return;
    source->mUsedAsSource = true;
    if (mSkipSoftware)
        return;
    auto* memorySource = dynamic_cast<MemoryImage*>(source);
    if (memorySource == nullptr || mDisplay == nullptr ||
        !LiesInside(sourceRect, source->mWidth, source->mHeight))
        return;

    SurfaceLocks locks(*this);
    NativeRows rows;
    if (!locks.Lock() || !ReadNativeRows(*memorySource, mDisplay, rows))
        return;
    memorySource->AnalyseBits();
    MirrorTarget target;
    Channels channels{};
    if (!locks.Lock() || !ReadMirrorTarget(*this, x, y, sourceRect, target) ||
        !ReadChannels(target, *mDisplay, channels))
        return;
    const uint8_t* map = memorySource->GetRunLengthAdditive(mDisplay);
    if (map == nullptr)
        return;

    const bool white = color == Color::White;
    const uint32_t ca = ColourChannel(color.mAlpha);
    const uint32_t factor[3] = {ColourChannel(color.mRed) * ca / 255,
                                ColourChannel(color.mGreen) * ca / 255,
                                ColourChannel(color.mBlue) * ca / 255};
    rows.Visit(target, [&](auto rowAt) {
        const auto draw = [&](const auto& op) {
            if (target.mBitCount == 16)
                MirroredColourRuns<uint16_t>(target, rowAt, map, rows.mStride, op);
            else
                MirroredColourRuns<uint32_t>(target, rowAt, map, rows.mStride, op);
        };
        if (white)
            draw(AddTables<true>{channels, {}});
        else
            draw(AddTables<false>{channels, {factor[0], factor[1], factor[2]}});
    });
}

} // namespace Zest
