#pragma once
// The ground a session stands on in the shell's tests: a skin double with the game's score and fouls
// installed as both skins, the saves below this test's data folder, the program folder "prog" as the
// working folder, and a levels folder with the campaign and the quest dialogs the test gives.
#include <filesystem>
#include <memory>
#include <string>

#include "campaign/Campaign.h"
#include "campaign/CampaignFixture.h"
#include "base/ConfigStore.h"
#include "framework/app/AppDataFolders.h"
#include "logic/SkinDouble.h"
#include "logic/game/SkinServices.h"
#include "shell/CampaignManager.h"

namespace test_support {

class SessionWorld : public campaign_files::CampaignTestBase {
protected:
    void SetUp() override
    {
        CampaignTestBase::SetUp();
        m_skin = std::make_shared<SkinDouble>();
        m_skin->set_value("menu/game", "score_initial", 100.0f);
        m_skin->set_string("menu/game/fouls", "type", "empty");
        velko::game::logic::install_skin(m_skin);
        velko::game::logic::install_common_skin(m_skin);
        // The saves go below this test's own data folder, and what the session writes beside the
        // program (the mask cache under "debug/@cheating") into its program folder: the game works
        // there.
        Zest::SetUserAppDataSubfolder("Velko\\Seekscape\\");
        m_old_working_folder = std::filesystem::current_path();
        std::filesystem::current_path(at("prog"));
    }

    void TearDown() override
    {
        velko::game::core::forget_campaign_xml_for_tests();
        velko::game::detail::forget_campaign_quests_for_tests();
        Zest::SetUserAppDataSubfolder("");
        std::filesystem::current_path(m_old_working_folder);
        CampaignTestBase::TearDown();
    }

    // Writes the levels folder and points "levels/@dir" at it; the caller loads the values.
    void write_levels(const std::string& campaign_text, const std::string& dialogs_text)
    {
        const std::string folder = work_path("levels");
        std::filesystem::create_directories(folder);
        write_file(folder + "/campaign.xml", campaign_files::campaign_file(campaign_text));
        write_file(folder + "/dialogs.xml", dialogs_text);
        velko::game::core::forget_campaign_xml_for_tests();
        // The quests are read once per run: a manager made earlier may have read another test's.
        velko::game::detail::forget_campaign_quests_for_tests();
        velko::app_config().set("levels/@dir", folder);
    }

    std::filesystem::path m_old_working_folder;
    std::shared_ptr<SkinDouble> m_skin;
};

} // namespace test_support
