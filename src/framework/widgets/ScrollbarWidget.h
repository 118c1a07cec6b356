#pragma once
// A scroll bar with two arrow buttons (its children, which it owns), a track and a thumb. The
// value is the first visible unit of max value units, page size of which are visible.
#include <cstdint>

#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/Widget.h"

namespace Zest {

class ScrollbuttonWidget;

class ScrollListener {
public:
    virtual ~ScrollListener() = default;
    virtual void OnScrolled(int id, double position) { (void)id; (void)position; }
};

class ScrollbarWidget : public Widget, public ButtonListener {
public:
    // The listener is required. The bar starts disabled, with nothing to scroll.
    ScrollbarWidget(int id, ScrollListener* listener);
    // Deletes the arrow buttons that are still its children.
    ~ScrollbarWidget() override;

    void Update() override;
    void Draw(Graphics* g) override;
    void OnMouseButtonDown(int x, int y, int button, int clickCount) override;
    void OnMouseButtonUp(int x, int y, int button, int clickCount) override;
    void OnMouseDrag(int x, int y) override;

    // Hides the bar and its arrows while everything fits.
    virtual void SetHideWhenFull(bool hideWhenFull);
    virtual void SetMaximum(double maxValue);
    virtual void SetPageSize(double pageSize);
    // Reports the value, clamped, also when it did not change.
    virtual void SetValue(double value);
    virtual void SetHorizontal(bool horizontal);
    // Places the bar and its arrows at the two ends.
    virtual void PlaceBar(int x, int y, int width, int height);
    virtual bool IsAtEnd();
    virtual void ScrollToEnd();
    virtual void DrawThumb(Graphics* g, int x, int y, int width, int height);
    // The bar's length less both arrows.
    virtual int GetTrackLength();
    virtual int GetThumbSize();
    // The thumb's position along the bar, arrow included.
    virtual int GetThumbOffset();
    virtual void ClampValue();
    // The value whose thumb lies at the position.
    virtual void SetThumbOffset(int position);
    // -1 before the thumb, 1 after it, 0 on it.
    virtual int LocateOnTrack(int x, int y);

    using ButtonListener::OnButtonPressed;
    void OnButtonPressed(int id) override;
    void OnButtonHeld(int id) override;

    ScrollbuttonWidget* mUpButton;
    ScrollbuttonWidget* mDownButton;
    bool mInvisIfNoScroll = false;
    std::int32_t mId;
    double mValue = 0.0;
    double mMaxValue = 0.0;
    double mPageSize = 0.0;
    bool mHorizontal = false;
    bool mPressedOnThumb = false;
    std::int32_t mMouseDownThumbPos = 0;
    std::int32_t mMouseDownX = 0;
    std::int32_t mMouseDownY = 0;
    // 0 none; 1 the track before the thumb held, 2 the track after it.
    std::int32_t mUpdateMode = 0;
    std::int32_t mUpdateAcc = 0;
    std::int32_t mButtonAcc = 0;
    std::int32_t mLastMouseX = 0;
    std::int32_t mLastMouseY = 0;
    ScrollListener* mScrollListener;
};

} // namespace Zest
