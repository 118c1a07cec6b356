/*
 * Event handlers only set flags, and the per-step on_calculate acts on them. The manager's
 * callbacks set m_rebuild when a level finishes and set m_start_next on a dialog answer; leaving a
 * level clears m_start_next. on_activated arms m_start_next_due. On the following step the map
 * rebuilds its buttons and background, then starts the first offered level only if it is on top
 * and the screen system is idle. Drawing goes background, level buttons, foreground, captions,
 * brackets, so each later item lies over the earlier ones.
 */
#include "shell/CampaignScreen.h"

#include <utility>

#include "base/ConfigStore.h"
#include "base/Error.h"
#include "base/Profiler.h"
#include "campaign/Campaign.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "campaign/LevelDescriptor.h"
#include "campaign/Profile.h"
#include "campaign/Session.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/TextSpots.h"
#include "framework/display/Image.h"
#include "framework/graphics/Graphics.h"
#include "shell/Accessors.h"
#include "shell/Dialogs.h"
#include "shell/GameApp.h"
#include "shell/GameScreenSystem.h"
#include "shell/LevelButton.h"
#include "shell/OptionsScreen.h"
#include "shell/PictureFrame.h"
#include "shell/ResultsScreens.h"
#include "shell/SessionController.h"

namespace velko::game::gui {

namespace {

const std::string kNode = "menu/campaign";
const char* const kForeground = "data\\Gui\\Backgrounds\\campaign-first-plane";
const char* const kLeftBracket = "data\\Gui\\Buttons\\campaign-bracket-left";
const char* const kRightBracket = "data\\Gui\\Buttons\\campaign-bracket-right";
const char* const kMusic = "data/music/campaign.txt";

fenwix::ConfigValueReadOnly<bool> s_draw_control_rect("debug/@draw_control_rect", false);
// The foreground's bottom edge sits at this height: with 768 and a picture 200 high, it is drawn
// at y 568.
fenwix::ConfigValueReadOnly<int> s_screen_height("screen/@ly", 768);
// A developer switch kept with the application's settings; the map itself does not read it.
[[maybe_unused]] fenwix::ConfigValueReadOnly<bool> s_open_all_levels("debug/@open_all_levels", false);

// The profiler's report, once per run, at the first drawing of a map.
bool s_profile_written = false;

// Through the skin's image cache, taken by its first frame; held by the screen from its first use.
PictureFrame cached_picture(Zest::SharedImageHandle& held, const char* name)
{
    // Only an empty handle is filled, so a loaded picture is asked of the skin once; a name the
    // skin lacks is asked again at each call.
    if (held.GetImage() == nullptr)
        held = fenwix::existing_skin().animation(name, false);
    return PictureFrame(held.GetImage(), false);
}

} // namespace

// m_host is declared before m_manager, so it exists when the manager takes its reference to it;
// the manager's constructor can raise here, and then no map is made.
CampaignScreen::CampaignScreen(ScreenSystem* system, bool start_on_activation, bool /*second_flag*/)
    : BasicScreen(system, kNode), m_start_on_activation(start_on_activation),
      m_choose_level(std::make_unique<fenwix::TextSpot>()), m_chosen_level(std::make_unique<fenwix::TextSpot>()),
      m_host(session_controller()), m_manager(m_host)
{
    const fenwix::Skin& skin = fenwix::existing_skin();
    m_back = std::make_unique<fenwix::ImageTextPushButton>(control(), kNode + "/back");
    m_back->set_on_click([this] { on_back_click(); });

    const std::string choose = kNode + "/text_choose_level";
    m_choose_level->set_font(skin.font(choose));
    m_choose_level->set_color(skin.color(choose));
    m_choose_level->set_dimensions(1024, 768);
    m_choose_level->set_text(skin.text(choose));
    m_choose_level->fit();
    const math::Point2<std::int32_t> centre = skin.position(choose + "/position_center_by_x");
    // Centred on the skin's x: with centre.x 512 and a fitted width of 300, the caption's left
    // edge is at 362.
    m_choose_level->set_position(centre.x - m_choose_level->dimensions().width / 2, centre.y);

    const std::string chosen = kNode + "/choosed_level";
    m_chosen_level->set_font(skin.font(chosen));
    m_chosen_level->set_color(skin.color(chosen));

    // The rebuild is only recorded here; on_calculate carries it out once a player's progress
    // exists.
    m_manager.set_on_level_finished([this] { m_rebuild = true; });
    // The answer only records the request; the level starts in on_calculate after a later
    // activation finds the map on top.
    m_manager.set_on_answer([this] { m_start_next = true; });
    // A player who leaves a level for the map asked for the map: a next level still due from the
    // level's dialog (whose level went on at once with its next action) must not take them back into
    // the level they left.
    m_manager.set_on_leave([this] { m_start_next = false; });

    // Opened to go on with a level: hidden while that level's screens are made.
    if (m_start_on_activation)
        set_controls_visible(false);
}

CampaignScreen::~CampaignScreen()
{
    // The buttons, whose click handlers capture this, are released before any other member is
    // destroyed.
    m_buttons.clear();
}

core::CampaignProgressBase* CampaignScreen::progress(bool report) const
{
    // The same lookup the manager makes, reached through the session controller; report is off in
    // on_calculate so an absent player is not logged every step.
    const std::shared_ptr<core::Profile> profile = session_controller().session().current_profile();
    const std::shared_ptr<core::CampaignPlayer> player =
        profile ? profile->property<core::CampaignPlayer>() : nullptr;
    if (!player) {
        if (report)
            expect_failed("player");
        return nullptr;
    }
    return player->progress().get();
}

void CampaignScreen::on_level_click(const PooledString& level_id)
{
    const std::shared_ptr<core::CampaignPlayer> player = campaign_player_of(screen_system());
    // Without a campaign player, or with a game mode other than 0, the click does nothing.
    if (!player || player->game_mode() != 0)
        return;
    m_manager.start_level(level_id);
}

void CampaignScreen::on_back_click()
{
    GameBreakScreen* menu = session_controller().game_break_screen();
    // The first pop removes the break menu itself; Exit pops once more to take the map away, and
    // Options stacks the settings screen, whose close pops only itself.
    menu->set_notify([this](GameBreakScreen::ButtonId button) {
        screen_system().pop_screen();
        if (button == GameBreakScreen::Exit) {
            screen_system().pop_screen();
        } else if (button == GameBreakScreen::Options) {
            OptionsScreen* settings = session_controller().options_screen();
            settings->set_on_close([this](OptionsScreen::ButtonId) { screen_system().pop_screen(); });
            screen_system().push_modal_screen(settings);
        }
    });
    screen_system().push_modal_screen(menu);
}

void CampaignScreen::on_activated()
{
    ProfileScope scope("CampaignScreen::on_activated()");
    BasicScreen::on_activated();
    // With start_on_activation the controls stay hidden until the level's screens are gone or
    // nothing was pushed.
    if (!m_start_on_activation)
        set_controls_visible(true);

    // Without a player there is no progress to show or to start: the map waits for one.
    core::CampaignProgressBase* progress = this->progress(true);
    if (progress == nullptr)
        return;

    if (m_start_on_activation) {
        // Cleared before starting, so later activations (the map coming back on top) do not start
        // the current level again.
        m_start_on_activation = false;
        m_manager.start_level(progress->level_id_curr());
        // A level with nothing left to run opens no screen over the map: the map must not stay hidden.
        if (screen_system().is_idle())
            set_controls_visible(true);
    } else if (progress->level_id_curr().empty()) {
        m_rebuild = true;
        if (GameApp* app = game_app())
            app->play_playlist(kMusic, true);
    }

    // The next level starts once the map is really on top: screens this activation's batch still
    // pushes (the rest of a level whose dialog was answered) come first.
    m_start_next_due = true;
}

void CampaignScreen::on_calculate()
{
    ProfileScope scope("CampaignScreen::on_calculate()");
    BasicScreen::on_calculate();
    core::CampaignProgressBase* progress = this->progress(false);

    // Without progress the flag is kept, so the rebuild happens at the first step a player exists.
    if (m_rebuild && progress != nullptr) {
        m_rebuild = false;
        rebuild_buttons(*progress);
        fetch_background(*progress);
        control()->mark_dirty();
    }
    if (m_start_next_due) {
        // Consumed whatever the outcome: a blocked start waits for the next activation, while
        // m_start_next stays set.
        m_start_next_due = false;
        if (m_start_next && progress != nullptr && is_top() && screen_system().is_idle())
            start_next_level(*progress);
    }
    // The step's milliseconds in seconds: 16 ms gives a fade step of 0.016.
    const float dt = static_cast<float>(screen_system().time_ms()) * 0.001f;
    for (const std::shared_ptr<LevelButton>& button : m_buttons)
        button->update_fade(dt);
    m_chosen_level->set_text(u"");

    // The finished campaign ends on the best results, over the main menu.
    if (progress != nullptr && is_top() && progress->levels_to_offer().empty()) {
        screen_system().pop_screen();
        screen_system().push_modal_screen(session_controller().best_results_screen());
    }
}

void CampaignScreen::start_next_level(core::CampaignProgressBase& progress)
{
    const std::vector<PooledString> levels = progress.levels_to_offer();
    if (levels.empty()) {
        expect_failed("!levels.empty()");
        return;
    }
    // Cleared before the start, so a level that brings the map straight back does not start it a
    // second time.
    m_start_next = false;
    m_manager.start_level(levels.front());
}

void CampaignScreen::rebuild_buttons(core::CampaignProgressBase& progress)
{
    // Cleared before the campaign check, so without a campaign the map shows no level buttons.
    m_buttons.clear();
    const core::CampaignBase* campaign = session_controller().session().campaign();
    if (campaign == nullptr)
        return;
    for (const PooledString& level_id : progress.levels_to_offer()) {
        const std::string& button_id = campaign->level(level_id).level_button_id();
        // Each button's skin node comes from the level's button id: an id "b3" reads
        // "menu/campaign/level-button/b3".
        auto button = std::make_shared<LevelButton>(control(), kNode + "/level-button/" + button_id, button_id);
        // level_id is captured by value, so each button starts its own level even after the offer
        // changes.
        button->set_on_click([this, level_id] { on_level_click(level_id); });
        button->set_enabled(true);
        button->set_shown(true);
        m_buttons.push_back(std::move(button));
    }
}

void CampaignScreen::fetch_background(core::CampaignProgressBase& progress)
{
    const core::ChapterDescriptor* chapter = progress.current_chapter();
    const std::string path = chapter != nullptr ? data_path("Gui/backgrounds/" + chapter->background()) : std::string();
    // Same chapter with a loaded picture: nothing is read again. A new chapter or a failed earlier
    // load reads the file anew.
    if (chapter != nullptr && path == m_background_path && m_background.GetImage() != nullptr)
        return;
    // Reset before reloading; with no chapter the handle stays empty and drawing skips the
    // background.
    m_background = Zest::SharedImageHandle();
    m_background_path.clear();
    if (chapter != nullptr) {
        m_background = fenwix::existing_skin().animation(path, true);
        m_background_path = path;
    }
}

void CampaignScreen::on_back()
{
    // Esc leaves at once, without the break dialog the back button opens.
    screen_system().pop_screen();
}

void CampaignScreen::on_screen_control_draw(Zest::Graphics* g)
{
    ProfileScope scope("CampaignScreen::on_screen_control_draw()");
    // The flag is shared by every map, so only the first drawing in a run writes the report.
    if (!s_profile_written) {
        s_profile_written = true;
        write_profile_log(1.0f);
    }
    if (Zest::Image* background = m_background.GetImage())
        g->DrawImage(background, 0, 0);
    for (const std::shared_ptr<LevelButton>& button : m_buttons)
        button->draw_button(*g);
    // Drawn only when loaded and not fully transparent, bottom-aligned to the configured screen
    // height.
    if (const PictureFrame foreground = cached_picture(m_foreground, kForeground);
        foreground.image() != nullptr && m_foreground_alpha != 0.0f)
        foreground.draw_modulated(*g, 0, s_screen_height.value() - foreground.size().height,
                                  static_cast<int>(m_foreground_alpha));
    m_choose_level->draw_visible(g);
    m_chosen_level->draw_visible(g);
    draw_brackets(g);
    // Debug outline of the back button's rectangle, in white.
    if (s_draw_control_rect.value()) {
        const math::Point2<int> at = m_back->position();
        const math::Dimensions2<int> size = m_back->dimensions();
        g->SetColor(Zest::Color(255, 255, 255));
        g->DrawRect(at.x, at.y, size.width, size.height);
    }
}

void CampaignScreen::draw_brackets(Zest::Graphics* g)
{
    // Brackets show only while the back button is active; pictures are still loaded at the first
    // such drawing.
    if (!m_back->is_active())
        return;
    const PictureFrame left = cached_picture(m_left_bracket, kLeftBracket);
    const PictureFrame right = cached_picture(m_right_bracket, kRightBracket);
    if (left.image() == nullptr || right.image() == nullptr)
        return;
    const math::Point2<int> at = m_back->position();
    const math::Dimensions2<int> size = m_back->dimensions();
    // Vertically centred on the button: brackets 60 high beside a button 40 high start 10 pixels
    // above it.
    const int y = at.y - (left.size().height - size.height) / 2;
    left.draw(*g, at.x - left.size().width, y);
    right.draw(*g, at.x + size.width, y);
}

std::unique_ptr<CampaignScreen> create_campaign_screen(ScreenSystem* system, bool start_on_activation,
                                                       bool second_flag)
{
    return std::make_unique<CampaignScreen>(system, start_on_activation, second_flag);
}

CampaignScreen* SessionControllerBase::campaign_screen(bool start_on_activation, bool second_flag)
{
    return replace_slot<CampaignScreen>(ScreenSlot::campaign, [&] {
        return create_campaign_screen(&screen_system(), start_on_activation, second_flag);
    });
}

} // namespace velko::game::gui
