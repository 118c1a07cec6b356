#pragma once
// The way out of a won level ("menu/ScalingGameScreen"): a still picture of the finished level with
// its in-level interface; the interface slides out to the left, then the level picture shrinks into a
// box of a background picture, then the level's completion callback runs (it continues the
// campaign). The screen goes when clicked in its last phase, or once the screen the campaign put on
// top of it has gone again. Made through create_scaling_game_screen, which the game desktop asks.
//
// Common skin, below the node: "@background_fname" (the background picture, may be absent);
// "/game_image_box_dst" (@position, @dimensions: the box the picture shrinks into);
// "interface/movement" (@accel_abs, @speed_max_abs, @back_accel_abs); "/text" (@position,
// @dimensions, @color, font @id) for the level's title, whose text is "menu/ScalingGameScreen/<level
// name>" of the resources skin. Resources skin: "/text_1" (@position, @dimensions, @color, font @id)
// and its text "menu/ScalingGameScreen/text_1". Sounds "data/sound/game/ScalingGameScreen/"
// interface_disappear, scaling and complete.
//
// A box of no size, or one whose mean size ratio to the picture is 1, cannot be zoomed into: the
// picture then stays unscaled and moves to the box's corner.
#include <functional>
#include <memory>

#include "fenwix/IntRect.h"
#include "fenwix/gui/Spots.h"
#include "fenwix/gui/TextSpots.h"
#include "gamescreen/ApproachMotion.h"
#include "shell/BasicScreen.h"
#include "shell/ImagesCache.h"

namespace Zest {
class MemoryImage;
}

namespace velko::game::gui {

class GameDesktop;

class ScalingGameScreen : public BasicScreen {
public:
    enum Phase : int { interface_leaving = 0, scaling = 1, completed = 2 };

    ScalingGameScreen(ScreenSystem* owner, GameDesktop& desktop, std::function<void()> on_complete);
    ~ScalingGameScreen() override;

    // The base's, then the interface's leaving sound, each time the screen comes on top.
    void on_activated() override;
    // Another screen came on top (or this one leaves). A screen pushed as a plain (not modal) one
    // disables this screen, so its step no longer runs to see it covered: it is marked covered here,
    // and pops itself once it is on top again (the campaign pushes a level's next scene that way).
    void on_deactivated() override;
    void on_calculate() override;
    void on_back() override { complete(); }
    void on_forward() override { complete(); }
    // On top: leaving -> scaling -> completed -> popped.
    void on_select() override;
    void on_screen_control_draw(Zest::Graphics* g) override;

    Phase phase() const { return m_phase; }
    const fenwix::IntRect& box() const { return m_box; }
    const fenwix::AnimationSpot& zoom_spot() const { return m_zoom; }
    const fenwix::TextSpot& title() const { return m_title; }
    const fenwix::TextSpot& second_text() const { return m_second; }
    float interface_x() const { return m_interface_x; }
    bool covered() const { return m_covered; }
    bool uncovered() const { return m_uncovered; }

    // The zoom spot's scale and position for the motion's value v (0 to 1): the picture of W x H
    // unscaled at (0, 0) at 0, covering the box at 1.
    struct Zoom {
        float scale;
        float x;
        float y;
    };
    static Zoom zoom(float v, int width, int height, const fenwix::IntRect& box);

private:
    void start_scaling();
    void complete();

    Phase m_phase = interface_leaving;
    std::function<void()> m_on_complete;
    ImagesCache m_images;
    ImagesCache::ImagePtr m_background;
    std::shared_ptr<Zest::MemoryImage> m_level;
    std::shared_ptr<Zest::MemoryImage> m_interface;
    float m_interface_x = 0.0f;
    float m_interface_y = 0.0f;
    ApproachMotion m_interface_motion;
    ApproachMotion m_scaling;
    fenwix::IntRect m_box;
    fenwix::AnimationSpot m_zoom;
    fenwix::TextSpot m_title;
    fenwix::TextSpot m_second;
    bool m_covered = false;
    bool m_uncovered = false;
    float m_complete_time = 0.0f;
};

} // namespace velko::game::gui
