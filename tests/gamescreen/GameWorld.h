#pragma once
// A hidden-object level played without a window: the headless game (shell/HeadlessGame.h) with the
// game's dialogs, the level-loading screen and the game screen in its skins, the application's own
// screen system (so that a window close reaches the level), a player logged in, a sound manager that
// records the names it is asked for, and the campaign's level "hall" (id "0;0"): no objects, one
// window of the screen's size, a plane wider than the screen, and a task whose action names an
// object that is not there, so the mission keeps running.
//
//     std::shared_ptr<gui::GameScreen> screen = Show();   // pushed, prepared and loaded
//     Step();                                             // one fixed step of the level
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "base/ConfigStore.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "campaign/LevelInfo.h"
#include "campaign/Profile.h"
#include "campaign/ProfilesList.h"
#include "campaign/Session.h"
#include "fenwix/SoundPlayer.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Events.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/sound/DSoundManager.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/GameScreen.h"
#include "logic/game/Game.h"
#include "logic/level/Planes.h"
#include "shell/GameScreenSystem.h"
#include "shell/HeadlessGame.h"
#include "shell/SessionController.h"

namespace game_world {

namespace gui = velko::game::gui;
namespace core = velko::game::core;
namespace logic = velko::game::logic;
namespace fenwix = velko::fenwix;

// Records every sound name it is asked to find, as the sound player passes it.
class RecordingSoundManager : public Zest::DSoundManager {
public:
    using DSoundManager::DSoundManager;
    int FindSoundId(const std::string& name) override
    {
        names.push_back(name);
        if (log != nullptr)
            log->push_back("sound " + file_name(name));
        return DSoundManager::FindSoundId(name);
    }
    // The name's last part ("take_obj" of "data\\sound\\game\\take_obj").
    static std::string file_name(const std::string& name)
    {
        const std::size_t slash = name.find_last_of("\\/");
        return slash == std::string::npos ? name : name.substr(slash + 1);
    }
    // The last parts of the names asked for, in order.
    std::vector<std::string> file_names() const
    {
        std::vector<std::string> result;
        for (const std::string& name : names)
            result.push_back(file_name(name));
        return result;
    }
    // How many names asked for end with the file name.
    int count(const std::string& file_name) const
    {
        int n = 0;
        for (const std::string& name : names)
            n += name.size() >= file_name.size() && name.compare(name.size() - file_name.size(), std::string::npos,
                                                                  file_name) == 0;
        return n;
    }
    std::vector<std::string> names;
    // When set, also receives "sound " + the name's last part.
    std::vector<std::string>* log = nullptr;
};

// The level's description; extra goes into the root after the level element.
inline std::string level_xml(const std::string& extra = "")
{
    return "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
           "<root><level prize=\"30\">\n"
           "<play_params play_mode=\"by_title\" random_filling_percentage=\"10\""
           " not_everpresent_objects_percentage=\"100\">"
           "<necessary_objects num=\"2\" output_group=\"2\"/>"
           "<necessary_action title_key=\"menu/open\" dyn_obj_id=\"door\"/></play_params>\n"
           "<window0 position=\"0;0\" dimensions=\"400;300\"/>\n"
           "<plane0 dimensions=\"1400;768\"/>\n"
           "<results-default result_default=\"5\" result_default_delta=\"1\"/>\n"
           "</level>" +
           extra + "</root>\n";
}

// The dialogs stand as in the shell's tests; the interface's panel is a strip along the bottom with
// its buttons on it, the tasks list a column at the right.
inline std::string skin_xml()
{
    std::string xml = R"(<menu>
  <start position="0;0" dimensions="400;300"/>
  <game position="0;0" dimensions="400;300">
    <interface position="0;250" background="data/panel"/>
    <interface>
      <menu position="10;260" dimensions="60;20"/><campaign position="80;260" dimensions="60;20"/>
      <restart position="150;260" dimensions="60;20"/><tip position="220;255" dimensions="40;40"/>
      <tasks_list position="300;10" dimensions="90;200" elements_interval="4" image_height="30"
                  appear_alpha_speed="510" title_color="250;240;200" text_elements_color="255;255;255">
        <elements_font id="TasksFont"/><title_font id="TasksFont"/>
        <joining acceleration="400" speed_max="200" back_acceleration="400"/>
      </tasks_list>
    </interface>
  </game>
  <HiddenArtLoading loading_time_min="0"/>
  <LevelLoadingScreen/>
  <dialogs>
    <plain dimensions="300;200">
      <title position="0;12" color="10;20;30"/>
      <text color="40;50;60"/>
    </plain>
  </dialogs>
)";
    const std::vector<std::pair<const char*, std::vector<const char*>>> dialogs = {
        {"confirm-close-game", {"ok", "cancel"}},
        {"game-break", {"continue", "options", "exit"}},
        {"game-pause", {}},
        {"mission-failed", {"restart"}},
        {"lose-life", {"continue"}},
        {"ConfirmTakeObjScreen", {"ok", "cancel"}},
        {"LevelCompleteScreen", {"continue", "restart", "records"}},
        {"ConfirmLevelRestartScreen", {"ok", "cancel"}},
        {"TipBuyScreen", {"ok", "cancel"}},
    };
    for (const auto& [node, buttons] : dialogs) {
        xml += std::string("  <") + node + R"( type="plain"><text position="20;40"/>)";
        int x = 10;
        for (const char* button : buttons) {
            xml += std::string("<") + button + " position=\"" + std::to_string(x) + ";150\" dimensions=\"80;30\"/>";
            x += 95;
        }
        xml += std::string("</") + node + ">\n";
    }
    return xml + "</menu>\n";
}

inline const char* const texts_xml = R"(<menu>
  <tips need_candle="A candle is missing." need_match="Light it with a match."/>
  <game><interface><score>Score %value%</score></interface></game>
</menu>
)";

inline const char* const manifest_xml = R"(<ResourceManifest>
  <Resources id="Init">
    <Font id="menu/dialogs/plain/title/font" path="!sys:DejaVu Sans" size="16"/>
    <Font id="menu/dialogs/plain/text/font" path="!sys:DejaVu Sans" size="12"/>
    <Font id="menu/loading/font" path="!sys:DejaVu Sans" size="16"/>
    <Font id="menu/loading_progress/font" path="!sys:DejaVu Sans" size="12"/>
    <Font id="DebugFont" path="!sys:DejaVu Sans Mono" size="12"/>
    <Font id="TasksFont" path="!sys:DejaVu Sans" size="12"/>
    <Font id="menu/game/interface/BonusTask/title" path="!sys:DejaVu Sans" size="12"/>
    <Font id="menu/game/interface/BonusTask/items" path="!sys:DejaVu Sans" size="12"/>
    <Font id="menu/game/interface/BonusTask/fail" path="!sys:DejaVu Sans" size="12"/>
  </Resources>
</ResourceManifest>
)";

// A foul hides the cursor, so the desktop fades it with the error level. Pixels count as an
// object's from alpha 50; the highlight outline is yellow and 2 pixels wide; the tasks list's
// outline is white. The tutor's score lesson waits a minute.
inline const char* const common_skin_xml = R"(<menu>
  <game score_initial="1000" visible_pixel_alpha="50"><fouls type="cursor_hide" value="3"/>
    <ObjDrawer><contour_params color="255;255;0" width="2" alpha0="255" alpha1="0"/></ObjDrawer>
    <interface><tasks_list><contour_params color="255;255;255" width="2" alpha0="255" alpha1="0"/></tasks_list></interface>
  </game>
  <tutor><TutorLesson_Score time_to_teach="60"/></tutor>
</menu>
)";

// Every lesson id the tutors know.
inline constexpr std::uint32_t kLessonIds = 25;

class GameWorld : public test_support::HeadlessGameTest {
protected:
    void SetUp() override
    {
        CampaignTestBase::SetUp();
        velko::app_config().set("debug/@fast_level_loading", "true");
        velko::app_config().load_values();
        if (m_skin.empty())
            m_skin = skin_xml();
        std::string texts = texts_xml;
        texts.insert(texts.rfind("</menu>"), m_texts_extra);
        std::string common = m_common_skin;
        if (const std::size_t at = common.find("</tasks_list>"); at != std::string::npos)
            common.insert(at, m_tasks_list_extra);
        std::string manifest = m_manifest;
        manifest.insert(manifest.find("</Resources>"), m_manifest_extra);
        StartGame({m_skin.c_str(), texts.c_str(), manifest.c_str(), common.c_str()}, [this] {
            // One chapter of one level, whose one scene is the hall.
            std::string campaign = campaign_files::campaign(
                "graph", R"(<chapter0 background="c0"><level0 level_button_id="b0">)"
                         R"(<action0 type="game" fname="hall"/></level0></chapter0>)");
            campaign.insert(campaign.find('>'), m_campaign_attributes);
            write("levels/campaign.xml", campaign_files::campaign_file(campaign));
            write("levels/hall.xml", level_xml(m_level_extra));
            WritePanel();
            BeforeSkins();
        });
        // The application's own screen system, which its window-close request asks.
        m_system.reset();
        m_app->create_screen_system();
        test_support::use_start_screen_controller(Screens(), m_app->profiles());
        delete m_app->mSoundManager;
        m_sounds = new RecordingSoundManager(&m_window, false);
        m_app->mSoundManager = m_sounds;
        Step();
        Step();
        ASSERT_NE(Screens().top(), nullptr);
        LogIn("Ann");
    }

    void TearDown() override
    {
        m_screen.reset();
        if (gui::ScreenSystem* system = m_app ? m_app->screen_system() : nullptr) {
            if (system->session_controller())
                system->session_controller()->clear_kept_screens();
        }
        fenwix::release_sound_handles();
        StopGame();
        velko::app_config().reset_for_tests();
        CampaignTestBase::TearDown();
    }

    // The panel: 400 x 50, opaque but for its left column.
    void WritePanel()
    {
        Zest::ImageLib::Image panel;
        panel.Create(400, 50);
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 400; ++x)
                panel.mBits[y * 400 + x] = x == 0 ? 0x00000000u : 0xFF204060u;
        std::filesystem::create_directories(work_path("data"));
        ASSERT_TRUE(Zest::ImageLib::WritePNGImage(work_path("data/panel.png"), &panel));
    }

    gui::ScreenSystem& Screens() { return *m_app->screen_system(); }
    gui::SessionControllerBase& Controller() { return *Screens().session_controller(); }
    core::Session& Session() { return Controller().session(); }
    void Step() { Screens().calculate(); }

    // A player who has learnt every lesson but those of m_untaught_lessons (none with m_new_players).
    void LogIn(const std::string& name)
    {
        Controller().profiles().add(std::make_shared<core::Profile>(name));
        Session().set_current_profile(Controller().profiles().find(name));
        if (m_new_players)
            return;
        for (std::uint32_t lesson = 0; lesson < kLessonIds; ++lesson)
            if (std::find(m_untaught_lessons.begin(), m_untaught_lessons.end(), lesson) == m_untaught_lessons.end())
                Player()->mark_lesson_done(lesson);
    }
    std::shared_ptr<core::CampaignPlayer> Player()
    {
        const auto profile = Session().current_profile();
        return profile ? profile->property<core::CampaignPlayer>() : nullptr;
    }

    // The level with an id ("0;0", the campaign's) or, with an empty id, one outside the campaign.
    static std::shared_ptr<gui::LevelInfo> Hall(const std::string& id = "0;0")
    {
        return id.empty() ? std::make_shared<gui::LevelInfo>("hall")
                          : std::make_shared<gui::LevelInfo>(velko::PooledString(id), "hall");
    }

    // A game screen of the level, pushed and stepped until its level is loaded and it is on top.
    gui::GameScreen& Show(std::shared_ptr<gui::LevelInfo> level = Hall())
    {
        return Show(std::make_shared<gui::GameScreen>(&Screens(), std::move(level)));
    }
    gui::GameScreen& Show(std::shared_ptr<gui::GameScreen> screen)
    {
        // A level left running is saved as its screen goes: shown anew here, it starts afresh.
        if (m_screen) {
            const velko::PooledString left = Desktop().level_info().level_id();
            m_screen.reset();
            Session().remove_level_save(left);
        }
        m_screen = std::move(screen);
        Controller().push_screen(m_screen);
        return Load();
    }
    // Steps until the screen's level is loaded and the screen is on top.
    gui::GameScreen& Load()
    {
        // The level loads on a worker thread: on a busy machine it may need more than a few steps, so
        // after ten the steps wait a little for it (up to about ten seconds in all).
        for (int i = 0; i < 2000 && !(Screens().top() == m_screen.get() && Desktop().is_enabled()); ++i) {
            if (i >= 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Step();
        }
        EXPECT_EQ(Screens().top(), m_screen.get());
        EXPECT_TRUE(Desktop().is_enabled());
        return *m_screen;
    }

    gui::GameDesktop& Desktop() { return m_screen->desktop(); }
    logic::Game& Game() { return Desktop().game(); }
    // The x of the level's first plane.
    float PlaneX() { return Game().planes().at(0)->x(); }
    // The desktop's step in seconds.
    float StepSeconds() { return static_cast<float>(Screens().time_ms()) * 0.001f; }

    void Click(const fenwix::Control& control)
    {
        const auto at = control.absolute_position();
        const auto size = control.dimensions();
        Screens().input().set_position(at.x + size.width / 2, at.y + size.height / 2);
        fenwix::SelectPressEvent press(&Screens().input());
        Screens().dispatch_event(&press);
        fenwix::SelectReleaseEvent release(&Screens().input());
        Screens().dispatch_event(&release);
    }

    void MoveMouse(int x, int y) { Screens().input().set_position(x, y); }

    // Files the skins need, written before they are built.
    virtual void BeforeSkins() {}

    // Goes into the level description, after the level element (set before SetUp runs).
    std::string m_level_extra;
    // More attributes of the campaign element, each with a leading space (set before SetUp runs).
    std::string m_campaign_attributes;
    // Into the texts' root, and into the common skin's tasks list node, its disappearance blocks
    // (set before SetUp runs).
    std::string m_texts_extra;
    std::string m_tasks_list_extra;
    // The resources skin; skin_xml() unless set before SetUp runs.
    std::string m_skin;
    // More resources of the "Init" group (set before SetUp runs).
    std::string m_manifest_extra;
    // The common skin (set before SetUp runs): the fouls' kind and value.
    std::string m_common_skin = common_skin_xml;
    // Players logged in meet every lesson of the tutor, or these only (set before SetUp runs).
    bool m_new_players = false;
    std::vector<std::uint32_t> m_untaught_lessons;
    // The resources manifest (set before SetUp runs).
    std::string m_manifest = manifest_xml;
    RecordingSoundManager* m_sounds = nullptr;  // owned by the application
    std::shared_ptr<gui::GameScreen> m_screen;
};

} // namespace game_world
