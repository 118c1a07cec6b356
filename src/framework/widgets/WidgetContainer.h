#pragma once
// The common base of every widget and of the widget manager: an ordered list of children (not
// owned), a rectangle in the parent's coordinates, dirty marks, and the update, draw and z-order
// traversals. Children are kept sorted by z-order, bottom-most first.
#include <cstdint>
#include <list>

#include "framework/graphics/Rect.h"

namespace Zest {

class Graphics;
class Widget;
class WidgetManager;

// The behaviour bits of a traversal's flag word.
enum WidgetFlags : std::int32_t {
    WIDGETFLAGS_UPDATE = 1,
    WIDGETFLAGS_MARK_DIRTY = 2,
    WIDGETFLAGS_DRAW = 4,
    WIDGETFLAGS_CLIP = 8,
    WIDGETFLAGS_ALLOW_MOUSE = 16,
    WIDGETFLAGS_ALLOW_FOCUS = 32,
};

// Bits to set and bits to clear in a flag word.
struct FlagAdjust {
    std::int32_t mAddFlags = 0;
    std::int32_t mRemoveFlags = 0;

    std::int32_t Apply(std::int32_t flags) const { return (flags | mAddFlags) & ~mRemoveFlags; }
};

// The flag words of a traversal: widgets at or above the modal widget use the over word, those
// below it the under word.
struct TraversalFlags {
    std::int32_t mOverFlags = 0;
    std::int32_t mUnderFlags = 0;
    bool mIsOver = true;

    std::int32_t Effective() const { return mIsOver ? mOverFlags : mUnderFlags; }
};

struct Point {
    std::int32_t mX = 0;
    std::int32_t mY = 0;
};

class WidgetContainer {
public:
    WidgetContainer() = default;
    // Frees only the list; the children belong to whoever made them.
    virtual ~WidgetContainer() = default;
    WidgetContainer(const WidgetContainer&) = delete;
    WidgetContainer& operator=(const WidgetContainer&) = delete;

    virtual Rect GetRect() const;
    // The rectangles overlap (edges exclusive).
    virtual bool Intersects(const WidgetContainer* other) const;
    // Nothing when already a child: inserted by z-order on top of its equals, attached to this
    // container's manager.
    virtual void AddWidget(Widget* widget);
    // Nothing when not a child: its subtree is detached from the manager first.
    virtual void RemoveWidget(Widget* widget);
    virtual bool HasWidget(const Widget* widget) const;
    virtual void OnWidgetRemoved(Widget* widget);
    // Removes every child (depth first when recursive), deleting each when asked.
    virtual void RemoveAllWidgets(bool deleteWidgets = false, bool recursive = false);
    virtual void SetFocus(Widget* widget);
    // a is met before b in a depth-first walk of this subtree.
    virtual bool IsBelow(const Widget* a, const Widget* b) const;
    virtual void MarkAllDirty();
    // The four z-order moves do nothing for a widget that is not a child; the z-order always wins
    // over the asked position.
    virtual void BringToFront(Widget* widget);
    virtual void SendToBack(Widget* widget);
    virtual void PutBehind(Widget* widget, Widget* reference);
    virtual void PutInFront(Widget* widget, Widget* reference);
    // The position on the manager.
    virtual Point GetAbsPos() const;
    virtual void MarkDirty(WidgetContainer* child);
    virtual void MarkDirty();
    // Marks the child dirty and redraws whatever its area shows from below.
    virtual void InvalidateArea(WidgetContainer* child);
    virtual void InvalidateArea();
    virtual void AddedToManager(WidgetManager* manager);
    virtual void RemovedFromManager(WidgetManager* manager);
    virtual void Update();
    virtual void UpdateAll(TraversalFlags& flags);
    virtual void UpdateFraction(float fraction);
    virtual void UpdateFractionAll(TraversalFlags& flags, float fraction);
    virtual void Draw(Graphics* g);
    virtual void DrawAll(TraversalFlags& flags, Graphics* g);
    virtual void OnSystemColorsChangedAll();
    virtual void OnSystemColorsChanged();

    using WidgetList = std::list<Widget*>;

    WidgetList mWidgets;
    WidgetManager* mWidgetManager = nullptr;
    WidgetContainer* mParent = nullptr;
    // The child under the update iterator was removed during a traversal.
    bool mUpdateIteratorModified = false;
    WidgetList::iterator mUpdateIterator = mWidgets.end();
    // The manager's update count when Update last ran here.
    std::int32_t mLastWMUpdateCount = 0;
    std::int32_t mUpdateCount = 0;
    bool mDirty = false;
    std::int32_t mX = 0;
    std::int32_t mY = 0;
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    // What lies behind may show through: dirtying this redraws the area behind it too.
    bool mTranslucent = false;
    bool mClip = true;
    FlagAdjust mWidgetFlagsMod;
    std::int32_t mPriority = 0;
    std::int32_t mZOrder = 0;

protected:
    // Inserts by z-order, scanning from start.
    void InsertWidgetHelper(WidgetList::iterator start, Widget* widget);
    // MarkDirty on every visible child from that position on that overlaps the given one.
    void MarkIntersectingDirty(WidgetList::iterator from, const WidgetContainer* child);
    // Detaches the widget's subtree from the manager, depth first.
    void WidgetRemovedHelper();
    // Takes the widget out of the list, reinserts it from the position the callback picks and
    // tells it; nothing when it is not a child.
    template <class StartFn>
    void Reorder(Widget* widget, StartFn start);
    // Visits every child, visible or not, in list order; the modal widget and those after it
    // take the over flags.
    template <class VisitFn>
    void UpdateChildren(TraversalFlags& flags, VisitFn visit);
};

} // namespace Zest
