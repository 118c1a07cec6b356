// The game desktop's answers to game actions on a headless level: subscribers first, then the
// desktop's own reaction; take sounds and the tip charge; score and cursor-hide fouls; the state
// sounds of dynamic objects; bad clicks; the bonus task's score; the confirmation dialog; the
// lose-life notice; a level without a player; and the tip's scroll towards objects outside the view.
#include "gamescreen/GameDesktop.h"
#include "gamescreen/ObjRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GameWorld.h"
#include "campaign/CampaignProgress.h"
#include "campaign/GameStatistics.h"
#include "logic/catalogue/DynamicObjData.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/game/GameAction.h"
#include "logic/game/Mission.h"
#include "logic/hit/Shape.h"
#include "logic/level/ObjPlacement.h"
#include "platform/CrtRandom.h"
#include "logic/GameTestWorld.h"
#include "platform/Window.h"
#include "shell/CursorManager.h"
#include "shell/Dialogs.h"
#include "shell/MiniGameScreenCreator.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = game_world::gui;
namespace core = game_world::core;
namespace logic = game_world::logic;
using velko::math::Vector2;

// The common skin with another fouls node.
std::string FoulsSkin(const std::string& fouls)
{
    // Copies the common skin and swaps its standard fouls node (cursor_hide, value 3) for the
    // given one. The skin must contain that exact node: otherwise find returns npos and
    // std::string::replace throws std::out_of_range.
    std::string skin = game_world::common_skin_xml;
    const std::string standard = R"(<fouls type="cursor_hide" value="3"/>)";
    return skin.replace(skin.find(standard), standard.size(), fouls);
}

// A shape of a fixed box.
class BoxShape : public logic::Shape {
public:
    // Ready at once, with the same box for bounds and visible box, and containing no point. Only
    // its horizontal extent matters to the tip-scroll cases that use it.
    explicit BoxShape(logic::BoxF box) : m_box(box) {}
    bool is_ready() const override { return true; }
    logic::BoxF bounds() const override { return m_box; }
    logic::BoxF visible_box() const override { return m_box; }
    bool contains(Vector2) const override { return false; }
    Vector2 map_point(Vector2) const override { return {}; }
    void release() override {}

private:
    logic::BoxF m_box;
};

// An object of the scene with a box for its shape.
class BoxObj : public test_world::TestObj {
public:
    // Every box spans rows 100 to 200, so the tip cases differ only in how far left and right each
    // object reaches.
    BoxObj(float left, float right) : TestObj("box", "box")
    {
        m_shape = std::make_shared<BoxShape>(logic::BoxF{left, 100.0f, right, 200.0f});
    }
};

class GameActionsTest : public game_world::GameWorld {
protected:
    // Hands the action straight to the desktop's on_game_action. Actions that carry nothing are
    // sent with empty data.
    void Send(std::int32_t type, std::shared_ptr<logic::GameActionData> data = {})
    {
        Desktop().on_game_action(std::make_shared<logic::GameAction>(type, std::move(data)));
    }
    // Sound file names recorded by m_sounds. Tests clear m_sounds->names just before the step they
    // check, so this holds only that step's sounds.
    std::vector<std::string> Played() const { return m_sounds->file_names(); }
    // Subscribes to the session's packet sender for the test's length.
    void Subscribe(std::int32_t type, logic::GameActionHandler handler)
    {
        // The client is bound to the session's sender on the first subscription only; later
        // subscriptions reuse the connection.
        if (!m_client.connected())
            m_client.set_sender(&Session().packet_sender());
        m_client.subscribe(type, std::move(handler));
    }
    core::CampaignProgressBase& Progress() { return *Player()->progress(); }
    // The current level's score, set directly.
    void SetLevelScore(std::int32_t score)
    {
        // The current level id is set first, so the score the desktop reads and changes is this
        // record's, and Progress().score(0) reports it.
        Progress().set_level_id_curr(velko::PooledString("0;0"));
        Progress().level_record(velko::PooledString("0;0")).level_score = score;
    }
    void AddPresentation(const std::string& name, float tip_progress)
    {
        // Files a presentation with only its tip charge set. Taking an object of this presentation
        // is expected to add tip_progress to the game's tip.
        auto presentation = std::make_shared<logic::PresentationData>();
        presentation->tip_progress = tip_progress;
        Game().objs_data_manager().contents().presentations[name] = presentation;
    }
    // The platform's cursor display counter. The cursor-hide test compares it before and after,
    // expecting one hide for any number of overlapping fouls and one show at the end.
    static int CursorCounter() { return platform::cursor_display_count(); }

    void TearDown() override
    {
        // Unsubscribing comes before the base teardown because the handlers capture the test's
        // locals by reference.
        m_client.unsubscribe_all();
        GameWorld::TearDown();
    }

    logic::GamePacketClient m_client;
};

TEST_F(GameActionsTest, SubscribersRunBeforeTheDesktopsOwnReaction)
{
    // Show() comes first in every test here, so the desktop and its session exist before actions
    // are sent.
    Show();
    std::vector<std::string> log;
    // Sounds are written into the same log as the subscribers, so the log shows the order of
    // subscriber and desktop reactions.
    m_sounds->log = &log;
    Subscribe(logic::action_take_obj, [&](const logic::GameAction&) { log.push_back("subscriber of 9"); });
    Subscribe(logic::action_bad_click, [&](const logic::GameAction& action) {
        log.push_back("subscriber of 23");
        // The subscriber clears count. The later check that count is true again shows that the
        // desktop's own reaction ran after it.
        action.data<logic::GameActionData_BadClick>()->count = false;
    });
    Subscribe(logic::action_get_packet_sender, [&](const logic::GameAction& action) {
        const bool empty = action.data<logic::GameActionData_GamePacketSender>()->game_packet_sender == nullptr;
        // At subscriber time the sender is expected to be empty; the desktop fills it in
        // afterwards.
        log.push_back(std::string("subscriber of 32, sender ") + (empty ? "empty" : "set"));
    });

    test_world::TestObj apple("apple", "apple");
    Send(logic::action_take_obj, std::make_shared<logic::GameActionTakeObj>(&apple, false));
    const auto bad_click = std::make_shared<logic::GameActionData_BadClick>();
    Send(logic::action_bad_click, bad_click);
    const auto ask = std::make_shared<logic::GameActionData_GamePacketSender>();
    Send(logic::action_get_packet_sender, ask);

    EXPECT_EQ(log, (std::vector<std::string>{"subscriber of 9", "sound take_obj", "subscriber of 23",
                                             "sound bad_click", "subscriber of 32, sender empty"}));
    // The desktop's answers came last.
    EXPECT_TRUE(bad_click->count);
    EXPECT_EQ(ask->game_packet_sender, &Session().packet_sender());
    // Detached before the local log goes out of scope, so later sounds write nowhere.
    m_sounds->log = nullptr;
}

TEST_F(GameActionsTest, ActionsWithoutAReactionAreOnlyRepublished)
{
    Show();
    for (const std::int32_t type : {logic::action_before_take_obj, logic::action_ghost_appeared,
                                    logic::action_trophy_appearing, logic::action_trophy_placed,
                                    logic::action_moving_pipes_event}) {
        SCOPED_TRACE(type);
        int heard = 0;
        // Subscribed anew for each type and unsubscribed at the end of the iteration, because the
        // handler refers to this iteration's counter.
        Subscribe(type, [&](const logic::GameAction&) { ++heard; });
        m_sounds->names.clear();
        Send(type);
        // The step lets any screen change take effect; the top screen must still be the level's.
        Step();
        EXPECT_EQ(heard, 1);
        EXPECT_TRUE(Played().empty());
        EXPECT_EQ(Screens().top(), m_screen.get());
        m_client.unsubscribe_all();
    }
}

TEST_F(GameActionsTest, ATakenObjectSoundsAndChargesTheTip)
{
    Show();
    // The apple presentation charges a quarter of the tip.
    AddPresentation("apple", 0.25f);
    struct Case {
        const char* what;
        std::string presentation;
        bool to_inventory;
        const char* sound;
        float tip_progress;  // after the take, from 0
        bool logged;
    };
    const Case cases[] = {
        {"a task object", "apple", false, "take_obj", 0.25f, false},
        {"an item", "apple", true, "take_obj_to_inventory", 0.25f, false},
        {"an object whose presentation is not filed", "pear", false, "take_obj", 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Resets the tip to 0 by adding its negation.
        Game().add_tip_progress(-Game().tip_progress());
        m_sounds->names.clear();
        // The mark limits expectations() to what this case logs.
        const std::size_t mark = log_mark();
        test_world::TestObj obj("fruit", c.presentation);
        Send(logic::action_take_obj, std::make_shared<logic::GameActionTakeObj>(&obj, c.to_inventory));
        EXPECT_EQ(Played(), std::vector<std::string>{c.sound});
        EXPECT_FLOAT_EQ(Game().tip_progress(), c.tip_progress);
        // Only the unfiled "pear" presentation is expected to trip the presentation check. That
        // take still sounds but charges nothing.
        const bool logged =
            expectations(mark).find(
                "EXPECT: game.objs_data_manager().presentation_exists(data.obj->presentation_curr_name())") !=
            std::string::npos;
        EXPECT_EQ(logged, c.logged);
    }
    // The charge is clamped at a full tip.
    Game().add_tip_progress(0.9f);
    // The last case left the tip at 0, so this take would go from 0.9 to 0.9 + 0.25 = 1.15. The
    // check expects it held at 1.0.
    test_world::TestObj obj("fruit", "apple");
    Send(logic::action_take_obj, std::make_shared<logic::GameActionTakeObj>(&obj, false));
    EXPECT_EQ(Game().tip_progress(), 1.0f);
}

TEST_F(GameActionsTest, TheStateSoundIsThatOfTheStateJustLeft)
{
    Show();
    struct Case {
        const char* what;
        std::string sound;
        std::vector<std::string> played;  // over four steps from the first state
    };
    // Four steps from state 0 pass through 1, 2, 3 and back to 0. The sound is suffixed with the
    // state just left, so a door plays door_0 to door_3 in order.
    const Case cases[] = {
        {"a door", "door", {"door_0", "door_1", "door_2", "door_3"}},
        {"no state sound", "", {}},
        {"a name leaving the data folder", "../../door", {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A distinct name for each case, so the catalogue entries of earlier cases are not
        // overwritten.
        const std::string name = "cupboard" + std::to_string(n++);
        auto data = std::make_shared<logic::DynamicObjData>();
        data->change_state_sound = c.sound;
        Game().objs_data_manager().contents().objs[name] = data;
        auto obj = std::make_shared<test_world::TestDynamicObj>(name, name, "cupboard");
        // Four default states; only their count matters to the cycle.
        obj->set_states(std::vector<logic::DynObjState>(4));
        Game().append_obj(obj);
        m_sounds->names.clear();
        for (int i = 0; i < 4; ++i)
            obj->next_state();
        EXPECT_EQ(obj->status().index, 0);
        EXPECT_EQ(Played(), c.played);
    }
    // Only the name that would leave the data folder was logged.
    EXPECT_NE(log_text().find("\"../../door\""), std::string::npos);
}

TEST_F(GameActionsTest, OtherSoundsOfTheLevel)
{
    Show();
    struct Case {
        std::int32_t type;
        std::shared_ptr<logic::GameActionData> data;
        const char* sound;
    };
    // Each of these actions is expected to play exactly one sound and nothing else.
    const Case cases[] = {
        {logic::action_light_source_change, std::make_shared<logic::GameActionLightSourceChange>(),
         "light_source_changed"},
        {logic::action_compound_obj_changed, std::make_shared<logic::GameActionCompoundObjChanged>(),
         "compound_obj_changed"},
        {logic::action_bonus_task_complete, std::make_shared<logic::GameActionData_BonusTaskComplete>(0), "success"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sound);
        m_sounds->names.clear();
        Send(c.type, c.data);
        EXPECT_EQ(Played(), std::vector<std::string>{c.sound});
    }
}

TEST_F(GameActionsTest, TheBonusTaskAddsItsScoreToTheLevel)
{
    Show();
    // The level starts at 100, so the bonus of 40 should leave 140.
    SetLevelScore(100);
    Send(logic::action_bonus_task_complete, std::make_shared<logic::GameActionData_BonusTaskComplete>(40));
    EXPECT_EQ(Progress().score(0), 140);
}

TEST_F(GameActionsTest, PlayStatisticsCountTheTimeSinceTheLastDrawnFrame)
{
    Show();
    core::GameStatistics& statistics = Player()->mode_statistics(Player()->game_mode());
    // With the base at 0, storing play time should add exactly the last drawn frame's time.
    // Afterwards both the base and the draw time move to the current level time.
    statistics.set_time_base(0.0f);
    const float total = statistics.time_row().value;
    Game().update(2.0f);
    const float drawn = Desktop().last_draw_time();
    Send(logic::action_store_play_time);
    EXPECT_FLOAT_EQ(statistics.time_row().value - total, drawn);
    EXPECT_EQ(statistics.time_base(), Game().level_time());
    EXPECT_EQ(Desktop().last_draw_time(), Game().level_time());
}

TEST_F(GameActionsTest, AClickCountsAsBadAndResetsTheErrorUnlessGhostsPunish)
{
    Show();
    const auto click = std::make_shared<logic::GameActionData_BadClick>();
    // Both flags start false, so the checks below see what the desktop sets.
    click->count = false;
    click->reset = false;
    Send(logic::action_bad_click, click);
    EXPECT_TRUE(click->count);
    // Fouls hide the cursor here.
    EXPECT_TRUE(click->reset);
}

TEST_F(GameActionsTest, TheConfirmationDialogAnswersWithAction31)
{
    Show();
    std::vector<bool> answers;
    Subscribe(logic::action_confirm_take_answer, [&](const logic::GameAction& action) {
        answers.push_back(action.data<logic::GameActionData_Bool>()->value);
    });
    Send(logic::action_confirm_take_request);
    Step();
    // The confirmation request pushes its dialog after a step. The dialog's context must be the
    // level's game.
    auto* dialog = dynamic_cast<gui::ConfirmTakeObjScreen*>(Screens().top());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->context(), &Game());
    dialog->on_forward();
    // After confirming, the step pops the dialog. The single answer sent with action 31 is true.
    Step();
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(Screens().top(), m_screen.get());
}

TEST_F(GameActionsTest, ConfirmingTheLoseLifeNoticeClosesItAndPlayGoesOn)
{
    Show();
    Send(logic::action_lose_life_pending);
    Step();
    auto* notice = dynamic_cast<gui::LoseLifeScreen*>(Screens().top());
    ASSERT_NE(notice, nullptr);
    // Confirming must not throw. The level screen returns to the top, and later steps advance the
    // level time again.
    EXPECT_NO_THROW(notice->on_forward());
    Step();
    EXPECT_EQ(Screens().top(), m_screen.get());
    const float time = Game().level_time();
    Step();
    EXPECT_GT(Game().level_time(), time);
}

TEST_F(GameActionsTest, TheReservedActionRaises)
{
    Show();
    // The reserved action type is expected to raise an exception rather than be ignored.
    EXPECT_THROW(Send(logic::action_reserved), std::exception);
}

TEST_F(GameActionsTest, WithoutAPlayerScoresAndStatisticsAreSkippedButSoundsPlay)
{
    Show();
    // After logging out there is no player. Score and statistics reactions then log a failed
    // player expectation instead of writing, while sounds still play and the draw time still
    // moves.
    Session().log_out();
    const std::size_t mark = log_mark();
    m_sounds->names.clear();
    Send(logic::action_bonus_task_complete, std::make_shared<logic::GameActionData_BonusTaskComplete>(40));
    Send(logic::action_store_play_time);
    Send(logic::action_foul);
    EXPECT_EQ(Played(), (std::vector<std::string>{"success", "foul"}));
    EXPECT_NE(expectations(mark).find("EXPECT: player"), std::string::npos);
    EXPECT_EQ(Desktop().last_draw_time(), Game().level_time());
}

TEST_F(GameActionsTest, ATipScrollsTowardsTheFartherSideOutsideTheView)
{
    Show();
    struct Case {
        const char* what;
        std::vector<std::pair<float, float>> boxes;  // left, right
        bool scrolls;
        float rest;
    };
    // The expected rests fit a view whose right edge is 1024, which is what b = 76 implies for a
    // box starting at 1100. When the right box is farther (a = 50 against b = 76), the rest is its
    // right edge 1200 minus 1024, giving 176. Equal distances of 76 each give no scroll.
    const Case cases[] = {
        {"everything inside", {{10.0f, 100.0f}, {900.0f, 1000.0f}}, false, 0.0f},
        // a = 100 beyond the left edge, b = 76 beyond the right: the left object's left edge.
        {"both sides, the left one farther", {{-300.0f, -100.0f}, {1100.0f, 1200.0f}}, true, -300.0f},
        {"both sides, the right one farther", {{-100.0f, -50.0f}, {1100.0f, 1200.0f}}, true, 176.0f},
        {"only the right side", {{500.0f, 600.0f}, {1100.0f, 1200.0f}}, true, 176.0f},
        {"equally far both ways", {{-176.0f, -76.0f}, {1100.0f, 1200.0f}}, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::shared_ptr<BoxObj>> objs;
        std::vector<logic::MaterialObj*> shown;
        for (const auto& [left, right] : c.boxes) {
            objs.push_back(std::make_shared<BoxObj>(left, right));
            shown.push_back(objs.back().get());
        }
        // Scrolls back to 0 and steps until the auto-scroll ends, so each case starts from the
        // same view.
        Desktop().start_auto_scroll(0.0f);
        while (Desktop().auto_scroll())
            Step();
        m_sounds->names.clear();
        Desktop().show_tip(shown);
        EXPECT_EQ(Desktop().auto_scroll(), c.scrolls);
        if (c.scrolls) {
            EXPECT_EQ(Desktop().auto_scroll_rest(), c.rest);
        }
        // The tip sound plays whether or not the view scrolls.
        EXPECT_EQ(Played(), std::vector<std::string>{"tip"});
    }
    m_sounds->names.clear();
    // An empty tip plays nothing and starts no scroll.
    Desktop().show_tip({});
    EXPECT_TRUE(Played().empty());
    EXPECT_FALSE(Desktop().auto_scroll());
}

TEST_F(GameActionsTest, ATipFlashesEveryObjectRendererOfEachObject)
{
    Show();
    AddPresentation("apple", 0.0f);
    auto apple = std::make_shared<test_world::TestObj>("apple", "apple");
    auto pear = std::make_shared<test_world::TestObj>("pear", "apple");
    auto plum = std::make_shared<test_world::TestObj>("plum", "apple");
    for (const auto& obj : {apple, pear, plum}) {
        obj->set_position(logic::Position(0, 0, {100.0f, 100.0f}, 0, true));
        Game().append_obj(obj);
    }
    // The apple is shown twice.
    Desktop().create_obj_renderer(apple);
    Desktop().show_tip({apple.get(), pear.get()});
    int flashing = 0;
    for (const auto& renderer : Desktop().renderers()) {
        const auto shown = std::dynamic_pointer_cast<gui::ObjRenderer>(renderer);
        ASSERT_NE(shown, nullptr);
        // Every renderer here is an object renderer. Each renderer of a tipped object should have
        // three flashes left; the plum's renderer should have none.
        const bool tipped = shown->get_obj().lock() != plum;
        EXPECT_EQ(shown->tips_left(), tipped ? 3u : 0u);
        flashing += tipped;
    }
    EXPECT_EQ(flashing, 3);
}

TEST_F(GameActionsTest, ATipOnAnObjectHiddenInAnotherPointsAtThatOne)
{
    Show();
    AddPresentation("apple", 0.0f);
    AddPresentation("cabinet", 0.0f);
    // A cabinet, shut, holding an apple that is hidden until it opens; a plum in the open.
    auto cabinet = std::make_shared<test_world::TestDynamicObj>("cabinet", "cabinet", "cabinet");
    logic::DynObjState shut;
    shut.position = logic::Position(0, 0, {100.0f, 100.0f}, 0, true);
    logic::DynObjState open = shut;
    open.position.set_level(1);
    cabinet->set_states({shut, open});
    Game().append_obj(cabinet);
    auto apple = std::make_shared<test_world::TestObj>("apple", "apple");
    logic::Position hidden(0, 0, {100.0f, 100.0f}, 2, false);
    logic::Position shown = hidden;
    shown.set_visible(true);
    apple->set_position(hidden);
    // The apple follows the cabinet's state: hidden while shut, visible once open.
    apple->set_owner(cabinet, {hidden, shown});
    Game().append_obj(apple);
    auto plum = std::make_shared<test_world::TestObj>("plum", "apple");
    plum->set_position(logic::Position(0, 0, {300.0f, 100.0f}, 3, true));
    Game().append_obj(plum);

    // Returns the flashes left on the first renderer of the object, and fails the test if no
    // renderer shows it.
    const auto tips_of = [this](const logic::Obj* obj) {
        for (const auto& renderer : Desktop().renderers())
            if (const auto drawn = std::dynamic_pointer_cast<gui::ObjRenderer>(renderer);
                drawn && drawn->get_obj().lock().get() == obj)
                return drawn->tips_left();
        ADD_FAILURE() << "no renderer";
        return 0u;
    };
    // Hidden, the apple cannot flash: the cabinet holding it does.
    Desktop().show_tip({apple.get()});
    EXPECT_EQ(tips_of(apple.get()), 0u);
    EXPECT_EQ(tips_of(cabinet.get()), 3u);
    EXPECT_EQ(tips_of(plum.get()), 0u);
}

// ---- Score prizes ---------------------------------------------------------------------------------

class ScorePrizesTest : public GameActionsTest {
protected:
    // The second group is written the other way round; the campaign keeps its minimum first.
    ScorePrizesTest() { m_campaign_attributes = R"( score_group_0="10;10" score_group_1="20;10" score_group_2="0;0")"; }

    // An object of the level, with its renderer, in the score group.
    std::shared_ptr<test_world::TestObj> AddObj(std::int32_t group)
    {
        // The placement index selects the campaign's score group, so negative or out-of-range
        // indices can be tried directly.
        auto obj = std::make_shared<test_world::TestObj>("apple", "apple");
        logic::ObjPlacement placement;
        placement.index = group;
        obj->set_placement(placement);
        Game().append_obj(obj);
        return obj;
    }
};

TEST_F(ScorePrizesTest, APrizeIsDrawnFromTheObjectsScoreGroupAndOfferedToTheSubscribers)
{
    Show();
    AddPresentation("apple", 0.0f);
    std::vector<std::int32_t> offered;
    Subscribe(logic::action_take_obj_score_prize, [&](const logic::GameAction& action) {
        const auto prize = action.data<logic::GameActionData_TakeObjScorePrize>();
        EXPECT_TRUE(prize->flag);
        offered.push_back(prize->prize);
    });
    const auto take = [&](logic::MaterialObj& obj) {
        Send(logic::action_take_obj, std::make_shared<logic::GameActionTakeObj>(&obj, false));
    };
    struct Case {
        const char* what;
        std::int32_t group;
        bool draws;
        std::int32_t prize;  // 0: none offered
    };
    const Case cases[] = {
        {"a group of one value", 0, false, 10},
        {"a range, its maximum never drawn", 1, true, -1},
        {"a group of no prize", 2, false, 0},
        {"an index past the groups", 3, false, 0},
        {"a negative index", -1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto obj = AddObj(c.group);
        // The generator is seeded, one value is drawn, and it is reseeded. A desktop draw then
        // gets the same value, and afterwards crt_rand() equals that value again only if the
        // desktop drew nothing.
        platform::crt_srand(17);
        const int draw = platform::crt_rand();
        platform::crt_srand(17);
        offered.clear();
        m_sounds->names.clear();
        take(*obj);
        // For the ranged group the expected prize is 10 + draw % 10. For example, a draw of 12345
        // gives 15.
        const std::int32_t prize = c.prize < 0 ? 10 + draw % 10 : c.prize;
        EXPECT_EQ(offered, prize > 0 ? std::vector<std::int32_t>{prize} : std::vector<std::int32_t>{});
        // The generator moved only for a range.
        EXPECT_EQ(platform::crt_rand() == draw, !c.draws);
        EXPECT_EQ(Played(), std::vector<std::string>{"take_obj"});
    }

    // Many draws of the range stay within 10..19 and reach both ends.
    const auto ranged = AddObj(1);
    offered.clear();
    // Four hundred takes of the ranged object, each expected to offer one prize.
    for (int i = 0; i < 400; ++i)
        take(*ranged);
    ASSERT_EQ(offered.size(), 400u);
    EXPECT_EQ(*std::min_element(offered.begin(), offered.end()), 10);
    EXPECT_EQ(*std::max_element(offered.begin(), offered.end()), 19);

    // An object that no renderer shows gets no prize; its sound plays all the same.
    test_world::TestObj unseen("apple", "apple");
    offered.clear();
    m_sounds->names.clear();
    // This object was never appended to the game, so no renderer shows it.
    take(unseen);
    EXPECT_TRUE(offered.empty());
    EXPECT_EQ(Played(), std::vector<std::string>{"take_obj"});
}

// ---- Fouls ----------------------------------------------------------------------------------------

class ScoreFoulsTest : public GameActionsTest {
protected:
    // Each foul should take 50 points from the level's score.
    ScoreFoulsTest() { m_common_skin = FoulsSkin(R"(<fouls type="score" value="50"/>)"); }
};

TEST_F(ScoreFoulsTest, AFoulTakesTheSkinsValueButNoMoreThanTheLevelHas)
{
    Show();
    struct Case {
        std::int32_t score;
        std::int32_t left;
        logic::Mission::State mission;
    };
    // The failing case last: the mission stays failed.
    for (const Case& c : {Case{80, 30, logic::Mission::state_playing}, Case{30, 0, logic::Mission::state_failed}}) {
        SCOPED_TRACE(c.score);
        // A score of 80 loses 50 and leaves 30 with the mission still playing. A score of 30 is
        // held at 0 and the mission fails.
        SetLevelScore(c.score);
        m_sounds->names.clear();
        Send(logic::action_foul);
        EXPECT_EQ(Progress().score(0), c.left);
        EXPECT_EQ(Game().mission()->state(), c.mission);
        EXPECT_EQ(Played(), std::vector<std::string>{"foul"});
    }
}

TEST_F(ScoreFoulsTest, WithoutAPlayerAFoulOnlySounds)
{
    Show();
    Session().log_out();
    m_sounds->names.clear();
    EXPECT_NO_THROW(Send(logic::action_foul));
    EXPECT_EQ(Played(), std::vector<std::string>{"foul"});
    // With no player, a foul neither changes the score nor fails the mission.
    EXPECT_EQ(Game().mission()->state(), logic::Mission::state_playing);
}

class CursorHideFoulsTest : public GameActionsTest {
protected:
    // Each foul hides the cursor for 5 seconds.
    CursorHideFoulsTest() { m_common_skin = FoulsSkin(R"(<fouls type="cursor_hide" value="5"/>)"); }
};

TEST_F(CursorHideFoulsTest, ASecondFoulExtendsTheHidingOfTheFirst)
{
    Show();
    gui::CursorManager& cursors = Screens().cursor_manager();
    ASSERT_TRUE(cursors.is_visible());
    // Two fouls at the same level time should push the end to first + 5 + 5 = first + 10. The
    // counter drops by one only, since the second foul extends the first hide.
    const int counter = CursorCounter();
    const float first = Game().level_time();
    Send(logic::action_foul);
    Send(logic::action_foul);
    EXPECT_FLOAT_EQ(Desktop().cursor_hidden_until(), first + 10.0f);
    EXPECT_FALSE(cursors.is_visible());
    EXPECT_EQ(CursorCounter(), counter - 1);
    EXPECT_EQ(m_sounds->count("foul"), 2);

    // At 9.5 seconds the cursor is still hidden. The further 0.5 reaches the end, and the cursor
    // and counter come back.
    Game().update(9.5f);
    Step();
    EXPECT_FALSE(cursors.is_visible());
    Game().update(0.5f);
    Step();
    EXPECT_TRUE(cursors.is_visible());
    EXPECT_EQ(CursorCounter(), counter);
}

class GhostFoulsTest : public GameActionsTest {
protected:
    // With ghost fouls, a bad click is counted but the error level is kept.
    GhostFoulsTest() { m_common_skin = FoulsSkin(R"(<fouls type="ghosts"/>)"); }
};

TEST_F(GhostFoulsTest, ABadClickKeepsTheErrorLevelAfterAFoul)
{
    Show();
    const auto click = std::make_shared<logic::GameActionData_BadClick>();
    Send(logic::action_bad_click, click);
    EXPECT_TRUE(click->count);
    EXPECT_FALSE(click->reset);
}

// A locked object's mini-game: the host's screen, pushed modally and kept, with the level paused
// until the screen goes; its answers reach the object; without a host it is logged and the level
// runs on.
TEST_F(GameActionsTest, ALockedObjectsMiniGameIsPushedModallyOverThePausedLevel)
{
    Show();
    std::vector<std::string> asked;
    gui::MiniGameScreenCallbacks given;
    // The creator records the type and id asked for, keeps the callbacks and returns a modal
    // screen. The previous creator is kept so it can be restored at the end.
    const gui::MiniGameScreenCreator previous = gui::set_minigame_screen_creator(
        [&](gui::ScreenSystem* system, const std::string& type, const std::string& id,
            gui::MiniGameScreenCallbacks callbacks) {
            asked.push_back(type + " " + id);
            given = std::move(callbacks);
            return std::make_shared<gui::BasicModalScreen>(system, "menu/start");
        });
    std::vector<bool> won;
    // The controller is expected to keep one more screen for the mini-game, and the level pauses
    // at once.
    const std::size_t kept = Controller().kept_count();
    Send(logic::action_run_mini_game,
         std::make_shared<logic::GameActionRunMiniGame>("lock", "mini_games/chest", [&](bool result) { won.push_back(result); }));
    EXPECT_EQ(asked, (std::vector<std::string>{"lock mini_games/chest"}));
    EXPECT_EQ(Controller().kept_count(), kept + 1);
    EXPECT_TRUE(Game().is_paused());
    Step();
    ASSERT_NE(Screens().top(), m_screen.get());
    EXPECT_TRUE(Screens().top()->is_modal());

    ASSERT_TRUE(given.on_complete && given.on_close && given.on_cancel);
    // on_complete reports a win (true) and on_close a loss (false). Popping the screen leaves the
    // level paused; only on_cancel resumes it.
    given.on_complete();
    given.on_close();
    EXPECT_EQ(won, (std::vector<bool>{true, false}));
    Screens().pop_screen();
    Step();
    EXPECT_TRUE(Game().is_paused());
    given.on_cancel();
    EXPECT_FALSE(Game().is_paused());

    // The level gone, a late cancel touches nothing.
    const gui::MiniGameScreenCallbacks late = given;
    m_screen.reset();
    Controller().clear_kept_screens();
    Step();
    late.on_cancel();

    gui::set_minigame_screen_creator(previous);
}

TEST_F(GameActionsTest, WithoutAMiniGameHostTheLockedObjectIsLoggedAndTheLevelRunsOn)
{
    Show();
    // An empty creator means no mini-game host: the request is logged, no screen is pushed and the
    // level is not paused.
    const gui::MiniGameScreenCreator previous = gui::set_minigame_screen_creator({});
    Send(logic::action_run_mini_game, std::make_shared<logic::GameActionRunMiniGame>("lock", "mini_games/chest", nullptr));
    Step();
    EXPECT_FALSE(Game().is_paused());
    EXPECT_EQ(Screens().top(), m_screen.get());
    EXPECT_NE(log_text().find("No mini-game host"), std::string::npos);
    gui::set_minigame_screen_creator(previous);
}

} } // namespace
