#pragma once
// The session controller: the one object through which every game screen reaches the player's session
// and opens other screens. It owns the logic session (profiles, campaign, results, statistics, packet
// sender), one slot for each kind of screen made often, and the keep list that holds screens made for a
// single use until the screen system has popped them.
//
// A slot's screen lives until the same slot is filled again (the old screen is destroyed then, after the
// new one exists) or the controller goes. A kept screen lives until it has been popped and one more
// controller step has run. Main thread only.
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velko::fenwix {
class BasicScreen;
}

namespace velko::screens {
class Screen;
}

namespace velko::game::core {
class ProfilesList;
class Session;
class SingleSession;
} // namespace velko::game::core

namespace velko::game::gui {

class BestResultsScreen;
class CampaignScreen;
class ConfirmCloseGameScreen;
class ConfirmRemovePlayerScreen;
class ConfirmRemoveResultsScreen;
class ContinueSavedGameScreen;
class GameBreakScreen;
class GamePauseScreen;
class LoadingScreen;
class LoseLifeScreen;
class MainMenuScreen;
class MissionFailedScreen;
class NewPlayerScreen;
class OptionsScreen;
class ScreenSystem;
class SelectGameModeScreen;
class SelectPlayerScreen;

// The screens held in slots, in slot order; the rest of the 22 slots stay empty.
enum class ScreenSlot : int {
    loading = 0,
    main_menu,
    new_player,
    select_player,
    options,
    confirm_remove_player,
    game_break,
    game_pause,
    mission_failed,
    lose_life,
    best_results,
    campaign,
    continue_saved_game,
    confirm_remove_results,
    confirm_close_game,
    select_game_mode,
};
inline constexpr int kScreenSlotCount = 22;

struct SessionControllerBase_Impl_;

class SessionControllerBase {
public:
    using ScreenPtr = std::shared_ptr<fenwix::BasicScreen>;

    SessionControllerBase(const SessionControllerBase&) = delete;
    SessionControllerBase& operator=(const SessionControllerBase&) = delete;

    // The logic session; reaches results, profiles, campaign, statistics and the packet sender.
    core::Session& session() const;
    ScreenSystem& screen_system() const;
    core::ProfilesList& profiles() const;

    // For screens made per use: keeps a copy of the pointer, then queues the push (plain or modal) on
    // the screen system.
    void push_screen(const ScreenPtr& screen);
    void push_modal_screen(const ScreenPtr& screen);

    // One controller step; step is the fixed step in microseconds. Runs the per-step hook, releases
    // every kept screen that the screen system has popped, then runs the session's hook.
    void calculate(std::int64_t step);
    // Releases every kept screen.
    void clear_kept_screens();
    // Screens held by the keep list.
    std::size_t kept_count() const;
    // The kept screens, in push order.
    std::vector<ScreenPtr> keep_list() const;

    // The screen system tells the controller that it has taken the screen off its stack, or put it
    // on again (a kept screen popped and pushed again in one step stays).
    void note_popped(const screens::Screen* screen, bool popped);

    // ---- Getters: each makes a new screen, holds it in its slot and destroys the one held before ----
    // The start-up loading screen for the skin key; the flag is not used.
    LoadingScreen* loading_screen(const std::string& skin_key, bool flag);
    MainMenuScreen* main_menu_screen();
    // cancel_allowed: the player may leave without a name (not on the first start).
    NewPlayerScreen* new_player_screen(bool cancel_allowed);
    SelectPlayerScreen* select_player_screen();
    // The name is a profile name (Windows-1251).
    ConfirmRemovePlayerScreen* confirm_remove_player_screen(const std::string& player_name);
    GameBreakScreen* game_break_screen();
    GamePauseScreen* game_pause_screen();
    SelectGameModeScreen* select_game_mode_screen();
    MissionFailedScreen* mission_failed_screen();
    LoseLifeScreen* lose_life_screen();
    BestResultsScreen* best_results_screen();
    // The campaign map; start_on_activation: hidden, it starts the current level when it comes on top.
    // The second flag is not used.
    CampaignScreen* campaign_screen(bool start_on_activation, bool second_flag);
    ContinueSavedGameScreen* continue_saved_game_screen();
    ConfirmRemoveResultsScreen* confirm_remove_results_screen();
    ConfirmCloseGameScreen* confirm_close_game_screen();
    OptionsScreen* options_screen();

    // The slot's screen, null when empty.
    fenwix::BasicScreen* slot(ScreenSlot which) const;
    // Fills the slot with the screen make() returns, then destroys the one it held; a make() that
    // raises leaves the slot as it was.
    template <class S, class Make>
    S* replace_slot(ScreenSlot which, Make&& make)
    {
        std::unique_ptr<S> made = std::forward<Make>(make)();
        S* raw = made.get();
        store_slot(which, std::unique_ptr<fenwix::BasicScreen>(std::move(made)));
        return raw;
    }

protected:
    SessionControllerBase() = default;
    virtual ~SessionControllerBase();
    // The derived controller's record extends the base's; the base points at it.
    void attach(SessionControllerBase_Impl_* impl) { m_base = impl; }

    // Called first in every calculate; empty here.
    virtual void on_step(std::int64_t /*step*/) {}

private:
    void store_slot(ScreenSlot which, std::unique_ptr<fenwix::BasicScreen> screen);

    SessionControllerBase_Impl_* m_base = nullptr;
};

class SingleSessionController : public SessionControllerBase {
public:
    // Makes the session from the profiles list (its failure, such as an empty campaign, is raised).
    SingleSessionController(ScreenSystem& system, core::ProfilesList& profiles);
    // The logo screen goes first (it is not held by the controller but shown on its system), then
    // the session, then the keep list, then the slots from the last to the first.
    ~SingleSessionController() override;

    // The screen system calls it once, at its first step: the start-up flow begins with the logo
    // screen.
    virtual void start();
    // The logos are done: the start-up loading screen ("menu/loading") goes on the stack from its slot.
    void after_logo();
    // The start-up loading is done: the logo screen is destroyed and the main menu goes on the stack
    // from its slot.
    void after_loading();

    core::SingleSession& single_session() const;

protected:
    void on_step(std::int64_t step) override;

private:
    struct Impl_;
    std::unique_ptr<Impl_> m_impl;
};

} // namespace velko::game::gui
