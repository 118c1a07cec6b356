#pragma once
// The shell's small modal dialogs: yes/no confirmations, the in-game break menu, the pause notice,
// the lose-life, mission-failed and mini-game-complete notices, the continue-saved-game and
// game-mode choices, the shuffle notice and the tip purchase.
//
// Each is a ModalScreenWithText on its own skin node; every button is an ImageTextPushButton at the
// node's sub-path ("/ok", "/cancel" ...), so its look, place, caption and sound come from the skin.
// Most build a push effect from the same node. A click or key only requests the pop of the dialog
// (applied at the next screen-system step), so a callback always runs while the dialog is still on
// the stack. Empty callbacks are skipped. Dialogs that report a ButtonId, the lose-life notice and
// the mini-game-complete notice never pop themselves: their owner does, from its callback.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "shell/ModalScreenWithText.h"

namespace velko::fenwix {
class ImageTextPushButton;
class PushScreenEffect;
class StringSpot;
} // namespace velko::fenwix

namespace velko::game::logic {
class Game;
} // namespace velko::game::logic

namespace velko::game::core {
class CampaignPlayer;
} // namespace velko::game::core

namespace velko::game::gui {

class DummyAnyKeyScreenControl;
class GameDesktop;

// The common base of the family: the push effect built from the node (or none) and the buttons.
class TextDialog : public ModalScreenWithText {
public:
    // with_effect: build the push effect from the node.
    TextDialog(ScreenSystem* system, const std::string& skin_key, bool with_effect);
    ~TextDialog() override;

    fenwix::PushScreenEffect* get_push_effect() override;

    // The button at node + sub_path, null when the dialog has none there.
    fenwix::ImageTextPushButton* button(const std::string& sub_path) const;

    // Asks the screen system to pop this dialog at its next step.
    void request_pop();

protected:
    // Builds the button at node + sub_path on the root control, bound to the handler.
    fenwix::ImageTextPushButton* add_button(const std::string& sub_path, std::function<void()> handler);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// "menu/confirm-close-game": asked when the window closes or the player quits from the main menu.
// "/ok" and Enter: logs, pops, runs the notify callback. "/cancel" and Esc: pops, runs the cancel
// callback.
class ConfirmCloseGameScreen : public TextDialog {
public:
    explicit ConfirmCloseGameScreen(ScreenSystem* system);
    ~ConfirmCloseGameScreen() override;

    void set_notify(std::function<void()> callback);
    void set_on_cancel(std::function<void()> callback);

    void on_forward() override;
    void on_back() override;

private:
    std::function<void()> m_notify;
    std::function<void()> m_on_cancel;
};

// "menu/ConfirmLevelRestartScreen": "/ok" and Enter pop, run the notify callback, then restart the
// desktop's level; "/cancel" and Esc pop.
class ConfirmLevelRestartScreen : public TextDialog {
public:
    ConfirmLevelRestartScreen(ScreenSystem* system, GameDesktop& desktop);
    ~ConfirmLevelRestartScreen() override;

    void set_notify(std::function<void()> callback);
    GameDesktop& desktop() const { return m_desktop; }

    void on_forward() override;
    void on_back() override;

private:
    GameDesktop& m_desktop;
    std::function<void()> m_notify;
};

// "menu/confirm-remove-player": "/ok" and Enter pop, then notify; "/cancel" and Esc pop. The name
// of the player (a profile name, Windows-1251) goes as one line under the text, centred, at the y
// of "/name".
class ConfirmRemovePlayerScreen : public TextDialog {
public:
    ConfirmRemovePlayerScreen(ScreenSystem* system, const std::string& player_name);
    ~ConfirmRemovePlayerScreen() override;

    void set_notify(std::function<void()> callback);
    const fenwix::StringSpot& name_line() const { return *m_name; }

    void on_forward() override;
    void on_back() override;
    // The base's title and text, then the name line.
    void on_screen_control_draw(Zest::Graphics* g) override;

private:
    std::function<void()> m_notify;
    std::unique_ptr<fenwix::StringSpot> m_name;
};

// "menu/confirm-remove-results": "/ok" and Enter pop, then notify; "/cancel" and Esc pop.
class ConfirmRemoveResultsScreen : public TextDialog {
public:
    explicit ConfirmRemoveResultsScreen(ScreenSystem* system);
    ~ConfirmRemoveResultsScreen() override;

    void set_notify(std::function<void()> callback);

    void on_forward() override;
    void on_back() override;

private:
    std::function<void()> m_notify;
};

// "menu/ConfirmTakeObjScreen": answers the level's question with action_confirm_take_answer carrying true
// ("/ok", Enter) or false ("/cancel", Esc), then pops. The context is kept, never read.
class ConfirmTakeObjScreen : public TextDialog {
public:
    ConfirmTakeObjScreen(ScreenSystem* system, void* context);
    ~ConfirmTakeObjScreen() override;

    void* context() const { return m_context; }

    void on_forward() override;
    void on_back() override;

private:
    void answer(bool take);

    void* m_context;
};

// "menu/continue-saved-game": each button reports itself; Esc reports Cancel, Enter does nothing.
class ContinueSavedGameScreen : public TextDialog {
public:
    enum ButtonId : std::int32_t { Cancel = 0, LoadSavedGame = 1, StartNewGame = 2 };

    explicit ContinueSavedGameScreen(ScreenSystem* system);
    ~ContinueSavedGameScreen() override;

    void set_notify(std::function<void(ButtonId)> callback);

    void on_back() override;

private:
    void report(ButtonId id);

    std::function<void(ButtonId)> m_notify;
};

// "menu/game-break": each button reports itself; Esc reports Continue, Enter does nothing.
class GameBreakScreen : public TextDialog {
public:
    enum ButtonId : std::int32_t { Exit = 0, Continue = 1, Options = 2 };

    explicit GameBreakScreen(ScreenSystem* system);
    ~GameBreakScreen() override;

    void set_notify(std::function<void(ButtonId)> callback);

    void on_back() override;

private:
    void report(ButtonId id);

    std::function<void(ButtonId)> m_notify;
};

// "menu/game-pause": no buttons; an invisible control over the whole dialog reports a click or the
// space bar, which (on the top screen only) pops the dialog at its next step and runs the resume
// callback. While it is shown on top after its effect, the application idles.
class GamePauseScreen : public TextDialog {
public:
    explicit GamePauseScreen(ScreenSystem* system);
    ~GamePauseScreen() override;

    void set_on_resume(std::function<void()> callback);
    // A click or space: sets the resume flag when this dialog is the top screen.
    void request_resume();
    bool resume_requested() const { return m_resume_requested; }
    DummyAnyKeyScreenControl& any_key_control() const { return *m_any_key; }

    void on_calculate() override;
    void on_push_effect_finished() override;
    void on_deactivated() override;

private:
    bool is_top() const;

    std::function<void()> m_on_resume;
    std::unique_ptr<DummyAnyKeyScreenControl> m_any_key;
    bool m_resume_requested = false;
    bool m_resumed = false;
};

// "menu/lose-life": "/continue", Esc and Enter run notify; the owner pops it. No push effect.
class LoseLifeScreen : public TextDialog {
public:
    explicit LoseLifeScreen(ScreenSystem* system);
    ~LoseLifeScreen() override;

    void set_notify(std::function<void()> callback);

    void on_forward() override;
    void on_back() override;

private:
    void notify();

    std::function<void()> m_notify;
};

// "menu/MiniGameCompleteScreen": "/continue" runs the given callback; Esc and Enter do nothing;
// the owner pops it and sets its texts with set_text.
class MiniGameCompleteScreen : public TextDialog {
public:
    MiniGameCompleteScreen(ScreenSystem* system, std::function<void()> on_continue);
    ~MiniGameCompleteScreen() override;

private:
    std::function<void()> m_on_continue;
};

// "menu/mission-failed": "/restart" reports Restart; Esc and Enter do nothing. No push effect.
class MissionFailedScreen : public TextDialog {
public:
    enum ButtonId : std::int32_t { Restart = 0 };

    explicit MissionFailedScreen(ScreenSystem* system);
    ~MissionFailedScreen() override;

    void set_notify(std::function<void(ButtonId)> callback);

private:
    std::function<void(ButtonId)> m_notify;
};

// "menu/select-gamemode": each button reports itself; Esc and Enter do nothing. No push effect.
class SelectGameModeScreen : public TextDialog {
public:
    enum ButtonId : std::int32_t { Campaign = 0, Single = 1, Back = 2 };

    explicit SelectGameModeScreen(ScreenSystem* system);
    ~SelectGameModeScreen() override;

    void set_notify(std::function<void(ButtonId)> callback);

private:
    void report(ButtonId id);

    std::function<void(ButtonId)> m_notify;
};

// "menu/wobblix_need_shuffle": "/ok" and Enter pop, then notify; Esc pops. No push effect.
class WobblixNeedShuffleScreen : public TextDialog {
public:
    explicit WobblixNeedShuffleScreen(ScreenSystem* system);
    ~WobblixNeedShuffleScreen() override;

    void set_notify(std::function<void()> callback);

    void on_forward() override;
    void on_back() override;

private:
    std::function<void()> m_notify;
};

// "menu/TipBuyScreen": offers the next tip for its cost ("%cost%" in the text). "/ok" is disabled
// while the money (the current level's score) is below the cost. "/ok" and Enter check the money
// again, buy when it suffices (the cost is taken, the tip fully charged), and pop in every case;
// "/cancel" and Esc pop.
class TipBuyScreen : public TextDialog {
public:
    TipBuyScreen(ScreenSystem* system, logic::Game& game, core::CampaignPlayer& player);
    ~TipBuyScreen() override;

    std::int32_t cost() const { return m_cost; }

    void on_forward() override;
    void on_back() override;

private:
    std::int32_t money() const;

    logic::Game& m_game;
    core::CampaignPlayer& m_player;
    std::int32_t m_cost;
};

// Creators: each allocates and constructs its dialog for the screen system.
std::unique_ptr<ConfirmCloseGameScreen> create_confirm_close_game_screen(ScreenSystem* system);
std::unique_ptr<ConfirmLevelRestartScreen> create_confirm_level_restart_screen(ScreenSystem* system,
                                                                               GameDesktop& desktop);
std::unique_ptr<ConfirmRemovePlayerScreen> create_confirm_remove_player_screen(ScreenSystem* system,
                                                                               const std::string& player_name);
std::unique_ptr<ConfirmRemoveResultsScreen> create_confirm_remove_results_screen(ScreenSystem* system);
std::unique_ptr<ConfirmTakeObjScreen> create_confirm_take_obj_screen(ScreenSystem* system, void* context);
std::unique_ptr<ContinueSavedGameScreen> create_continue_saved_game_screen(ScreenSystem* system);
std::unique_ptr<GameBreakScreen> create_game_break_screen(ScreenSystem* system);
std::unique_ptr<GamePauseScreen> create_game_pause_screen(ScreenSystem* system);
std::unique_ptr<LoseLifeScreen> create_lose_life_screen(ScreenSystem* system);
std::unique_ptr<MiniGameCompleteScreen> create_mini_game_complete_screen(ScreenSystem* system,
                                                                         std::function<void()> on_continue);
std::unique_ptr<MissionFailedScreen> create_mission_failed_screen(ScreenSystem* system);
std::unique_ptr<SelectGameModeScreen> create_select_game_mode_screen(ScreenSystem* system);
std::unique_ptr<WobblixNeedShuffleScreen> create_wobblix_need_shuffle_screen(ScreenSystem* system);
std::unique_ptr<TipBuyScreen> create_tip_buy_screen(ScreenSystem* system, logic::Game& game,
                                                     core::CampaignPlayer& player);

} // namespace velko::game::gui
