// The campaign's screens on the built demo: the map with each chapter's own picture, badges, caption, foreground and
// music; the talk that opens the first level and the letter that opens the second; the level-complete
// dialog with its records; the mini-game's completion dialog; and their sounds. Nothing is reported
// missing on the way. The first room's map button, after the talk that opens it, shows the map. The
// study, the shed and the pantry are each won with a score and records of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DemoGameTest.h"
#include "GoldenPng.h"
#include "base/StringUtils.h"
#include "base/FreshLogTest.h"
#include "campaign/Campaign.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "campaign/LevelDescriptor.h"
#include "campaign/LevelInfo.h"
#include "campaign/Profile.h"
#include "campaign/ProfilesList.h"
#include "campaign/Quests.h"
#include "campaign/Session.h"
#include "fenwix/MusicPlaylist.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/Spots.h"
#include "fenwix/gui/TextSpots.h"
#include "framework/app/PerfTimer.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/display/Image.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "fenwix/gui/Events.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/GameScreen.h"
#include "gamescreen/Interface.h"
#include "logic/game/Game.h"
#include "logic/game/Mission.h"
#include "shell/CampaignScreen.h"
#include "shell/ComicsScreen.h"
#include "shell/Dialogs.h"
#include "shell/GameApp.h"
#include "shell/GameScreenSystem.h"
#include "shell/LevelButton.h"
#include "shell/LevelCompleteScreen.h"
#include "shell/LevelLoadingScreen.h"
#include "shell/LoadingScreen.h"
#include "shell/LogoScreen.h"
#include "shell/MainMenuScreen.h"
#include "shell/QuestDialogScreen.h"
#include "shell/ResultsScreens.h"
#include "shell/ScalingGameScreen.h"
#include "shell/SessionController.h"
#include "platform/Folders.h"
#include "platform/WindowMessages.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
namespace gui = velko::game::gui;
namespace core = velko::game::core;
namespace quests = velko::fenwix::quests;
using velko::dusk_grove::QuestDialogScreen;
using velko::dusk_grove::ScenarioActionScreen;

using test_support::DemoApp;

class DemoCampaignScreens : public test_support::DemoGameTest {
protected:
    // The screen's own drawing into a memory image of the screen's size.
    static void Draw(fenwix::BasicScreen& screen)
    {
        Zest::MemoryImage target;
        target.Create(1024, 768);
        Zest::Graphics g(&target);
        screen.on_screen_control_draw(&g);
    }

    static void ExpectButton(fenwix::ImageTextPushButton& button, const std::string& path)
    {
        SCOPED_TRACE(path);
        EXPECT_FALSE(button.text().empty());
        EXPECT_NE(button.state_image(0), nullptr);
        EXPECT_NE(button.style(0).font, nullptr);
    }

    // The Next button of each of the demo's comics, where it stands on the screen, named for messages.
    static void ComicsNextButtons(gui::ScreenSystem& system, gui::SessionControllerBase& controller,
                                  std::vector<std::pair<std::string, fenwix::IntRect>>& boxes)
    {
        for (const char* folder : {"start", "c1"}) {
            auto comics = gui::create_comics_screen(&system, std::string("data/gui/comics/") + folder,
                                                    std::string("menu/comics/") + folder, [] {});
            controller.push_screen(comics);
            system.calculate();
            ASSERT_EQ(system.top(), comics.get()) << folder;
            boxes.push_back({std::string("the comic ") + folder + "'s Next", ScreenBox(comics->next_button())});
            system.pop_screen();
            system.calculate();
        }
    }

    // One step of the game as the player sees it: the screens calculated, a frame drawn, 16 ms on.
    void Step(DemoApp& app)
    {
        app.screen_system()->calculate();
        app.DrawFrame();
        m_now += 16;
    }

    // A click of the player in the middle of the control.
    static void Click(gui::ScreenSystem& system, const fenwix::Control& control)
    {
        const auto at = control.absolute_position();
        system.input().set_position(at.x + control.dimensions().width / 2, at.y + control.dimensions().height / 2);
        fenwix::SelectPressEvent press(&system.input());
        system.dispatch_event(&press);
        fenwix::SelectReleaseEvent release(&system.input());
        system.dispatch_event(&release);
    }

    // The map's badge of every level of the campaign (its level_button_id), in the campaign's order.
    static std::vector<std::string> CampaignBadges(gui::SessionControllerBase& controller)
    {
        std::vector<std::string> badges;
        if (const core::CampaignBase* campaign = controller.session().campaign())
            for (const velko::PooledString& level : campaign->level_ids())
                badges.push_back(campaign->level(level).level_button_id());
        EXPECT_EQ(badges.size(), 8u);
        return badges;
    }

    // Where a control lies on the screen, whether two such boxes meet, and a box as text.
    static fenwix::IntRect ScreenBox(const fenwix::Control& control)
    {
        const auto at = control.absolute_position();
        const auto size = control.dimensions();
        return fenwix::IntRect{at.x, at.y, at.x + size.width, at.y + size.height};
    }
    static bool Meet(const fenwix::IntRect& a, const fenwix::IntRect& b)
    {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    }
    static std::string Text(const fenwix::IntRect& r)
    {
        return std::to_string(r.left) + ", " + std::to_string(r.top) + " - " + std::to_string(r.right) + ", " +
               std::to_string(r.bottom);
    }
};

TEST_F(DemoCampaignScreens, TheMapTheTalksAndTheLevelsDialogsBuildFromTheDemoData)
{
    DemoApp app;
    app.Init();
    ASSERT_NO_FATAL_FAILURE(RunPastTheLoading(app));
    gui::ScreenSystem& system = *app.screen_system();
    gui::SessionControllerBase& controller = *system.session_controller();
    core::Session& session = controller.session();
    LogInAPlayer(session);
    fenwix::Skin& skin = *fenwix::skin();
    const std::size_t mark = log_text().size();

    // The map of a new player: the first level's badge over the chapter's map, with the campaign's
    // music.
    gui::CampaignScreen* map = controller.campaign_screen(false, false);
    system.push_screen(map);
    system.calculate();
    ASSERT_EQ(system.top(), map);
    ASSERT_EQ(map->level_buttons().size(), 1u);
    const gui::LevelButton& badge = *map->level_buttons()[0];
    EXPECT_EQ(badge.button_id(), "level0");
    ASSERT_NE(badge.normal_image(), nullptr);
    ASSERT_NE(badge.active_image(), nullptr);
    ASSERT_NE(map->background(), nullptr);
    EXPECT_EQ(map->background()->GetWidth(), 1024);
    EXPECT_EQ(map->background()->GetHeight(), 768);
    EXPECT_GT(map->choose_level_caption().dimensions().width, 0);
    EXPECT_EQ(app.music_playlist().name(), "data/music/campaign.txt");
    ExpectButton(map->back_button(), "menu/campaign/back");
    for (const char* picture : {"data\\Gui\\Backgrounds\\campaign-first-plane", "data\\Gui\\Buttons\\campaign-bracket-left",
                                "data\\Gui\\Buttons\\campaign-bracket-right"})
        EXPECT_NE(skin.animation(picture, true).GetImage(), nullptr) << picture;
    Draw(*map);
    for (const char* state : {"selected", "deselected", "activated", "deactivated"})
        EXPECT_TRUE(std::filesystem::exists(std::string("data/gui/sound/level_button_") + state + ".ogg")) << state;
    std::ifstream music("data/music/campaign.txt");
    for (std::string track; std::getline(music, track);)
        EXPECT_TRUE(std::filesystem::exists(track)) << track;

    // The talks, read from the demo's dialogs file.
    quests::QuestsManager dialogs;
    dialogs.load(core::quest_dialogs_file_path());
    const std::shared_ptr<quests::Quest> quest = dialogs.find("q");
    ASSERT_NE(quest, nullptr);
    QuestDialogScreen talk(&system, quest->sub_quest("intro"), quests::base_quests_events(), [](const std::string&) {});
    QuestDialogScreen::DialogPage& page = talk.root_page();
    EXPECT_NE(talk.control()->background(), nullptr);
    EXPECT_EQ(page.talker().dimensions(), (velko::math::Dimensions2<int>{128, 128}));
    EXPECT_FALSE(page.text().text().empty());
    EXPECT_NE(page.next_button().current_image(), nullptr);
    EXPECT_NE(page.prev_button().current_image(), nullptr);
    // To the question: its two answers in their style.
    page.next();
    page.next();
    ASSERT_EQ(page.buttons().size(), 2u);
    for (const auto& answer : page.buttons()) {
        EXPECT_FALSE(answer->text().empty());
        EXPECT_NE(answer->style(0).font, nullptr);
    }
    Draw(talk);
    ASSERT_NE(quest->sub_quest("letter"), nullptr);
    const core::CampaignBase* campaign = session.campaign();
    ASSERT_NE(campaign, nullptr);
    const auto& opening = campaign->level(velko::PooledString("0;1")).actions().at(0);
    ASSERT_EQ(opening.kind(), core::LevelActionKind::scenario_action);
    const auto& letter = dynamic_cast<const core::LevelActionData_ScenarioAction&>(*opening.data());
    ScenarioActionScreen scene(&system, quest->sub_quest(letter.id), quests::base_quests_events(), letter.image);
    ASSERT_NE(scene.page().picture().image(), nullptr);
    EXPECT_EQ(scene.page().picture().dimensions(), (velko::math::Dimensions2<int>{1024, 768}));
    EXPECT_FALSE(scene.page().text().text().empty());
    EXPECT_NE(scene.page().next_button().current_image(), nullptr);
    Draw(scene);

    // A won level's dialog and its records.
    gui::LevelCompleteScreen won(&system, velko::PooledString("0;0"), [] {});
    won.set_level_score(420);
    won.set_bonus_rows({{skin.text("menu/LevelCompleteScreen/table_bonuses/level_complete"), 30},
                        {skin.text("menu/LevelCompleteScreen/table_bonuses/BonusWithoutTips"), 100}});
    won.set_total_score(550, 1);
    EXPECT_NE(won.control()->background(), nullptr);
    for (const char* button : {"/continue", "/restart", "/records"})
        ExpectButton(*won.button(button), std::string("menu/LevelCompleteScreen") + button);
    for (const char* text : {"menu/LevelCompleteScreen/level_score", "menu/LevelCompleteScreen/table_bonuses/title",
                             "menu/LevelCompleteScreen/result/total_level_score",
                             "menu/LevelCompleteScreen/result/top_rank/place1",
                             "menu/LevelCompleteScreen/result/top_rank/place10"})
        EXPECT_TRUE(skin.has_text(text)) << text;
    for (const char* font : {"menu/LevelCompleteScreen/level_score", "menu/LevelCompleteScreen/table_bonuses",
                             "menu/LevelCompleteScreen/result/total_level_score", "menu/LevelCompleteScreen/result/top_rank"})
        EXPECT_NE(skin.font_by_id(font), nullptr) << font;
    Draw(won);
    EXPECT_FALSE(won.top_rank_line().text().empty());
    gui::LevelRecordsScreen records(&system, velko::PooledString("0;0"));
    EXPECT_NE(records.control()->background(), nullptr);
    ExpectButton(records.ok_button(), "menu/LevelRecordsScreen/ok");

    // A mini-game's completion, with either text.
    for (const char* key : {"menu/LockOpen", "menu/ObjectComplete"}) {
        SCOPED_TRACE(key);
        gui::MiniGameCompleteScreen done(&system, [] {});
        done.set_text(key);
        EXPECT_TRUE(skin.has_text(std::string(key) + "/@title"));
        EXPECT_TRUE(skin.has_text(std::string(key) + "/@text"));
        ExpectButton(*done.button("/continue"), "menu/MiniGameCompleteScreen/continue");
    }
    EXPECT_TRUE(std::filesystem::exists("data/sound/game/mini_game_complete.ogg"));

    const std::string added = log_text().substr(std::min(mark, log_text().size()));
    EXPECT_EQ(added.find("No "), std::string::npos) << added;
    EXPECT_EQ(added.find("EXPECT"), std::string::npos) << added;
    EXPECT_EQ(added.find("not found"), std::string::npos) << added;
    EXPECT_EQ(added.find("Could not"), std::string::npos) << added;
    system.pop_screen();
    system.calculate();
}

// The won level's dialog: its labels (the score before the bonuses, the bonuses' title, a bonus row's
// name, the total) and their values are drawn in the colour the drawing leaves them; each stands out
// from the box's picture under it.
TEST_F(DemoCampaignScreens, TheWonLevelsLabelsStandOutFromTheirGround)
{
    DemoApp app;
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn(app));
    gui::ScreenSystem& system = *app.screen_system();
    fenwix::Skin& skin = *fenwix::skin();
    gui::LevelCompleteScreen won(&system, velko::PooledString("0;0"), [] {});
    won.set_level_score(420);
    won.set_bonus_rows({{skin.text("menu/LevelCompleteScreen/table_bonuses/level_complete"), 30}});
    won.set_total_score(450, 11);
    Zest::Image* box = won.control()->background();
    ASSERT_NE(box, nullptr);
    const int width = box->GetWidth(), height = box->GetHeight();
    Zest::MemoryImage target;
    target.Create(width, height);
    target.Clear();
    Zest::Graphics g(&target);
    g.DrawImage(box, 0, 0);
    won.on_screen_control_draw(&g);
    const std::vector<std::uint32_t> pixels(target.GetBits(), target.GetBits() + target.PixelCount());

    // Along each label's line (the y of its place is the text's baseline), the pixels far from the
    // ground between the label and the values' column.
    const auto brightness = [](std::uint32_t p) { return int(p >> 16 & 0xff) + int(p >> 8 & 0xff) + int(p & 0xff); };
    const int values = skin.position("menu/LevelCompleteScreen/level_score/value").x;
    struct Label {
        const char* what;
        const char* path;
    };
    for (const Label& label : {Label{"the score before the bonuses", "menu/LevelCompleteScreen/level_score"},
                               Label{"the bonuses' title", "menu/LevelCompleteScreen/table_bonuses/title"},
                               Label{"a bonus row", "menu/LevelCompleteScreen/table_bonuses/column0"},
                               Label{"the total", "menu/LevelCompleteScreen/result"}}) {
        SCOPED_TRACE(label.what);
        const velko::math::Point2<std::int32_t> at = skin.position(label.path);
        ASSERT_TRUE(at.y >= 14 && at.y + 2 <= height && values < width);
        const int ground = brightness(pixels[size_t(at.y - 6) * size_t(width) + size_t(values - 12)]);
        int standing_out = 0;
        for (int y = at.y - 14; y < at.y + 2; ++y)
            for (int x = at.x; x < values - 20; ++x)
                standing_out += std::abs(brightness(pixels[size_t(y) * size_t(width) + size_t(x)]) - ground) > 300;
        EXPECT_GT(standing_out, 40) << "ground " << ground;
    }
}

namespace {

struct Box {
    int left, top, right, bottom;
    bool meets(const Box& other) const
    {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
};

std::ostream& operator<<(std::ostream& out, const Box& box)
{
    return out << "(" << box.left << ", " << box.top << ") - (" << box.right << ", " << box.bottom << ")";
}

// The rows of the picture between top and bottom that hold a pixel differing from the row's first.
Box inked_rows(const std::vector<std::uint32_t>& pixels, int width, int left, int right, int top, int bottom)
{
    Box box{right, bottom, left, top};
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if ((pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] & 0xFFFFFFu) !=
                (pixels[std::size_t(y) * std::size_t(width) + std::size_t(left)] & 0xFFFFFFu)) {
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
            }
    return box;
}

} // namespace

// A won mini-game's box, with the words of either key: its Continue, its title and its text each have
// their own rows (the title's and the text's inked pixels, drawn alone, lie apart from the button),
// and the box matches its reviewed picture.
TEST_F(DemoCampaignScreens, AMiniGamesEndBoxLaysItsContinueTitleAndTextApart)
{
    DemoApp app;
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn(app));
    gui::ScreenSystem& system = *app.screen_system();
    for (const char* key : {"menu/LockOpen", "menu/ObjectComplete"}) {
        SCOPED_TRACE(key);
        gui::MiniGameCompleteScreen done(&system, [] {});
        done.set_text(key);
        const velko::math::Dimensions2<int> size = done.control()->dimensions();
        fenwix::ImageTextPushButton& button = *done.button("/continue");
        const Box continue_box{button.position().x, button.position().y, button.position().x + button.dimensions().width,
                               button.position().y + button.dimensions().height};
        // The title and the text alone, over a plain ground.
        Zest::MemoryImage words(nullptr);
        words.Create(size.width, size.height);
        std::fill(words.GetBits(), words.GetBits() + words.PixelCount(), 0xFF00FF01u);
        Zest::Graphics g(&words);
        done.on_screen_control_draw(&g);
        const std::vector<std::uint32_t> inked(words.GetBits(), words.GetBits() + words.PixelCount());
        const Box title = inked_rows(inked, size.width, 0, size.width, done.title().position().y,
                                     std::min(size.height, done.text().position().y));
        const Box text = inked_rows(inked, size.width, 0, size.width, done.text().position().y, size.height);
        ASSERT_LT(title.top, title.bottom);
        ASSERT_LT(text.top, text.bottom);
        EXPECT_FALSE(continue_box.meets(title)) << continue_box << " " << title;
        EXPECT_FALSE(continue_box.meets(text)) << continue_box << " " << text;
        EXPECT_FALSE(title.meets(text)) << title << " " << text;
        // The button below the words, as the player reads the box.
        EXPECT_GE(continue_box.top, text.bottom);
        if (std::string(key) != "menu/LockOpen")
            continue;
        // The whole box over a plain screen.
        Zest::MemoryImage frame(nullptr);
        frame.Create(1024, 768);
        std::fill(frame.GetBits(), frame.GetBits() + frame.PixelCount(), 0xFF305040u);
        Zest::Graphics screen(&frame);
        done.control()->draw_into(&screen, (1024 - size.width) / 2, (768 - size.height) / 2);
        const std::vector<std::uint32_t> pixels(frame.GetBits(), frame.GetBits() + frame.PixelCount());
        EXPECT_TRUE(Zest::testing::MatchesGolden(std::filesystem::path(SEEKSCAPE_GOLDEN_DIR) / "demo_mini_game_won.txt",
                                                 pixels, pixels, frame.GetWidth(), frame.GetHeight(),
                                                 "demo_mini_game_won.png"));
    }
}

// A won room's dialog as the garden's player met it: three bonus rows and a place among the best. Its
// words fit every kind of room (the gallery's differences too), and the total stands on the sheet with
// room below it: its letters end well above the sheet's lower border. It matches its reviewed picture.
TEST_F(DemoCampaignScreens, AWonRoomsDialogFitsEveryRoomAndGivesItsTotalRoomOnTheSheet)
{
    DemoApp app;
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn(app));
    gui::ScreenSystem& system = *app.screen_system();
    fenwix::Skin& skin = *fenwix::skin();
    gui::LevelCompleteScreen won(&system, velko::PooledString("1;0"), [] {});
    won.set_level_score(1164);
    won.set_bonus_rows({{skin.text("menu/LevelCompleteScreen/table_bonuses/level_complete"), 1000},
                        {skin.text("menu/LevelCompleteScreen/table_bonuses/BonusGoodClicks"), 250},
                        {skin.text("menu/LevelCompleteScreen/table_bonuses/BonusWithoutTips"), 300}});
    won.set_total_score(2714, 3);
    const std::string words = velko::narrow_string(won.text().text());
    for (const char* kind : {"object", "difference", "pair", "picture"})
        EXPECT_EQ(words.find(kind), std::string::npos) << words;

    Zest::Image* box = won.control()->background();
    ASSERT_NE(box, nullptr);
    const int width = box->GetWidth(), height = box->GetHeight();
    // The sheet's lower border: the first row under the total's line, going down from its baseline,
    // where the sheet's light ground turns dark at the values' column.
    Zest::MemoryImage ground;
    ground.Create(width, height);
    ground.Clear();
    Zest::Graphics g(&ground);
    g.DrawImage(box, 0, 0);
    const auto brightness = [](std::uint32_t p) { return int(p >> 16 & 0xff) + int(p >> 8 & 0xff) + int(p & 0xff); };
    const velko::math::Point2<std::int32_t> total = skin.position("menu/LevelCompleteScreen/result");
    const int column = skin.position("menu/LevelCompleteScreen/result/value").x - 12;
    int border = total.y;
    while (border < height && brightness(ground.GetBits()[std::size_t(border) * std::size_t(width) + std::size_t(column)]) > 450)
        ++border;
    ASSERT_LT(border, height);
    // The total's letters, drawn alone.
    Zest::MemoryImage drawn(nullptr);
    drawn.Create(width, height);
    std::fill(drawn.GetBits(), drawn.GetBits() + drawn.PixelCount(), 0xFF00FF01u);
    Zest::Graphics letters(&drawn);
    won.on_screen_control_draw(&letters);
    const std::vector<std::uint32_t> inked(drawn.GetBits(), drawn.GetBits() + drawn.PixelCount());
    const Box line = inked_rows(inked, width, total.x, width - 40, total.y - 30, border);
    ASSERT_LT(line.top, line.bottom);
    EXPECT_GE(border - line.bottom, 8) << "the total's letters end at row " << line.bottom << ", the border at " << border;

    Zest::MemoryImage frame(nullptr);
    frame.Create(1024, 768);
    std::fill(frame.GetBits(), frame.GetBits() + frame.PixelCount(), 0xFF305040u);
    Zest::Graphics screen(&frame);
    won.control()->draw_into(&screen, (1024 - width) / 2, (768 - height) / 2);
    const std::vector<std::uint32_t> pixels(frame.GetBits(), frame.GetBits() + frame.PixelCount());
    EXPECT_TRUE(Zest::testing::MatchesGolden(std::filesystem::path(SEEKSCAPE_GOLDEN_DIR) / "demo_room_won.txt", pixels,
                                             pixels, frame.GetWidth(), frame.GetHeight(), "demo_room_won.png"));
}

// A comic ends on the map: a click too many on the comic's next button, once the map has come, must
// not land on the map's back button (which opens the break menu). Both comics of the demo.
TEST_F(DemoCampaignScreens, TheComicsNextButtonStandsApartFromTheMapsBackButton)
{
    DemoApp app;
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn(app));
    gui::ScreenSystem& system = *app.screen_system();
    gui::SessionControllerBase& controller = *system.session_controller();

    gui::CampaignScreen* map = controller.campaign_screen(false, false);
    system.push_screen(map);
    system.calculate();
    ASSERT_EQ(system.top(), map);
    const fenwix::IntRect back = ScreenBox(map->back_button());
    ASSERT_LT(back.left, back.right);
    ASSERT_LT(back.top, back.bottom);
    system.pop_screen();
    system.calculate();

    std::vector<std::pair<std::string, fenwix::IntRect>> nexts;
    ASSERT_NO_FATAL_FAILURE(ComicsNextButtons(system, controller, nexts));
    for (const auto& [name, next] : nexts) {
        ASSERT_LT(next.left, next.right) << name;
        EXPECT_FALSE(Meet(next, back)) << name << " " << Text(next) << " over back " << Text(back);
    }
}

// The last action of a level ends on the map, where the badges of the levels it opens fade in: the
// button that ends that action (a won room's and a won mini-game's Continue, a comic's Next) must lie
// clear of every badge, so that a double click on it, or one click too many, cannot open a room the
// player did not choose (the walking game's Continue stood over the gallery's badge).
TEST_F(DemoCampaignScreens, TheButtonsThatEndALevelStandClearOfEveryBadgeOfTheMap)
{
    DemoApp app;
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn(app));
    gui::ScreenSystem& system = *app.screen_system();
    gui::SessionControllerBase& controller = *system.session_controller();

    // Every badge of both chapters, as big as its picture.
    gui::CampaignScreen* map = controller.campaign_screen(false, false);
    system.push_screen(map);
    system.calculate();
    ASSERT_EQ(system.top(), map);
    std::vector<std::pair<std::string, fenwix::IntRect>> badges;
    for (const std::string& id : CampaignBadges(controller)) {
        gui::LevelButton badge(map->control(), "menu/campaign/level-button/" + id, id);
        ASSERT_NE(badge.normal_image(), nullptr) << id;
        const auto at = fenwix::skin()->position("menu/campaign/level-button/" + id);
        badges.push_back({id, {at.x, at.y, at.x + badge.normal_image()->GetWidth(),
                               at.y + badge.normal_image()->GetHeight()}});
    }

    // The buttons as the player meets them, each dialog on top of the map.
    std::vector<std::pair<std::string, fenwix::IntRect>> buttons;
    {
        gui::MiniGameCompleteScreen done(&system, [] {});
        done.set_text("menu/LockOpen");
        system.push_modal_screen(&done);
        system.calculate();
        ASSERT_EQ(system.top(), &done);
        buttons.push_back({"a won mini-game's Continue", ScreenBox(*done.button("/continue"))});
        system.pop_screen();
        system.calculate();
    }
    {
        gui::LevelCompleteScreen won(&system, velko::PooledString("0;0"), [] {});
        system.push_modal_screen(&won);
        system.calculate();
        ASSERT_EQ(system.top(), &won);
        buttons.push_back({"a won room's Continue", ScreenBox(*won.button("/continue"))});
        system.pop_screen();
        system.calculate();
    }
    ASSERT_NO_FATAL_FAILURE(ComicsNextButtons(system, controller, buttons));

    for (const auto& [name, button] : buttons) {
        ASSERT_LT(button.left, button.right) << name;
        ASSERT_LT(button.top, button.bottom) << name;
        // Inside the screen, where the player can click it.
        EXPECT_TRUE(button.left >= 0 && button.top >= 0 && button.right <= 1024 && button.bottom <= 768)
            << name << " at " << Text(button);
        for (const auto& [id, badge] : badges)
            EXPECT_FALSE(Meet(button, badge)) << name << " at " << Text(button) << " over the badge " << id << " at "
                                              << Text(badge);
    }
}

// Each chapter numbers its own levels: the badges of the second chapter's first, second and third
// level carry the figures of the first chapter's (the light strokes of the figure in the same places),
// in a seal of their own colour; two levels of one chapter differ.
TEST_F(DemoCampaignScreens, EachChaptersBadgesNumberItsOwnLevelsFromOne)
{
    DemoApp app;
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn(app));
    gui::ScreenSystem& system = *app.screen_system();
    gui::CampaignScreen* map = system.session_controller()->campaign_screen(false, false);
    system.push_screen(map);
    system.calculate();
    ASSERT_EQ(system.top(), map);
    // The figure's pixels (a pale cream on the seal; the seals, the gilt ring and the shadow have
    // little blue) and the colour under the middle of the seal's upper half.
    struct Badge {
        std::vector<bool> figure;
        std::uint32_t seal = 0;
    };
    std::vector<Badge> badges;
    for (int level = 0; level < 6; ++level) {
        const std::string id = "level" + std::to_string(level);
        gui::LevelButton button(map->control(), "menu/campaign/level-button/" + id, id);
        auto* picture = dynamic_cast<Zest::MemoryImage*>(button.normal_image());
        ASSERT_NE(picture, nullptr) << id;
        const int width = picture->GetWidth(), height = picture->GetHeight();
        const std::uint32_t* bits = picture->GetBits();
        Badge badge;
        for (int i = 0; i < width * height; ++i)
            badge.figure.push_back((bits[i] >> 24) > 0xC0 && (bits[i] & 0xFF) > 150);
        badge.seal = bits[(height / 4 + 6) * width + width / 2 - 14] & 0xFFFFFFu;
        badges.push_back(std::move(badge));
    }
    // How much two figures cover alike: the pixels of both over the pixels of either.
    const auto alike = [](const std::vector<bool>& a, const std::vector<bool>& b) {
        std::size_t both = 0, either = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
            both += a[i] && b[i] ? 1 : 0;
            either += a[i] || b[i] ? 1 : 0;
        }
        return either == 0 ? 0.0 : double(both) / double(either);
    };
    for (int number = 0; number < 3; ++number) {
        const Badge& first = badges[std::size_t(number)];
        const Badge& second = badges[std::size_t(number + 3)];
        EXPECT_GT(alike(first.figure, second.figure), 0.9) << "level " << number + 1 << " of each chapter";
        EXPECT_NE(first.seal, second.seal) << "level " << number + 1 << " of each chapter";
        for (int other = 0; other < 3; ++other)
            if (other != number) {
                EXPECT_LT(alike(first.figure, badges[std::size_t(other)].figure), 0.8) << number << " " << other;
            }
    }
}

// A button that leaves a screen must not stand where a button of the next screen stands that acts on
// one click: the second click of a double click on it, or one click too many, would work the next
// screen (a room's Map stood over the map's Back and opened its break menu). The pairs a player meets
// one after the other: what leaves for the map (a room's Map, a won room's or mini-game's Continue, a
// comic's Next, the saved game's Load, the break menu's Continue) and the map's Back and badges; the
// map's Back and the break menu; the main menu's Play, the game-mode question and the saved-game
// question, and the start comic they lead to; and the buttons that go back to the main menu.
TEST_F(DemoCampaignScreens, TheButtonsThatLeaveAScreenStandClearOfTheNextScreensButtons)
{
    DemoApp app;
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn(app));
    gui::ScreenSystem& system = *app.screen_system();
    gui::SessionControllerBase& controller = *system.session_controller();

    // Every button by name, where the player meets it, each screen on top in turn.
    std::map<std::string, fenwix::IntRect> at;
    const auto on_top = [&](fenwix::BasicScreen* screen, bool modal, const std::function<void()>& read) {
        if (modal)
            system.push_modal_screen(screen);
        else
            system.push_screen(screen);
        system.calculate();
        ASSERT_EQ(system.top(), screen);
        read();
        system.pop_screen();
        system.calculate();
    };
    gui::CampaignScreen* map = controller.campaign_screen(false, false);
    ASSERT_NO_FATAL_FAILURE(on_top(map, false, [&] {
        at["the map's Back"] = ScreenBox(map->back_button());
        for (const std::string& id : CampaignBadges(controller)) {
            gui::LevelButton badge(map->control(), "menu/campaign/level-button/" + id, id);
            ASSERT_NE(badge.normal_image(), nullptr) << id;
            const auto corner = fenwix::skin()->position("menu/campaign/level-button/" + id);
            at["the map's badge " + id] = {corner.x, corner.y, corner.x + badge.normal_image()->GetWidth(),
                                           corner.y + badge.normal_image()->GetHeight()};
        }
        // A room's panel button, as the room's interface makes it from the skin on a screen-wide desktop.
        fenwix::ImageTextPushButton room_map(map->control(), "menu/game/interface/campaign");
        at["a room's Map"] = ScreenBox(room_map);
    }));
    gui::MainMenuScreen* menu = controller.main_menu_screen();
    ASSERT_NO_FATAL_FAILURE(on_top(menu, false, [&] {
        const std::pair<const char*, gui::MainMenuScreen::Button> items[] = {
            {"Play", gui::MainMenuScreen::play},           {"Options", gui::MainMenuScreen::options},
            {"Best results", gui::MainMenuScreen::results}, {"Trophy room", gui::MainMenuScreen::trophy_room},
            {"Gallery", gui::MainMenuScreen::gallery},     {"Change player", gui::MainMenuScreen::logoff},
            {"Quit", gui::MainMenuScreen::exit}};
        for (const auto& [name, which] : items)
            at[std::string("the main menu's ") + name] = ScreenBox(menu->button(which));
    }));
    const auto dialog = [&](gui::TextDialog* shown, const std::string& what,
                            std::vector<std::pair<std::string, std::string>> buttons) {
        on_top(shown, true, [&] {
            for (const auto& [name, path] : buttons) {
                ASSERT_NE(shown->button(path), nullptr) << what << " " << path;
                at[what + "'s " + name] = ScreenBox(*shown->button(path));
            }
        });
    };
    ASSERT_NO_FATAL_FAILURE(dialog(controller.continue_saved_game_screen(), "the saved-game question",
                                   {{"Load", "/load-saved-game"}, {"Start anew", "/start-new-game"}, {"Cancel", "/cancel"}}));
    ASSERT_NO_FATAL_FAILURE(dialog(controller.select_game_mode_screen(), "the game-mode question",
                                   {{"Campaign", "/campaign"}, {"Single", "/single"}, {"Back", "/back"}}));
    ASSERT_NO_FATAL_FAILURE(dialog(controller.game_break_screen(), "the break menu",
                                   {{"Continue", "/continue"}, {"Options", "/options"}, {"Main menu", "/exit"}}));
    {
        gui::MiniGameCompleteScreen done(&system, [] {});
        done.set_text("menu/LockOpen");
        ASSERT_NO_FATAL_FAILURE(dialog(&done, "a won mini-game", {{"Continue", "/continue"}}));
    }
    {
        gui::LevelCompleteScreen won(&system, velko::PooledString("0;0"), [] {});
        ASSERT_NO_FATAL_FAILURE(dialog(&won, "a won room", {{"Continue", "/continue"}}));
    }
    {
        std::vector<std::pair<std::string, fenwix::IntRect>> nexts;
        ASSERT_NO_FATAL_FAILURE(ComicsNextButtons(system, controller, nexts));
        at.insert(nexts.begin(), nexts.end());
    }

    // The map's buttons, the main menu's, and what a button leads to.
    std::vector<std::string> map_buttons{"the map's Back"}, menu_buttons;
    for (const auto& [name, box] : at) {
        if (name.rfind("the map's badge ", 0) == 0)
            map_buttons.push_back(name);
        if (name.rfind("the main menu's ", 0) == 0)
            menu_buttons.push_back(name);
    }
    const std::vector<std::string> saved_game{"the saved-game question's Load", "the saved-game question's Start anew",
                                              "the saved-game question's Cancel"};
    const std::vector<std::string> start_comic{"the comic start's Next"};
    const auto both = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::pair<const char*, std::vector<std::string>> leaves[] = {
        {"a room's Map", map_buttons},
        {"a won room's Continue", map_buttons},
        {"a won mini-game's Continue", map_buttons},
        {"the comic start's Next", map_buttons},
        {"the comic c1's Next", map_buttons},
        {"the saved-game question's Load", map_buttons},
        {"the saved-game question's Start anew", start_comic},
        {"the saved-game question's Cancel", menu_buttons},
        {"the map's Back", {"the break menu's Continue", "the break menu's Options", "the break menu's Main menu"}},
        {"the break menu's Continue", map_buttons},
        {"the break menu's Main menu", menu_buttons},
        {"the main menu's Play",
         both(both({"the game-mode question's Campaign", "the game-mode question's Single", "the game-mode question's Back"},
                   saved_game),
              start_comic)},
        {"the game-mode question's Campaign", both(saved_game, start_comic)},
        {"the game-mode question's Single", both(saved_game, start_comic)},
        {"the game-mode question's Back", menu_buttons},
    };
    for (const auto& [name, next] : leaves) {
        ASSERT_EQ(at.count(name), 1u) << name;
        const fenwix::IntRect button = at.at(name);
        ASSERT_LT(button.left, button.right) << name;
        ASSERT_LT(button.top, button.bottom) << name;
        EXPECT_TRUE(button.left >= 0 && button.top >= 0 && button.right <= 1024 && button.bottom <= 768)
            << name << " at " << Text(button);
        for (const std::string& other : next) {
            ASSERT_EQ(at.count(other), 1u) << other;
            EXPECT_FALSE(Meet(button, at.at(other)))
                << name << " at " << Text(button) << " over " << other << " at " << Text(at.at(other));
        }
    }
}

// The level loading screen of the demo covers the screen, so the loading picture it draws reaches the
// frame: the line "Loading" and its percentage show in white on the black, where a screen of no size
// would leave the whole frame black.
TEST_F(DemoCampaignScreens, TheLevelLoadingScreenShowsItsLoadingPicture)
{
    DemoApp app;
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn(app));
    gui::ScreenSystem& system = *app.screen_system();
    gui::SessionControllerBase& controller = *system.session_controller();

    const gui::RendererList nothing_to_load;
    auto loading = std::make_shared<gui::LevelLoadingScreen>(&system, nothing_to_load);
    EXPECT_EQ(loading->control()->position(), (velko::math::Point2<int>{0, 0}));
    EXPECT_EQ(loading->control()->dimensions(), (velko::math::Dimensions2<int>{1024, 768}));
    controller.push_modal_screen(loading);
    system.calculate();
    ASSERT_EQ(system.top(), loading.get());
    app.DrawFrame();

    Zest::DDImage* screen = app.mDDInterface->GetScreenImage();
    ASSERT_NE(screen, nullptr);
    const std::uint32_t* frame = screen->GetBits();
    ASSERT_NE(frame, nullptr);
    // The text line of the loading picture (at 412;700 in the demo's skin) is drawn in white on the
    // picture's black backdrop: its glyphs light up pixels there, grey at their edges.
    int lit = 0;
    for (int y = 660; y < 745; ++y)
        for (int x = 380; x < 660; ++x) {
            const std::uint32_t p = frame[std::size_t(y) * 1024 + std::size_t(x)];
            const std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (r > 64 && r == g && g == b)
                ++lit;
        }
    EXPECT_GT(lit, 200);
    EXPECT_EQ(frame[0] & 0xFFFFFFu, 0u);
    loading->terminate_loading_thread();
}

// The campaign ends, after the last level's mini-games, with its farewell. Under it lies the closing
// picture of the last room (the transition screen stays under the mini-games until it is on top
// again), so the farewell covers the whole screen: a scenario action over its own picture, with its
// one phrase on the picture's band. Nothing of a screen below shows through.
TEST_F(DemoCampaignScreens, TheCampaignsFarewellCoversTheScreenBelowIt)
{
    DemoApp app;
    app.Init();
    ASSERT_NO_FATAL_FAILURE(RunPastTheLoading(app));
    gui::ScreenSystem& system = *app.screen_system();
    core::Session& session = system.session_controller()->session();
    LogInAPlayer(session);
    const core::CampaignBase* campaign = session.campaign();
    ASSERT_NE(campaign, nullptr);
    const auto& last = campaign->level(velko::PooledString("1;4")).actions().back();
    ASSERT_EQ(last.kind(), core::LevelActionKind::scenario_action);
    const auto& farewell = dynamic_cast<const core::LevelActionData_ScenarioAction&>(*last.data());
    EXPECT_EQ(farewell.id, "outro");

    quests::QuestsManager dialogs;
    dialogs.load(core::quest_dialogs_file_path());
    const std::shared_ptr<quests::Quest> quest = dialogs.find("q");
    ASSERT_NE(quest, nullptr);
    ScenarioActionScreen scene(&system, quest->sub_quest(farewell.id), quests::base_quests_events(), farewell.image);
    EXPECT_EQ(velko::narrow_string(scene.page().text().text()),
              "You have seen every room now. The house will keep its secrets until you come back.");

    // Over a screen below of one plain colour that no picture of the demo has.
    constexpr std::uint32_t below = 0xFF00FF01u;
    Zest::MemoryImage frame(nullptr);
    frame.Create(1024, 768);
    std::fill(frame.GetBits(), frame.GetBits() + frame.PixelCount(), below);
    Zest::Graphics g(&frame);
    scene.control()->draw_into(&g, 0, 0);
    const std::vector<std::uint32_t> pixels(frame.GetBits(), frame.GetBits() + frame.PixelCount());
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), below), 0);
    EXPECT_TRUE(Zest::testing::MatchesGolden(std::filesystem::path(SEEKSCAPE_GOLDEN_DIR) / "demo_farewell.txt", pixels,
                                             pixels, frame.GetWidth(), frame.GetHeight(), "demo_farewell.png"));
}

// Each chapter's map: a player offered a level sees that chapter's own map with the level's badge,
// and the badge stands on the map's road (the skin's badge positions and the generator's places
// agree). The second chapter's map opens once the first chapter is done.
TEST_F(DemoCampaignScreens, EachChapterShowsItsOwnMapWithItsBadgesOnItsRoad)
{
    DemoApp app;
    app.Init();
    ASSERT_NO_FATAL_FAILURE(RunPastTheLoading(app));
    gui::ScreenSystem& system = *app.screen_system();
    gui::SessionControllerBase& controller = *system.session_controller();
    core::Session& session = controller.session();
    LogInAPlayer(session);
    core::CampaignProgressBase& progress = *session.current_profile()->property<core::CampaignPlayer>()->progress();
    const core::CampaignBase* campaign = session.campaign();
    ASSERT_NE(campaign, nullptr);
    ASSERT_EQ(campaign->chapters_num(), 2u);
    const std::size_t mark = log_text().size();

    // The map's own picture (without the badges), as a chapter's first badge shows it.
    std::vector<std::vector<std::uint32_t>> maps;
    std::size_t button_number = 0;
    for (std::size_t chapter = 0; chapter < 2; ++chapter) {
        ASSERT_EQ(campaign->levels_num(chapter), chapter == 0 ? 3u : 5u);
        for (std::size_t level = 0; level < campaign->levels_num(chapter); ++level, ++button_number) {
            const velko::PooledString id(std::to_string(chapter) + ";" + std::to_string(level));
            SCOPED_TRACE(id.str());
            gui::CampaignScreen* map = controller.campaign_screen(false, false);
            system.push_screen(map);
            system.calculate();
            ASSERT_EQ(system.top(), map);
            ASSERT_EQ(map->level_buttons().size(), 1u);
            const gui::LevelButton& badge = *map->level_buttons()[0];
            const std::string button = "level" + std::to_string(button_number);
            EXPECT_EQ(badge.button_id(), button);
            ASSERT_NE(badge.normal_image(), nullptr);
            ASSERT_NE(map->background(), nullptr);
            ASSERT_EQ(map->background()->GetWidth(), 1024);
            ASSERT_EQ(map->background()->GetHeight(), 768);
            Zest::MemoryImage picture;
            picture.Create(1024, 768);
            Zest::Graphics g(&picture);
            g.DrawImage(map->background(), 0, 0);
            const std::vector<std::uint32_t> pixels(picture.GetBits(), picture.GetBits() + picture.PixelCount());
            if (level == 0)
                maps.push_back(pixels);
            else
                EXPECT_EQ(pixels, maps.back()) << "the map changed within the chapter";

            // Under the badge's middle, the road's dark brown.
            const velko::math::Point2<std::int32_t> at = fenwix::skin()->position("menu/campaign/level-button/" + button);
            const int x = at.x + badge.normal_image()->GetWidth() / 2, y = at.y + badge.normal_image()->GetHeight() / 2;
            ASSERT_TRUE(x >= 0 && x < 1024 && y >= 0 && y < 768) << x << ", " << y;
            const std::uint32_t under = pixels[std::size_t(y) * 1024 + std::size_t(x)];
            const int red = int(under >> 16 & 0xff), green = int(under >> 8 & 0xff), blue = int(under & 0xff);
            EXPECT_TRUE(std::abs(red - 118) < 30 && std::abs(green - 75) < 30 && std::abs(blue - 37) < 30)
                << "not on the road at " << x << ", " << y << ": " << red << ", " << green << ", " << blue;
            Draw(*map);
            system.pop_screen();
            system.calculate();

            if (chapter == 1 && level + 1 == campaign->levels_num(chapter))
                break;
            progress.set_level_id_curr(id);
            for (std::uint32_t action = 0; action < campaign->level(id).actions().size(); ++action)
                progress.on_action_done(id, action);
        }
    }
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_NE(maps[0], maps[1]) << "both chapters show the same map";
    const std::string added = log_text().substr(std::min(mark, log_text().size()));
    EXPECT_EQ(added.find("EXPECT"), std::string::npos) << added;
    EXPECT_EQ(added.find("Could not"), std::string::npos) << added;
}

} } // namespace

namespace { namespace SEEKSCAPE_UNITY_ID {

// The first room of a new player: the talk that opens it answered, the parlour comes at once as the
// level's next step; its map button then shows the map, and the parlour does not come back from the
// save the button made, paused.
TEST_F(DemoCampaignScreens, TheFirstRoomsMapButtonAfterTheTalkShowsTheMap)
{
    DemoApp app;
    app.Init();
    ASSERT_NO_FATAL_FAILURE(RunPastTheLoading(app));
    gui::ScreenSystem& system = *app.screen_system();
    gui::SessionControllerBase& controller = *system.session_controller();
    const auto player = LogInAPlayer(controller.session(), true);
    ASSERT_NE(player, nullptr);
    const auto step = [&] { Step(app); };
    const auto click = [&](const fenwix::Control& control) { Click(system, control); };
    gui::CampaignScreen* map = controller.campaign_screen(false, false);
    system.push_screen(map);
    step();
    ASSERT_EQ(system.top(), map);
    // The first level's badge.
    map->campaign_manager().start_level(velko::PooledString("0;0"));

    // The talk, to its question; "Show me the parlour."
    QuestDialogScreen* talk = nullptr;
    for (int i = 0; i < 500 && (talk == nullptr || talk->push_effect() != nullptr); ++i) {
        step();
        talk = dynamic_cast<QuestDialogScreen*>(system.top());
    }
    ASSERT_NE(talk, nullptr);
    const fenwix::Control* parlour = nullptr;
    for (int i = 0; i < 5 && parlour == nullptr; ++i) {
        for (const auto& answer : talk->current_page().buttons())
            if (velko::narrow_string(answer->text()) == "Show me the parlour.")
                parlour = answer.get();
        if (parlour == nullptr)
            talk->current_page().next();
    }
    ASSERT_NE(parlour, nullptr);
    click(*parlour);

    // The parlour, loaded behind its loading screen.
    gui::GameScreen* room = nullptr;
    for (int i = 0; i < 3000 && (room == nullptr || !room->desktop().is_enabled()); ++i) {
        step();
        room = dynamic_cast<gui::GameScreen*>(system.top());
    }
    ASSERT_NE(room, nullptr);
    for (int i = 0; i < 60; ++i)
        step();
    ASSERT_EQ(system.top(), room);
    click(room->desktop().interface().campaign_button());
    // Until the map stands, or what comes instead (the room again, restored behind its loading screen,
    // under its pause box).
    for (int i = 0; i < 3000 && dynamic_cast<gui::GamePauseScreen*>(system.top()) == nullptr; ++i) {
        step();
        if (i > 120 && system.top() == map)
            break;
    }
    EXPECT_EQ(system.top(), map);
    EXPECT_EQ(dynamic_cast<gui::GamePauseScreen*>(system.top()), nullptr);
    EXPECT_FALSE(system.contains(room));
    EXPECT_TRUE(player->progress()->level_id_curr().empty());
}

// The study, the shed and the pantry, as a player meets them from the map, each won at once: a won
// room's score before its bonuses is what that room earned (nothing, here), not the rooms before it
// too, and the records its dialog opens list the player once, with the room's own total.
TEST_F(DemoCampaignScreens, TheLastRoomsAreEachScoredAndRecordedOnTheirOwn)
{
    DemoApp app;
    app.Init();
    ASSERT_NO_FATAL_FAILURE(RunPastTheLoading(app));
    gui::ScreenSystem& system = *app.screen_system();
    gui::SessionControllerBase& controller = *system.session_controller();
    core::Session& session = controller.session();
    const auto player = LogInAPlayer(session, true);
    ASSERT_NE(player, nullptr);
    core::CampaignProgressBase& progress = *player->progress();
    const core::CampaignBase* campaign = session.campaign();
    ASSERT_NE(campaign, nullptr);
    const auto step = [&] { Step(app); };
    const auto click = [&](const fenwix::Control& control) { Click(system, control); };

    // Every level before the study's is done.
    for (int level = 0; level < 20; ++level) {
        const std::vector<velko::PooledString> offered = progress.levels_to_offer();
        ASSERT_FALSE(offered.empty());
        const auto& actions = campaign->level(offered.front()).actions();
        ASSERT_FALSE(actions.empty());
        const auto* game = dynamic_cast<const core::LevelActionData_Game*>(actions.front().data().get());
        if (game != nullptr && game->fname == "study")
            break;
        progress.set_level_id_curr(offered.front());
        for (std::uint32_t action = 0; action < actions.size(); ++action)
            progress.on_action_done(offered.front(), action);
        progress.close_level(offered.front());
    }

    gui::CampaignScreen* map = controller.campaign_screen(false, false);
    system.push_screen(map);
    step();
    ASSERT_EQ(system.top(), map);
    for (const std::string room : {"study", "shed", "pantry"}) {
        SCOPED_TRACE(room);
        // The room, loaded behind its loading screen: the map's next level, unless it came at once. The
        // won room's zoom into its frame waits for a click once it has ended.
        gui::GameScreen* screen = nullptr;
        bool started = false;
        for (int i = 0; i < 3000 && (screen == nullptr || !screen->desktop().is_enabled()); ++i) {
            if (auto* zoom = dynamic_cast<gui::ScalingGameScreen*>(system.top()); zoom != nullptr && i % 60 == 59)
                click(*zoom->control());
            if (!started && system.top() == map && system.is_idle() && !progress.levels_to_offer().empty()) {
                started = true;
                map->campaign_manager().start_level(progress.levels_to_offer().front());
            }
            step();
            screen = dynamic_cast<gui::GameScreen*>(system.top());
        }
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->desktop().level_info().name(), room);
        screen->desktop().game().mission()->cheat_complete();

        gui::LevelCompleteScreen* won = nullptr;
        for (int i = 0; i < 3000 && (won == nullptr || won->push_effect() != nullptr); ++i) {
            step();
            won = dynamic_cast<gui::LevelCompleteScreen*>(system.top());
        }
        ASSERT_NE(won, nullptr);
        EXPECT_EQ(won->level_id(), screen->desktop().level_info().level_id());
        EXPECT_EQ(won->level_score(), 0);
        ASSERT_TRUE(won->has_result());
        std::int32_t rows = 0;
        for (const gui::LevelCompleteScreen::BonusRow& row : won->bonus_rows())
            rows += row.value;
        EXPECT_EQ(won->total_score(), rows);

        won->on_records();
        step();
        auto* records = dynamic_cast<gui::LevelRecordsScreen*>(system.top());
        ASSERT_NE(records, nullptr);
        std::vector<std::u16string> players_scores;
        for (std::size_t i = 0; i + 1 < records->spots().size(); i += 2)
            if (records->spots()[i]->text() == u"Demo")
                players_scores.push_back(records->spots()[i + 1]->text());
        EXPECT_EQ(players_scores, std::vector<std::u16string>{velko::wide_string(std::to_string(won->total_score()))});
        for (int i = 0; i < 200 && records->push_effect() != nullptr; ++i)
            step();
        click(records->ok_button());
        for (int i = 0; i < 200 && (system.top() != won || won->push_effect() != nullptr); ++i)
            step();
        ASSERT_EQ(system.top(), won);
        click(*won->button("/continue"));
        step();
    }
}

} } // namespace
