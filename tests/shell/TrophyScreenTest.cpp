// The trophy room on a headless game without the campaign map: its two modes' buttons, free and
// bought trophies, what it shows and in which order, the hovered trophy's action and sound, the
// levels it starts (play, resume, the developer's start and level buttons), the finished campaign,
// the break dialog and Esc; and the main menu's ways into it.
#include "shell/TrophyScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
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
#include "fenwix/SoundPlayer.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Events.h"
#include "framework/graphics/Graphics.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/sound/DSoundManager.h"
#include "gamescreen/EffectRenderers.h"
#include "gamescreen/GuiGameActionData.h"
#include "logic/game/CampaignProgressData.h"
#include "logic/game/GameAction.h"
#include "shell/Dialogs.h"
#include "shell/MainMenuScreen.h"
#include "shell/MiniGameScreenCreator.h"
#include "shell/OptionsScreen.h"
#include "shell/ResultsScreens.h"
#include "shell/SessionController.h"
#include "shell/TrophyBuyScreen.h"
#include "HeadlessGame.h"
#include "RecordingImage.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = velko::game::gui;
namespace core = velko::game::core;
namespace fenwix = velko::fenwix;
namespace logic = velko::game::logic;
namespace fs = std::filesystem;
using velko::PooledString;
using Zest::test::ImageOp;
using Zest::test::RecordingImage;

// The room's play button is the developer level buttons' style: PLAY_SIZE is replaced per fixture.
const char* const skin_template = R"(<menu>
  <dialogs><plain dimensions="300;200"><title position="0;10" color="10;20;30"/><text color="40;50;60"/></plain></dialogs>
  <buttons><default dimensions="100;20"/></buttons>
  <main position="0;0" dimensions="400;300">
    <play type="default" position="150;40"/><options type="default" position="150;65"/>
    <results type="default" position="150;90"/><trophy_room type="default" position="150;115"/>
    <gallery type="default" position="150;140"/><logoff type="default" position="150;165"/>
    <exit type="default" position="150;190"/>
    <welcome position="200;10" color="250;240;230"><font id="menu/dialogs/plain/text/font"/></welcome>
    <publisher position="5;250"/><developer position="350;250"/>
  </main>
  <trophy-room position="0;0" dimensions="400;300">
    <play position="300;250" dimensions="PLAY_SIZE"/><done position="300;250" dimensions="80;30"/>
    <menu position="200;250" dimensions="80;30"/><back position="10;250" dimensions="80;30"/>
    <show_buy_interface position="70;5" dimensions="20;20"/>
    <money position="200;20" color="1;2;3" id="menu/dialogs/plain/text/font"/>
  </trophy-room>
  <continue-saved-game type="plain">
    <load-saved-game type="default" position="10;150"/><start-new-game type="default" position="110;150"/>
    <cancel type="default" position="210;150"/>
  </continue-saved-game>
  <game-break type="plain">
    <continue type="default" position="10;150"/><options type="default" position="110;150"/>
    <exit type="default" position="210;150"/>
  </game-break>
  <options-screen dimensions="300;200">
    <ok type="default" position="10;150"/><cancel type="default" position="120;150"/>
    <music position="20;40" dimensions="200;20"/><sound position="20;80" dimensions="200;20"/>
  </options-screen>
  <best-results dimensions="400;300">
    <cancel type="default" position="20;260"/><clear type="default" position="300;260"/>
    <name position="20;40" offset="0;20" color="1;2;3"/><score position="250;40" offset="5;20" color="4;5;6"/>
  </best-results>
  <TrophyBuyScreen type="plain"><text position="20;40"/><icon position="120;60"/>
    <ok position="10;150" dimensions="80;30"/><cancel position="105;150" dimensions="80;30"/></TrophyBuyScreen>
  <stand_in position="0;0" dimensions="100;100"/>
</menu>
)";

// Texts the room and the buy dialog look up: the money line with a %value% placeholder, each
// trophy's display name keyed by its file name, and the buy dialog's title and cost text with a
// %cost% placeholder.
const char* const texts_xml = R"(<menu>
  <trophy-room><money>Coins: %value%</money></trophy-room>
  <trophies cup="Cup" vase="Vase" clock="Clock" plant="Plant"/>
  <TrophyBuyScreen title="Buy" text="Costs %cost% coins."/>
</menu>
)";

// Every font is loaded from a system font, and every image id points at the one 20x20 logo picture
// that SetUp writes, so the game loads without other art files.
const char* const manifest_xml = R"(<ResourceManifest>
  <Resources id="Init">
    <Font id="menu/dialogs/plain/title/font" path="!sys:DejaVu Sans" size="16"/>
    <Font id="menu/dialogs/plain/text/font" path="!sys:DejaVu Sans" size="12"/>
    <Font id="menu/buttons/default/font" path="!sys:DejaVu Sans" size="12"/>
    <Font id="menu/best-results/name/font" path="!sys:DejaVu Sans" size="12"/>
    <Font id="menu/best-results/score/font" path="!sys:DejaVu Sans" size="12"/>
    <Font id="menu/trophy-room/BuyInterface/price/font" path="!sys:DejaVu Sans" size="12"/>
    <Image id="menu/main/publisher" path="pictures/logo.png"/>
    <Image id="menu/main/developer" path="pictures/logo.png"/>
    <Image id="menu/options-screen/music/thumb" path="pictures/logo.png"/>
    <Image id="menu/options-screen/sound/thumb" path="pictures/logo.png"/>
  </Resources>
</ResourceManifest>
)";

// Slot 0 sells a free cup, then a vase; slot 1 a clock, then a plant. Depths: cup 1, vase 3,
// clock 4, plant 5. The panel's slots stand at y 100 and 170.
const char* const common_skin_xml = R"(<menu>
  <game score_initial="0"/>
  <campaign enable="false"/>
  <trophy-room>
    <BuyInterface position_hide_x="-100"><Slot text_position_center="30;55"><price color="200;100;0"/></Slot></BuyInterface>
    <items_sell>
      <slot0 pos="0;100" size="60;60">
        <trophy0 fname="cup" price="0" pos="110;10" depth="1"/>
        <trophy1 fname="vase" price="50" pos="120;20" depth="3"/>
      </slot0>
      <slot1 pos="0;170" size="60;60">
        <trophy0 fname="clock" price="100" pos="130;30" depth="4"/>
        <trophy1 fname="plant" price="20" pos="140;40" depth="5"/>
      </slot1>
    </items_sell>
  </trophy-room>
</menu>
)";

// Chapter 0: two levels of a mini-game and a scene each. Chapter 1, whose background asks for the
// done button: one level of a mini-game only.
const std::string k_campaign = campaign_files::campaign(
    "graph", R"(<chapter0 background="c0">)"
             R"(<level0 level_button_id="b0"><action0 type="mini_game" mini_game_type="lock" id="m0"/>)"
             R"(<action1 type="game" fname="scenes\hall.lvl"/></level0>)"
             R"(<level1 level_button_id="b1"><action0 type="mini_game" mini_game_type="lock" id="m1"/>)"
             R"(<action1 type="game" fname="attic"/></level1>)"
             R"(</chapter0><chapter1 background="show_button_done">)"
             R"(<level0 level_button_id="b2"><action0 type="mini_game" mini_game_type="lock" id="m2"/></level0>)"
             R"(</chapter1>)");

// Level ids in "chapter;level" form, matching k_campaign: kLevel0 and kLevel1 are chapter 0's two
// levels, kLevel2 is chapter 1's only level.
const PooledString kLevel0{"0;0"};
const PooledString kLevel1{"0;1"};
const PooledString kLevel2{"1;0"};

// The lesson LogIn marks as done on each new player, so that no lesson bubble comes over the room.
constexpr std::uint32_t kTrophyRoomLesson = 22;
// Fragments of sound names; SoundsNamed counts the looked-up names that contain them.
const char* const kHoverSound = "trophy_by_cursor";
const char* const kAppearSound = "trophy_appear_effect";

// A sound manager that records every name passed to FindSoundId, in call order, before doing the
// normal lookup, so tests can count sound requests by name.
class RecordingSounds : public Zest::DSoundManager {
public:
    using DSoundManager::DSoundManager;
    int FindSoundId(const std::string& name) override
    {
        names.push_back(name);
        return DSoundManager::FindSoundId(name);
    }
    // Every name asked for since this manager was installed, with repeats kept, so the same sound
    // asked twice counts twice.
    std::vector<std::string> names;
};

class TrophyScreenTest : public test_support::HeadlessGameTest {
protected:
    // play_size fills the play button's dimensions in the skin; the default "80;30" gives it
    // height, and the flat-buttons fixture passes "80;0".
    explicit TrophyScreenTest(const char* play_size = "80;30") : m_skin(skin_template)
    {
        // 9 is the length of "PLAY_SIZE", so exactly the placeholder is replaced; the template
        // holds it once, and find would return npos without it.
        m_skin.replace(m_skin.find("PLAY_SIZE"), 9, play_size);
    }

    void SetUp() override
    {
        CampaignTestBase::SetUp();
        // Starts from an empty appdata folder under the work path, so nothing it held before is
        // read back in as profiles or saves.
        fs::remove_all(work_path("appdata"));
        // The four XML texts are the menu skin, the texts, the resource manifest and the common
        // skin; the callback writes the campaign, dialogs and pictures the game reads.
        StartGame({m_skin.c_str(), texts_xml, manifest_xml, common_skin_xml}, [this] {
            write("levels/campaign.xml", campaign_files::campaign_file(k_campaign));
            // A dialogs file with one quest and no sub-quests.
            write("levels/dialogs.xml", "<quests><q><sub_quests/></q></quests>");
            WritePicture("pictures/logo.png", 20, 20);
            // The buy panel's picture; its size differs from every trophy picture, so
            // TrophiesDrawn never counts it.
            WritePicture("data/gui/trophy/buy_interface.png", 100, 300);
            // The pictures tell each other apart by their widths.
            const std::pair<const char*, int> trophies[] = {{"cup", 11}, {"vase", 12}, {"clock", 13}, {"plant", 14}};
            // Each trophy's room picture is 10 high and 11 to 14 wide, which TrophiesDrawn maps
            // back to a name; the icons are all 20x20, so they never match.
            for (const auto& [name, width] : trophies) {
                WritePicture(std::string("data/gui/trophy/") + name + ".png", width, 10);
                WritePicture(std::string("data/gui/trophy/icons/") + name + ".png", 20, 20);
            }
        });
        // The application's sound manager is swapped for the recording one; the application holds
        // the pointer, and m_sounds only looks at it.
        delete m_app->mSoundManager;
        m_sounds = new RecordingSounds(&m_window, false);
        m_app->mSoundManager = m_sounds;
        m_previous_creator = gui::set_minigame_screen_creator(
            [this](gui::ScreenSystem* system, const std::string& type, const std::string& node,
                   gui::MiniGameScreenCallbacks) {
                m_mini_games.push_back(type + " " + node);
                return std::make_shared<gui::BasicModalScreen>(system, "menu/stand_in");
            });
        // Two steps let the session controller start and put its start screen on top; that screen
        // is kept as m_start, the screen tests pop back to.
        Step();
        Step();
        ASSERT_FALSE(m_system->is_empty());
        m_start = m_system->top();
    }

    void TearDown() override
    {
        // Guarded so that TearDown still runs if there is no system or controller; kept screens
        // are cleared while the game still runs.
        if (m_system && m_system->session_controller())
            m_system->session_controller()->clear_kept_screens();
        gui::set_minigame_screen_creator(std::move(m_previous_creator));
        fenwix::release_sound_handles();
        StopGame();
        // Undoes the debug switches tests set, such as "debug/@show_all_trophys" and
        // "debug/@cheating".
        velko::app_config().reset_for_tests();
        CampaignTestBase::TearDown();
    }

    // Writes a solid PNG of the given size, creating its folders; a failed ASSERT here only leaves
    // this helper, not the calling test.
    void WritePicture(const std::string& relative, int width, int height)
    {
        const fs::path path = work_path(relative);
        fs::create_directories(path.parent_path());
        Zest::ImageLib::Image picture;
        ASSERT_TRUE(picture.Create(width, height));
        // Every pixel gets the same colour value; only the picture's size matters to the tests.
        for (int i = 0; i < width * height; ++i)
            picture.GetBits()[i] = 0xff806040u;
        ASSERT_TRUE(Zest::ImageLib::WritePNGImage(path.string(), &picture));
    }

    // Assumes a system with a session controller, as SetUp leaves it.
    gui::SessionControllerBase& Controller() { return *m_system->session_controller(); }
    core::Session& Session() { return Controller().session(); }
    // Each name makes a new profile, so trophies and money from another name do not carry over;
    // the lesson is marked on the new player.
    void LogIn(const std::string& name = "Ann")
    {
        Controller().profiles().add(std::make_shared<core::Profile>(name));
        Session().set_current_profile(Controller().profiles().find(name));
        ASSERT_TRUE(Player());
        // The room's lesson is taught already: no bubble comes over the room.
        Player()->mark_lesson_done(kTrophyRoomLesson);
    }
    // Null when no profile is current, which the no-player test relies on.
    std::shared_ptr<core::CampaignPlayer> Player()
    {
        const auto profile = Session().current_profile();
        return profile ? profile->property<core::CampaignPlayer>() : nullptr;
    }
    core::CampaignProgressBase& Progress() { return *Player()->progress(); }
    // score(1) is the money the room spends; purchases leave score(2) as it was.
    std::int32_t Money() { return Progress().score(1); }
    // Moves the money by the difference. E.g. from 0 to 60 it calls dec_score(-60), and from 49 to
    // 50 dec_score(-1). Every change is booked as a trophy_purchase event.
    void SetMoney(std::int32_t amount)
    {
        Progress().dec_score(Money() - amount, logic::ScoreEvent::trophy_purchase);
        ASSERT_EQ(Money(), amount);
    }
    // Makes the level current, then starts and completes each of its actions in index order; for
    // kLevel0 that is the lock mini-game, then the hall scene.
    void Finish(const PooledString& level)
    {
        const std::size_t actions = Session().campaign()->level(level).actions().size();
        Progress().set_level_id_curr(level);
        for (std::uint32_t index = 0; index < actions; ++index) {
            Progress().on_action_started(level, index);
            Progress().on_action_done(level, index);
        }
    }
    // Puts a placeholder file at the session's save path for the level. Backslashes become slashes
    // so the folders can be created, and only the file's existence is checked here.
    void SaveLevel(const PooledString& level)
    {
        std::string path = Session().level_save_path(level);
        std::replace(path.begin(), path.end(), '\\', '/');
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << "saved";
        ASSERT_TRUE(Session().level_save_exists(level));
    }

    // The room made as the main menu makes it, kept and pushed; one step puts it on top.
    // The room shown, with a reference of the test's own: it outlives the room's leaving the screens.
    std::shared_ptr<gui::TrophyScreen> ShowKeptRoom(bool hub, bool resume = false)
    {
        // The hub is the play-mode room and the other one the view-mode room (see
        // EachModeShowsItsButtons); resume asks the room to start the saved current level.
        std::shared_ptr<gui::TrophyScreen> room =
            hub ? gui::create_trophy_hub_screen(*m_system, resume) : gui::create_trophy_screen(*m_system, resume);
        // Pushed through the controller, so the room also goes on the keep list, as the main menu
        // does it.
        Controller().push_screen(room);
        Step();
        EXPECT_EQ(m_system->top(), room.get());
        return room;
    }
    // The room shown, alive while the screens hold it.
    gui::TrophyScreen& ShowRoom(bool hub, bool resume = false) { return *ShowKeptRoom(hub, resume); }

    // Only a key press is dispatched, with no release.
    void Key(int code)
    {
        fenwix::KeyPressEvent press(&m_system->input(), code, false);
        m_system->dispatch_event(&press);
    }
    // Moves the input to the control's centre, then presses and releases there. E.g. the main
    // menu's trophy button at 150;115, sized 100x20, is clicked at 200;125.
    void Click(const fenwix::Control& control)
    {
        const auto at = control.absolute_position();
        const auto size = control.dimensions();
        m_system->input().set_position(at.x + size.width / 2, at.y + size.height / 2);
        fenwix::SelectPressEvent press(&m_system->input());
        m_system->dispatch_event(&press);
        fenwix::SelectReleaseEvent release(&m_system->input());
        m_system->dispatch_event(&release);
    }

    // Counts the recorded lookups whose name contains the word anywhere, repeats included.
    int SoundsNamed(const char* word) const
    {
        return static_cast<int>(std::count_if(m_sounds->names.begin(), m_sounds->names.end(), [word](const std::string& name) {
            return name.find(word) != std::string::npos;
        }));
    }

    // The trophy pictures (10 high) blitted by one drawing of the room, named by their widths.
    static std::vector<std::string> TrophiesDrawn(gui::TrophyScreen& room)
    {
        // One drawing onto a recording 400x300 image; blits whose source is 10 high and 11 to 14
        // wide are trophies, and the logo, panel and icons are skipped by size.
        RecordingImage target(400, 300);
        Zest::Graphics g(&target);
        room.on_screen_control_draw(&g);
        static const char* const names[] = {"cup", "vase", "clock", "plant"};
        std::vector<std::string> drawn;
        for (const auto& call : target.CallsOf(ImageOp::BlitImage)) {
            const int width = call.source->GetWidth();
            if (call.source->GetHeight() == 10 && width >= 11 && width <= 14)
                drawn.push_back(names[width - 11]);
        }
        return drawn;
    }

    // File names in the room's renderer order, which is not the draw order.
    static std::vector<std::string> Shown(const gui::TrophyScreen& room)
    {
        std::vector<std::string> names;
        for (const auto& renderer : room.renderers())
            names.push_back(renderer->trophy().fname);
        return names;
    }

    // The skin text with PLAY_SIZE filled in.
    std::string m_skin;
    RecordingSounds* m_sounds = nullptr;  // owned by the application
    // Non-owning; the start screen the fixture found on top after SetUp.
    velko::screens::Screen* m_start = nullptr;
    gui::MiniGameScreenCreator m_previous_creator;
    // Each mini-game screen asked for, as "type node", in request order.
    std::vector<std::string> m_mini_games;
};

// ---------------------------------------------------------------------------------------------
// Modes, trophies shown and bought

TEST_F(TrophyScreenTest, EachModeShowsItsButtons)
{
    LogIn();
    using Room = gui::TrophyScreen;
    // Expected visibility of the play, done, menu and back buttons and of the buy panel toggle.
    struct Case {
        bool hub;
        bool play, done, menu, back, toggle;
    };
    // View mode shows only back; the hub shows play, menu and the toggle, with done hidden. The
    // rooms are only created, never pushed.
    for (const Case& c : {Case{false, false, false, false, true, false}, Case{true, true, false, true, false, true}}) {
        SCOPED_TRACE(c.hub);
        const auto room = c.hub ? gui::create_trophy_hub_screen(*m_system, false)
                                : gui::create_trophy_screen(*m_system, false);
        EXPECT_EQ(room->mode(), c.hub ? Room::play_mode : Room::view_mode);
        EXPECT_EQ(room->button(Room::play).is_visible(), c.play);
        EXPECT_EQ(room->button(Room::done).is_visible(), c.done);
        EXPECT_EQ(room->button(Room::menu).is_visible(), c.menu);
        EXPECT_EQ(room->button(Room::back).is_visible(), c.back);
        EXPECT_EQ(room->button(Room::show_buy_interface).is_visible(), c.toggle);
    }
}

TEST_F(TrophyScreenTest, FreeTrophiesAreOwnedOnEnablingWithoutEffectOrSoundAndNegativeMoneyBuysNone)
{
    // A new player per amount ("P0", "P-5"), so the cup bought in the first run does not count in
    // the second.
    for (const std::int32_t money : {0, -5}) {
        SCOPED_TRACE(money);
        LogIn("P" + std::to_string(money));
        SetMoney(money);
        gui::TrophyScreen& room = ShowRoom(true);
        const bool bought = money >= 0;
        // Trophy id {0, 0} is slot 0's first trophy, the free cup; -5 is below its price of 0.
        EXPECT_EQ(Player()->trophies().count({0, 0}), bought ? 1u : 0u);
        EXPECT_EQ(Money(), money);
        ASSERT_EQ(Shown(room), bought ? std::vector<std::string>{"cup"} : std::vector<std::string>{});
        if (bought) {
            EXPECT_EQ(room.renderers()[0]->alpha(), 255.0f);  // at once, no appear effect
        }
        EXPECT_EQ(SoundsNamed(kAppearSound), 0);
        // Pops the room and steps, so the next run starts again from the start screen.
        m_system->pop_screen();
        Step();
    }
}

TEST_F(TrophyScreenTest, MoneyEqualToThePriceBuysTheTrophyWhichAppearsWithItsEffectAndSound)
{
    LogIn();
    gui::TrophyScreen& room = ShowRoom(true);
    // 15;110 lies inside slot 0 (at 0;100, 60x60); with the free cup owned, the slot offers its
    // next trophy, the vase.
    const core::Trophy vase = *room.buy_interface().item_at({15, 110});
    ASSERT_EQ(vase.fname, "vase");
    // One coin below the vase's price of 50: the purchase must be refused with nothing changed.
    SetMoney(49);
    const std::int32_t total = Progress().score(2);
    room.buy_trophy(vase, true);
    EXPECT_EQ(Player()->trophies().count({0, 1}), 0u);
    EXPECT_EQ(Money(), 49);
    EXPECT_EQ(Shown(room), std::vector<std::string>{"cup"});

    // Exactly the price: 50 - 50 leaves 0.
    SetMoney(50);
    room.buy_trophy(vase, true);
    EXPECT_EQ(Player()->trophies().count({0, 1}), 1u);
    EXPECT_EQ(Money(), 0);
    EXPECT_EQ(Progress().score(2), total);  // only the money is spent
    ASSERT_EQ(Shown(room), (std::vector<std::string>{"cup", "vase"}));
    EXPECT_EQ(room.renderers()[1]->alpha(), 0.0f);  // fading in
    EXPECT_EQ(SoundsNamed(kAppearSound), 1);
    // Both of slot 0's trophies are now owned, so the slot has nothing left.
    EXPECT_TRUE(room.buy_interface().sold_out(room.buy_interface().slots()[0]));
}

TEST_F(TrophyScreenTest, TheRoomShowsTheOwnedTrophiesOrUnderTheDeveloperSwitchAllOfThem)
{
    LogIn();
    // The clock, id {1, 0}: slot 1's first trophy.
    Player()->add_trophy({1, 0});
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all);
        velko::app_config().set("debug/@show_all_trophys", all);
        velko::app_config().load_values();
        // Kept past its removal, so that what it holds afterwards can be looked at.
        const std::shared_ptr<gui::TrophyScreen> room = ShowKeptRoom(false);
        std::vector<std::string> shown = Shown(*room);
        std::sort(shown.begin(), shown.end());
        // Owned means the bought clock plus the free cup; the switch adds the vase and the plant.
        EXPECT_EQ(shown, all ? (std::vector<std::string>{"clock", "cup", "plant", "vase"})
                             : (std::vector<std::string>{"clock", "cup"}));
        m_system->pop_screen();
        Step();
        // The renderers are dropped when the room is disabled; the kept reference is what makes
        // this readable.
        EXPECT_TRUE(room->renderers().empty());  // dropped with the room's disabling
    }
}

TEST_F(TrophyScreenTest, TrophiesDrawByOrderThenDepthWithTheHoveredOneAmongThemByDepth)
{
    LogIn();
    Player()->add_trophy({1, 0});  // the clock; the cup is free. For sale: the vase and the plant.
    gui::TrophyScreen& room = ShowRoom(true);
    ASSERT_EQ(room.renderers().size(), 2u);
    struct Case {
        int y;  // the hovered panel slot, or none
        std::vector<std::string> drawn;
    };
    // y 5 hovers no slot; y 110 hovers slot 0, previewing the vase (depth 3); y 180 hovers slot 1,
    // whose clock is owned, so it previews the plant (depth 5).
    const Case cases[] = {
        {5, {"cup", "clock"}},
        {110, {"cup", "vase", "clock"}},   // depth 3 between 1 and 4
        {180, {"cup", "clock", "plant"}},  // deeper than all: last
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        room.on_mouse_move(15, c.y);
        EXPECT_EQ(TrophiesDrawn(room), c.drawn);
    }
    // A larger order goes first, whatever its depth; the preview goes before the first deeper one.
    for (const auto& renderer : room.renderers())
        if (renderer->trophy().fname == "clock")
            renderer->order = 0;
    // With the clock's order set to 0, it is drawn before the cup.
    room.on_mouse_move(15, 5);
    EXPECT_EQ(TrophiesDrawn(room), (std::vector<std::string>{"clock", "cup"}));
    room.on_mouse_move(15, 110);
    // The vase (depth 3) goes in front of the clock, the first entry in draw order that is deeper,
    // although the cup after it is shallower.
    EXPECT_EQ(TrophiesDrawn(room), (std::vector<std::string>{"vase", "clock", "cup"}));
}

TEST_F(TrophyScreenTest, AHoveredTrophySendsItsActionEveryFrameAndSoundsOncePerEntry)
{
    LogIn();
    gui::TrophyScreen& room = ShowRoom(true);
    std::vector<std::string> placed;
    logic::GamePacketClient client;
    client.set_sender(&Session().packet_sender());
    client.subscribe(logic::action_trophy_placed, [&](const logic::GameAction& action) {
        placed.push_back(action.data<gui::GameActionData_Trophy>()->trophy.fname);
    });
    // Three frames over slot 0, one over no slot, then two over slot 1, which offers the clock
    // because it is not owned here.
    const std::pair<int, int> moves[] = {{15, 110}, {15, 110}, {15, 110}, {15, 5}, {15, 180}, {15, 180}};
    for (const auto& [x, y] : moves) {
        room.on_mouse_move(x, y);
        // Drawing a frame is what sends the hovered trophy's action, so each move is followed by
        // one drawing.
        TrophiesDrawn(room);
    }
    // One action per frame while a trophy is hovered; the sound plays once on entering slot 0 and
    // once on entering slot 1, giving 2.
    EXPECT_EQ(placed, (std::vector<std::string>{"vase", "vase", "vase", "clock", "clock"}));
    EXPECT_EQ(SoundsNamed(kHoverSound), 2);

    // In view mode nothing is for sale.
    gui::TrophyScreen& view = ShowRoom(false);
    view.on_mouse_move(15, 110);
    TrophiesDrawn(view);
    EXPECT_EQ(placed.size(), 5u);
}

TEST_F(TrophyScreenTest, ASelectPressOpensTheBuyDialogOnlyOverATrophyForSale)
{
    LogIn();
    SetMoney(60);
    gui::TrophyScreen& room = ShowRoom(true);
    // Nothing is hovered yet, so the select press opens no dialog and the room stays on top.
    room.on_select();  // the mouse has not moved over the room yet
    Step();
    EXPECT_EQ(m_system->top(), &room);
    room.on_mouse_move(15, 110);
    room.on_select();
    Step();
    auto* dialog = dynamic_cast<gui::TrophyBuyScreen*>(m_system->top());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->trophy().fname, "vase");
    // Confirming buys the vase: 60 - 50 leaves 10.
    dialog->on_forward();
    Step();
    EXPECT_EQ(m_system->top(), &room);
    EXPECT_EQ(Money(), 10);
    EXPECT_EQ(Player()->trophies().count({0, 1}), 1u);
}

TEST_F(TrophyScreenTest, WithoutAPlayerTheRoomShowsAndSellsNothingAndSaysSo)
{
    // No LogIn here: the session has no current profile.
    const std::size_t mark = log_mark();
    gui::TrophyScreen& room = ShowRoom(false);
    EXPECT_TRUE(room.renderers().empty());
    EXPECT_TRUE(TrophiesDrawn(room).empty());
    // The room logs that it has no player; only the messages logged since the mark are searched.
    EXPECT_NE(expectations(mark).find("player"), std::string::npos) << expectations(mark);

    // Created but never pushed; it still answers item_at and buy_trophy.
    const auto hub = gui::create_trophy_hub_screen(*m_system, false);
    hub->on_mouse_move(15, 110);
    EXPECT_FALSE(hub->buy_interface().item_at({15, 110}).has_value());
    core::Trophy vase;
    vase.id = {0, 1};
    vase.fname = "vase";
    // A purchase without a player adds no renderer and asks for no appear sound.
    hub->buy_trophy(vase, true);
    EXPECT_TRUE(hub->renderers().empty());
    EXPECT_EQ(SoundsNamed(kAppearSound), 0);
}

// ---------------------------------------------------------------------------------------------
// The hub's levels

TEST_F(TrophyScreenTest, PlayStartsTheFirstOfferedLevelAndTheDoneChapterSwapsItsButton)
{
    LogIn();
    gui::TrophyScreen& room = ShowRoom(true);
    // The first offered level is kLevel0, whose first action is the lock mini-game "m0".
    Click(room.button(gui::TrophyScreen::play));
    Step();
    EXPECT_EQ(m_mini_games, (std::vector<std::string>{"lock m0"}));
    m_system->pop_screen();
    Step();

    // With chapter 0 done, chapter 1 is offered; its background "show_button_done" hides play and
    // shows done in its place.
    Finish(kLevel0);
    Finish(kLevel1);
    Step();
    EXPECT_FALSE(room.button(gui::TrophyScreen::play).is_visible());
    EXPECT_TRUE(room.button(gui::TrophyScreen::done).is_visible());
    // on_play still starts chapter 1's only level, the mini-game "m2".
    room.on_play();
    Step();
    EXPECT_EQ(m_mini_games.back(), "lock m2");
}

TEST_F(TrophyScreenTest, AFinishedCampaignClosesTheHubForTheBestResults)
{
    LogIn();
    for (const bool hub : {false, true}) {
        SCOPED_TRACE(hub);
        gui::TrophyScreen& room = ShowRoom(hub);
        // Finishing all three levels finishes the campaign.
        for (const PooledString& level : {kLevel0, kLevel1, kLevel2})
            Finish(level);
        // After two steps the hub has left the stack for the best results screen, while the view
        // room stays.
        Step();
        Step();
        EXPECT_EQ(m_system->contains(&room), !hub);
        EXPECT_EQ(dynamic_cast<gui::BestResultsScreen*>(m_system->top()) != nullptr, hub);
        // Pops back to the start screen before the next mode's run.
        while (m_system->top() != m_start) {
            m_system->pop_screen();
            Step();
        }
    }
}

TEST_F(TrophyScreenTest, TheResumeFlagStartsTheSavedCurrentLevelOnce)
{
    LogIn();
    // kLevel1 is current in both runs; only the second has a save for it.
    Progress().set_level_id_curr(kLevel1);
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved);
        m_mini_games.clear();
        if (saved)
            SaveLevel(kLevel1);
        gui::TrophyScreen& room = ShowRoom(true, true);
        // After this step the resume flag is cleared whether or not a save existed, and only with
        // a save is kLevel1's mini-game "m1" started.
        Step();
        EXPECT_FALSE(room.resume());
        EXPECT_EQ(m_mini_games, saved ? std::vector<std::string>{"lock m1"} : std::vector<std::string>{});
        while (m_system->top() != &room) {
            m_system->pop_screen();
            Step();
        }
        Step();
        EXPECT_EQ(m_mini_games.size(), saved ? 1u : 0u);
        m_system->pop_screen();
        Step();
    }
}

TEST_F(TrophyScreenTest, TheBreakDialogsExitLeavesTheRoomItsOptionsOpenTheOptionsAndEscLeavesInBothModes)
{
    LogIn();
    // An options application that does nothing for screen mode, cursors and volumes and reports
    // the 3D test as passed, so the options screen can open in the headless game.
    struct Quiet : gui::OptionsApplication {
        void switch_screen_mode(bool, bool, bool) override {}
        void enable_custom_cursors(bool) override {}
        bool passed_3d_test() override { return true; }
        void set_sound_volume(int) override {}
        void set_music_volume(int) override {}
    };
    const auto previous = gui::set_options_application(std::make_shared<Quiet>());
    struct Case {
        const char* answer;
        bool room_stays;
        bool options;
    };
    // Continue keeps the room, exit removes it, and options keeps it under an options screen.
    for (const Case& c : {Case{"/continue", true, false}, Case{"/exit", false, false}, Case{"/options", true, true}}) {
        SCOPED_TRACE(c.answer);
        gui::TrophyScreen& room = ShowRoom(true);
        Click(room.button(gui::TrophyScreen::menu));
        Step();
        auto* menu = dynamic_cast<gui::GameBreakScreen*>(m_system->top());
        ASSERT_NE(menu, nullptr);
        Click(*menu->button(c.answer));
        Step();
        EXPECT_EQ(m_system->contains(menu), false);
        EXPECT_EQ(m_system->contains(&room), c.room_stays);
        EXPECT_EQ(dynamic_cast<gui::OptionsScreen*>(m_system->top()) != nullptr, c.options);
        if (c.options) {
            Key(27);  // the options' cancel closes them
            Step();
        }
        if (c.room_stays) {
            EXPECT_EQ(m_system->top(), &room);
            Key(27);
            Step();
        }
        EXPECT_EQ(m_system->top(), m_start);
    }
    // In view mode Enter is ignored, while Esc still leaves the room.
    gui::TrophyScreen& view = ShowRoom(false);
    Key(13);  // Enter does nothing
    Step();
    EXPECT_EQ(m_system->top(), &view);
    Key(27);
    Step();
    EXPECT_EQ(m_system->top(), m_start);
    // Puts back the options application that was installed before the test.
    gui::set_options_application(previous);
}

// The developer's start under "debug/@cheating" with "debug/@start_level_id": once per run.
TEST_F(TrophyScreenTest, TheDevelopersStartLevelStartsOnceAtAnActivation)
{
    LogIn();
    // Cheating on, with the start level "0;1": kLevel1, whose first action is the mini-game "m1".
    velko::app_config().set("debug/@cheating", "true");
    velko::app_config().set("debug/@start_level_id", "0;1");
    velko::app_config().load_values();
    for (const bool hub : {false, true}) {
        SCOPED_TRACE(hub);
        const auto room = hub ? gui::create_trophy_hub_screen(*m_system, false) : gui::create_trophy_screen(*m_system, false);
        Controller().push_screen(room);
        // Two steps: one puts the room on top, the next activation starts the level.
        Step();
        Step();
        // m_mini_games is not cleared between the two rooms, so one entry in both runs shows the
        // second room does not start the level again.
        EXPECT_EQ(m_mini_games, (std::vector<std::string>{"lock m1"}));
        // Pops back to the start screen, stopping if the stack empties first.
        while (!m_system->is_empty() && m_system->top() != m_start) {
            m_system->pop_screen();
            Step();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The developer's level buttons

std::vector<std::string> LevelButtons(const gui::TrophyScreen& room)
{
    // Each level button as "text x;y", in the room's button order.
    std::vector<std::string> out;
    for (const auto& button : room.level_buttons())
        out.push_back(velko::narrow_string(button->text()) + " " + std::to_string(button->position().x) + ";" +
                      std::to_string(button->position().y));
    return out;
}

TEST_F(TrophyScreenTest, DeveloperLevelButtonsNameEachLevelsSceneAndStartIt)
{
    LogIn();
    // Adds a developer button for each level with a scene.
    velko::app_config().set("debug/@buttons_for_all_levels", true);
    velko::app_config().load_values();
    gui::TrophyScreen& room = ShowRoom(false);
    // Only levels with a scene; 25 rows of 30 pixels per column.
    EXPECT_EQ(LevelButtons(room), (std::vector<std::string>{"hall 200;0", "attic 200;30"}));
    // The attic button belongs to kLevel1, so clicking it starts that level from its first action,
    // the mini-game "m1".
    Click(*room.level_buttons()[1]);
    Step();
    EXPECT_EQ(m_mini_games, (std::vector<std::string>{"lock m1"}));
}

// Same fixture with the play button 80 wide and 0 high, which the level buttons take as their
// size.
class TrophyScreenFlatButtonsTest : public TrophyScreenTest {
protected:
    TrophyScreenFlatButtonsTest() : TrophyScreenTest("80;0") {}
};

TEST_F(TrophyScreenFlatButtonsTest, ButtonsWithoutHeightStandOneToAColumn)
{
    LogIn();
    velko::app_config().set("debug/@buttons_for_all_levels", true);
    velko::app_config().load_values();
    gui::TrophyScreen& room = ShowRoom(false);
    // With no height, each column holds a single button, so the second moves one button width (80)
    // to the right: 200, then 280.
    EXPECT_EQ(LevelButtons(room), (std::vector<std::string>{"hall 200;0", "attic 280;0"}));
}

// ---------------------------------------------------------------------------------------------
// The main menu's ways into the room

TEST_F(TrophyScreenTest, TheMainMenuOpensTheRoomToViewAndWithoutTheMapAsTheHub)
{
    LogIn();
    // The controller's main menu, pushed straight onto the system rather than through the keep
    // list.
    gui::MainMenuScreen* menu = Controller().main_menu_screen();
    m_system->push_screen(menu);
    Step();
    ASSERT_EQ(m_system->top(), menu);

    // The menu's trophy room button opens the room in view mode.
    Click(menu->button(gui::MainMenuScreen::trophy_room));
    Step();
    auto* room = dynamic_cast<gui::TrophyScreen*>(m_system->top());
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->mode(), gui::TrophyScreen::view_mode);
    Key(27);
    Step();

    // A first play: the start comics, then the hub.
    menu->on_play();
    Step();
    room = dynamic_cast<gui::TrophyScreen*>(m_system->top());
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->mode(), gui::TrophyScreen::play_mode);
    EXPECT_FALSE(room->resume());
    Key(27);
    Step();

    // Going on with a saved level: the hub starts it.
    Progress().add_play_time(5.0f);
    Progress().set_level_id_curr(kLevel1);
    SaveLevel(kLevel1);
    menu->on_play();
    Step();
    auto* asking = dynamic_cast<gui::ContinueSavedGameScreen*>(m_system->top());
    ASSERT_NE(asking, nullptr);
    Click(*asking->button("/load-saved-game"));
    // One step pushes the hub with resume set, and the next starts the saved level's mini-game
    // "m1".
    Step();
    Step();
    EXPECT_EQ(m_mini_games, (std::vector<std::string>{"lock m1"}));
    // The hub that was started is on the keep list and still on the screen stack.
    const auto kept = Controller().keep_list();
    EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [this](const auto& screen) {
        const auto* hub = dynamic_cast<const gui::TrophyScreen*>(screen.get());
        return hub != nullptr && hub->mode() == gui::TrophyScreen::play_mode && m_system->contains(hub);
    }));
}

} } // namespace
