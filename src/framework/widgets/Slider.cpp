/*
 * Implements a slider whose value from 0 to 1 places a thumb image along a track image. The
 * thumb's edge is the value times the length left over by the thumb. Draw splits the track image
 * into three equal cells: a start end, a middle cell repeated under a clip, and a far end. A press
 * on the thumb starts a drag that keeps the grip offset and reports each change, a press elsewhere
 * jumps the value without reporting, and the release always reports the final value.
 */
#include "framework/widgets/Slider.h"

#include <algorithm>
#include <memory>

#include "framework/app/ZestAppBase.h"
#include "framework/display/Image.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/IntConversion.h"

namespace Zest {

Slider::Slider(Image* trackImage, Image* thumbImage, int id, SliderListener* listener)
    : mListener(listener), mId(id), mTrackImage(trackImage), mThumbImage(thumbImage)
{
    // The track's ends and the thumb let the background through.
    mTranslucent = true;
}

int Slider::ThumbWidth() const
{
    // A missing thumb image measures 0, so the whole length becomes travel.
    return mThumbImage != nullptr ? mThumbImage->mWidth : 0;
}

int Slider::ThumbHeight() const
{
    return mThumbImage != nullptr ? mThumbImage->mHeight : 0;
}

int Slider::ThumbPosition() const
{
    // Width 200, thumb 20 and value 0.5 put the thumb's left edge at 90.
    return mHorizontal ? TruncToInt(double(mWidth - ThumbWidth()) * mValue)
                       : TruncToInt(double(mHeight - ThumbHeight()) * mValue);
}

bool Slider::OnThumb(int x, int y) const
{
    const int at = mHorizontal ? x : y;
    const int position = ThumbPosition();
    return at >= position && at < position + (mHorizontal ? ThumbWidth() : ThumbHeight());
}

void Slider::SetValue(double value)
{
    // NaN is the only value unequal to itself; it is ignored and the old value kept.
    if (!(value == value))
        return;
    mValue = std::clamp(value, 0.0, 1.0);
    MarkDirty();
}

void Slider::Draw(Graphics* g)
{
    if (mTrackImage != nullptr) {
        // The track image holds three equal cells, e.g. a 30-pixel-wide image gives 10-pixel
        // cells.
        const int cells = 3;
        if (mHorizontal) {
            const int cell = mTrackImage->mWidth / cells;
            const int cellHeight = mTrackImage->mHeight;
            const int top = (mHeight - cellHeight) / 2;
            g->DrawImage(mTrackImage, 0, top, Rect(0, 0, cell, cellHeight));
            if (cell > 0) {
                // The middle tiles are drawn through a clone clipped between the two ends, so the
                // last tile cannot cover the far end; the clone is released at the end of the
                // block.
                std::unique_ptr<Graphics> middle(g->Clone());
                middle->ClipRect(cell, top, mWidth - 2 * cell, cellHeight);
                // Width 100 with 10-pixel cells gives 89 / 10 = 8 tiles covering 10 to 90, exactly
                // the clipped span.
                const int tiles = (mWidth - cell - 1) / cell;
                for (int i = 0; i < tiles; ++i)
                    middle->DrawImage(mTrackImage, cell + i * cell, top, Rect(cell, 0, cell, cellHeight));
            }
            g->DrawImage(mTrackImage, mWidth - cell, top, Rect(2 * cell, 0, cell, cellHeight));
        } else {
            // The vertical track is drawn at x 0, not centred across the widget.
            const int cell = mTrackImage->mHeight / cells;
            const int cellWidth = mTrackImage->mWidth;
            g->DrawImage(mTrackImage, 0, 0, Rect(0, 0, cellWidth, cell));
            if (cell > 0) {
                std::unique_ptr<Graphics> middle(g->Clone());
                middle->ClipRect(0, cell, cellWidth, mHeight - 2 * cell);
                const int tiles = (mHeight - cell - 1) / cell;
                for (int i = 0; i < tiles; ++i)
                    middle->DrawImage(mTrackImage, 0, cell + i * cell, Rect(0, cell, cellWidth, cell));
            }
            g->DrawImage(mTrackImage, 0, mHeight - cell, Rect(0, 2 * cell, cellWidth, cell));
        }
    }
    if (mThumbImage != nullptr) {
        // The thumb is centred across the slider's other axis.
        if (mHorizontal)
            g->DrawImage(mThumbImage, ThumbPosition(), (mHeight - ThumbHeight()) / 2);
        else
            g->DrawImage(mThumbImage, (mWidth - ThumbWidth()) / 2, ThumbPosition());
    }
}

void Slider::OnMouseMove(int x, int y)
{
    SetCursorKind(OnThumb(x, y) ? ZestAppBase::CURSOR_DRAGGING : ZestAppBase::CURSOR_ARROW);
}

void Slider::OnMouseLeave()
{
    // During a drag the dragging cursor stays even when the pointer leaves.
    if (!mDragging)
        SetCursorKind(ZestAppBase::CURSOR_ARROW);
}

void Slider::OnMouseDownCode(int x, int y, int)
{
    // The grip offset keeps the thumb from jumping so that its edge lands under the pointer.
    if (OnThumb(x, y)) {
        SetCursorKind(ZestAppBase::CURSOR_DRAGGING);
        if (mHorizontal) {
            mRelX = x - ThumbPosition();
            mRelY = y - (mHeight - ThumbHeight()) / 2;
        } else {
            mRelX = x - (mWidth - ThumbWidth()) / 2;
            mRelY = y - ThumbPosition();
        }
        mDragging = true;
    } else if (mHorizontal ? mWidth > 0 : mHeight > 0) {
        // Reported on release.
        SetValue(mHorizontal ? double(x) / mWidth : double(y) / mHeight);
    }
}

void Slider::OnMouseDrag(int x, int y)
{
    if (!mDragging)
        return;
    // A thumb as long as the slider has nowhere to go (and would divide by 0).
    const int travel = mHorizontal ? mWidth - ThumbWidth() : mHeight - ThumbHeight();
    if (travel <= 0)
        return;
    // Pointer minus grip is where the thumb's edge should go; e.g. grip 5, x 95 and travel 180
    // give 0.5.
    const double offset = mHorizontal ? x - mRelX : y - mRelY;
    const double value = std::clamp(offset / travel, 0.0, 1.0);
    // An unchanged value is not reported again while dragging.
    if (value == mValue)
        return;
    mValue = value;
    mListener->OnSliderChanged(mId, mValue);
    MarkDirty();
}

void Slider::OnMouseUpAt(int, int)
{
    mDragging = false;
    SetCursorKind(ZestAppBase::CURSOR_ARROW);
    // Reported even when unchanged, which also delivers a value set by a track click.
    mListener->OnSliderChanged(mId, mValue);
}

} // namespace Zest
