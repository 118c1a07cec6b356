// The options: the settings model over the user store with a recording application behind the
// display, cursor and volume calls, and the options screen's controls, keys, measuring sound, 3D
// test and credits.
#include "shell/OptionsScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/ConfigStore.h"
#include "base/FreshLogTest.h"
#include "fenwix/AppConfig.h"
#include "fenwix/PathManager.h"
#include "fenwix/gui/Boxes.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Events.h"
#include "framework/imagelib/ImageLib.h"
#include "fenwix/SoundPlayer.h"
#include "framework/sound/DSoundManager.h"
#include "shell/CreditsScreen.h"
#include "shell/OptionsSettings.h"
#include "shell/SessionController.h"
#include "HeadlessGame.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fs = std::filesystem;
namespace fenwix = velko::fenwix;
namespace gui = velko::game::gui;
using Calls = std::vector<std::string>;

class RecordingApplication : public gui::OptionsApplication {
public:
    void switch_screen_mode(bool windowed, bool is_3d, bool force) override
    {
        calls.push_back("switch windowed=" + std::to_string(windowed) + " 3d=" + std::to_string(is_3d) +
                        " force=" + std::to_string(force));
    }
    void enable_custom_cursors(bool enabled) override { calls.push_back("cursors " + std::to_string(enabled)); }
    bool passed_3d_test() override { return passed; }
    void set_sound_volume(int percent) override { calls.push_back("sound " + std::to_string(percent)); }
    void set_music_volume(int percent) override { calls.push_back("music " + std::to_string(percent)); }

    Calls calls;
    bool passed = true;
};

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

const char* const skin_xml = R"(<menu><options-screen dimensions="400;300">
  <ok position="10;250" dimensions="80;30"/><cancel position="100;250" dimensions="80;30"/>
  <credits position="200;250" dimensions="80;30"/>
  <music position="20;40" dimensions="200;20"/><sound position="20;80" dimensions="200;20"/>
  <full-screen position="20;120" dimensions="20;20"/><acceleration position="20;150" dimensions="20;20"/>
  <custom-cursors position="20;180" dimensions="20;20"/>
  <measuring-sound path="sound/measure"/>
</options-screen>
<credits><ok position="300;250" dimensions="80;30"/></credits></menu>
)";

const char* const manifest_xml = R"(<ResourceManifest>
  <Resources id="Init">
    <Image id="menu/options-screen/music/thumb" path="pictures/thumb.png"/>
    <Image id="menu/options-screen/sound/thumb" path="pictures/thumb.png"/>
  </Resources>
</ResourceManifest>
)";

class OptionsTest : public test_support::HeadlessGameTest {
protected:
    void SetUp() override
    {
        CampaignTestBase::SetUp();
        StartGame({skin_xml, "<menu/>", manifest_xml, "<menu/>"}, [this] {
            const fs::path path = work_path("pictures/thumb.png");
            fs::create_directories(path.parent_path());
            Zest::ImageLib::Image picture;
            ASSERT_TRUE(picture.Create(10, 20));
            ASSERT_TRUE(Zest::ImageLib::WritePNGImage(path.string(), &picture));
        });
        delete m_app->mSoundManager;
        m_sounds = new RecordingSounds(&m_window, false);
        m_app->mSoundManager = m_sounds;
        Step();
        Step();
        m_application = std::make_shared<RecordingApplication>();
        m_previous = gui::set_options_application(m_application);
        velko::user_config().clear();
    }

    void TearDown() override
    {
        gui::set_options_application(m_previous);
        if (m_system && m_system->session_controller())
            m_system->session_controller()->clear_kept_screens();
        fenwix::release_sound_handles();
        StopGame();
        velko::user_config().clear();
        velko::app_config().reset_for_tests();
        CampaignTestBase::TearDown();
    }

    static velko::ConfigStore& Store() { return velko::user_config(); }
    void StoreFlags(bool full_screen, bool acceleration, bool cursors)
    {
        Store().set<bool>("screen/@full_screen", full_screen);
        Store().set<bool>("screen/@acceleration_3d", acceleration);
        Store().set<bool>("screen/@custom_cursors", cursors);
        Store().set<int>("sound/@volume", 40);
        Store().set<int>("music/@volume", 60);
    }

    gui::OptionsScreen* Options() { return m_system->session_controller()->options_screen(); }

    void Key(int code)
    {
        fenwix::KeyPressEvent press(&m_system->input(), code, false);
        m_system->dispatch_event(&press);
    }

    std::shared_ptr<RecordingApplication> m_application;
    std::shared_ptr<gui::OptionsApplication> m_previous;
    RecordingSounds* m_sounds = nullptr;
};

// With an empty user store, constructing the settings fills in every missing key and stores it.
// The sound default of 70 comes from the application config's sound/@volume_default. Music has no
// such value here, so it falls back to 50. Construction also pushes both volumes to the
// application, sound first and then music.
TEST_F(OptionsTest, MissingKeysGetTheDefaultsAndTheVolumesApplyAtOnce)
{
    velko::app_config().set<int>("sound/@volume_default", 70);
    gui::OptionsSettings settings(nullptr);
    EXPECT_FALSE(settings.full_screen());
    EXPECT_TRUE(settings.acceleration_3d());
    EXPECT_TRUE(settings.custom_cursors());
    EXPECT_EQ(settings.sound_volume(), 70);
    EXPECT_EQ(settings.music_volume(), 50);  // no application value: 50
    EXPECT_EQ(Store().get("screen/@full_screen"), "false");
    EXPECT_EQ(Store().get("screen/@acceleration_3d"), "true");
    EXPECT_EQ(Store().get("sound/@volume"), "70");
    EXPECT_EQ(Store().get("music/@volume"), "50");
    EXPECT_EQ(m_application->calls, (Calls{"sound 70", "music 50"}));
}

// Every case starts from the stored flags false/true/true. A changed full_screen or acceleration
// flag gives exactly one switch, with windowed set to the opposite of full_screen and 3d set to
// acceleration. The cursor call follows in every case. For example, {true, false, true} changes
// both flags and still records a single "switch windowed=0 3d=0 force=0".
TEST_F(OptionsTest, ApplySwitchesTheModeOnceWhenEitherDisplayFlagChangesAndAlwaysSetsTheCursors)
{
    struct Case {
        bool full_screen;
        bool acceleration;
        bool cursors;
        Calls calls;
    };
    const std::vector<Case> cases = {
        {false, true, false, {"cursors 0"}},  // the cursor flag alone: no mode switch
        {true, true, true, {"switch windowed=0 3d=1 force=0", "cursors 1"}},
        {false, false, true, {"switch windowed=1 3d=0 force=0", "cursors 1"}},
        {true, false, true, {"switch windowed=0 3d=0 force=0", "cursors 1"}},  // both: one switch
    };
    for (const Case& c : cases) {
        // The first expected call labels each case in a failure message. These first calls differ
        // across the four cases, so each label is unique.
        SCOPED_TRACE(c.calls.front());
        StoreFlags(false, true, true);
        gui::OptionsSettings settings(nullptr);
        settings.set_full_screen(c.full_screen);
        settings.set_acceleration_3d(c.acceleration);
        settings.set_custom_cursors(c.cursors);
        // Construction already recorded the two volume calls, so they are cleared here and only
        // apply's calls are compared.
        m_application->calls.clear();
        settings.apply();
        EXPECT_EQ(m_application->calls, c.calls);
        // Each read takes the opposite of the expected value as its default, so a key that apply
        // failed to store makes the check fail rather than pass by chance.
        EXPECT_EQ(Store().get<bool>("screen/@full_screen", !c.full_screen), c.full_screen);
        EXPECT_EQ(Store().get<bool>("screen/@acceleration_3d", !c.acceleration), c.acceleration);
        EXPECT_EQ(Store().get<bool>("screen/@custom_cursors", !c.cursors), c.cursors);
    }
}

// The setters reach the application at once but leave the store alone. The store keeps StoreFlags'
// 40 and 60 until apply writes 20 and 90.
TEST_F(OptionsTest, VolumesApplyAtOnceAndReachTheStoreOnlyThroughApply)
{
    StoreFlags(false, true, true);
    gui::OptionsSettings settings(nullptr);
    m_application->calls.clear();
    settings.set_sound_volume(20);
    settings.set_music_volume(90);
    EXPECT_EQ(m_application->calls, (Calls{"sound 20", "music 90"}));
    EXPECT_EQ(Store().get<int>("sound/@volume", 0), 40);
    EXPECT_EQ(Store().get<int>("music/@volume", 0), 60);
    settings.apply();
    EXPECT_EQ(Store().get<int>("sound/@volume", 0), 20);
    EXPECT_EQ(Store().get<int>("music/@volume", 0), 90);
}

// The game's start as a fresh program makes it: the application's settings file read (or written)
// with every value the game declares, then the settings model over the user store.
class OptionsFirstStartTest : public test_support::FreshLogTest {
protected:
    // Both stores and the paths are reset before the recorder is installed, so the settings file
    // is read or written as if by a fresh program.
    void SetUp() override
    {
        FreshLogTest::SetUp();
        FreshStart();
        m_application = std::make_shared<RecordingApplication>();
        m_previous = gui::set_options_application(m_application);
    }
    void TearDown() override
    {
        gui::set_options_application(m_previous);
        // A second reset on the way out keeps this test's paths and loaded values out of later
        // tests.
        FreshStart();
        FreshLogTest::TearDown();
    }

    static void FreshStart()
    {
        fenwix::detail::reset_paths_for_tests();
        velko::app_config().reset_for_tests();
        velko::user_config().reset_for_tests();
    }

    std::shared_ptr<RecordingApplication> m_application;
    std::shared_ptr<gui::OptionsApplication> m_previous;
};

// The first start writes the declared defaults. A second start then reads a hand-written file
// instead, and its values must win both in the application config and in a new settings model.
TEST_F(OptionsFirstStartTest, TheFirstStartWritesTheVolumeDefaultsAndAValueOfTheFileIsTheOneUsed)
{
    // Each attribute is an element name and an attribute name separated by one space, which the
    // loop below splits apart.
    struct Setting {
        const char* key;
        const char* written;  // by the first start
        const char* attribute;
        const char* chosen;   // by the developer in the file
    };
    const Setting settings[] = {
        {"sound/@volume_default", "50", "sound volume_default", "70"},
        {"music/@volume_default", "50", "music volume_default", "20"},
        {"debug/@open_all_levels", "false", "debug open_all_levels", "true"},
    };

    // A separate ConfigStore reads the file back from disk, so the check covers what was written
    // rather than what sits in memory. The "<missing>" default makes an absent key fail.
    fenwix::AppConfig first;
    first.load_configuration();
    velko::ConfigStore written;
    ASSERT_TRUE(written.load(first.app_config_path()));
    for (const Setting& setting : settings)
        EXPECT_EQ(written.get(setting.key, "<missing>"), setting.written) << setting.key;

    // The developer's file in the program's folder: its values are kept and used.
    std::string file = "<root>";
    // The blank splits "sound volume_default" into element and attribute. With the chosen value
    // this yields <sound volume_default="70"/>, and all three elements end up inside <root>.
    for (const Setting& setting : settings) {
        const std::string attribute = setting.attribute;
        const auto blank = attribute.find(' ');
        file += "<" + attribute.substr(0, blank) + " " + attribute.substr(blank + 1) + "=\"" + setting.chosen + "\"/>";
    }
    file += "</root>";
    // The config/seekscape folder is removed and the file is written under prog/config before the
    // reset. The second load is then expected to give 70, 20 and true, not the first start's 50,
    // 50 and false.
    std::filesystem::remove_all(at("config/seekscape"));
    std::filesystem::create_directories(at("prog/config"));
    write_file(at("prog/config/config.cfg.xml"), file);
    FreshStart();
    fenwix::AppConfig second;
    second.load_configuration();
    for (const Setting& setting : settings)
        EXPECT_EQ(velko::app_config().get(setting.key, "<missing>"), setting.chosen) << setting.key;
    // A user store without volumes of its own receives the file's.
    velko::user_config().clear();
    gui::OptionsSettings model(nullptr);
    EXPECT_EQ(model.sound_volume(), 70);
    EXPECT_EQ(model.music_volume(), 20);
    EXPECT_EQ(m_application->calls, (Calls{"sound 70", "music 20"}));
}

// ---------------------------------------------------------------------------------------------
// The screen

TEST_F(OptionsTest, TheControlsShowTheStoreAndEveryChangeIsStoredAtOnce)
{
    // The cursors flag is stored as false here. That is why the full-screen change below ends with
    // "cursors 0".
    StoreFlags(false, true, false);
    gui::OptionsScreen& screen = *Options();
    EXPECT_FALSE(screen.check("/full-screen").is_checked());
    EXPECT_TRUE(screen.check("/acceleration").is_checked());
    EXPECT_FALSE(screen.check("/custom-cursors").is_checked());
    // The sliders hold fractions of 100: the stored music 60 shows as 0.6 and sound 40 as 0.4.
    EXPECT_NEAR(screen.music().mValue, 0.6, 1e-9);
    EXPECT_NEAR(screen.sound().mValue, 0.4, 1e-9);
    EXPECT_FALSE(screen.button("/cancel").is_visible());

    m_application->calls.clear();
    // Ticking a box applies at once. Full screen with acceleration still on gives one switch to
    // windowed=0 3d=1, then the cursor call.
    screen.check("/full-screen").set_checked(true);
    EXPECT_EQ(m_application->calls, (Calls{"switch windowed=0 3d=1 force=0", "cursors 0"}));
    EXPECT_TRUE(Store().get<bool>("screen/@full_screen", false));
    screen.check("/custom-cursors").set_checked(true);
    EXPECT_TRUE(Store().get<bool>("screen/@custom_cursors", false));
    screen.on_music_changed(15);
    EXPECT_EQ(Store().get<int>("music/@volume", 0), 15);
    // Clearing mDragging makes the sound change count as a click. The value is stored whether or
    // not the measuring sound plays.
    screen.sound().mDragging = false;
    screen.on_sound_changed(25);
    EXPECT_EQ(Store().get<int>("sound/@volume", 0), 25);
}

TEST_F(OptionsTest, TheMeasuringSoundPlaysOnAClickOrAtTheReleaseNeverDuringADrag)
{
    StoreFlags(false, true, true);
    gui::OptionsScreen& screen = *Options();
    // Each FindSoundId lookup whose name contains "measure" (the skin's sound/measure path) counts
    // as one play of the measuring sound.
    const auto measured = [this] {
        int n = 0;
        for (const std::string& name : m_sounds->names)
            n += name.find("measure") != std::string::npos ? 1 : 0;
        return n;
    };
    // While mDragging is set, both changes are stored but neither looks up the measuring sound.
    // Only the change after the release looks it up once.
    screen.sound().mDragging = true;
    screen.on_sound_changed(10);
    screen.on_sound_changed(20);
    EXPECT_EQ(measured(), 0);
    EXPECT_EQ(Store().get<int>("sound/@volume", 0), 20);  // stored during the drag all the same
    screen.sound().mDragging = false;  // the release, or a click on the track
    screen.on_sound_changed(30);
    EXPECT_EQ(measured(), 1);
}

TEST_F(OptionsTest, EscAnswersCancelAndKeepsTheChangesEnterDoesNothing)
{
    StoreFlags(false, true, true);
    gui::OptionsScreen& screen = *Options();
    std::vector<int> answers;
    screen.set_on_close([&](gui::OptionsScreen::ButtonId id) { answers.push_back(static_cast<int>(id)); });
    // The screen is pushed modally and stepped onto the top, so the key presses below reach it.
    m_system->push_modal_screen(&screen);
    Step();
    ASSERT_EQ(m_system->top(), &screen);
    screen.on_music_changed(5);
    // 13 is Enter, which produces no answer. 27 is Esc, which produces the single answer 1; the
    // test's name ties that value to cancel. The music change made before Esc stays stored.
    Key(13);
    EXPECT_TRUE(answers.empty());
    Key(27);
    EXPECT_EQ(answers, (std::vector<int>{1}));
    EXPECT_EQ(Store().get<int>("music/@volume", 0), 5);
    EXPECT_EQ(m_system->top(), &screen);  // the owner pops it
    // The owner is responsible for popping the screen, so the test pops it and steps to leave the
    // screen stack as it found it.
    m_system->pop_screen();
    Step();
}

// Alt+Enter while the dialog is open: the application keeps the mode it switched to as the player's
// choice (the next start opens in it), and the box shows it at the dialog's next step without
// switching again; back the same way.
TEST_F(OptionsTest, AModeSwitchedByTheKeysWhileTheDialogIsOpenIsStoredAndTicked)
{
    StoreFlags(false, true, true);
    // The game starts windowed, which matches the stored full_screen of false.
    m_app->mWantWindowed = true;
    gui::OptionsScreen& screen = *Options();
    m_system->push_modal_screen(&screen);
    Step();
    ASSERT_EQ(m_system->top(), &screen);
    ASSERT_FALSE(screen.check("/full-screen").is_checked());
    m_application->calls.clear();
    // The first pass goes to full screen and the second back to windowed. After each switch the
    // store holds the new mode at once, while the box and the settings only show it after a Step.
    for (const bool full_screen : {true, false}) {
        SCOPED_TRACE(full_screen);
        // What Alt+Enter does.
        m_app->SwitchScreenMode(!m_app->mWantWindowed);
        ASSERT_EQ(m_app->mWantWindowed, !full_screen);
        EXPECT_EQ(Store().get<bool>("screen/@full_screen", !full_screen), full_screen);
        Step();
        EXPECT_EQ(screen.check("/full-screen").is_checked(), full_screen);
        EXPECT_EQ(screen.settings().full_screen(), full_screen);
    }
    // None of the recorded calls may be a switch. The screen only takes over the mode the keys
    // chose and never switches it a second time.
    for (const std::string& call : m_application->calls)
        EXPECT_EQ(call.find("switch"), std::string::npos) << call;
    m_system->pop_screen();
    Step();
}

TEST_F(OptionsTest, WithoutAPassed3DTestTheBoxIsOffDisabledAndAStoredTrueIsSwitchedOff)
{
    StoreFlags(false, true, true);
    // The failed 3D test takes effect when the screen is fetched. The box comes out unticked and
    // disabled, a stored true is overwritten with false, and the settings are applied, which
    // records "switch windowed=1 3d=0 force=0" and, last, "cursors 1".
    m_application->passed = false;
    gui::OptionsScreen& screen = *Options();
    EXPECT_FALSE(screen.check("/acceleration").is_checked());
    EXPECT_FALSE(screen.check("/acceleration").is_enabled());
    EXPECT_FALSE(screen.settings().acceleration_3d());
    EXPECT_FALSE(Store().get<bool>("screen/@acceleration_3d", true));
    EXPECT_EQ(m_application->calls.back(), "cursors 1");
    EXPECT_NE(std::find(m_application->calls.begin(), m_application->calls.end(), "switch windowed=1 3d=0 force=0"),
              m_application->calls.end());
}

TEST_F(OptionsTest, ReEnablingReloadsEveryControl)
{
    StoreFlags(false, true, true);
    gui::OptionsScreen& screen = *Options();
    screen.settings().set_full_screen(true);
    screen.settings().set_custom_cursors(false);
    screen.settings().set_music_volume(80);
    screen.settings().set_sound_volume(10);
    // on_enabled reads every control back from the settings: music 80 becomes 0.8 and sound 10
    // becomes 0.1.
    screen.on_enabled();
    EXPECT_TRUE(screen.check("/full-screen").is_checked());
    EXPECT_FALSE(screen.check("/custom-cursors").is_checked());
    EXPECT_NEAR(screen.music().mValue, 0.8, 1e-9);
    EXPECT_NEAR(screen.sound().mValue, 0.1, 1e-9);
}

TEST_F(OptionsTest, CreditsArePushedOverTheDialogNotModally)
{
    StoreFlags(false, true, true);
    gui::OptionsScreen& screen = *Options();
    m_system->push_modal_screen(&screen);
    Step();
    // The credits screen appears only after a Step. dynamic_cast yields null if anything other
    // than a CreditsScreen ends up on top.
    screen.open_credits();
    Step();
    auto* credits = dynamic_cast<gui::CreditsScreen*>(m_system->top());
    ASSERT_NE(credits, nullptr);
    EXPECT_FALSE(credits->is_modal());
    // The credits screen must be in the session controller's keep list, which holds it by a
    // pointer exposing get().
    const auto kept = m_system->session_controller()->keep_list();
    EXPECT_NE(std::find_if(kept.begin(), kept.end(), [&](const auto& held) { return held.get() == credits; }),
              kept.end());
}

} } // namespace
