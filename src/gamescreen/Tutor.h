#pragma once
// The tutor teaches the game at the moment each part of it becomes relevant. One tutor belongs to
// each place that teaches: a level's game desktop, a mini-game's host screen and the trophy room.
// Its owner calls update once per fixed step; the tutor asks its lessons, in the order of its list,
// whether one of them wants to teach now, and shows the first one that produces tooltips on a modal
// empty screen over the paused owner (shell/EmptyScreen.h). When every tooltip of that screen has
// been closed the screen goes, resumes the owner and starts the interval before the next lesson
// (finish).
//
// Whether a lesson was taught, and how often it was shown, lives in the player's campaign record,
// so a lesson is taught once per player, not once per level. Without a player logged in the lessons
// attach untaught and record nothing.
//
// Configuration: "tutor/@teach_time_interval_min" (10 s of the owner's clock between the close of one
// lesson screen and the next lesson), "tutor/@remind_interval" (3 s: how long a lesson seen before
// waits at a tutor's start). Sound "data//sound//game//lesson" when a lesson shows.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Point2.h"
#include "fenwix/IntRect.h"

namespace Zest {
class Image;
} // namespace Zest

namespace velko::fenwix {
class BasicScreen;
class Control;
class MiniGameBase;
} // namespace velko::fenwix

namespace velko::game::core {
class CampaignPlayer;
} // namespace velko::game::core

namespace velko::game::logic {
class Game;
class GamePacketSender;
} // namespace velko::game::logic

namespace velko::game::gui {

class BasicScreen;
class GameDesktop;
class SessionControllerBase;
class TutorLesson;
class TutorTooltip;

// The region of the screen that stays bright under a lesson: the image's opacity is cut out of the
// empty screen's dark layer with the image's top-left corner at (x, y). The image may be empty.
struct TutorHighlight {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::shared_ptr<Zest::Image> image;
};

// What a mini-game host gives its tutor: the screen it shows the game on (its root control centres
// the lessons' tooltips, and it must be on top for a lesson to show), the running game (its clock,
// pause and resume) and the kind name the host created the game under ("gears", "pipe_move", ...).
class MiniGameTutorOwner {
public:
    virtual ~MiniGameTutorOwner() = default;

    virtual BasicScreen& tutor_screen() = 0;
    virtual fenwix::MiniGameBase& mini_game() = 0;
    virtual const std::string& mini_game_kind() const = 0;
};

class Tutor {
public:
    using Tooltips = std::vector<std::shared_ptr<TutorTooltip>>;
    using Lessons = std::vector<std::shared_ptr<TutorLesson>>;

    // A level's tutor with the desktop's lessons.
    Tutor(SessionControllerBase& controller, GameDesktop& desktop);
    // A mini-game host's tutor with the mini-game lessons.
    Tutor(SessionControllerBase& controller, MiniGameTutorOwner& owner);
    // The trophy room's tutor with its one lesson; its clock always reads 0.
    Tutor(SessionControllerBase& controller, BasicScreen& screen);
    // The same owners with the lessons given in place of their own list.
    Tutor(SessionControllerBase& controller, GameDesktop& desktop, Lessons lessons);
    Tutor(SessionControllerBase& controller, MiniGameTutorOwner& owner, Lessons lessons);
    Tutor(SessionControllerBase& controller, BasicScreen& screen, Lessons lessons);
    // The lessons go (each unsubscribes); an empty screen still up finds its tutor gone.
    ~Tutor();
    Tutor(const Tutor&) = delete;
    Tutor& operator=(const Tutor&) = delete;

    // One teaching step: the first lesson that may teach and has tooltips is shown on a new empty
    // screen pushed modally over the owner, which is paused from when the screen takes the input (its
    // first half second on top over) until it goes. Nothing while the owner may not be interrupted,
    // also for the lessons that bypass the tutor's gate. The first step starts the tutor's clock.
    void update();
    // The owner's screen is on top, no screen request is queued, no pointer button is down (a click
    // or a drag under way is the scene's) and, on a level, no dynamic object is on its way to its next
    // state (a lesson would hold it half way, the cabinet the player just unlocked still shut).
    bool may_interrupt() const;
    // The owner may be interrupted, no lesson is up and the interval since the last lesson screen
    // closed has passed.
    bool can_teach() const;
    // A lesson the player was shown before and has not learnt waits "tutor/@remind_interval" seconds
    // of the owner's clock from the tutor's first step, as after its bubble was closed: a room left and
    // continued, restarted or played again does not bring it back at once. Not for a screen tutor.
    bool holds_back_seen_lessons() const;
    // The lesson screen takes the input: the owner pauses, once per lesson that update showed.
    void lesson_screen_up();
    // The lesson screen went: no lesson up, the interval starts now and the owner runs again (its
    // pause is released once, unless the screen went before it came up and paused nothing).
    void finish();

    // The screen that must be on top: the game screen of the keep list that shows the desktop, the
    // mini-game's screen, or the plain screen; null when the keep list has no such game screen.
    fenwix::BasicScreen* owner_screen() const;
    // The desktop, else the root control of the owner's screen; centred tooltips are centred on it.
    fenwix::Control& control() const;
    // The owner's clock: the level's game time, the mini-game's time, or 0.
    float time() const;
    // Null unless the tutor belongs to a level.
    GameDesktop* desktop() const { return m_desktop; }
    logic::Game& game() const;
    // Mini-game tutors only.
    fenwix::MiniGameBase& mini_game() const;
    const std::string& mini_game_kind() const;
    bool is_mini_game_tutor() const { return m_mini_game != nullptr; }
    logic::GamePacketSender& packet_sender() const;
    // The logged-in player's record; null without one.
    core::CampaignPlayer* player() const;
    SessionControllerBase& controller() const { return m_controller; }
    // Raises the game's pause counter, or pauses the mini-game; nothing for a screen tutor.
    void pause_owner();
    void resume_owner();

    const Lessons& lessons() const { return m_lessons; }
    bool shown() const { return m_shown; }
    float last_lesson_time() const { return m_last_lesson_time; }
    // Expires with the tutor: the empty screen and the tooltips hold it.
    std::weak_ptr<Tutor> link() const { return m_self; }

private:
    void attach_lessons();

    SessionControllerBase& m_controller;
    GameDesktop* m_desktop = nullptr;
    MiniGameTutorOwner* m_mini_game = nullptr;
    BasicScreen* m_screen = nullptr;
    Lessons m_lessons;
    bool m_shown = false;
    // update showed a lesson whose screen has not come up to pause the owner yet.
    bool m_pause_pending = false;
    float m_last_lesson_time;
    // The owner's clock at the first step.
    bool m_started = false;
    float m_start_time = 0.0f;
    // Owns nothing: it only hands out weak links that expire with the tutor.
    std::shared_ptr<Tutor> m_self;
};

// A lesson: it watches its owner, says when it wants to teach by producing tooltips, and marks
// itself taught at its own moment (when shown, when its tooltip closes, or when the player does
// what it teaches).
class TutorLesson : public std::enable_shared_from_this<TutorLesson> {
public:
    using Tooltips = Tutor::Tooltips;

    explicit TutorLesson(std::int32_t id);
    // Lets go of the shown tooltips without closing them.
    virtual ~TutorLesson();
    TutorLesson(const TutorLesson&) = delete;
    TutorLesson& operator=(const TutorLesson&) = delete;

    // The tutor-wide gate; on a level's desktop also no live ghost and no open close-up.
    virtual bool can_teach();
    // After attach; lessons subscribe to game actions here.
    virtual void on_attached() {}
    // The tooltips to show now, or none.
    virtual Tooltips make_tooltips() = 0;

    // Reads untaught from the player's record, then on_attached.
    void attach(Tutor& tutor);
    // Nothing once taught; else make_tooltips, and tooltips made are remembered as shown and counted
    // in the player's record.
    Tooltips teach();
    void mark_taught();
    // Some shown tooltip is still visible.
    bool tooltip_visible() const;
    // Closes every shown tooltip in order, then forgets them.
    void close_tooltips();

    std::int32_t id() const { return m_id; }
    bool untaught() const { return m_untaught; }
    // The player's record had it shown when it was attached.
    bool seen_before() const { return m_seen_before; }
    Tutor* tutor() const { return m_tutor; }
    const Tooltips& shown_tooltips() const { return m_shown_tooltips; }

protected:
    // The function, run only while the lesson lives: a bubble may be closed after its lesson went.
    std::function<void()> while_alive(std::function<void()> function);

private:
    Tutor* m_tutor = nullptr;
    std::int32_t m_id;
    bool m_untaught = true;
    bool m_seen_before = false;
    Tooltips m_shown_tooltips;
};

// The control's rectangle in its parent's coordinates.
fenwix::IntRect control_rect(const fenwix::Control& control);

// A plain bubble ("menu/tutor/tooltip") with the text, centred in the rectangle.
std::shared_ptr<TutorTooltip> make_tutor_tooltip(const std::u16string& text, const fenwix::IntRect& rect);
// A bubble with a pointer corner ("menu/tutor/tooltip_with_pointer") at the point, offset 20; one
// that does not lie inside the 1024 x 768 screen after placing stands at (0, 0).
std::shared_ptr<TutorTooltip> make_pointer_tooltip(const std::u16string& text, math::Point2<std::int32_t> point,
                                                   const TutorHighlight& highlight);
// Whether a bubble with a pointer corner and the text, placed at the point as make_pointer_tooltip
// places it, lies inside the screen, so that its corner points at the point (otherwise it would stand
// at (0, 0), pointing at nothing there).
bool pointer_tooltip_fits(const std::u16string& text, math::Point2<std::int32_t> point);
// The same, and the point is lit on the desktop's lighting until the tooltip closes.
std::shared_ptr<TutorTooltip> make_lit_pointer_tooltip(const std::u16string& text, GameDesktop& desktop,
                                                       math::Point2<std::int32_t> point,
                                                       const TutorHighlight& highlight);
// Places the tooltip by its pointer corner at the point, overlapping it by offset pixels: above and
// left of the point, kept on the application's screen at the right and bottom and flipped where it
// would leave it at the left or top. A tooltip taller than half the screen is first widened to
// two thirds of the screen's width.
void place_tooltip_at_point(TutorTooltip& tooltip, std::int32_t px, std::int32_t py, std::int32_t offset);
// The application's screen size (0, 0 without an application).
math::Dimensions2<std::int32_t> app_screen_size();

} // namespace velko::game::gui
