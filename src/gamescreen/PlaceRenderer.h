#pragma once
// The renderer of one place of the level places editor: the picture of the object the place stands
// for, at the place's position in force, with the place's shadow, and the outline of the place the
// editor has selected. The editor makes one per place while the game is in editor mode; it is
// finished once the game leaves that mode or the editor detaches it from its place. Each update
// refits the position's drawing size and anchor to the picture, so a place always shows its picture
// at the picture's own size around its junction point.
//
// Configuration: "debug/@disable_draw_selected_obj_contour_in_editor" turns the outline off. Log
// channel "Tolvar.PlaceRenderer".
//
// Main thread only.
#include "gamescreen/BasicRenderer.h"
#include "gamescreen/ObjDrawer.h"

namespace velko::game::logic {
class Place;
} // namespace velko::game::logic

namespace velko::game::gui {

class PlaceRenderer : public BasicGameRenderer {
public:
    // The place belongs to the editor's list, which outlives the renderer's use of it.
    PlaceRenderer(GameDesktop* control, logic::Place* place);
    ~PlaceRenderer() override;

    bool is_finished() override;
    void draw(Zest::Graphics& g) override;
    // The place's shadow.
    void draw_under(Zest::Graphics& g) override;
    // The drawing key and the refit of the picture's size.
    void update(float dt) override;
    bool visible_when_paused() override;

    // The place is no longer drawn: the renderer is finished.
    void detach() { m_place = nullptr; }
    const logic::Place* place() const { return m_place; }
    ObjDrawer& drawer() { return m_drawer; }

private:
    logic::Place* m_place;
    ObjDrawer m_drawer;
};

} // namespace velko::game::gui
