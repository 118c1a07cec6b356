/*
 * Scrolling list of text lines, each with its own colour, a highlight under the mouse and a
 * selected line. Lists can be chained through mParentList and mChildList so that several lists act
 * as columns of one table. Adding, removing, colouring, selecting, sorting and highlighting are
 * applied to every list in the chain from its head, while each list keeps its own text. mPosition
 * is the first visible line (fractional) as set by the scrollbar, and mPageSize is how many lines
 * fit.
 */
#include "framework/widgets/ListWidget.h"

#include <algorithm>
#include <memory>
#include <numeric>

#include "framework/app/ZestAppBase.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/IntConversion.h"
#include "framework/text/Font.h"
#include "framework/widgets/WidgetManager.h"

namespace Zest {

namespace {

// Lines per wheel notch.
constexpr int kWheelStep = 5;

} // namespace

ListWidget::ListWidget(int id, Font* font, ListListener* listener)
    : mId(id), mFont(font), mListListener(listener),
      mItemHeight(font != nullptr ? font->GetHeight() : -1)
{
    // Six RGB rows, one per colour index; Draw uses the selected-text colour only when all six are
    // present.
    static const int kColors[][3] = {
        {255, 255, 255}, {255, 255, 255}, {0, 0, 0}, {0, 192, 0}, {0, 0, 128}, {255, 255, 255},
    };
    SetColors(kColors, 6);
}

ListWidget::~ListWidget() = default;

ListWidget* ListWidget::Head()
{
    ListWidget* head = this;
    // A chain that loops back on itself has no head; the walk stops where it began.
    while (head->mParentList != nullptr && head->mParentList != this)
        head = head->mParentList;
    return head;
}

template <class Fn>
void ListWidget::ForEachInChain(Fn fn)
{
    ListWidget* head = Head();
    // Walks child links from the head and stops at a null link or when the chain returns to the
    // head.
    for (ListWidget* list = head; list != nullptr; list = list->mChildList) {
        fn(*list);
        if (list->mChildList == head)
            break;
    }
}

int ListWidget::RowHeight() const
{
    if (mItemHeight != -1)
        return mItemHeight;
    // No item height and no font gives rows 0 pixels high, which OnMouseMove treats as no line.
    return mFont != nullptr ? mFont->GetHeight() : 0;
}

std::u16string ListWidget::GetLine(int line)
{
    if (line < 0 || line >= int(mLines.size()))
        return {};
    return mLines[std::size_t(line)];
}

int ListWidget::GetLineCount()
{
    return int(mLines.size());
}

int ListWidget::FindLine(const std::u16string& text)
{
    const auto it = std::find(mLines.begin(), mLines.end(), text);
    return it == mLines.end() ? -1 : int(it - mLines.begin());
}

void ListWidget::SetLine(int line, const std::u16string& text)
{
    if (line < 0 || line >= int(mLines.size()))
        return;
    mLines[std::size_t(line)] = text;
    MarkDirty();
}

int ListWidget::AddLine(const std::u16string& text, bool alphabetical)
{
    int index = int(mLines.size());
    if (alphabetical) {
        for (int i = 0; i < int(mLines.size()); ++i) {
            // Inserts before the first line that sorts after the text. Example: lines "b", "d" and
            // text "c" give index 1.
            if (text < mLines[std::size_t(i)]) {
                index = i;
                break;
            }
        }
    }
    const Color color = GetColor(COLOR_TEXT);
    ForEachInChain([&](ListWidget& list) {
        const std::size_t at = std::min(std::size_t(index), list.mLines.size());
        // Only this list gets the text; the other lists in the chain get "-" at the same index,
        // clamped to their own length.
        list.mLines.insert(list.mLines.begin() + std::ptrdiff_t(at), &list == this ? text : u"-");
        list.mLineColors.insert(list.mLineColors.begin() + std::ptrdiff_t(std::min(at, list.mLineColors.size())),
                                color);
        list.MarkDirty();
    });
    // The scrollbar range is the line count of this list alone.
    if (mScrollbar != nullptr)
        mScrollbar->SetMaximum(double(mLines.size()));
    return index;
}

void ListWidget::RemoveLine(int line)
{
    // -1 is what FindLine returns for a miss, so removing a line that is not found does nothing.
    if (line == -1)
        return;
    ForEachInChain([line](ListWidget& list) {
        if (line >= 0 && line < int(list.mLines.size()))
            list.mLines.erase(list.mLines.begin() + line);
        if (line >= 0 && line < int(list.mLineColors.size()))
            list.mLineColors.erase(list.mLineColors.begin() + line);
        list.MarkDirty();
    });
    if (mScrollbar != nullptr)
        mScrollbar->SetMaximum(double(mLines.size()));
}

void ListWidget::RemoveAll()
{
    ForEachInChain([](ListWidget& list) {
        list.mLines.clear();
        list.mLineColors.clear();
        list.mHiliteIdx = -1;
        list.mSelectIdx = -1;
        list.MarkDirty();
    });
    if (mScrollbar != nullptr)
        mScrollbar->SetMaximum(0.0);
}

void ListWidget::SetLineColor(const std::u16string& text, const Color& color)
{
    SetLineColor(FindLine(text), color);
}

void ListWidget::SetLineColor(int line, const Color& color)
{
    // The bounds are checked against this list. Each list is then checked again against its own
    // colour count.
    if (line < 0 || line >= int(mLines.size()))
        return;
    ForEachInChain([line, &color](ListWidget& list) {
        if (line < int(list.mLineColors.size()))
            list.mLineColors[std::size_t(line)] = color;
        list.MarkDirty();
    });
}

void ListWidget::SelectLine(int line)
{
    // No bounds check is made; -1 clears the selection in every list.
    ForEachInChain([line](ListWidget& list) {
        list.mSelectIdx = line;
        list.MarkDirty();
    });
}

int ListWidget::PreferredWidth()
{
    int widest = 0;
    if (mFont != nullptr) {
        for (const std::u16string& line : mLines)
            widest = std::max(widest, mFont->GetStringWidth(line));
    }
    // The 16 pixels are margins added to the widest line.
    return widest + 16;
}

int ListWidget::PreferredHeight()
{
    // The 8 pixels are the 4-pixel top and bottom insets Draw uses.
    return RowHeight() * int(mLines.size()) + 8;
}

std::u16string ListWidget::SortKeyOf(int line)
{
    std::u16string key = GetLine(line);
    // Left padding with '0' makes numbers compare by value. Example with 3 places: "7" becomes
    // "007" and sorts before "012".
    if (int(key.size()) < mMaxNumericPlaces)
        key.insert(0, std::size_t(mMaxNumericPlaces) - key.size(), u'0');
    // Without a child list the key is the list's own, whichever way the sort starts.
    if (mChildList == nullptr)
        return key;
    const std::u16string childKey = mChildList->SortKeyOf(line);
    // The child's key, which itself includes the keys further down the chain, breaks ties or leads
    // when mSortFromChild is set.
    return mSortFromChild ? childKey + key : key + childKey;
}

void ListWidget::SortLines(bool ascending)
{
    const int count = int(mLines.size());
    std::vector<std::u16string> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back(SortKeyOf(i));
    // order[i] ends up as the original index of the line that belongs at position i.
    std::vector<int> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    // Swaps only pairs out of order, so equal keys keep their order either way.
    for (int pass = count - 1; pass >= 1; --pass) {
        for (int i = 0; i < pass; ++i) {
            const std::u16string& a = keys[std::size_t(i)];
            const std::u16string& b = keys[std::size_t(i + 1)];
            if (ascending ? b < a : a < b) {
                std::swap(keys[std::size_t(i)], keys[std::size_t(i + 1)]);
                std::swap(order[std::size_t(i)], order[std::size_t(i + 1)]);
            }
        }
    }
    ForEachInChain([&order](ListWidget& list) {
        std::vector<std::u16string> lines;
        std::vector<Color> colors;
        for (int from : order) {
            lines.push_back(list.GetLine(from));
            // Lines without a colour of their own get that list's text colour as they are
            // reordered.
            colors.push_back(from < int(list.mLineColors.size()) ? list.mLineColors[std::size_t(from)]
                                                                 : list.GetColor(COLOR_TEXT));
        }
        list.mLines = std::move(lines);
        list.mLineColors = std::move(colors);
        list.MarkDirty();
    });
}

void ListWidget::OnScrolled(int id, double position)
{
    // Scrolling is handed down the chain so every column shows the same rows.
    if (mChildList != nullptr && mChildList != this)
        mChildList->OnScrolled(id, position);
    mPosition = position;
    MarkDirty();
}

void ListWidget::Resize(int x, int y, int width, int height)
{
    Widget::Resize(x, y, width, height);
    const int rowHeight = RowHeight();
    // Example: height 108 with 20-pixel rows gives a page of 5.0 lines. A row that does not fit
    // inside the insets gives a page of 1.
    mPageSize = rowHeight > 0 && rowHeight + 8 < height ? double(height - 8) / rowHeight : 1.0;
    if (mScrollbar != nullptr)
        mScrollbar->SetPageSize(mPageSize);
}

void ListWidget::OnOrderChanged()
{
    if (mWidgetManager == nullptr)
        return;
    // Keeps the chained list and the scrollbar drawn above this list.
    if (mChildList != nullptr)
        mWidgetManager->PutInFront(mChildList, this);
    if (mScrollbar != nullptr)
        mWidgetManager->PutInFront(mScrollbar, this);
}

void ListWidget::RemovedFromManager(WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    if (mListListener != nullptr)
        mListListener->OnListClosed(mId);
}

void ListWidget::OnMouseWheel(int delta)
{
    if (mScrollbar == nullptr)
        return;
    // A positive delta scrolls up by kWheelStep lines, a negative one down.
    if (delta >= 1)
        mScrollbar->SetValue(mScrollbar->mValue - kWheelStep);
    else if (delta <= -1)
        mScrollbar->SetValue(mScrollbar->mValue + kWheelStep);
}

void ListWidget::OnMouseButtonDown(int, int, int, int clickCount)
{
    // Only a press on a highlighted line is reported, together with its click count.
    if (mHiliteIdx != -1 && mListListener != nullptr)
        mListListener->OnListClicked(mId, mHiliteIdx, clickCount);
}

void ListWidget::OnMouseMove(int, int y)
{
    const int rowHeight = RowHeight();
    int line = rowHeight != 0 ? TruncToInt(double(y - 4) / rowHeight + mPosition) : -1;
    if (line < 0 || line >= int(mLines.size()))
        line = -1;
    if (line == mHiliteIdx)
        return;
    ForEachInChain([line](ListWidget& list) {
        const int old = list.mHiliteIdx;
        list.mHiliteIdx = line;
        // Each list's listener hears about its own change only when that list's highlight actually
        // changed.
        if (old != line && list.mListListener != nullptr)
            list.mListListener->OnListHiliteChanged(list.mId, old, line);
        list.MarkDirty();
    });
    SetCursorKind(mHiliteIdx != -1 && mDoFingerWhenHilited ? ZestAppBase::CURSOR_HAND
                                                           : ZestAppBase::CURSOR_ARROW);
}

void ListWidget::OnMouseLeave()
{
    ForEachInChain([](ListWidget& list) {
        const int old = list.mHiliteIdx;
        list.mHiliteIdx = -1;
        if (old != -1 && list.mListListener != nullptr)
            list.mListListener->OnListHiliteChanged(list.mId, old, -1);
        list.MarkDirty();
    });
    SetCursorKind(ZestAppBase::CURSOR_ARROW);
}

void ListWidget::Draw(Graphics* g)
{
    g->SetColor(GetColor(COLOR_BKG));
    g->FillRect(0, 0, mWidth, mHeight);

    std::unique_ptr<Graphics> text(g->Clone());
    text->ClipRect(4, 4, mWidth - 8, mHeight - 8);
    text->SetFont(mFont);
    std::unique_ptr<Graphics> bars(g->Clone());
    bars->ClipRect(0, 4, mWidth, mHeight - 8);

    // Drawing covers the rows from the first visible line to one past the page, clamped to the
    // last line.
    const int first = TruncToInt(mPosition);
    const int last = std::min(int(mLines.size()) - 1, first + TruncToInt(mPageSize) + 1);
    const int rowHeight = RowHeight();
    const int fontHeight = mFont != nullptr ? mFont->GetHeight() : 0;
    const int ascent = mFont != nullptr ? mFont->GetAscent() : 0;
    // A fixed item height centres the font vertically within each row.
    const int offset = mItemHeight != -1 ? (mItemHeight - fontHeight) / 2 : 0;
    for (int i = std::max(first, 0); i <= last; ++i) {
        const int y = TruncToInt((i - mPosition) * rowHeight) + 4;
        if (i == mSelectIdx || (i == mHiliteIdx && mDrawSelectWhenHilited)) {
            bars->SetColor(GetColor(COLOR_SELECT));
            bars->FillRect(0, y, mWidth, rowHeight);
        }
        const Color lineColor = i < int(mLineColors.size()) ? mLineColors[std::size_t(i)]
                                                             : GetColor(COLOR_TEXT);
        // The highlight colour wins over the selection colour.
        if (i == mHiliteIdx)
            text->SetColor(GetColor(COLOR_HILITE));
        else if (i == mSelectIdx)
            text->SetColor(mColors.size() < 6 ? lineColor : GetColor(COLOR_SELECT_TEXT));
        else
            text->SetColor(lineColor);
        const std::u16string& line = mLines[std::size_t(i)];
        const int width = mFont != nullptr ? mFont->GetStringWidth(line) : 0;
        // mJustify 0 aligns left, 1 centres, and any other value aligns right, with a 4-pixel
        // margin.
        const int x = mJustify == 0 ? 4 : mJustify == 1 ? (mWidth - width) / 2 : mWidth - width - 4;
        text->DrawString(line, x, y + ascent + offset);
    }

    if (mDrawOutline) {
        g->SetColor(GetColor(COLOR_OUTLINE));
        g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
    }
}

} // namespace Zest
