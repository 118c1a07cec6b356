#pragma once
// The on-screen editor of rectangle property holders: every RectanglePropertyHolderBase registers
// with the active manager while it lives. The application makes one and makes it active when
// "app/@use_visual_property_holders" is set; with none active, holders register nowhere.
#include <list>

namespace Zest {
class Widget;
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

// The active manager, or null.
FenwixVisualHoldersManager* visual_holders_manager();
void set_visual_holders_manager(FenwixVisualHoldersManager* manager);
// A manager is active and shown: the game takes no input meanwhile.
bool is_visual_editing();

} // namespace velko::fenwix
