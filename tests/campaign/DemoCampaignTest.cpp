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

// The demo's levels folder, under the directory given by SEEKSCAPE_DEMO_DIR at build time.
const std::string levels_dir = std::string(SEEKSCAPE_DEMO_DIR) + "/data/logic/levels";

class DemoCampaignTest : public campaign_files::CampaignTestBase {
protected:
    // The cache is dropped and the folder set before any campaign_xml() call, so the demo file is
    // read and not a file left by another test.
    void SetUp() override
    {
        CampaignTestBase::SetUp();
        forget_campaign_xml_for_tests();
        velko::app_config().set("levels/@dir", levels_dir);
        velko::app_config().load_values();
    }

    // Skins installed within a test are removed here so later tests start without them.
    void TearDown() override
    {
        forget_campaign_xml_for_tests();
        logic::uninstall_skins();
        CampaignTestBase::TearDown();
    }
};

TEST_F(DemoCampaignTest, IsAGraphOfTwoChaptersWithTheirDialogsScenesAndMiniGames)
{
    EXPECT_EQ(campaign_type_from_str(campaign_xml().value_string("campaign/@type")), CampaignType::graph);
    // A default-constructed campaign reads the configured demo file.
    const CampaignGraph campaign;
    EXPECT_EQ(campaign.num_fouls_for_level(), 3u);
    EXPECT_EQ(campaign.score_groups(), (std::vector<ScoreGroup>{{10, 30}}));
    ASSERT_EQ(campaign.chapters().size(), 2u);
    EXPECT_EQ(campaign.chapters()[0].background(), "chapter0");
    EXPECT_EQ(campaign.chapters()[1].background(), "chapter1");

    // One action as a kind and a name; the defaulted == lets whole nested vectors be compared at
    // once.
    struct Step {
        LevelActionKind kind;
        // The dialog's or scene's name, the mini-game's type and node, the comics' folder and path.
        std::string name;
        bool operator==(const Step&) const = default;
    };
    // By chapter, then by level.
    std::vector<std::vector<std::vector<Step>>> chapters;
    for (const ChapterGraphDescriptor& chapter : campaign.chapters()) {
        chapters.emplace_back();
        for (const GraphLevelDescriptor& level : chapter.levels()) {
            std::vector<Step>& steps = chapters.back().emplace_back();
            for (const LevelActionDescriptor& action : level.actions()) {
                // Only the cast that matches the action's data succeeds. Any other data gives the
                // name "?".
                const auto* dialog = dynamic_cast<const LevelActionData_Dialog*>(action.data().get());
                const auto* scenario = dynamic_cast<const LevelActionData_ScenarioAction*>(action.data().get());
                const auto* game = dynamic_cast<const LevelActionData_Game*>(action.data().get());
                const auto* mini_game = dynamic_cast<const LevelActionData_MiniGame*>(action.data().get());
                const auto* comics = dynamic_cast<const LevelActionData_Comics*>(action.data().get());
                steps.push_back({action.kind(), dialog      ? dialog->id
                                                : scenario  ? scenario->id
                                                : game      ? game->fname
                                                : mini_game ? mini_game->mini_game_type + " " + mini_game->id
                                                : comics    ? comics->images_folder + " " + comics->fragments_skin_path
                                                            : "?"});
                // Each game action's fname must name a level file next to the campaign file.
                if (game) {
                    EXPECT_TRUE(std::filesystem::exists(levels_dir + "/" + game->fname + ".xml")) << game->fname;
                }
            }
        }
    }
    using K = LevelActionKind;
    EXPECT_EQ(chapters,
              (std::vector<std::vector<std::vector<Step>>>{
                  {{{K::dialog, "intro"}, {K::game, "parlour"}},
                   {{K::scenario_action, "letter"}, {K::game, "attic"}},
                   {{K::game, "kitchen"},
                    {K::mini_game, "pipe mini_games/pipe_demo"},
                    {K::comics, "data/gui/comics/c1 menu/comics/c1"}}},
                  {{{K::game, "garden"},
                    {K::mini_game, "gears mini_games/gears_demo"},
                    {K::mini_game, "walk mini_games/walk_demo"}},
                   {{K::game, "gallery"},
                    {K::mini_game, "puzzle mini_games/puzzle_demo"},
                    {K::mini_game, "wobblix mini_games/wobblix_demo"}},
                   {{K::game, "study"}},
                   {{K::game, "shed"}},
                   {{K::game, "pantry"},
                    {K::mini_game, "board_recovery mini_games/board_recovery_demo"},
                    {K::mini_game, "pipe_move mini_games/pipe_move_demo"},
                    {K::scenario_action, "outro"}}}}));

    // Each chapter's levels open one after another; the map's buttons are numbered through the campaign.
    std::size_t button = 0;
    // Button numbers run on across chapters: chapter 0 has three levels, so chapter 1's first
    // level is "level3". Prerequisites count within the chapter, so each level after the first
    // needs the one before it.
    for (std::size_t c = 0; c < campaign.chapters().size(); ++c) {
        const ChapterGraphDescriptor& chapter = campaign.chapters()[c];
        ASSERT_EQ(chapter.levels_num(), chapters[c].size());
        for (std::size_t l = 0; l < chapter.levels_num(); ++l, ++button) {
            SCOPED_TRACE(testing::Message() << "chapter " << c << " level " << l);
            EXPECT_EQ(chapter.level(l).level_button_id(), "level" + std::to_string(button));
            EXPECT_EQ(chapter.level(l).level_for_activation(),
                      l == 0 ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{std::int32_t(l - 1)});
        }
    }

    // A new player is offered the levels one after another, the second chapter's once the first
    // chapter is done, then nothing; the end of the campaign is told once, by its last action.
    auto skin = std::make_shared<test_support::SkinDouble>();
    // Installed before the progress is created and reset, with score_initial set to 0.
    skin->set_value("menu/game", "score_initial", 0.0f);
    logic::install_common_skin(skin);
    logic::GamePacketSender sender;
    int ended = 0;
    // Counts action_level_result_stored packets; only one is expected, after the whole campaign.
    sender.add(logic::action_level_result_stored, [&](const logic::GameAction&) { ++ended; });
    const auto progress = campaign.create_progress();
    // The progress is attached to the campaign and sender before reset() is called.
    progress->attach(&campaign, &sender);
    progress->reset(campaign);
    // The new player starts level 0 with the campaign's three fouls.
    EXPECT_EQ(progress->fouls_left(0), 3u);
    for (std::size_t c = 0; c < chapters.size(); ++c) {
        for (std::size_t l = 0; l < chapters[c].size(); ++l) {
            const PooledString level(std::to_string(c) + ";" + std::to_string(l));
            SCOPED_TRACE(level.str());
            ASSERT_NE(progress->current_chapter(), nullptr);
            EXPECT_EQ(progress->current_chapter()->background(), "chapter" + std::to_string(c));
            // Exactly one level is offered at a time: the next in file order, which is also the
            // current chapter's next one.
            EXPECT_EQ(progress->levels_to_offer(), std::vector<PooledString>{level});
            progress->set_level_id_curr(level);
            for (std::uint32_t action = 0; action < chapters[c][l].size(); ++action) {
                // Checked before every action, so a packet sent before the final action fails at
                // the next action.
                EXPECT_EQ(ended, 0);
                progress->on_action_done(level, action);
            }
            progress->close_level(level);
        }
    }
    // After the last level nothing is offered and there is no current chapter.
    EXPECT_TRUE(progress->levels_to_offer().empty());
    EXPECT_EQ(progress->current_chapter(), nullptr);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(expectations(), "");
}

} } // namespace
