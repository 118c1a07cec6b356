// The main menu on a headless game: the player check of each activation (first start, the last
// player, the player list), the welcome line, the play button's ways into the campaign, the other
// buttons' screens, the captions, and what it draws (title, version, brackets).
#include "shell/MainMenuScreen.h"
#include "shell/OptionsScreen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "campaign/Profile.h"
#include "campaign/ProfilesList.h"
#include "campaign/Session.h"
#include "base/ConfigStore.h"
#include "base/StringUtils.h"
#include "fenwix/gui/Boxes.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Events.h"
#include "fenwix/gui/Spots.h"
#include "fenwix/gui/TextSpots.h"
#include "framework/graphics/Graphics.h"
#include "framework/imagelib/ImageLib.h"
#include "gamescreen/BrushEffectEditor.h"
#include "shell/CampaignScreen.h"
#include "shell/Dialogs.h"
#include "shell/ComicsScreen.h"
#include "shell/GalleryScreen.h"
#include "shell/GameScreenSystem.h"
#include "shell/PlayerScreens.h"
#include "shell/ResultsScreens.h"
#include "shell/SessionController.h"
#include "shell/TrophyScreen.h"
#include "FixedWidthFont.h"
#include "HeadlessGame.h"
#include "RecordingImage.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = velko::game::gui;
namespace core = velko::game::core;
namespace fenwix = velko::fenwix;
namespace fs = std::filesystem;

using Zest::test::FixedWidthFont;
using Zest::test::ImageOp;
using Zest::test::RecordingImage;

// The menu's buttons are 100 x 20 at x 150; the brackets 8 x 40 (left) and 9 x 40 (right).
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
    <welcome position="200;10" color="250;240;230"><font id="test/welcome"/></welcome>
    <publisher position="5;250" scale="0.5"/>
    <developer position="350;250"/>
    <strings>
      <string0 position="20;30" angle="0" id="test/caption"/>
      <string1 position="300;60" angle="0.3" centering="true" id="test/caption"/>
      <string3 position="20;90" angle="0" id="test/caption"/>
    </strings>
  </main>
  <new-player dimensions="300;200">
    <edit position="20;60" dimensions="260;24"/>
    <ok type="default" position="20;150"/>
    <cancel type="default" position="200;150"/>
    <text id="test/caption" color="1;2;3" position_y="30"/>
  </new-player>
  <select-player dimensions="300;200">
    <list-box position="10;10" dimensions="200;120"/>
    <ok type="default" position="220;10"/>
    <new-player type="default" position="220;40"/>
    <remove-player type="default" position="220;70"/>
  </select-player>
  <best-results dimensions="400;300">
    <cancel type="default" position="20;260"/>
    <clear type="default" position="300;260"/>
    <name position="20;40" offset="0;20" color="1;2;3"/>
    <score position="250;40" offset="5;20" color="4;5;6"/>
  </best-results>
  <continue-saved-game type="plain">
    <load-saved-game type="default" position="10;150"/>
    <start-new-game type="default" position="110;150"/>
    <cancel type="default" position="210;150"/>
  </continue-saved-game>
  <select-gamemode type="plain">
    <campaign type="default" position="10;150"/>
    <single type="default" position="110;150"/>
    <back type="default" position="210;150"/>
  </select-gamemode>
  <confirm-close-game type="plain">
    <ok type="default" position="20;150"/>
    <cancel type="default" position="180;150"/>
  </confirm-close-game>
  <confirm-remove-player type="plain">
    <name position="0;100" color="200;0;0"/>
    <ok type="default" position="20;150"/>
    <cancel type="default" position="180;150"/>
  </confirm-remove-player>
</menu>
)";

// The welcome text carries a %name% placeholder that the logged-in player's name fills, as the
// first test checks with "Welcome, Al!". The captions are numbered 0, 1 and 3 with no 2, so the
// caption test expects only string0 and string1 to be built.
const char* const texts_xml = R"(<menu>
  <main>
    <welcome>Welcome, %name%!</welcome>
    <strings><string0>Zero</string0><string1>One</string1><string3>Three</string3></strings>
  </main>
</menu>
)";

// Gives each font and image id that the skin and screens ask for a resource. The four images point
// at logo PNGs that SetUp writes into the work folder, and the two option-screen thumbs reuse the
// developer logo.
const char* const manifest_xml = R"(<ResourceManifest>
  <Resources id="Init">
    <Font id="menu/dialogs/plain/title/font" path="!sys:DejaVu Sans" size="16"/>
    <Font id="menu/dialogs/plain/text/font" path="!sys:DejaVu Sans" size="12"/>
    <Font id="menu/buttons/default/font" path="!sys:DejaVu Sans" size="12"/>
    <Font id="menu/new-player/edit/font" path="!sys:DejaVu Sans" size="14"/>
    <Font id="menu/select-player/list-box/font" path="!sys:DejaVu Sans" size="12"/>
    <Font id="menu/best-results/name/font" path="!sys:DejaVu Sans" size="12"/>
    <Font id="menu/best-results/score/font" path="!sys:DejaVu Sans" size="12"/>
    <Font id="menu/confirm-remove-player/name/font" path="!sys:DejaVu Sans" size="12"/>
    <Font id="test/caption" path="!sys:DejaVu Sans" size="12"/>
    <Font id="menu/campaign/text_choose_level" path="!sys:DejaVu Sans" size="16"/>
    <Font id="menu/campaign/choosed_level" path="!sys:DejaVu Sans" size="12"/>
    <Image id="menu/main/publisher" path="logos/publisher.png"/>
    <Image id="menu/main/developer" path="logos/developer.png"/>
    <Image id="menu/options-screen/music/thumb" path="logos/developer.png"/>
    <Image id="menu/options-screen/sound/thumb" path="logos/developer.png"/>
  </Resources>
</ResourceManifest>
)";

// Shared skin settings. The version line sits at 0;290 in colour 11;22;33, the values the version
// test compares against. The campaign is switched on, so the play button leads into it.
const char* const common_skin_xml = R"(<menu>
  <game score_initial="1000"><fouls type="cursor_hide" value="3"/></game>
  <main><version position="0;290" color="11;22;33"/></main>
  <campaign enable="true"/>
</menu>
)";

// Each test runs against a headless game built from the four XML texts above and files written
// into a work folder. The helpers feed keys, clicks and cursor moves through the screen system's
// event dispatch and draw the menu into recording targets. Tests can then check positions, text
// and blits by their numbers.
class MainMenuTest : public test_support::HeadlessGameTest {
protected:
    void SetUp() override
    {
        // Runs the base set-up first; only after it are the saved players cleared and the game
        // started.
        CampaignTestBase::SetUp();
        // The players of an earlier test are not this one's.
        fs::remove_all(work_path("appdata"));
        // The callback writes the campaign, the pictures and the recording fonts that the menu's
        // skin will look up.
        StartGame({skin_xml, texts_xml, manifest_xml, common_skin_xml}, [this] {
            // One level of one action: finishing it finishes the campaign.
            write("levels/campaign.xml",
                  campaign_files::campaign_file(campaign_files::campaign(
                      "graph", R"(<chapter0 background="c0"><level0 level_button_id="b0">)"
                               R"(<action0 type="game" fname="hall"/></level0></chapter0>)")));
            // The picture sizes are what later tests recognise the pictures by. The publisher logo
            // is 40 wide, the title is 400 by 60, and the brackets are 8 and 9 wide and 40 high.
            WritePicture("logos/publisher.png", 40, 30);
            WritePicture("logos/developer.png", 30, 30);
            WritePicture("data/gui/backgrounds/menu-title.png", 400, 60);
            WritePicture("data/gui/buttons/main-menu-bracket-left.png", 8, 40);
            WritePicture("data/gui/buttons/main-menu-bracket-right.png", 9, 40);
            // Keeps both fonts so tests can read the runs drawn with them: the welcome line
            // through the skin's font id "test/welcome", and the version.
            m_welcome_font = AddFont("test/welcome");
            m_version_font = AddFont("menu/main/version/font");
        });
        // Two steps bring the start screen up. Every test expects exactly one screen on the stack,
        // and the loops return to that state between cases.
        Step();
        Step();
        ASSERT_EQ(m_system->stack().size(), 1u);
    }

    void TearDown() override
    {
        StopGame();
        CampaignTestBase::TearDown();
    }

    // Writes a solid-colour PNG of the given size under the work folder, creating its folders
    // first. A failed ASSERT here only leaves this helper; the caller goes on.
    void WritePicture(const std::string& relative, int width, int height)
    {
        const fs::path path = work_path(relative);
        fs::create_directories(path.parent_path());
        Zest::ImageLib::Image picture;
        ASSERT_TRUE(picture.Create(width, height));
        // Fills all width * height pixels with one 32-bit value.
        for (int i = 0; i < width * height; ++i)
            picture.GetBits()[i] = 0xff806040u;
        ASSERT_TRUE(Zest::ImageLib::WritePNGImage(path.string(), &picture));
    }

    // A recording font (every character 10 pixels wide) under the resource id.
    FixedWidthFont* AddFont(const std::string& id)
    {
        // Each character measures 10 pixels, so widths in the tests follow from character counts.
        auto* font = new FixedWidthFont(10, 12, 2, 16);
        auto* record = new Zest::ResourceManager::FontRes();
        record->mId = id;
        record->mFont = font;
        // Putting the record straight into the manager's font map under the id makes any skin
        // entry naming that id draw with this font.
        m_resources->mFontMap[id] = record;
        return font;
    }

    // Shortcuts to the controller that owns the session and the list of profiles.
    gui::SessionControllerBase& Controller() { return *m_system->session_controller(); }
    core::Session& Session() { return Controller().session(); }
    core::ProfilesList& Profiles() { return Controller().profiles(); }

    // Each name becomes a new profile in the list. Adding does not log anyone in.
    void AddProfiles(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            Profiles().add(std::make_shared<core::Profile>(name));
    }

    std::string CurrentName()
    {
        const auto profile = Session().current_profile();
        // Tests compare names with "<nobody>" whenever no profile is current.
        return profile ? profile->name() : std::string("<nobody>");
    }

    std::shared_ptr<core::CampaignPlayer> Player()
    {
        const auto profile = Session().current_profile();
        // Null when nobody is logged in; otherwise the current profile's campaign player property.
        return profile ? profile->property<core::CampaignPlayer>() : nullptr;
    }

    // The menu made by the controller's getter and shown (the player check runs on its activation);
    // one more step shows a dialog it pushed.
    gui::MainMenuScreen& ShowMenu()
    {
        // Pushes the controller's menu and steps twice. The first step's activation runs the
        // player check, and the second lets any dialog it pushed come to the top.
        gui::MainMenuScreen* menu = Controller().main_menu_screen();
        m_system->push_screen(menu);
        Step();
        Step();
        return *menu;
    }

    // A player logged in with the menu on top and nothing over it.
    gui::MainMenuScreen& ShowMenuWith(const std::string& name)
    {
        // Logs the player in before the menu is shown, so the activation check finds a current
        // player and pushes nothing. The EXPECT confirms the menu stays on top.
        AddProfiles({name});
        Session().set_current_profile(Profiles().find(name));
        gui::MainMenuScreen& menu = ShowMenu();
        EXPECT_EQ(m_system->top(), &menu);
        return menu;
    }

    void Key(int code)
    {
        // Codes used by the tests: 13 is Enter, 27 is Esc, and 66 and 67 are 'B' and 'C'.
        fenwix::KeyPressEvent press(&m_system->input(), code, false);
        m_system->dispatch_event(&press);
    }

    void Click(const fenwix::Control& control)
    {
        // Aims at the control's centre. The play button at 150;40, sized 100 x 20, is clicked at
        // (200, 50), the same point the bracket test hovers.
        const auto at = control.absolute_position();
        const auto size = control.dimensions();
        m_system->input().set_position(at.x + size.width / 2, at.y + size.height / 2);
        // A press followed by a release, both at the same point, make one click.
        fenwix::SelectPressEvent press(&m_system->input());
        m_system->dispatch_event(&press);
        fenwix::SelectReleaseEvent release(&m_system->input());
        m_system->dispatch_event(&release);
    }

    // Moves the cursor to the point, as the widget layer reports it.
    void Hover(int x, int y)
    {
        // The position is set on the input before the event is dispatched, so the widget layer
        // reads the new point when handling it.
        m_system->input().set_position(x, y);
        fenwix::PositionEvent move(&m_system->input(), {0, 0});
        m_system->dispatch_event(&move);
    }

    static void Type(gui::NewPlayerScreen& screen, const std::u16string& text)
    {
        // Each character goes to the edit box one at a time. Update runs afterwards, and the
        // callers then check that text() holds the whole name.
        for (const char16_t c : text)
            screen.edit_box().OnKeyChar(c);
        screen.edit_box().Update();
    }

    // The screen's own drawing (after the root control's background) into a recording target.
    std::unique_ptr<RecordingImage> Draw(gui::MainMenuScreen& menu)
    {
        // The target is 400 x 300 like the main panel. Only the screen's own draw call is made, so
        // the root control's background never appears among the recorded calls.
        auto target = std::make_unique<RecordingImage>(400, 300);
        Zest::Graphics g(target.get());
        menu.on_screen_control_draw(&g);
        return target;
    }

    // Finishes the one level of the campaign: the progress offers nothing more.
    static void FinishCampaign(core::CampaignProgressBase& progress)
    {
        // Makes the level current, then starts and finishes its action 0. The campaign has one
        // level with one action, so afterwards levels_to_offer is empty, as the finished-campaign
        // test asserts.
        progress.set_level_id_curr(kLevel);
        progress.on_action_started(kLevel, 0);
        progress.on_action_done(kLevel, 0);
    }

    // A saved state of the campaign's level in the player's save folder.
    void SaveLevel()
    {
        // Backslashes in the session's path become slashes, so parent_path finds the folder on
        // systems where only '/' separates.
        std::string path = Session().level_save_path(kLevel);
        for (char& c : path)
            if (c == '\\')
                c = '/';
        fs::create_directories(fs::path(path).parent_path());
        // Any content will do. The assert then checks that the session itself now reports the
        // save.
        std::ofstream(path) << "saved";
        ASSERT_TRUE(Session().level_save_exists(kLevel));
    }

    // Names the campaign's single level, chapter0/level0, written in SetUp.
    inline static const velko::PooledString kLevel{"0;0"};

    // Both fonts are owned by the resource manager, so the fixture never deletes them.
    FixedWidthFont* m_welcome_font = nullptr;  // owned by the resource manager
    FixedWidthFont* m_version_font = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Who is logged in

TEST_F(MainMenuTest, AFirstStartAsksANameAndTheWelcomeLineIsCentredOnTheSkinX)
{
    // SetUp cleared the saved players, so this activation finds no profile and pushes the
    // new-player screen.
    gui::MainMenuScreen& menu = ShowMenu();
    // A short name, a long one (narrow letters: it fits the edit box's width limit) and a Cyrillic one.
    for (const std::u16string name : {u"Al", u"Jill Iliffe", u"\u0410\u043d\u043d\u0430"}) {
        // No profile at all: the new-player screen without a way back.
        auto* asking = dynamic_cast<gui::NewPlayerScreen*>(m_system->top());
        ASSERT_NE(asking, nullptr);
        // On a first start there is nothing to go back to, so cancelling must not be offered.
        EXPECT_FALSE(asking->cancel_allowed());
        Type(*asking, name);
        ASSERT_EQ(asking->edit_box().text(), name);
        // Enter confirms the typed name. After one step the dialog is gone, the menu is on top and
        // the name is the current player's.
        Key(13);
        Step();
        ASSERT_EQ(m_system->top(), &menu);
        EXPECT_EQ(CurrentName(), velko::narrow_string(name));

        const std::u16string welcome = u"Welcome, " + name + u"!";
        const fenwix::OrientedString& line = menu.welcome_line();
        // Worked number: "Welcome, Al!" has 12 characters, so its width is 10 * 12 + 20 = 140. The
        // x test then expects 200 - 70 = 130, centring the line on the skin's x of 200.
        EXPECT_EQ(line.dimensions().width, 10 * static_cast<int>(welcome.size()) + 20);
        EXPECT_EQ(line.position().x, 200 - line.dimensions().width / 2);
        EXPECT_EQ(line.position().y, 10);
        // Cleared so that back() is the run from this draw alone.
        m_welcome_font->mDrawn.clear();
        Draw(menu);
        ASSERT_FALSE(m_welcome_font->mDrawn.empty());
        EXPECT_EQ(m_welcome_font->mDrawn.back().text, welcome);

        // Everybody gone: the next activation asks again.
        Session().log_out();
        // With nobody logged in and no profiles, the next activation must ask again.
        while (!Profiles().empty())
            Profiles().remove_at(0);
        // Pushing and popping a modal cover makes the menu active again without pushing it anew.
        // The two extra steps match ShowMenu, letting the re-asked new-player screen reach the top
        // for the next name.
        gui::BasicModalScreen cover(m_system.get(), "menu/cover");
        m_system->push_modal_screen(&cover);
        Step();
        m_system->pop_screen();
        Step();
        Step();
    }
}

// Enter with nothing typed keeps the new-player screen on top and creates no profile.
TEST_F(MainMenuTest, TheEnterKeyOnAnEmptyFirstNameMakesNoPlayer)
{
    gui::MainMenuScreen& menu = ShowMenu();
    auto* asking = dynamic_cast<gui::NewPlayerScreen*>(m_system->top());
    ASSERT_NE(asking, nullptr);
    Key(13);
    Step();
    EXPECT_EQ(m_system->top(), asking);
    EXPECT_TRUE(Profiles().empty());
    EXPECT_EQ(CurrentName(), "<nobody>");
    EXPECT_NE(m_system->top(), &menu);
}

TEST_F(MainMenuTest, TheLastPlayerIsLoggedInSilentlyOtherwiseTheListOpens)
{
    // last_logged is the name stored in the user config. "Bob" is in the list, so he is logged in
    // with no dialog. "Zed" is not, so nobody is logged in and the player list opens.
    struct Case {
        const char* last_logged;
        std::string current;
        bool list_opens;
    };
    const Case cases[] = {{"Bob", "Bob", false}, {"Zed", "<nobody>", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last_logged);
        AddProfiles({"Ann", "Bob"});
        velko::user_config().set("profiles/@last_logged", std::string(c.last_logged));
        gui::MainMenuScreen& menu = ShowMenu();
        EXPECT_EQ(CurrentName(), c.current);
        EXPECT_EQ(dynamic_cast<gui::SelectPlayerScreen*>(m_system->top()) != nullptr, c.list_opens);
        EXPECT_EQ(m_system->top() == &menu, !c.list_opens);
        // After the second case the list is on top; popping it would only run the check again and
        // reopen it.
        if (c.list_opens)
            break;  // the last case: popping the list would only bring it back
        // Back to the start screen alone, nobody logged in.
        m_system->pop_screen();
        Step();
        ASSERT_EQ(m_system->stack().size(), 1u);
        Session().log_out();
    }
}

// Removing the player who is logged in logs that player out: Esc on the list then finds nobody and
// the menu asks again, rather than going on with a profile that is no longer kept. Removing another
// player leaves the logged-in one alone.
TEST_F(MainMenuTest, RemovingTheLoggedInPlayerLogsItOut)
{
    struct Case {
        int line;  // the line removed: Bob, then Ann (logged in)
        std::string current;
        bool list_opens;
    };
    const Case cases[] = {{1, "Ann", false}, {0, "<nobody>", true}};
    // Ann is logged in before Bob and Vera are added.
    gui::MainMenuScreen& menu = ShowMenuWith("Ann");
    AddProfiles({"Bob", "Vera"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(m_system->top(), &menu);
        // The logoff button opens the player list over the menu.
        Click(menu.button(gui::MainMenuScreen::logoff));
        Step();
        auto* list = dynamic_cast<gui::SelectPlayerScreen*>(m_system->top());
        ASSERT_NE(list, nullptr);
        list->list_box().select(c.line);
        // Asks to remove the selected line. The confirm screen comes up, and Enter accepts it.
        list->ask_remove_player();
        Step();
        ASSERT_NE(dynamic_cast<gui::ConfirmRemovePlayerScreen*>(m_system->top()), nullptr);
        Key(13);
        Step();
        ASSERT_EQ(m_system->top(), list);
        // Removing Bob keeps Ann; removing Ann leaves nobody current.
        EXPECT_EQ(CurrentName(), c.current);

        // Esc closes the list. With a player current the menu stays on top; with nobody, the
        // menu's check opens the list again.
        Key(27);
        Step();
        EXPECT_EQ(CurrentName(), c.current);
        EXPECT_EQ(dynamic_cast<gui::SelectPlayerScreen*>(m_system->top()) != nullptr, c.list_opens);
        EXPECT_EQ(m_system->top() == &menu, !c.list_opens);
    }
    // Only Vera remains after both removals.
    EXPECT_EQ(Profiles().size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Play

// Cancel (its button or Esc) and "continue" (whose campaign map comes later) change nothing; a new
// game deletes the saves and starts the campaign afresh.
// Continuing or starting anew opens the campaign map (a new game after its start comics); the map
// shows at once, since the player's progress has no level running.
TEST_F(MainMenuTest, PlayAfterSomePlayAsksToContinue)
{
    // answer is a button path on the continue dialog, or "Esc". The other fields give what each
    // answer leaves behind: whether the level save survives, the play time, and whether the
    // campaign map opens.
    struct Case {
        const char* answer;  // a button, or "Esc"
        bool save_kept;
        float play_time;
        bool map;
    };
    const Case cases[] = {
        {"/cancel", true, 12.5f, false},
        {"Esc", true, 12.5f, false},
        {"/load-saved-game", true, 12.5f, true},
        {"/start-new-game", false, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        gui::MainMenuScreen& menu = ShowMenuWith("Ann");
        const auto player = Player();
        ASSERT_NE(player, nullptr);
        // Adds the difference so play time is exactly 12.5 whatever it was. From 0 it adds 12.5.
        player->progress()->add_play_time(12.5f - player->progress()->play_time());
        SaveLevel();

        // Some play time plus a level save make the play button ask whether to continue.
        Click(menu.button(gui::MainMenuScreen::play));
        Step();
        auto* asking = dynamic_cast<gui::ContinueSavedGameScreen*>(m_system->top());
        ASSERT_NE(asking, nullptr);
        if (std::string(c.answer) == "Esc")
            Key(27);
        else
            Click(*asking->button(c.answer));
        Step();
        EXPECT_FALSE(m_system->contains(asking));
        if (c.map) {
            auto* map = dynamic_cast<gui::CampaignScreen*>(m_system->top());
            ASSERT_NE(map, nullptr);
            EXPECT_TRUE(map->control()->is_visible());
            // The map shown is the one the controller keeps in its campaign slot.
            EXPECT_EQ(map, Controller().slot(gui::ScreenSlot::campaign));
        } else {
            EXPECT_EQ(m_system->top(), &menu);
        }
        EXPECT_FLOAT_EQ(player->progress()->play_time(), c.play_time);
        // Game mode 0 in every case, the value the mode-dialog test gets from the campaign button.
        EXPECT_EQ(player->game_mode(), 0u);
        EXPECT_EQ(Session().level_save_exists(kLevel), c.save_kept);

        // Back to the start screen alone.
        while (m_system->stack().size() > 1) {
            m_system->pop_screen();
            Step();
        }
    }
}

TEST_F(MainMenuTest, AFinishedCampaignStartsOverWithoutAsking)
{
    gui::MainMenuScreen& menu = ShowMenuWith("Ann");
    const auto player = Player();
    ASSERT_NE(player, nullptr);
    // Finishes the campaign and adds play time, so on_play has progress to reset.
    FinishCampaign(*player->progress());
    player->progress()->add_play_time(30.0f);
    ASSERT_TRUE(player->progress()->levels_to_offer().empty());
    SaveLevel();

    // A finished campaign needs no question. on_play deletes the save, resets play time and the
    // current level, offers levels again and opens the map, with the menu left in the stack
    // underneath.
    menu.on_play();
    Step();
    EXPECT_FALSE(Session().level_save_exists(kLevel));
    EXPECT_FLOAT_EQ(player->progress()->play_time(), 0.0f);
    EXPECT_TRUE(player->progress()->level_id_curr().empty());
    EXPECT_FALSE(player->progress()->levels_to_offer().empty());
    // A fresh campaign does not ask to continue: it opens on the map.
    EXPECT_NE(dynamic_cast<gui::CampaignScreen*>(m_system->top()), nullptr);
    EXPECT_TRUE(m_system->contains(&menu));
}

TEST_F(MainMenuTest, WithSingleModeOpenTheModeDialogChoosesAndBackEnds)
{
    // mode is the expected game mode after the button. continue_asked says whether the continue
    // dialog follows, which happens when a mode is chosen, since the player has 3 seconds of play.
    struct Case {
        const char* button;
        std::uint32_t mode;
        bool continue_asked;
    };
    const Case cases[] = {{"/back", 1, false}, {"/campaign", 0, true}, {"/single", 1, true}};
    gui::MainMenuScreen& menu = ShowMenuWith("Ann");
    const auto player = Player();
    ASSERT_NE(player, nullptr);
    // With single mode opened, play first asks for a mode instead of going straight on.
    player->set_single_mode_opened(true);
    player->progress()->add_play_time(3.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Reset before each case, so "/back" can be seen to leave mode 1 untouched.
        player->set_game_mode(1);
        menu.on_play();
        Step();
        auto* asking = dynamic_cast<gui::SelectGameModeScreen*>(m_system->top());
        ASSERT_NE(asking, nullptr);
        Click(*asking->button(c.button));
        Step();
        EXPECT_EQ(player->game_mode(), c.mode);
        EXPECT_FALSE(m_system->contains(asking));
        EXPECT_EQ(dynamic_cast<gui::ContinueSavedGameScreen*>(m_system->top()) != nullptr, c.continue_asked);
        if (c.continue_asked) {
            // Esc on the continue dialog returns to the menu for the next case.
            Key(27);
            Step();
        }
        EXPECT_EQ(m_system->top(), &menu);
    }
}

// ---------------------------------------------------------------------------------------------
// The other buttons

TEST_F(MainMenuTest, TheButtonsOpenTheirScreensOrStayDisabled)
{
    // Ann is freshly made here, so the gallery button starts disabled.
    gui::MainMenuScreen& menu = ShowMenuWith("Ann");
    using Menu = gui::MainMenuScreen;
    // The gallery has no page yet.
    EXPECT_FALSE(menu.button(Menu::gallery).is_enabled());
    // No display switch nor volume change reaches the headless application.
    struct Quiet : gui::OptionsApplication {
        void switch_screen_mode(bool, bool, bool) override {}
        void enable_custom_cursors(bool) override {}
        bool passed_3d_test() override { return true; }
        void set_sound_volume(int) override {}
        void set_music_volume(int) override {}
    };
    // Swaps in an application whose display and volume calls do nothing. The previous one is kept
    // and set back at the end.
    const auto previous = gui::set_options_application(std::make_shared<Quiet>());

    struct Case {
        Menu::Button button;
        bool (*opened)(velko::screens::Screen*);
    };
    // Pairs each button with a check on the screen it must bring to the top. The trophy room must
    // open in view mode.
    const Case cases[] = {
        {Menu::options, [](velko::screens::Screen* s) { return dynamic_cast<gui::OptionsScreen*>(s) != nullptr; }},
        {Menu::results, [](velko::screens::Screen* s) { return dynamic_cast<gui::BestResultsScreen*>(s) != nullptr; }},
        {Menu::logoff, [](velko::screens::Screen* s) { return dynamic_cast<gui::SelectPlayerScreen*>(s) != nullptr; }},
        {Menu::exit, [](velko::screens::Screen* s) { return dynamic_cast<gui::ConfirmCloseGameScreen*>(s) != nullptr; }},
        {Menu::trophy_room, [](velko::screens::Screen* s) {
             const auto* room = dynamic_cast<gui::TrophyScreen*>(s);
             return room != nullptr && room->mode() == gui::TrophyScreen::view_mode;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_EQ(m_system->top(), &menu);
        Click(menu.button(c.button));
        Step();
        EXPECT_TRUE(c.opened(m_system->top()));
        // Esc closes each opened screen, and the next case needs the menu back on top.
        Key(27);
        Step();
    }
    EXPECT_EQ(m_system->top(), &menu);
    // Closing the exit dialog with Esc must not leave the game.
    EXPECT_FALSE(m_app->is_exiting());
    gui::set_options_application(previous);
}

// A new campaign shows the start comics first; when they end the campaign map follows.
TEST_F(MainMenuTest, ANewCampaignShowsTheStartComicsBeforeTheMap)
{
    // A start comics page is written, so a new campaign has one page to show before the map.
    WritePicture("data/Gui/Comics/start/image0.png", 40, 30);
    gui::MainMenuScreen& menu = ShowMenuWith("Ann");
    Click(menu.button(gui::MainMenuScreen::play));
    Step();
    auto* comics = dynamic_cast<gui::ComicsScreen*>(m_system->top());
    ASSERT_NE(comics, nullptr);
    ASSERT_EQ(comics->pages().size(), 1u);
    // Two calls keep the comics on top. The third ends them, and after a step the campaign map is
    // on top.
    comics->on_next();
    comics->on_next();
    EXPECT_EQ(m_system->top(), comics);
    comics->on_next();
    Step();
    EXPECT_NE(dynamic_cast<gui::CampaignScreen*>(m_system->top()), nullptr);
}

// The gallery button is enabled on activation once the player has completed a screen-sized scene,
// and opens the gallery.
TEST_F(MainMenuTest, TheGalleryButtonIsEnabledOnceTheGalleryHasAPage)
{
    // The level named by the campaign's action, "hall", gets a 1024 x 768 window, the screen-sized
    // scene the gallery needs.
    write("levels/hall.xml", "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<root><level>"
                             "<window0 position=\"0;0\" dimensions=\"1024;768\"/></level></root>\n");
    gui::MainMenuScreen& menu = ShowMenuWith("Ann");
    using Menu = gui::MainMenuScreen;
    EXPECT_FALSE(menu.button(Menu::gallery).is_enabled());
    // Finishing the campaign alone leaves the button as it was: its state is set on activation.
    // Opening the results and closing them with Esc activates the menu again.
    FinishCampaign(*Player()->progress());
    Click(menu.button(Menu::results));
    Step();
    Key(27);
    Step();
    ASSERT_EQ(m_system->top(), &menu);
    ASSERT_TRUE(menu.button(Menu::gallery).is_enabled());
    Click(menu.button(Menu::gallery));
    Step();
    EXPECT_NE(dynamic_cast<gui::GalleryScreen*>(m_system->top()), nullptr);
    Key(27);
    Step();
    EXPECT_EQ(m_system->top(), &menu);
}

// "B" opens the developer's brush editor over the menu only under "debug/@brush_effect_editing";
// the keep list holds it until it is popped.
TEST_F(MainMenuTest, TheBKeyOpensTheBrushEditorOnlyForDevelopers)
{
    // The editor's properties give a 200-wide canvas, which the test reads back from the opened
    // editor.
    write("data/properties.xml", R"(<app><BrushEffectEditor dimensions="200;100">)"
                                 R"(<BrushParams size="10"/></BrushEffectEditor></app>)");
    for (const bool editing : {false, true}) {
        SCOPED_TRACE(editing);
        // Loading the values makes the new setting take effect before the menu is shown.
        velko::app_config().set("debug/@brush_effect_editing", editing);
        velko::app_config().load_values();
        gui::MainMenuScreen& menu = ShowMenuWith(editing ? "Bea" : "Ann");
        const std::size_t kept = Controller().kept_count();
        // B and then C are pressed. Only with editing on does the editor open, and the
        // controller's keep list grows by one.
        Key(66);
        Key(67);
        Step();
        auto* editor = dynamic_cast<gui::BrushEffectEditor*>(m_system->top());
        EXPECT_EQ(editor != nullptr, editing);
        EXPECT_EQ(Controller().kept_count(), kept + (editing ? 1 : 0));
        if (editor != nullptr) {
            EXPECT_EQ(editor->canvas_size().width, 200);
            Key(27);
            Step();
        }
        EXPECT_EQ(m_system->top(), &menu);
        // Pops the menu so the next case shows it afresh.
        m_system->pop_screen();
        Step();
    }
}

// Holding D writes the developer's items listing on every step, only under "debug/@cheating".
TEST_F(MainMenuTest, HoldingDWritesTheItemsListingForDevelopers)
{
    for (const bool cheating : {false, true}) {
        SCOPED_TRACE(cheating);
        velko::app_config().set("debug/@cheating", cheating);
        velko::app_config().load_values();
        fs::remove(work_path("items.html"));
        gui::MainMenuScreen& menu = ShowMenuWith("Ann");
        // Marks D as held on the input, with no key event. The menu's step reads it and writes
        // items.html only when cheating is on.
        m_system->input().set_key('D', true);
        Step();
        EXPECT_EQ(fs::exists(work_path("items.html")), cheating);
        // Rewritten on the next step while D is still held.
        fs::remove(work_path("items.html"));
        Step();
        EXPECT_EQ(fs::exists(work_path("items.html")), cheating);
        // Released: no more.
        m_system->input().set_key('D', false);
        fs::remove(work_path("items.html"));
        Step();
        EXPECT_FALSE(fs::exists(work_path("items.html")));
        EXPECT_EQ(m_system->top(), &menu);
        m_system->pop_screen();
        Step();
    }
}

TEST_F(MainMenuTest, ConfirmingTheExitLeavesTheGame)
{
    gui::MainMenuScreen& menu = ShowMenuWith("Ann");
    Click(menu.button(gui::MainMenuScreen::exit));
    Step();
    auto* asking = dynamic_cast<gui::ConfirmCloseGameScreen*>(m_system->top());
    ASSERT_NE(asking, nullptr);
    // The exit takes effect on the click itself, with no step needed.
    Click(*asking->button("/ok"));
    EXPECT_TRUE(m_app->is_exiting());
}

// ---------------------------------------------------------------------------------------------
// What it shows

TEST_F(MainMenuTest, CaptionsStopAtTheFirstMissingNumber)
{
    // The strings stop at the first missing number: string0 and string1 are built, and string3
    // never is.
    gui::MainMenuScreen& menu = ShowMenuWith("Ann");
    const auto& captions = menu.captions().strings();
    ASSERT_EQ(captions.size(), 2u);
    // The first at its place; the second centred on its x.
    EXPECT_EQ(captions[0]->position().x, 20);
    EXPECT_EQ(captions[0]->position().y, 30);
    const int width = captions[1]->dimensions().width;
    EXPECT_GT(width, 20);
    // Centred: x is the skin's 300 minus half the measured width.
    EXPECT_EQ(captions[1]->position().x, 300 - width / 2);
    EXPECT_EQ(captions[1]->position().y, 60);
}

TEST_F(MainMenuTest, TheLogosStandAtTheirPlacesWithTheirScales)
{
    gui::MainMenuScreen& menu = ShowMenuWith("Ann");
    // The publisher logo keeps its picture's width of 40 and the skin's scale of 0.5. The
    // developer logo has no scale, so 1.0 is expected.
    EXPECT_EQ(menu.publisher_logo().position().x, 5);
    EXPECT_EQ(menu.publisher_logo().position().y, 250);
    EXPECT_EQ(menu.publisher_logo().dimensions().width, 40);
    EXPECT_FLOAT_EQ(menu.publisher_logo().scale(), 0.5f);
    EXPECT_EQ(menu.developer_logo().position().x, 350);
    EXPECT_FLOAT_EQ(menu.developer_logo().scale(), 1.0f);
}

TEST_F(MainMenuTest, TheTitleIsDrawnAtTheOriginOrReportedMissing)
{
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present ? "present" : "missing");
        if (!present)
            fs::remove(work_path("data/gui/backgrounds/menu-title.png"));
        // A fresh menu: its images cache has not seen the title yet.
        gui::MainMenuScreen& menu = ShowMenuWith("Ann");
        // The mark lets expectations() return only the log written after it. A missing title must
        // add an "EXPECT: title" entry.
        const std::size_t mark = log_mark();
        const auto target = Draw(menu);
        bool drawn = false;
        // The title is the blit whose source is 400 wide, drawn at 0;0.
        for (const auto& call : target->CallsOf(ImageOp::BlitImage))
            drawn = drawn || (call.source->GetWidth() == 400 && call.x1 == 0 && call.y1 == 0);
        EXPECT_EQ(drawn, present);
        EXPECT_EQ(expectations(mark).find("EXPECT: title") != std::string::npos, !present) << expectations(mark);
        // Pops the menu so the next case builds a fresh one.
        m_system->pop_screen();
        Step();
    }
}

TEST_F(MainMenuTest, TheVersionIsRightAlignedToTheScreenWidth)
{
    gui::MainMenuScreen& menu = ShowMenuWith("Ann");
    Draw(menu);
    // Exactly one run is expected in the version font per draw.
    ASSERT_EQ(m_version_font->mDrawn.size(), 1u);
    const Zest::test::DrawnRun& run = m_version_font->mDrawn.front();
    EXPECT_EQ(run.text, u"0.1");
    // Worked number: "0.1" has 3 characters, 10 each, so its right edge at 1024 puts x at 994. The
    // edge is the screen's width, not the 400-wide panel.
    EXPECT_EQ(run.x, 1024 - 30);
    EXPECT_EQ(run.y, 290);
    EXPECT_EQ(run.color, Zest::Color(11, 22, 33));
}

// Drawn every frame, the version is the running program's: the properties file is not read again.
TEST_F(MainMenuTest, TheVersionShownIsTheOneReadAtStartUp)
{
    gui::MainMenuScreen& menu = ShowMenuWith("Ann");
    // Overwrites the properties after start-up. The drawn version must stay "0.1".
    write("data/properties.xml", R"(<app ProdName="Seekscape" ProductVersion="9.9"/>)");
    Draw(menu);
    ASSERT_EQ(m_version_font->mDrawn.size(), 1u);
    EXPECT_EQ(m_version_font->mDrawn.front().text, u"0.1");
}

TEST_F(MainMenuTest, BracketsFrameOnlyAHoveredButtonAndNeverLogoff)
{
    gui::MainMenuScreen& menu = ShowMenuWith("Ann");
    struct Case {
        const char* what;
        int x, y;
        bool bracketed;
        int button_y;
    };
    // The buttons are 20 high, the brackets 40: both start 10 above the button.
    const Case cases[] = {
        {"play", 200, 50, true, 40},
        {"results", 200, 100, true, 90},
        {"exit", 200, 200, true, 190},
        {"logoff", 200, 175, false, 165},
        {"nothing", 20, 280, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Hover(c.x, c.y);
        const auto target = Draw(menu);
        std::vector<Zest::test::ImageCall> brackets;
        // Only the bracket pictures are 40 high; the title is 60 high and the logos 30.
        for (const auto& call : target->CallsOf(ImageOp::BlitImage))
            if (call.source->GetHeight() == 40)
                brackets.push_back(call);
        if (!c.bracketed) {
            EXPECT_TRUE(brackets.empty());
            continue;
        }
        ASSERT_EQ(brackets.size(), 2u);
        EXPECT_EQ(brackets[0].source->GetWidth(), 8);
        // The left bracket ends where the button starts, at 150 - 8 = 142, and the right begins at
        // 250. Both are 10 above the button: for play, 40 - 10 = 30.
        EXPECT_EQ(brackets[0].x1, 150 - 8);
        EXPECT_EQ(brackets[0].y1, c.button_y - 10);
        EXPECT_EQ(brackets[1].source->GetWidth(), 9);
        EXPECT_EQ(brackets[1].x1, 150 + 100);
        EXPECT_EQ(brackets[1].y1, c.button_y - 10);
    }
}

} } // namespace
