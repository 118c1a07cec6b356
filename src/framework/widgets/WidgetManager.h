#pragma once
// The root of the widget tree, one per application: routes the application's mouse and key input
// to the right widget (capture, hover, focus, popups, modal widgets), runs the updates and draws
// the dirty top-level widgets into the screen image once per frame.
#include <cstdint>
#include <list>

#include "framework/graphics/Rect.h"
#include "framework/widgets/WidgetContainer.h"

namespace Zest {

class Graphics;
class MemoryImage;
class ZestAppBase;

// One modal layer: what PopModalWidget brings back.
struct ModalHistoryEntry {
    Widget* mModalWidget = nullptr;
    Widget* mPrevBaseModalWidget = nullptr;
    Widget* mPrevFocusWidget = nullptr;
    FlagAdjust mPrevBelowModalFlagsMod;
};

class WidgetManager : public WidgetContainer {
public:
    // Keys are Windows virtual-key codes; the table holds 0..254.
    static constexpr int kKeyCount = 255;
    static constexpr int kKeyTab = 9;
    static constexpr int kKeyShift = 16;
    static constexpr int kKeyControl = 17;

    explicit WidgetManager(ZestAppBase* app);
    // Frees the modal history; never the widgets.
    ~WidgetManager() override;

    // Forgets every reference to the widget (hover, press, focus, modal).
    void OnWidgetRemoved(Widget* widget) override;
    void SetFocus(Widget* widget) override;

    void FillTraversalFlags(TraversalFlags& flags);
    // One logic update; returns the dirty flag.
    bool RunUpdate();
    bool RunFractionUpdate(float fraction);
    // Draws the dirty top-level widgets (each with its whole subtree) into the image, or all shown
    // ones (bottom first) when mDrawAllWhenDirty; true when something was drawn. Nothing is drawn
    // while no shown top-level widget is dirty.
    bool DrawDirtyWidgets();
    // A part of the screen (in the manager's coordinates) whose picture changes while no widget is
    // marked: the next DrawDirtyWidgets that finds no dirty top-level widget draws every shown one,
    // from the bottom, clipped to the union of such parts, so that only they are written (the caret
    // of an edit box blinking). A dirty top-level widget draws as it always does, which covers it.
    void MarkAreaDirty(const Rect& area);

    // Widget space to (to) and window space (from); the manager takes the size of the widget
    // space with its margins.
    void SetCoordinateMapping(const Rect& to, const Rect& from);
    // A window point into widget space; unchanged while the window rectangle is empty.
    void MapMousePoint(int& x, int& y) const;

    // Input in widget space. Click codes: 1 left (2 double), -1 right (-2 double), 3 middle.
    bool OnMouseDown(int x, int y, int clickCode);
    bool OnMouseUp(int x, int y, int clickCode);
    bool OnMouseMove(int x, int y);
    bool OnMouseExit(int x, int y);
    void OnMouseWheel(int delta);
    // Keys and characters go to the focused widget; true when it used them (MarkKeyUsed).
    bool OnKeyChar(char16_t c);
    bool OnKeyDown(int key);
    bool OnKeyUp(int key);
    // A widget handed a key or character says it used it: the wrapper's controls then see that
    // input handled.
    void MarkKeyUsed() { mKeyUsed = true; }
    // Releases every held button on the pressed widget and forgets it.
    void CancelMouseDown();
    void OnAppFocusGained();
    void OnAppFocusLost();

    // Widgets below the modal widget take the below-modal adjustment; the one-argument form
    // takes their mouse and focus (remove 48).
    void PushModalWidget(Widget* widget);
    void PushModalWidget(Widget* widget, const FlagAdjust& belowModalFlagsMod);
    // Nothing unless the widget is the last one pushed.
    void PopModalWidget(Widget* widget);

    // A widget on top that goes when the mouse is pressed outside it.
    void SetPopupWidget(Widget* widget);
    void RemovePopupWidget();

    // The widget under the point (none for a disabled one) and the point in its coordinates.
    Widget* FindWidgetAt(int x, int y, int& widgetX, int& widgetY);
    void TrackMousePoint(int x, int y);
    // After a widget was added, shown, hidden or moved.
    void RecheckMouse();

    bool IsKeyDown(int key) const { return key >= 0 && key < kKeyCount && mKeyDown[key]; }

    Widget* mDefaultTab = nullptr;
    // Whether a dirty top-level widget has every shown one drawn, from the bottom: for trees whose
    // top-level widgets are not known to be opaque (screens of framed dialogs and shades), which
    // drawn over their own last picture would blend their edges twice.
    bool mDrawAllWhenDirty = false;
    // The parts marked by MarkAreaDirty since the last draw, as one box; empty when none.
    Rect mDirtyArea;
    // The screen context while DrawDirtyWidgets runs.
    Graphics* mCurG = nullptr;
    ZestAppBase* mApp = nullptr; // not owned
    MemoryImage* mImage = nullptr; // not owned
    Widget* mPopupWidget = nullptr;
    bool mHasFocus = true;
    Widget* mFocusWidget = nullptr;
    Widget* mLastDownWidget = nullptr;
    Widget* mOverWidget = nullptr;
    Widget* mBaseModalWidget = nullptr;
    FlagAdjust mLostFocusFlagsMod;
    FlagAdjust mBelowModalFlagsMod;
    FlagAdjust mDefaultBelowModalFlagsMod{0, WIDGETFLAGS_ALLOW_MOUSE | WIDGETFLAGS_ALLOW_FOCUS};
    std::list<ModalHistoryEntry> mPreModalInfoList;
    Rect mMouseDestRect;
    Rect mMouseSourceRect;
    bool mMouseIn = false;
    std::int32_t mLastMouseX = 0;
    std::int32_t mLastMouseY = 0;
    // Buttons held on the pressed widget, and physically: 1 left, 2 right, 4 middle.
    std::int32_t mDownButtons = 0;
    std::int32_t mActualDownButtons = 0;
    std::int32_t mLastInputUpdateCount = 0;
    bool mKeyDown[kKeyCount] = {};
    // Set by MarkKeyUsed while the focused widget handles a key or character.
    bool mKeyUsed = false;
    // 1 left, -1 right, 2 middle.
    std::int32_t mLastDownButtonId = 0;
    std::int32_t mWidgetFlags = WIDGETFLAGS_UPDATE | WIDGETFLAGS_DRAW | WIDGETFLAGS_CLIP |
                                WIDGETFLAGS_ALLOW_MOUSE | WIDGETFLAGS_ALLOW_FOCUS;

private:
    // The flag word of hit-testing.
    std::int32_t GetWidgetFlags() const;
    Widget* GetWidgetAtHelper(WidgetContainer* container, int x, int y, std::int32_t flags,
                              int& widgetX, int& widgetY);
    // FindWidgetAt without the disabled test and the point.
    Widget* HitWidget(int x, int y);
    void MouseDrag(int x, int y);
    void EnterWidget(Widget* widget);
    void LeaveWidget(Widget* widget);
    // OnMouseUpCode for every button of the set held on the widget, left, right, middle.
    void SendReleases(Widget* widget, std::int32_t buttons);
    void SetBaseModal(Widget* widget, const FlagAdjust& belowModalFlagsMod);
};

} // namespace Zest
