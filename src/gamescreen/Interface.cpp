/*
 * Builds and draws the in-level panel: menu, campaign, restart, tip and close-up buttons, the play
 * clock, the score, the tasks list, the bonus task and the ghost region. Interface forwards every
 * call to Impl_, which owns these parts. Impl_'s constructor wires the buttons' callbacks,
 * subscribes to the click action and reads the skin. Each draw either hides the buttons or draws
 * the panel's layers in a fixed order, then enables the buttons by the cursor's visibility. The
 * values each draw showed (score, tip charge, usability and clock) are kept so that
 * shows_current_values can compare them with the game's current values.
 */
#include "gamescreen/Interface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "base/ConfigStore.h"
#include "base/Error.h"
#include "base/StringUtils.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "campaign/CommonSkinReaders.h"
#include "campaign/Profile.h"
#include "campaign/Session.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/Spots.h"
#include "fenwix/gui/TextSpots.h"
#include "framework/display/Image.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/Ghost.h"
#include "gamescreen/InterfacePanels.h"
#include "gamescreen/TasksListView.h"
#include "logic/catalogue/ObjDrawingParams.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/game/Game.h"
#include "logic/game/Mission.h"
#include "logic/objects/DynamicObj.h"
#include "logic/objects/MaterialObj.h"
#include "logic/tasks/TasksListImages.h"
#include "logic/tasks/TasksListTitles.h"
#include "shell/CursorManager.h"
#include "shell/Dialogs.h"
#include "shell/GameScreenSystem.h"
#include "shell/GuiDrawing.h"
#include "shell/ImagesCache.h"
#include "shell/ScreenControls.h"
#include "shell/SessionController.h"

namespace velko::game::gui {

namespace {

// Seconds the shown clock may gain per second of frame step while it catches up with the play
// time.
fenwix::ConfigValueReadOnly<float> s_clock_speed_max("game_interface/@clock_speed_max", 5.0f);
// Gates the click action handled by on_click; while it is off, that action does nothing.
fenwix::ConfigValueReadOnly<bool> s_cheating("debug/@cheating", false);

const std::string kRoot = "menu/game/interface";

// Pads only single digits: 7 gives "07", while 123 stays "123".
std::u16string two_digits(std::uint32_t value)
{
    std::string text = std::to_string(value);
    if (value < 10)
        text.insert(text.begin(), '0');
    return wide_string(text);
}

// Null when there is no current profile, the profile has no CampaignPlayer, or the player has no
// progress.
core::CampaignProgressBase* player_progress(const core::Session& session)
{
    const std::shared_ptr<core::Profile> profile = session.current_profile();
    const std::shared_ptr<core::CampaignPlayer> player = profile ? profile->property<core::CampaignPlayer>() : nullptr;
    return player ? player->progress().get() : nullptr;
}

fenwix::IntRect control_rect(const fenwix::Control& control)
{
    const math::Point2<int> at = control.position();
    const math::Dimensions2<int> size = control.dimensions();
    return {at.x, at.y, at.x + size.width, at.y + size.height};
}

// Where a text spot of the panel shows its line: centred on the spot's place (load_text), as wide and
// high as its last drawn line; the spot's own rectangle starts at the place, half a line to the right.
fenwix::IntRect text_rect(const fenwix::StringSpot& spot)
{
    const math::Point2<int> at = spot.position();
    const math::Dimensions2<int> size = spot.dimensions();
    const int left = at.x - size.width / 2;
    return {left, at.y, left + size.width, at.y + size.height};
}

// The text spot's font, colour and place from the skin node; centred on its place.
void load_text(fenwix::StringSpot& spot, const fenwix::Skin& skin, const std::string& path)
{
    spot.set_font(skin.font_by_id(path + "/font"));
    spot.set_color(skin.color(path));
    const math::Point2<std::int32_t> at = skin.position(path);
    spot.set_position(at.x, at.y);
    spot.set_option();
}

// Resizes the spot to its new text before drawing, so text_rect later reports the line that was
// actually drawn.
void draw_text(Zest::Graphics& g, fenwix::StringSpot& spot, const std::u16string& text)
{
    spot.set_text(text);
    const math::Dimensions2<int> size = spot.size();
    spot.set_dimensions(size.width, size.height);
    spot.draw_visible(&g);
}

} // namespace

// Shows hours without wrapping: 3725.9 s truncates to 3725 and gives "01:02:05", while 360000 s
// gives "100:00:00".
std::u16string clock_text(float seconds)
{
    // Truncated to unsigned, below 0 and past the range held at the ends.
    std::uint32_t s = 0;
    if (seconds >= static_cast<float>(std::numeric_limits<std::uint32_t>::max()))
        s = std::numeric_limits<std::uint32_t>::max();
    else if (seconds > 0.0f)
        s = static_cast<std::uint32_t>(seconds);
    return two_digits(s / 3600) + u":" + two_digits(s / 60 % 60) + u":" + two_digits(s % 60);
}

// The callbacks and the packet subscription capture this, so Impl_ must stay at its heap address
// behind m_impl.
struct Interface::Impl_ {
    Impl_(GameDesktop& desktop, core::Session& session)
        : desktop(desktop), session(session), menu(&desktop, kRoot + "/menu"), campaign(&desktop, kRoot + "/campaign"),
          restart(&desktop, kRoot + "/restart"), tip(&desktop, kRoot + "/tip", desktop),
          close(&desktop, kRoot + "/close_dyn_obj"), tasks_list(desktop), bonus_task(desktop, session),
          ghosts(desktop)
    {
        menu.set_on_click([this] { on_menu(); });
        campaign.set_on_click([this] { on_campaign(); });
        restart.set_on_click([this] { on_restart(); });
        tip.set_on_tip([this] { on_tip(); });
        close.set_on_click([this] { on_close_dyn_obj(); });
        // Hidden until draw_close_up finds a close-up window to frame.
        close.hide();
        load_tip_progress();
        packet_client.set_sender(&session.packet_sender());
        // Only the cheating click is handled here; every other action is left to its own
        // subscribers.
        packet_client.subscribe(logic::action_on_click, [this](const logic::GameAction&) { on_click(); });
        load_skin();
    }

    void load_tip_progress()
    {
        // Optional: without it the button shows no charging.
        tip_progress_image = images.image("data\\Gui\\Buttons\\tip-progress", false);
        Zest::Image* image = tip_progress_image.GetImage();
        if (image == nullptr)
            return;
        if (const fenwix::Skin* skin = fenwix::skin()) {
            // The row count comes from the skin's "animation_rows", at least 1 and 1 by default.
            image->mNumRows = std::max(1, skin->int_value(kRoot + "/tip", "animation_rows", 1));
            const math::Point2<std::int32_t> at = skin->position(kRoot + "/tip");
            tip_progress.set_position(at.x, at.y);
        }
        tip_progress.set_animation(image);
        // A one-second animation lets draw_tip_progress pick a frame with a charge between 0 and 1
        // as the time.
        tip_progress.set_duration(1.0f);
        tip_progress.set_looped(true);
        tip_progress.play();
    }

    // Without a skin, the position stays at its default and no background loads, so rect() is
    // empty and covers() is always false.
    void load_skin()
    {
        if (const fenwix::Skin* skin = fenwix::skin()) {
            position = skin->position(kRoot);
            const std::string background_name = skin->string(kRoot, "background");
            if (!background_name.empty())
                background = images.image(background_name, true);
            load_text(score_text, *skin, kRoot + "/score");
            load_text(time_text, *skin, kRoot + "/time");
        }
        overlay = images.image("data/Gui/backgrounds/interface1", false);
        differences_frame = images.image("data/Gui/backgrounds/frame", true);
        if (fenwix::common_skin() != nullptr) {
            const std::string corners = kRoot + "/rectangle_for_coins";
            // The coins area is the parallelogram given by the common skin's three corners p0, p1
            // and p2.
            coins_area.set(core::common_skin_vector2f(corners, "p0"), core::common_skin_vector2f(corners, "p1"),
                           core::common_skin_vector2f(corners, "p2"));
        }
    }

    logic::Game& game() const { return desktop.game(); }

    void on_menu()
    {
        // The callback may be empty, in which case the menu button does nothing.
        if (on_break)
            on_break();
    }

    // The campaign and restart buttons act only on the level's own screen at rest.
    bool screen_at_rest() const { return desktop.screen_system().is_idle() && desktop.is_on_top_screen(); }

    void on_campaign()
    {
        if (!screen_at_rest())
            return;
        // Saved only while the level may be and its mission runs.
        desktop.save_running_level();
        if (on_leave_level)
            on_leave_level();
    }

    void on_restart()
    {
        if (!screen_at_rest())
            return;
        // The restart happens only if the player confirms on the modal screen pushed here.
        desktop.session_controller().push_modal_screen(
            create_confirm_level_restart_screen(&desktop.screen_system(), desktop));
    }

    void on_tip()
    {
        std::vector<logic::MaterialObj*> objs;
        // An object the panel hides is pointed at only when the task has nothing else left.
        const auto reachable = [this](const logic::Obj& obj) { return desktop.within_reach(obj); };
        // The game picks the tip's objects itself, using reachability as a filter. Objects that
        // are not MaterialObj are dropped, and show_tip may get an empty list.
        for (const logic::ObjPtr& obj : game().use_tip(reachable)) {
            if (auto* material = dynamic_cast<logic::MaterialObj*>(obj.get()))
                objs.push_back(material);
        }
        desktop.show_tip(objs);
    }

    // The developer's click (action 24): the row under the mouse, of the bonus task first, gives its
    // object up.
    void on_click()
    {
        if (!s_cheating.value())
            return;
        const math::Point2<std::int32_t> mouse = desktop.mouse_position();
        // The bonus task is tried first; the tasks list is asked only when the mouse is on no
        // bonus row.
        std::int32_t item = bonus_task.item_at(mouse);
        if (item < 0)
            item = tasks_list.item_at({mouse.x, mouse.y});
        if (item >= 0)
            take_task_item(item);
    }

    // Takes the first object of the level that the item names: by its title or by its picture.
    void take_task_item(std::int32_t item)
    {
        logic::Game& level = game();
        const logic::ObjsDataManager& data = level.objs_data_manager();
        const std::shared_ptr<logic::TasksList>& list = level.tasks_list();
        // Non-negative here, because on_click passes only items of 0 or more.
        const auto index = static_cast<std::size_t>(item);
        // Whether the object's presentation answers the item.
        std::function<bool(const logic::MaterialObj&)> wanted;
        switch (level.play_params().play_mode()) {
        case logic::PlayMode::by_title: {
            const auto* titles = dynamic_cast<const logic::TasksListTitles*>(list.get());
            if (titles == nullptr) {
                expect_failed("dynamic_cast<const TasksListTitles*>(game.tasks_list().get())");
                return;
            }
            // An index past the titles leaves wanted empty, which falls through to the log below.
            if (index >= titles->titles().size())
                break;
            const std::string key = titles->titles()[index];
            // data is captured by reference; this is fine because the lambda is used and dropped
            // within this call.
            wanted = [&data, key](const logic::MaterialObj& obj) {
                const std::string name = obj.presentation_name();
                return data.presentation_exists(name) && data.presentation(name)->title_key == key;
            };
            break;
        }
        case logic::PlayMode::by_image: {
            const auto* images = dynamic_cast<const logic::TasksListImages*>(list.get());
            if (images == nullptr) {
                expect_failed("dynamic_cast<const TasksListImages*>(game.tasks_list().get())");
                return;
            }
            if (index >= images->items().size())
                break;
            const std::string name = images->items()[index].presentation_name;
            wanted = [name](const logic::MaterialObj& obj) { return obj.presentation_name() == name; };
            break;
        }
        // Other play modes, such as searching for differences, return without taking anything or
        // logging.
        default:
            return;
        }
        if (wanted) {
            // A copy: taking an object changes the list.
            const logic::ObjList objs = level.objs();
            for (const logic::ObjPtr& obj : objs) {
                auto* material = dynamic_cast<logic::MaterialObj*>(obj.get());
                // Only the first matching object is offered to try_take_obj, whether or not the
                // game lets it be taken.
                if (material != nullptr && wanted(*material)) {
                    level.try_take_obj(*material);
                    return;
                }
            }
        }
        // Reached when the index was out of range or no object of the level matched the item.
        expect_failed("ok");
    }

    void on_close_dyn_obj()
    {
        // Does nothing once the close-up object has expired.
        if (const std::shared_ptr<logic::DynamicObj> open = game().dyn_obj_in_separate_window().lock())
            open->deactivate();
    }

    void hide_buttons()
    {
        menu.hide();
        campaign.hide();
        restart.hide();
        tip.hide();
        close.hide();
    }

    void draw(Zest::Graphics& g, float game_dt, float step)
    {
        // Disabled desktop, editor mode or no level: the buttons hide and nothing of the panel is
        // drawn.
        if (!desktop.is_enabled() || game().editor_mode() != 0 || !desktop.has_level_id()) {
            hide_buttons();
            return;
        }
        tip.set_visible(true);
        menu.set_visible(true);
        campaign.set_visible(true);
        restart.set_visible(true);
        if (game().play_params().play_mode() == logic::PlayMode::search_differences) {
            if (Zest::Image* frame = differences_frame.GetImage())
                g.DrawImage(frame, 0, 0);
        }
        if (Zest::Image* picture = background.GetImage())
            g.DrawImage(picture, position.x, position.y);
        // The ghosts are drawn between the background and the overlay, so the overlay covers them.
        ghosts.update_and_draw(g, game_dt);
        if (Zest::Image* picture = overlay.GetImage())
            g.DrawImage(picture, position.x, position.y);
        draw_time(g, step);
        // A true result means the list's frame is still moving; this is stored inverted as
        // settled.
        tasks_list_settled = !tasks_list.update_and_draw(g, game_dt);
        draw_tip_progress(g);
        draw_score(g);
        bonus_task.update(game_dt);
        bonus_task.draw(g);
        draw_close_up(g);
        // A big ghost would disable the tip, campaign and restart buttons here; the cursor decides
        // after it every frame, so only the cursor's rule shows.
        const bool usable = desktop.screen_system().cursor_manager().is_visible();
        // Kept so that shows_current_values can tell whether the buttons' state has changed since
        // this draw.
        drawn_usable = usable;
        tip.set_enabled(usable);
        campaign.set_enabled(usable);
        restart.set_enabled(usable);
        menu.set_enabled(usable);
    }

    // At the default 5 and a step of 0.016 s, the catch-up is 0.08 s: a clock at 10 with play time
    // 12 shows 10.08, while play time 10.05 snaps at once. The initial -1, and a clock ahead of
    // the play time, also snap straight to it.
    void draw_time(Zest::Graphics& g, float step)
    {
        const core::CampaignProgressBase* progress = player_progress(session);
        const float target = progress != nullptr ? progress->play_time() : 0.0f;
        const float catch_up = s_clock_speed_max.value() * step;
        // A lag below one catch-up step, and a clock ahead of the time, are closed at once.
        if (shown_time < 0.0f || shown_time + catch_up >= target)
            shown_time = target;
        else
            shown_time += catch_up;
        draw_text(g, time_text, clock_text(shown_time));
    }

    float play_time() const
    {
        // Zero when no progress exists, which is the same target draw_time would use.
        const core::CampaignProgressBase* progress = player_progress(session);
        return progress != nullptr ? progress->play_time() : 0.0f;
    }

    // A frame drawn now, a step of the given seconds after the last, would show the clock as it
    // stands: it shows the play time, or the play time is within the lag a frame closes at once
    // (draw_time) and has the same text.
    bool clock_shows(float target, float step) const
    {
        if (shown_time == target)
            return true;
        return shown_time >= 0.0f && shown_time + s_clock_speed_max.value() * step >= target &&
               clock_text(target) == clock_text(shown_time);
    }

    std::int32_t score_value() const
    {
        const std::shared_ptr<logic::Mission>& mission = desktop.game().mission();
        // A failed mission shows 0 whatever the progress holds.
        if (mission && mission->state() == logic::Mission::state_failed)
            return 0;
        const core::CampaignProgressBase* progress = player_progress(session);
        return progress != nullptr ? progress->score(0) : 0;
    }

    void draw_score(Zest::Graphics& g)
    {
        const std::int32_t value = score_value();
        // Recorded before the skin check, so a draw without a skin still remembers the score it
        // would have shown.
        drawn_score = value;
        const fenwix::Skin* skin = fenwix::skin();
        if (skin == nullptr)
            return;
        // The skin's score text has "%value%" replaced by the score's decimal digits.
        const std::map<std::u16string, std::u16string> values{{u"%value%", wide_string(std::to_string(value))}};
        draw_text(g, score_text, skin->text_with(kRoot + "/score", values));
    }

    void draw_tip_progress(Zest::Graphics& g)
    {
        const float progress = game().tip_progress();
        // Recorded before either early return, so the comparison holds even when nothing is drawn.
        drawn_tip_progress = progress;
        // A full charge draws nothing.
        if (progress == 1.0f)
            return;
        if (tip_progress.animation() == nullptr) {
            // Without the animation, only a charge of 0 or 1 is expected; anything else is logged.
            if (progress != 0.0f)
                expect_failed("game_desktop.game().tip_progress() == 0 || game_desktop.game().tip_progress() == 1 || "
                              "tip_progress.image()");
            return;
        }
        // The animation lasts a second: the charge picks its frame.
        tip_progress.set_time(progress);
        tip_progress.draw_visible(&g);
    }

    void draw_close_up(Zest::Graphics& g)
    {
        const std::shared_ptr<logic::DynamicObj> open = game().dyn_obj_in_separate_window().lock();
        const logic::Window* window = open ? close_up_window(*open) : nullptr;
        if (window == nullptr) {
            close.hide();
            return;
        }
        const EdgeRect frame_rect{static_cast<int>(window->x()), static_cast<int>(window->y()),
                                  static_cast<int>(window->x() + window->width()),
                                  static_cast<int>(window->y() + window->height())};
        // The frame is stretched around the window's rectangle, whose coordinates are truncated to
        // int.
        const ImagesCache::ImagePtr frame = images.image("data//gui//backgrounds//dyn_obj_frame", true);
        draw_frame_to_rect(g, frame.GetImage(), frame_rect);
        math::Point2<std::int32_t> offset{};
        if (const fenwix::Skin* skin = fenwix::skin())
            offset = skin->offset(close.name());
        // The close button sits at the frame's top right, moved in by the skin offset. With the
        // frame's right edge at 800, a button 40 wide and offset x 10, its left edge is at 750.
        close.set_position({frame_rect.right - close.dimensions().width - offset.x, frame_rect.top + offset.y});
        close.set_visible(true);
    }

    // The game window the close-up object stands in; null when its place names none.
    const logic::Window* close_up_window(const logic::DynamicObj& obj) const
    {
        const std::vector<logic::Position> places = obj.positions();
        if (places.empty())
            return nullptr;
        // Only the first position counts; a window index outside the game's windows gives null,
        // and the close button hides.
        const std::int32_t index = places.front().window();
        const logic::Windows& windows = game().windows();
        if (index < 0 || static_cast<std::size_t>(index) >= windows.size())
            return nullptr;
        return &windows.windows()[static_cast<std::size_t>(index)];
    }

    GameDesktop& desktop;
    core::Session& session;
    fenwix::ImageTextPushButton menu;
    fenwix::ImageTextPushButton campaign;
    fenwix::ImageTextPushButton restart;
    GameTipButton tip;
    fenwix::ImageTextPushButton close;
    TasksListView tasks_list;
    BonusTask bonus_task;
    GhostsRegion ghosts;
    fenwix::AnimationSpot tip_progress;
    Callback on_break;
    Callback on_leave_level;
    fenwix::StringSpot time_text;
    // Negative means nothing has been shown yet, so the first draw_time snaps straight to the play
    // time.
    float shown_time = -1.0f;
    fenwix::StringSpot score_text;
    // What the last draw showed of the values it reads from the game and the player.
    std::int32_t drawn_score = -1;
    float drawn_tip_progress = -1.0f;
    bool drawn_usable = false;
    // The tasks list's last frame changed nothing that a frame after it would carry on.
    bool tasks_list_settled = true;
    // Stays default-constructed when there is no common skin.
    logic::Parallelogram coins_area;
    math::Point2<std::int32_t> position;
    ImagesCache images;
    ImagesCache::ImagePtr background;
    ImagesCache::ImagePtr overlay;
    ImagesCache::ImagePtr differences_frame;
    ImagesCache::ImagePtr tip_progress_image;
    // Connected to the session's sender in the constructor, before it subscribes.
    logic::GamePacketClient packet_client;
};

Interface::Interface(GameDesktop& desktop, core::Session& session)
    : m_impl(std::make_unique<Impl_>(desktop, session))
{
}

Interface::~Interface() = default;

void Interface::draw(Zest::Graphics& g, float game_dt, float step)
{
    m_impl->draw(g, game_dt, step);
}

// The image spans from the origin to the panel's bottom right, so the panel draws at its usual
// position. It is null when the panel is empty or lies entirely above or left of the origin.
std::shared_ptr<Zest::MemoryImage> Interface::render_image()
{
    const fenwix::IntRect panel = rect();
    if (panel.right <= 0 || panel.bottom <= 0 || panel.right == panel.left || panel.bottom == panel.top)
        return nullptr;
    auto image = std::make_shared<Zest::MemoryImage>();
    image->Create(panel.right, panel.bottom);
    image->Clear();
    Zest::Graphics g(image.get());
    // Zero time and step: the clock does not advance, and it snaps only when it is ahead of the
    // play time. This draw also overwrites the recorded drawn values.
    m_impl->draw(g, 0.0f, 0.0f);
    return image;
}

void Interface::set_on_break(Callback callback)
{
    m_impl->on_break = std::move(callback);
}

void Interface::set_on_leave_level(Callback callback)
{
    m_impl->on_leave_level = std::move(callback);
}

const Interface::Callback& Interface::on_break() const
{
    return m_impl->on_break;
}

const Interface::Callback& Interface::on_leave_level() const
{
    return m_impl->on_leave_level;
}

void Interface::hide_buttons()
{
    m_impl->hide_buttons();
}

void Interface::reset()
{
    // Clears the rows of both lists; the clock, score and drawn values keep their state.
    m_impl->tasks_list.clear();
    m_impl->bonus_task.clear_rows();
}

TasksListView& Interface::tasks_list_view() const
{
    return m_impl->tasks_list;
}

BonusTask& Interface::bonus_task() const
{
    return m_impl->bonus_task;
}

GhostsRegion& Interface::ghosts_region() const
{
    return m_impl->ghosts;
}

fenwix::IntRect Interface::tasks_list_rect() const
{
    return m_impl->tasks_list.area();
}

std::size_t Interface::element_count() const
{
    return m_impl->tasks_list.element_count();
}

int Interface::element_alpha(std::size_t position) const
{
    return m_impl->tasks_list.element_alpha(position);
}

std::shared_ptr<Zest::MemoryImage> Interface::element_image(const logic::ImageTaskItem& item) const
{
    return m_impl->tasks_list.object_image(item).picture;
}

fenwix::IntRect Interface::ghosts_rect() const
{
    return m_impl->ghosts.rect();
}

std::shared_ptr<Ghost> Interface::take_ghost()
{
    return m_impl->ghosts.take_ghost();
}

fenwix::IntRect Interface::bonus_task_rect() const
{
    return m_impl->bonus_task.picture_rect();
}

bool Interface::is_bonus_task_shown() const
{
    return m_impl->bonus_task.is_shown();
}

bool Interface::covers(int x, int y) const
{
    const Impl_& impl = *m_impl;
    auto* background = dynamic_cast<Zest::MemoryImage*>(impl.background.GetImage());
    if (background == nullptr)
        return false;
    // As unsigned, a point left of or above the panel is outside as well.
    const auto dx = static_cast<std::uint32_t>(x - impl.position.x);
    const auto dy = static_cast<std::uint32_t>(y - impl.position.y);
    const auto width = static_cast<std::uint32_t>(background->GetWidth());
    const auto height = static_cast<std::uint32_t>(background->GetHeight());
    if (dx >= width || dy >= height)
        return false;
    const std::uint32_t* bits = background->GetBits();
    // Any nonzero alpha counts as covered; the stride is the background's full width.
    return bits != nullptr && (bits[dy * width + dx] >> 24) != 0;
}

fenwix::IntRect Interface::rect() const
{
    const Impl_& impl = *m_impl;
    const Zest::Image* background = impl.background.GetImage();
    // Without a background the panel has zero size at its position, and render_image then returns
    // null.
    const int width = background != nullptr ? background->GetWidth() : 0;
    const int height = background != nullptr ? background->GetHeight() : 0;
    return {impl.position.x, impl.position.y, impl.position.x + width, impl.position.y + height};
}

fenwix::IntRect Interface::tip_button_rect() const
{
    return control_rect(m_impl->tip);
}

fenwix::IntRect Interface::time_rect() const
{
    return text_rect(m_impl->time_text);
}

fenwix::IntRect Interface::score_rect() const
{
    return text_rect(m_impl->score_text);
}

const logic::Parallelogram& Interface::coins_area() const
{
    return m_impl->coins_area;
}

float Interface::shown_time() const
{
    return m_impl->shown_time;
}

bool Interface::shows_current_values() const
{
    const Impl_& impl = *m_impl;
    // The screen system's milliseconds become the step in seconds used by clock_shows.
    const float step = static_cast<float>(impl.desktop.screen_system().time_ms()) * 0.001f;
    // All four must match: the clock text, the score, the tip charge and the buttons' usability.
    return impl.clock_shows(impl.play_time(), step) &&
           impl.drawn_score == impl.score_value() && impl.drawn_tip_progress == impl.desktop.game().tip_progress() &&
           impl.drawn_usable == impl.desktop.screen_system().cursor_manager().is_visible();
}

bool Interface::last_draw_settled() const
{
    return m_impl->tasks_list_settled;
}

void Interface::follow_clock(float step)
{
    Impl_& impl = *m_impl;
    const float target = impl.play_time();
    // Snaps the clock only when that would leave its text unchanged; a larger lag is left for
    // draw_time to close gradually.
    if (impl.clock_shows(target, step))
        impl.shown_time = target;
}

const std::u16string& Interface::time_text() const
{
    return m_impl->time_text.text();
}

const std::u16string& Interface::score_text() const
{
    return m_impl->score_text.text();
}

fenwix::ImageTextPushButton& Interface::menu_button() const
{
    return m_impl->menu;
}

fenwix::ImageTextPushButton& Interface::campaign_button() const
{
    return m_impl->campaign;
}

fenwix::ImageTextPushButton& Interface::restart_button() const
{
    return m_impl->restart;
}

GameTipButton& Interface::tip_button() const
{
    return m_impl->tip;
}

fenwix::ImageTextPushButton& Interface::close_button() const
{
    return m_impl->close;
}

} // namespace velko::game::gui
