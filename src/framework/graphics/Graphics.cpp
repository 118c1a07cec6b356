/*
 * Draws onto a destination image through a state of translation, clip rectangle, colour, draw
 * mode, scale and font. Each call adds the translation to its coordinates, clips against the clip
 * rectangle where it does so itself, and hands the result to one of the destination image's fill,
 * line or blit methods. PushState and PopState save and restore that state on a stack. Sums of
 * positions and sizes are done in 64 bits and clamped back with Sat, so extreme rectangles end up
 * clipped instead of wrapped. The nine-part box builds on DrawImage, using copies of the context
 * with narrower clips to cut its tiles.
 */
#include "framework/graphics/Graphics.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "framework/display/DDImage.h"
#include "framework/display/Image.h"
#include "framework/graphics/IntConversion.h"
#include "framework/text/Font.h"

namespace Zest {

namespace {

// Integer sums clamped to 32 bits, so absurd sizes stay clipped instead of wrapping.
int Sat(std::int64_t value)
{
    // For example, 2^31 + 5 comes back as INT_MAX, and anything below INT_MIN comes back as
    // INT_MIN.
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// A source rectangle that lies inside the image. Negative positions and sizes are refused too:
// they would read before the pixels.
bool SourceInside(const Image& image, const Rect& source)
{
    // The far edges are summed in 64 bits so that a position near INT_MAX plus its size cannot
    // overflow. A zero width or height passes.
    return source.mX >= 0 && source.mY >= 0 && source.mWidth >= 0 && source.mHeight >= 0 &&
           std::int64_t(source.mX) + source.mWidth <= image.mWidth &&
           std::int64_t(source.mY) + source.mHeight <= image.mHeight;
}

Rect WholeImage(const Image& image)
{
    return Rect(0, 0, image.mWidth, image.mHeight);
}

// One axis of the line clip: orders the ends along a, then cuts the line to low <= a < high,
// moving b along it. False when the line lies wholly outside.
bool ClipLineAxis(double& a1, double& b1, double& a2, double& b2, double low, double high)
{
    // After the swap, a1 <= a2 always holds, so each cut below moves only one end.
    if (a1 > a2) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    if (a1 < low) {
        if (a2 < low) return false;
        // a2 >= low here, so a2 > a1 and the division cannot be by zero; b moves by the slope
        // times the distance cut off.
        b1 += (b2 - b1) / (a2 - a1) * (low - a1);
        a1 = low;
    }
    if (a2 >= high) {
        if (a1 >= high) return false;
        // high is exclusive, so the end lands on high - 1. Example with low 0, high 100: a from
        // -10 to 110 and b from 0 to 120 becomes a 0..99 and b 10..109.
        b2 += (b2 - b1) / (a2 - a1) * ((high - 1) - a2);
        a2 = high - 1;
    }
    return true;
}

} // namespace

// ---- Construction and state ---------------------------------------------------------------

Graphics::Graphics(Image* image)
{
    // A null image is replaced by gEmptyImage, so mDestImage is never null for the later calls.
    // The clip starts as the whole destination.
    mDestImage = image ? image : &gEmptyImage;
    mClipRect = Rect(0, 0, mDestImage->mWidth, mDestImage->mHeight);
    // Cached once here; DrawImageTransformed asks ComputeIs3D again instead of reading this.
    mIs3D = ComputeIs3D();
}

// Only the GraphicsState part is copied.
Graphics::Graphics(const Graphics& other) : GraphicsState(other)
{
}

Graphics::~Graphics() = default;

Graphics* Graphics::Clone() const
{
    return new Graphics(*this);
}

void Graphics::PushState()
{
    // Saves a copy of the state slice alone, which PopState later copies back.
    mStateStack.push_back(static_cast<const GraphicsState&>(*this));
}

void Graphics::PopState()
{
    // Popping an empty stack leaves the state as it is.
    if (mStateStack.empty()) return;
    CopyFrom(mStateStack.back());
    mStateStack.pop_back();
}

bool Graphics::ComputeIs3D() const
{
    // Only the screen image of a display running 3D draws on the card.
    const auto* image = dynamic_cast<const DDImage*>(mDestImage);
    return image != nullptr && image->Is3DScreenImage();
}

void Graphics::Translate(int dx, int dy)
{
    // Kept as floats; each drawing call adds them to its coordinates and then truncates with
    // TruncToInt.
    mTransX += float(dx);
    mTransY += float(dy);
}

void Graphics::ClipRect(int x, int y, int width, int height)
{
    // The position is translated but the size is not. Intersecting with the current clip means a
    // clip can only shrink; the only way to widen it again is PopState.
    mClipRect = mClipRect.Intersection(Rect(TruncToInt(float(x) + mTransX), TruncToInt(float(y) + mTransY), width, height));
}

void Graphics::ClipRect(const Rect& rect)
{
    ClipRect(rect.mX, rect.mY, rect.mWidth, rect.mHeight);
}

// ---- Rectangles, lines, text --------------------------------------------------------------

void Graphics::FillRect(int x, int y, int width, int height)
{
    // A fully transparent colour draws nothing. The image receives the rectangle already clipped.
    if (mColor.mAlpha == 0) return;
    const Rect rect(TruncToInt(float(x) + mTransX), TruncToInt(float(y) + mTransY), width, height);
    mDestImage->FillRect(rect.Intersection(mClipRect), mColor, mDrawMode);
}

void Graphics::FillRect(const Rect& rect)
{
    FillRect(rect.mX, rect.mY, rect.mWidth, rect.mHeight);
}

void Graphics::DrawRect(int x, int y, int width, int height)
{
    if (mColor.mAlpha == 0) return;
    // Held in 64 bits so that px + width + 1 below cannot overflow.
    const std::int64_t px = TruncToInt(float(x) + mTransX);
    const std::int64_t py = TruncToInt(float(y) + mTransY);
    // The image's outline covers width + 1 by height + 1 pixels and is not clipped, so it is used
    // only when all of that lies inside the clip; a negative size would reach outside it.
    const bool inside = width >= 0 && height >= 0 && px >= mClipRect.mX && py >= mClipRect.mY &&
                        px + width + 1 <= std::int64_t(mClipRect.mX) + mClipRect.mWidth &&
                        py + height + 1 <= std::int64_t(mClipRect.mY) + mClipRect.mHeight;
    if (inside) {
        mDestImage->DrawRect(Rect(int(px), int(py), width, height), mColor, mDrawMode);
        return;
    }
    // Four clipped fills that share no pixel, so a translucent corner is not blended twice.
    const int across = Sat(std::int64_t(width) + 1);
    const int down = Sat(std::int64_t(height) - 1);
    FillRect(x, y, across, 1);
    FillRect(x, Sat(std::int64_t(y) + height), across, 1);
    FillRect(x, Sat(std::int64_t(y) + 1), 1, down);
    FillRect(Sat(std::int64_t(x) + width), Sat(std::int64_t(y) + 1), 1, down);
}

void Graphics::DrawRect(const Rect& rect)
{
    DrawRect(rect.mX, rect.mY, rect.mWidth, rect.mHeight);
}

void Graphics::DrawLine(int x1, int y1, int x2, int y2)
{
    // The ends are taken in double so that the clip's interpolation keeps fractional positions.
    double fx1 = double(x1) + double(mTransX);
    double fy1 = double(y1) + double(mTransY);
    double fx2 = double(x2) + double(mTransX);
    double fy2 = double(y2) + double(mTransY);
    if (DrawLineClip(fx1, fy1, fx2, fy2)) mDestImage->DrawLine(fx1, fy1, fx2, fy2, mColor, mDrawMode);
}

bool Graphics::DrawLineClip(double& x1, double& y1, double& x2, double& y2) const
{
    const double left = mClipRect.mX;
    const double top = mClipRect.mY;
    // right and bottom are exclusive edges, matching the high bound of ClipLineAxis.
    const double right = double(mClipRect.mX) + double(mClipRect.mWidth);
    const double bottom = double(mClipRect.mY) + double(mClipRect.mHeight);

    // The x axis is clipped first and moves y; the y pass then moves x, and it may reorder the
    // ends again.
    return ClipLineAxis(x1, y1, x2, y2, left, right) && ClipLineAxis(y1, x1, y2, x2, top, bottom);
}

void Graphics::DrawString(const std::u16string& text, int x, int y)
{
    // Without a font nothing is drawn. The font receives this context and the clip rectangle.
    if (mFont) mFont->DrawString(this, x, y, text, mColor, mClipRect);
}

// ---- Images -------------------------------------------------------------------------------

void Graphics::DrawImage(Image* image, int x, int y)
{
    if (!image) return;
    // When a scale is set, the whole image goes through the source-rectangle overload, which
    // handles scaling.
    if (mScaleX != 1.0f || mScaleY != 1.0f) {
        DrawImage(image, x, y, WholeImage(*image));
        return;
    }
    const int px = TruncToInt(float(x) + mTransX);
    const int py = TruncToInt(float(y) + mTransY);
    const Rect dest = Rect(px, py, image->mWidth, image->mHeight).Intersection(mClipRect);
    if (dest.mWidth < 1 || dest.mHeight < 1) return;
    // The source is offset by what the clip cut from the left and top. Example: px = -5 with the
    // clip at x 0 gives dest.mX 0 and a source x of 5.
    const Rect source(Sat(std::int64_t(dest.mX) - px), Sat(std::int64_t(dest.mY) - py), dest.mWidth,
                      dest.mHeight);
    mDestImage->BlitImage(image, dest.mX, dest.mY, source, ImageColor(), mDrawMode);
}

void Graphics::DrawImage(Image* image, int x, int y, const Rect& sourceRect)
{
    if (!image || !SourceInside(*image, sourceRect)) return;
    const int px = TruncToInt(float(x) + mTransX);
    const int py = TruncToInt(float(y) + mTransY);

    // The position is scaled about mScaleOrig. Example: origin 100, px 110, scale 2 gives dx =
    // floor(10 * 2) = 20, so the destination x is 120. The size is rounded up.
    if (mScaleX != 1.0f || mScaleY != 1.0f) {
        // Scaled about the origin; the stretch operation clips.
        const float height = std::ceil(float(sourceRect.mHeight) * mScaleY);
        const float width = std::ceil(float(sourceRect.mWidth) * mScaleX);
        const float dy = std::floor((float(py) - mScaleOrigY) * mScaleY);
        const float dx = std::floor((float(px) - mScaleOrigX) * mScaleX);
        const Rect dest(TruncToInt(dx + mScaleOrigX), TruncToInt(dy + mScaleOrigY), TruncToInt(width), TruncToInt(height));
        mDestImage->BlitImageStretched(image, dest, sourceRect, mClipRect, ImageColor(), mDrawMode,
                                       mNearestStretch);
        return;
    }

    const Rect dest = Rect(px, py, sourceRect.mWidth, sourceRect.mHeight).Intersection(mClipRect);
    // Nothing is drawn if the clip leaves no pixels.
    if (dest.mWidth <= 0 || dest.mHeight <= 0) return;
    // The source moves by what the clip cut away at the left and top.
    const Rect source(Sat(std::int64_t(sourceRect.mX) + dest.mX - px),
                      Sat(std::int64_t(sourceRect.mY) + dest.mY - py), dest.mWidth, dest.mHeight);
    mDestImage->BlitImage(image, dest.mX, dest.mY, source, ImageColor(), mDrawMode);
}

void Graphics::DrawImageF(Image* image, float x, float y)
{
    if (!image) return;
    DrawImageF(image, x, y, WholeImage(*image));
}

void Graphics::DrawImageF(Image* image, float x, float y, const Rect& sourceRect)
{
    if (!image) return;
    // No clipping and no source check happen here; the image receives the clip rectangle along
    // with the fractional, translated position.
    mDestImage->BlitImageF(image, x + mTransX, y + mTransY, sourceRect, mClipRect, ImageColor(), mDrawMode);
}

void Graphics::DrawImageScaled(Image* image, int x, int y, int width, int height)
{
    if (!image) return;
    DrawImageScaled(image, Rect(x, y, width, height), WholeImage(*image));
}

void Graphics::DrawImageScaled(Image* image, const Rect& destRect, const Rect& sourceRect)
{
    if (!image) return;
    // Only the position is translated and the context's scale is not applied. The stretch
    // operation receives the clip.
    const Rect dest(TruncToInt(float(destRect.mX) + mTransX), TruncToInt(float(destRect.mY) + mTransY), destRect.mWidth,
                    destRect.mHeight);
    mDestImage->BlitImageStretched(image, dest, sourceRect, mClipRect, ImageColor(), mDrawMode,
                                   mNearestStretch);
}

void Graphics::DrawImageMirror(Image* image, int x, int y, const Rect& sourceRect, bool mirror)
{
    if (!mirror) {
        DrawImage(image, x, y, sourceRect);
        return;
    }
    if (!image || !SourceInside(*image, sourceRect)) return;
    const int px = TruncToInt(float(x) + mTransX);
    const int py = TruncToInt(float(y) + mTransY);
    const Rect dest = Rect(px, py, sourceRect.mWidth, sourceRect.mHeight).Intersection(mClipRect);
    if (dest.mWidth < 1 || dest.mHeight < 1) return;
    // Cutting the destination's right edge cuts the source's left one.
    const Rect source(
        Sat(std::int64_t(sourceRect.mX) + sourceRect.mWidth + px - dest.mX - dest.mWidth),
        Sat(std::int64_t(sourceRect.mY) + dest.mY - py), dest.mWidth, dest.mHeight);
    mDestImage->BlitImageMirrored(image, dest.mX, dest.mY, source, ImageColor(), mDrawMode);
}

void Graphics::DrawImageMirrorScaled(Image* image, const Rect& destRect, const Rect& sourceRect, bool mirror)
{
    if (!mirror) {
        DrawImageScaled(image, destRect, sourceRect);
        return;
    }
    if (!image) return;
    const Rect dest(TruncToInt(float(destRect.mX) + mTransX), TruncToInt(float(destRect.mY) + mTransY), destRect.mWidth,
                    destRect.mHeight);
    mDestImage->BlitImageStretchedMirrored(image, dest, sourceRect, mClipRect, ImageColor(), mDrawMode,
                                           mNearestStretch);
}

void Graphics::DrawImageRotatedF(Image* image, float x, float y, double angle, float centerX, float centerY)
{
    if (!image) return;
    DrawImageRotatedF(image, x, y, angle, centerX, centerY, WholeImage(*image));
}

void Graphics::DrawImageRotatedF(Image* image, float x, float y, double angle, float centerX, float centerY,
                                 const Rect& sourceRect)
{
    if (!image) return;
    mDestImage->BlitImageRotated(image, x + mTransX, y + mTransY, sourceRect, mClipRect, ImageColor(),
                                 mDrawMode, angle, centerX, centerY);
}

void Graphics::DrawImageRotated(Image* image, int x, int y, double angle, int centerX, int centerY)
{
    DrawImageRotatedF(image, float(x), float(y), angle, float(centerX), float(centerY));
}

void Graphics::DrawImageRotated(Image* image, int x, int y, double angle, int centerX, int centerY,
                                const Rect& sourceRect)
{
    DrawImageRotatedF(image, float(x), float(y), angle, float(centerX), float(centerY), sourceRect);
}

void Graphics::DrawImageRotatedAboutCenter(Image* image, int x, int y, double angle)
{
    if (!image) return;
    DrawImageRotatedAboutCenter(image, x, y, angle, WholeImage(*image));
}

void Graphics::DrawImageRotatedAboutCenter(Image* image, int x, int y, double angle, const Rect& sourceRect)
{
    // The centre is half the source size in integers, so a width of 7 turns about x 3.
    DrawImageRotatedF(image, float(x), float(y), angle, float(sourceRect.mWidth / 2),
                      float(sourceRect.mHeight / 2), sourceRect);
}

void Graphics::DrawImageMatrix(Image* image, const Matrix3& matrix, const Rect& sourceRect, float x, float y)
{
    if (!image) return;
    mDestImage->BlitImageMatrix(image, x + mTransX, y + mTransY, matrix, mClipRect, ImageColor(), mDrawMode,
                                sourceRect, mSmoothTransforms);
}

void Graphics::DrawTrianglesTex(Image* image, const TriVertex* triangles, int count)
{
    // A missing image, a null triangle array or a count of zero or less draws nothing.
    if (!image || !triangles || count <= 0) return;
    // The translation is passed along for the image to apply instead of being added to the
    // vertices here.
    mDestImage->BlitTrianglesTextured(image, triangles, count, mClipRect, ImageColor(), mDrawMode, mTransX,
                                      mTransY, mSmoothTransforms);
}

void Graphics::DrawImageTransformed(Image* image, const Transform2D& transform, const Rect& sourceRect,
                                    float x, float y)
{
    DrawImageTransformed(image, transform, sourceRect, x, y, false);
}

void Graphics::DrawImageTransformed(Image* image, const Transform2D& transform, const Rect& sourceRect,
                                    float x, float y, bool subPixel)
{
    if (!image) return;
    const Transform2D& t = transform;
    // Complex transforms, and sub-pixel drawing onto a 3D screen image, take the general matrix
    // path. Every other case maps to a cheaper blit below.
    if (t.mComplex || (subPixel && ComputeIs3D())) {
        DrawImageMatrix(image, t.GetMatrix(), sourceRect, x, y);
        return;
    }
    const float halfWidth = float(sourceRect.mWidth) * 0.5f;
    const float halfHeight = float(sourceRect.mHeight) * 0.5f;

    if (t.mHasRotation) {
        // The centre is measured from the image's top-left corner, where the first translation
        // moves the pivot away from the image's middle.
        const float centerX = halfWidth - t.mFirstTransX;
        const float centerY = halfHeight - t.mFirstTransY;
        // The + 0.5 makes the TruncToInt in the integer branch round non-negative positions to the
        // nearest pixel.
        const float px = x + t.mLastTransX - centerX + 0.5f;
        const float py = y + t.mLastTransY - centerY + 0.5f;
        if (subPixel)
            DrawImageRotatedF(image, px, py, t.mAngle, centerX, centerY, sourceRect);
        else
            DrawImageRotated(image, TruncToInt(px), TruncToInt(py), t.mAngle, TruncToInt(centerX), TruncToInt(centerY), sourceRect);
        return;
    }

    if (t.mHasScale) {
        // A plain horizontal flip becomes a mirrored blit at the unscaled size, centred the same
        // way as the unscaled case at the end.
        if (t.mScaleX == -1.0f && t.mScaleY == 1.0f) {
            DrawImageMirror(image, TruncToInt(x + t.mFirstTransX + t.mLastTransX - halfWidth + 0.5f),
                            TruncToInt(y + t.mFirstTransY + t.mLastTransY - halfHeight + 0.5f), sourceRect, true);
            return;
        }
        const bool mirror = t.mScaleX == -1.0f;
        // The width comes from the scale's magnitude, while the mirror flag depends only on
        // whether mScaleX equals -1.
        const float scaledHalfWidth = halfWidth * std::fabs(t.mScaleX);
        const float scaledHalfHeight = halfHeight * t.mScaleY;
        const Rect dest(TruncToInt(x + t.mLastTransX - scaledHalfWidth), TruncToInt(y + t.mLastTransY - scaledHalfHeight),
                        TruncToInt(scaledHalfWidth * 2.0f), TruncToInt(scaledHalfHeight * 2.0f));
        DrawImageMirrorScaled(image, dest, sourceRect, mirror);
        return;
    }

    // Translation only: the image is centred on the position, and + 0.5 rounds non-negative values
    // before truncation.
    const float px = x + t.mFirstTransX + t.mLastTransX - halfWidth + 0.5f;
    const float py = y + t.mFirstTransY + t.mLastTransY - halfHeight + 0.5f;
    if (subPixel)
        DrawImageF(image, px, py, sourceRect);
    else
        DrawImage(image, TruncToInt(px), TruncToInt(py), sourceRect);
}

// ---- Nine-part box ------------------------------------------------------------------------

void Graphics::DrawImageBox(const Rect& destRect, Image* image)
{
    if (!image) return;
    DrawImageBox(WholeImage(*image), destRect, image);
}

void Graphics::DrawImageBox(const Rect& sourceRect, const Rect& destRect, Image* image)
{
    // An empty source draws nothing, which keeps mw and mh positive for the divisions below.
    if (!image || sourceRect.mWidth <= 0 || sourceRect.mHeight <= 0) return;
    const std::int64_t sx = sourceRect.mX, sy = sourceRect.mY;
    const std::int64_t dx = destRect.mX, dy = destRect.mY;
    const std::int64_t dw = destRect.mWidth, dh = destRect.mHeight;
    // Each corner is a third of the source and the middle takes the remainder. Example: a 10-wide
    // source gives cw 3 and mw 4.
    const int cw = sourceRect.mWidth / 3;
    const int ch = sourceRect.mHeight / 3;
    const int mw = sourceRect.mWidth - 2 * cw;   // never 0 for a non-empty source
    const int mh = sourceRect.mHeight - 2 * ch;
    const std::int64_t innerWidth = dw - 2 * cw;
    const std::int64_t innerHeight = dh - 2 * ch;
    const std::int64_t right = dx + dw - cw;    // left edge of the right column
    const std::int64_t bottom = dy + dh - ch;   // top edge of the bottom row
    // This is a ceiling division. Example: a destination 20 wide with cw 3 leaves innerWidth 14,
    // so (14 + 3) / 4 = 4 tiles covering 16 pixels, with the overhang cut by the clip. An inner
    // size of zero or less gives no tiles.
    const std::int64_t columns = (innerWidth + mw - 1) / mw;
    const std::int64_t rows = (innerHeight + mh - 1) / mh;

    // The 64-bit positions are clamped only at the point of drawing, so the arithmetic above
    // cannot overflow.
    auto draw = [image](Graphics& g, std::int64_t x, std::int64_t y, std::int64_t srcX, std::int64_t srcY, int w,
                        int h) { g.DrawImage(image, Sat(x), Sat(y), Rect(Sat(srcX), Sat(srcY), w, h)); };

    draw(*this, dx, dy, sx, sy, cw, ch);
    draw(*this, right, dy, sx + cw + mw, sy, cw, ch);
    draw(*this, dx, bottom, sx, sy + ch + mh, cw, ch);
    draw(*this, right, bottom, sx + cw + mw, sy + ch + mh, cw, ch);

    {
        // The copy's clip is the inner strip, also intersected with this context's clip, so the
        // last repeated tile is cut at the corner columns. ClipRect adds the translation, matching
        // the translation DrawImage adds.
        Graphics edges(*this);
        edges.ClipRect(Sat(dx + cw), Sat(dy), Sat(innerWidth), Sat(dh));
        for (std::int64_t i = 0; i < columns; ++i) {
            draw(edges, dx + cw + i * mw, dy, sx + cw, sy, mw, ch);
            draw(edges, dx + cw + i * mw, bottom, sx + cw, sy + ch + mh, mw, ch);
        }
    }
    {
        Graphics edges(*this);
        // The same for the left and right edges, tiled down the inner height between the corner
        // rows.
        edges.ClipRect(Sat(dx), Sat(dy + ch), Sat(dw), Sat(innerHeight));
        for (std::int64_t j = 0; j < rows; ++j) {
            draw(edges, dx, dy + ch + j * mh, sx, sy + ch, cw, mh);
            draw(edges, right, dy + ch + j * mh, sx + cw + mw, sy + ch, cw, mh);
        }
    }
    {
        Graphics centre(*this);
        // The centre is tiled in both directions and clipped to the inner rectangle. The copies go
        // away at the end of each block, leaving this context's clip untouched.
        centre.ClipRect(Sat(dx + cw), Sat(dy + ch), Sat(innerWidth), Sat(innerHeight));
        for (std::int64_t j = 0; j < rows; ++j)
            for (std::int64_t i = 0; i < columns; ++i)
                draw(centre, dx + cw + i * mw, dy + ch + j * mh, sx + cw, sy + ch, mw, mh);
    }
}

} // namespace Zest
