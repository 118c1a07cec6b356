#pragma once
// A game without a window for the screens' tests: the game application with silent sound, a campaign
// of one level, the two skins built from the test's own files in its work folder, and the game's
// screen system, whose controller starts on the start screen ("menu/start"). A test's SetUp calls
// StartGame after CampaignTestBase::SetUp; its TearDown lets its screens go, then calls StopGame.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "campaign/Campaign.h"
#include "campaign/CampaignFixture.h"
#include "base/ConfigStore.h"
#include "base/PropertyManager.h"
#include "fenwix/ResourceManager.h"
#include "fenwix/gui/Skin.h"
#include "framework/app/AppDataFolders.h"
#include "framework/display/MemoryImage.h"
#include "framework/sound/DSoundManager.h"
#include "framework/widgets/WidgetManager.h"
#include "logic/game/SkinServices.h"
#include "shell/CampaignManager.h"
#include "shell/GameApp.h"
#include "shell/GameScreenSystem.h"
#include "support/OfflineAudio.h"

#include "StartScreenController.h"

namespace test_support {

// The texts of the files the skins are built from.
struct GameSkinFiles {
    const char* skin;
    const char* texts;
    const char* manifest;
    const char* common;
};

class HeadlessGameTest : public campaign_files::CampaignTestBase {
protected:
    static constexpr int screen_width = 400;
    static constexpr int screen_height = 300;

    // before_skins runs once the application and its resource manager exist, before the skins are
    // built: for the test's own files and the application's parts it replaces.
    void StartGame(const GameSkinFiles& files, const std::function<void()>& before_skins = {})
    {
        namespace fenwix = velko::fenwix;
        std::filesystem::current_path(work_path(""));
        // The user folder is worked out once per subfolder: forget the one an earlier test in this
        // process worked out under its own data home, so that its players are not this test's.
        Zest::SetUserAppDataSubfolder("");
        velko::game::detail::reset_startup_caches_for_tests();
        Zest::SetAppDataFolder(at("appdata/"));
        velko::game::detail::forget_campaign_quests_for_tests();
        write("data/properties.xml", R"(<app ProdName="Seekscape" ProductVersion="0.1"/>)");
        write("levels/campaign.xml",
              campaign_files::campaign_file(campaign_files::campaign(
                  "graph", R"(<chapter0><level0><action0 type="game" fname="hall"/></level0></chapter0>)")));
        // The user's settings (3D acceleration among them) as a first start finds them, not as an
        // earlier test's game left them.
        velko::user_config().reset_for_tests();
        velko::app_config().set("levels/@dir", work_path("levels"));
        velko::app_config().load_values();
        velko::game::core::forget_campaign_xml_for_tests();

        m_audio = std::make_unique<OfflineAudio>(true);
        m_app = std::make_unique<velko::game::GameApp>();
        // The players, as the application's start-up reads them.
        m_app->profiles().load(Zest::GetUserAppDataFolder() + "saves\\profiles.dat");
        m_app->mSoundManager = new Zest::DSoundManager(&m_window, false);
        m_app->mWidgetManager->SetCoordinateMapping(Zest::Rect(0, 0, screen_width, screen_height),
                                                    Zest::Rect(0, 0, screen_width, screen_height));
        fenwix::set_property_manager(&m_common_properties);
        fenwix::set_user_property_manager(&m_user_properties);
        m_resources = new fenwix::ResourceManager(m_app.get());
        m_app->SetResourceManager(m_resources);
        write("skin.xml", files.skin);
        write("texts.xml", files.texts);
        write("resources.xml", files.manifest);
        write("common.xml", files.common);
        if (before_skins)
            before_skins();
        fenwix::set_screen_size(screen_width, screen_height);
        fenwix::set_data_folder("data/");
        fenwix::set_skin_file("skin.xml");
        fenwix::set_skin_texts_file("texts.xml");
        fenwix::set_resources_file("resources.xml");
        fenwix::create_skin(m_resources);
        fenwix::skin()->load_resources("Init");
        fenwix::set_common_skin_file("common.xml");
        fenwix::create_common_skin(m_resources);

        m_system = std::make_unique<velko::game::gui::ScreenSystem>(m_app->mWidgetManager, m_resources,
                                                                    m_app->profiles(), m_app.get());
        use_start_screen_controller(*m_system, m_app->profiles());
    }

    void StopGame()
    {
        namespace fenwix = velko::fenwix;
        m_system.reset();
        fenwix::destroy_skin();
        fenwix::destroy_common_skin();
        velko::game::logic::uninstall_skins();
        fenwix::set_skin_file(nullptr);
        fenwix::set_common_skin_file(nullptr);
        fenwix::set_skin_texts_file(nullptr);
        fenwix::set_resources_file("properties/resources.xml");
        fenwix::set_data_folder("data/");
        fenwix::set_screen_size(0, 0);
        m_app.reset();
        m_audio.reset();
        fenwix::set_property_manager(nullptr);
        fenwix::set_user_property_manager(nullptr);
        velko::game::core::forget_campaign_xml_for_tests();
        velko::game::detail::reset_startup_caches_for_tests();
        velko::user_config().reset_for_tests();
        Zest::SetAppDataFolder("");
        Zest::SetUserAppDataSubfolder("");
    }

    void write(const std::string& relative, const std::string& text)
    {
        const std::filesystem::path path = work_path(relative);
        std::filesystem::create_directories(path.parent_path());
        write_file(path.string(), text);
    }

    void Step() { m_system->calculate(); }

    // Everything on the widget manager drawn into a cleared screen-sized image: a push effect advances
    // only after a drawn frame.
    void DrawScreen()
    {
        Zest::MemoryImage image;
        image.Create(screen_width, screen_height);
        image.Clear();
        Zest::WidgetManager* manager = m_app->mWidgetManager;
        manager->mImage = &image;
        manager->MarkAllDirty();
        manager->DrawDirtyWidgets();
        manager->mImage = nullptr;
    }

    // Draws and steps until the screen's push effect is over (or the screen is off the stack).
    void FadeIn(velko::fenwix::BasicScreen& screen)
    {
        for (int i = 0; i < 500 && screen.push_effect() != nullptr && m_system->contains(&screen); ++i) {
            DrawScreen();
            Step();
        }
    }

    int m_window = 0;
    std::unique_ptr<OfflineAudio> m_audio;
    std::unique_ptr<velko::game::GameApp> m_app;
    velko::fenwix::ResourceManager* m_resources = nullptr;  // owned by the application
    velko::fenwix::FenwixPropertyManager m_common_properties;
    velko::fenwix::FenwixPropertyManager m_user_properties;
    std::unique_ptr<velko::game::gui::ScreenSystem> m_system;
};

} // namespace test_support
