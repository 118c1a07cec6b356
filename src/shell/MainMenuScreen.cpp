/*
 * Builds the main menu and its skin captions, and drives the player's way from the menu into play.
 * MenuStrings reads numbered captions from a skin node once, and the screen updates and draws them
 * each step. The constructor makes the seven buttons and wires each to a callback, then builds the
 * welcome line, the two logos, the key input, the painter and the captions. On each activation the
 * screen makes sure a player is logged in before it sets the welcome line and the gallery button.
 * Play runs through a chain of dialogs: the game-mode dialog, then start_game, then the start
 * comics or the continue dialog, and it ends in the campaign map or the trophy hub.
 */
#include "shell/MainMenuScreen.h"

#include <map>
#include <utility>

#include "campaign/Campaign.h"
#include "campaign/DebugConfig.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "campaign/Profile.h"
#include "campaign/ProfilesList.h"
#include "campaign/Session.h"
#include "base/ConfigStore.h"
#include "base/Error.h"
#include "base/Profiler.h"
#include "base/StringUtils.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/Spots.h"
#include "fenwix/gui/TextSpots.h"
#include "framework/display/Image.h"
#include "framework/graphics/Graphics.h"
#include "framework/text/Font.h"
#include "gamescreen/BrushEffectEditor.h"
#include "gamescreen/DeveloperExports.h"
#include "shell/Accessors.h"
#include "shell/CampaignScreen.h"
#include "shell/ComicsScreen.h"
#include "shell/GalleryScreen.h"
#include "shell/GameApp.h"
#include "shell/GameScreenSystem.h"
#include "shell/OptionsScreen.h"
#include "shell/Painter.h"
#include "shell/PlayerScreens.h"
#include "shell/ResultsScreens.h"
#include "shell/ScreenControls.h"
#include "shell/SessionController.h"
#include "shell/TrophyScreen.h"

namespace velko::game::gui {

namespace {

const char* const kNode = "menu/main";
const char* const kTitlePicture = "data/Gui/Backgrounds/menu-title";
const char* const kLeftBracket = "data/Gui/Buttons/main-menu-bracket-left";
const char* const kRightBracket = "data/Gui/Buttons/main-menu-bracket-right";

// Indexed by the Button enum: the constructor builds each button's key as "menu/main/" plus the
// name at the same index, so this order must follow the enum's order.
const char* const kButtonNames[MainMenuScreen::button_count] = {"play",   "options",     "results", "exit",
                                                                 "logoff", "trophy_room", "gallery"};

fenwix::ConfigValueReadOnly<bool> s_open_single_mode("debug/@open_single_mode", false);
fenwix::ConfigValueReadOnly<bool> s_draw_control_rect("debug/@draw_control_rect", false);
fenwix::ConfigValueReadOnly<bool> s_brush_effect_editing("debug/@brush_effect_editing", false);
// The screen width used to right-align the version string.
fenwix::ConfigValueReadOnly<int> s_screen_width("screen/@lx", 1024);

// The developer's jump to "debug/@start_level_id" happens once per run.
bool s_debug_started = false;

// For example, node "menu/main/strings" and index 2 give "menu/main/strings/string2".
std::string caption_key(const std::string& node, std::size_t index)
{
    return node + "/string" + std::to_string(index);
}

} // namespace

// ---- MenuStrings -------------------------------------------------------------------------------

MenuStrings::MenuStrings()
{
    m_strings.reserve(10);
}

MenuStrings::~MenuStrings() = default;

void MenuStrings::read(const fenwix::Skin& skin, const std::string& node)
{
    // Cleared first, so a second read replaces the captions instead of adding to them.
    m_strings.clear();
    // There is no upper bound: reading stops at the first index without a "position", so a gap
    // ends the list, and string0, string1, string3 yield two captions.
    for (std::size_t index = 0;; ++index) {
        const std::string key = caption_key(node, index);
        if (!skin.value_exist_at(key, "position"))
            break;
        auto caption = std::make_shared<fenwix::OrientedString>();
        caption->set_font(skin.font_by_id(key));
        caption->set_angle(skin.float_value(key, "angle"));
        caption->set_text(skin.text(key));
        // The caption's box is its measured text size, taken after the font, angle and text are
        // set.
        const math::Dimensions2<int> size = caption->size();
        caption->set_dimensions(size.width, size.height);
        math::Point2<int> at = skin.position(key);
        // Centering moves the left edge back by half the width: a position x of 512 and a width of
        // 200 give 412.
        if (skin.value_exist_at(key, "centering") && skin.boolean(key, "centering"))
            at.x -= size.width / 2;
        caption->set_position(at.x, at.y);
        m_strings.push_back(std::move(caption));
    }
}

bool MenuStrings::update(float seconds)
{
    bool changed = false;
    for (const auto& caption : m_strings)
        changed = caption->update(seconds) || changed;
    return changed;
}

void MenuStrings::draw(Zest::Graphics* g)
{
    for (const auto& caption : m_strings)
        caption->draw_visible(g);
}

// ---- MainMenuScreen ----------------------------------------------------------------------------

MainMenuScreen::MainMenuScreen(ScreenSystem* system) : BasicScreen(system, kNode)
{
    const std::string node = kNode;
    // The buttons are made in enum order and keyed by kButtonNames, so m_buttons[play] is the
    // "menu/main/play" button.
    for (int i = 0; i < button_count; ++i)
        m_buttons[i] = std::make_unique<fenwix::ImageTextPushButton>(control(), node + "/" + kButtonNames[i]);
    m_buttons[play]->set_on_click([this] { on_play(); });
    m_buttons[results]->set_on_click([this] { on_results(); });
    m_buttons[exit]->set_on_click([this] { on_exit(); });
    m_buttons[logoff]->set_on_click([this] { on_logoff(); });
    // The options screen is pushed as modal, and whichever button closes it, its close callback
    // pops it.
    m_buttons[options]->set_on_click([this] {
        OptionsScreen* settings = session_controller().options_screen();
        settings->set_on_close([this](OptionsScreen::ButtonId) { screen_system().pop_screen(); });
        screen_system().push_modal_screen(settings);
    });
    m_buttons[trophy_room]->set_on_click(
        [this] { session_controller().push_screen(create_trophy_screen(screen_system(), false)); });
    m_buttons[gallery]->set_on_click([this] { on_gallery(); });
    // Enabled on activation while the gallery has a page.
    m_buttons[gallery]->disable();

    const fenwix::Skin& resources = fenwix::existing_skin();
    m_welcome = std::make_unique<fenwix::OrientedString>();
    m_welcome->set_font(resources.font_by_id(node + "/welcome/font"));
    m_welcome->set_color(resources.color(node + "/welcome"));
    m_welcome->set_angle(0.0f);

    // Captures the skin by reference, so it is only called within this constructor; a logo without
    // "scale" is drawn at 1.0.
    const auto make_logo = [&](const std::string& key) {
        auto logo = std::make_unique<fenwix::ImageSpot>();
        logo->set_image(resources.image(key));
        const math::Point2<int> at = resources.position(key);
        logo->set_position(at.x, at.y);
        const math::Dimensions2<int> size = logo->image_dimensions();
        logo->set_dimensions(size.width, size.height);
        logo->set_scale(resources.float_value(key, "scale", 1.0f));
        return logo;
    };
    m_publisher = make_logo(node + "/publisher");
    m_developer = make_logo(node + "/developer");

    // Key presses that reach the input control go to on_key.
    m_input = std::make_unique<InputControl>();
    m_input->attach_to(control());
    m_input->set_on_key_press([this](int key) { on_key(key); });

    // The painter takes its skin node both at construction and in setup, where it also receives
    // this screen.
    m_painter = std::make_unique<Painter>(control(), node + "/Painter");
    m_painter->setup(*this, node + "/Painter");

    // The captions are read only here, so skin changes made after construction do not reach them.
    m_captions.read(resources, node + "/strings");
}

MainMenuScreen::~MainMenuScreen() = default;

void MainMenuScreen::on_enabled()
{
    ProfileScope scope("MainMenuScreen::on_enabled()");
    BasicScreen::on_enabled();
}

void MainMenuScreen::on_disabled()
{
    BasicScreen::on_disabled();
}

void MainMenuScreen::on_activated()
{
    ProfileScope scope("MainMenuScreen::on_activated()");
    BasicScreen::on_activated();
    // check_player may push a modal dialog instead of logging a player in; the return below then
    // skips the welcome line until a later activation finds a profile.
    check_player();
    if (!session_controller().session().has_current_profile())
        return;
    show_welcome();
    if (s_open_single_mode.value()) {
        if (const auto player = campaign_player_of(screen_system()))
            player->set_single_mode_opened(true);
        throw_runtime_error(VELKO_HERE, "NOT IMPLEMENTED");
    }
    // The gallery state is checked on each activation, so it follows pages unlocked while other
    // screens were on top.
    m_buttons[gallery]->set_enabled(!gallery_is_empty(screen_system()));
}

void MainMenuScreen::on_deactivated()
{
    // Another screen comes on top: the pointer the painter hid over its board comes back.
    m_painter->restore_cursor();
}

void MainMenuScreen::on_calculate()
{
    ProfileScope scope("MainMenuScreen::on_calculate()");
    BasicScreen::on_calculate();
    // The developer's items listing, written again on every step while D is held.
    if (core::cheating() && screen_system().input().is_key_down('D')) {
        core::Session& session = session_controller().session();
        export_items_html(session.objs_data_manager(), session.campaign());
    }
    // With no application the captions get a step of zero seconds; a step_ms of 16 gives 0.016.
    float seconds = 0.0f;
    if (GameApp* app = game_app())
        seconds = static_cast<float>(app->step_ms()) * 0.001f;
    debug_start();
    m_painter->update();
    // The screen does not redraw on every update, so a changed caption must mark the control dirty
    // itself.
    if (m_captions.update(seconds))
        control()->mark_dirty();
}

void MainMenuScreen::debug_start()
{
    // Each guard ends the jump: it already ran, cheating is off, no start level is set, or no
    // player is logged in yet.
    if (s_debug_started || !core::cheating() || core::start_level_id().empty() ||
        !session_controller().session().has_current_profile())
        return;
    // A fresh progress, which the map's campaign manager advances to the configured level.
    restart_campaign();
    if (campaign_map_enabled())
        screen_system().push_screen(session_controller().campaign_screen(true, true));
    else
        session_controller().push_screen(create_trophy_hub_screen(screen_system(), false));
    // Set after the push, so it is set only once a screen has been pushed, and the jump then runs
    // at most once per run.
    s_debug_started = true;
}

void MainMenuScreen::on_back() {}

void MainMenuScreen::on_forward() {}

void MainMenuScreen::on_select() {}

void MainMenuScreen::check_player()
{
    core::Session& session = session_controller().session();
    if (session.has_current_profile())
        return;
    // Three cases in order: no profiles asks for a new name, a remembered last profile is logged
    // in silently, and otherwise the player list opens.
    core::ProfilesList& profiles = session.profiles();
    if (profiles.empty()) {
        NewPlayerScreen* asking = session_controller().new_player_screen(false);
        asking->set_on_close([this](const std::string& name) { on_new_player_name(name); });
        screen_system().push_modal_screen(asking);
        return;
    }
    const std::string last = session.last_logged_profile_name();
    if (core::ProfilePtr known = profiles.find(last)) {
        session.set_current_profile(std::move(known));
        return;
    }
    screen_system().push_modal_screen(session_controller().select_player_screen());
}

void MainMenuScreen::on_new_player_name(const std::string& name)
{
    // The new-player dialog is popped before the profile is added and looked up again by name to
    // become the current one.
    screen_system().pop_screen();
    core::Session& session = session_controller().session();
    session.profiles().add(std::make_shared<core::Profile>(name));
    session.set_current_profile(session.profiles().find(name));
}

void MainMenuScreen::show_welcome()
{
    const core::ProfilePtr profile = session_controller().session().current_profile();
    const fenwix::Skin& resources = fenwix::existing_skin();
    const std::string node = kNode;
    // The skin text's "%name%" is replaced by the player's name; the line is then centred on the
    // skin x, so an x of 512 and a width of 300 put it at 362.
    m_welcome->set_text(resources.text_with(node + "/welcome", {{u"%name%", wide_string(profile->name())}}));
    const math::Dimensions2<int> size = m_welcome->size();
    m_welcome->set_dimensions(size.width, size.height);
    const math::Point2<int> at = resources.position(node + "/welcome");
    m_welcome->set_position(at.x - size.width / 2, at.y);
}

void MainMenuScreen::on_play()
{
    const auto player = campaign_player_of(screen_system());
    // Without a campaign player, or before single mode opens, play goes straight to start_game
    // with mode 0 and no dialog to pop.
    if (player && player->single_mode_opened()) {
        SelectGameModeScreen* asking = session_controller().select_game_mode_screen();
        asking->set_notify([this](SelectGameModeScreen::ButtonId answer) { start_game(true, answer); });
        screen_system().push_modal_screen(asking);
        return;
    }
    start_game(false, 0);
}

void MainMenuScreen::start_game(bool pop_dialog, int mode)
{
    if (pop_dialog)
        screen_system().pop_screen();
    const auto player = campaign_player_of(screen_system());
    if (!player)
        return;
    // Only modes 0 and 1 go on; any other answer, such as the dialog's back, returns here after
    // the dialog has been popped.
    if (mode == 0)
        player->set_game_mode(0);
    else if (mode == 1)
        player->set_game_mode(1);
    else
        return;

    const core::CampaignBase* campaign = session_controller().session().campaign();
    // A campaign with nothing left to offer while it still has levels counts as finished and
    // starts over.
    if (player->progress() && player->progress()->levels_to_offer().empty() && campaign != nullptr &&
        !campaign->level_ids().empty())
        restart_campaign();

    // A play time of exactly zero means the progress was never played, so it starts with the
    // comics and no continue question.
    if (player->progress() && player->progress()->play_time() == 0.0f) {
        start_comics();
        return;
    }
    ContinueSavedGameScreen* asking = session_controller().continue_saved_game_screen();
    asking->set_notify([this](ContinueSavedGameScreen::ButtonId answer) { on_continue_answer(answer); });
    screen_system().push_modal_screen(asking);
}

void MainMenuScreen::on_continue_answer(ContinueSavedGameScreen::ButtonId answer)
{
    // The continue dialog is popped before any screen for the answer is pushed.
    screen_system().pop_screen();
    switch (answer) {
    case ContinueSavedGameScreen::LoadSavedGame:
        if (campaign_map_enabled()) {
            const auto player = campaign_player_of(screen_system());
            // Whether the current level has a save file; the result is passed as the campaign
            // screen's first argument.
            const bool saved = player && player->progress() &&
                               session_controller().session().level_save_exists(player->progress()->level_id_curr());
            screen_system().push_screen(session_controller().campaign_screen(saved, true));
        } else {
            // Without the map the trophy room is the hub; it resumes the saved level itself.
            session_controller().push_screen(create_trophy_hub_screen(screen_system(), true));
        }
        break;
    case ContinueSavedGameScreen::StartNewGame:
        // A new game discards the saves first, so the comics lead into a fresh progress.
        restart_campaign();
        start_comics();
        break;
    case ContinueSavedGameScreen::Cancel:
        break;
    }
}

void MainMenuScreen::restart_campaign()
{
    core::Session& session = session_controller().session();
    // The player's folder is removed before the campaign is set again on the player.
    session.remove_player_folder();
    if (const auto player = campaign_player_of(screen_system()))
        player->set_campaign(session.campaign());
}

void MainMenuScreen::start_comics()
{
    // Comics without pages end at their push and go on at once.
    session_controller().push_screen(create_comics_screen(&screen_system(), "data/Gui/Comics/start",
                                                          "menu/comics/start", [this] { after_start_comics(); }));
}

void MainMenuScreen::after_start_comics()
{
    if (campaign_map_enabled())
        screen_system().push_screen(session_controller().campaign_screen(false, false));
    else
        session_controller().push_screen(create_trophy_hub_screen(screen_system(), false));
}

void MainMenuScreen::on_results()
{
    screen_system().push_modal_screen(session_controller().best_results_screen());
}

void MainMenuScreen::on_exit()
{
    ConfirmCloseGameScreen* asking = session_controller().confirm_close_game_screen();
    // The confirmation's notify exits the application; if there is no application, nothing
    // happens.
    asking->set_notify([] {
        if (GameApp* app = game_app())
            app->do_exit();
    });
    screen_system().push_modal_screen(asking);
}

void MainMenuScreen::on_gallery()
{
    session_controller().push_screen(create_gallery_screen(screen_system()));
}

void MainMenuScreen::on_logoff()
{
    screen_system().push_modal_screen(session_controller().select_player_screen());
}

void MainMenuScreen::on_key(int key)
{
    // 66 is the ASCII code of an upper-case B.
    constexpr int key_b = 66;
    if (key == key_b && s_brush_effect_editing.value())
        session_controller().push_modal_screen(create_brush_effect_editor(screen_system()));
}

bool MainMenuScreen::campaign_map_enabled()
{
    // Without a common skin the map counts as disabled, and play uses the trophy hub.
    const fenwix::Skin* common = fenwix::common_skin();
    return common != nullptr && common->boolean("menu/campaign", "enable");
}

void MainMenuScreen::on_screen_control_draw(Zest::Graphics* g)
{
    ProfileScope scope("MainMenuScreen::on_screen_control_draw");
    // Drawing order matters: the captions and the painter go first, so the title picture drawn
    // after them at (0, 0) lies over them, then the welcome line, the logos, the version and the
    // brackets.
    m_captions.draw(g);
    m_painter->draw(g);

    // A missing title picture is reported through expect_failed, and the rest of the menu is still
    // drawn.
    if (const ImagesCache::ImagePtr title = m_images.image(kTitlePicture, false); title.GetImage() != nullptr)
        g->DrawImage(title.GetImage(), 0, 0);
    else
        expect_failed("title");

    m_welcome->draw_visible(g);
    m_publisher->draw_visible(g);
    m_developer->draw_visible(g);
    draw_version(g);
    draw_brackets(g);

    // A debug outline for every button except logoff, drawn in white.
    if (s_draw_control_rect.value()) {
        g->SetColor(Zest::Color(255, 255, 255));
        for (int i = 0; i < button_count; ++i) {
            if (i == logoff)
                continue;
            const math::Point2<int> at = m_buttons[i]->position();
            const math::Dimensions2<int> size = m_buttons[i]->dimensions();
            g->DrawRect(at.x, at.y, size.width, size.height);
        }
    }
}

void MainMenuScreen::draw_version(Zest::Graphics* g)
{
    const fenwix::Skin* common = fenwix::common_skin();
    if (common == nullptr)
        return;
    Zest::Font* font = common->find_font("menu/main/version/font");
    if (font == nullptr)
        return;
    // The running program's version, read once at start-up: not the properties file again each frame.
    const GameApp* app = game_app();
    if (app == nullptr)
        return;
    // Right-aligned to the configured screen width: a width of 1024 and a string width of 80 put
    // the version at x 944.
    const std::u16string version = wide_string(app->mProductVersion);
    g->SetFont(font);
    g->SetColor(common->color("menu/main/version"));
    const int x = s_screen_width.value() - font->GetStringWidth(version);
    g->DrawString(version, x, common->position("menu/main/version").y);
}

void MainMenuScreen::draw_brackets(Zest::Graphics* g)
{
    const ImagesCache::ImagePtr left = m_images.image(kLeftBracket, false);
    const ImagesCache::ImagePtr right = m_images.image(kRightBracket, false);
    Zest::Image* left_image = left.GetImage();
    Zest::Image* right_image = right.GetImage();
    // Both bracket pictures must load; if either one is missing, no brackets are drawn.
    if (left_image == nullptr || right_image == nullptr)
        return;
    // Only active buttons, which the header says are the hovered ones, get brackets, and logoff
    // never does.
    for (int i = 0; i < button_count; ++i) {
        if (i == logoff || !m_buttons[i]->is_active())
            continue;
        const math::Point2<int> at = m_buttons[i]->position();
        const math::Dimensions2<int> size = m_buttons[i]->dimensions();
        // Centres the brackets vertically on the button: a bracket 40 high beside a button 30 high
        // sits 5 pixels above the button's top.
        const int y = at.y - (left_image->GetHeight() - size.height) / 2;
        g->DrawImage(left_image, at.x - left_image->GetWidth(), y);
        g->DrawImage(right_image, at.x + size.width, y);
    }
}

std::unique_ptr<MainMenuScreen> create_main_menu_screen(ScreenSystem& system)
{
    return std::make_unique<MainMenuScreen>(&system);
}

MainMenuScreen* SessionControllerBase::main_menu_screen()
{
    // Passes replace_slot the main-menu slot and a factory that builds the menu over this
    // controller's screen system.
    return replace_slot<MainMenuScreen>(ScreenSlot::main_menu,
                                        [this] { return create_main_menu_screen(screen_system()); });
}

} // namespace velko::game::gui
