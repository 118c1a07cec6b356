/*
 * Acts as the root container: routes mouse, key and focus input to widgets and drives the update
 * and draw passes over its top-level children. Hover (mOverWidget), capture (mLastDownWidget with
 * the held-button bits in mDownButtons), focus, the modal stack and the popup are kept here.
 * OnWidgetRemoved clears each of them when its widget leaves. Hit-testing walks each list topmost
 * first and hands back points in the hit widget's own coordinates. A base modal widget splits each
 * pass: widgets listed before it take mBelowModalFlagsMod, and SetBaseModal drops hover, press and
 * focus held below it when those bits are removed.
 */
#include "framework/widgets/WidgetManager.h"

#include <algorithm>
#include <cstdint>

#include "framework/app/ZestAppBase.h"
#include "framework/display/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/Widget.h"

namespace Zest {

namespace {

// The button bit of a click code: 2 right, 4 middle, 1 left.
std::int32_t ButtonBit(int clickCode)
{
    // Example: a right double click, code -2, gives bit 2; the bits are OR-ed into the held-button
    // masks.
    if (clickCode < 0)
        return 2;
    if (clickCode == 3)
        return 4;
    return 1;
}

// Unlocks a surface locked for the drawing, also on an exception.
class SurfaceLockScope {
public:
    // Only a DDImage is locked; for any other image or null nothing is locked. mLocked keeps a
    // failed lock from being unlocked.
    explicit SurfaceLockScope(MemoryImage* image)
        : mImage(dynamic_cast<DDImage*>(image)), mLocked(mImage != nullptr && mImage->LockSurface())
    {
    }
    ~SurfaceLockScope()
    {
        if (mLocked)
            mImage->UnlockSurface();
    }
    SurfaceLockScope(const SurfaceLockScope&) = delete;
    SurfaceLockScope& operator=(const SurfaceLockScope&) = delete;

private:
    DDImage* mImage;
    bool mLocked;
};

} // namespace

WidgetManager::WidgetManager(ZestAppBase* app) : mApp(app)
{
    // The manager is its own manager, so AddWidget attaches its children and the update walks,
    // which need a manager, reach them.
    mWidgetManager = this;
}

WidgetManager::~WidgetManager() = default;

// ---- Removal and focus --------------------------------------------------------------------

void WidgetManager::OnWidgetRemoved(Widget* widget)
{
    // Each role the widget holds is cleared before its callback runs, so every callback sees the
    // widget already out of that role.
    if (widget == mOverWidget)
        LeaveWidget(widget);
    if (widget == mLastDownWidget) {
        mLastDownWidget = nullptr;
        // Press state is cleared before the releases are sent, so a release handler sees no
        // capture.
        const std::int32_t buttons = mDownButtons;
        mDownButtons = 0;
        SendReleases(widget, buttons);
    }
    if (widget == mFocusWidget) {
        mFocusWidget = nullptr;
        widget->OnFocusLost();
    }
    // Modal history that names it is cleared by WidgetContainer::WidgetRemovedHelper.
    if (widget == mBaseModalWidget)
        mBaseModalWidget = nullptr;
}

void WidgetManager::SetFocus(Widget* widget)
{
    // The old widget loses focus even when the new one is refused.
    if (widget == mFocusWidget)
        return;
    if (mFocusWidget != nullptr)
        mFocusWidget->OnFocusLost();
    // Only a widget attached to this manager takes focus. While the application is unfocused,
    // OnFocusGained waits for OnAppFocusGained.
    if (widget != nullptr && widget->mWidgetManager == this) {
        mFocusWidget = widget;
        if (mHasFocus)
            widget->OnFocusGained();
    } else {
        mFocusWidget = nullptr;
    }
}

void WidgetManager::OnAppFocusGained()
{
    if (mHasFocus)
        return;
    mHasFocus = true;
    if (mFocusWidget != nullptr)
        mFocusWidget->OnFocusGained();
}

void WidgetManager::OnAppFocusLost()
{
    if (!mHasFocus)
        return;
    // The physical buttons are forgotten, but a capture in mDownButtons stays until its release or
    // CancelMouseDown.
    mActualDownButtons = 0;
    // Each held key gets its key-up, so the focus widget is not left thinking it is down. Tab with
    // Control held is skipped, as in OnKeyUp. Control's flag is read as the loop has left it: if
    // its index comes before Tab's, it is already cleared.
    for (int key = 0; key < kKeyCount; ++key) {
        if (!mKeyDown[key])
            continue;
        mLastInputUpdateCount = mUpdateCount;
        mKeyDown[key] = false;
        if (key == kKeyTab && mKeyDown[kKeyControl])
            continue;
        if (mFocusWidget != nullptr)
            mFocusWidget->OnKeyUp(key);
    }
    mHasFocus = false;
    if (mFocusWidget != nullptr)
        mFocusWidget->OnFocusLost();
}

// ---- Updates and drawing ------------------------------------------------------------------

void WidgetManager::FillTraversalFlags(TraversalFlags& flags)
{
    // The under word is the over word with the below-modal adjust applied. A pass starts on the
    // over word only when there is no modal widget.
    flags.mOverFlags = GetWidgetFlags();
    flags.mUnderFlags = mBelowModalFlagsMod.Apply(flags.mOverFlags);
    flags.mIsOver = mBaseModalWidget == nullptr;
}

std::int32_t WidgetManager::GetWidgetFlags() const
{
    // While the application is unfocused, the lost-focus adjust applies.
    return mHasFocus ? mWidgetFlags : mLostFocusFlagsMod.Apply(mWidgetFlags);
}

bool WidgetManager::RunUpdate()
{
    TraversalFlags flags;
    FillTraversalFlags(flags);
    // The manager's own Update never runs: its last count is always the current one.
    ++mUpdateCount;
    mLastWMUpdateCount = mUpdateCount;
    UpdateAll(flags);
    // Reports the manager's own dirty flag, which the walk may have set.
    return mDirty;
}

bool WidgetManager::RunFractionUpdate(float fraction)
{
    TraversalFlags flags;
    FillTraversalFlags(flags);
    UpdateFractionAll(flags, fraction);
    return mDirty;
}

void WidgetManager::MarkAreaDirty(const Rect& area)
{
    // Empty rectangles are ignored, and an empty stored area is replaced outright.
    if (area.mWidth <= 0 || area.mHeight <= 0)
        return;
    if (mDirtyArea.mWidth <= 0 || mDirtyArea.mHeight <= 0) {
        mDirtyArea = area;
        return;
    }
    // The union is the bounding box, worked in 64 bits so x plus width cannot overflow, and capped
    // at INT32_MAX: (0,0,10,10) and (20,5,5,5) give (0,0,25,10).
    const std::int64_t left = std::min(mDirtyArea.mX, area.mX);
    const std::int64_t top = std::min(mDirtyArea.mY, area.mY);
    const std::int64_t right =
        std::max(std::int64_t(mDirtyArea.mX) + mDirtyArea.mWidth, std::int64_t(area.mX) + area.mWidth);
    const std::int64_t bottom =
        std::max(std::int64_t(mDirtyArea.mY) + mDirtyArea.mHeight, std::int64_t(area.mY) + area.mHeight);
    mDirtyArea = Rect(std::int32_t(left), std::int32_t(top), std::int32_t(std::min<std::int64_t>(right - left, INT32_MAX)),
                      std::int32_t(std::min<std::int64_t>(bottom - top, INT32_MAX)));
}

bool WidgetManager::DrawDirtyWidgets()
{
    TraversalFlags flags;
    FillTraversalFlags(flags);
    int dirtyCount = 0;
    // Only top-level widgets are counted; their subtrees redraw with them.
    for (const Widget* widget : mWidgets)
        dirtyCount += widget->mDirty && widget->mVisible ? 1 : 0;
    // Only a part changed: every shown widget drawn again within it.
    const Rect area = mDirtyArea;
    // Every call consumes the area. When any widget is dirty the area is dropped, and the dirty
    // widgets (or all of them when mDrawAllWhenDirty is set) are drawn whole.
    mDirtyArea = Rect();
    const bool partial = dirtyCount == 0 && area.mWidth > 0 && area.mHeight > 0;

    Graphics g(mImage);
    mCurG = &g;
    bool drew = false;
    {
        // Locked only to draw: a lock counts as writing the whole screen surface, whose presentation
        // then compares every row again.
        SurfaceLockScope lock(dirtyCount > 0 || partial ? mImage : nullptr);
        try {
            if (dirtyCount > 0 || partial) {
                Graphics screen(g);
                // Drawing is shifted back by the mapping's destination origin: with a destination
                // at x 40, a widget at mX 40 draws at image x 0.
                screen.Translate(-mMouseDestRect.mX, -mMouseDestRect.mY);
                if (partial)
                    screen.ClipRect(area);
                // Nearest stretching is used without 3D acceleration, smooth transforms with it.
                const bool is3D = mApp != nullptr && mApp->Is3DAccelerated();
                for (Widget* widget : mWidgets) {
                    // Top-level widgets from the modal one on draw with the over word.
                    if (widget == mBaseModalWidget)
                        flags.mIsOver = true;
                    // Hidden widgets are skipped. Otherwise a widget is drawn when it is dirty,
                    // when mDrawAllWhenDirty is set, or in a partial pass.
                    if ((!widget->mDirty && !mDrawAllWhenDirty && !partial) || !widget->mVisible)
                        continue;
                    // A widget kept within its rectangle draws nothing into a part it does not meet.
                    if (partial && widget->mClip) {
                        // Widgets with mClip off are drawn whatever the area, since DrawAll does
                        // not hold them to their rectangle.
                        const Rect meets = widget->GetRect().Intersection(area);
                        if (meets.mWidth <= 0 || meets.mHeight <= 0)
                            continue;
                    }
                    Graphics copy(screen);
                    copy.Translate(widget->mX, widget->mY);
                    copy.SetNearestStretch(!is3D);
                    copy.SetSmoothTransforms(is3D);
                    widget->DrawAll(flags, &copy);
                    drew = true;
                    widget->mDirty = false;
                }
            }
        } catch (...) {
            // Otherwise mCurG would point at the local Graphics being destroyed. The lock scope
            // unlocks as the exception leaves.
            mCurG = nullptr;
            throw;
        }
    }
    mCurG = nullptr;
    // True when at least one widget was drawn.
    return drew;
}

// ---- Coordinates --------------------------------------------------------------------------

void WidgetManager::SetCoordinateMapping(const Rect& to, const Rect& from)
{
    mMouseDestRect = to;
    mMouseSourceRect = from;
    // The manager is sized to the destination plus the same margin on the far side: destination
    // (40,0,640,480) gives 720 by 480.
    mWidth = to.mWidth + 2 * to.mX;
    mHeight = to.mHeight + 2 * to.mY;
}

void WidgetManager::MapMousePoint(int& x, int& y) const
{
    // Nothing is mapped before a mapping is set: the window rectangle would divide by 0.
    if (mMouseSourceRect.mWidth == 0 || mMouseSourceRect.mHeight == 0)
        return;
    // Scales from the source rectangle into the destination in 64 bits. With source (0,0,1280,960)
    // and destination (40,0,640,480), x 640 maps to 640 * 640 / 1280 + 40 = 360. Division
    // truncates toward zero.
    x = int((std::int64_t(x) - mMouseSourceRect.mX) * mMouseDestRect.mWidth / mMouseSourceRect.mWidth +
            mMouseDestRect.mX);
    y = int((std::int64_t(y) - mMouseSourceRect.mY) * mMouseDestRect.mHeight / mMouseSourceRect.mHeight +
            mMouseDestRect.mY);
}

// ---- Hit-testing and hover ----------------------------------------------------------------

Widget* WidgetManager::GetWidgetAtHelper(WidgetContainer* container, int x, int y,
                                         std::int32_t flags, int& widgetX, int& widgetY)
{
    // The container's adjust applies to all its children, each child's own on top.
    flags = container->mWidgetFlagsMod.Apply(flags);
    bool belowModal = false;
    // The list is walked topmost first, so the first hit is the widget drawn on top.
    for (auto it = container->mWidgets.rbegin(); it != container->mWidgets.rend(); ++it) {
        Widget* child = *it;
        std::int32_t childFlags = child->mWidgetFlagsMod.Apply(flags);
        // Only siblings listed before the modal widget in the same list take the below-modal
        // adjust; belowModal is set after the modal widget's own test.
        if (belowModal)
            childFlags = mBelowModalFlagsMod.Apply(childFlags);
        // A hidden or mouse-barred widget and its subtree are skipped and block nothing.
        if ((childFlags & WIDGETFLAGS_ALLOW_MOUSE) && child->mVisible) {
            // Children are tried first so they win over their parent; the point is shifted into
            // the child's coordinates.
            if (Widget* hit = GetWidgetAtHelper(child, x - child->mX, y - child->mY, childFlags,
                                                widgetX, widgetY))
                return hit;
            // A point on a part that is not opaque falls through to the widgets below.
            if (child->mMouseVisible && child->GetInsetRect().Contains(x, y) &&
                child->IsPointOpaque(x - child->mX, y - child->mY)) {
                widgetX = x - child->mX;
                widgetY = y - child->mY;
                return child;
            }
        }
        belowModal = belowModal || child == mBaseModalWidget;
    }
    return nullptr;
}

Widget* WidgetManager::FindWidgetAt(int x, int y, int& widgetX, int& widgetY)
{
    widgetX = 0;
    widgetY = 0;
    Widget* hit = GetWidgetAtHelper(this, x, y, GetWidgetFlags(), widgetX, widgetY);
    // A disabled widget still blocks the point: the result is null, not the widget below.
    return hit != nullptr && hit->mDisabled ? nullptr : hit;
}

Widget* WidgetManager::HitWidget(int x, int y)
{
    int widgetX = 0, widgetY = 0;
    return FindWidgetAt(x, y, widgetX, widgetY);
}

void WidgetManager::EnterWidget(Widget* widget)
{
    widget->mIsOver = true;
    widget->OnMouseEnter();
    if (widget->mDoFinger)
        widget->SetHandCursor(true);
}

void WidgetManager::LeaveWidget(Widget* widget)
{
    // mOverWidget is cleared only when it is this widget; callers that set a new hover do so after
    // the leave.
    if (widget == mOverWidget)
        mOverWidget = nullptr;
    widget->mIsOver = false;
    widget->OnMouseLeave();
    if (widget->mDoFinger)
        widget->SetHandCursor(false);
}

void WidgetManager::TrackMousePoint(int x, int y)
{
    const int lastX = mLastMouseX;
    const int lastY = mLastMouseY;
    mLastMouseX = x;
    mLastMouseY = y;
    int widgetX = 0, widgetY = 0;
    Widget* hit = FindWidgetAt(x, y, widgetX, widgetY);
    // Nothing happens when the same widget is under an unchanged point, or when nothing is under
    // it and nothing was hovered. A RecheckMouse at a still point therefore acts only when the
    // widget under it has changed.
    if ((hit == mOverWidget && x == lastX && y == lastY) || (hit == nullptr && mOverWidget == nullptr))
        return;
    if (hit != mOverWidget) {
        if (mOverWidget != nullptr)
            LeaveWidget(mOverWidget);
        mOverWidget = hit;
        if (hit != nullptr)
            EnterWidget(hit);
    }
    // The move goes to the widget under the pointer, in its own coordinates, even when only the
    // widget changed and not the point.
    if (hit != nullptr)
        hit->OnMouseMove(widgetX, widgetY);
}

void WidgetManager::RecheckMouse()
{
    // While a button is held the pressed widget keeps the pointer. Hover is dropped when another
    // widget lies at the last point, and nothing new is entered until the release.
    if (mLastDownWidget != nullptr) {
        // No new widget is entered while a button is held.
        if (mOverWidget != nullptr && HitWidget(mLastMouseX, mLastMouseY) != mLastDownWidget)
            LeaveWidget(mOverWidget);
    } else if (mMouseIn) {
        // With the pointer outside the window nothing is rechecked.
        TrackMousePoint(mLastMouseX, mLastMouseY);
    }
}

// ---- Mouse input --------------------------------------------------------------------------

bool WidgetManager::OnMouseMove(int x, int y)
{
    mLastInputUpdateCount = mUpdateCount;
    // Any held button turns moves into drags for the pressed widget.
    if (mDownButtons != 0) {
        MouseDrag(x, y);
        return true;
    }
    mMouseIn = true;
    TrackMousePoint(x, y);
    return true;
}

void WidgetManager::MouseDrag(int x, int y)
{
    mMouseIn = true;
    mLastMouseX = x;
    mLastMouseY = y;
    // Other widgets lose hover during a drag.
    if (mOverWidget != nullptr && mOverWidget != mLastDownWidget)
        LeaveWidget(mOverWidget);
    if (mLastDownWidget == nullptr)
        return;
    const Point abs = mLastDownWidget->GetAbsPos();
    // Drag points are relative to the pressed widget's absolute position on the manager.
    mLastDownWidget->OnMouseDrag(x - abs.mX, y - abs.mY);
    // The drag may have let go of the widget.
    if (mLastDownWidget == nullptr)
        return;
    Widget* hit = HitWidget(x, y);
    // The pressed widget regains hover when the pointer comes back over it and loses it when the
    // pointer leaves.
    if (hit == mLastDownWidget) {
        if (mOverWidget == nullptr) {
            mOverWidget = hit;
            EnterWidget(hit);
        }
    } else if (mOverWidget != nullptr) {
        LeaveWidget(mOverWidget);
    }
}

bool WidgetManager::OnMouseDown(int x, int y, int clickCode)
{
    mLastInputUpdateCount = mUpdateCount;
    const std::int32_t bit = ButtonBit(clickCode);
    // mActualDownButtons follows the physical buttons; mDownButtons follows the capture.
    mActualDownButtons |= bit;
    TrackMousePoint(x, y);
    // A press outside the popup closes it. Contains takes manager coordinates because
    // SetPopupWidget adds the popup to the manager.
    if (mPopupWidget != nullptr && !mPopupWidget->Contains(x, y)) {
        Widget* popup = mPopupWidget;
        mPopupWidget = nullptr;
        RemoveWidget(popup);
    }

    int widgetX = 0, widgetY = 0;
    // Looked up after the popup's removal, which can change what lies under the point.
    Widget* target = FindWidgetAt(x, y, widgetX, widgetY);
    // Captured: while a button is held the pressed widget takes every press.
    if (mLastDownWidget != nullptr) {
        target = mLastDownWidget;
        // A captured press takes its point from the widget's mX and mY, which are relative to its
        // parent.
        widgetX = x - target->mX;
        widgetY = y - target->mY;
    }
    mDownButtons |= bit;
    // 1 for left, -1 for right, 2 for middle.
    mLastDownButtonId = clickCode < 0 ? -1 : clickCode == 3 ? 2 : 1;
    mLastDownWidget = target;
    // A press on nothing still counts as held. Moves then go to MouseDrag, which returns early
    // because there is no pressed widget.
    if (target == nullptr)
        return true;
    if (target->WantsFocus())
        SetFocus(target);
    target->mIsDown = true;
    target->OnMouseDownCode(widgetX, widgetY, clickCode);
    return true;
}

bool WidgetManager::OnMouseUp(int x, int y, int clickCode)
{
    mLastInputUpdateCount = mUpdateCount;
    const std::int32_t bit = ButtonBit(clickCode);
    mActualDownButtons &= ~bit;
    // A release counts only for a button held in the capture. With left and right held, releasing
    // left sends code 1 but keeps the capture until right is up too; mIsDown is cleared at once.
    if (mLastDownWidget != nullptr && (mDownButtons & bit) != 0) {
        Widget* widget = mLastDownWidget;
        mDownButtons &= ~bit;
        if (mDownButtons == 0)
            mLastDownWidget = nullptr;
        widget->mIsDown = false;
        widget->OnMouseUpCode(x - widget->mX, y - widget->mY, clickCode);
    } else {
        mDownButtons &= ~bit;
    }
    // Hover is rechecked after the release, so the widget under the pointer is entered once the
    // capture ends.
    TrackMousePoint(x, y);
    return true;
}

bool WidgetManager::OnMouseExit(int, int)
{
    mLastInputUpdateCount = mUpdateCount;
    mMouseIn = false;
    if (mOverWidget != nullptr)
        LeaveWidget(mOverWidget);
    return true;
}

void WidgetManager::OnMouseWheel(int delta)
{
    mLastInputUpdateCount = mUpdateCount;
    // The wheel goes to the focus widget, not to the one under the pointer.
    if (mFocusWidget != nullptr)
        mFocusWidget->OnMouseWheel(delta);
}

void WidgetManager::SendReleases(Widget* widget, std::int32_t buttons)
{
    static constexpr struct {
        std::int32_t mBit;
        int mCode;
    } kReleases[] = {{1, 1}, {2, -1}, {4, 3}};
    // One release is sent per held button: left, right, then middle, with codes 1, -1 and 3, at
    // the last mouse point less the widget's position.
    for (const auto& release : kReleases) {
        if ((buttons & release.mBit) == 0)
            continue;
        widget->mIsDown = false;
        widget->OnMouseUpCode(mLastMouseX - widget->mX, mLastMouseY - widget->mY, release.mCode);
    }
}

void WidgetManager::CancelMouseDown()
{
    // Nothing happens when no widget holds the capture. Otherwise the capture is cleared before
    // the releases go out.
    if (mLastDownWidget == nullptr || mDownButtons == 0)
        return;
    Widget* widget = mLastDownWidget;
    const std::int32_t buttons = mDownButtons;
    mDownButtons = 0;
    mLastDownWidget = nullptr;
    SendReleases(widget, buttons);
}

// ---- Keys ---------------------------------------------------------------------------------

bool WidgetManager::OnKeyDown(int key)
{
    mLastInputUpdateCount = mUpdateCount;
    // Reset for each key, so the result tells only whether this key was used during the focus
    // widget's handling.
    mKeyUsed = false;
    // Keys outside the table are still delivered but not tracked.
    if (key >= 0 && key < kKeyCount)
        mKeyDown[key] = true;
    if (mFocusWidget != nullptr)
        mFocusWidget->OnKeyDown(key);
    return mKeyUsed;
}

bool WidgetManager::OnKeyUp(int key)
{
    mLastInputUpdateCount = mUpdateCount;
    mKeyUsed = false;
    if (key >= 0 && key < kKeyCount)
        mKeyDown[key] = false;
    // Ctrl+Tab belongs to the default tab widget, which takes only its character.
    if (key == kKeyTab && mKeyDown[kKeyControl])
        return false;
    if (mFocusWidget != nullptr)
        mFocusWidget->OnKeyUp(key);
    return mKeyUsed;
}

bool WidgetManager::OnKeyChar(char16_t c)
{
    mLastInputUpdateCount = mUpdateCount;
    mKeyUsed = false;
    // Ctrl+Tab's character goes to the default tab widget, when there is one, instead of the focus
    // widget.
    if (c == kKeyTab && mKeyDown[kKeyControl]) {
        if (mDefaultTab != nullptr)
            mDefaultTab->OnKeyChar(c);
        return mKeyUsed;
    }
    if (mFocusWidget != nullptr)
        mFocusWidget->OnKeyChar(c);
    return mKeyUsed;
}

// ---- Modal and popup widgets --------------------------------------------------------------

void WidgetManager::SetBaseModal(Widget* widget, const FlagAdjust& belowModalFlagsMod)
{
    mBaseModalWidget = widget;
    mBelowModalFlagsMod = belowModalFlagsMod;
    const std::int32_t removed = belowModalFlagsMod.mRemoveFlags;
    // IsBelow tests depth-first order from the manager, so the modal widget's own descendants are
    // not below it. With a null widget, any attached widget counts as below.
    if (removed & WIDGETFLAGS_ALLOW_MOUSE) {
        if (mOverWidget != nullptr && IsBelow(mOverWidget, widget))
            LeaveWidget(mOverWidget);
        // The press is dropped and its releases sent, as in CancelMouseDown.
        if (mLastDownWidget != nullptr && IsBelow(mLastDownWidget, widget)) {
            Widget* pressed = mLastDownWidget;
            const std::int32_t buttons = mDownButtons;
            mLastDownWidget = nullptr;
            mDownButtons = 0;
            SendReleases(pressed, buttons);
        }
    }
    if ((removed & WIDGETFLAGS_ALLOW_FOCUS) && mFocusWidget != nullptr &&
        IsBelow(mFocusWidget, widget)) {
        Widget* focus = mFocusWidget;
        mFocusWidget = nullptr;
        focus->OnFocusLost();
    }
}

void WidgetManager::PushModalWidget(Widget* widget)
{
    PushModalWidget(widget, mDefaultBelowModalFlagsMod);
}

void WidgetManager::PushModalWidget(Widget* widget, const FlagAdjust& belowModalFlagsMod)
{
    // Records the widget together with the modal widget, focus and below-modal adjust it replaces,
    // for PopModalWidget.
    mPreModalInfoList.push_back({widget, mBaseModalWidget, mFocusWidget, mBelowModalFlagsMod});
    SetBaseModal(widget, belowModalFlagsMod);
}

void WidgetManager::PopModalWidget(Widget* widget)
{
    // Only the top of the stack can be popped; any other widget is ignored.
    if (mPreModalInfoList.empty() || mPreModalInfoList.back().mModalWidget != widget)
        return;
    // Layers whose earlier modal widget went meanwhile are unwound together.
    for (;;) {
        const ModalHistoryEntry entry = mPreModalInfoList.back();
        SetBaseModal(entry.mPrevBaseModalWidget, entry.mPrevBelowModalFlagsMod);
        // Focus comes back only when none is held now; an earlier focus that was removed has been
        // cleared to null.
        if (mFocusWidget == nullptr) {
            mFocusWidget = entry.mPrevFocusWidget;
            if (mFocusWidget != nullptr)
                mFocusWidget->OnFocusGained();
        }
        mPreModalInfoList.pop_back();
        // Example: A is pushed, then B, and then A is removed, so B's entry holds null. Popping B
        // then also pops A's entry and restores what came before A.
        if (entry.mPrevBaseModalWidget != nullptr || mPreModalInfoList.empty())
            break;
    }
}

void WidgetManager::SetPopupWidget(Widget* widget)
{
    mPopupWidget = widget;
    AddWidget(widget);
}

void WidgetManager::RemovePopupWidget()
{
    if (mPopupWidget == nullptr)
        return;
    Widget* popup = mPopupWidget;
    mPopupWidget = nullptr;
    RemoveWidget(popup);
}

} // namespace Zest
