// The demo game's campaign, read from the demo folder as the game reads it, and played through by a
// new player's progress.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/CampaignFixture.h"
#include "campaign/CampaignProgress.h"
#include "base/ConfigStore.h"
#include "logic/SkinDouble.h"
#include "logic/game/GameAction.h"
#include "logic/game/SkinServices.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace velko::game::core;
namespace logic = velko::game::logic;
using velko::PooledString;

const std::string levels_dir = std::string(SEEKSCAPE_DEMO_DIR) + "/data/logic/levels";

class DemoCampaignTest : public campaign_files::CampaignTestBase {
protected:
    void SetUp() override
    {
        CampaignTestBase::SetUp();
        forget_campaign_xml_for_tests();
        velko::app_config().set("levels/@dir", levels_dir);
        velko::app_config().load_values();
    }

    void TearDown() override
    {
        forget_campaign_xml_for_tests();
        logic::uninstall_skins();
        CampaignTestBase::TearDown();
    }
};

TEST_F(DemoCampaignTest, IsAGraphOfSevenLevelsWithTheirDialogsScenesAndMiniGames)
{
    EXPECT_EQ(campaign_type_from_str(campaign_xml().value_string("campaign/@type")), CampaignType::graph);
    const CampaignGraph campaign;
    EXPECT_EQ(campaign.num_fouls_for_level(), 3u);
    EXPECT_EQ(campaign.score_groups(), (std::vector<ScoreGroup>{{10, 30}}));
    ASSERT_EQ(campaign.chapters().size(), 1u);
    EXPECT_EQ(campaign.chapters()[0].background(), "chapter0");

    struct Step {
        LevelActionKind kind;
        // The dialog's or scene's name, the mini-game's type and node, the comics' folder and path.
        std::string name;
        bool operator==(const Step&) const = default;
    };
    std::vector<std::vector<Step>> levels;
    for (const GraphLevelDescriptor& level : campaign.chapters()[0].levels()) {
        levels.emplace_back();
        for (const LevelActionDescriptor& action : level.actions()) {
            const auto* dialog = dynamic_cast<const LevelActionData_Dialog*>(action.data().get());
            const auto* scenario = dynamic_cast<const LevelActionData_ScenarioAction*>(action.data().get());
            const auto* game = dynamic_cast<const LevelActionData_Game*>(action.data().get());
            const auto* mini_game = dynamic_cast<const LevelActionData_MiniGame*>(action.data().get());
            const auto* comics = dynamic_cast<const LevelActionData_Comics*>(action.data().get());
            levels.back().push_back({action.kind(), dialog     ? dialog->id
                                                    : scenario  ? scenario->id
                                                    : game      ? game->fname
                                                    : mini_game ? mini_game->mini_game_type + " " + mini_game->id
                                                    : comics    ? comics->images_folder + " " + comics->fragments_skin_path
                                                                : "?"});
            if (game) {
                EXPECT_TRUE(std::filesystem::exists(levels_dir + "/" + game->fname + ".xml")) << game->fname;
            }
        }
    }
    EXPECT_EQ(levels, (std::vector<std::vector<Step>>{
                          {{LevelActionKind::dialog, "intro"}, {LevelActionKind::game, "parlour"}},
                          {{LevelActionKind::scenario_action, "letter"},
                           {LevelActionKind::game, "gallery"},
                           {LevelActionKind::dialog, "outro"}},
                          {{LevelActionKind::game, "cellar"}},
                          {{LevelActionKind::mini_game, "wobblix mini_games/wobblix_demo"},
                           {LevelActionKind::mini_game, "puzzle mini_games/puzzle_demo"}},
                          {{LevelActionKind::mini_game, "gears mini_games/gears_demo"}},
                          {{LevelActionKind::mini_game, "combination_lock mini_games/lock_demo"},
                           {LevelActionKind::mini_game, "pipe mini_games/pipe_demo"},
                           {LevelActionKind::mini_game, "walk mini_games/walk_demo"},
                           {LevelActionKind::comics, "data/gui/comics/c1 menu/comics/c1"}},
                          {{LevelActionKind::mini_game, "pipe_move mini_games/pipe_move_demo"},
                           {LevelActionKind::mini_game, "board_recovery mini_games/board_recovery_demo"}}}));
    EXPECT_EQ(campaign.chapters()[0].level(0).level_button_id(), "level0");
    EXPECT_EQ(campaign.chapters()[0].level(1).level_for_activation(), std::vector<std::int32_t>{0});
    EXPECT_EQ(campaign.chapters()[0].level(2).level_for_activation(), std::vector<std::int32_t>{1});
    EXPECT_EQ(campaign.chapters()[0].level(3).level_button_id(), "level3");
    EXPECT_EQ(campaign.chapters()[0].level(3).level_for_activation(), std::vector<std::int32_t>{2});
    EXPECT_EQ(campaign.chapters()[0].level(4).level_button_id(), "level4");
    EXPECT_EQ(campaign.chapters()[0].level(4).level_for_activation(), std::vector<std::int32_t>{3});
    EXPECT_EQ(campaign.chapters()[0].level(5).level_button_id(), "level5");
    EXPECT_EQ(campaign.chapters()[0].level(5).level_for_activation(), std::vector<std::int32_t>{4});
    EXPECT_EQ(campaign.chapters()[0].level(6).level_button_id(), "level6");
    EXPECT_EQ(campaign.chapters()[0].level(6).level_for_activation(), std::vector<std::int32_t>{5});

    // A new player is offered the levels one after another, then nothing.
    auto skin = std::make_shared<test_support::SkinDouble>();
    skin->set_value("menu/game", "score_initial", 0.0f);
    logic::install_common_skin(skin);
    logic::GamePacketSender sender;
    int ended = 0;
    sender.add(logic::action_level_result_stored, [&](const logic::GameAction&) { ++ended; });
    const auto progress = campaign.create_progress();
    progress->attach(&campaign, &sender);
    progress->reset(campaign);
    EXPECT_EQ(progress->fouls_left(0), 3u);
    const std::vector<std::pair<const char*, int>> played = {{"0;0", 2}, {"0;1", 3}, {"0;2", 1},
                                                             {"0;3", 2}, {"0;4", 1}, {"0;5", 4}, {"0;6", 2}};
    for (const auto& [level, actions] : played) {
        EXPECT_EQ(progress->levels_to_offer(), std::vector<PooledString>{PooledString(level)});
        progress->set_level_id_curr(PooledString(level));
        for (int action = 0; action < actions; ++action)
            progress->on_action_done(PooledString(level), action);
        progress->close_level(PooledString(level));
    }
    EXPECT_TRUE(progress->levels_to_offer().empty());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(expectations(), "");
}

} } // namespace
