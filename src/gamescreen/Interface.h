#pragma once
// The heads-up panel of a hidden-object level: its background picture with an optional overlay,
// and five buttons (menu, campaign, restart, tip, close of the close-up window). The game desktop
// owns one, builds it with itself and draws it once per frame between the lighting layer and the
// heads-up renderers. It answers where its panel lies (the desktop scrolls only beside it) and
// whether a point lies on its opaque part (clicks there do not reach the scene).
//
// Skin root "menu/game/interface" (resources skin): "position" (the panel's top-left corner),
// "background" (its picture's file name) and the five buttons at "/menu", "/campaign", "/restart",
// "/tip" and "/close_dyn_obj"; the overlay is "data/Gui/backgrounds/interface1" when it exists.
//
// Here: the panel, the buttons, the menu and campaign callbacks and the drawing of the panel's
// pictures; the tasks list, the score, the clock, the tip indicator, the ghosts and the bonus task
// come with the interface's own code. Main thread only.
#include <functional>
#include <memory>

#include "fenwix/IntRect.h"

namespace Zest {
class Graphics;
} // namespace Zest

namespace velko::fenwix {
class ImageTextPushButton;
} // namespace velko::fenwix

namespace velko::game::core {
class Session;
} // namespace velko::game::core

namespace velko::game::gui {

class GameDesktop;

class Interface {
public:
    using Callback = std::function<void()>;

    Interface(GameDesktop& desktop, core::Session& session);
    ~Interface();
    Interface(const Interface&) = delete;
    Interface& operator=(const Interface&) = delete;

    // game_dt: the game time since the previous scene draw; step: the fixed step, in seconds. On a
    // disabled desktop, in editor mode or for a level without id the buttons hide and nothing is
    // drawn.
    void draw(Zest::Graphics& g, float game_dt, float step);

    // Run by the menu button.
    void set_on_break(Callback callback);
    // Run by the campaign button while no screen action is queued and the desktop is on top.
    void set_on_leave_level(Callback callback);
    const Callback& on_break() const;
    const Callback& on_leave_level() const;

    // Hides the five buttons.
    void hide_buttons();
    // Back to the state of a level's start.
    void reset();

    // The point lies on a pixel of the background whose alpha is not 0.
    bool covers(int x, int y) const;
    // The background's rectangle at the panel's position.
    fenwix::IntRect rect() const;

    fenwix::ImageTextPushButton& menu_button() const;
    fenwix::ImageTextPushButton& campaign_button() const;
    fenwix::ImageTextPushButton& restart_button() const;
    fenwix::ImageTextPushButton& tip_button() const;
    fenwix::ImageTextPushButton& close_button() const;

private:
    struct Impl_;
    std::unique_ptr<Impl_> m_impl;
};

} // namespace velko::game::gui
