// The lessons of a mini-game host's tutor and of the trophy room's, with a host double over a game
// that only counts its time: each hosted kind shows only its own lesson; a gears or pipe event
// postpones every kind by the remind interval of the game's time; completing the game teaches the
// hosted kind's lesson even unseen; the moving-pipes test waits for its event; the trophy room
// teaches once.
#include "gamescreen/TutorLessons.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TutorWorld.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/Session.h"
#include "logic/game/GameAction.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = tutor_world::gui;
namespace logic = game_world::logic;

class TutorMiniGameLessonsTest : public tutor_world::TutorWorld {
protected:
    TutorMiniGameLessonsTest() { m_new_players = true; }

    void Send(std::int32_t type) { Session().packet_sender().send(logic::GameAction(type)); }
    // The ids of the lessons of the tutor that have bubbles up.
    static std::vector<std::int32_t> Showing(const gui::Tutor& tutor)
    {
        std::vector<std::int32_t> ids;
        for (const auto& lesson : tutor.lessons())
            if (lesson->tooltip_visible())
                ids.push_back(lesson->id());
        return ids;
    }
};

TEST_F(TutorMiniGameLessonsTest, EachKindShowsOnlyItsOwnLesson)
{
    const struct {
        const char* kind;
        std::vector<std::int32_t> shown;
    } cases[] = {
        {"gears", {6}}, {"wobblix", {7}}, {"puzzle", {8}}, {"pipe", {9}},
        // Before its first event the moving-pipes game has nothing to teach; others never do.
        {"pipe_move", {}}, {"walk", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const auto owner = ShowMiniGame(c.kind);
        gui::Tutor tutor(Controller(), *owner);
        tutor.update();
        EXPECT_EQ(Showing(tutor), c.shown);
        if (!c.shown.empty()) {
            Step();
            EXPECT_EQ(ShownTooltip()->text(), Widened(std::string("menu/tutor/") + c.kind));
            StepUntilTheLessonTakesInput();
            EXPECT_EQ(owner->game().is_paused(), true);
            CloseLesson();
        }
        Screens().pop_screen();
        Step();
    }
}

TEST_F(TutorMiniGameLessonsTest, AGearsOrPipeEventPostponesEveryKind)
{
    const auto owner = ShowMiniGame("puzzle");
    gui::Tutor tutor(Controller(), *owner);
    owner->game().update(4.0f);
    for (const std::int32_t event : {logic::action_gears_event, logic::action_pipes_event}) {
        SCOPED_TRACE(event);
        Send(event);
        for (std::int32_t id = 6; id <= 9; ++id)
            EXPECT_EQ(LessonOf<gui::TutorLesson_MiniGame>(tutor, id)->next_time(), owner->game().time() + 3.0f) << id;
        tutor.update();
        EXPECT_FALSE(tutor.shown());
        // The game's time stands still while it is paused.
        owner->game().pause();
        owner->game().update(5.0f);
        owner->game().resume();
        owner->game().update(2.9f);
        tutor.update();
        EXPECT_FALSE(tutor.shown());
    }
    owner->game().update(0.2f);
    tutor.update();
    EXPECT_EQ(Showing(tutor), std::vector<std::int32_t>{8});
}

TEST_F(TutorMiniGameLessonsTest, TheTeachingEventsTeachTheHostedKindEvenUnseen)
{
    const struct {
        const char* kind;
        std::int32_t event;
        std::vector<std::uint32_t> taught;
    } cases[] = {
        {"wobblix", logic::action_mini_game_complete, {7}},
        {"puzzle", logic::action_puzzle_event, {8}},
        {"wobblix", logic::action_sliding_rows_event, {7}},
        // The events that only postpone teach nothing.
        {"gears", logic::action_gears_event, {}},
        {"pipe", logic::action_pipes_event, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.event));
        LogIn(std::string("player of ") + c.kind + std::to_string(c.event));
        const auto owner = ShowMiniGame(c.kind);
        gui::Tutor tutor(Controller(), *owner);
        Send(c.event);
        std::vector<std::uint32_t> taught;
        for (std::uint32_t id = 6; id <= 9; ++id)
            if (Player()->lesson_done(id))
                taught.push_back(id);
        EXPECT_EQ(taught, c.taught);
        tutor.update();
        if (!c.taught.empty()) {
            EXPECT_FALSE(tutor.shown());
            EXPECT_EQ(Player()->lesson_shown_count(c.taught.front()), 0);
        }
        Screens().pop_screen();
        Step();
    }
}

TEST_F(TutorMiniGameLessonsTest, ThePipeTestWaitsForTheMovingPipesEvent)
{
    const auto owner = ShowMiniGame("pipe_move");
    gui::Tutor tutor(Controller(), *owner);
    owner->game().update(30.0f);
    tutor.update();
    EXPECT_FALSE(tutor.shown());
    Send(logic::action_moving_pipes_event);
    tutor.update();
    EXPECT_EQ(Showing(tutor), std::vector<std::int32_t>{24});
    Step();
    EXPECT_EQ(ShownTooltip()->text(), Widened("menu/tutor/TutorLesson_PipeTest"));
    EXPECT_FALSE(Player()->lesson_done(24));
    CloseLesson();
    EXPECT_TRUE(Player()->lesson_done(24));
}

TEST_F(TutorMiniGameLessonsTest, TheTrophyRoomTeachesOnce)
{
    auto room = std::make_shared<gui::BasicScreen>(&Screens(), "menu/mini_game");
    Controller().push_screen(room);
    Step();
    gui::Tutor tutor(Controller(), *room);
    ASSERT_EQ(tutor.lessons().size(), 1u);
    tutor.update();
    Step();
    EXPECT_EQ(ShownTooltip()->text(), Widened("menu/tutor/TutorLesson_TrophyRoom"));
    CloseLesson();
    EXPECT_TRUE(Player()->lesson_done(22));

    // A later visit: taught, it never shows again.
    gui::Tutor later(Controller(), *room);
    later.update();
    EXPECT_FALSE(later.shown());
    EXPECT_EQ(Player()->lesson_shown_count(22), 1);
}

} } // namespace
