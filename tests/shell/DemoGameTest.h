#pragma once
// A test of the game started on the built demo (SEEKSCAPE_DEMO_DIR, which the test's file defines) in
// a fresh user folder: the clock advances 2 ms a reading, the working folder and the program path are
// the demo's, and RunPastTheLoading steps the game past its logos and its start-up loading. The
// application configuration is forgotten after each test, so that a switch a test sets stays its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "base/ConfigStore.h"
#include "campaign/Campaign.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/Profile.h"
#include "campaign/Session.h"
#include "base/FreshLogTest.h"
#include "fenwix/gui/BasicScreen.h"
#include "framework/app/PerfTimer.h"
#include "platform/Folders.h"
#include "platform/WindowMessages.h"
#include "shell/CampaignManager.h"
#include "shell/GameApp.h"
#include "shell/GameScreenSystem.h"
#include "shell/LoadingScreen.h"
#include "shell/LogoScreen.h"
#include "shell/SessionController.h"

namespace test_support {

// Stays in the working folder the test chose.
class DemoApp : public velko::game::GameApp {
public:
    bool ChangeDirHook(const std::string&) override { return true; }
};

class DemoGameTest : public FreshLogTest {
protected:
    DemoGameTest() : FreshLogTest("", TempFolders::UserFolders::made)
    {
        Zest::SetPerformanceCounter({[this] { return m_now += 2; }, 1000});
        velko::game::gui::detail::reset_loading_report_for_tests();
    }
    ~DemoGameTest() override { Zest::SetPerformanceCounter({}); }

    void SetUp() override
    {
        FreshLogTest::SetUp();
        std::filesystem::current_path(SEEKSCAPE_DEMO_DIR);
        platform::set_program_path(std::string(SEEKSCAPE_DEMO_DIR) + "/seekscape");
    }

    void TearDown() override
    {
        // What the game read once per run is read again by the next test's game.
        velko::game::core::forget_campaign_xml_for_tests();
        velko::game::detail::reset_startup_caches_for_tests();
        velko::game::detail::forget_campaign_quests_for_tests();
        velko::app_config().reset_for_tests();
        platform::set_program_path("");
        FreshLogTest::TearDown();
    }

    // Steps and draws until the logos and the start-up loading are over (the "Common" group is in).
    void RunPastTheLoading(DemoApp& app)
    {
        int logo_frames = 0;
        for (int step = 0; step < 2000; ++step) {
            app.screen_system()->calculate();
            const velko::screens::Screen* top = app.screen_system()->top();
            const auto* screen = dynamic_cast<const velko::fenwix::BasicScreen*>(top);
            const bool logo = top != nullptr && top == velko::game::gui::logo_screen();
            if (top != nullptr && !logo && screen != nullptr && screen->name() != "menu/loading")
                return;
            app.DrawFrame();
            if (logo && ++logo_frames == 30)
                app.screen_system()->handle_message(platform::WM_KEYDOWN, 0x20, 0);
            m_now += 50;
        }
        FAIL() << "the loading did not end";
    }

    // A started demo past its logos and loading, with a player logged in.
    void StartLoggedIn(DemoApp& app)
    {
        app.Init();
        ASSERT_NO_FATAL_FAILURE(RunPastTheLoading(app));
        LogInAPlayer(app.screen_system()->session_controller()->session());
    }

    // Adds the player and logs them in. With every lesson learnt the tutor stays quiet: a lesson would
    // pause a mini-game or cover a screen.
    static std::shared_ptr<velko::game::core::CampaignPlayer> LogInAPlayer(velko::game::core::Session& session,
                                                                          bool every_lesson_learnt = false,
                                                                          const std::string& name = "Demo")
    {
        session.profiles().add(std::make_shared<velko::game::core::Profile>(name));
        session.set_current_profile(session.profiles().find(name));
        auto player = session.current_profile()->property<velko::game::core::CampaignPlayer>();
        if (player && every_lesson_learnt) {
            for (std::uint32_t lesson = 0; lesson < 25; ++lesson)
                player->mark_lesson_done(lesson);
        }
        return player;
    }

    std::int64_t m_now = 0;
};

} // namespace test_support
