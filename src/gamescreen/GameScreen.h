#pragma once
// The screen on which a hidden-object level is played. Its one control, the game desktop, fills it
// and does the playing; the screen decides when the level is prepared (its first step), pauses the
// game when the window loses the focus, opens the in-game break menu, the pause notice and the
// mission-failed dialog as modal screens over itself, and hands the campaign's callbacks on to the
// desktop. Skin key "menu/game".
//
// The campaign manager makes one per hidden-object action, installs its callbacks and pushes it;
// it lives until popped and released. Main thread only.
#include <functional>
#include <memory>

#include "shell/BasicScreen.h"

namespace velko::fenwix {
class BasicScreen;
} // namespace velko::fenwix

namespace velko::game::gui {

class GameDesktop;
class LevelInfo;

class GameScreen : public BasicScreen {
public:
    using Callback = std::function<void()>;

    GameScreen(ScreenSystem* system, std::shared_ptr<LevelInfo> level);
    // Stops a level-loading worker still running (action_stop_loading), then lets the desktop go.
    ~GameScreen() override;

    GameDesktop& desktop() const;
    // The first step has prepared the level.
    bool started() const;

    // Handed to the desktop: run when the mission succeeds and after the level-complete screens.
    void set_on_level_complete(Callback callback);
    void set_on_level_continue(Callback callback);
    // The interface's campaign button.
    void set_on_leave_level(Callback callback);
    // Run when the mission fails, after the mission-failed dialog was pushed.
    void set_on_level_failed(Callback callback);

    // The base's (the playlist), then a cursor-hide foul hides the system cursor again.
    void on_activated() override;
    // The cursor is given back.
    void on_deactivated() override;
    // The first step prepares the level; later ones watch the focus and run the desktop's step.
    void on_calculate() override;
    // The level is drawn on every update but while its game stands paused and its last frame would
    // be drawn again unchanged (GameDesktop::is_still): a paused room under its pause notice draws
    // nothing until something on it changes or the game goes on. A running room is drawn after each
    // step, not again at the updates before the next step, where its frame stands
    // (GameDesktop::frame_stands): a loop updating at the display's rate, above the step rate, draws
    // the room once per step.
    bool redraws_every_update() const override;

private:
    struct Impl_;
    std::unique_ptr<Impl_> m_impl;
};

// a + rand() * (b - a) / 32767 in float, from the process-wide generator.
float random_float(float a, float b);

} // namespace velko::game::gui
