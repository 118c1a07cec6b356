// The interface's smaller panels on a headless level: the bonus task's slides (a group emptied while
// it slides in, rows crossed while it slides, the interface's reset), its rows' texts by play mode, a
// sheet or cross that does not load; the ghosts region giving up its ghosts and hurrying them; the
// text of a failed bonus task; the developer's click on a row; F2 and F3.
#include "gamescreen/InterfacePanels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FixedWidthFont.h"
#include "GameWorld.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/resources/ResourceManager.h"
#include "gamescreen/Ghost.h"
#include "gamescreen/Interface.h"
#include "gamescreen/Lighting.h"
#include "gamescreen/TasksListView.h"
#include "gamescreen/TextRenderer.h"
#include "logic/game/GameAction.h"
#include "logic/game/Mission.h"
#include "logic/level/PlayParams.h"
#include "logic/tasks/TasksListDifferences.h"
#include "logic/tasks/TasksListGroups.h"
#include "logic/tasks/TasksListImages.h"
#include "logic/tasks/TasksListPairs.h"
#include "logic/tasks/TasksListTitles.h"
#include "platform/WindowMessages.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = game_world::gui;
namespace logic = game_world::logic;
namespace fenwix = game_world::fenwix;
using State = gui::BonusTask::State;

// Missing directories are created first. Every pixel gets the same opaque colour. Because the
// ASSERTs sit in a void function, a failure returns from here and does not stop the calling test.
void WritePng(const std::string& path, int width, int height)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    Zest::ImageLib::Image picture;
    ASSERT_TRUE(picture.Create(width, height));
    for (int i = 0; i < width * height; ++i)
        picture.GetBits()[i] = 0xFFA08040u;
    ASSERT_TRUE(Zest::ImageLib::WritePNGImage(path, &picture));
}

// These texts give the titles and pair text of obj/cup, the title of obj/key, and the bonus task's
// title and failure text that the rows and the failure popup read.
const char* const texts = R"(
  <objs><obj><cup>Cup<pair>Two cups</pair></cup><key>Key</key></obj></objs>
  <game><interface><BonusTask><title>Bonus</title><fail>Lost!</fail></BonusTask></interface></game>
)";

// The bonus task's sheet is 200 x 150 at (20, 30), its rows in a box 150 wide at (10, 5) of it, 4
// under the title and 2 between items; a row is crossed in 0.5 s by a cross 100 wide. Its fonts are
// 10 pixels a character, 16 high.
class BonusTaskTest : public game_world::GameWorld {
protected:
    // The flags choose whether SetUp writes the sheet and cross pictures. The skin's bonus task
    // block goes in before the last closing game tag, along with the failure text colour.
    explicit BonusTaskTest(bool sheet = true, bool cross = true) : m_sheet(sheet), m_cross(cross)
    {
        m_texts_extra = texts;
        m_common_skin.insert(m_common_skin.rfind("</game>"),
                             R"(<interface><BonusTask position="20;30" cross_time="0.5" title_color="1;2;3" )"
                             R"(items_color="4;5;6"><elements_box position="10;5" dimensions="150;120" )"
                             R"(title_interval_y="4" items_interval_y="2"/></BonusTask></interface>)"
                             R"(<text_colors><bonus_task_fail color="200;40;40"/></text_colors>)");
    }

    void SetUp() override
    {
        GameWorld::SetUp();
        // The fonts are swapped for fixed-width ones so row widths and heights are predictable.
        // The record holds a raw pointer, so the old font is deleted first.
        for (const char* id : {"menu/game/interface/BonusTask/title", "menu/game/interface/BonusTask/items"}) {
            auto* record = static_cast<Zest::ResourceManager::FontRes*>(m_resources->mFontMap.at(id));
            delete record->mFont;
            record->mFont = new Zest::test::FixedWidthFont(10, 12, 2, 16, 2);
        }
        // The pictures are written before Show. The test without pictures finds the missing sheet
        // already reported once SetUp is over.
        if (m_sheet)
            WritePng(work_path("data/gui/images/bonus_task.png"), 200, 150);
        if (m_cross)
            WritePng(work_path("data/gui/images/bonus_task_item_cross.png"), 100, 8);
        Show();
    }

    gui::BonusTask& Task() { return Desktop().interface().bonus_task(); }

    // A list of the titles with a bonus group of count of them.
    std::shared_ptr<logic::TasksListTitles> UseBonusGroup(std::uint32_t count,
                                                          std::vector<std::string> titles = {"obj/cup", "obj/key"})
    {
        auto list = std::make_shared<logic::TasksListTitles>();
        for (const std::string& title : titles)
            list->add_title(title);
        // An output group size of 0 and make_output_group_1(count) pick count of the titles as the
        // bonus group. The play mode must be by title for the rows to read those titles.
        list->set_output_group_size(0);
        EXPECT_TRUE(list->make_output_group_1(count));
        Game().play_params().set_play_mode(logic::PlayMode::by_title);
        Game().set_tasks_list(list);
        return list;
    }

    // Updates until the state is reached (or two hundred steps went by); the number of steps.
    int UpdateUntil(State state, float dt = 0.05f)
    {
        // The loop stops after 200 steps, so an unreachable state fails the EXPECT below instead
        // of hanging. The return value lets a test check that waiting took more than one step.
        int steps = 0;
        while (Task().state() != state && steps < 200) {
            Task().update(dt);
            ++steps;
        }
        EXPECT_EQ(Task().state(), state);
        return steps;
    }

    void Erase(std::int32_t item)
    {
        // The payload is (1, item), and item is the task index to be crossed.
        Session().packet_sender().send(logic::GameAction(
            logic::action_erase_from_task, std::make_shared<logic::GameActionData_EraseFromTask>(1, item)));
    }

    bool m_sheet;
    bool m_cross;
};

TEST_F(BonusTaskTest, TheSheetSlidesInWithItsRowsAndOutOnceTheGroupIsOver)
{
    EXPECT_EQ(Task().state(), State::hidden);
    // When hidden, the sheet sits one sheet width left of its place: 20 - 200 = -180.
    EXPECT_EQ(Task().current_position().x, -180.0f);
    const auto list = UseBonusGroup(2);
    Task().update(0.05f);
    EXPECT_EQ(Task().state(), State::appearing);
    // The first update that finds a bonus group starts the slide in and plays the appear sound
    // once.
    EXPECT_EQ(m_sounds->count("BonusTask\\appear"), 1);
    // The title, then one row per item of the group in ascending order.
    ASSERT_EQ(Task().rows().size(), 3u);
    EXPECT_EQ(Task().rows()[0].task_index, -1);
    EXPECT_EQ(Task().rows()[0].y_offset, 0);
    const std::vector<std::uint32_t> group(list->output_group_1_cur().begin(), list->output_group_1_cur().end());
    EXPECT_EQ(Task().rows()[1].task_index, static_cast<std::int32_t>(group[0]));
    EXPECT_EQ(Task().rows()[2].task_index, static_cast<std::int32_t>(group[1]));
    // The title is 16 high plus the 4-pixel gap, so the first item row starts at 20. That row's 16
    // pixels plus the 2-pixel gap put the next row at 38.
    EXPECT_EQ(Task().rows()[1].y_offset, 16 + 4);
    EXPECT_EQ(Task().rows()[2].y_offset, 16 + 20 + 2);

    UpdateUntil(State::shown);
    EXPECT_EQ(Task().current_position().x, 20.0f);
    EXPECT_TRUE(Desktop().interface().is_bonus_task_shown());
    // The sheet's rectangle is its position (20, 30) plus its 200 x 150 size.
    EXPECT_EQ(Desktop().interface().bonus_task_rect(), (velko::fenwix::IntRect{20, 30, 220, 180}));

    // Emptying the group starts the slide out. The rows stay drawn until the sheet is hidden and
    // are cleared only then.
    list->clear_output_group_1();
    Task().update(0.05f);
    EXPECT_EQ(Task().state(), State::disappearing);
    EXPECT_EQ(m_sounds->count("BonusTask\\disappear"), 1);
    EXPECT_EQ(Task().rows().size(), 3u);
    UpdateUntil(State::hidden);
    EXPECT_TRUE(Task().rows().empty());
}

TEST_F(BonusTaskTest, AGroupEmptiedWhileTheSheetSlidesInWaitsForTheSlideToEnd)
{
    const auto list = UseBonusGroup(2);
    Task().update(0.05f);
    Task().update(0.05f);
    // The group is emptied while the sheet is still appearing. The slide in runs to the end, and
    // the disappearance starts on the update after that.
    list->clear_output_group_1();
    const int steps = UpdateUntil(State::shown);
    EXPECT_GT(steps, 1);
    Task().update(0.05f);
    EXPECT_EQ(Task().state(), State::disappearing);
}

TEST_F(BonusTaskTest, ATakenItemsRowIsCrossedWhileTheSheetSlidesLineByLine)
{
    const auto list = UseBonusGroup(2);
    Task().update(0.05f);
    ASSERT_EQ(Task().state(), State::appearing);
    const std::int32_t item = Task().rows()[2].task_index;
    Erase(item);
    // Crossing happens at once when the action arrives, even while the sheet slides, and only the
    // erased item's row is marked.
    EXPECT_TRUE(Task().rows()[2].crossed);
    EXPECT_FALSE(Task().rows()[1].crossed);
    EXPECT_EQ(m_sounds->count("BonusTask\\element_cross"), 1);
    Task().update(0.2f);
    EXPECT_EQ(Task().state(), State::appearing);
    // 0.2 s of the 0.5 s cross time is 0.4.
    EXPECT_FLOAT_EQ(Task().rows()[2].cross_progress, 0.4f);
    Task().update(1.0f);
    // A further second would pass the end, but progress stays at 1.
    EXPECT_EQ(Task().rows()[2].cross_progress, 1.0f);
    // An action for no row of the sheet, or without its record, crosses nothing.
    Erase(99);
    Session().packet_sender().send(logic::GameAction(logic::action_erase_from_task));
    EXPECT_FALSE(Task().rows()[1].crossed);
}

TEST_F(BonusTaskTest, TheInterfacesResetHidesTheSheetAtOnce)
{
    UseBonusGroup(2);
    Task().update(0.05f);
    UpdateUntil(State::shown);
    // Reset skips the slide out: the sheet is hidden, its rows are cleared and it is back off
    // screen at once.
    Desktop().interface().reset();
    EXPECT_EQ(Task().state(), State::hidden);
    EXPECT_TRUE(Task().rows().empty());
    EXPECT_EQ(Task().current_position().x, -180.0f);
}

TEST_F(BonusTaskTest, ARowsTextIsItsNumberAndTheItemsTitleByThePlayMode)
{
    struct Case {
        const char* what;
        logic::PlayMode mode;
        std::shared_ptr<logic::TasksList> list;
        std::int32_t n;
        const char16_t* text;
        const char* expectation;
    };
    auto titles = std::make_shared<logic::TasksListTitles>();
    titles->add_title("obj/cup");
    auto pairs = std::make_shared<logic::TasksListPairs>(logic::SearchPairsTaskMode::titles);
    pairs->add_pair("obj/cup");
    auto images = std::make_shared<logic::TasksListImages>();
    images->add_item({"nowhere.png", 0.0f, false, false});
    // The supported modes give the row's number followed by the item's title. The others give only
    // the number and log why. "nowhere.png" names a presentation that does not exist.
    const std::vector<Case> cases = {
        {"by title", logic::PlayMode::by_title, titles, 1, u"1. Cup", nullptr},
        {"pairs by title", logic::PlayMode::search_pairs, pairs, 4, u"4. Two cups", nullptr},
        {"pairs counted", logic::PlayMode::search_pairs,
         std::make_shared<logic::TasksListPairs>(logic::SearchPairsTaskMode::num), 2, u"2. ",
         "play_mode == search_pairs && type == t_num"},
        {"differences", logic::PlayMode::search_differences, std::make_shared<logic::TasksListDifferences>(), 1,
         u"1. ", "play_mode == search_differences"},
        {"by image, no such presentation", logic::PlayMode::by_image, images, 3, u"3. ",
         "presentation_exists(pres_name)"},
        {"by keys", logic::PlayMode::by_keys, std::make_shared<logic::TasksListGroups>(), 1, u"1. ",
         "play_mode == by_keys"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game().play_params().set_play_mode(c.mode);
        Game().set_tasks_list(c.list);
        // With the mark, only the log lines of this row's text are compared, so a supported case
        // must log nothing.
        const std::size_t mark = log_mark();
        EXPECT_EQ(Task().row_text(c.n, 0), c.text);
        if (c.expectation != nullptr)
            EXPECT_NE(expectations(mark).find(c.expectation), std::string::npos) << expectations(mark);
        else
            EXPECT_EQ(expectations(mark), "");
    }
}

TEST_F(BonusTaskTest, ACrossNarrowerThanARowIsReported)
{
    UseBonusGroup(1, {"a title much too long to fit the cross"});
    const std::size_t mark = log_mark();
    Task().update(0.05f);
    // Three lines of the row are wider than the cross. (The log is written in UTF-8.)
    const std::string check = "EXPECT: Ширина картинки перечеркивания дожна быть не меньше ширины строк";
    std::size_t reports = 0;
    // Each occurrence is counted by searching again from one past the previous match.
    for (std::size_t at = expectations(mark).find(check); at != std::string::npos;
         at = expectations(mark).find(check, at + 1))
        ++reports;
    EXPECT_EQ(reports, 3u);
}

class BonusTaskWithoutPicturesTest : public BonusTaskTest {
protected:
    // Neither the sheet nor the cross picture is written for these tests.
    BonusTaskWithoutPicturesTest() : BonusTaskTest(false, false) {}
};

TEST_F(BonusTaskWithoutPicturesTest, ASheetThatDoesNotLoadMeasuresNothingAndIsShownAtOnce)
{
    // The missing sheet is reported during SetUp. With no width to slide, the sheet already stands
    // at its shown place.
    EXPECT_NE(expectations().find("EXPECT: m_image"), std::string::npos);
    EXPECT_EQ(Task().picture_width(), 0);
    EXPECT_EQ(Task().current_position().x, 20.0f);
    UseBonusGroup(1, {"a title much too long to fit the cross"});
    const std::size_t mark = log_mark();
    Task().update(0.05f);
    // Without a sheet, the appear state still takes one update, and the next update shows it.
    EXPECT_EQ(Task().state(), State::appearing);
    Task().update(0.05f);
    EXPECT_EQ(Task().state(), State::shown);
    // Without the cross no width is checked and nothing is struck through.
    EXPECT_NE(expectations(mark).find("EXPECT: cross_image"), std::string::npos);
    EXPECT_EQ(expectations(mark).find("Ширина"), std::string::npos);
    // Erasing and drawing without a cross picture must run through; nothing else is checked about
    // them.
    Erase(Task().rows()[1].task_index);
    Task().update(0.5f);
    Zest::MemoryImage canvas;
    canvas.Create(400, 300);
    canvas.Clear();
    Zest::Graphics g(&canvas);
    Task().draw(g);
}

// ---- The failed bonus task's text ------------------------------------------------------------------

TEST_F(BonusTaskTest, AFailedBonusTaskRisesAsATextOverTheSheet)
{
    // The failure action adds a text renderer to the desktop. The loop keeps the last one found.
    Desktop().on_game_action(std::make_shared<logic::GameAction>(logic::action_bonus_task_failed));
    std::shared_ptr<gui::TextRenderer> text;
    for (const auto& renderer : Desktop().renderers())
        if (auto found = std::dynamic_pointer_cast<gui::TextRenderer>(renderer))
            text = found;
    ASSERT_NE(text, nullptr);
    // The middle of the sheet at (20, 30), 200 x 150.
    EXPECT_EQ(text->position().x, 120.0f);
    EXPECT_EQ(text->position().y, 105.0f);
    EXPECT_EQ(m_sounds->count("BonusTask\\fail"), 1);
}

// ---- The developer's click ------------------------------------------------------------------------

TEST_F(BonusTaskTest, WithTheSwitchAClickOnARowTakesItsObject)
{
    for (const bool cheating : {false, true}) {
        SCOPED_TRACE(cheating);
        // The switch takes effect only after load_values. Both values run through the same steps.
        velko::app_config().set("debug/@cheating", cheating ? "true" : "false");
        velko::app_config().load_values();
        UseBonusGroup(1);
        // The rows are cleared so that the second pass builds them afresh from its new group.
        Task().clear_rows();
        Task().update(0.05f);
        UpdateUntil(State::shown);
        const std::int32_t item = Task().rows()[1].task_index;
        // The sheet at (20, 30), its box at (10, 5): the item's row starts 20 below the box's top.
        EXPECT_EQ(Task().item_at({40, 30 + 5 + 20 + 3}), item);
        EXPECT_EQ(Task().item_at({40, 30 + 5 + 3}), -1);
        const std::size_t mark = log_mark();
        // The click is answered at the mouse position, so the mouse is moved onto the row first.
        MoveMouse(40, 30 + 5 + 20 + 3);
        Session().packet_sender().send(
            logic::GameAction(logic::action_on_click, std::make_shared<logic::GameActionData_OnClick>()));
        // The hall has no object of the title to take.
        EXPECT_EQ(expectations(mark).find("EXPECT: ok") != std::string::npos, cheating);
    }
}

// ---- The ghosts region ------------------------------------------------------------------------------

class GhostsRegionTest : public game_world::GameWorld {
protected:
    GhostsRegionTest()
    {
        // This skin gives the fouls region a 100 x 40 rectangle at (100, 255) and ghosts with an
        // average speed of 20, a scale time of 0.5 s and rests of 0.5 to 1 s.
        m_skin = game_world::skin_xml();
        const std::string interface = R"(<interface position="0;250" background="data/panel"/>)";
        m_skin.replace(m_skin.find(interface), interface.size(),
                       R"(<interface position="0;250" background="data/panel"><fouls position="100;255" )"
                       R"(dimensions="100;40" p0="100;255" p1="200;255" p2="200;295"><ghost speed_average="20" )"
                       R"(scale_time="0.5" wait_time_min="0.5" wait_time_max="1" num_rows="1" )"
                       R"(time_animation="1"/></fouls></interface>)");
    }
    void SetUp() override
    {
        GameWorld::SetUp();
        WritePng(work_path("data/gui/images/ghost.png"), 16, 16);
        Show();
        // The difference is added so that exactly three fouls are left, whatever the starting
        // count.
        Player()->progress()->add_fouls_left(0, 3 - Player()->progress()->fouls_left(0));
    }
    void Draw()
    {
        Zest::MemoryImage canvas;
        canvas.Create(400, 300);
        canvas.Clear();
        Zest::Graphics g(&canvas);
        // Drawing the interface is what fills the region with one ghost per foul left.
        Desktop().interface().draw(g, 0.05f, 0.01f);
    }
    gui::GhostsRegion& Region() { return Desktop().interface().ghosts_region(); }
};

TEST_F(GhostsRegionTest, ThreeGhostsGiveUpTheLastAndTheRestHurryWithTheErrorLevel)
{
    EXPECT_EQ(Desktop().interface().ghosts_rect(), (velko::fenwix::IntRect{100, 255, 200, 295}));
    Draw();
    ASSERT_EQ(Region().ghosts().size(), 3u);
    const gui::Ghost* last = Region().ghosts().back().get();
    // take_ghost hands over the last ghost of the region.
    const std::shared_ptr<gui::Ghost> taken = Desktop().interface().take_ghost();
    EXPECT_EQ(taken.get(), last);
    // The foul lowers the count: the region does not refill.
    Player()->progress()->subtract_fouls_left(0, 1);
    Draw();
    ASSERT_EQ(Region().ghosts().size(), 2u);
    EXPECT_EQ(Region().ghosts()[0]->speed(), 20.0f);

    // A click error raises the error level above 0. The next draw sets every remaining ghost's
    // speed to (level + 1) times 20.
    Game().click_error_level().add(false);
    const float level = Game().click_error();
    ASSERT_GT(level, 0.0f);
    Draw();
    for (const auto& ghost : Region().ghosts())
        EXPECT_FLOAT_EQ(ghost->speed(), (level + 1.0f) * 20.0f);

    Desktop().interface().take_ghost();
    Desktop().interface().take_ghost();
    const std::size_t mark = log_mark();
    // Taking a ghost from an empty region returns null and logs the failed check.
    EXPECT_EQ(Desktop().interface().take_ghost(), nullptr);
    EXPECT_NE(expectations(mark).find("EXPECT: !m_ghosts.empty()"), std::string::npos);
}

TEST_F(BonusTaskTest, WithoutTheGhostSkinTheGhostsRegionIsOff)
{
    // The default skin has no ghost block, so the region is off and its rectangle is all zeros.
    // Even with three lives, drawing creates no ghosts.
    EXPECT_FALSE(Desktop().interface().ghosts_region().enabled());
    EXPECT_EQ(Desktop().interface().ghosts_rect(), (velko::fenwix::IntRect{0, 0, 0, 0}));
    Game().set_lives(3);
    Zest::MemoryImage canvas;
    canvas.Create(400, 300);
    Zest::Graphics g(&canvas);
    Desktop().interface().draw(g, 0.05f, 0.01f);
    EXPECT_TRUE(Desktop().interface().ghosts_region().ghosts().empty());
}

// ---- F2 and F3 --------------------------------------------------------------------------------------

class DeveloperSaveKeysTest : public game_world::GameWorld {
protected:
    void SetUp() override
    {
        GameWorld::SetUp();
        // The F2 and F3 keys act only with the cheating switch on. load_values applies the switch.
        velko::app_config().set("debug/@cheating", "true");
        velko::app_config().load_values();
    }
    void Press(std::uint32_t key)
    {
        // The key goes through the screens' event dispatch, just as a real key press does.
        fenwix::KeyPressEvent press(&Screens().input(), static_cast<int>(key), false);
        Screens().dispatch_event(&press);
    }
    std::shared_ptr<gui::LevelInfo> DarkHall()
    {
        std::string xml = game_world::level_xml();
        // A darkening element is inserted before the level's closing tag, so the lighting has a
        // path that a reset must clear.
        xml.replace(xml.find("</level>"), 0, "<darkening file_name=\"dark\"/>");
        write("levels/dark_hall.xml", xml);
        return std::make_shared<gui::LevelInfo>(velko::PooledString("0;0"), "dark_hall");
    }
};

TEST_F(DeveloperSaveKeysTest, F2SavesEvenAFinishedLevelAndF3TakesItBack)
{
    Show();
    for (int i = 0; i < 5; ++i)
        Step();
    // F2 saves the level time after five steps. F3 brings that time back after five more steps.
    const float time = Game().level_time();
    Press(platform::VK_F2);
    ASSERT_TRUE(Session().level_save_exists(velko::PooledString("0;0")));
    for (int i = 0; i < 5; ++i)
        Step();
    Press(platform::VK_F3);
    EXPECT_EQ(Game().level_time(), time);
    // Loading a save leaves the game paused, and the next step puts the pause screen on top.
    EXPECT_TRUE(Desktop().is_paused());
    Step();
    EXPECT_NE(dynamic_cast<gui::GamePauseScreen*>(Screens().top()), nullptr);
}

TEST_F(DeveloperSaveKeysTest, F3OnATruncatedSaveKeepsTheLevelInfoAndResetsTheGame)
{
    Show(DarkHall());
    ASSERT_EQ(Desktop().lighting().darkening_path(), "data/gui/images/dark");
    Press(platform::VK_F2);
    std::string path = Session().level_save_path(velko::PooledString("0;0"));
    // Backslashes in the save path are turned into forward slashes before the file is read.
    std::replace(path.begin(), path.end(), '\\', '/');
    const std::string saved = read_file(path);
    const std::size_t head = 21 + 1 + 1 + 4 + 3 + 4 + Desktop().level_info().path().size() + 4 + 9;
    // The save is cut five bytes past a header whose length depends on the size of the level info
    // path, so reading breaks off inside the game data.
    write_file(path, saved.substr(0, head + 5));
    // A save of another level's info would show here if it were taken.
    Press(platform::VK_F3);
    // The level's own info stays, but the darkening is cleared and the game is reset: not started,
    // no mission and not paused.
    EXPECT_EQ(Desktop().level_info().name(), "dark_hall");
    EXPECT_EQ(Desktop().lighting().darkening_path(), "");
    EXPECT_FALSE(Game().started());
    EXPECT_EQ(Game().mission(), nullptr);
    EXPECT_FALSE(Desktop().is_paused());
}

TEST_F(DeveloperSaveKeysTest, WithoutTheSwitchTheKeysDoNothing)
{
    velko::app_config().set("debug/@cheating", "false");
    velko::app_config().load_values();
    Show();
    // With the switch off, F2 writes no save.
    Press(platform::VK_F2);
    EXPECT_FALSE(Session().level_save_exists(velko::PooledString("0;0")));
}

} } // namespace
