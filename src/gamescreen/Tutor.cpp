/*
 * Drives the lessons of one owner, which is a level desktop, a mini-game or a plain screen; each
 * constructor sets just one of the three pointers. update asks the lessons in order, and the first
 * one that yields tooltips is shown on a modal EmptyScreen. The owner is paused only when
 * lesson_screen_up reports that screen, and finish resumes it and starts the minimum interval
 * before the next lesson. Each TutorLesson reads the player's record when it is attached and keeps
 * the tooltips it has shown. The free functions build bubbles and place them around a point,
 * flipping them when they fall off the screen.
 */
#include "gamescreen/Tutor.h"

#include <limits>
#include <ostream>
#include <utility>

#include "base/ConfigStore.h"
#include "base/Error.h"
#include "base/Log.h"
#include "base/Profiler.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/Profile.h"
#include "campaign/Session.h"
#include "fenwix/MiniGame.h"
#include "fenwix/SoundPlayer.h"
#include "fenwix/gui/BasicScreen.h"
#include "fenwix/gui/Control.h"
#include "framework/app/ZestAppBase.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/GameScreen.h"
#include "gamescreen/TutorLessons.h"
#include "gamescreen/TutorTooltip.h"
#include "logic/game/Game.h"
#include "shell/BasicScreen.h"
#include "shell/EmptyScreen.h"
#include "shell/GameScreenSystem.h"
#include "shell/SessionController.h"

namespace velko::game::gui {

namespace {

Logger s_log_info("game.tutor", Logger::info_flag);

// Defaults: at least 10 seconds between lessons, and lessons seen before wait 3 seconds after the
// tutor starts.
fenwix::ConfigValueReadOnly<float> s_teach_time_interval_min("tutor/@teach_time_interval_min", 10.0f);
fenwix::ConfigValueReadOnly<float> s_remind_interval("tutor/@remind_interval", 3.0f);

// Where a pointer bubble's corner overlaps its point.
constexpr std::int32_t kPointerOffset = 20;
// The fixed screen a pointer bubble must lie in.
constexpr std::int32_t kPointerScreenRight = 1023;
constexpr std::int32_t kPointerScreenBottom = 767;

// With minus infinity as the last lesson's time, the interval test passes for the first lesson at
// any owner time.
constexpr float kNoLessonYet = -std::numeric_limits<float>::infinity();

} // namespace

// ---- Tutor --------------------------------------------------------------------------------------

Tutor::Tutor(SessionControllerBase& controller, GameDesktop& desktop) : Tutor(controller, desktop, desktop_lessons())
{
}

Tutor::Tutor(SessionControllerBase& controller, MiniGameTutorOwner& owner)
    : Tutor(controller, owner, mini_game_lessons())
{
}

Tutor::Tutor(SessionControllerBase& controller, BasicScreen& screen)
    : Tutor(controller, screen, trophy_room_lessons())
{
}

// m_self shares this tutor without owning it, because its deleter does nothing.
Tutor::Tutor(SessionControllerBase& controller, GameDesktop& desktop, Lessons lessons)
    : m_controller(controller), m_desktop(&desktop), m_lessons(std::move(lessons)),
      m_last_lesson_time(kNoLessonYet), m_self(this, [](Tutor*) {})
{
    attach_lessons();
}

Tutor::Tutor(SessionControllerBase& controller, MiniGameTutorOwner& owner, Lessons lessons)
    : m_controller(controller), m_mini_game(&owner), m_lessons(std::move(lessons)),
      m_last_lesson_time(kNoLessonYet), m_self(this, [](Tutor*) {})
{
    attach_lessons();
}

Tutor::Tutor(SessionControllerBase& controller, BasicScreen& screen, Lessons lessons)
    : m_controller(controller), m_screen(&screen), m_lessons(std::move(lessons)),
      m_last_lesson_time(kNoLessonYet), m_self(this, [](Tutor*) {})
{
    attach_lessons();
}

Tutor::~Tutor()
{
    m_self.reset();
    m_lessons.clear();
}

void Tutor::attach_lessons()
{
    // The lessons still attach; without a player each of them counts as untaught and never seen
    // before.
    if (player() == nullptr)
        s_log_info << "Tutor: no player is logged in; the lessons are taught without being recorded" << std::endl;
    for (const std::shared_ptr<TutorLesson>& lesson : m_lessons)
        lesson->attach(*this);
}

void Tutor::update()
{
    ProfileScope scope("Tutor::update()");
    // The start time is taken at the first update, not at construction; holds_back_seen_lessons
    // measures from it.
    if (!m_started) {
        m_started = true;
        m_start_time = time();
    }
    // Not even the lessons that come at once: they would take a click meant for another screen.
    if (!may_interrupt())
        return;
    Tooltips tooltips;
    // Lessons are asked in list order, and the first one that produces tooltips wins the frame.
    for (const std::shared_ptr<TutorLesson>& lesson : m_lessons) {
        if (!lesson->can_teach())
            continue;
        tooltips = lesson->teach();
        if (!tooltips.empty())
            break;
    }
    if (tooltips.empty())
        return;

    // Every tooltip of the lesson goes on one modal screen that is tied to this tutor.
    auto screen = std::make_shared<EmptyScreen>(&m_controller.screen_system(), *this);
    for (const std::shared_ptr<TutorTooltip>& tooltip : tooltips)
        screen->add_control(tooltip);
    m_controller.push_modal_screen(screen);
    // The owner is paused when the screen takes the input (lesson_screen_up), half a second after it
    // came up: until then the player still plays the owner, and a click made meanwhile is the owner's.
    m_shown = true;
    m_pause_pending = true;
    fenwix::play_sound("data//sound//game//lesson", false);
}

bool Tutor::may_interrupt() const
{
    // The owner's screen must be the top one and the screen system idle, so a lesson never covers
    // another screen.
    const fenwix::BasicScreen* owner = owner_screen();
    const ScreenSystem& system = m_controller.screen_system();
    // Not in the middle of a click or a drag: its release is the scene's.
    if (owner == nullptr || system.top() != owner || !system.is_idle() || system.input().any_button_down())
        return false;
    // The pause would hold the object half way: the lesson waits until it is open (or shut).
    return m_desktop == nullptr || !m_desktop->has_changing_dyn_obj();
}

bool Tutor::can_teach() const
{
    // Example: a lesson finished at 42 seconds of level time allows the next one from 52 seconds.
    return may_interrupt() && !m_shown && time() - m_last_lesson_time >= s_teach_time_interval_min.value();
}

bool Tutor::holds_back_seen_lessons() const
{
    // A screen tutor's clock stands still: it would hold them back for ever.
    return m_screen == nullptr && (!m_started || time() < m_start_time + s_remind_interval.value());
}

void Tutor::lesson_screen_up()
{
    // Only the first call after update pauses the owner; later calls do nothing.
    if (!m_pause_pending)
        return;
    m_pause_pending = false;
    pause_owner();
}

void Tutor::finish()
{
    m_shown = false;
    // The interval to the next lesson counts from here.
    m_last_lesson_time = time();
    // A screen that went before it came up paused nothing.
    if (m_pause_pending)
        m_pause_pending = false;
    else
        resume_owner();
}

fenwix::BasicScreen* Tutor::owner_screen() const
{
    if (m_desktop != nullptr) {
        // The desktop's screen is found by matching it among the controller's kept screens; if it
        // is not kept, there is no owner screen and may_interrupt refuses.
        for (const SessionControllerBase::ScreenPtr& kept : m_controller.keep_list()) {
            auto* screen = dynamic_cast<GameScreen*>(kept.get());
            if (screen != nullptr && &screen->desktop() == m_desktop)
                return screen;
        }
        return nullptr;
    }
    if (m_mini_game != nullptr)
        return &m_mini_game->tutor_screen();
    return m_screen;
}

fenwix::Control& Tutor::control() const
{
    if (m_desktop != nullptr)
        return *m_desktop;
    if (m_mini_game != nullptr)
        return *m_mini_game->tutor_screen().control();
    return *m_screen->control();
}

// A screen tutor's time is always 0, so once finish records 0, the default 10-second interval is
// never met again.
float Tutor::time() const
{
    if (m_desktop != nullptr)
        return m_desktop->game().level_time();
    if (m_mini_game != nullptr)
        return m_mini_game->mini_game().time();
    return 0.0f;
}

logic::Game& Tutor::game() const
{
    // Only level tutors have a game; the others throw.
    if (m_desktop == nullptr)
        throw_runtime_error(VELKO_HERE, "The tutor does not belong to a level");
    return m_desktop->game();
}

fenwix::MiniGameBase& Tutor::mini_game() const
{
    if (m_mini_game == nullptr)
        throw_runtime_error(VELKO_HERE, "The tutor does not belong to a mini-game");
    return m_mini_game->mini_game();
}

const std::string& Tutor::mini_game_kind() const
{
    // A static empty string, so the returned reference stays valid for tutors that are not
    // mini-game tutors.
    static const std::string none;
    return m_mini_game != nullptr ? m_mini_game->mini_game_kind() : none;
}

logic::GamePacketSender& Tutor::packet_sender() const
{
    return m_controller.session().packet_sender();
}

core::CampaignPlayer* Tutor::player() const
{
    // With no current profile there is no player, and nothing is recorded.
    const std::shared_ptr<core::Profile> profile = m_controller.session().current_profile();
    // The profile keeps the record alive for as long as it is the current one.
    return profile ? profile->property<core::CampaignPlayer>().get() : nullptr;
}

// A plain screen owner has nothing to pause or resume.
void Tutor::pause_owner()
{
    if (m_desktop != nullptr)
        m_desktop->game().pause();
    else if (m_mini_game != nullptr)
        m_mini_game->mini_game().pause();
}

void Tutor::resume_owner()
{
    if (m_desktop != nullptr)
        m_desktop->game().resume();
    else if (m_mini_game != nullptr)
        m_mini_game->mini_game().resume();
}

// ---- TutorLesson --------------------------------------------------------------------------------

TutorLesson::TutorLesson(std::int32_t id) : m_id(id)
{
}

TutorLesson::~TutorLesson()
{
    m_shown_tooltips.clear();
}

bool TutorLesson::can_teach()
{
    // A lesson that is not attached never teaches; on a level it also waits while a ghost is live
    // or a dynamic object is open.
    if (m_tutor == nullptr || !m_tutor->can_teach())
        return false;
    if (GameDesktop* desktop = m_tutor->desktop())
        return !desktop->has_live_ghost() && !desktop->has_open_dyn_obj();
    return true;
}

void TutorLesson::attach(Tutor& tutor)
{
    m_tutor = &tutor;
    const core::CampaignPlayer* player = tutor.player();
    // Without a player the lesson counts as untaught and never seen, so it is always offered.
    m_untaught = player == nullptr || !player->lesson_done(static_cast<std::uint32_t>(m_id));
    m_seen_before = player != nullptr && player->lesson_shown_count(static_cast<std::uint32_t>(m_id)) > 0;
    on_attached();
}

TutorLesson::Tooltips TutorLesson::teach()
{
    // Once the lesson is taught, whether recorded or marked here, teach yields nothing.
    if (!m_untaught)
        return {};
    // Shown to the player before and not learnt (a room left, restarted or played again): as if its
    // bubble had just been closed, not at once.
    if (m_seen_before && m_tutor->holds_back_seen_lessons())
        return {};
    // make_tooltips may return none to decline this frame; a showing is counted only when tooltips
    // come back.
    Tooltips tooltips = make_tooltips();
    if (!tooltips.empty()) {
        m_shown_tooltips.insert(m_shown_tooltips.end(), tooltips.begin(), tooltips.end());
        if (core::CampaignPlayer* player = m_tutor->player())
            player->count_lesson_shown(static_cast<std::uint32_t>(m_id));
    }
    return tooltips;
}

void TutorLesson::mark_taught()
{
    if (m_tutor != nullptr) {
        if (core::CampaignPlayer* player = m_tutor->player())
            player->mark_lesson_done(static_cast<std::uint32_t>(m_id));
    }
    // The flag is cleared even without a player, so this tutor will not offer the lesson again.
    m_untaught = false;
}

bool TutorLesson::tooltip_visible() const
{
    for (const std::shared_ptr<TutorTooltip>& tooltip : m_shown_tooltips)
        if (tooltip->is_visible())
            return true;
    return false;
}

void TutorLesson::close_tooltips()
{
    // Moved out first: a close may reach the lesson again.
    Tooltips closing;
    // The swap empties the list before any close runs, so a close that reaches the lesson again
    // finds no tooltips.
    closing.swap(m_shown_tooltips);
    for (const std::shared_ptr<TutorTooltip>& tooltip : closing)
        tooltip->close();
}

std::function<void()> TutorLesson::while_alive(std::function<void()> function)
{
    // The wrapper does nothing once the lesson is gone; weak_from_this needs the lesson to be held
    // by a shared_ptr, as the tutor's lessons are.
    return [life = weak_from_this(), function = std::move(function)] {
        if (const std::shared_ptr<TutorLesson> alive = life.lock())
            function();
    };
}

// ---- Tooltip factories --------------------------------------------------------------------------

math::Dimensions2<std::int32_t> app_screen_size()
{
    // Without an application the screen size is zero.
    if (Zest::gZestAppBase == nullptr)
        return {0, 0};
    return {Zest::gZestAppBase->mWidth, Zest::gZestAppBase->mHeight};
}

fenwix::IntRect control_rect(const fenwix::Control& control)
{
    const math::Point2<int> at = control.position();
    const math::Dimensions2<int> size = control.dimensions();
    return {at.x, at.y, at.x + size.width, at.y + size.height};
}

std::shared_ptr<TutorTooltip> make_tutor_tooltip(const std::u16string& text, const fenwix::IntRect& rect)
{
    auto tooltip = std::make_shared<TutorTooltip>(TutorTooltip::kPlainPath);
    tooltip->set_text(text);
    const math::Dimensions2<std::int32_t> area = rect.size();
    const math::Dimensions2<int> size = tooltip->dimensions();
    // Centres the bubble in the rect: a rect from 100 to 300 with an 80-wide bubble gives a left
    // edge of 160.
    tooltip->set_position({rect.left + (area.width - size.width) / 2, rect.top + (area.height - size.height) / 2});
    return tooltip;
}

namespace {

bool lies_on_pointer_screen(const TutorTooltip& tooltip)
{
    const math::Point2<int> at = tooltip.position();
    const math::Dimensions2<int> size = tooltip.dimensions();
    // The bounds are the fixed 1023 by 767, whatever the application's size.
    return at.x >= 0 && at.x + size.width <= kPointerScreenRight && at.y >= 0 &&
           at.y + size.height <= kPointerScreenBottom;
}

} // namespace

std::shared_ptr<TutorTooltip> make_pointer_tooltip(const std::u16string& text, math::Point2<std::int32_t> point,
                                                   const TutorHighlight& highlight)
{
    auto tooltip = std::make_shared<TutorTooltip>(TutorTooltip::kPointerPath);
    tooltip->set_highlight(highlight);
    tooltip->set_text(text);
    place_tooltip_at_point(*tooltip, point.x, point.y, kPointerOffset);
    // A bubble that leaves that screen goes to the top-left corner.
    if (!lies_on_pointer_screen(*tooltip))
        tooltip->set_position({0, 0});
    return tooltip;
}

bool pointer_tooltip_fits(const std::u16string& text, math::Point2<std::int32_t> point)
{
    // This bubble is only measured and then thrown away.
    TutorTooltip tooltip(TutorTooltip::kPointerPath);
    tooltip.set_text(text);
    place_tooltip_at_point(tooltip, point.x, point.y, kPointerOffset);
    return lies_on_pointer_screen(tooltip);
}

std::shared_ptr<TutorTooltip> make_lit_pointer_tooltip(const std::u16string& text, GameDesktop& desktop,
                                                       math::Point2<std::int32_t> point,
                                                       const TutorHighlight& highlight)
{
    std::shared_ptr<TutorTooltip> tooltip = make_pointer_tooltip(text, point, highlight);
    tooltip->set_light_point(desktop, point);
    return tooltip;
}

void place_tooltip_at_point(TutorTooltip& tooltip, std::int32_t px, std::int32_t py, std::int32_t offset)
{
    const math::Dimensions2<std::int32_t> screen = app_screen_size();
    // Placement is repeated after a flip; it ends when a placement needs no flip, is clamped, or
    // the bubble points left or up.
    for (;;) {
        math::Dimensions2<int> size = tooltip.dimensions();
        // A bubble taller than half the screen is narrowed to two thirds of the screen width, for
        // example 682 on a 1024-wide screen.
        if (2 * size.height > screen.height) {
            tooltip.set_text_width(2 * screen.width / 3);
            size = tooltip.dimensions();
        }
        const bool left = tooltip.points_left();
        const bool up = tooltip.points_up();
        if (left || up) {
            // Pointing left, the bubble starts 20 pixels left of the point; pointing up, its top
            // lies on the point.
            tooltip.set_position({left ? px - offset : px - size.width + offset, up ? py : py - size.height});
            return;
        }
        // By default the bubble sits above and to the left of the point: px 500 with width 300
        // gives x 220.
        int x = px - size.width + offset;
        int y = py - size.height;
        bool clamped = false;
        // Pushed back from the right edge, the bubble is then placed without flipping.
        if (x + size.width > screen.width) {
            x = screen.width - size.width;
            clamped = true;
        }
        // Overflowing the bottom, the bubble is pinned to it and placed as it is.
        if (y + size.height > screen.height) {
            tooltip.set_position({x, screen.height - size.height});
            return;
        }
        tooltip.set_position({x, y});
        if (clamped)
            return;
        bool flipped = false;
        // Overflowing the left or top edge flips the bubble, lays it out again and tries once
        // more.
        if (x < 0) {
            tooltip.flip_horizontal();
            tooltip.relayout();
            flipped = true;
        }
        if (y < 0) {
            tooltip.flip_vertical();
            tooltip.relayout();
            flipped = true;
        }
        if (!flipped)
            return;
    }
}

} // namespace velko::game::gui
