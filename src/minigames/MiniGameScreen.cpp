/*
 * A screen that hosts one mini-game. Its private record builds the close button, the test check,
 * the progress bar and an input control, looks the type up in a table of builders, and builds the
 * game from a node of the mini-games XML file. Each on_calculate pauses or resumes the game
 * according to whether the screen is on top and the application active, ends presses whose button
 * is up, updates the game, and for the sliding-rows type glides the progress bar toward the share
 * consumed. Completion is reported once: it pushes a dialog whose continue pops that dialog and
 * this screen and then runs on_complete. A static registration gives the shell a factory that
 * makes the screen and sets its three callbacks.
 */
#include "minigames/MiniGameScreen.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>

#include "base/Error.h"
#include "base/Profiler.h"
#include "base/XmlTree.h"
#include "campaign/Campaign.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "campaign/DebugConfig.h"
#include "campaign/Profile.h"
#include "campaign/Session.h"
#include "fenwix/MiniGame.h"
#include "fenwix/SoundPlayer.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Events.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/Spots.h"
#include "framework/display/Image.h"
#include "framework/graphics/Graphics.h"
#include "logic/game/GameAction.h"
#include "logic/game/Mission.h"
#include "minigames/AcceleratedMotion.h"
#include "shell/CursorManager.h"
#include "shell/Dialogs.h"
#include "shell/GameScreenSystem.h"
#include "shell/GuiDrawing.h"
#include "shell/MiniGameScreenCreator.h"
#include "shell/SessionController.h"
#include "shell/StartupChecks.h"

namespace velko::game::gui {

namespace {

const char* const kCloseButton = "menu/game/interface/close_dyn_obj";
const char* const kProgressPicture = "data\\Gui\\MiniGames\\progress";
const char* const kProgressPatchPicture = "data\\Gui\\MiniGames\\progress_patch";
const char* const kFramePicture = "data//gui//backgrounds//dyn_obj_frame";
const char* const kCompleteSound = "data//sound//game//mini_game_complete";
// The type key that turns the progress bar and the shuffle question on.
const char* const kSlidingRows = "wobblix";

// The host's keys (virtual-key codes).
constexpr std::int32_t kKeySpace = 32;
// Every key here except space acts only in cheat mode (see on_key).
constexpr std::int32_t kKeyC = 67;
constexpr std::int32_t kKeyE = 69;
constexpr std::int32_t kKeyG = 71;
constexpr std::int32_t kKeyP = 80;
constexpr std::int32_t kKeyS = 83;
constexpr std::int32_t kKeyF4 = 115;

// The puzzle's "attach" cursor for its kind 3; the other games' kinds as the framework's cursors.
constexpr std::int32_t kPuzzleKind = 3;

// An empty name yields an empty handle without asking the skin; the draw step skips a handle
// without an image.
Zest::SharedImageHandle picture(const std::string& name)
{
    if (name.empty())
        return {};
    return fenwix::existing_skin().animation(name, false);
}

// Finds the first row with the key. A matching row without a builder counts as not found, so the
// constructor reports the type as incorrect, and later rows with the same key are never reached.
const MiniGameType* find_type(const MiniGameTypes& types, const std::string& key)
{
    for (const MiniGameType& type : types) {
        if (type.key == key)
            return type.build ? &type : nullptr;
    }
    return nullptr;
}

// Null when no profile is current or when the profile has no campaign player; progress() then
// gives null and no play time is added.
std::shared_ptr<core::CampaignPlayer> current_player(const core::Session& session)
{
    const std::shared_ptr<core::Profile> profile = session.current_profile();
    return profile ? profile->property<core::CampaignPlayer>() : nullptr;
}

} // namespace

std::string mini_games_file_path()
{
    // Both the factory and the constructor load the file from this path.
    return core::levels_folder() + "/mini_games.xml";
}

void load_mini_games_file(XmlTree& tree, const std::string& path)
{
    // The tree keeps what precedes a syntax error: a damaged file is refused whole instead.
    bool opened = false;
    std::string damage;
    try {
        // A syntax failure arrives as a runtime_error, whose message is kept and thrown again with
        // the prefix. A file that cannot be opened, or that the tree fails to load, is reported by
        // its path alone.
        opened = check_xml_syntax(path);
    } catch (const std::runtime_error& failure) {
        damage = failure.what();
    }
    if (!damage.empty())
        throw_runtime_error(VELKO_HERE, "Could not load: " + damage);
    if (!opened || !tree.load(path.c_str()))
        throw_runtime_error(VELKO_HERE, "Could not load: " + path);
}

// ---- The screen's record ------------------------------------------------------------------------

struct MiniGameScreen::Impl_ {
    class InputControl;

    Impl_(MiniGameScreen& screen, const std::string& skin_path, const std::string& type,
          const std::string& node_path, const MiniGameTypes& types);
    ~Impl_();

    ScreenSystem& system() const { return screen.screen_system(); }
    core::CampaignProgressBase* progress() const;
    void send(std::int32_t action) const;
    math::Point2<std::int32_t> mouse_position() const;

    void on_key(std::int32_t key);
    void on_close_click();
    void on_test_check_click(bool checked);
    void on_complete_continue();
    void resume_game() { game->resume(); }
    void shuffle_and_resume();
    void step_sliding_rows(float dt);
    void update_cursor();
    // The game's press of the button ends: its release reached some screen, or was lost while the
    // screens changed and the button is up. Nothing when the game holds no press of it.
    void end_select();
    void end_context();
    // Ends the presses whose button is up again.
    void end_released_presses();
    bool is_sliding_rows() const { return type == kSlidingRows; }
    // An update without input would change nothing the game draws: it is paused or at rest.
    bool game_at_rest() const { return game->is_paused() || game->is_at_rest(); }

    MiniGameScreen& screen;
    SessionControllerBase& controller;
    core::Session& session;
    std::string type;
    std::string node_path;
    // The type's optional hooks (developer keys, test mode, shuffle, the counts); each one is
    // tested before use, because a type may leave any of them empty.
    MiniGameCalls calls;

    Zest::SharedImageHandle background;
    Zest::SharedImageHandle progress_picture;
    Zest::SharedImageHandle progress_patch;
    Zest::SharedImageHandle frame;
    std::unique_ptr<fenwix::ImageTextPushButton> close_button;
    std::unique_ptr<fenwix::ImageSpot> progress_spot;
    // The bar's fraction from 0 to 1 as currently drawn. It glides toward its target through
    // progress_motion and stays 0, which hides the bar, for every type other than sliding rows.
    float shown_progress = 0.0f;
    AcceleratedMotion progress_motion;
    // The bar's position when it is fully shown; the spot is shifted left by the unshown share of
    // its width.
    math::Point2<std::int32_t> progress_base;
    // The text key for the completion dialog, chosen by type in the constructor.
    std::string completion_key;
    // Set by the first completion: the game is reported and its dialog pushed once, also when a
    // second completion comes before that dialog is on top.
    bool completed = false;
    std::unique_ptr<fenwix::ImageCheckButton> test_check;
    std::shared_ptr<fenwix::MiniGameSettingsBase> settings;
    std::unique_ptr<fenwix::MiniGameBase> game;
    std::function<void()> on_complete;
    std::function<void()> on_close;
    std::function<void()> on_cancel;
    std::unique_ptr<InputControl> input;
    // -1 until the first update_cursor, so the first request always reaches the cursor manager.
    std::int32_t last_cursor = -1;
    // The game took a press of the button and has not had its release yet.
    bool select_held = false;
    // The same as select_held, for the context button.
    bool context_held = false;
    std::unique_ptr<Tutor> tutor;
    std::unique_ptr<MiniGamePanel> panel;
};

// Hands the player's buttons and keys to the host. It never handles an event, so every other control
// still sees it, and it ignores what another control handled first.
class MiniGameScreen::Impl_::InputControl : public fenwix::Control {
public:
    explicit InputControl(Impl_& impl) : m_impl(impl) {}

    bool is_visually_editable() override { return false; }

    // Declares interest in pointer, button, wheel, character and key events only; handle_event
    // then sorts them by kind.
    fenwix::EventResult accept_event(events::Event* event) override
    {
        using namespace fenwix;
        const bool accepted = dynamic_cast<PositionEvent*>(event) || dynamic_cast<SelectPressEvent*>(event) ||
                              dynamic_cast<SelectReleaseEvent*>(event) || dynamic_cast<ContextPressEvent*>(event) ||
                              dynamic_cast<ContextReleaseEvent*>(event) || dynamic_cast<WheelEvent*>(event) ||
                              dynamic_cast<MiddlePressEvent*>(event) || dynamic_cast<MiddleReleaseEvent*>(event) ||
                              dynamic_cast<CharEvent*>(event) || dynamic_cast<KeyPressEvent*>(event) ||
                              dynamic_cast<KeyReleaseEvent*>(event);
        return EventResult(accepted);
    }

    fenwix::EventResult handle_event(events::Event* event) override
    {
        using namespace fenwix;
        fenwix::MiniGameBase* game = m_impl.game.get();
        if (game == nullptr)
            return {};
        // What the player does over the game (a hover, a press, a key) may change its picture.
        m_impl.screen.control()->mark_dirty();
        // A release ends the game's drag whichever screen took it (a lesson that came up meanwhile).
        if (dynamic_cast<SelectReleaseEvent*>(event) && m_impl.select_held) {
            m_impl.end_select();
            return {};
        }
        if (dynamic_cast<ContextReleaseEvent*>(event) && m_impl.context_held) {
            m_impl.end_context();
            return {};
        }
        // Tested after the two releases: another control handling a release must not leave the
        // game's press open, but any other handled event is left to that control.
        if (event->handled_by() != nullptr)
            return {};
        // Keys go to on_key even on a finished game; on_key makes its own checks.
        if (auto* key = dynamic_cast<KeyPressEvent*>(event)) {
            m_impl.on_key(key->key());
            return {};
        }
        // A finished game takes no more presses or releases.
        if (game->is_complete())
            return {};
        if (dynamic_cast<SelectPressEvent*>(event)) {
            // The flag is set before the game sees the press, so that end_released_presses can
            // still end it if the release never arrives here.
            m_impl.select_held = true;
            game->on_select_press();
        } else if (dynamic_cast<SelectReleaseEvent*>(event)) {
            // Reached only when no press is recorded (a recorded one was ended above), so the
            // release goes straight to the game.
            game->on_select_release();
        } else if (dynamic_cast<ContextPressEvent*>(event)) {
            m_impl.context_held = true;
            game->on_context_press();
        } else if (dynamic_cast<ContextReleaseEvent*>(event)) {
            game->on_context_release();
        }
        return {};
    }

private:
    Impl_& m_impl;
};

MiniGameScreen::Impl_::Impl_(MiniGameScreen& screen, const std::string& skin_path, const std::string& type,
                             const std::string& node_path, const MiniGameTypes& types)
    : screen(screen), controller(screen.session_controller()), session(controller.session()), type(type),
      node_path(node_path)
{
    const fenwix::Skin& skin = fenwix::existing_skin();
    // Behind the buttons (made first), so that a click one of them takes is not the game's too.
    input = std::make_unique<InputControl>(*this);
    input->attach_to(screen.control());
    close_button = std::make_unique<fenwix::ImageTextPushButton>(screen.control(), kCloseButton);
    progress_spot = std::make_unique<fenwix::ImageSpot>();
    test_check = std::make_unique<fenwix::ImageCheckButton>(screen.control(), skin_path + "/test_check_button");

    background = picture(skin.string(skin_path, "background"));
    progress_picture = picture(kProgressPicture);
    progress_patch = picture(kProgressPatchPicture);
    frame = picture(kFramePicture);

    // The close button sits at the top right: a 1024-wide screen, a 40-wide button and an x offset
    // of 10 put it at x = 974, with y taken from the offset.
    const math::Dimensions2<int> screen_size = screen.control()->dimensions();
    const math::Point2<std::int32_t> offset = skin.offset(kCloseButton);
    const math::Dimensions2<int> button_size = close_button->dimensions();
    close_button->set_position({screen_size.width - button_size.width - offset.x, offset.y});
    // The lambdas capture this; the record owns the buttons and resets them in its destructor.
    close_button->set_on_click([this] { on_close_click(); });
    test_check->set_handler([this](bool checked) { on_test_check_click(checked); });

    const std::string file_path = mini_games_file_path();
    XmlTree tree;
    // A damaged or unreadable file throws here, before any game is built.
    load_mini_games_file(tree, file_path);

    const MiniGameType* row = find_type(types, type);
    if (row == nullptr)
        throw_runtime_error(VELKO_HERE, "Incorrect mini-game type: " + type);
    calls = row->calls;
    GameEventFunction game_event;
    // Only a type with an event action gets the callback, which sends that action through the
    // session as a game action.
    if (row->event_action != no_game_event) {
        const std::int32_t action = row->event_action;
        game_event = [this, action] { send(action); };
    }
    // The builder gets the tree, its path and node, a mouse reader relative to this screen, and
    // the event callback; the tree is local and lives only until the constructor returns.
    MiniGameBuilt built = row->build(
        MiniGameSource{tree, file_path, node_path, [this] { return mouse_position(); }, std::move(game_event)});
    if (!built.game)
        throw_runtime_error(VELKO_HERE, "The mini-game of type " + type + " was not made");
    game = std::move(built.game);
    settings = std::move(built.settings);
    // The game is created with the settings its builder returned, before its input is set.
    game->create(settings);

    // Only the sliding-rows type sets up the bar; without a common skin its base keeps its default
    // value.
    if (is_sliding_rows()) {
        const fenwix::Skin* common = fenwix::common_skin();
        if (common != nullptr)
            progress_base = common->position(skin_path + "/progress");
        progress_spot->set_image(progress_picture.GetImage());
        const math::Dimensions2<int> size = progress_spot->image_dimensions();
        progress_spot->set_dimensions(size.width, size.height);
        shown_progress = 0.0f;
        const std::string progress_path = skin_path + "/progress";
        // Starts at rest. The top speed, acceleration and braking distance come from the skin's
        // progress node, so the bar slows down and lands on its target.
        progress_motion.init(0.0f, skin.float_value(progress_path, "speed_max"), skin.float_value(progress_path, "accel"),
                             skin.float_value(progress_path, "back_accel_path"));
    }

    game->set_input(&system().input());
    // Only "puzzle" gets its own completion text; every other type shares the second key.
    completion_key = type == "puzzle" ? "menu/ObjectComplete" : "menu/LockOpen";

    // The lessons ask the game for its clock: made once the game is.
    tutor = std::make_unique<Tutor>(controller, static_cast<MiniGameTutorOwner&>(screen));
}

// The game and its settings go first, then the tutor and the input control (which holds a
// reference to this record), then the callbacks, controls and picture handles, and the panel last.
MiniGameScreen::Impl_::~Impl_()
{
    game.reset();
    settings.reset();
    tutor.reset();
    input.reset();
    on_complete = nullptr;
    on_close = nullptr;
    on_cancel = nullptr;
    test_check.reset();
    progress_spot.reset();
    close_button.reset();
    background.Release();
    progress_picture.Release();
    progress_patch.Release();
    frame.Release();
    panel.reset();
}

// Null without a current player, which on_calculate treats as no time to add.
core::CampaignProgressBase* MiniGameScreen::Impl_::progress() const
{
    const std::shared_ptr<core::CampaignPlayer> player = current_player(session);
    return player ? player->progress().get() : nullptr;
}

void MiniGameScreen::Impl_::send(std::int32_t action) const
{
    session.packet_sender().send(logic::GameAction(action));
}

math::Point2<std::int32_t> MiniGameScreen::Impl_::mouse_position() const
{
    // The window's mouse position made relative to the screen's control: the mouse at (300, 200)
    // over a control at (50, 40) gives (250, 160).
    const math::Point2<int> mouse = system().input().position();
    const math::Point2<int> root = screen.control()->position();
    return {mouse.x - root.x, mouse.y - root.y};
}

void MiniGameScreen::Impl_::on_key(std::int32_t key)
{
    // Space pauses a running game and shows the pause screen. On a finished or already paused game
    // it does nothing, and in either case no other key test runs.
    if (key == kKeySpace) {
        if (!game->is_complete() && !game->is_paused()) {
            game->pause();
            screen.show_pause_screen();
        }
        return;
    }
    // Every other key needs cheat mode.
    if (!core::cheating())
        return;
    if (key == kKeyC) {
        screen.complete_game();
        return;
    }
    // Only these keys reach the type's developer hook, and only when the type supplies one.
    if ((key == kKeyE || key == kKeyP || key == kKeyG || key == kKeyS || key == kKeyF4) && calls.developer_key)
        calls.developer_key(screen, *game, key);
}

void MiniGameScreen::Impl_::on_close_click()
{
    // A copy: the callback may let the screen go.
    if (const std::function<void()> callback = on_close)
        callback();
    // Popped after the callback; as the comment in on_popped notes, this path also reaches
    // on_popped.
    system().pop_screen();
}

void MiniGameScreen::Impl_::on_test_check_click(bool checked)
{
    // A type without a test mode ignores the check.
    if (!calls.set_test_mode)
        return;
    calls.set_test_mode(*game, checked);
    // The moving-pipes event is sent only while the game is unfinished.
    if (!game->is_complete())
        send(logic::action_moving_pipes_event);
}

void MiniGameScreen::Impl_::on_complete_continue()
{
    // The completion dialog, then this screen.
    system().pop_screen();
    // Two pops, the completion dialog on top first and then this screen; the completion callback
    // runs afterwards, from a copy.
    system().pop_screen();
    if (const std::function<void()> callback = on_complete)
        callback();
}

void MiniGameScreen::Impl_::shuffle_and_resume()
{
    // The shuffle hook is optional, and the game resumes either way.
    if (calls.shuffle)
        calls.shuffle(*game);
    game->resume();
}

void MiniGameScreen::Impl_::step_sliding_rows(float dt)
{
    // Asks only for a running game on the top screen. Pausing the game and covering the screen
    // both stop this test on the following steps, so the question is pushed once.
    if (!game->is_paused() && calls.needs_shuffle && calls.needs_shuffle(*game) && screen.is_top()) {
        std::shared_ptr<WobblixNeedShuffleScreen> asking = create_wobblix_need_shuffle_screen(&system());
        // The player's answer shuffles the rows and resumes the game.
        asking->set_notify([this] { shuffle_and_resume(); });
        controller.push_modal_screen(asking);
        game->pause();
    }
    const std::uint32_t consumed = calls.consumed_count ? calls.consumed_count(*game) : 0u;
    const std::uint32_t required = calls.required_count ? calls.required_count(*game) : 0u;
    // Nothing left to consume counts as all of it: no division by 0 reaches the bar.
    const float target =
        required == 0u ? 1.0f : std::min(static_cast<float>(consumed) / static_cast<float>(required), 1.0f);
    shown_progress = progress_motion.step(dt, shown_progress, target);
    const float width = static_cast<float>(progress_spot->image_dimensions().width);
    // The bar slides in from the left: with a 200-wide image and 0.7 shown, it sits 60 pixels left
    // of its base (the truncation of 0.3 × 200).
    progress_spot->set_position(progress_base.x - static_cast<std::int32_t>(std::trunc((1.0f - shown_progress) * width)),
                                progress_base.y);
}

void MiniGameScreen::Impl_::end_select()
{
    // Ends only a press that the game took; a second call does nothing.
    if (!select_held)
        return;
    select_held = false;
    // A game completed since the press does not get the release.
    if (!game->is_complete())
        game->on_select_release();
}

void MiniGameScreen::Impl_::end_context()
{
    if (!context_held)
        return;
    context_held = false;
    if (!game->is_complete())
        game->on_context_release();
}

void MiniGameScreen::Impl_::end_released_presses()
{
    const fenwix::Input& input = system().input();
    // Polled every step, so a release that never reached the input control (the screens changed
    // meanwhile) still ends the press.
    if (select_held && !input.is_button_down(fenwix::Input::select_button))
        end_select();
    if (context_held && !input.is_button_down(fenwix::Input::context_button))
        end_context();
}

void MiniGameScreen::Impl_::update_cursor()
{
    // A won game asks for nothing more, and a paused one (a dialog over it, the window in the
    // background) keeps no hand or fist it showed over its board: the pointer is the plain one again.
    const std::int32_t requested = (game->is_complete() || game->is_paused()) ? 0 : game->cursor();
    // The cursor manager is told only about a change.
    if (requested == last_cursor)
        return;
    last_cursor = requested;
    // The puzzle's kind 3 maps to the attach cursor; every other request goes through the
    // framework's mapping.
    const int kind = (type == "puzzle" && requested == kPuzzleKind) ? kCursorAttach : kind_of_framework_cursor(requested);
    system().cursor_manager().set_kind(kind);
}

// ---- MiniGameScreen -----------------------------------------------------------------------------

MiniGameScreen::MiniGameScreen(ScreenSystem* system, const std::string& skin_path, const std::string& type,
                               const std::string& node_path, const MiniGameTypes& types)
    : BasicScreen(system, skin_path)
{
    // What an earlier level or mini-game freed goes back now, before this game loads.
    fenwix::give_back_memory_left_behind();
    // The record builds everything and may throw, in which case the screen is not made.
    m_impl = std::make_unique<Impl_>(*this, skin_path, type, node_path, types);
    set_playlist_random(true);
}

MiniGameScreen::~MiniGameScreen()
{
    // The record, and with it the game, goes before the note that the level is gone.
    m_impl.reset();
    // What the game freed goes back to the system as the next level or mini-game opens.
    fenwix::note_level_gone();
}

// The callbacks may be set after construction; each one is copied before it runs.
void MiniGameScreen::set_on_complete(std::function<void()> callback)
{
    m_impl->on_complete = std::move(callback);
}

void MiniGameScreen::set_on_close(std::function<void()> callback)
{
    m_impl->on_close = std::move(callback);
}

void MiniGameScreen::set_on_cancel(std::function<void()> callback)
{
    m_impl->on_cancel = std::move(callback);
}

const std::string& MiniGameScreen::type() const
{
    return m_impl->type;
}

const std::string& MiniGameScreen::node_path() const
{
    return m_impl->node_path;
}

const std::string& MiniGameScreen::completion_key() const
{
    return m_impl->completion_key;
}

fenwix::ImageTextPushButton& MiniGameScreen::close_button() const
{
    // These accessors dereference parts the record creates in its constructor and keeps until its
    // destructor.
    return *m_impl->close_button;
}

fenwix::ImageCheckButton& MiniGameScreen::test_check_button() const
{
    return *m_impl->test_check;
}

// Stays 0 for every type other than sliding rows.
float MiniGameScreen::shown_progress() const
{
    return m_impl->shown_progress;
}

const fenwix::ImageSpot& MiniGameScreen::progress_spot() const
{
    return *m_impl->progress_spot;
}

// -1 before the first update, and 0 once on_popped has reset a shape.
std::int32_t MiniGameScreen::last_cursor_kind() const
{
    return m_impl->last_cursor;
}

Tutor& MiniGameScreen::tutor() const
{
    return *m_impl->tutor;
}

void MiniGameScreen::set_panel(std::unique_ptr<MiniGamePanel> panel)
{
    m_impl->panel = std::move(panel);
}

MiniGamePanel* MiniGameScreen::panel() const
{
    return m_impl->panel.get();
}

fenwix::MiniGameBase& MiniGameScreen::mini_game()
{
    return *m_impl->game;
}

void MiniGameScreen::complete_game()
{
    Impl_& impl = *m_impl;
    // Only the first call acts. The flag is never cleared, so a cheat completion or a later update
    // does not report the game again.
    if (impl.completed)
        return;
    impl.completed = true;
    // The session hears of the completion before the dialog appears.
    impl.send(logic::action_mini_game_complete);
    std::shared_ptr<MiniGameCompleteScreen> dialog =
        create_mini_game_complete_screen(&screen_system(), [&impl] { impl.on_complete_continue(); });
    dialog->set_text(impl.completion_key);
    impl.controller.push_modal_screen(dialog);
    fenwix::play_sound(kCompleteSound, false);
}

void MiniGameScreen::show_pause_screen()
{
    // The session controller's pause screen is reused; its resume hook is replaced on each call,
    // so it resumes this game.
    GamePauseScreen* pause = session_controller().game_pause_screen();
    pause->set_on_resume([this] { m_impl->resume_game(); });
    screen_system().push_modal_screen(pause);
}

void MiniGameScreen::on_calculate()
{
    ProfileScope scope("MiniGameScreen::on_calculate()");
    BasicScreen::on_calculate();
    Impl_& impl = *m_impl;
    fenwix::MiniGameBase& game = *impl.game;
    core::CampaignProgressBase* progress = impl.progress();

    // Only an unfinished game is paused or resumed. Off the top it pauses and on the top it
    // resumes, so closing a dialog lets play go on. When the application goes inactive, the game
    // pauses and the pause screen is shown, which keeps the game paused until the player resumes
    // it.
    if (!game.is_complete()) {
        if (screen_system().is_app_active()) {
            if (!is_top() && !game.is_paused())
                game.pause();
            if (is_top() && game.is_paused())
                game.resume();
        } else if (!game.is_paused()) {
            game.pause();
            show_pause_screen();
        }
    }

    // Done before the update, so a lost release reaches the game before the game steps.
    impl.end_released_presses();
    // The rest state and the bar value from before the step decide the redraw afterwards.
    const bool was_at_rest = impl.game_at_rest();
    const float progress_before = impl.shown_progress;
    // time_ms is the step in milliseconds: 16 ms gives a dt of 0.016 s.
    const float dt = static_cast<float>(screen_system().time_ms()) * 0.001f;
    game.update(dt);
    // The player's campaign time runs on while the game is paused.
    if (progress != nullptr)
        progress->add_play_time(dt);

    // Automatic completion needs a finished game, the debug switch off and this screen on top.
    // Sliding rows also wait until the bar equals exactly 1, which the motion reaches because it
    // snaps onto its target.
    if (game.is_complete() && !logic::auto_mission_complete_disabled() && is_top() &&
        (!impl.is_sliding_rows() || impl.shown_progress == 1.0f))
        complete_game();

    // Stepped after the completion test, so the bar reaching 1 leads to completion on the next
    // step.
    if (impl.is_sliding_rows())
        impl.step_sliding_rows(dt);

    // Drawn again when the step moved something or followed a step that did (its last picture).
    if (!was_at_rest || !impl.game_at_rest() || impl.shown_progress != progress_before)
        control()->mark_dirty();

    impl.update_cursor();
    // Lessons advance only while the game is being played.
    if (!game.is_complete() && !game.is_paused())
        impl.tutor->update();
    if (impl.panel)
        impl.panel->update();
}

void MiniGameScreen::on_screen_control_draw(Zest::Graphics* g)
{
    ProfileScope scope("MiniGameScreen::on_screen_control_draw()");
    Impl_& impl = *m_impl;
    if (Zest::Image* background = impl.background.GetImage())
        g->DrawImage(background, 0, 0);
    // The game is drawn over the background, then the bar and its patch (only once the bar shows
    // something), with the frame last and on top.
    impl.game->draw(g);
    if (impl.shown_progress != 0.0f) {
        impl.progress_spot->draw_visible(g);
        if (Zest::Image* patch = impl.progress_patch.GetImage())
            g->DrawImage(patch, 0, 0);
    }
    const math::Dimensions2<int> size = control()->dimensions();
    // The frame is drawn to the whole control's rectangle.
    draw_frame_to_rect(*g, impl.frame.GetImage(), EdgeRect{0, 0, size.width, size.height});
}

void MiniGameScreen::on_popped()
{
    // Whatever took the game away (its close button, its completion, a menu's exit), the screens
    // under it get the plain pointer, not the shape the game last asked for.
    if (m_impl->last_cursor != 0 && m_impl->last_cursor != -1) {
        m_impl->last_cursor = 0;
        screen_system().cursor_manager().set_kind(0);
    }
    // The cancel callback runs on every pop, also after a completion or the close button.
    if (const std::function<void()> callback = m_impl->on_cancel)
        callback();
}

// ---- Making the screen --------------------------------------------------------------------------

std::unique_ptr<MiniGameScreen> create_minigame_screen(ScreenSystem* system, const std::string& type,
                                                       const std::string& node_path, const MiniGameTypes& types)
{
    // The factory reads the file only for the node's screen_skin_name, so the skin path is "menu/"
    // plus that name; the constructor loads the file again.
    XmlTree tree;
    load_mini_games_file(tree, mini_games_file_path());
    const std::string skin_name = tree.value_string((node_path + "/@screen_skin_name").c_str());
    return std::make_unique<MiniGameScreen>(system, "menu/" + skin_name, type, node_path, types);
}

namespace {

// The shell's hook: the game's table, the callbacks set.
MiniGameScreenRegistration s_registration([](ScreenSystem* system, const std::string& type,
                                             const std::string& node_path, MiniGameScreenCallbacks callbacks) {
    // The shell's callbacks are moved into the screen, which is then handed back as a shared base
    // screen.
    std::shared_ptr<MiniGameScreen> screen = create_minigame_screen(system, type, node_path);
    screen->set_on_complete(std::move(callbacks.on_complete));
    screen->set_on_close(std::move(callbacks.on_close));
    screen->set_on_cancel(std::move(callbacks.on_cancel));
    return std::shared_ptr<fenwix::BasicScreen>(std::move(screen));
});

} // namespace

} // namespace velko::game::gui
