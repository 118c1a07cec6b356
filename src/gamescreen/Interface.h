#pragma once
// The heads-up panel of a hidden-object level: its background picture with an optional overlay, the
// tasks list (TasksListView.h), the ghosts and the bonus task (InterfacePanels.h), the play-time
// clock, the score, the tip recharge indicator over the tip button, the frame and close button of a
// close-up window, and five buttons (menu, campaign, restart, tip, close of the close-up
// window). The game desktop owns one, builds it with itself and draws it once per frame between the
// lighting layer and the heads-up renderers; all its animation runs inside that draw, by the game
// time and the fixed step the frame passes. It answers where its panels lie and whether a point
// lies on its opaque part (clicks there do not reach the scene).
//
// Skin root "menu/game/interface" (resources skin): "position" (the panel's top-left corner),
// "background" (its picture's file name), the texts' fonts, colours and places at "/score" and
// "/time", the indicator's "/tip" "animation_rows" and "position", and the five buttons at "/menu",
// "/campaign", "/restart", "/tip" and "/close_dyn_obj" (its "offset" from the close-up window's
// top-right corner). Common skin: the coins area's corners "/rectangle_for_coins" @p0, @p1, @p2.
// Pictures: the overlay "data/Gui/backgrounds/interface1" and the indicator
// "data/Gui/Buttons/tip-progress" when they exist, "data/Gui/backgrounds/frame" (drawn under the
// panel in the differences mode), "data/gui/backgrounds/dyn_obj_frame" (around a close-up window).
// Text "menu/game/interface/score" with "%value%". Configuration "game_interface/@clock_speed_max"
// (5.0): how many seconds the clock catches up per second when it lags behind the play time.
//
// With "debug/@cheating" a click on a row of the tasks list or of the bonus task takes its object.
// A background that does not load counts as a panel of no size at the panel's position. Main thread
// only.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "fenwix/IntRect.h"

namespace Zest {
class Graphics;
class MemoryImage;
} // namespace Zest

namespace velko::fenwix {
class ImageTextPushButton;
} // namespace velko::fenwix

namespace velko::game::logic {
struct ImageTaskItem;
struct Parallelogram;
} // namespace velko::game::logic

namespace velko::game::core {
class Session;
} // namespace velko::game::core

namespace velko::game::gui {

class BonusTask;
class GameDesktop;
class GameTipButton;
class Ghost;
class GhostsRegion;
class TasksListView;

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
    // The panel drawn alone into a new image as large as the panel's corner plus its background,
    // without time passing; null when the background has no size.
    std::shared_ptr<Zest::MemoryImage> render_image();

    // Run by the menu button.
    void set_on_break(Callback callback);
    // Run by the campaign button while no screen action is queued and the desktop is on top, after
    // the running level was saved.
    void set_on_leave_level(Callback callback);
    const Callback& on_break() const;
    const Callback& on_leave_level() const;

    // Hides the five buttons.
    void hide_buttons();
    // Back to the state of a level's start: the tasks list shows no element, the bonus task is hidden
    // without sliding.
    void reset();

    TasksListView& tasks_list_view() const;
    BonusTask& bonus_task() const;
    GhostsRegion& ghosts_region() const;
    // The tasks list's area.
    fenwix::IntRect tasks_list_rect() const;
    std::size_t element_count() const;
    // The alpha (0-255) of the tasks list's element at the list position.
    int element_alpha(std::size_t position) const;
    // The picture a by-image element would show for the item.
    std::shared_ptr<Zest::MemoryImage> element_image(const logic::ImageTaskItem& item) const;
    // The ghosts' region; all 0 when the level has no ghosts.
    fenwix::IntRect ghosts_rect() const;
    // The last small ghost, taken out for a ghost foul; empty when none is left.
    std::shared_ptr<Ghost> take_ghost();
    // The bonus task's sheet at its place, and whether it is shown (not sliding, not hidden).
    fenwix::IntRect bonus_task_rect() const;
    bool is_bonus_task_shown() const;

    // The point lies on a pixel of the background whose alpha is not 0.
    bool covers(int x, int y) const;
    // The background's rectangle at the panel's position.
    fenwix::IntRect rect() const;
    fenwix::IntRect tip_button_rect() const;
    // Where the clock's and the score's lines are drawn, centred on their places; of no size before
    // their first draw.
    fenwix::IntRect time_rect() const;
    fenwix::IntRect score_rect() const;
    // The parallelogram into which won coins fly.
    const logic::Parallelogram& coins_area() const;
    // The time the clock shows; -1 before its first draw.
    float shown_time() const;
    // The last draw showed what a draw now would show of the game's and the player's values: the
    // clock shows the play time (or a lag of it that the next frame closes at once, in the same
    // text), the score, the tip's charge and whether the buttons are usable are those drawn.
    bool shows_current_values() const;
    // The last draw changed nothing that a draw after it, by no time, would carry on: no element of
    // the tasks list came, went or changed its state, nor did they come to rest.
    bool last_draw_settled() const;
    // Between frames (the game paused, a screen over it adding play time): the clock takes the play
    // time as the next frame would at once (a lag below one catch-up step of the given seconds)
    // while the text it shows stays the same, so that an undrawn frame leaves nothing behind.
    void follow_clock(float step);
    // The texts of the clock and the score as last drawn.
    const std::u16string& time_text() const;
    const std::u16string& score_text() const;

    fenwix::ImageTextPushButton& menu_button() const;
    fenwix::ImageTextPushButton& campaign_button() const;
    fenwix::ImageTextPushButton& restart_button() const;
    GameTipButton& tip_button() const;
    fenwix::ImageTextPushButton& close_button() const;

private:
    struct Impl_;
    std::unique_ptr<Impl_> m_impl;
};

// The clock's text of a time in seconds: hours, minutes and seconds, two digits each at least;
// negative times read 0 and times past the unsigned range read its end.
std::u16string clock_text(float seconds);

} // namespace velko::game::gui
