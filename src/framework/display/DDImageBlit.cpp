// Plain and mirrored blits onto display images: the routing between memory and surface drawing,
// and the two mirrored surface routines, which walk the source's runs left to right while writing
// each destination row from its right end leftwards.
#include "framework/display/DDImage.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "framework/display/D3DInterface.h"
#include "framework/display/DDInterface.h"
#include "framework/display/SurfaceBlitRuns.h"

namespace Zest {

namespace {

using std::uint16_t;
using std::uint32_t;
using std::uint8_t;
using namespace blit_rows;
using namespace surface_runs;

bool LiesInside(const Rect& rect, std::int32_t width, std::int32_t height)
{
    return rect.mWidth >= 0 && rect.mHeight >= 0 && rect.mX >= 0 && rect.mY >= 0 &&
           std::int64_t(rect.mX) + rect.mWidth <= width &&
           std::int64_t(rect.mY) + rect.mHeight <= height;
}

// The locked destination and the mirrored rectangle's pixels that land inside it: source column
// mSourceX + i goes to destination column mRightX - i.
struct MirrorTarget : LockedPixels {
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
    int destWidth = 0;
    int destHeight = 0;
    if (!ReadLockedPixels(image, target, destWidth, destHeight))
        return false;
    const std::int64_t width = sourceRect.mWidth;
    // Destination column x + width - 1 - i must lie in 0 .. destWidth - 1.
    const std::int64_t first = std::max<std::int64_t>(0, x + width - destWidth);
    const std::int64_t end = std::min<std::int64_t>(width, x + width);
    const std::int64_t top = std::max<std::int64_t>(0, -std::int64_t(y));
    const std::int64_t bottom = std::min<std::int64_t>(sourceRect.mHeight, std::int64_t(destHeight) - y);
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

template <class Pixel, class Op>
void DrawMirroredAlphaRuns(bool opaqueRuns, const MirrorTarget& target, const SourceRows& rows,
                           const uint8_t* map, const Op& op)
{
    rows.Visit(target.mSourceX, target.mSourceY, [&](auto rowAt) {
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

// The surface's masks with the display's shifts and tables; false when a shift could not be used
// as a shift amount or a table is too short for the sums of the field.
bool ReadChannels(const MirrorTarget& target, const DDInterface& display,
                  ChannelTables& channels)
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

bool DDImage::SourceInside(const Image& source, const Rect& rect)
{
    return LiesInside(rect, source.mWidth, source.mHeight);
}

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
    if (Is3DScreenImage()) {
        // Everything reaches the drawing target through the source's textures, display images
        // too: the drawing surface is not what the 3D path presents, so no surface copy here.
        D3DInterface* d3d = Target3D();
        if (auto* image = dynamic_cast<MemoryImage*>(source); d3d != nullptr && image != nullptr)
            d3d->Blt(image, float(clipped.mX), float(clipped.mY), moved, color, drawMode, false);
        return;
    }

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
    // A rectangle reaching outside the source would select pieces outside its texture grid.
    if (!LiesInside(sourceRect, source->mWidth, source->mHeight))
        return;
    if (Is3DScreenImage()) {
        D3DInterface* d3d = Target3D();
        auto* image = dynamic_cast<MemoryImage*>(source);
        if (d3d == nullptr || image == nullptr)
            return;
        const RectD whole(x, y, sourceRect.mWidth, sourceRect.mHeight);
        const RectD shown = whole.Intersection(RectD(clip.mX, clip.mY, clip.mWidth, clip.mHeight));
        if (shown.mWidth == whole.mWidth && shown.mHeight == whole.mHeight)
            d3d->Blt(image, x, y, sourceRect, color, drawMode, true);
        else if (shown.mWidth != 0 && shown.mHeight != 0)
            d3d->BltF(image, x, y, sourceRect, clip, color, drawMode);
        return;
    }
    BlitImageRotated(source, x, y, sourceRect, clip, color, drawMode, 0.0, 0.0f, 0.0f);
}

MemoryImage DDImage::MirroredCopy(MemoryImage& source, const Rect& sourceRect)
{
    MemoryImage flipped(LiveApp());
    flipped.Create(sourceRect.mWidth, sourceRect.mHeight);
    const std::uint32_t* from = source.GetBits();
    std::uint32_t* to = flipped.GetBits();
    if (from == nullptr || to == nullptr)
        return flipped;
    const std::size_t width = std::size_t(sourceRect.mWidth);
    for (int row = 0; row < sourceRect.mHeight; ++row) {
        const std::uint32_t* in = from + std::size_t(sourceRect.mY + row) * std::size_t(source.mWidth) +
                                  std::size_t(sourceRect.mX);
        std::uint32_t* out = to + std::size_t(row) * width;
        for (std::size_t i = 0; i < width; ++i)
            out[i] = in[width - 1 - i];
    }
    flipped.BitsChanged();
    return flipped;
}

void DDImage::BlitImageMirrored(Image* source, int x, int y, const Rect& sourceRect,
                                const Color& color, int drawMode)
{
    AnalyseBits();
    if (Is3DScreenImage()) {
        D3DInterface* d3d = Target3D();
        auto* image = dynamic_cast<MemoryImage*>(source);
        if (d3d != nullptr && image != nullptr && SourceInside(*image, sourceRect)) {
            image->mUsedAsSource = true;
            d3d->BltMirror(image, float(x), float(y), sourceRect, color, drawMode, false);
        }
        return;
    }
    // Partial alpha never gets a surface: such a picture takes the mirrored source in memory.
    if (mHasAlpha) {
        auto* memorySource = dynamic_cast<MemoryImage*>(source);
        if (memorySource == nullptr || !SourceInside(*memorySource, sourceRect))
            return;
        memorySource->mUsedAsSource = true;
        MemoryImage flipped = MirroredCopy(*memorySource, sourceRect);
        MemoryImage::BlitImage(&flipped, x, y, Rect(0, 0, sourceRect.mWidth, sourceRect.mHeight),
                               color, drawMode);
        return;
    }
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
    SourceRows rows;
    if (!locks.Lock() || !ReadMirrorTarget(*this, x, y, sourceRect, target) ||
        !ReadNativeRows(*memorySource, mDisplay, rows))
        return;
    const uint8_t* map = memorySource->GetRunLengthAlpha();
    if (map == nullptr)
        return;

    DrawAlphaRunsFor<RunsWhite32, RunsWhite565, RunsWhite555>(
        color, target.mBitCount, target.mMask,
        [&]<class Pixel>(std::type_identity<Pixel>, bool opaqueRuns, const auto& op) {
            DrawMirroredAlphaRuns<Pixel>(opaqueRuns, target, rows, map, op);
        });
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
    SourceRows rows;
    if (!locks.Lock() || !ReadNativeRows(*memorySource, mDisplay, rows))
        return;
    memorySource->AnalyseBits();
    MirrorTarget target;
    ChannelTables channels{};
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
    rows.Visit(target.mSourceX, target.mSourceY, [&](auto rowAt) {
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
