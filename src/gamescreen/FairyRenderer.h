#pragma once
// The fairy: it flies in from off the screen, wanders over the visible game area on smooth random
// curves and, after 20 to 30 seconds of game time ("fairy/@disappear_interval_min", "_max"), flies
// off again; until caught it is drawn only over the scene, passing under the panel where its flight
// crosses it. A click within 69 pixels of its centre catches it (the click does not reach the level):
// it flies to the interface's tip button, fading over its last 100 pixels, and charges the tip by
// "fairy/@tip_progress_inc" (0.25) when it arrives. A fairy already leaving can still be caught.
//
// Common skin "menu/game/fairy": "speed_average", "num_points", "animation_time",
// "animation_num_rows" (below 1 counts as 1, with a warning) and "speed_after_click". Pictures
// "data/gui/images/fairy_hint" and the light behind it "data/gui/images/fairy_hint_light"; sounds
// "data//sound//game//fairy_miss" and "fairy_kill". Main thread only.
#include <cstdint>

#include "base/Point2.h"
#include "base/StringUtils.h"
#include "fenwix/gui/Spots.h"
#include "framework/display/SharedImage.h"
#include "gamescreen/BasicRenderer.h"
#include "gamescreen/SmoothMovement.h"
#include "logic/game/GameAction.h"
#include "shell/ImagesCache.h"

namespace velko::game::gui {

class FairyRenderer : public BasicGameRenderer {
public:
    explicit FairyRenderer(GameDesktop* control);
    // A caught fairy charges the tip as it goes.
    ~FairyRenderer() override;

    // Its flight out (or to the tip button) is over, or it has no picture.
    bool is_finished() override;
    void draw(Zest::Graphics& g) override;
    void draw_under(Zest::Graphics& /*g*/) override {}
    void update(float dt) override;
    bool visible_when_paused() override { return true; }

    // The fairy's centre.
    math::Vector2 position() const { return m_movement.position(); }
    // Its picture's cel size.
    math::Dimensions2<std::int32_t> image_size() const;
    Zest::SharedImageHandle load_hint_light_image();

    bool caught() const { return m_caught; }
    float leave_time() const { return m_leave_time; }
    const SmoothMovement& movement() const { return m_movement; }
    SmoothMovement& movement() { return m_movement; }
    const fenwix::AnimationSpot& spot() const { return m_fairy; }
    // The alpha of a caught fairy at its distance from the tip button's centre: 255 from 100 pixels
    // on.
    static std::int32_t caught_alpha(float distance);

private:
    void on_click(const logic::GameAction& action);
    // The tip button's centre, halves truncated.
    math::Point2<std::int32_t> tip_target() const;

    logic::GamePacketClient m_packet_client;
    ImagesCache m_images;
    SmoothMovement m_movement;
    fenwix::AnimationSpot m_fairy;
    float m_leave_time = 0.0f;
    Zest::SharedImageHandle m_image;
    Zest::SharedImageHandle m_light;
    bool m_caught = false;
};

} // namespace velko::game::gui
