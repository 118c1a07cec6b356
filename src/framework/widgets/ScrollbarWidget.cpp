/*
 * Implements a scroll bar whose value runs from 0 to maximum minus page size. Every change of
 * maximum, page size or value passes through ClampValue, which also enables or disables the bar
 * and both arrows and, with hide-when-full, shows or hides them. The thumb's size and offset are
 * derived from value, maximum and page size over the track, which is the bar's length less two
 * arrow widths. Track presses page by the page size and set mUpdateMode, which Update repeats
 * while the button is held; thumb presses record a start offset that drags map back to a value
 * through SetThumbOffset. The arrows report through ButtonListener and step by 1, and every value
 * change reaches the listener through OnScrolled.
 */
#include "framework/widgets/ScrollbarWidget.h"

#include <algorithm>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/IntConversion.h"
#include "framework/widgets/ScrollbuttonWidget.h"

namespace Zest {

namespace {

// GetThumbSize raises any smaller computed size to this many pixels.
constexpr int kMinThumbSize = 8;
// Updates from a press to the first repeat, and the count a repeat starts again from.
constexpr int kRepeatDelay = 25;
// After a track repeat the counter restarts at 20, so later pages come every 5 updates instead of
// 25.
constexpr int kTrackRepeatRestart = 20;
// Arrows restart at 24, so after the first 25 held updates they step once on every update.
constexpr int kArrowRepeatRestart = 24;

} // namespace

// The arrows get ids 0 and 1 and this bar as their listener; id 1 steps forward in OnButtonPressed
// and OnButtonHeld.
ScrollbarWidget::ScrollbarWidget(int id, ScrollListener* listener)
    : mUpButton(new ScrollbuttonWidget(0, this)), mDownButton(new ScrollbuttonWidget(1, this)),
      mId(id), mScrollListener(listener)
{
    mDisabled = true;
    mUpButton->SetDisabled(true);
    mDownButton->SetDisabled(true);
    AddWidget(mUpButton);
    AddWidget(mDownButton);
}

ScrollbarWidget::~ScrollbarWidget()
{
    // A tree removed with deletion has deleted the arrows already as this bar's children; only
    // those still attached are this bar's to delete.
    for (ScrollbuttonWidget* button : {mUpButton, mDownButton}) {
        if (!HasWidget(button))
            continue;
        RemoveWidget(button);
        delete button;
    }
}

// Turning this on hides at once; later ClampValue calls show the bar again once there is something
// to scroll. Turning it off leaves the current visibility as it is.
void ScrollbarWidget::SetHideWhenFull(bool hideWhenFull)
{
    mInvisIfNoScroll = hideWhenFull;
    if (hideWhenFull) {
        SetVisible(false);
        mUpButton->SetVisible(false);
        mDownButton->SetVisible(false);
    }
}

void ScrollbarWidget::SetMaximum(double maxValue)
{
    // A smaller maximum can leave the value past the new end; ClampValue pulls it back and reports
    // the move.
    mMaxValue = maxValue;
    ClampValue();
    MarkDirty();
}

void ScrollbarWidget::SetPageSize(double pageSize)
{
    mPageSize = pageSize;
    ClampValue();
    MarkDirty();
}

void ScrollbarWidget::SetValue(double value)
{
    mValue = value;
    ClampValue();
    mScrollListener->OnScrolled(mId, mValue);
    MarkDirty();
}

void ScrollbarWidget::SetHorizontal(bool horizontal)
{
    mHorizontal = horizontal;
    mUpButton->mHorizontal = horizontal;
    mDownButton->mHorizontal = horizontal;
}

// The arrows are squares as wide as the bar is thick, e.g. a vertical 16x200 bar gets arrows at y
// 0 and y 184, each 16x16.
void ScrollbarWidget::PlaceBar(int x, int y, int width, int height)
{
    Resize(x, y, width, height);
    if (mHorizontal) {
        mUpButton->Resize(0, 0, height, height);
        mDownButton->Resize(width - height, 0, height, height);
    } else {
        mUpButton->Resize(0, 0, width, width);
        mDownButton->Resize(0, height - width, width, width);
    }
}

bool ScrollbarWidget::IsAtEnd()
{
    // Allows one unit of slack, e.g. maximum 100, page 20, value 79.5 gives 0.5, which counts as
    // the end.
    return mMaxValue - mPageSize - mValue <= 1.0;
}

void ScrollbarWidget::ScrollToEnd()
{
    // Clamping first turns a negative end, where the page exceeds the maximum, into 0 before
    // SetValue reports it.
    mValue = mMaxValue - mPageSize;
    ClampValue();
    SetValue(mValue);
}

int ScrollbarWidget::GetTrackLength()
{
    // The up arrow's width stands for both arrows; PlaceBar makes it equal to the bar's thickness.
    return (mHorizontal ? mWidth : mHeight) - 2 * mUpButton->mWidth;
}

int ScrollbarWidget::GetThumbSize()
{
    // A new bar (maximum 0) has no thumb: the size would divide 0 by 0.
    if (mPageSize > mMaxValue || mMaxValue == 0.0)
        return 0;
    // Track 168, maximum 100, page 25 gives 42.5 truncated to 42; maximum 1000, page 10 gives 2,
    // raised to kMinThumbSize.
    const int size = TruncToInt(double(GetTrackLength()) / mMaxValue * mPageSize + 0.5);
    return std::max(kMinThumbSize, size);
}

int ScrollbarWidget::GetThumbOffset()
{
    // A thumb that fills the track cannot move: it stays at the start.
    if (mPageSize > mMaxValue || mMaxValue - mPageSize <= 0.0)
        return mUpButton->mWidth;
    const double travel = double(GetTrackLength() - GetThumbSize());
    // With track 168 and thumb 42 the travel is 126; value 37.5 of a 75-unit range gives 63, plus
    // the 16-pixel arrow is 79.
    return TruncToInt(travel * mValue / (mMaxValue - mPageSize) + 0.5) + mUpButton->mWidth;
}

void ScrollbarWidget::SetThumbOffset(int position)
{
    // No room to move: a thumb raised to its minimum size can fill a short track.
    const int travel = GetTrackLength() - GetThumbSize();
    if (travel <= 0)
        return;
    // Inverse of GetThumbOffset: position 79 with a 16-pixel arrow, travel 126 and range 75 gives
    // 75 * 63 / 126 = 37.5. Positions past either end are clamped by SetValue.
    SetValue((mMaxValue - mPageSize) * double(position - mUpButton->mWidth) / double(travel));
}

int ScrollbarWidget::LocateOnTrack(int x, int y)
{
    const int at = mHorizontal ? x : y;
    const int thumb = GetThumbOffset();
    if (at < thumb)
        return -1;
    if (at >= thumb + GetThumbSize())
        return 1;
    return 0;
}

void ScrollbarWidget::ClampValue()
{
    const double before = mValue;
    // The upper bound is applied before the floor of 0, so when the page exceeds the maximum the
    // value becomes 0.
    mValue = std::max(std::min(mValue, mMaxValue - mPageSize), 0.0);
    // Nothing to scroll once the page covers the whole maximum.
    const bool disabled = !(mPageSize < mMaxValue);
    SetDisabled(disabled);
    mUpButton->SetDisabled(disabled);
    mDownButton->SetDisabled(disabled);
    if (mInvisIfNoScroll) {
        SetVisible(!disabled);
        mUpButton->SetVisible(!disabled);
        mDownButton->SetVisible(!disabled);
    }
    // Reports only moves made by the clamp itself; SetValue reports on its own afterwards.
    if (mValue != before)
        mScrollListener->OnScrolled(mId, mValue);
}

// Raised bevel: light grey face, white inner top and left lines, black outer bottom and right
// edges, and grey inner bottom and right lines.
void ScrollbarWidget::DrawThumb(Graphics* g, int x, int y, int width, int height)
{
    const auto fill = [g](const Color& color, int fx, int fy, int fw, int fh) {
        g->SetColor(color);
        g->FillRect(fx, fy, fw, fh);
    };
    fill(Color(212, 212, 212), x, y, width, height);
    fill(Color(255, 255, 255), x + 1, y + 1, width - 2, 1);
    fill(Color(255, 255, 255), x + 1, y + 1, 1, height - 2);
    fill(Color(0, 0, 0), x, y + height - 1, width, 1);
    fill(Color(0, 0, 0), x + width - 1, y, 1, height);
    fill(Color(132, 132, 132), x + 1, y + height - 2, width - 2, 1);
    fill(Color(132, 132, 132), x + width - 2, y + 1, 1, height - 2);
}

// The track on each side of the thumb is painted dark while mUpdateMode shows that side held; a
// thumb size of 0 draws no thumb.
void ScrollbarWidget::Draw(Graphics* g)
{
    const int size = GetThumbSize();
    const int position = GetThumbOffset();
    const Color held(48, 48, 48);
    const Color track(232, 232, 232);
    if (mHorizontal) {
        g->SetColor(mUpdateMode == 1 ? held : track);
        g->FillRect(0, 0, position, mHeight);
        if (size > 0)
            DrawThumb(g, position, 0, size, mHeight);
        g->SetColor(mUpdateMode == 2 ? held : track);
        g->FillRect(position + size, 0, mWidth - position - size, mHeight);
    } else {
        g->SetColor(mUpdateMode == 1 ? held : track);
        g->FillRect(0, 0, mWidth, position);
        if (size > 0)
            DrawThumb(g, 0, position, mWidth, size);
        g->SetColor(mUpdateMode == 2 ? held : track);
        g->FillRect(0, position + size, mWidth, mHeight - position - size);
    }
}

void ScrollbarWidget::OnMouseButtonDown(int x, int y, int, int)
{
    if (mDisabled)
        return;
    // Track presses page once at once and restart the counter, so Update repeats only after
    // kRepeatDelay updates.
    switch (LocateOnTrack(x, y)) {
    case -1:
        SetValue(mValue - mPageSize);
        mUpdateMode = 1;
        mUpdateAcc = 0;
        break;
    case 1:
        SetValue(mValue + mPageSize);
        mUpdateMode = 2;
        mUpdateAcc = 0;
        break;
    default:
        mPressedOnThumb = true;
        mMouseDownThumbPos = GetThumbOffset();
        mMouseDownX = x;
        mMouseDownY = y;
        break;
    }
    // Update compares this point with the moving thumb to decide when paging stops.
    mLastMouseX = x;
    mLastMouseY = y;
}

void ScrollbarWidget::OnMouseDrag(int x, int y)
{
    // The thumb follows the pointer's movement since the press, along the bar's axis only.
    if (mPressedOnThumb)
        SetThumbOffset(mMouseDownThumbPos + (mHorizontal ? x - mMouseDownX : y - mMouseDownY));
    mLastMouseX = x;
    mLastMouseY = y;
}

void ScrollbarWidget::OnMouseButtonUp(int, int, int, int)
{
    // Releasing ends both track paging and thumb dragging.
    mUpdateMode = 0;
    mPressedOnThumb = false;
    MarkDirty();
}

void ScrollbarWidget::Update()
{
    Widget::Update();
    if (mUpdateMode == 0)
        return;
    // Side -1 pages back while the track before the thumb is held, 1 pages forward.
    const int side = mUpdateMode == 1 ? -1 : 1;
    // Paging stops once the thumb reaches or passes the pointer, so a held track press never pages
    // beyond the pointer.
    if (LocateOnTrack(mLastMouseX, mLastMouseY) != side) {
        // The thumb has passed the mouse.
        mUpdateMode = 0;
        MarkDirty();
        return;
    }
    if (++mUpdateAcc >= kRepeatDelay) {
        SetValue(mValue + side * mPageSize);
        mUpdateAcc = kTrackRepeatRestart;
    }
}

void ScrollbarWidget::OnButtonPressed(int id)
{
    // A fresh press restarts the hold counter that OnButtonHeld uses for repeats.
    mButtonAcc = 0;
    SetValue(mValue + (id == 1 ? 1.0 : -1.0));
}

void ScrollbarWidget::OnButtonHeld(int id)
{
    // The first repeat comes on the 25th held update and later ones on every update, since the
    // counter restarts at 24.
    if (++mButtonAcc >= kRepeatDelay) {
        SetValue(mValue + (id == 1 ? 1.0 : -1.0));
        mButtonAcc = kArrowRepeatRestart;
    }
}

} // namespace Zest
