// The campaign map and its level buttons on a headless game: a button per offered level, in order,
// over the chapter's background; clicks start levels in the campaign mode only; the map opened to go
// on with a level; the finished campaign's best results; a dialog's answer and the next level; the
// main menu's ways onto the map; no player; and the buttons' fade, sounds and outline. A player who
// leaves the answered dialog's level for the map gets the map.
#include "shell/CampaignScreen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "campaign/Profile.h"
#include "campaign/ProfilesList.h"
#include "campaign/Session.h"
#include "fenwix/AnimationData.h"
#include "fenwix/MusicPlaylist.h"
#include "fenwix/SoundPlayer.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Events.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/TextSpots.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/sound/DSoundManager.h"
#include "shell/Accessors.h"
#include "shell/Dialogs.h"
#include "shell/LevelButton.h"
#include "shell/MainMenuScreen.h"
#include "shell/MiniGameScreenCreator.h"
#include "shell/QuestDialogScreen.h"
#include "shell/ResultsScreens.h"
#include "shell/SessionController.h"
#include "support/PixelNear.h"
#include "FixedWidthFont.h"
#include "HeadlessGame.h"
#include "RecordingImage.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = velko::game::gui;
namespace core = velko::game::core;
namespace fenwix = velko::fenwix;
namespace fs = std::filesystem;
using velko::PooledString;
using Zest::test::FixedWidthFont;
using Zest::test::ImageOp;
using Zest::test::RecordingImage;

const char* const skin_xml = R"(<menu>
  <dialogs>
    <plain dimensions="300;200"><title position="0;10" color="10;20;30"/><text color="40;50;60"/></plain>
  </dialogs>
  <buttons><default dimensions="100;20"/></buttons>
  <main position="0;0" dimensions="400;300">
    <play type="default" position="150;40"/>
    <options type="default" position="150;65"/>
    <results type="default" position="150;90"/>
    <trophy_room type="default" position="150;115"/>
    <gallery type="default" position="150;140"/>
    <logoff type="default" position="150;165"/>
    <exit type="default" position="150;190"/>
    <welcome position="200;10" color="250;240;230"><font id="test/font"/></welcome>
    <publisher position="5;250"/>
    <developer position="350;250"/>
  </main>
  <campaign position="0;0" dimensions="400;300">
    <back type="default" position="10;270"/>
    <text_choose_level color="1;2;3"><position_center_by_x position="200;20"/></text_choose_level>
    <choosed_level color="4;5;6"/>
    <level-button>
      <b0 image="b0" position="50;100" dimensions="60;40"/>
      <b1 image="b1" position="150;100" dimensions="60;40"/>
      <b2 position="250;100"/>
      <b3 image="strip" position="50;200"/>
    </level-button>
  </campaign>
  <continue-saved-game type="plain">
    <load-saved-game type="default" position="10;150"/>
    <start-new-game type="default" position="110;150"/>
    <cancel type="default" position="210;150"/>
  </continue-saved-game>
  <game-break type="plain">
    <continue type="default" position="10;150"/>
    <options type="default" position="110;150"/>
    <exit type="default" position="210;150"/>
  </game-break>
  <best-results dimensions="400;300">
    <cancel type="default" position="20;260"/>
    <clear type="default" position="300;260"/>
    <name position="20;40" offset="0;20" color="1;2;3"/>
    <score position="250;40" offset="5;20" color="4;5;6"/>
  </best-results>
  <quest_dialog position="0;0" dimensions="400;300">
    <talker position="10;10"/>
    <text position="80;10" dimensions="300;60" color="1;1;1"/>
    <next position="350;250" dimensions="20;20"/>
    <prev position="320;250" dimensions="20;20"/>
    <ok position="10;250" dimensions="60;20"/>
    <answer dimensions="200;20"/>
    <answers position="80;120" offset="0;30"/>
  </quest_dialog>
  <stand_in position="0;0" dimensions="100;100"/>
</menu>
)";

const char* const manifest_xml = R"(<ResourceManifest>
  <Resources id="Init">
    <Font id="menu/dialogs/plain/title/font" path="!sys:DejaVu Sans" size="16"/>
    <Font id="menu/dialogs/plain/text/font" path="!sys:DejaVu Sans" size="12"/>
    <Font id="menu/buttons/default/font" path="!sys:DejaVu Sans" size="12"/>
    <Font id="menu/best-results/name/font" path="!sys:DejaVu Sans" size="12"/>
    <Font id="menu/best-results/score/font" path="!sys:DejaVu Sans" size="12"/>
    <Font id="root/quests/font" path="!sys:DejaVu Sans" size="12"/>
    <Image id="menu/main/publisher" path="pictures/logo.png"/>
    <Image id="menu/main/developer" path="pictures/logo.png"/>
    <Image id="root/quests/talkers/maid" path="pictures/face.png"/>
  </Resources>
</ResourceManifest>
)";

const char* const common_skin_xml = R"(<menu>
  <game score_initial="1000"><fouls type="cursor_hide" value="3"/></game>
  <campaign enable="true"/>
</menu>
)";

// Two levels open from the start; the third opens once the first is done. The first begins with the
// dialog "intro", every other action is a mini-game.
const std::string k_campaign = campaign_files::campaign(
    "graph", R"(<chapter0 background="c0">)"
             R"(<level0 level_button_id="b0"><action0 type="dialog" id="intro"/>)"
             R"(<action1 type="mini_game" mini_game_type="lock" id="m0"/></level0>)"
             R"(<level1 level_button_id="b1"><action0 type="mini_game" mini_game_type="lock" id="m1"/></level1>)"
             R"(<level2 level_button_id="b2" level_for_activation_0="0">)"
             R"(<action0 type="mini_game" mini_game_type="lock" id="m2"/></level2>)"
             R"(</chapter0>)");

// The quests are read once per run by the first campaign manager: these are the campaign manager's
// tests' own, so that either may come first.
const char* const k_dialogs = R"(<?xml version="1.0" encoding="windows-1251"?>
<quests><q><sub_quests>
  <intro><dialog><question talker="maid" text="Ready?"><answer text="No"/><answer text="Yes"/></question></dialog></intro>
  <outro><dialog><phrase talker="butler" text="Farewell"/></dialog></outro>
  <letter><dialog><phrase talker="narrator" text="A letter"/></dialog></letter>
</sub_quests></q></quests>
)";

const PooledString kLevel0{"0;0"};
const PooledString kLevel1{"0;1"};
const PooledString kLevel2{"0;2"};

// Records every sound name it is asked to find.
class RecordingSounds : public Zest::DSoundManager {
public:
    using DSoundManager::DSoundManager;
    int FindSoundId(const std::string& name) override
    {
        names.push_back(name);
        return DSoundManager::FindSoundId(name);
    }
    std::vector<std::string> names;
};

class CampaignScreenTest : public test_support::HeadlessGameTest {
protected:
    void SetUp() override
    {
        CampaignTestBase::SetUp();
        fs::remove_all(work_path("appdata"));
        StartGame({skin_xml, "<menu/>", manifest_xml, common_skin_xml}, [this] {
            write("levels/campaign.xml", campaign_files::campaign_file(k_campaign));
            write("levels/dialogs.xml", k_dialogs);
            write("data/music/campaign.txt", "data/music/none.ogg\n");
            WritePicture("pictures/logo.png", 20, 20);
            WritePicture("pictures/face.png", 30, 40);
            WritePicture("data/gui/backgrounds/c0.png", 400, 300);
            for (const char* name : {"b0", "b1"}) {
                WritePicture(std::string("data/gui/buttons/levels/") + name + "-normal.png", 60, 40);
                WritePicture(std::string("data/gui/buttons/levels/") + name + "-normal-active.png", 60, 40);
            }
            m_caption_font = AddFont("menu/campaign/text_choose_level");
            // The game's data folder, as the application sets it at start-up.
            gui::set_data_path("data/");
            AddFont("menu/campaign/choosed_level");
            AddFont("test/font");
        });
        delete m_app->mSoundManager;
        m_sounds = new RecordingSounds(&m_window, false);
        m_app->mSoundManager = m_sounds;
        m_previous_creator = gui::set_minigame_screen_creator(
            [this](gui::ScreenSystem* system, const std::string& type, const std::string& node,
                   gui::MiniGameScreenCallbacks callbacks) {
                m_mini_games.push_back(type + " " + node);
                m_mini_game_callbacks = std::move(callbacks);
                return std::make_shared<gui::BasicModalScreen>(system, "menu/stand_in");
            });
        Step();
        Step();
        ASSERT_FALSE(m_system->is_empty());
        m_start = m_system->top();
    }

    void TearDown() override
    {
        if (m_system && m_system->session_controller())
            m_system->session_controller()->clear_kept_screens();
        gui::set_minigame_screen_creator(std::move(m_previous_creator));
        gui::set_data_path("");
        fenwix::release_sound_handles();
        StopGame();
        velko::app_config().reset_for_tests();
        CampaignTestBase::TearDown();
    }

    void WritePicture(const std::string& relative, int width, int height)
    {
        const fs::path path = work_path(relative);
        fs::create_directories(path.parent_path());
        Zest::ImageLib::Image picture;
        ASSERT_TRUE(picture.Create(width, height));
        for (int i = 0; i < width * height; ++i)
            picture.GetBits()[i] = 0xff806040u;
        ASSERT_TRUE(Zest::ImageLib::WritePNGImage(path.string(), &picture));
    }

    // A picture of several frames of one colour each, in a row (or a column), listed in the frame file
    // beside it: "<stem>.png" and "<stem>_anim.dat".
    void WriteFrames(const std::string& stem, int frame_width, int frame_height,
                     const std::vector<std::uint32_t>& colours, bool in_a_row = true)
    {
        const int count = static_cast<int>(colours.size());
        const int width = in_a_row ? frame_width * count : frame_width;
        const int height = in_a_row ? frame_height : frame_height * count;
        const fs::path path = work_path(stem + ".png");
        fs::create_directories(path.parent_path());
        Zest::ImageLib::Image picture;
        ASSERT_TRUE(picture.Create(width, height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.GetBits()[y * width + x] = colours[in_a_row ? x / frame_width : y / frame_height];
        ASSERT_TRUE(Zest::ImageLib::WritePNGImage(path.string(), &picture));
        std::vector<fenwix::AnimationFrame> frames;
        for (int i = 0; i < count; ++i) {
            const int left = in_a_row ? i * frame_width : 0;
            const int top = in_a_row ? 0 : i * frame_height;
            frames.push_back({0, 0, left, top, left + frame_width, top + frame_height});
        }
        std::ofstream(work_path(stem + "_anim.dat"), std::ios::binary)
            << fenwix::anim_file_bytes(frames, {frame_width, frame_height});
    }

    FixedWidthFont* AddFont(const std::string& id)
    {
        auto* font = new FixedWidthFont(10, 12, 2, 16);
        auto* record = new Zest::ResourceManager::FontRes();
        record->mId = id;
        record->mFont = font;
        m_resources->mFontMap[id] = record;
        return font;
    }

    gui::SessionControllerBase& Controller() { return *m_system->session_controller(); }
    core::Session& Session() { return Controller().session(); }

    void LogIn(const std::string& name = "Ann")
    {
        Controller().profiles().add(std::make_shared<core::Profile>(name));
        Session().set_current_profile(Controller().profiles().find(name));
    }
    std::shared_ptr<core::CampaignPlayer> Player()
    {
        const auto profile = Session().current_profile();
        return profile ? profile->property<core::CampaignPlayer>() : nullptr;
    }
    core::CampaignProgressBase& Progress() { return *Player()->progress(); }

    // The map from the controller's getter, pushed and on top.
    gui::CampaignScreen& ShowMap(bool start_on_activation = false)
    {
        gui::CampaignScreen* map = Controller().campaign_screen(start_on_activation, false);
        m_system->push_screen(map);
        Step();
        EXPECT_EQ(m_system->top(), map);
        return *map;
    }

    // The level's actions all done.
    void Finish(const PooledString& level)
    {
        const std::size_t actions = Session().campaign()->level(level).actions().size();
        Progress().set_level_id_curr(level);
        for (std::uint32_t index = 0; index < actions; ++index) {
            Progress().on_action_started(level, index);
            Progress().on_action_done(level, index);
        }
    }

    // The map covered by a closed screen for a step, then back on top for two: it rebuilds then.
    void ComeBackOverAClosedScreen()
    {
        gui::BasicModalScreen cover(m_system.get(), "menu/stand_in");
        m_system->push_modal_screen(&cover);
        Step();
        m_system->pop_screen();
        Step();
        Step();
    }

    void ClickAt(int x, int y)
    {
        m_system->input().set_position(x, y);
        fenwix::SelectPressEvent press(&m_system->input());
        m_system->dispatch_event(&press);
        fenwix::SelectReleaseEvent release(&m_system->input());
        m_system->dispatch_event(&release);
    }
    void Click(const fenwix::Control& control)
    {
        const auto at = control.absolute_position();
        const auto size = control.dimensions();
        ClickAt(at.x + size.width / 2, at.y + size.height / 2);
    }
    void Hover(int x, int y)
    {
        m_system->input().set_position(x, y);
        fenwix::PositionEvent move(&m_system->input(), {0, 0});
        m_system->dispatch_event(&move);
    }

    static std::vector<std::string> ButtonIds(const gui::CampaignScreen& map)
    {
        std::vector<std::string> ids;
        for (const auto& button : map.level_buttons())
            ids.push_back(button->button_id());
        return ids;
    }

    // The answer "Yes" of the map's first level's dialog.
    void AnswerTheIntro(gui::CampaignScreen& map)
    {
        Click(*map.level_buttons().at(0));
        Step();
        auto* dialog = dynamic_cast<velko::dusk_grove::QuestDialogScreen*>(m_system->top());
        ASSERT_NE(dialog, nullptr);
        // Its buttons take clicks once it has faded in.
        FadeIn(*dialog);
        const auto& answers = dialog->root_page().buttons();
        ASSERT_EQ(answers.size(), 2u);
        Click(*answers[1]);
    }

    RecordingSounds* m_sounds = nullptr;  // owned by the application
    FixedWidthFont* m_caption_font = nullptr;  // owned by the resource manager
    velko::screens::Screen* m_start = nullptr;
    gui::MiniGameScreenCreator m_previous_creator;
    std::vector<std::string> m_mini_games;
    gui::MiniGameScreenCallbacks m_mini_game_callbacks;
};

// ---------------------------------------------------------------------------------------------
// The map

TEST_F(CampaignScreenTest, EachOfferedLevelHasAFadingButtonInOrderOverTheChaptersBackground)
{
    LogIn();
    gui::CampaignScreen& map = ShowMap();
    EXPECT_EQ(ButtonIds(map), (std::vector<std::string>{"b0", "b1"}));
    for (const auto& button : map.level_buttons()) {
        EXPECT_TRUE(button->is_shown());
        EXPECT_GT(button->alpha(), 0.0f);
        EXPECT_LT(button->alpha(), 255.0f);
    }
    ASSERT_NE(map.background(), nullptr);
    EXPECT_EQ(map.background()->GetWidth(), 400);
    EXPECT_EQ(m_app->music_playlist().name(), "data/music/campaign.txt");
    // The caption is centred on the skin's x.
    const int width = map.choose_level_caption().dimensions().width;
    EXPECT_GT(width, 0);
    EXPECT_EQ(map.choose_level_caption().position().x, 200 - width / 2);
    EXPECT_EQ(map.choose_level_caption().position().y, 20);

    // Once the first level is done the third opens, and the map shows it at its next rebuild.
    Finish(kLevel0);
    Progress().set_level_id_curr(PooledString());
    Step();
    EXPECT_EQ(ButtonIds(map), (std::vector<std::string>{"b0", "b1"}));
    ComeBackOverAClosedScreen();
    EXPECT_EQ(ButtonIds(map), (std::vector<std::string>{"b1", "b2"}));
}

// The map's background is read once per chapter: a rebuild as the map comes back over a closed
// screen keeps the picture it has (reading and decoding it again stalled the map's return), here told
// apart from the file rewritten meanwhile at another size.
TEST_F(CampaignScreenTest, ARebuildInTheSameChapterKeepsTheBackgroundItRead)
{
    LogIn();
    gui::CampaignScreen& map = ShowMap();
    ASSERT_NE(map.background(), nullptr);
    ASSERT_EQ(map.background()->GetWidth(), 400);
    WritePicture("data/gui/backgrounds/c0.png", 320, 200);
    Finish(kLevel0);
    Progress().set_level_id_curr(PooledString());
    ComeBackOverAClosedScreen();
    ASSERT_EQ(ButtonIds(map), (std::vector<std::string>{"b1", "b2"}));  // the map was rebuilt
    ASSERT_NE(map.background(), nullptr);
    EXPECT_EQ(map.background()->GetWidth(), 400);
}

TEST_F(CampaignScreenTest, AClickStartsTheLevelInTheCampaignModeOnly)
{
    LogIn();
    gui::CampaignScreen& map = ShowMap();
    Step();
    ASSERT_EQ(map.level_buttons().size(), 2u);

    Player()->set_game_mode(1);
    Click(*map.level_buttons()[1]);
    Step();
    EXPECT_TRUE(m_mini_games.empty());
    EXPECT_TRUE(Progress().level_id_curr().empty());
    EXPECT_EQ(m_system->top(), &map);

    Player()->set_game_mode(0);
    Click(*map.level_buttons()[1]);
    EXPECT_EQ(m_mini_games, (std::vector<std::string>{"lock m1"}));
    EXPECT_EQ(Progress().level_id_curr(), kLevel1);
    Step();
    EXPECT_NE(m_system->top(), &map);
}

TEST_F(CampaignScreenTest, AFinishedCampaignOnTopGivesWayToTheBestResults)
{
    LogIn();
    gui::CampaignScreen& map = ShowMap();
    Step();
    for (const PooledString& level : {kLevel0, kLevel1, kLevel2})
        Finish(level);
    Step();
    Step();
    EXPECT_NE(dynamic_cast<gui::BestResultsScreen*>(m_system->top()), nullptr);
    EXPECT_TRUE(m_system->top()->is_modal());
    EXPECT_FALSE(m_system->contains(&map));
    EXPECT_EQ(m_system->stack().size(), 2u);
}

TEST_F(CampaignScreenTest, AnAnswerMakesTheNextActivationStartTheFirstOfferedLevel)
{
    LogIn();
    gui::CampaignScreen& map = ShowMap();
    Step();
    AnswerTheIntro(map);
    EXPECT_TRUE(map.start_next());
    EXPECT_EQ(Player()->dialog_answers(), (std::set<std::string>{"intro-1"}));
    // The dialog ended, the level's next action (its mini-game) is shown over the map, once: the map
    // comes on top for a moment as the dialog goes, but the next level waits for the rest of this one.
    EXPECT_EQ(m_mini_games, (std::vector<std::string>{"lock m0"}));
    Step();
    Step();
    EXPECT_EQ(m_mini_games, (std::vector<std::string>{"lock m0"}));
    ASSERT_NE(m_system->top(), &map);
    EXPECT_TRUE(map.start_next());

    // The mini-game won, the level is done: the map comes on top and starts the first level offered.
    m_mini_game_callbacks.on_complete();
    m_system->pop_screen();
    Step();
    EXPECT_FALSE(map.start_next());
    EXPECT_EQ(m_mini_games, (std::vector<std::string>{"lock m0", "lock m1"}));
    EXPECT_EQ(Progress().level_id_curr(), kLevel1);
}

TEST_F(CampaignScreenTest, APlayerWhoLeavesTheAnsweredLevelForTheMapGetsTheMap)
{
    LogIn();
    gui::CampaignScreen& map = ShowMap();
    Step();
    AnswerTheIntro(map);
    Step();
    Step();
    ASSERT_EQ(m_mini_games, (std::vector<std::string>{"lock m0"}));
    ASSERT_TRUE(map.start_next());

    // The level's mini-game closed unwon: the map shows its buttons and starts nothing, not the level
    // just left (a room would come back from its save, paused).
    m_mini_game_callbacks.on_close();
    m_system->pop_screen();
    Step();
    Step();
    EXPECT_EQ(m_system->top(), &map);
    EXPECT_FALSE(map.start_next());
    EXPECT_EQ(m_mini_games, (std::vector<std::string>{"lock m0"}));
    EXPECT_TRUE(Progress().level_id_curr().empty());
    EXPECT_EQ(ButtonIds(map), (std::vector<std::string>{"b0", "b1"}));
}

TEST_F(CampaignScreenTest, AnEmptyOfferOnTheNextActivationIsLoggedAndKeepsTheFlag)
{
    LogIn();
    gui::CampaignScreen& map = ShowMap();
    Step();
    AnswerTheIntro(map);
    Step();
    ASSERT_TRUE(map.start_next());
    for (const PooledString& level : {kLevel0, kLevel1, kLevel2})
        Finish(level);
    const std::size_t mark = log_mark();
    m_system->pop_screen();
    Step();
    EXPECT_NE(expectations(mark).find("EXPECT: !levels.empty()"), std::string::npos) << expectations(mark);
    EXPECT_TRUE(map.start_next());
}

TEST_F(CampaignScreenTest, WithoutAPlayerTheMapWaitsForOne)
{
    const std::size_t mark = log_mark();
    gui::CampaignScreen& map = ShowMap();
    for (int i = 0; i < 3; ++i)
        Step();
    EXPECT_NE(expectations(mark).find("EXPECT: player"), std::string::npos);
    // Not mistaken for a finished campaign, and nothing built.
    EXPECT_EQ(m_system->top(), &map);
    EXPECT_TRUE(map.level_buttons().empty());
    EXPECT_TRUE(map.rebuild_pending());

    LogIn();
    Step();
    EXPECT_EQ(ButtonIds(map), (std::vector<std::string>{"b0", "b1"}));
}

TEST_F(CampaignScreenTest, TheBackButtonAsksAndItsExitLeavesTheMapWhileEscLeavesAtOnce)
{
    LogIn();
    struct Case {
        const char* what;
        bool esc;
        int answer;  // the break dialog's button, when asked
        bool map_stays;
    };
    const Case cases[] = {{"continue", false, gui::GameBreakScreen::Continue, true},
                          {"exit", false, gui::GameBreakScreen::Exit, false},
                          {"esc", true, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gui::CampaignScreen& map = ShowMap();
        if (c.esc) {
            map.on_back();
        } else {
            Click(map.back_button());
            Step();
            auto* menu = dynamic_cast<gui::GameBreakScreen*>(m_system->top());
            ASSERT_NE(menu, nullptr);
            EXPECT_TRUE(menu->button("/options")->is_enabled());
            Click(*menu->button(c.answer == gui::GameBreakScreen::Exit ? "/exit" : "/continue"));
        }
        Step();
        EXPECT_EQ(m_system->top() == &map, c.map_stays);
        if (c.map_stays) {
            m_system->pop_screen();
            Step();
        }
        ASSERT_EQ(m_system->top(), m_start);
    }
}

// ---------------------------------------------------------------------------------------------
// The main menu's ways onto the map

TEST_F(CampaignScreenTest, PlayWithoutPlayTimeOpensTheMapWithItsMusic)
{
    LogIn();
    gui::MainMenuScreen* menu = Controller().main_menu_screen();
    m_system->push_screen(menu);
    Step();
    menu->on_play();
    Step();
    auto* map = dynamic_cast<gui::CampaignScreen*>(m_system->top());
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->control()->is_visible());
    Step();
    EXPECT_EQ(ButtonIds(*map), (std::vector<std::string>{"b0", "b1"}));
    EXPECT_EQ(m_app->music_playlist().name(), "data/music/campaign.txt");
}

TEST_F(CampaignScreenTest, LoadingTheSavedGameOpensTheMapHiddenOverTheCurrentLevel)
{
    LogIn();
    Progress().add_play_time(5.0f);
    Progress().set_level_id_curr(kLevel1);
    std::string save = Session().level_save_path(kLevel1);
    for (char& c : save)
        if (c == '\\')
            c = '/';
    fs::create_directories(fs::path(save).parent_path());
    std::ofstream(save) << "saved";
    ASSERT_TRUE(Session().level_save_exists(kLevel1));

    gui::MainMenuScreen* menu = Controller().main_menu_screen();
    m_system->push_screen(menu);
    Step();
    menu->on_play();
    Step();
    auto* asking = dynamic_cast<gui::ContinueSavedGameScreen*>(m_system->top());
    ASSERT_NE(asking, nullptr);
    Click(*asking->button("/load-saved-game"));
    Step();
    auto* map = dynamic_cast<gui::CampaignScreen*>(Controller().slot(gui::ScreenSlot::campaign));
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(m_system->contains(map));
    EXPECT_FALSE(map->control()->is_visible());
    EXPECT_EQ(m_mini_games, (std::vector<std::string>{"lock m1"}));
}

TEST_F(CampaignScreenTest, TheDevelopersStartOpensTheMapOnceWithTheConfiguredLevelOffered)
{
    LogIn();
    velko::app_config().set("debug/@cheating", "true");
    velko::app_config().set("debug/@start_level_id", "0;2");
    velko::app_config().load_values();
    gui::MainMenuScreen* menu = Controller().main_menu_screen();
    m_system->push_screen(menu);
    Step();
    Step();
    auto* map = dynamic_cast<gui::CampaignScreen*>(m_system->top());
    ASSERT_NE(map, nullptr);
    // The level made current by the jump has nothing left to run: the map shows itself.
    EXPECT_TRUE(map->control()->is_visible());
    Step();
    const std::vector<std::string> ids = ButtonIds(*map);
    EXPECT_NE(std::find(ids.begin(), ids.end(), "b2"), ids.end());

    // Once per run: back on the menu, no second map.
    m_system->pop_screen();
    Step();
    Step();
    EXPECT_EQ(m_system->top(), menu);
}

TEST_F(CampaignScreenTest, TheForegroundAndTheBracketsOfSeveralFramesArePlacedAndDrawnByTheirFirst)
{
    // Frames of red first, then green: the foreground's two 200 x 60 one above the other, the
    // brackets' two 8 x 40 (left) and 9 x 40 (right) side by side.
    const std::uint32_t red = 0xffc00000u;
    const std::uint32_t green = 0xff00c000u;
    WriteFrames("data/gui/backgrounds/campaign-first-plane", 200, 60, {red, green}, false);
    WriteFrames("data/gui/buttons/campaign-bracket-left", 8, 40, {red, green});
    WriteFrames("data/gui/buttons/campaign-bracket-right", 9, 40, {red, green});
    LogIn();
    gui::CampaignScreen& map = ShowMap();
    // The back button (100 x 20 at 10, 270) under the cursor: bracketed.
    Hover(60, 280);
    ASSERT_TRUE(map.back_button().is_active());

    Zest::MemoryImage target;
    target.Create(1024, 768);
    Zest::Graphics g(&target);
    map.on_screen_control_draw(&g);
    const auto pixel = [&](int x, int y) { return target.GetBits()[y * 1024 + x]; };
    const std::uint32_t background = 0xff806040u;
    struct Point {
        int x;
        int y;
        std::uint32_t colour;
    };
    const Point points[] = {
        // The foreground's first frame along the bottom of the 768 rows; the second nowhere.
        {100, 708, red}, {199, 767, red}, {100, 707, 0u}, {100, 640, 0u}, {200, 740, 0u},
        // The left bracket ends at the button's left edge, the right one starts at its right edge; both
        // 10 rows above the button, whose own pictures the map does not draw.
        {2, 260, red}, {9, 299, red}, {1, 280, background}, {5, 259, background},
        {110, 260, red}, {118, 299, red}, {119, 280, background}, {127, 280, background},
    };
    for (const Point& point : points)
        EXPECT_TRUE(test_support::channels_near(pixel(point.x, point.y), point.colour, 1))
            << std::hex << pixel(point.x, point.y) << std::dec << " at " << point.x << ", " << point.y;
}

TEST_F(CampaignScreenTest, TheForegroundAndTheBracketsStayCachedWhenAClosedScreensPicturesGo)
{
    WriteFrames("data/gui/backgrounds/campaign-first-plane", 200, 60, {0xffc00000u}, false);
    WriteFrames("data/gui/buttons/campaign-bracket-left", 8, 40, {0xffc00000u});
    WriteFrames("data/gui/buttons/campaign-bracket-right", 9, 40, {0xffc00000u});
    LogIn();
    gui::CampaignScreen& map = ShowMap();
    Hover(60, 280);
    ASSERT_TRUE(map.back_button().is_active());
    Zest::MemoryImage target;
    target.Create(1024, 768);
    Zest::Graphics g(&target);
    map.on_screen_control_draw(&g);

    // Another screen goes: the skin's cache lets go of what nobody holds, the map's pictures stay.
    fenwix::note_screen_gone();
    fenwix::release_pictures_left_behind();
    for (const char* picture : {"data\\Gui\\Backgrounds\\campaign-first-plane",
                                "data\\Gui\\Buttons\\campaign-bracket-left",
                                "data\\Gui\\Buttons\\campaign-bracket-right"})
        EXPECT_TRUE(fenwix::existing_skin().image_cached(picture)) << picture;
}

// ---------------------------------------------------------------------------------------------
// The level buttons

class LevelButtonTest : public CampaignScreenTest {
protected:
    std::vector<std::string> Sounds() const
    {
        std::vector<std::string> words;
        for (const std::string& name : m_sounds->names)
            if (name.find("level_button_") != std::string::npos)
                words.push_back(name.substr(name.find("level_button_") + 13));
        return words;
    }
};

TEST_F(LevelButtonTest, AShownButtonIsOpaqueAfterASecondAndSilentBefore)
{
    LogIn();
    gui::CampaignScreen& map = ShowMap();
    gui::LevelButton button(map.control(), "menu/campaign/level-button/b0", "b0");
    EXPECT_EQ(button.alpha(), 0.0f);
    button.set_shown(true);
    button.update_fade(0.5f);
    EXPECT_FLOAT_EQ(button.alpha(), 127.5f);
    // Hovering and pressing sound once the button is opaque; a release or a leave may sound before.
    const auto hover_and_press = [&] {
        Hover(80, 120);
        ClickAt(80, 120);
        Hover(0, 0);
        std::vector<std::string> heard;
        for (const std::string& sound : Sounds())
            if (sound.rfind("activated", 0) == 0 || sound.rfind("selected", 0) == 0)
                heard.push_back(sound.substr(0, sound.find('.')));
        m_sounds->names.clear();
        return heard;
    };
    EXPECT_TRUE(hover_and_press().empty());

    button.update_fade(0.5f);
    EXPECT_EQ(button.alpha(), 255.0f);
    button.update_fade(0.5f);
    EXPECT_EQ(button.alpha(), 255.0f);
    EXPECT_EQ(hover_and_press(), (std::vector<std::string>{"activated", "selected"}));

    // Hidden again, it fades out over a second.
    button.set_shown(false);
    button.update_fade(0.6f);
    EXPECT_FLOAT_EQ(button.alpha(), 255.0f - 0.6f * 255.0f);
    button.update_fade(0.6f);
    EXPECT_EQ(button.alpha(), 0.0f);
}

TEST_F(LevelButtonTest, WithoutAnImageAButtonIsAGreenOutlineRedUnderTheCursor)
{
    LogIn();
    gui::CampaignScreen& map = ShowMap();
    const std::size_t mark = log_mark();
    gui::LevelButton button(map.control(), "menu/campaign/level-button/b2", "b2");
    EXPECT_NE(expectations(mark).find("EXPECT: skin().value_exist(skin_path, \"image\")"), std::string::npos);

    const auto outline = [&] {
        RecordingImage target(400, 300);
        Zest::Graphics g(&target);
        button.draw_button(g);
        return target.CallsOf(ImageOp::DrawRect);
    };
    // Hidden with alpha 0: nothing.
    EXPECT_TRUE(outline().empty());
    button.set_shown(true);
    std::vector<Zest::test::ImageCall> drawn = outline();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].color, Zest::Color(0, 255, 0));
    EXPECT_EQ(button.dimensions(), (velko::math::Dimensions2<int>{50, 50}));
    EXPECT_EQ(drawn[0].rect.mX, 250);
    EXPECT_EQ(drawn[0].rect.mY, 100);

    Hover(260, 110);
    ASSERT_TRUE(button.is_active());
    drawn = outline();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].color, Zest::Color(255, 0, 0));
}

TEST_F(LevelButtonTest, AFadingButtonDrawsItsPictureWithItsAlphaHoveredOrNot)
{
    LogIn();
    gui::CampaignScreen& map = ShowMap();
    gui::LevelButton button(map.control(), "menu/campaign/level-button/b1", "b1");
    ASSERT_NE(button.normal_image(), nullptr);
    ASSERT_NE(button.active_image(), nullptr);
    button.set_shown(true);
    button.update_fade(0.4f);
    RecordingImage target(400, 300);
    Zest::Graphics g(&target);
    button.draw_button(g);
    ASSERT_EQ(target.Calls().size(), 1u);
    const Zest::test::ImageCall& blit = target.Calls()[0];
    EXPECT_EQ(blit.source, button.normal_image());
    EXPECT_EQ(blit.color.mAlpha, 102);
    EXPECT_EQ(blit.x1, 150);
    EXPECT_EQ(blit.y1, 100);

    Hover(170, 110);
    target.ClearCalls();
    button.draw_button(g);
    ASSERT_EQ(target.Calls().size(), 1u);
    EXPECT_EQ(target.Calls()[0].source, button.active_image());
}

TEST_F(LevelButtonTest, ABadgeOfSeveralFramesIsMeasuredHitAndDrawnByItsFirstFrame)
{
    // Three 60 x 40 frames side by side, red, green and blue, listed in the frame file beside it.
    const std::vector<std::uint32_t> colours = {0xffc00000u, 0xff00c000u, 0xff0000c0u};
    for (const char* name : {"strip-normal", "strip-normal-active"})
        WriteFrames(std::string("data/gui/buttons/levels/") + name, 60, 40, colours);
    LogIn();
    gui::CampaignScreen& map = ShowMap();
    gui::LevelButton button(map.control(), "menu/campaign/level-button/b3", "b3");
    button.set_shown(true);
    button.update_fade(1.0f);

    Zest::MemoryImage target;
    target.Create(400, 300);
    Zest::Graphics g(&target);
    button.draw_button(g);
    EXPECT_EQ(button.dimensions(), (velko::math::Dimensions2<int>{60, 40}));
    // The first frame at the button's place, and nothing of the other two beside it.
    const auto pixel = [&](int x, int y) { return target.GetBits()[y * 400 + x]; };
    for (const auto& [x, y] : {std::pair{50, 200}, std::pair{109, 239}, std::pair{80, 220}})
        EXPECT_TRUE(test_support::channels_near(pixel(x, y), colours[0], 1))
            << std::hex << pixel(x, y) << std::dec << " at " << x << ", " << y;
    for (const auto& [x, y] : {std::pair{110, 200}, std::pair{170, 220}, std::pair{229, 239}, std::pair{80, 240}})
        EXPECT_EQ(pixel(x, y), 0u) << x << ", " << y;

    // The cursor over the first frame is over the button; past it, over the rest of the strip, not.
    Hover(100, 220);
    EXPECT_TRUE(button.is_active());
    Hover(150, 220);
    EXPECT_FALSE(button.is_active());
}

} } // namespace
