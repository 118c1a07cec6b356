// The tutor's step with lessons that record being asked: one lesson per step (the first ready one),
// the interval after a lesson screen closes, the first lesson on the first step, no lesson while the
// owner is covered or a screen request waits, nor while a pointer button is down (a click made before
// the lesson's screen is there or in its first half second still reaches the level, and a screen
// pushed then takes the lesson's place), a bubble that takes no press in its first half second, the
// desktop's own gate (an open close-up) and the
// lessons that bypass it, the screen tutor that teaches once, and lessons without a player, which
// record nothing. Then the owners of other kinds: a mini-game's clock and pause.
#include "gamescreen/Tutor.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "TutorWorld.h"
#include "campaign/CampaignPlayer.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/TutorLessons.h"
#include "gamescreen/TutorTooltip.h"
#include "fenwix/gui/Buttons.h"
#include "logic/GameTestWorld.h"
#include "logic/game/Game.h"
#include "fenwix/gui/Control.h"
#include "fenwix/gui/Events.h"
#include "gamescreen/GameScreen.h"
#include "shell/EmptyScreen.h"
#include <utility>

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = tutor_world::gui;
namespace logic = game_world::logic;

// Ids no lesson of the game has, so the test's players have not learnt them.
constexpr std::int32_t kFirstId = 30;

// Answers with one plain bubble while ready, and writes down each time it is asked.
class RecordingLesson : public gui::TutorLesson {
public:
    RecordingLesson(std::int32_t id, std::vector<std::int32_t>& asked) : TutorLesson(id), m_asked(asked) {}

    Tooltips make_tooltips() override
    {
        m_asked.push_back(id());
        if (!ready)
            return {};
        return {gui::make_tutor_tooltip(u"lesson " + std::u16string(1, char16_t(u'0' + id() - kFirstId)),
                                        gui::control_rect(tutor()->control()))};
    }

    bool ready = false;

private:
    std::vector<std::int32_t>& m_asked;
};

void Configure(const std::string& key, const std::string& value)
{
    velko::app_config().set(key, value);
    velko::app_config().load_values();
}

class TutorTest : public tutor_world::TutorWorld {
protected:
    std::shared_ptr<RecordingLesson> Lesson(std::int32_t n, bool ready)
    {
        auto lesson = std::make_shared<RecordingLesson>(kFirstId + n, m_asked);
        lesson->ready = ready;
        return lesson;
    }
    // The bubbles the lesson screen on top shows, by text.
    std::vector<std::u16string> ShownTexts()
    {
        std::vector<std::u16string> texts;
        if (gui::EmptyScreen* screen = LessonScreen())
            for (const auto& control : screen->controls())
                texts.push_back(dynamic_cast<gui::TutorTooltip&>(*control).text());
        return texts;
    }

    std::vector<std::int32_t> m_asked;
};

TEST_F(TutorTest, OnlyTheFirstReadyLessonShowsAndTheNextWaitsForTheIntervalAfterTheClose)
{
    Configure("tutor/@teach_time_interval_min", "2");
    Show();
    const auto first = Lesson(0, false);
    const auto second = Lesson(1, true);
    const auto third = Lesson(2, true);
    gui::Tutor tutor(Controller(), Desktop(), {first, second, third});

    tutor.update();
    EXPECT_EQ(m_asked, (std::vector<std::int32_t>{kFirstId, kFirstId + 1}));
    EXPECT_TRUE(tutor.shown());
    // The level runs until the lesson's screen is there.
    EXPECT_FALSE(Game().is_paused());
    EXPECT_EQ(m_sounds->count("lesson"), 1);
    EXPECT_EQ(Player()->lesson_shown_count(kFirstId + 1), 1);
    EXPECT_EQ(second->shown_tooltips().size(), 1u);
    Step();
    EXPECT_EQ(ShownTexts(), std::vector<std::u16string>{u"lesson 1"});
    StepUntilTheLessonTakesInput();
    EXPECT_TRUE(Game().is_paused());

    // While it is up nothing else is asked.
    m_asked.clear();
    tutor.update();
    EXPECT_TRUE(m_asked.empty());

    const float closed_at = Game().level_time();
    CloseLesson();
    EXPECT_FALSE(tutor.shown());
    EXPECT_FALSE(Game().is_paused());
    EXPECT_EQ(tutor.last_lesson_time(), closed_at);

    // The second, still ready and not taught, would come again: it goes quiet so the third shows.
    second->ready = false;
    tutor.update();
    EXPECT_EQ(LessonScreen(), nullptr);
    Game().update(1.9f);
    tutor.update();
    Step();
    EXPECT_EQ(LessonScreen(), nullptr);
    Game().update(0.2f);
    tutor.update();
    Step();
    EXPECT_EQ(ShownTexts(), std::vector<std::u16string>{u"lesson 2"});
}

TEST_F(TutorTest, TheFirstLessonCanShowOnTheFirstStep)
{
    Show();
    ASSERT_LT(Game().level_time(), 10.0f);
    gui::Tutor tutor(Controller(), Desktop(), {Lesson(0, true)});
    EXPECT_EQ(tutor.last_lesson_time(), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(tutor.can_teach());
    tutor.update();
    EXPECT_TRUE(tutor.shown());
}

TEST_F(TutorTest, NoLessonWhileTheOwnerIsCoveredOrAScreenRequestWaits)
{
    Show();
    gui::Tutor tutor(Controller(), Desktop(), {Lesson(0, true)});
    auto cover = std::make_shared<gui::BasicScreen>(&Screens(), "menu/mini_game");

    // A screen pushed but not yet shown.
    Screens().push_modal_screen(cover.get());
    tutor.update();
    // Shown over the level.
    Step();
    ASSERT_EQ(Screens().top(), cover.get());
    tutor.update();
    EXPECT_TRUE(m_asked.empty());
    EXPECT_FALSE(tutor.shown());

    Screens().pop_screen();
    Step();
    ASSERT_EQ(Screens().top(), m_screen.get());
    // The level's screen left the keep list: the tutor finds no screen of its own.
    Controller().clear_kept_screens();
    tutor.update();
    EXPECT_TRUE(m_asked.empty());

    Controller().push_screen(m_screen);
    Step();
    tutor.update();
    EXPECT_EQ(m_asked, std::vector<std::int32_t>{kFirstId});
    EXPECT_TRUE(tutor.shown());
}

// Counts the select presses that reach it.
class ClickProbe : public velko::fenwix::Control {
public:
    velko::fenwix::EventResult accept_event(velko::events::Event* event) override
    {
        return velko::fenwix::EventResult(dynamic_cast<velko::fenwix::SelectPressEvent*>(event) != nullptr);
    }
    velko::fenwix::EventResult handle_event(velko::events::Event* event) override
    {
        if (event->handled_by() != nullptr)
            return {};
        ++presses;
        return velko::fenwix::EventResult(true);
    }
    int presses = 0;
};

constexpr std::uint32_t kMove = 0x0200, kLeftDown = 0x0201, kLeftUp = 0x0202, kRightDown = 0x0204, kRightUp = 0x0205;

TEST_F(TutorTest, NoLessonWhileAPointerButtonIsDown)
{
    Show();
    gui::Tutor tutor(Controller(), Desktop(), {Lesson(0, true)});
    for (const auto& [down, up] : {std::pair{kLeftDown, kLeftUp}, std::pair{kRightDown, kRightUp}}) {
        SCOPED_TRACE(down);
        Screens().handle_message(down, 1, 0);
        EXPECT_FALSE(tutor.can_teach());
        tutor.update();
        EXPECT_FALSE(tutor.shown());
        Step();
        EXPECT_EQ(LessonScreen(), nullptr);
        Screens().handle_message(up, 0, 0);
    }
    // The click is over: the lesson comes.
    EXPECT_TRUE(tutor.can_teach());
    tutor.update();
    EXPECT_TRUE(tutor.shown());
}

// A click made as the lesson appears was meant for what the player saw: made before the lesson's
// screen is there, or in the screen's first half second on top, it reaches the level, which runs on
// until then. After that moment the level pauses and a click is the lesson's.
TEST_F(TutorTest, AClickMadeAsTheLessonAppearsReachesTheLevel)
{
    Show();
    ClickProbe probe;
    probe.attach_to(m_screen->control());
    gui::Tutor tutor(Controller(), Desktop(), {Lesson(0, true)});
    tutor.update();
    ASSERT_TRUE(tutor.shown());
    ASSERT_FALSE(Screens().is_idle());
    const auto click = [this] {
        Screens().handle_message(kLeftDown, 1, 0);
        Screens().handle_message(kLeftUp, 0, 0);
    };

    // The step's input comes before the lesson's screen.
    EXPECT_FALSE(Game().is_paused());
    click();
    EXPECT_EQ(probe.presses, 1);
    Step();
    gui::EmptyScreen* screen = LessonScreen();
    ASSERT_NE(screen, nullptr);
    const int moment_steps = static_cast<int>((500 + Screens().time_ms() - 1) / Screens().time_ms());
    for (int i = 0; i < moment_steps; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(screen->takes_input());
        EXPECT_FALSE(Game().is_paused());
        click();
        EXPECT_EQ(probe.presses, 2 + i);
        Step();
    }
    ASSERT_EQ(LessonScreen(), screen);
    EXPECT_TRUE(screen->takes_input());
    EXPECT_TRUE(Game().is_paused());

    // Now a click is the lesson's.
    click();
    EXPECT_EQ(probe.presses, 1 + moment_steps);
    probe.detach();
}

// A screen pushed while the lesson's screen is in its first moment (what a click passed on to the
// level opened, or anything else) takes the lesson's place, also while the lesson's screen is only
// asked for: the lesson ends unread, nothing that closing its bubble does happens, and its bubble
// and the level's pause are given back. The screen pushed lies right over the level, so that what
// pops it and the level's screen finds them in their places.
TEST_F(TutorTest, AScreenPushedInTheLessonsFirstMomentTakesItsPlace)
{
    Configure("tutor/@teach_time_interval_min", "1");
    Show();
    for (const bool queued : {true, false}) {
        SCOPED_TRACE(queued ? "asked for" : "up");
        // A lesson of its own each time: one the player was shown before waits in a new tutor.
        const auto lesson = Lesson(queued ? 0 : 1, true);
        gui::Tutor tutor(Controller(), Desktop(), {lesson});
        tutor.update();
        ASSERT_TRUE(tutor.shown());
        ASSERT_EQ(lesson->shown_tooltips().size(), 1u);
        const std::shared_ptr<gui::TutorTooltip> bubble = lesson->shown_tooltips().front();
        int closed = 0;
        bubble->set_on_close([&closed] { ++closed; });
        if (!queued) {
            Step();
            ASSERT_NE(LessonScreen(), nullptr);
        }
        auto dialog = std::make_shared<gui::BasicScreen>(&Screens(), "menu/mini_game");
        Controller().push_modal_screen(dialog);
        Step();
        ASSERT_EQ(Screens().top(), dialog.get());
        const auto& stack = Screens().stack();
        ASSERT_GE(stack.size(), 2u);
        EXPECT_EQ(stack[stack.size() - 2], m_screen.get());
        EXPECT_FALSE(tutor.shown());
        EXPECT_FALSE(Game().is_paused());
        EXPECT_FALSE(bubble->is_visible());
        EXPECT_FALSE(lesson->tooltip_visible());
        EXPECT_EQ(closed, 0);

        // The dialog goes: the lesson, unread and still ready, comes again after the interval.
        Screens().pop_screen();
        Step();
        ASSERT_EQ(Screens().top(), m_screen.get());
        Game().update(1.0f);
        tutor.update();
        EXPECT_TRUE(tutor.shown());
        Step();
        StepUntilTheLessonTakesInput();
        CloseLesson();
    }
}

// A bubble that comes up under the pointer as the player clicks takes no press in its first half second
// on top: the press, meant for what was there before, neither closes it unread nor starts a click
// that a release after that moment would end on its OK button. A press after it closes the bubble.
TEST_F(TutorTest, ABubbleTakesNoPressInItsFirstHalfSecond)
{
    struct Case {
        const char* name;
        int steps_before_press;  // steps of the lesson's screen on top before the press
        int steps_before_release;
        bool closes;
    };
    const int hold_steps = static_cast<int>((500 + Screens().time_ms() - 1) / Screens().time_ms());
    ASSERT_GT(hold_steps, 2);
    Show();
    // A lesson of its own each time: one the player was shown before waits in a new tutor.
    std::int32_t next_lesson = 0;
    for (const Case& c : {Case{"at once", 0, 0, false}, Case{"just before the moment ends", hold_steps - 1, 0, false},
                          Case{"pressed before, released after", hold_steps - 1, 3, false},
                          Case{"after the moment", hold_steps, 0, true}}) {
        SCOPED_TRACE(c.name);
        gui::Tutor tutor(Controller(), Desktop(), {Lesson(next_lesson++, true)});
        tutor.update();
        Step();
        gui::TutorTooltip* bubble = ShownTooltip();
        ASSERT_NE(bubble, nullptr);
        const velko::fenwix::ImageTextPushButton& ok = bubble->ok_button();
        const auto at = ok.absolute_position();
        const std::uint32_t point = static_cast<std::uint32_t>(at.x + ok.dimensions().width / 2) |
                                    (static_cast<std::uint32_t>(at.y + ok.dimensions().height / 2) << 16);
        Screens().handle_message(kMove, 0, point);
        for (int i = 0; i < c.steps_before_press; ++i)
            Step();
        Screens().handle_message(kLeftDown, 1, point);
        for (int i = 0; i < c.steps_before_release; ++i)
            Step();
        Screens().handle_message(kLeftUp, 0, point);
        EXPECT_EQ(bubble->is_enabled(), !c.closes);
        Step();
        Step();
        EXPECT_EQ(LessonScreen() == nullptr, c.closes);
        EXPECT_EQ(tutor.shown(), !c.closes);
        if (!c.closes) {
            // The player reads it, then closes it.
            for (int i = 0; i < hold_steps; ++i)
                Step();
            Screens().handle_message(kLeftDown, 1, point);
            Screens().handle_message(kLeftUp, 0, point);
            Step();
            Step();
            EXPECT_EQ(LessonScreen(), nullptr);
        }
        EXPECT_FALSE(Game().is_paused());
    }
}

// A bubble added to a lesson screen that has been up for a while holds presses for its own first half
// second: the screen's moment being over does not make a new bubble close at a click meant for the
// scene as it appears. The bubbles that were there take their press as before.
TEST_F(TutorTest, ABubbleAddedLaterTakesNoPressInItsOwnFirstHalfSecond)
{
    const int hold_steps = static_cast<int>((500 + Screens().time_ms() - 1) / Screens().time_ms());
    ASSERT_GT(hold_steps, 2);
    Show();
    gui::Tutor tutor(Controller(), Desktop(), {Lesson(0, true)});
    tutor.update();
    Step();
    gui::EmptyScreen* screen = LessonScreen();
    ASSERT_NE(screen, nullptr);
    gui::TutorTooltip* first = ShownTooltip();
    ASSERT_NE(first, nullptr);
    for (int i = 0; i < hold_steps; ++i)
        Step();
    ASSERT_FALSE(first->holds_presses());

    const auto late = gui::make_tutor_tooltip(u"late", gui::control_rect(*screen->control()));
    screen->add_control(late);
    // Each OK button apart from the other bubble, so that a press meant for one reaches no other.
    const auto apart = [](const velko::fenwix::Control& button, const velko::fenwix::Control& bubble) {
        const auto b = button.absolute_position();
        const auto o = bubble.absolute_position();
        return b.x + button.dimensions().width <= o.x || o.x + bubble.dimensions().width <= b.x ||
               b.y + button.dimensions().height <= o.y || o.y + bubble.dimensions().height <= b.y;
    };
    if (!apart(late->ok_button(), *first) || !apart(first->ok_button(), *late))
        late->set_position({first->absolute_position().x, first->absolute_position().y + first->dimensions().height + 8});
    ASSERT_TRUE(apart(late->ok_button(), *first));
    ASSERT_TRUE(apart(first->ok_button(), *late));
    const auto centre_of = [](const velko::fenwix::Control& button) {
        const auto at = button.absolute_position();
        return static_cast<std::uint32_t>(at.x + button.dimensions().width / 2) |
               (static_cast<std::uint32_t>(at.y + button.dimensions().height / 2) << 16);
    };
    const auto click = [this](std::uint32_t point) {
        Screens().handle_message(kMove, 0, point);
        Screens().handle_message(kLeftDown, 1, point);
        Screens().handle_message(kLeftUp, 0, point);
    };
    // Added between two steps, it is first shown at the next step's frame, as the screen's own
    // bubbles at the frame of the step it came up in: its half second is counted from the step after.
    click(centre_of(late->ok_button()));
    EXPECT_TRUE(late->is_enabled());
    Step();
    for (int i = 0; i < hold_steps; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(late->holds_presses());
        click(centre_of(late->ok_button()));
        EXPECT_TRUE(late->is_enabled());
        Step();
    }
    EXPECT_FALSE(late->holds_presses());
    click(centre_of(late->ok_button()));
    EXPECT_FALSE(late->is_enabled());

    // The first bubble, long past its own moment, closes at once; then the screen goes.
    ASSERT_TRUE(first->is_enabled());
    click(centre_of(first->ok_button()));
    EXPECT_FALSE(first->is_enabled());
    Step();
    Step();
    EXPECT_EQ(LessonScreen(), nullptr);
    EXPECT_FALSE(tutor.shown());
}

// A lesson that bypasses the tutor's gate (it must show the moment its thing happens) still never
// comes over another screen (a dialog the player is answering), while a screen request waits, nor in
// the middle of a press: it would take the click meant for the dialog or the scene.
TEST_F(TutorTest, NoLessonComesOverAnotherScreenOrMidPressNotEvenOneThatBypassesTheGate)
{
    class Urgent : public RecordingLesson {
    public:
        using RecordingLesson::RecordingLesson;
        bool can_teach() override { return true; }
    };
    Show();
    const auto urgent = std::make_shared<Urgent>(kFirstId, m_asked);
    urgent->ready = true;
    gui::Tutor tutor(Controller(), Desktop(), {urgent});

    auto dialog = std::make_shared<gui::BasicScreen>(&Screens(), "menu/mini_game");
    Controller().push_modal_screen(dialog);
    tutor.update();
    EXPECT_FALSE(tutor.shown()) << "a request waits";
    Step();
    ASSERT_EQ(Screens().top(), dialog.get());
    tutor.update();
    EXPECT_FALSE(tutor.shown()) << "over the dialog";
    Screens().pop_screen();
    Step();
    ASSERT_EQ(Screens().top(), m_screen.get());

    Screens().handle_message(kLeftDown, 1, 0);
    tutor.update();
    EXPECT_FALSE(tutor.shown()) << "mid-press";
    Screens().handle_message(kLeftUp, 0, 0);
    EXPECT_TRUE(m_asked.empty());

    tutor.update();
    EXPECT_TRUE(tutor.shown());
}

// A lesson the player was shown before and has not learnt (the room was left and continued, or
// restarted) waits the remind interval from the tutor's first step, as after its bubble was closed; a
// lesson never shown may come at once.
TEST_F(TutorTest, ALessonShownBeforeDoesNotComeBackAtOnceInANewTutor)
{
    Configure("tutor/@remind_interval", "5");
    Show();
    Player()->count_lesson_shown(kFirstId);
    const auto seen = Lesson(0, true);
    const auto fresh = Lesson(1, false);
    gui::Tutor tutor(Controller(), Desktop(), {seen, fresh});
    EXPECT_TRUE(seen->seen_before());
    EXPECT_FALSE(fresh->seen_before());
    const float start = Game().level_time();
    fresh->ready = true;
    tutor.update();
    ASSERT_TRUE(tutor.shown());
    Step();
    EXPECT_EQ(ShownTexts(), std::vector<std::u16string>{u"lesson 1"});
    StepUntilTheLessonTakesInput();
    CloseLesson();
    fresh->ready = false;

    Configure("tutor/@teach_time_interval_min", "0");
    ASSERT_LT(Game().level_time(), start + 4.9f);
    Game().update(start + 4.9f - Game().level_time());
    tutor.update();
    EXPECT_FALSE(tutor.shown());
    Game().update(0.1f);
    tutor.update();
    ASSERT_TRUE(tutor.shown());
    Step();
    EXPECT_EQ(ShownTexts(), std::vector<std::u16string>{u"lesson 0"});
}

TEST_F(TutorTest, AnOpenCloseUpHoldsTheDesktopsLessonsButNotThoseThatBypassTheGate)
{
    Show();
    const auto recording = Lesson(0, true);
    gui::Tutor tutor(Controller(), Desktop(), {recording});
    const auto bad_clicks = std::make_shared<gui::TutorLesson_BadClicks>();
    const auto ghost = std::make_shared<gui::TutorLesson_Ghost>();
    const auto tip = std::make_shared<gui::TutorLesson_Tip>();
    gui::Tutor desktop_lessons(Controller(), Desktop(), {bad_clicks, ghost, tip});
    EXPECT_TRUE(recording->can_teach());
    EXPECT_TRUE(tip->can_teach());

    auto door = std::make_shared<test_world::TestDynamicObj>("door", "door", "door");
    Game().open_separate_window(door);
    ASSERT_TRUE(Desktop().has_open_dyn_obj());
    EXPECT_TRUE(tutor.can_teach());
    EXPECT_FALSE(recording->can_teach());
    EXPECT_FALSE(tip->can_teach());
    EXPECT_TRUE(bad_clicks->can_teach());
    EXPECT_TRUE(ghost->can_teach());
    tutor.update();
    EXPECT_FALSE(tutor.shown());

    // Nor does the tutor's own gate hold them: another screen covers the level.
    door.reset();
    auto cover = std::make_shared<gui::BasicScreen>(&Screens(), "menu/mini_game");
    Controller().push_modal_screen(cover);
    Step();
    EXPECT_FALSE(tutor.can_teach());
    EXPECT_FALSE(tip->can_teach());
    EXPECT_TRUE(bad_clicks->can_teach());
    EXPECT_TRUE(ghost->can_teach());
}

TEST_F(TutorTest, AScreenTutorTeachesOnceInItsLife)
{
    auto room = std::make_shared<gui::BasicScreen>(&Screens(), "menu/mini_game");
    Controller().push_screen(room);
    Step();
    const auto lesson = Lesson(0, true);
    gui::Tutor tutor(Controller(), *room, {lesson});
    EXPECT_EQ(&tutor.control(), room->control());
    tutor.update();
    Step();
    EXPECT_EQ(ShownTexts(), std::vector<std::u16string>{u"lesson 0"});
    CloseLesson();
    EXPECT_EQ(tutor.last_lesson_time(), 0.0f);
    // Its clock stands at 0: the interval never passes again.
    for (int i = 0; i < 50; ++i) {
        tutor.update();
        Step();
    }
    EXPECT_EQ(LessonScreen(), nullptr);
    EXPECT_EQ(Player()->lesson_shown_count(kFirstId), 1);
}

TEST_F(TutorTest, WithoutAPlayerTheLessonsTeachAndRecordNothing)
{
    Show();
    Session().log_out();
    const auto lesson = Lesson(0, true);
    gui::Tutor tutor(Controller(), Desktop(), {lesson});
    EXPECT_NE(log_text().find("no player is logged in"), std::string::npos);
    EXPECT_TRUE(lesson->untaught());
    tutor.update();
    EXPECT_TRUE(tutor.shown());
    lesson->mark_taught();
    EXPECT_FALSE(lesson->untaught());
}

TEST_F(TutorTest, AMiniGameTutorRunsOnTheGamesClockAndPausesIt)
{
    Configure("tutor/@teach_time_interval_min", "1");
    const auto owner = ShowMiniGame("gears");
    const auto lesson = Lesson(0, true);
    gui::Tutor tutor(Controller(), *owner, {lesson});
    EXPECT_EQ(tutor.mini_game_kind(), "gears");
    EXPECT_EQ(&tutor.control(), owner->screen()->control());
    owner->game().update(0.75f);
    EXPECT_EQ(tutor.time(), 0.75f);

    tutor.update();
    EXPECT_FALSE(owner->game().is_paused());
    Step();
    ASSERT_NE(LessonScreen(), nullptr);
    StepUntilTheLessonTakesInput();
    EXPECT_TRUE(owner->game().is_paused());
    CloseLesson();
    EXPECT_FALSE(owner->game().is_paused());
    EXPECT_EQ(tutor.last_lesson_time(), 0.75f);

    // The interval runs on the game's clock, which stands still while it is paused.
    owner->game().pause();
    owner->game().update(5.0f);
    tutor.update();
    EXPECT_FALSE(tutor.shown());
    owner->game().resume();
    owner->game().update(1.0f);
    tutor.update();
    EXPECT_TRUE(tutor.shown());
}

} } // namespace
