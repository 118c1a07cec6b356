#pragma once
// The renderer of one scene object of a level. The desktop makes one for every material object the
// level model announces; it holds the object weakly and reports itself finished once the object is
// gone. Each frame it takes its drawing key from the object's position (level within its plane),
// draws the object's shadow in its group's pre-pass (so shadows lie under every object of the group),
// then the object's picture through its drawer, the fire of a lit light source, and the outline of
// the object a pair is being matched with (or of every object under "debug/@draw_contours"). Before a
// level starts, the level-loading worker prepares the pictures of every presentation and placement of
// the object.
//
// Configuration: "game-tips_lights/@tips_lights_num" (3 flashes a tip), "game-tips_lights/@tips_lights_dtime"
// (1 s between them), "debug/@draw_contours", "debug/@draw_titles_keys" (font "DebugFont").
//
// Main thread, except create_images_cache, which the level-loading worker calls while the desktop
// neither updates nor draws.
#include <cstdint>
#include <memory>
#include <string>

#include "gamescreen/BasicRenderer.h"
#include "gamescreen/ObjDrawer.h"
#include "logic/level/Position.h"

namespace velko::fenwix {
class AnimationSpot;
} // namespace velko::fenwix

namespace velko::game::logic {
class MaterialObj;
class Shape;
} // namespace velko::game::logic

namespace velko::game::gui {

class BasicObjRenderer : public BasicGameRenderer {
public:
    // Depth and order from the object's position: its level and its plane.
    BasicObjRenderer(GameDesktop* control, std::weak_ptr<logic::MaterialObj> obj);
    ~BasicObjRenderer() override;

    // The object is gone.
    bool is_finished() override;
    void draw_under(Zest::Graphics& g) override;
    // Takes the drawing key from the object again.
    void update(float dt) override;
    std::weak_ptr<logic::Obj> get_obj() override;
    bool visible_when_paused() override;

protected:
    std::weak_ptr<logic::MaterialObj> m_obj;
};

class ObjRenderer : public BasicObjRenderer {
public:
    ObjRenderer(GameDesktop* control, std::weak_ptr<logic::MaterialObj> obj);
    ~ObjRenderer() override;

    void draw(Zest::Graphics& g) override;
    // The shadow, when the objects data has one of the object's shadow name.
    void draw_under(Zest::Graphics& g) override;
    // The key, the drawer's animations, the fire and the tip flashes.
    void update(float dt) override;

    ObjDrawer& drawer() { return m_drawer; }
    const ObjDrawer& drawer() const { return m_drawer; }
    // The level model's hit shape over the drawer.
    std::shared_ptr<logic::Shape> create_shape();
    // Flashes the object (or points the tip at the live container of a hidden one).
    void show_tip();
    // The caches of every presentation of the object at every visible placement; an object that is
    // gone gets none (and is logged).
    void create_images_cache();

    const std::shared_ptr<fenwix::AnimationSpot>& fire_spot() const { return m_fire_spot; }
    std::uint32_t tips_left() const { return m_tips_left; }
    float next_tip_time() const { return m_next_tip_time; }

private:
    void set_up_fire(const logic::MaterialObj& obj);
    void place_fire(const logic::MaterialObj& obj, float dt);
    void flash_tip();

    ObjDrawer m_drawer;
    std::string m_presentation_name;
    logic::Position m_drawing_params;
    std::shared_ptr<fenwix::AnimationSpot> m_fire_spot;
    // Holds the fire's picture for the spot.
    Zest::SharedImageHandle m_fire_picture;
    std::uint32_t m_tips_left = 0;
    float m_next_tip_time;
};

} // namespace velko::game::gui
