#pragma once
// The big ghost of a ghost foul. It takes a small ghost of the in-level interface, gives it the big
// picture ("data/gui/images/ghost_big") to grow to, and runs the ghost hunt: while it lives the
// level gets no clicks (the desktop hands them to the ghosts), the cursor shows the hunt, a life bar
// slides up at the bottom of the view and play time runs "game/@ghost_time_k" (3) times as fast.
// Each hit on a pixel of the ghost's first frame whose alpha reaches "game/@ghost_alpha_threshold"
// (100) takes "game/@ghost_click_damage" (0.1001) of its life and speeds it up for a while (from 1
// to "game/@ghost_damage__speed_k_max" (2) times its average speed in
// "game/@ghost_damage__time_accel" (0.5) s, held "game/@ghost_damage__time_speed_k_max" (1) s per
// hit, and back); at no life it fades away.
//
// Resources skin "menu/game/interface/fouls/ghost_big": "speed_average", "num_points". Pictures of
// the life bar: "data\\Gui\\Images\\ghost_life" over "data\\Gui\\Images\\ghost_life_background";
// a picture that does not load is not drawn (a ghost without its picture is never hit). Sounds
// "data//sound//game//ghost_damage", "ghost_kill", "ghost_miss".
//
// The average speed and the life bar's offset below the view are shared by every ghost of the
// program (the offset starts at 150 and is never reset). The hunt's cursor ends with the last ghost
// of the desktop. Main thread only.
#include <cstdint>
#include <memory>

#include "base/Point2.h"
#include "framework/display/SharedImage.h"
#include "gamescreen/BasicRenderer.h"
#include "shell/ImagesCache.h"

namespace velko::game::gui {

class Ghost;

// One drawn frame's slide of the life bar's offset: up while the ghost has life, down below the
// view (at least to 150) once it has none.
std::int32_t slide_life_bar(std::int32_t offset, float life);

class GhostRenderer : public BasicGameRenderer {
public:
    GhostRenderer(GameDesktop* control, std::shared_ptr<Ghost> ghost);
    // The normal cursor again, unless another ghost of the desktop still exists.
    ~GhostRenderer() override;

    bool is_finished() override;
    void draw(Zest::Graphics& g) override;
    void draw_under(Zest::Graphics& /*g*/) override {}
    void update(float dt) override;
    bool visible_when_paused() override { return true; }

    // Fully grown and with life left.
    bool is_alive() const;
    // The screen point falls on a pixel of the unscaled first frame at the ghost's centre whose
    // alpha reaches the threshold.
    bool hit_test(math::Point2<std::int32_t> point) const;
    // A hit, a kill or a miss; nothing while the ghost grows or once it has no life.
    void on_click(math::Point2<std::int32_t> point);

    float life() const { return m_life; }
    float speed_factor() const { return m_speed_factor; }
    float damage_time() const { return m_damage_time; }
    const std::shared_ptr<Ghost>& ghost() const { return m_ghost; }

    static float average_speed();
    static std::int32_t life_bar_offset();

private:
    std::shared_ptr<Ghost> m_ghost;
    float m_life = 1.0f;
    float m_speed_factor = 1.0f;
    float m_damage_time = 0.0f;
    ImagesCache m_images;
    Zest::SharedImageHandle m_image;
};

} // namespace velko::game::gui
