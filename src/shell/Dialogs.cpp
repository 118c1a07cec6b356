/*
 * Implements the game's small modal dialogs on one base, TextDialog. TextDialog owns an optional
 * push effect and the dialog's buttons, each made from the dialog's skin key plus a sub-path. Each
 * dialog wires its buttons in its constructor, mostly to its own on_forward and on_back, so a
 * click and the matching key run the same code. The answer goes out through a callback the owner
 * sets, or the dialog acts itself: it restarts the level, sends a game action or spends score.
 * ConfirmCloseGame, ConfirmLevelRestart, ConfirmRemovePlayer and ConfirmRemoveResults pop before
 * running their callback; WobblixNeedShuffle does so on forward. ContinueSavedGame, GameBreak,
 * LoseLife, MiniGameComplete, MissionFailed and SelectGameMode only report, leaving the pop to
 * whoever handles the report.
 */
#include "shell/Dialogs.h"

#include <map>
#include <vector>

#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "campaign/Session.h"
#include "base/Error.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/PushScreenEffect.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/TextSpots.h"
#include "gamescreen/GameDesktop.h"
#include "shell/PushScreenEffects.h"
#include "logic/game/Game.h"
#include "logic/game/GameAction.h"
#include "shell/GameApp.h"
#include "shell/GameScreenSystem.h"
#include "shell/ScreenControls.h"
#include "shell/SessionController.h"

namespace velko::game::gui {

// ---- TextDialog ----

struct TextDialog::Impl {
    // Null for dialogs built without an effect; get_push_effect then returns null.
    std::unique_ptr<fenwix::PushScreenEffect> effect;
    // Sub-path and button, in the order of creation.
    std::vector<std::pair<std::string, std::unique_ptr<fenwix::ImageTextPushButton>>> buttons;
};

TextDialog::TextDialog(ScreenSystem* system, const std::string& skin_key, bool with_effect)
    : ModalScreenWithText(system, skin_key), m_impl(std::make_unique<Impl>())
{
    // lose-life, mission-failed, select-gamemode and wobblix_need_shuffle pass false and show
    // without an effect.
    if (with_effect)
        m_impl->effect = create_push_screen_effect(this, skin_key);
}

TextDialog::~TextDialog()
{
    // The buttons leave the root control before it goes with the base.
    m_impl->buttons.clear();
    m_impl->effect.reset();
}

fenwix::PushScreenEffect* TextDialog::get_push_effect()
{
    return m_impl->effect.get();
}

// A linear search by sub-path: with duplicate sub-paths the first added wins, and an unknown
// sub-path gives null.
fenwix::ImageTextPushButton* TextDialog::button(const std::string& sub_path) const
{
    for (const auto& [path, made] : m_impl->buttons) {
        if (path == sub_path)
            return made.get();
    }
    return nullptr;
}

// Every dialog's own pop goes through here. The handlers that call it run their callbacks
// afterwards.
void TextDialog::request_pop()
{
    screen_system().pop_screen();
}

fenwix::ImageTextPushButton* TextDialog::add_button(const std::string& sub_path, std::function<void()> handler)
{
    // The full skin node is the dialog's key plus the sub-path: "menu/confirm-close-game" + "/ok"
    // gives "menu/confirm-close-game/ok".
    auto made = std::make_unique<fenwix::ImageTextPushButton>(control(), skin_key() + sub_path);
    made->set_on_click(std::move(handler));
    // The vector owns the button through a unique_ptr, so this pointer stays valid as long as the
    // dialog does. TipBuyScreen uses it to disable "/ok".
    fenwix::ImageTextPushButton* raw = made.get();
    m_impl->buttons.emplace_back(sub_path, std::move(made));
    return raw;
}

// ---- ConfirmCloseGameScreen ----

ConfirmCloseGameScreen::ConfirmCloseGameScreen(ScreenSystem* system)
    : TextDialog(system, "menu/confirm-close-game", true)
{
    // Through the virtual operations, so a click and its key do exactly the same.
    add_button("/ok", [this] { on_forward(); });
    add_button("/cancel", [this] { on_back(); });
}

ConfirmCloseGameScreen::~ConfirmCloseGameScreen() = default;

void ConfirmCloseGameScreen::set_notify(std::function<void()> callback)
{
    m_notify = std::move(callback);
}

void ConfirmCloseGameScreen::set_on_cancel(std::function<void()> callback)
{
    m_on_cancel = std::move(callback);
}

void ConfirmCloseGameScreen::on_forward()
{
    info_log() << "ConfirmCloseGameScreen::on_forward()" << std::endl;
    // With no callback set, confirming only closes the dialog.
    request_pop();
    if (m_notify) {
        info_log() << "ConfirmCloseGameScreen::on_forward() -> m_notify()" << std::endl;
        m_notify();
    }
}

void ConfirmCloseGameScreen::on_back()
{
    request_pop();
    // The cancel callback is optional, as the notify one is.
    if (m_on_cancel)
        m_on_cancel();
}

// ---- ConfirmLevelRestartScreen ----

ConfirmLevelRestartScreen::ConfirmLevelRestartScreen(ScreenSystem* system, GameDesktop& desktop)
    : TextDialog(system, "menu/ConfirmLevelRestartScreen", true), m_desktop(desktop)
{
    add_button("/ok", [this] { on_forward(); });
    add_button("/cancel", [this] { on_back(); });
}

ConfirmLevelRestartScreen::~ConfirmLevelRestartScreen() = default;

void ConfirmLevelRestartScreen::set_notify(std::function<void()> callback)
{
    m_notify = std::move(callback);
}

void ConfirmLevelRestartScreen::on_forward()
{
    // Pops, notifies, then restarts. m_desktop is a reference, so the desktop must outlive this
    // dialog.
    request_pop();
    if (m_notify)
        m_notify();
    m_desktop.restart_level();
}

void ConfirmLevelRestartScreen::on_back()
{
    request_pop();
}

// ---- ConfirmRemovePlayerScreen ----

ConfirmRemovePlayerScreen::ConfirmRemovePlayerScreen(ScreenSystem* system, const std::string& player_name)
    : TextDialog(system, "menu/confirm-remove-player", true), m_name(std::make_unique<fenwix::StringSpot>())
{
    add_button("/ok", [this] { on_forward(); });
    add_button("/cancel", [this] { on_back(); });

    const fenwix::Skin& skin = fenwix::existing_skin();
    const std::string path = skin_key() + "/name";
    // Font, colour and y come from "<key>/name". The line is sized to its text and centred: a
    // control 400 wide and a name 120 wide give x = 140.
    m_name->set_font(skin.font(path + "/font"));
    m_name->set_color(skin.color(path));
    m_name->set_text(wide_string(player_name));
    const math::Dimensions2<int> line = m_name->size();
    m_name->set_dimensions(line.width, line.height);
    m_name->set_position((control()->dimensions().width - line.width) / 2, skin.position(path).y);
}

ConfirmRemovePlayerScreen::~ConfirmRemovePlayerScreen() = default;

void ConfirmRemovePlayerScreen::set_notify(std::function<void()> callback)
{
    m_notify = std::move(callback);
}

void ConfirmRemovePlayerScreen::on_forward()
{
    request_pop();
    if (m_notify)
        m_notify();
}

void ConfirmRemovePlayerScreen::on_back()
{
    request_pop();
}

void ConfirmRemovePlayerScreen::on_screen_control_draw(Zest::Graphics* g)
{
    TextDialog::on_screen_control_draw(g);
    // Drawn after the base, so the name lies over the body text.
    m_name->draw_visible(g);
}

// ---- ConfirmRemoveResultsScreen ----

ConfirmRemoveResultsScreen::ConfirmRemoveResultsScreen(ScreenSystem* system)
    : TextDialog(system, "menu/confirm-remove-results", true)
{
    add_button("/ok", [this] { on_forward(); });
    add_button("/cancel", [this] { on_back(); });
}

ConfirmRemoveResultsScreen::~ConfirmRemoveResultsScreen() = default;

void ConfirmRemoveResultsScreen::set_notify(std::function<void()> callback)
{
    m_notify = std::move(callback);
}

void ConfirmRemoveResultsScreen::on_forward()
{
    request_pop();
    if (m_notify)
        m_notify();
}

void ConfirmRemoveResultsScreen::on_back()
{
    request_pop();
}

// ---- ConfirmTakeObjScreen ----

ConfirmTakeObjScreen::ConfirmTakeObjScreen(ScreenSystem* system, void* context)
    : TextDialog(system, "menu/ConfirmTakeObjScreen", true), m_context(context)
{
    add_button("/ok", [this] { on_forward(); });
    add_button("/cancel", [this] { on_back(); });
}

ConfirmTakeObjScreen::~ConfirmTakeObjScreen() = default;

void ConfirmTakeObjScreen::on_forward()
{
    // Both answers go through answer(), so the game gets an action for either button or key.
    answer(true);
}

void ConfirmTakeObjScreen::on_back()
{
    answer(false);
}

void ConfirmTakeObjScreen::answer(bool take)
{
    // The answer goes out before the pop is asked for.
    session_controller().session().packet_sender().send(
        logic::GameAction(logic::action_confirm_take_answer, std::make_shared<logic::GameActionData_Bool>(take)));
    request_pop();
}

// ---- ContinueSavedGameScreen ----

ContinueSavedGameScreen::ContinueSavedGameScreen(ScreenSystem* system)
    : TextDialog(system, "menu/continue-saved-game", true)
{
    // report only calls the callback; closing the dialog is left to the owner.
    add_button("/load-saved-game", [this] { report(LoadSavedGame); });
    add_button("/start-new-game", [this] { report(StartNewGame); });
    add_button("/cancel", [this] { report(Cancel); });
}

ContinueSavedGameScreen::~ContinueSavedGameScreen() = default;

void ContinueSavedGameScreen::set_notify(std::function<void(ButtonId)> callback)
{
    m_notify = std::move(callback);
}

void ContinueSavedGameScreen::on_back()
{
    // Back reports the same as the cancel button.
    report(Cancel);
}

void ContinueSavedGameScreen::report(ButtonId id)
{
    if (m_notify)
        m_notify(id);
}

// ---- GameBreakScreen ----

GameBreakScreen::GameBreakScreen(ScreenSystem* system) : TextDialog(system, "menu/game-break", true)
{
    add_button("/continue", [this] { report(Continue); });
    add_button("/options", [this] { report(Options); });
    add_button("/exit", [this] { report(Exit); });
}

GameBreakScreen::~GameBreakScreen() = default;

void GameBreakScreen::set_notify(std::function<void(ButtonId)> callback)
{
    m_notify = std::move(callback);
}

void GameBreakScreen::on_back()
{
    // Back reports Continue, never Exit.
    report(Continue);
}

void GameBreakScreen::report(ButtonId id)
{
    if (m_notify)
        m_notify(id);
}

// ---- GamePauseScreen ----

GamePauseScreen::GamePauseScreen(ScreenSystem* system)
    : TextDialog(system, "menu/game-pause", true), m_any_key(std::make_unique<DummyAnyKeyScreenControl>(control()))
{
    // Placed at (0, 0) with the dialog's full dimensions. Its callback only requests a resume,
    // which on_calculate carries out.
    m_any_key->set_position({0, 0});
    m_any_key->set_dimensions(control()->dimensions());
    m_any_key->set_callback([this] { request_resume(); });
}

GamePauseScreen::~GamePauseScreen()
{
    m_any_key.reset();
}

void GamePauseScreen::set_on_resume(std::function<void()> callback)
{
    m_on_resume = std::move(callback);
}

bool GamePauseScreen::is_top() const
{
    return screen_system().top() == this;
}

void GamePauseScreen::request_resume()
{
    // Ignored unless this pause is the top screen, for example while another screen is shown over
    // it.
    if (is_top())
        m_resume_requested = true;
}

void GamePauseScreen::on_calculate()
{
    TextDialog::on_calculate();
    // Resumes at most once: m_resumed keeps further requests from popping or calling back again.
    if (!m_resume_requested || m_resumed)
        return;
    m_resumed = true;
    request_pop();
    if (m_on_resume)
        m_on_resume();
}

void GamePauseScreen::on_push_effect_finished()
{
    // Idle is set to 1 only if the pause is still on top when its effect ends; on_deactivated sets
    // it back to 0.
    if (!is_top())
        return;
    if (GameApp* app = screen_system().app())
        app->set_idle(1);
}

void GamePauseScreen::on_deactivated()
{
    TextDialog::on_deactivated();
    if (GameApp* app = screen_system().app())
        app->set_idle(0);
}

// ---- LoseLifeScreen ----

LoseLifeScreen::LoseLifeScreen(ScreenSystem* system) : TextDialog(system, "menu/lose-life", false)
{
    // The only button notifies without popping; forward and back do the same, so every input
    // continues.
    add_button("/continue", [this] { notify(); });
}

LoseLifeScreen::~LoseLifeScreen() = default;

void LoseLifeScreen::set_notify(std::function<void()> callback)
{
    m_notify = std::move(callback);
}

void LoseLifeScreen::on_forward()
{
    notify();
}

void LoseLifeScreen::on_back()
{
    notify();
}

void LoseLifeScreen::notify()
{
    if (m_notify)
        m_notify();
}

// ---- MiniGameCompleteScreen ----

MiniGameCompleteScreen::MiniGameCompleteScreen(ScreenSystem* system, std::function<void()> on_continue)
    : TextDialog(system, "menu/MiniGameCompleteScreen", true), m_on_continue(std::move(on_continue))
{
    // The callback is tested at click time, so a null on_continue makes the button do nothing.
    add_button("/continue", [this] {
        if (m_on_continue)
            m_on_continue();
    });
}

MiniGameCompleteScreen::~MiniGameCompleteScreen() = default;

// ---- MissionFailedScreen ----

MissionFailedScreen::MissionFailedScreen(ScreenSystem* system) : TextDialog(system, "menu/mission-failed", false)
{
    // The only button reports Restart, and only when a callback is set.
    add_button("/restart", [this] {
        if (m_notify)
            m_notify(Restart);
    });
}

MissionFailedScreen::~MissionFailedScreen() = default;

void MissionFailedScreen::set_notify(std::function<void(ButtonId)> callback)
{
    m_notify = std::move(callback);
}

// ---- SelectGameModeScreen ----

SelectGameModeScreen::SelectGameModeScreen(ScreenSystem* system) : TextDialog(system, "menu/select-gamemode", false)
{
    add_button("/campaign", [this] { report(Campaign); });
    add_button("/single", [this] { report(Single); });
    add_button("/back", [this] { report(Back); });
}

SelectGameModeScreen::~SelectGameModeScreen() = default;

void SelectGameModeScreen::set_notify(std::function<void(ButtonId)> callback)
{
    m_notify = std::move(callback);
}

void SelectGameModeScreen::report(ButtonId id)
{
    if (m_notify)
        m_notify(id);
}

// ---- WobblixNeedShuffleScreen ----

WobblixNeedShuffleScreen::WobblixNeedShuffleScreen(ScreenSystem* system)
    : TextDialog(system, "menu/wobblix_need_shuffle", false)
{
    // Forward pops and notifies; back in on_back pops without notifying.
    add_button("/ok", [this] { on_forward(); });
}

WobblixNeedShuffleScreen::~WobblixNeedShuffleScreen() = default;

void WobblixNeedShuffleScreen::set_notify(std::function<void()> callback)
{
    m_notify = std::move(callback);
}

void WobblixNeedShuffleScreen::on_forward()
{
    request_pop();
    if (m_notify)
        m_notify();
}

void WobblixNeedShuffleScreen::on_back()
{
    request_pop();
}

// ---- TipBuyScreen ----

TipBuyScreen::TipBuyScreen(ScreenSystem* system, logic::Game& game, core::CampaignPlayer& player)
    : TextDialog(system, "menu/TipBuyScreen", true), m_game(game), m_player(player), m_cost(game.tip_cost())
{
    fenwix::ImageTextPushButton* ok = add_button("/ok", [this] { on_forward(); });
    add_button("/cancel", [this] { on_back(); });

    // "%cost%" in the skin text is replaced by the number: a cost of 50 shows "50".
    const std::map<std::u16string, std::u16string> cost{{u"%cost%", wide_string(std::to_string(m_cost))}};
    set_body_text(fenwix::existing_skin().text_with(skin_key() + "/@text", cost));
    // Money 30 against a cost of 50 leaves "/ok" disabled.
    if (money() < m_cost)
        ok->set_enabled(false);
}

TipBuyScreen::~TipBuyScreen() = default;

std::int32_t TipBuyScreen::money() const
{
    const std::shared_ptr<core::CampaignProgressBase>& progress = m_player.progress();
    // A missing progress is reported and counts as 0 money, which disables "/ok" for any positive
    // cost.
    EXPECT(progress);
    return progress ? progress->score(0) : 0;
}

void TipBuyScreen::on_forward()
{
    // Checked again: Enter reaches here while "/ok" is disabled.
    const std::shared_ptr<core::CampaignProgressBase>& progress = m_player.progress();
    // The score is spent and one whole tip of progress added only when affordable. The dialog
    // closes either way.
    if (progress && money() >= m_cost) {
        progress->dec_score(m_cost, logic::ScoreEvent::tip_purchase);
        m_game.add_tip_progress(1.0f);
    }
    request_pop();
}

void TipBuyScreen::on_back()
{
    request_pop();
}

// ---- Creators ----

std::unique_ptr<ConfirmCloseGameScreen> create_confirm_close_game_screen(ScreenSystem* system)
{
    // The creators only construct. Setting callbacks and showing the dialog are left to the
    // caller.
    return std::make_unique<ConfirmCloseGameScreen>(system);
}

std::unique_ptr<ConfirmLevelRestartScreen> create_confirm_level_restart_screen(ScreenSystem* system,
                                                                               GameDesktop& desktop)
{
    return std::make_unique<ConfirmLevelRestartScreen>(system, desktop);
}

std::unique_ptr<ConfirmRemovePlayerScreen> create_confirm_remove_player_screen(ScreenSystem* system,
                                                                               const std::string& player_name)
{
    return std::make_unique<ConfirmRemovePlayerScreen>(system, player_name);
}

std::unique_ptr<ConfirmRemoveResultsScreen> create_confirm_remove_results_screen(ScreenSystem* system)
{
    return std::make_unique<ConfirmRemoveResultsScreen>(system);
}

std::unique_ptr<ConfirmTakeObjScreen> create_confirm_take_obj_screen(ScreenSystem* system, void* context)
{
    // context is passed through to the dialog unchanged.
    return std::make_unique<ConfirmTakeObjScreen>(system, context);
}

std::unique_ptr<ContinueSavedGameScreen> create_continue_saved_game_screen(ScreenSystem* system)
{
    return std::make_unique<ContinueSavedGameScreen>(system);
}

std::unique_ptr<GameBreakScreen> create_game_break_screen(ScreenSystem* system)
{
    return std::make_unique<GameBreakScreen>(system);
}

std::unique_ptr<GamePauseScreen> create_game_pause_screen(ScreenSystem* system)
{
    return std::make_unique<GamePauseScreen>(system);
}

std::unique_ptr<LoseLifeScreen> create_lose_life_screen(ScreenSystem* system)
{
    return std::make_unique<LoseLifeScreen>(system);
}

std::unique_ptr<MiniGameCompleteScreen> create_mini_game_complete_screen(ScreenSystem* system,
                                                                         std::function<void()> on_continue)
{
    return std::make_unique<MiniGameCompleteScreen>(system, std::move(on_continue));
}

std::unique_ptr<MissionFailedScreen> create_mission_failed_screen(ScreenSystem* system)
{
    return std::make_unique<MissionFailedScreen>(system);
}

std::unique_ptr<SelectGameModeScreen> create_select_game_mode_screen(ScreenSystem* system)
{
    return std::make_unique<SelectGameModeScreen>(system);
}

std::unique_ptr<WobblixNeedShuffleScreen> create_wobblix_need_shuffle_screen(ScreenSystem* system)
{
    return std::make_unique<WobblixNeedShuffleScreen>(system);
}

std::unique_ptr<TipBuyScreen> create_tip_buy_screen(ScreenSystem* system, logic::Game& game,
                                                     core::CampaignPlayer& player)
{
    return std::make_unique<TipBuyScreen>(system, game, player);
}

} // namespace velko::game::gui
