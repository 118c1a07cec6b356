/*
 * Builds and runs the trophy room screen. The constructor makes the five skin buttons, the shop
 * panel and the tutor, plus one start button per level when the debug switch is on. on_enabled
 * first buys what the shop gives away free, then adds one appear renderer for each shown trophy.
 * on_calculate advances renderers, shop and tutor, handles the one-time resume and the campaign's
 * end, and marks the control dirty only when movement started, stopped or renderers vanished.
 * Drawing layers the renderers around the hovered trophy's preview, then the shop and the money
 * line. Clicks and free gifts both go through buy_trophy, and on_disabled drops the pictures and
 * renderers that on_enabled rebuilds.
 */
#include "shell/TrophyScreen.h"

#include <algorithm>
#include <map>
#include <utility>

#include "base/ConfigStore.h"
#include "base/Error.h"
#include "base/Profiler.h"
#include "base/StringUtils.h"
#include "campaign/Campaign.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "campaign/DebugConfig.h"
#include "campaign/LevelDescriptor.h"
#include "campaign/Profile.h"
#include "campaign/Session.h"
#include "fenwix/SoundPlayer.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/Image.h"
#include "framework/graphics/Graphics.h"
#include "framework/text/Font.h"
#include "gamescreen/EffectRenderers.h"
#include "gamescreen/EffectSpawners.h"
#include "gamescreen/GuiGameActionData.h"
#include "gamescreen/Tutor.h"
#include "logic/game/CampaignProgressData.h"
#include "logic/game/GameAction.h"
#include "shell/Accessors.h"
#include "shell/Dialogs.h"
#include "shell/GameApp.h"
#include "shell/GameScreenSystem.h"
#include "shell/OptionsScreen.h"
#include "shell/ResultsScreens.h"
#include "shell/SessionController.h"

namespace velko::game::gui {

namespace {

// Root of the room's skin node; the button paths and the money line are looked up below it.
const std::string kNode = "menu/trophy-room";
const std::string kPictures = "data/gui/trophy/";
const char* const kHoverSound = "data/sound/game/TrophyScreen/trophy_by_cursor";
const char* const kAppearSound = "data/sound/game/TrophyScreen/trophy_appear_effect";
// Indexed by the Button enum, so this order must stay play, done, menu, back, show_buy_interface.
const char* const kButtonNames[TrophyScreen::button_count] = {"/play", "/done", "/menu", "/back",
                                                              "/show_buy_interface"};

// Read-only developer switches: the first shows every trophy instead of only the owned ones, the
// second adds a start button per level.
fenwix::ConfigValueReadOnly<bool> s_show_all_trophies("debug/@show_all_trophys", false);
fenwix::ConfigValueReadOnly<bool> s_buttons_for_all_levels("debug/@buttons_for_all_levels", false);

// The developer's jump to "debug/@start_level_id" happens once per run.
bool s_start_level_done = false;

// The scene file's name without its folders and extension.
std::string scene_name(const std::string& fname)
{
    // Both separators count, so "levels\bog/forest.scene" gives "forest". The dot is searched only
    // after the last separator, so a dot in a folder name stays, and "a.b.c" keeps "a.b".
    const std::size_t slash = fname.find_last_of("/\\");
    std::string name = slash == std::string::npos ? fname : fname.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

} // namespace

// m_host is declared before m_manager, so it is already constructed when the manager is built from
// it.
TrophyScreen::TrophyScreen(ScreenSystem* system, Mode mode, bool resume)
    : BasicScreen(system, kNode), m_mode(mode), m_host(session_controller()), m_manager(m_host), m_resume(resume)
{
    // Each button reads its look from kNode plus its name, e.g. "menu/trophy-room/play".
    for (int i = 0; i < button_count; ++i)
        m_buttons[i] = std::make_unique<fenwix::ImageTextPushButton>(control(), kNode + kButtonNames[i]);
    // The shop gets the current player, which is null and logged without one, and the
    // "/show_buy_interface" button.
    m_buy_interface =
        std::make_unique<BuyInterface>(system, current_player(), m_buttons[show_buy_interface].get());
    m_tutor = std::make_unique<Tutor>(session_controller(), *this);

    m_buttons[play]->set_on_click([this] { on_play(); });
    m_buttons[done]->set_on_click([this] { on_play(); });
    m_buttons[menu]->set_on_click([this] { on_menu(); });
    m_buttons[back]->set_on_click([this] { on_back(); });
    m_buttons[show_buy_interface]->set_on_click([this] { toggle_buy_interface(); });
    // "/done" stays hidden until on_calculate sees a chapter whose background is
    // "show_button_done"; it then replaces "/play" and does the same thing.
    m_buttons[done]->set_visible(false);

    // View mode shows only "/back"; play mode shows play, menu and the shop toggle instead.
    const bool playing = m_mode == play_mode;
    m_buttons[play]->set_visible(playing);
    m_buttons[menu]->set_visible(playing);
    m_buttons[show_buy_interface]->set_visible(playing);
    m_buttons[back]->set_visible(!playing);

    if (s_buttons_for_all_levels.value())
        make_level_buttons();
}

TrophyScreen::~TrophyScreen()
{
    // Renderers and debug level buttons are released here, before any other member is destroyed.
    m_renderers.clear();
    m_level_buttons.clear();
}

void TrophyScreen::make_level_buttons()
{
    const core::CampaignBase* campaign = session_controller().session().campaign();
    if (campaign == nullptr)
        return;
    // Every level button's click holds a shared copy of the manager, not this screen.
    const auto manager = std::make_shared<CampaignManager>(m_manager);
    int n = 0;
    for (const PooledString& level_id : campaign->level_ids()) {
        const core::LevelDescriptor& level = campaign->level(level_id);
        // A level without a game action gets no button. One whose action data is not a game action
        // still gets a button, with an empty label.
        const std::int32_t index = level.game_action_index();
        if (index < 0)
            continue;
        const auto game = std::dynamic_pointer_cast<core::LevelActionData_Game>(
            level.actions()[static_cast<std::size_t>(index)].data());
        auto button = std::make_unique<fenwix::ImageTextPushButton>(control(), kNode + "/play");
        button->set_text(wide_string(scene_name(game ? game->fname : std::string())));
        button->set_on_click([manager, level_id] { manager->start_level(level_id); });
        // Buttons fill columns from the top. With a height of 40, 768 / 40 gives 19 rows, so the
        // 21st button (n = 20) lands in column 1, row 1, at x = width + 200, y = 40.
        const math::Dimensions2<int> size = button->dimensions();
        // A button without height still makes one row per column.
        const int rows = std::max(1, size.height > 0 ? 768 / size.height : 1);
        button->set_position({(n / rows) * size.width + 200, (n % rows) * size.height});
        button->set_visible(true);
        m_level_buttons.push_back(std::move(button));
        ++n;
    }
}

std::shared_ptr<core::CampaignPlayer> TrophyScreen::current_player() const
{
    // With no profile, or a profile without a CampaignPlayer, this logs "player" and still returns
    // null; callers must check.
    const std::shared_ptr<core::Profile> profile = session_controller().session().current_profile();
    std::shared_ptr<core::CampaignPlayer> player = profile ? profile->property<core::CampaignPlayer>() : nullptr;
    if (!player)
        expect_failed("player");
    return player;
}

core::CampaignProgressBase* TrophyScreen::progress() const
{
    // The same lookup as current_player but without a log; null when the profile, the player or
    // its progress is missing.
    const std::shared_ptr<core::Profile> profile = session_controller().session().current_profile();
    const std::shared_ptr<core::CampaignPlayer> player =
        profile ? profile->property<core::CampaignPlayer>() : nullptr;
    return player ? player->progress().get() : nullptr;
}

ImagesCache::ImagePtr TrophyScreen::trophy_picture(const core::Trophy& trophy, const char* failure)
{
    // Loaded through m_images. Callers remove the entry again once a renderer holds the picture.
    ImagesCache::ImagePtr picture = m_images.image(kPictures + trophy.fname, false);
    if (picture.GetImage() == nullptr)
        expect_failed(failure);
    return picture;
}

void TrophyScreen::add_renderer(const core::Trophy& trophy, const ImagesCache::ImagePtr& picture)
{
    // Opacity 255 and no spots make the trophy stand fully shown at once, which at_rest counts as
    // resting.
    m_renderers.push_back(std::make_shared<TrophyAppearRenderer>(session_controller().session(), trophy, SpotList{},
                                                                 picture,
                                                                 math::Point2<std::int32_t>{trophy.pos.x, trophy.pos.y},
                                                                 trophy.depth, 255.0f));
    control()->mark_dirty();
}

void TrophyScreen::buy_trophy(const core::Trophy& trophy, bool with_effect)
{
    // The check is inclusive: with money 100, a trophy priced 100 is bought and leaves 0. With 99
    // nothing happens, and nothing is logged.
    const std::shared_ptr<core::CampaignPlayer> player = current_player();
    core::CampaignProgressBase* progress = player ? player->progress().get() : nullptr;
    if (progress == nullptr || progress->score(1) < trophy.price)
        return;
    progress->dec_score(trophy.price, logic::ScoreEvent::trophy_purchase);
    // The price is taken first, tagged as a trophy purchase, and then the slot and item indices
    // are recorded as owned.
    player->add_trophy({trophy.id.slot_index, trophy.id.item_index});
    // The money line and the shop change.
    control()->mark_dirty();

    const std::string name = kPictures + trophy.fname;
    // A click purchase gets the appear effect and its sound; a free gift from on_enabled stands at
    // once. Without a picture, the trophy is owned but no renderer is added.
    const ImagesCache::ImagePtr picture = trophy_picture(trophy, "image_m");
    if (picture.GetImage() != nullptr) {
        if (with_effect) {
            m_renderers.push_back(spawn_trophy_appear_effect(session_controller().session(), trophy, picture,
                                                             {trophy.pos.x, trophy.pos.y}, trophy.depth));
            fenwix::play_sound(kAppearSound);
        } else {
            add_renderer(trophy, picture);
        }
    }
    // The cache entry and the shop's icon for this trophy are both dropped once the purchase is
    // shown.
    if (m_images.contains(name))
        m_images.remove(name);
    m_buy_interface->forget_icon(trophy);
}

void TrophyScreen::on_enabled()
{
    ProfileScope scope("TrophyScreen::on_enabled()");
    BasicScreen::on_enabled();
    // Free trophies are bought first, without effect, so the loop below finds their renderers and
    // skips them.
    m_buy_interface->buy_free_trophies([this](const core::Trophy& trophy) { buy_trophy(trophy, false); });

    const std::vector<core::Trophy> shown =
        s_show_all_trophies.value() ? m_buy_interface->all_trophies() : m_buy_interface->owned_trophies();
    for (const core::Trophy& trophy : shown) {
        // A free trophy just bought stands already: one renderer per trophy, or it is drawn twice.
        if (std::any_of(m_renderers.begin(), m_renderers.end(),
                        [&](const auto& renderer) { return renderer->trophy().id == trophy.id; }))
            continue;
        const std::string name = kPictures + trophy.fname;
        const ImagesCache::ImagePtr picture = trophy_picture(trophy, "image");
        if (picture.GetImage() != nullptr)
            add_renderer(trophy, picture);
        // The renderer keeps its own reference.
        if (m_images.contains(name))
            m_images.remove(name);
    }
}

void TrophyScreen::on_disabled()
{
    BasicScreen::on_disabled();
    // Pictures, shop icons and renderers are released while the room is hidden; on_enabled
    // rebuilds the renderers.
    m_images.clear();
    m_buy_interface->clear_images();
    m_renderers.clear();
}

void TrophyScreen::on_activated()
{
    ProfileScope scope("TrophyScreen::on_activated()");
    BasicScreen::on_activated();
    // Reset on every activation, so a pointer position from before is not used for hover or
    // clicks.
    m_mouse_x = -1;
    m_mouse_y = -1;
    // The developer level needs cheating on and a non-empty id. s_start_level_done limits it to
    // the first activation in the run, even across new room screens.
    if (!s_start_level_done && core::cheating() && !core::start_level_id().empty()) {
        s_start_level_done = true;
        m_manager.start_level(PooledString(core::start_level_id()));
    }
}

void TrophyScreen::on_mouse_move(int x, int y)
{
    m_mouse_x = x;
    m_mouse_y = y;
}

bool TrophyScreen::at_rest()
{
    // A trophy for sale under the pointer is announced at every frame (its lower item stands aside).
    if (m_mode == play_mode && m_buy_interface->item_at({m_mouse_x, m_mouse_y}))
        return false;
    // The shop's own movement also keeps the room from resting.
    if (!m_buy_interface->at_rest())
        return false;
    // A renderer rests only when fully opaque, with no spots left and not finished; finished ones
    // are erased by on_calculate.
    return std::all_of(m_renderers.begin(), m_renderers.end(), [](const std::shared_ptr<TrophyAppearRenderer>& r) {
        return r->alpha() >= 255.0f && r->spots().empty() && !r->is_finished();
    });
}

void TrophyScreen::on_calculate()
{
    ProfileScope scope("TrophyScreen::on_calculate()");
    BasicScreen::on_calculate();
    // dt is in seconds: a 16 ms step gives 0.016. Without a game app, renderers and shop get a
    // zero step.
    float dt = 0.0f;
    if (GameApp* app = game_app())
        dt = static_cast<float>(app->step_ms()) * 0.001f;

    // Drawn again when anything on it moves in this step or stood moving before it.
    const bool was_at_rest = at_rest();
    const std::size_t renderers_before = m_renderers.size();
    core::CampaignProgressBase* progress = this->progress();
    // Runs once, on the first step. It starts the level only if the current level id is set and
    // its save exists; otherwise the request is dropped.
    if (m_resume) {
        m_resume = false;
        if (progress != nullptr && !progress->level_id_curr().empty() &&
            session_controller().session().level_save_exists(progress->level_id_curr()))
            m_manager.start_level(progress->level_id_curr());
    }

    // A renderer that was already finished is erased without an update. One that finishes during
    // its update is erased in the same pass.
    for (auto it = m_renderers.begin(); it != m_renderers.end();) {
        TrophyAppearRenderer& renderer = **it;
        if (renderer.is_finished()) {
            it = m_renderers.erase(it);
            continue;
        }
        renderer.update(dt);
        if (renderer.is_finished())
            it = m_renderers.erase(it);
        else
            ++it;
    }

    if (m_mode == play_mode)
        m_tutor->update();
    m_buy_interface->update(dt);
    // Rest is sampled before and after the updates, so the frame where movement stops is still
    // drawn. A change in the renderer count forces a redraw too.
    if (!was_at_rest || !at_rest() || m_renderers.size() != renderers_before)
        control()->mark_dirty();

    if (m_mode != play_mode || progress == nullptr)
        return;
    // Only in play mode with a progress: once no levels are left and the room is on top, it pops
    // itself and shows the best results modally.
    if (progress->levels_to_offer().empty() && is_top()) {
        screen_system().pop_screen();
        screen_system().push_modal_screen(session_controller().best_results_screen());
    }
    // The switch to "/done" is one way; nothing here shows "/play" again.
    if (const core::ChapterDescriptor* chapter = progress->current_chapter();
        chapter != nullptr && chapter->background() == "show_button_done") {
        m_buttons[play]->set_visible(false);
        m_buttons[done]->set_visible(true);
    }
}

void TrophyScreen::on_play()
{
    core::CampaignProgressBase* progress = this->progress();
    // With no progress or nothing to offer, the failure is logged and no level starts. Otherwise
    // the first offered level starts.
    const std::vector<PooledString> levels = progress ? progress->levels_to_offer() : std::vector<PooledString>{};
    if (levels.empty()) {
        expect_failed("!levels.empty()");
        return;
    }
    m_manager.start_level(levels.front());
}

void TrophyScreen::on_menu()
{
    GameBreakScreen* dialog = session_controller().game_break_screen();
    dialog->set_notify([this](GameBreakScreen::ButtonId answer) { on_menu_answer(answer); });
    screen_system().push_modal_screen(dialog);
}

void TrophyScreen::on_menu_answer(int answer)
{
    // The break dialog is popped first. Exit then pops the room too; Options opens the settings,
    // whose close pops only them; any other answer returns to the room.
    screen_system().pop_screen();
    if (answer == GameBreakScreen::Exit) {
        screen_system().pop_screen();
    } else if (answer == GameBreakScreen::Options) {
        OptionsScreen* settings = session_controller().options_screen();
        settings->set_on_close([this](OptionsScreen::ButtonId) { screen_system().pop_screen(); });
        screen_system().push_modal_screen(settings);
    }
}

void TrophyScreen::toggle_buy_interface()
{
    m_buy_interface->toggle();
}

void TrophyScreen::on_back()
{
    screen_system().pop_screen();
}

void TrophyScreen::on_select()
{
    // Buying by click works only in play mode, at the last position from on_mouse_move, and always
    // with the appear effect.
    if (m_mode != play_mode)
        return;
    m_buy_interface->click({m_mouse_x, m_mouse_y},
                           [this](const core::Trophy& trophy) { buy_trophy(trophy, true); });
}

void TrophyScreen::on_screen_control_draw(Zest::Graphics* g)
{
    ProfileScope scope("TrophyScreen::on_screen_control_draw()");
    BasicScreen::on_screen_control_draw(g);

    std::optional<core::Trophy> hovered;
    ImagesCache::ImagePtr preview;
    if (m_mode == play_mode) {
        hovered = m_buy_interface->item_at({m_mouse_x, m_mouse_y});
        if (hovered)
            preview = m_images.image(kPictures + hovered->fname, false);
    }
    if (hovered) {
        // While a trophy is hovered, the action is sent at every draw, and at_rest keeps frames
        // coming. The sound plays once per entry, because m_hover_sound resets only when the
        // pointer leaves.
        session_controller().session().packet_sender().send(
            logic::GameAction(logic::action_trophy_placed, std::make_shared<GameActionData_Trophy>(*hovered)));
        if (!m_hover_sound) {
            m_hover_sound = true;
            fenwix::play_sound(kHoverSound);
        }
    } else {
        m_hover_sound = false;
    }

    if (g != nullptr)
        draw_renderers(*g, hovered, preview.GetImage());

    if (m_mode == play_mode) {
        m_buy_interface->draw(g);
        draw_money(g);
    }
}

void TrophyScreen::draw_renderers(Zest::Graphics& g, const std::optional<core::Trophy>& hovered, Zest::Image* preview)
{
    // A copy is sorted, so m_renderers keeps its own order. Higher order comes first, then lower
    // depth, and ties keep insertion order.
    std::vector<std::shared_ptr<TrophyAppearRenderer>> sorted = m_renderers;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        if (a->order != b->order)
            return a->order > b->order;
        return a->depth < b->depth;
    });
    // Nothing to preview counts as already drawn, so draw_preview never reads an empty hovered.
    bool preview_drawn = !hovered || preview == nullptr;
    const auto draw_preview = [&] {
        g.DrawImage(preview, hovered->pos.x, hovered->pos.y);
        preview_drawn = true;
    };
    // Renderers with equal order and depth form a group: all their draw_under calls come before
    // any of their draw calls.
    for (std::size_t begin = 0; begin < sorted.size();) {
        std::size_t end = begin;
        while (end < sorted.size() && sorted[end]->order == sorted[begin]->order &&
               sorted[end]->depth == sorted[begin]->depth)
            ++end;
        for (std::size_t i = begin; i < end; ++i)
            sorted[i]->draw_under(g);
        for (std::size_t i = begin; i < end; ++i) {
            // The preview goes just before the first renderer deeper than the hovered trophy,
            // whatever its order group. With depths 1, 3, 5 and a hovered depth of 3, it lands
            // between 3 and 5; with no deeper renderer, it is drawn last.
            if (!preview_drawn && sorted[i]->depth > hovered->depth)
                draw_preview();
            sorted[i]->draw(g);
        }
        begin = end;
    }
    if (!preview_drawn)
        draw_preview();
}

void TrophyScreen::draw_money(Zest::Graphics* g)
{
    core::CampaignProgressBase* progress = this->progress();
    if (g == nullptr || progress == nullptr)
        return;
    const fenwix::Skin& skin = fenwix::existing_skin();
    const std::string path = kNode + "/money";
    Zest::Font* font = skin.find_font(skin.attribute(path, "id"));
    if (font == nullptr) {
        expect_failed("font");
        return;
    }
    const std::u16string text =
        skin.text_with(path, {{u"%value%", wide_string(std::to_string(progress->score(1)))}});
    const math::Point2<std::int32_t> at = skin.position(path);
    g->SetFont(font);
    g->SetColor(skin.color(path));
    g->DrawString(text, at.x, at.y);
}

std::shared_ptr<TrophyScreen> create_trophy_screen(ScreenSystem& system, bool resume)
{
    return std::make_shared<TrophyScreen>(&system, TrophyScreen::view_mode, resume);
}

std::shared_ptr<TrophyScreen> create_trophy_hub_screen(ScreenSystem& system, bool resume)
{
    return std::make_shared<TrophyScreen>(&system, TrophyScreen::play_mode, resume);
}

} // namespace velko::game::gui
