// The desktop's lessons on a headless level whose player has learnt every lesson but the one under
// test: a bad click that would reach a foul is not counted until the bad-clicks lesson has shown;
// the tip lesson shows three times and is then taught; the tasks-list lesson of the level's play mode
// waits for the first element to fade in and is taught by a take; the dynamic-object lesson watches
// the last of the leading enabled ones, lights its place and is taught by a state change; the
// candlestick's lesson by presentation and keys; the score's lesson without its region picture; and
// a lesson taught in one level stays taught in the next.
#include "gamescreen/TutorLessons.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TutorWorld.h"
#include "campaign/CampaignPlayer.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/imagelib/ImageLib.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/Interface.h"
#include "gamescreen/InterfacePanels.h"
#include "gamescreen/Lighting.h"
#include "logic/GameTestWorld.h"
#include "logic/catalogue/CompoundObjData.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/catalogue/StaticObjData.h"
#include "logic/game/Game.h"
#include "logic/game/GameAction.h"
#include "logic/hit/Shape.h"
#include "logic/tasks/KeysHolder.h"
#include "logic/tasks/TasksListTitles.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = tutor_world::gui;
namespace logic = game_world::logic;
using velko::math::Point2;
using velko::math::Vector2;

// Setting a key alone is not enough: the values are reloaded so that code reading the loaded
// configuration sees the new value at once.
void Configure(const std::string& key, const std::string& value)
{
    velko::app_config().set(key, value);
    velko::app_config().load_values();
}

// A shape of a fixed box, always drawn.
class BoxShape : public logic::Shape {
public:
    // Bounds and visible box are one fixed box, contains never reports a hit, and the shape is
    // always ready, so only the box's place decides what the lessons see.
    explicit BoxShape(logic::BoxF box) : m_box(box) {}
    bool is_ready() const override { return true; }
    logic::BoxF bounds() const override { return m_box; }
    logic::BoxF visible_box() const override { return m_box; }
    bool contains(Vector2) const override { return false; }
    Vector2 map_point(Vector2) const override { return {}; }
    void release() override {}
    // Lets a test move an attached object's picture without re-attaching it.
    void set_box(logic::BoxF box) { m_box = box; }

private:
    logic::BoxF m_box;
};

// The centre is ((100.5 + 141) / 2, (60 + 101.5) / 2) = (120.75, 80.75), which the lessons
// truncate to (120, 80), as kBoxCentre records.
const logic::BoxF kBox{100.5f, 60.0f, 141.0f, 101.5f};
const Point2<std::int32_t> kBoxCentre{120, 80};

// A visible object whose shape is the box.
class BoxObj : public test_world::TestObj {
public:
    BoxObj(const std::string& name, const std::string& presentation) : TestObj(name, presentation)
    {
        // Made visible at construction so the lessons that watch objects take it into account.
        position().set_visible(true);
    }
    void on_attached() override { m_shape = std::make_shared<BoxShape>(kBox); }
};

class BoxDynamicObj : public test_world::TestDynamicObj {
public:
    explicit BoxDynamicObj(const std::string& id) : TestDynamicObj(id, id, id) {}
    void on_attached() override
    {
        // The base runs first and the box is set afterwards, so whatever shape the base sets, the
        // box is the one left in place.
        DynamicObj::on_attached();
        m_shape = std::make_shared<BoxShape>(kBox);
    }
};

class TutorLessonsTest : public tutor_world::TutorWorld {
protected:
    void Send(std::int32_t type, std::shared_ptr<logic::GameActionData> data = {})
    {
        // Hands the action straight to the desktop, so the lessons react within this call, not on
        // a later step.
        Desktop().on_game_action(std::make_shared<logic::GameAction>(type, std::move(data)));
    }
    // Whether the desktop counts a bad click now.
    bool CountsABadClick()
    {
        const auto click = std::make_shared<logic::GameActionData_BadClick>();
        Send(logic::action_bad_click, click);
        // The desktop writes its decision into the data it was sent, so the flag is read back
        // after the send.
        return click->count;
    }
    // The error level two bad clicks give, less what falls in the seconds given; then it holds
    // still.
    void SetErrorLevel(float fallen)
    {
        // The fall speed is 1 only while fall runs, then 0, so later steps cannot lower the level
        // further. Two clicks give 4.0: falling 1.1 leaves 2.9, falling 1.0 leaves 3.0.
        Configure("bad_clicks/@error_fall_speed", "1");
        // Cleared first so each call starts from nothing, whatever earlier calls left.
        Game().click_error_level().clear();
        Game().click_error_level().add(false);
        Game().click_error_level().add(false);
        Game().click_error_level().fall(fallen);
        Configure("bad_clicks/@error_fall_speed", "0");
    }
    // Steps and draws the desktop, whose interface animates as it draws.
    void Play(int steps)
    {
        Zest::MemoryImage frame(nullptr);
        // The frame matches the desktop's size so the whole desktop draws into it.
        frame.Create(Desktop().dimensions().width, Desktop().dimensions().height);
        Zest::Graphics g(&frame);
        for (int i = 0; i < steps; ++i) {
            // Each step is drawn before the next one, because the interface animates while it
            // draws.
            Step();
            Desktop().draw(&g);
        }
    }
    gui::Tutor& Tutor() { return Desktop().tutor(); }
    std::u16string ShownText()
    {
        gui::TutorTooltip* tooltip = ShownTooltip();
        // An empty text when no bubble shows, so a missing bubble fails the comparison instead of
        // dereferencing null.
        return tooltip != nullptr ? tooltip->text() : u"";
    }
};

// ---- Bad clicks ---------------------------------------------------------------------------------

class BadClicksLessonTest : public TutorLessonsTest {
protected:
    // Lesson 0 is the one left untaught; every other lesson is already learnt.
    BadClicksLessonTest() { m_untaught_lessons = {0}; }
};

TEST_F(BadClicksLessonTest, NoClickReachesAFoulUntilTheLessonHasShown)
{
    Show();
    SetErrorLevel(1.1f);
    EXPECT_TRUE(CountsABadClick()) << "at 2.9";
    SetErrorLevel(1.0f);
    ASSERT_EQ(Game().click_error(), 3.0f);
    // At 3.0 the next click would reach a foul, so it is not counted while the lesson has not
    // shown.
    EXPECT_FALSE(CountsABadClick()) << "at 3.0";

    // The tests give the tutor two steps to open a waiting lesson's screen.
    Step();
    Step();
    EXPECT_EQ(ShownText(), Widened("menu/tutor/bad_clicks"));
    // The lesson is marked done as soon as it shows, not when it is closed.
    EXPECT_TRUE(Player()->lesson_done(0));
    // The bubble holds a pause of its own besides the lesson's.
    EXPECT_TRUE(ShownTooltip()->holds_pause());
    // Once the lesson has shown, clicks count again even while its bubble is open.
    EXPECT_TRUE(CountsABadClick()) << "once shown";
    CloseLesson();
    // Closing releases both the bubble's pause and the lesson's.
    EXPECT_FALSE(Game().is_paused());
    EXPECT_TRUE(CountsABadClick());
}

TEST_F(BadClicksLessonTest, ALessonTaughtInOneLevelStaysTaughtInTheNext)
{
    Show();
    SetErrorLevel(1.0f);
    Step();
    Step();
    ASSERT_NE(ShownTooltip(), nullptr);
    CloseLesson();

    // A second level with the same player, so the lesson reads the player's record rather than any
    // state kept on the first level.
    Show(Hall());
    const auto* lesson = LessonOf<gui::TutorLesson_BadClicks>(Tutor(), 0);
    ASSERT_NE(lesson, nullptr);
    EXPECT_FALSE(lesson->untaught());
    SetErrorLevel(1.0f);
    // The same 3.0 level is counted now, because the lesson is already taught; the steps open no
    // screen and the shown count stays at one.
    EXPECT_TRUE(CountsABadClick());
    Step();
    Step();
    EXPECT_EQ(LessonScreen(), nullptr);
    EXPECT_EQ(Player()->lesson_shown_count(0), 1);
}

// ---- Tip ----------------------------------------------------------------------------------------

class TipLessonTest : public TutorLessonsTest {
protected:
    TipLessonTest() { m_untaught_lessons = {11}; }
};

TEST_F(TipLessonTest, ItShowsThreeTimesAndIsThenTaught)
{
    Show();
    // The level's objects were created at its start: the first showing waits 10 seconds.
    Game().update(9.0f);
    Step();
    EXPECT_EQ(LessonScreen(), nullptr);
    Game().update(1.0f);
    // Each round opens the tip once, raises the shown count by one and leaves it untaught.
    for (int shown = 1; shown <= 3; ++shown) {
        SCOPED_TRACE(shown);
        Step();
        Step();
        EXPECT_EQ(ShownText(), Widened("menu/tutor/tip"));
        EXPECT_EQ(Player()->lesson_shown_count(11), shown);
        EXPECT_FALSE(Player()->lesson_done(11));
        CloseLesson();
        // Three minutes after the close.
        Game().update(179.0f);
        Step();
        EXPECT_EQ(LessonScreen(), nullptr);
        Game().update(1.0f);
    }
    // After the third close and three more minutes, nothing shows again and the lesson counts as
    // taught.
    Step();
    Step();
    EXPECT_EQ(LessonScreen(), nullptr);
    EXPECT_TRUE(Player()->lesson_done(11));
}

// "Stuck?" speaks to a player who has found nothing for a while: every find puts it off by its remind
// interval from that find, so time spent finding never counts towards it.
TEST_F(TipLessonTest, EachFindPutsItOffByItsRemindInterval)
{
    Show();
    // The apple stays alive for the whole test, since the take actions keep only its address.
    test_world::TestObj apple("apple", "apple");
    // Timeline: a find at 9 s moves the tip to 189 s, a find at 179 s moves it to 359 s; at 358 s
    // nothing shows, and at 359 s it does, so the remind interval is 180 seconds.
    Game().update(9.0f);
    Send(logic::action_take_obj, std::make_shared<logic::GameActionTakeObj>(&apple, false));
    Game().update(170.0f);
    Send(logic::action_take_obj, std::make_shared<logic::GameActionTakeObj>(&apple, false));
    Game().update(179.0f);
    Step();
    Step();
    EXPECT_EQ(LessonScreen(), nullptr);
    Game().update(1.0f);
    Step();
    Step();
    EXPECT_EQ(ShownText(), Widened("menu/tutor/tip"));
}

// ---- Tasks list ---------------------------------------------------------------------------------

class TasksListLessonTest : public TutorLessonsTest {
protected:
    // Four tasks-list lessons are untaught, but only lesson 1 belongs to this level's play mode.
    TasksListLessonTest() { m_untaught_lessons = {1, 2, 3, 4}; }
};

TEST_F(TasksListLessonTest, TheLevelsModeShowsOnceTheFirstElementIsInAndATakeTeachesIt)
{
    Show();
    const gui::Interface& panel = Desktop().interface();
    // After two frames the first element exists but is still fading in, and no lesson shows yet.
    Play(2);
    ASSERT_NE(panel.element_count(), 0u);
    ASSERT_LT(panel.element_alpha(0), 255);
    EXPECT_EQ(LessonScreen(), nullptr);
    // At most 200 frames, so a lesson that never appears fails the test instead of looping
    // forever.
    for (int i = 0; i < 200 && LessonScreen() == nullptr; ++i)
        Play(1);
    EXPECT_EQ(panel.element_alpha(0), 255);
    EXPECT_EQ(ShownText(), Widened("menu/tutor/search_by_title"));
    EXPECT_EQ(Player()->lesson_shown_count(1), 1);

    // Closed, it is not taught: it comes back after the remind interval.
    CloseLesson();
    EXPECT_FALSE(Player()->lesson_done(1));
    test_world::TestObj apple("apple", "apple");
    // A take teaches lesson 1 even though its bubble was closed without being taught.
    Send(logic::action_take_obj, std::make_shared<logic::GameActionTakeObj>(&apple, false));
    EXPECT_TRUE(Player()->lesson_done(1));
    for (std::uint32_t other : {2u, 3u, 4u})
        EXPECT_FALSE(Player()->lesson_done(other)) << other;
    // Twenty more seconds of play open nothing, and the other modes' lessons never show on this
    // level.
    Game().update(20.0f);
    Play(3);
    EXPECT_EQ(LessonScreen(), nullptr);
    for (std::uint32_t id : {2u, 3u, 4u})
        EXPECT_EQ(Player()->lesson_shown_count(id), 0) << id;
}

// ---- Dynamic objects ----------------------------------------------------------------------------

class DynObjLessonTest : public TutorLessonsTest {
protected:
    DynObjLessonTest() { m_untaught_lessons = {12}; }
};

TEST_F(DynObjLessonTest, ItWatchesTheLastLeadingEnabledObjectAndLightsItsPlace)
{
    Show();
    std::vector<std::shared_ptr<BoxDynamicObj>> objs;
    // Door and drawer lead the list enabled, the chest is disabled, so the drawer is the last
    // leading enabled object; the box after the chest does not count.
    for (const char* id : {"door", "drawer", "chest", "box"}) {
        objs.push_back(std::make_shared<BoxDynamicObj>(id));
        Game().append_obj(objs.back());
    }
    objs[2]->set_enabled(false);
    Send(logic::action_level_objs_created);
    const auto* lesson = LessonOf<gui::TutorLesson_DynObj>(Tutor(), 12);
    ASSERT_NE(lesson, nullptr);
    EXPECT_EQ(lesson->watched(), objs[1]);
    // An enable event moves the watch to the object it names, the box, even with the chest before
    // it still disabled.
    Send(logic::action_dyn_obj_enabled, std::make_shared<logic::GameActionData_DynObj>(objs[3]));
    EXPECT_EQ(lesson->watched(), objs[3]);

    // Not before 15 seconds of play.
    Game().update(14.0f);
    Step();
    EXPECT_EQ(LessonScreen(), nullptr);
    Game().update(1.0f);
    Step();
    Step();
    EXPECT_EQ(ShownText(), Widened("menu/tutor/dyn_obj"));
    // The light stands at the truncated centre of the watched object's box.
    EXPECT_EQ(Desktop().lighting().light_points(), std::vector<gui::Lighting::Point>{kBoxCentre});
    CloseLesson();
    EXPECT_TRUE(Desktop().lighting().light_points().empty());
    EXPECT_FALSE(Player()->lesson_done(12));

    // A state change of the watched object teaches the lesson, with no bubble open.
    Send(logic::action_dyn_obj_next_state, std::make_shared<logic::GameActionData_DynObj>(objs[3]));
    EXPECT_TRUE(Player()->lesson_done(12));
}

// The bonus task's sheet, 200 x 150 at (20, 30), over the 400 x 300 desktop whose panel covers its
// bottom 50 rows but for the left column.
class DynObjLessonReachTest : public DynObjLessonTest {
protected:
    DynObjLessonReachTest()
    {
        // Inserted before the last closing tag so the bonus task's interface sits inside the game
        // element.
        m_common_skin.insert(m_common_skin.rfind("</game>"),
                             R"(<interface><BonusTask position="20;30" cross_time="0.5" title_color="1;2;3" )"
                             R"(items_color="4;5;6"><elements_box position="10;5" dimensions="150;120" )"
                             R"(title_interval_y="4" items_interval_y="2"/></BonusTask></interface>)");
    }
    void BeforeSkins() override
    {
        // The sheet's picture must exist before the skins load; every pixel gets the same value.
        DynObjLessonTest::BeforeSkins();
        Zest::ImageLib::Image sheet;
        ASSERT_TRUE(sheet.Create(200, 150));
        for (int i = 0; i < 200 * 150; ++i)
            sheet.GetBits()[i] = 0xFFA08040u;
        std::filesystem::create_directories(work_path("data/gui/images"));
        ASSERT_TRUE(Zest::ImageLib::WritePNGImage(work_path("data/gui/images/bonus_task.png"), &sheet));
    }
    // Opens a bonus group and slides the sheet in.
    void SlideTheSheetIn()
    {
        // Two titles opened as a group of two in the by-title mode give the bonus task something
        // to show.
        auto list = std::make_shared<logic::TasksListTitles>();
        for (const char* title : {"obj/cup", "obj/key"})
            list->add_title(title);
        list->set_output_group_size(0);
        ASSERT_TRUE(list->make_output_group_1(2));
        Game().play_params().set_play_mode(logic::PlayMode::by_title);
        Game().set_tasks_list(list);
        gui::BonusTask& sheet = Desktop().interface().bonus_task();
        // At most 400 updates of 0.05 seconds, 20 seconds in all, for the sheet to finish sliding
        // in.
        for (int i = 0; i < 400 && sheet.state() != gui::BonusTask::shown; ++i)
            sheet.update(0.05f);
        ASSERT_EQ(sheet.state(), gui::BonusTask::shown);
        // The rectangle is the position plus the picture's size: (20, 30) to (220, 180).
        ASSERT_EQ(Desktop().interface().bonus_task_rect(), (velko::fenwix::IntRect{20, 30, 220, 180}));
    }
};

TEST_F(DynObjLessonReachTest, ItWaitsWhileItsObjectIsScrolledAwayOrUnderThePanelOrTheBonusSheet)
{
    Show();
    const auto chest = std::make_shared<BoxDynamicObj>("chest");
    Game().append_obj(chest);
    Send(logic::action_level_objs_created);
    auto* lesson = LessonOf<gui::TutorLesson_DynObj>(Tutor(), 12);
    ASSERT_NE(lesson, nullptr);
    ASSERT_EQ(lesson->watched(), chest);
    // Fifteen seconds pass the lesson's opening wait before any case asks.
    Game().update(15.0f);
    SlideTheSheetIn();
    // The watched object's shape is the test's box, so each case moves it through set_box.
    auto shape = std::dynamic_pointer_cast<BoxShape>(chest->shape());
    ASSERT_NE(shape, nullptr);

    // Worked cases: the half-covered box spans 200 to 250, its middle 225 lies right of the
    // sheet's edge at 220; the panel box's middle row 270 lies in the panel's rows 250 to 300.
    const struct {
        const char* where;
        logic::BoxF box;
        bool shown;
    } cases[] = {
        {"clear of everything", {240.0f, 60.0f, 280.0f, 100.0f}, true},
        {"scrolled out at the left", {-90.0f, 60.0f, -50.0f, 100.0f}, false},
        {"scrolled out at the right", {420.0f, 60.0f, 460.0f, 100.0f}, false},
        {"under the panel", {240.0f, 250.0f, 280.0f, 290.0f}, false},
        {"under the bonus sheet", {40.0f, 60.0f, 80.0f, 100.0f}, false},
        {"half under the sheet, its middle beside it", {200.0f, 60.0f, 250.0f, 100.0f}, true},
        // On the desktop, but too near its left edge for the bubble's corner to point there: the
        // bubble would stand in the screen's corner, pointing at nothing.
        {"its middle 10 pixels from the left edge", {-10.0f, 210.0f, 30.0f, 230.0f}, false},
        {"its middle 40 pixels from the left edge", {20.0f, 210.0f, 60.0f, 230.0f}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        shape->set_box(c.box);
        const gui::Tutor::Tooltips tooltips = lesson->make_tooltips();
        EXPECT_EQ(tooltips.size(), c.shown ? 1u : 0u);
        for (const std::shared_ptr<gui::TutorTooltip>& tooltip : tooltips)
            tooltip->close();
        Game().update(3.0f);
    }

    // The sheet gone, the object that lay under it is pointed at.
    Desktop().interface().reset();
    // With the sheet gone, this box's middle (60, 80) is no longer covered, so the lesson points
    // there.
    shape->set_box({40.0f, 60.0f, 80.0f, 100.0f});
    const gui::Tutor::Tooltips tooltips = lesson->make_tooltips();
    ASSERT_EQ(tooltips.size(), 1u);
    EXPECT_EQ(lesson->point(), (Point2<std::int32_t>{60, 80}));
    tooltips.front()->close();
}

// ---- Candlestick --------------------------------------------------------------------------------

class ObjLessonTest : public TutorLessonsTest {
protected:
    ObjLessonTest() { m_untaught_lessons = {14}; }

    void SetUp() override
    {
        // The table is dropped before set-up and after tear-down, so each test builds it from its
        // own data and leaves none behind.
        logic::LightObjsTable::forget();
        TutorLessonsTest::SetUp();
    }
    void TearDown() override
    {
        TutorLessonsTest::TearDown();
        logic::LightObjsTable::forget();
    }

    // The candlestick stick.png lit as stick_lit.png by the candle, whose light the match turns on.
    void FileTheCandlestick()
    {
        logic::ObjsDataManager::Data& data = Game().objs_data_manager().contents();
        for (const char* name : {"stick.png", "stick_lit.png", "match.png"}) {
            auto presentation = std::make_shared<logic::PresentationData>();
            presentation->file_name = name;
            data.presentations[name] = presentation;
        }
        auto light = std::make_shared<logic::PresentationData::LightSource>();
        light->turn_on_obj_key = "fire";
        data.presentations["stick_lit.png"]->light_source = light;
        // The match carries the key that turns on the lit stick's light, which makes it the
        // lighter below.
        data.presentations["match.png"]->keys = {"fire"};
        auto stick = std::make_shared<logic::CompoundObjData>();
        stick->name = "stick";
        stick->presentation = "stick.png";
        // The candle turns the stick into its lit presentation.
        stick->states = {{"candle", "stick_lit.png"}};
        data.objs["stick"] = stick;
        auto match = std::make_shared<logic::StaticObjData>();
        match->name = "match";
        match->presentation = "match.png";
        data.objs["match"] = match;
    }
};

TEST_F(ObjLessonTest, TheCandlestickTeachesByItsPresentationAndTheKeysHeld)
{
    Show();
    FileTheCandlestick();
    ASSERT_EQ(logic::LightObjsTable::get(Game().objs_data_manager()).lighter_name, "match");
    const auto stick = std::make_shared<BoxObj>("stick", "stick.png");
    Game().append_obj(stick);
    Send(logic::action_level_objs_created);
    auto* lesson = LessonOf<gui::TutorLesson_Obj>(Tutor(), 14);
    ASSERT_NE(lesson, nullptr);
    ASSERT_EQ(lesson->watched(), stick);

    const struct {
        const char* presentation;
        std::vector<std::string> keys;
        const char* text;  // null: nothing shown
    } cases[] = {
        {"stick.png", {}, nullptr},
        {"stick.png", {"candle"}, "menu/tutor/candlestick"},
        {"stick_lit.png", {"candle"}, nullptr},
        {"stick_lit.png", {"match"}, "menu/tutor/candlestick_with_candle"},
        {"other.png", {"candle", "match"}, nullptr},
    };
    for (const auto& c : cases) {
        // Cases: the unlit stick with a candle teaches the candlestick, the lit stick with a match
        // teaches lighting it, and any other presentation shows nothing.
        SCOPED_TRACE(std::string(c.presentation) + (c.keys.empty() ? "" : " with " + c.keys.front()));
        stick->set_presentation(c.presentation);
        // Both keys are removed first so no key from an earlier case carries over.
        for (const char* held : {"candle", "match"})
            Game().keys_holder().remove_key(held);
        for (const std::string& key : c.keys)
            Game().keys_holder().add_key(key);
        const gui::Tutor::Tooltips tooltips = lesson->make_tooltips();
        if (c.text == nullptr) {
            EXPECT_TRUE(tooltips.empty());
            continue;
        }
        ASSERT_EQ(tooltips.size(), 1u);
        EXPECT_EQ(tooltips.front()->text(), Widened(c.text));
        EXPECT_EQ(Desktop().lighting().light_points(), std::vector<gui::Lighting::Point>{kBoxCentre});
        // Closing puts the light out and postpones the next showing by the remind interval.
        tooltips.front()->close();
        EXPECT_TRUE(Desktop().lighting().light_points().empty());
        EXPECT_TRUE(lesson->make_tooltips().empty());
        Game().update(3.0f);
    }
    // Taking the candlestick teaches it.
    Send(logic::action_take_obj, std::make_shared<logic::GameActionTakeObj>(stick.get(), false));
    EXPECT_TRUE(Player()->lesson_done(14));
}

TEST_F(ObjLessonTest, TheCandlestickWaitsWhileItIsScrolledOutOfView)
{
    Show();
    FileTheCandlestick();
    const auto stick = std::make_shared<BoxObj>("stick", "stick.png");
    Game().append_obj(stick);
    Send(logic::action_level_objs_created);
    auto* lesson = LessonOf<gui::TutorLesson_Obj>(Tutor(), 14);
    ASSERT_NE(lesson, nullptr);
    Game().keys_holder().add_key("candle");
    auto shape = std::dynamic_pointer_cast<BoxShape>(stick->shape());
    ASSERT_NE(shape, nullptr);
    // Scrolled out at the left, the candlestick shows nothing; moved back to the original box, its
    // bubble shows.
    shape->set_box({-90.0f, 60.0f, -50.0f, 100.0f});
    EXPECT_TRUE(lesson->make_tooltips().empty());
    shape->set_box(kBox);
    const gui::Tutor::Tooltips tooltips = lesson->make_tooltips();
    ASSERT_EQ(tooltips.size(), 1u);
    tooltips.front()->close();
}

// ---- Score --------------------------------------------------------------------------------------

class ScoreLessonTest : public TutorLessonsTest {
protected:
    ScoreLessonTest() { m_untaught_lessons = {21}; }
};

TEST_F(ScoreLessonTest, WithoutItsRegionPictureTheLessonLogsAndStillShows)
{
    Show();
    auto* lesson = LessonOf<gui::TutorLesson_Score>(Tutor(), 21);
    ASSERT_NE(lesson, nullptr);
    // Sixty seconds, checked from both sides: nothing at 59, a bubble at 60.
    EXPECT_EQ(lesson->time_to_teach(), 60.0f);
    Game().update(59.0f);
    EXPECT_TRUE(lesson->make_tooltips().empty());
    Game().update(1.0f);

    struct Case {
        const char* what;
        bool picture;
    };
    for (const Case& c : {Case{"without the picture", false}, Case{"with it", true}}) {
        SCOPED_TRACE(c.what);
        // The picture is written only in the second case, so the first runs without the file.
        if (c.picture) {
            Zest::ImageLib::Image region;
            ASSERT_TRUE(region.Create(40, 20));
            std::filesystem::create_directories(work_path("data/Gui/Images"));
            ASSERT_TRUE(Zest::ImageLib::WritePNGImage(work_path("data/Gui/Images/score_region_without_dark.png"), &region));
        }
        // Only log lines written after this mark are searched, so the first case's message cannot
        // satisfy the second.
        const std::size_t mark = log_mark();
        const gui::Tutor::Tooltips tooltips = lesson->make_tooltips();
        ASSERT_EQ(tooltips.size(), 1u);
        EXPECT_EQ(tooltips.front()->text(), Widened("menu/tutor/score"));
        // The highlight has a picture only when the region file exists; without it the lesson
        // still shows its text.
        EXPECT_EQ(tooltips.front()->highlight().image != nullptr, c.picture);
        EXPECT_EQ(expectations(mark).find("EXPECT: region_without_dark.mask") != std::string::npos, !c.picture);
    }
}

} } // namespace
