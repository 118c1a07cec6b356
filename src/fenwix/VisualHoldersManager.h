#pragma once
// The on-screen editor of rectangle property holders: every RectanglePropertyHolderBase registers
// with the active manager while it lives. The application makes one and makes it active when
// "app/@use_visual_property_holders" is set; with none active, holders register nowhere.
#include <cstdint>
#include <list>

#include "framework/widgets/Widget.h"

namespace Zest {
class Graphics;
}

namespace velko::fenwix {

class RectanglePropertyHolderBase;

class FenwixVisualHoldersManager {
public:
    // The editor's widget: covers the screen while the editor is shown.
    class Impl;
    using Holders = std::list<RectanglePropertyHolderBase*>;

    FenwixVisualHoldersManager();
    // Stops being the active manager, when it is; deletes the widget unless it is on screen (the
    // widget manager keeps it then).
    ~FenwixVisualHoldersManager();
    FenwixVisualHoldersManager(const FenwixVisualHoldersManager&) = delete;
    FenwixVisualHoldersManager& operator=(const FenwixVisualHoldersManager&) = delete;

    // Appends the holder, dropping an earlier entry for it first: the last registered is on top.
    void add_holder(RectanglePropertyHolderBase* holder);
    // Removes the holder's entry; nothing when it has none.
    void remove_holder(RectanglePropertyHolderBase* holder);
    // In registration order; not owned.
    const Holders& holders() const;

    Impl* widget() const { return m_impl; }
    // The same widget as the widget tree knows it.
    Zest::Widget* tree_widget() const;

    // Lays the editor's widget over the whole screen on the application's widget manager.
    void show();
    void hide();
    bool is_shown() const;

private:
    Impl* m_impl;  // owned
};

// A see-through widget over the whole screen: the holder under the mouse is framed, and dragging it
// with the left button moves it by the mouse movement.
class FenwixVisualHoldersManager::Impl : public Zest::Widget {
public:
    Impl();
    ~Impl() override;

    // The last registered editable holder whose rectangle (at its screen position, of its size)
    // holds the point; null when none does.
    RectanglePropertyHolderBase* holder_at(int x, int y) const;
    RectanglePropertyHolderBase* dragged() const { return m_dragged; }
    RectanglePropertyHolderBase* hovered() const { return m_hovered; }

    // The dragged holder with a faint fill, else the hovered one with a stronger fill.
    void Draw(Zest::Graphics* g) override;
    void OnMouseMove(int x, int y) override;
    void OnMouseButtonDown(int x, int y, int button, int clickCount) override;
    void OnMouseButtonUp(int x, int y, int button, int clickCount) override;
    void OnMouseDrag(int x, int y) override;

private:
    friend class FenwixVisualHoldersManager;

    // White fill of the given alpha under an opaque red outline, over the holder's rectangle.
    void draw_frame(Zest::Graphics* g, const RectanglePropertyHolderBase& holder, int alpha);
    // A holder going away is neither dragged nor hovered any more.
    void forget(const RectanglePropertyHolderBase* holder);

    Holders m_holders;
    bool m_shown = false;  // in the widget manager
    RectanglePropertyHolderBase* m_dragged = nullptr;
    RectanglePropertyHolderBase* m_hovered = nullptr;
    std::int32_t m_last_x = 0;
    std::int32_t m_last_y = 0;
};

// The active manager, or null.
FenwixVisualHoldersManager* visual_holders_manager();
void set_visual_holders_manager(FenwixVisualHoldersManager* manager);
// A manager is active and shown: the game takes no input meanwhile.
bool is_visual_editing();

} // namespace velko::fenwix
