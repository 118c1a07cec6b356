/*
 * Keeps each container's children sorted by z-order, bottom-most first, and does the recursive
 * work shared by widgets and the manager: attaching a subtree to the manager and detaching it,
 * raising dirty marks to the top level, and the update and draw walks. Each walk runs under a
 * FlagsScope, which applies the container's mWidgetFlagsMod to both flag words and restores them
 * on the way out. A walk switches to the over word once it meets the manager's base modal widget.
 * The update walks step through mUpdateIterator, so RemoveWidget and the z-order moves, when
 * called during a visit, can move it past the child they take out.
 */
#include "framework/widgets/WidgetContainer.h"

#include <algorithm>
#include <iterator>

#include "framework/graphics/Graphics.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"

namespace Zest {

namespace {

// Restores both flag words when a traversal leaves a container, also on an exception.
class FlagsScope {
public:
    // mIsOver is not saved, so once a walk meets the modal widget it stays on the over word even
    // after leaving that container.
    FlagsScope(TraversalFlags& flags, const FlagAdjust& adjust)
        : mFlags(flags), mOver(flags.mOverFlags), mUnder(flags.mUnderFlags)
    {
        flags.mOverFlags = adjust.Apply(flags.mOverFlags);
        flags.mUnderFlags = adjust.Apply(flags.mUnderFlags);
    }
    ~FlagsScope()
    {
        mFlags.mOverFlags = mOver;
        mFlags.mUnderFlags = mUnder;
    }
    FlagsScope(const FlagsScope&) = delete;
    FlagsScope& operator=(const FlagsScope&) = delete;

private:
    TraversalFlags& mFlags;
    std::int32_t mOver;
    std::int32_t mUnder;
};

} // namespace

Rect WidgetContainer::GetRect() const
{
    return Rect(mX, mY, mWidth, mHeight);
}

bool WidgetContainer::Intersects(const WidgetContainer* other) const
{
    // Edges are exclusive: (0,0,10,10) and (10,0,5,5) share only the line x = 10 and do not
    // intersect.
    return mX < other->mX + other->mWidth && other->mX < mX + mWidth &&
           mY < other->mY + other->mHeight && other->mY < mY + mHeight;
}

void WidgetContainer::InsertWidgetHelper(WidgetList::iterator start, Widget* widget)
{
    auto it = start;
    // Skips the children below the widget; a scan from begin() stops at the first child of equal
    // or higher z-order.
    while (it != mWidgets.end() && (*it)->mZOrder < widget->mZOrder)
        ++it;
    // Stopping at the first child or at an equal one inserts before it. A scan from begin()
    // therefore puts the widget at the bottom of its equals: z-orders 0,0,5 with a new 0 give
    // new,0,0,5.
    if (it != mWidgets.end() && (it == mWidgets.begin() || (*it)->mZOrder == widget->mZOrder)) {
        mWidgets.insert(it, widget);
        return;
    }
    // Either the end was reached or a higher z-order was met: back up to the last child that
    // does not lie above the widget.
    while (it != mWidgets.begin()) {
        --it;
        if ((*it)->mZOrder <= widget->mZOrder) {
            // A scan from end() keeps the widget on top of its equals: 0,0,5 with a new 0 give
            // 0,0,new,5.
            mWidgets.insert(std::next(it), widget);
            return;
        }
    }
    // Reached when every child lies above the widget or the list is empty.
    mWidgets.push_front(widget);
}

void WidgetContainer::AddWidget(Widget* widget)
{
    // Null and duplicates are ignored, so a widget appears at most once in a list.
    if (widget == nullptr || HasWidget(widget))
        return;
    // The scan starts at end(), so the widget goes above every child of equal z-order.
    InsertWidgetHelper(mWidgets.end(), widget);
    widget->mWidgetManager = mWidgetManager;
    widget->mParent = this;
    // Only an attached container passes the manager down. AddedToManager spreads it through the
    // new subtree, and the mouse is rechecked because the widget may now lie under the pointer.
    if (mWidgetManager != nullptr) {
        widget->AddedToManager(mWidgetManager);
        widget->InvalidateArea();
        mWidgetManager->RecheckMouse();
    }
    MarkDirty();
}

bool WidgetContainer::HasWidget(const Widget* widget) const
{
    return std::find(mWidgets.begin(), mWidgets.end(), widget) != mWidgets.end();
}

void WidgetContainer::WidgetRemovedHelper()
{
    // A subtree that was never attached has nothing to clear. The manager is kept in a local
    // because mWidgetManager is cleared at the end.
    WidgetManager* manager = mWidgetManager;
    if (manager == nullptr)
        return;
    // Children go first, so each descendant leaves the manager's hover, press and focus before its
    // parent.
    for (Widget* child : mWidgets)
        child->WidgetRemovedHelper();
    // Only widgets sit below a manager.
    Widget* self = static_cast<Widget*>(this);
    manager->OnWidgetRemoved(self);
    // Modal history that names the widget is cleared, so PopModalWidget never restores a removed
    // widget as modal or focus.
    for (ModalHistoryEntry& entry : manager->mPreModalInfoList) {
        if (entry.mPrevBaseModalWidget == self)
            entry.mPrevBaseModalWidget = nullptr;
        if (entry.mPrevFocusWidget == self)
            entry.mPrevFocusWidget = nullptr;
    }
    RemovedFromManager(manager);
    // This runs while mParent is still set (RemoveWidget clears it afterwards), so the area the
    // widget leaves is redrawn through its parent.
    InvalidateArea();
    mWidgetManager = nullptr;
}

void WidgetContainer::RemoveWidget(Widget* widget)
{
    const auto it = std::find(mWidgets.begin(), mWidgets.end(), widget);
    if (it == mWidgets.end())
        return;
    widget->WidgetRemovedHelper();
    widget->mParent = nullptr;
    // Found again: the detach calls may have reordered the list.
    const auto at = std::find(mWidgets.begin(), mWidgets.end(), widget);
    if (at == mWidgets.end())
        return;
    // Erasing the child under an update walk hands the walk the next child. The flag stops
    // UpdateChildren from stepping past that child.
    if (at == mUpdateIterator) {
        mUpdateIterator = mWidgets.erase(at);
        mUpdateIteratorModified = true;
    } else {
        mWidgets.erase(at);
    }
}

void WidgetContainer::OnWidgetRemoved(Widget*)
{
}

void WidgetContainer::RemoveAllWidgets(bool deleteWidgets, bool recursive)
{
    // Each pass takes the front, so RemoveWidget always finds it. With recursion, a child's own
    // children are removed after it has left this list. Deletion comes last, so a widget is never
    // deleted while still listed.
    while (!mWidgets.empty()) {
        Widget* widget = mWidgets.front();
        RemoveWidget(widget);
        if (recursive)
            widget->RemoveAllWidgets(deleteWidgets, recursive);
        if (deleteWidgets)
            delete widget;
    }
}

void WidgetContainer::SetFocus(Widget*)
{
}

namespace {

// Depth first in list order: 1 when a is met first, -1 when b is, 0 when neither.
int FirstMet(const WidgetContainer& container, const Widget* a, const Widget* b)
{
    // Each child is checked before its own children and before later siblings, so a widget is met
    // before all of its descendants.
    for (const Widget* child : container.mWidgets) {
        if (child == a)
            return 1;
        if (child == b)
            return -1;
        if (const int found = FirstMet(*child, a, b); found != 0)
            return found;
    }
    return 0;
}

} // namespace

bool WidgetContainer::IsBelow(const Widget* a, const Widget* b) const
{
    // False when b comes first or when neither is found. A descendant of b is met after b, so it
    // is never below b.
    return FirstMet(*this, a, b) == 1;
}

void WidgetContainer::MarkAllDirty()
{
    // The container's own mark goes up through MarkDirty; the children's flags are set directly,
    // then each subtree is handled in turn.
    MarkDirty();
    for (Widget* child : mWidgets) {
        child->mDirty = true;
        child->MarkAllDirty();
    }
}

template <class StartFn>
void WidgetContainer::Reorder(Widget* widget, StartFn start)
{
    const auto it = std::find(mWidgets.begin(), mWidgets.end(), widget);
    if (it == mWidgets.end())
        return;
    // The widget is erased first, which moves an update walk on as RemoveWidget does. start() is
    // called only after the erase, so it never returns an iterator to the erased node.
    const bool wasIterator = it == mUpdateIterator;
    const auto next = mWidgets.erase(it);
    if (wasIterator) {
        mUpdateIterator = next;
        mUpdateIteratorModified = true;
    }
    // A reference that is not a child gives end(), which acts like BringToFront.
    InsertWidgetHelper(start(), widget);
    widget->OnOrderChanged();
}

void WidgetContainer::BringToFront(Widget* widget)
{
    Reorder(widget, [this] { return mWidgets.end(); });
}

void WidgetContainer::SendToBack(Widget* widget)
{
    Reorder(widget, [this] { return mWidgets.begin(); });
}

void WidgetContainer::PutBehind(Widget* widget, Widget* reference)
{
    Reorder(widget, [this, reference] { return std::find(mWidgets.begin(), mWidgets.end(), reference); });
}

void WidgetContainer::PutInFront(Widget* widget, Widget* reference)
{
    Reorder(widget, [this, reference] {
        const auto it = std::find(mWidgets.begin(), mWidgets.end(), reference);
        return it == mWidgets.end() ? it : std::next(it);
    });
}

Point WidgetContainer::GetAbsPos() const
{
    // Sums positions up the parent chain, the root's own included: a child at (5,7) in a widget at
    // (100,50) on a manager at (0,0) is at (105,57).
    if (mParent == nullptr)
        return Point{mX, mY};
    const Point parent = mParent->GetAbsPos();
    return Point{mX + parent.mX, mY + parent.mY};
}

void WidgetContainer::MarkDirty()
{
    // Marks climb to the root, which sets its own flag; every level below goes through
    // MarkDirty(child).
    if (mParent != nullptr)
        mParent->MarkDirty(this);
    else
        mDirty = true;
}

void WidgetContainer::MarkDirty(WidgetContainer* child)
{
    // Below the top level the mark always goes up: a child hidden when its parent was last drawn
    // keeps its flag, and a later mark of it must still reach the top-level widget, which is what
    // gets drawn.
    if (child->mDirty && mParent == nullptr)
        return;
    MarkDirty();
    child->mDirty = true;
    if (mParent != nullptr)
        return;
    // A translucent child also needs what lies behind it redrawn, and InvalidateArea does that
    // along with the widgets above.
    if (child->mTranslucent) {
        InvalidateArea(child);
        return;
    }
    // What lies above the child is drawn over it again.
    const auto at = std::find(mWidgets.begin(), mWidgets.end(), child);
    // Each widget marked here marks those above it in turn. The early return keeps a top-level
    // widget from being handled twice, so the chain ends.
    if (at != mWidgets.end())
        MarkIntersectingDirty(std::next(at), child);
}

void WidgetContainer::MarkIntersectingDirty(WidgetList::iterator from, const WidgetContainer* child)
{
    // Hidden widgets are skipped.
    for (auto it = from; it != mWidgets.end(); ++it) {
        Widget* widget = *it;
        if (widget->mVisible && widget->Intersects(child))
            MarkDirty(widget);
    }
}

void WidgetContainer::InvalidateArea()
{
    if (mParent != nullptr)
        mParent->InvalidateArea(this);
    else
        mDirty = true;
}

void WidgetContainer::InvalidateArea(WidgetContainer* child)
{
    InvalidateArea();
    child->mDirty = true;
    // Only the top level works out overlap; inner levels are redrawn with their top-level widget.
    if (mParent != nullptr)
        return;

    const auto at = std::find(mWidgets.begin(), mWidgets.end(), child);
    if (at == mWidgets.end())
        return;
    // Below the child: redrawn up to the first opaque widget that covers the child's visible part.
    const Rect area = child->GetRect().Intersection(Rect(0, 0, mWidth, mHeight));
    // A reverse iterator made from at starts at the child just below and walks down to the bottom.
    for (auto it = std::make_reverse_iterator(at); it != mWidgets.rend(); ++it) {
        Widget* below = *it;
        if (!below->mVisible)
            continue;
        // A visible widget that is neither see-through nor translucent and holds both corners
        // covers the whole area. It is redrawn, and nothing further down needs redrawing.
        if (!below->mSeeThrough && !below->mTranslucent &&
            below->Contains(area.mX, area.mY) &&
            below->Contains(area.mX + area.mWidth - 1, area.mY + area.mHeight - 1)) {
            below->MarkDirty();
            break;
        }
        if (below->Intersects(child))
            MarkDirty(below);
    }
    // Starting at the child itself is harmless: its flag is already set, so MarkDirty(child)
    // returns at once.
    MarkIntersectingDirty(at, child);
}

void WidgetContainer::AddedToManager(WidgetManager* manager)
{
    for (Widget* child : mWidgets) {
        child->mWidgetManager = manager;
        child->AddedToManager(manager);
        MarkDirty();
    }
}

void WidgetContainer::RemovedFromManager(WidgetManager* manager)
{
    for (Widget* child : mWidgets) {
        manager->OnWidgetRemoved(child);
        child->RemovedFromManager(manager);
        child->mWidgetManager = nullptr;
    }
    // The popup is forgotten when it leaves, so OnMouseDown never acts on a removed popup.
    if (manager->mPopupWidget == this)
        manager->mPopupWidget = nullptr;
}

template <class VisitFn>
void WidgetContainer::UpdateChildren(TraversalFlags& flags, VisitFn visit)
{
    // Through the member iterator: a child removed during its visit moves it on (RemoveWidget).
    mUpdateIterator = mWidgets.begin();
    // A child may take this container off the manager (a control closing its own panel): the
    // rest of it is no longer the manager's to update.
    while (mUpdateIterator != mWidgets.end() && mWidgetManager != nullptr) {
        mUpdateIteratorModified = false;
        Widget* child = *mUpdateIterator;
        // On reaching the modal widget the walk switches to the over word for it and for every
        // later child.
        if (child == mWidgetManager->mBaseModalWidget)
            flags.mIsOver = true;
        visit(child);
        if (!mUpdateIteratorModified)
            ++mUpdateIterator;
    }
}

void WidgetContainer::Update()
{
    ++mUpdateCount;
}

void WidgetContainer::UpdateAll(TraversalFlags& flags)
{
    FlagsScope scope(flags, mWidgetFlagsMod);
    const std::int32_t word = flags.Effective();
    if (word & WIDGETFLAGS_MARK_DIRTY)
        MarkDirty();
    if (mWidgetManager != nullptr) {
        // Update runs at most once per manager update count, even if the widget is visited again
        // in the same pass.
        if ((word & WIDGETFLAGS_UPDATE) && mWidgetManager->mUpdateCount != mLastWMUpdateCount) {
            mLastWMUpdateCount = mWidgetManager->mUpdateCount;
            Update();
        }
        // Children are walked only while the container is attached to a manager.
        UpdateChildren(flags, [&flags](Widget* child) { child->UpdateAll(flags); });
    }
    mUpdateIteratorModified = true;
}

void WidgetContainer::UpdateFraction(float)
{
}

void WidgetContainer::UpdateFractionAll(TraversalFlags& flags, float fraction)
{
    FlagsScope scope(flags, mWidgetFlagsMod);
    const std::int32_t word = flags.Effective();
    if (mWidgetManager != nullptr) {
        // Unlike UpdateAll, this has no once-per-count guard.
        if (word & WIDGETFLAGS_UPDATE)
            UpdateFraction(fraction);
        UpdateChildren(flags, [&flags, fraction](Widget* child) { child->UpdateFractionAll(flags, fraction); });
    }
    mUpdateIteratorModified = true;
}

void WidgetContainer::Draw(Graphics*)
{
}

void WidgetContainer::DrawAll(TraversalFlags& flags, Graphics* g)
{
    FlagsScope scope(flags, mWidgetFlagsMod);
    const std::int32_t word = flags.Effective();
    // The clip is in this container's coordinates, because the caller has already translated g to
    // its position.
    if (mClip && (word & WIDGETFLAGS_CLIP))
        g->ClipRect(0, 0, mWidth, mHeight);
    // A leaf draws straight into g. With children, Draw runs inside PushState and PopState, so
    // whatever state it sets does not reach the children.
    if (mWidgets.empty()) {
        if (word & WIDGETFLAGS_DRAW)
            Draw(g);
        return;
    }
    if (word & WIDGETFLAGS_DRAW) {
        g->PushState();
        Draw(g);
        g->PopState();
    }
    // Children are drawn whether dirty or not, so a redrawn top-level widget repaints its whole
    // subtree.
    for (Widget* child : mWidgets) {
        if (!child->mVisible)
            continue;
        if (mWidgetManager != nullptr && child == mWidgetManager->mBaseModalWidget)
            flags.mIsOver = true;
        // Each child draws on its own copy moved to its position, so a child at (5,7) paints its
        // (0,0) at the parent's (5,7).
        Graphics copy(*g);
        copy.Translate(child->mX, child->mY);
        child->DrawAll(flags, &copy);
        child->mDirty = false;
    }
}

void WidgetContainer::OnSystemColorsChangedAll()
{
    // The parent is handled before its children.
    OnSystemColorsChanged();
    for (Widget* child : mWidgets)
        child->OnSystemColorsChangedAll();
}

void WidgetContainer::OnSystemColorsChanged()
{
}

} // namespace Zest
