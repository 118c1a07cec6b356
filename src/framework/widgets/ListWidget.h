#pragma once
// A vertical list of text lines with a colour per line, a hilited line under the mouse and a
// selected line, scrolled by a scroll bar. Lists linked as parent and child form the columns of
// one table: line changes, colours, hilite, selection and scrolling apply to every list of the
// chain, so the columns stay aligned.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/widgets/ScrollbarWidget.h"

namespace Zest {

class Font;

class ListListener {
public:
    virtual ~ListListener() = default;
    virtual void OnListClicked(int id, int line, int clickCount) { (void)id; (void)line; (void)clickCount; }
    virtual void OnListClosed(int id) { (void)id; }
    virtual void OnListHiliteChanged(int id, int oldLine, int newLine) { (void)id; (void)oldLine; (void)newLine; }
};

class ListWidget : public Widget, public ScrollListener {
public:
    enum {
        COLOR_BKG = 0,
        COLOR_OUTLINE = 1,
        COLOR_TEXT = 2,
        COLOR_HILITE = 3,
        COLOR_SELECT = 4,
        COLOR_SELECT_TEXT = 5,
    };

    // The font is not owned.
    ListWidget(int id, Font* font, ListListener* listener);
    ~ListWidget() override;

    void OnOrderChanged() override;
    void RemovedFromManager(WidgetManager* manager) override;
    void Draw(Graphics* g) override;
    using Widget::Resize;
    void Resize(int x, int y, int width, int height) override;
    void OnMouseLeave() override;
    void OnMouseMove(int x, int y) override;
    void OnMouseButtonDown(int x, int y, int button, int clickCount) override;
    void OnMouseWheel(int delta) override;

    // The line padded with "0" to the number width, joined with the linked child's key.
    virtual std::u16string SortKeyOf(int line);
    // A stable sort of every list of the chain by the keys of this one.
    virtual void SortLines(bool ascending);
    virtual std::u16string GetLine(int line);
    // Inserted in every list of the chain ("-" in the others); returns the index.
    virtual int AddLine(const std::u16string& text, bool alphabetical);
    // This list only.
    virtual void SetLine(int line, const std::u16string& text);
    virtual int GetLineCount();
    // -1 when absent.
    virtual int FindLine(const std::u16string& text);
    virtual void SetLineColor(const std::u16string& text, const Color& color);
    virtual void SetLineColor(int line, const Color& color);
    virtual void RemoveLine(int line);
    virtual void RemoveAll();
    virtual int PreferredWidth();
    virtual int PreferredHeight();
    virtual void SelectLine(int line);

    void OnScrolled(int id, double position) override;

    std::int32_t mId;
    Font* mFont;
    ScrollbarWidget* mScrollbar = nullptr; // not owned
    // 0 left, 1 centred, any other value right.
    std::int32_t mJustify = 0;
    std::vector<std::u16string> mLines;
    std::vector<Color> mLineColors;
    double mPosition = 0.0;
    double mPageSize = 0.0;
    std::int32_t mHiliteIdx = -1;
    std::int32_t mSelectIdx = -1;
    ListListener* mListListener;
    ListWidget* mParentList = nullptr;
    ListWidget* mChildList = nullptr;
    bool mSortFromChild = false;
    bool mDrawOutline = true;
    std::int32_t mMaxNumericPlaces = 0;
    // -1: the font's height.
    std::int32_t mItemHeight;
    bool mDrawSelectWhenHilited = false;
    bool mDoFingerWhenHilited = true;

private:
    ListWidget* Head();
    // Calls fn on every list of the chain, head first.
    template <class Fn>
    void ForEachInChain(Fn fn);
    int RowHeight() const;
};

} // namespace Zest
