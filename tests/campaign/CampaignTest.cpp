/*
 * Tests how campaign XML becomes a CampaignGraph or CampaignRandomLevel. It covers numbered
 * chapters, levels, actions and prerequisites, which are read only until the first missing index
 * or required attribute. It also covers the header's fouls and score groups, each action kind's
 * data, lookup by "chapter;level" ids, parsing of the campaign type, and the cached campaign file.
 * The fixture's expectations() returns the EXPECT checks the code logged, and log_mark() lets one
 * step's log be cut out on its own. CampaignFileTest points the levels folder at a scratch
 * directory and clears the cached XML before and after each test.
 */
#include "campaign/Campaign.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "campaign/CampaignFixture.h"
#include "campaign/CampaignProgress.h"
#include "campaign/LevelDescriptor.h"
#include "base/ConfigStore.h"
#include "base/XmlTree.h"
#include "support/ErrorText.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace velko::game::core;
using campaign_files::campaign;
using campaign_files::ids;
using velko::PooledString;
using Ids = std::vector<PooledString>;

// Indexes the array by the enum's underlying value, so it assumes dialog through comics hold the
// values 0 to 4 in this order.
const char* kind_name(LevelActionKind kind)
{
    constexpr const char* names[] = {"dialog", "scenario_action", "mini_game", "game", "comics"};
    return names[static_cast<int>(kind)];
}

// "background{ button(kind,kind)<prerequisites> ... }" for each chapter.
std::string describe(const CampaignGraph& campaign)
{
    std::string text;
    for (const ChapterGraphDescriptor& chapter : campaign.chapters()) {
        text += chapter.background() + "{";
        for (const GraphLevelDescriptor& level : chapter.levels()) {
            text += " " + level.level_button_id() + "(";
            // Actions are joined by commas, and the separator depends on the text so far: right
            // after "(" no comma is added, so two actions give "b0(game,dialog)".
            for (const LevelActionDescriptor& action : level.actions())
                text += std::string(text.back() == '(' ? "" : ",") + kind_name(action.kind());
            text += ")";
            // Each prerequisite is appended as "<n" with no closing mark, so prerequisites {0, -3}
            // give "<0<-3".
            for (std::int32_t prerequisite : level.level_for_activation())
                text += "<" + std::to_string(prerequisite);
        }
        // A chapter with no levels still yields its background and braces, as in "c{ }".
        text += " }";
    }
    return text;
}

// Gives "(lower,upper)" per group in order; a group with lower 10 and upper 30 reads "(10,30)".
std::string score_groups(const CampaignBase& campaign)
{
    std::string text;
    for (const ScoreGroup& group : campaign.score_groups())
        text += "(" + std::to_string(group.lower) + "," + std::to_string(group.upper) + ")";
    return text;
}

using CampaignTest = campaign_files::CampaignTestBase;

// Each case parses one body and compares the describe() text. Reading stops at the first missing
// index or at an entry without its key attribute, so later entries are dropped even when they are
// well formed.
TEST_F(CampaignTest, NumberedEntriesEndAtTheFirstMissingOne)
{
    const struct {
        const char* what;
        std::string body;
        std::string chapters;  // as describe gives them
    } cases[] = {
        {"a missing chapter1 hides chapter2",
         "<chapter0 background=\"a\"><level0 level_button_id=\"b0\"/></chapter0>"
         "<chapter2 background=\"c\"><level0 level_button_id=\"b2\"/></chapter2>",
         "a{ b0() }"},
        {"a first chapter without background leaves none",
         "<chapter0><level0 level_button_id=\"b0\"/></chapter0>"
         "<chapter1 background=\"c\"><level0 level_button_id=\"b1\"/></chapter1>",
         ""},
        {"a level without button id ends its chapter",
         "<chapter0 background=\"a\"><level0 level_button_id=\"b0\"/><level1><action0 type=\"game\" fname=\"x\"/></level1>"
         "<level2 level_button_id=\"b2\"/></chapter0>",
         "a{ b0() }"},
        {"an action without type ends its level",
         "<chapter0 background=\"a\"><level0 level_button_id=\"b0\"><action0 type=\"game\" fname=\"x\"/>"
         "<action1 fname=\"y\"/><action2 type=\"dialog\" id=\"d\"/></level0></chapter0>",
         "a{ b0(game) }"},
        {"every kind, in file order, and prerequisites up to the first gap",
         "<chapter0 background=\"a\"><level0 level_button_id=\"b0\"><action0 type=\"dialog\" id=\"d\"/>"
         "<action1 type=\"scenario_action\" id=\"s\" image=\"i\"/><action2 type=\"mini_game\" mini_game_type=\"t\" id=\"m\"/>"
         "<action3 type=\"game\" fname=\"g\"/><action4 type=\"comics\" images_folder=\"f\" fragments_skin_path=\"p\"/>"
         "</level0><level1 level_button_id=\"b1\" level_for_activation_0=\"0\" level_for_activation_1=\"-3\" "
         "level_for_activation_3=\"9\"/></chapter0>"
         "<chapter1 background=\"c\"/>",
         "a{ b0(dialog,scenario_action,mini_game,game,comics) b1()<0<-3 }c{ }"},
        {"an action missing what its kind needs stays",
         "<chapter0 background=\"a\"><level0 level_button_id=\"b0\"><action0 type=\"game\"/></level0></chapter0>",
         "a{ b0(game) }"},
    };
    // The same fixture is reused across cases, so the single expectations() check at the end
    // covers all of them.
    for (const auto& c : cases) {
        const CampaignGraph graph(tree_of(campaign("graph", c.body)));
        EXPECT_EQ(describe(graph), c.chapters) << c.what;
    }
    // None of these cut-off cases logs an EXPECT check; stopping early is silent.
    EXPECT_EQ(expectations(), "");
}

TEST_F(CampaignTest, HeaderReadsFoulsAndOrdersEachScoreGroup)
{
    // "30;10" is stored as (10,30), so lower and upper are ordered. "-7" has no second number and
    // gives (-7,0). score_group_3 is absent, so score_group_4 is never read.
    const CampaignGraph graph(tree_of(
        "<campaign type=\"graph\" num_fouls_for_level=\"4\" score_group_0=\"30;10\" score_group_1=\"5;5\" "
        "score_group_2=\"-7\" score_group_4=\"1;2\"/>"));
    EXPECT_EQ(graph.num_fouls_for_level(), 4u);
    // A group without ";" reads its second number as 0.
    EXPECT_EQ(score_groups(graph), "(10,30)(5,5)(-7,0)");
    EXPECT_EQ(expectations(), "");

    // A missing num_fouls_for_level gives 0 and logs the failed check instead of throwing.
    const CampaignRandomLevel random(tree_of("<campaign type=\"random_level\"/>"));
    EXPECT_EQ(random.num_fouls_for_level(), 0u);
    EXPECT_EQ(expectations(), "EXPECT: xml_reader.exists(num_fouls_key)\n");

    // A non-numeric fouls count throws std::domain_error, unlike a missing one.
    EXPECT_THROW(CampaignGraph(tree_of("<campaign num_fouls_for_level=\"many\"/>")), std::domain_error);
}

TEST_F(CampaignTest, AnUnknownActionTypeThrowsNamingTypeAndPath)
{
    const std::string body = "<chapter0 background=\"a\"><level0 level_button_id=\"b0\">"
                             "<action0 type=\"Dialog\" id=\"intro\"/></level0></chapter0>";
    // The type match is case-sensitive, so "Dialog" is rejected. Both campaign kinds give the same
    // message with the action's full XML path.
    EXPECT_EQ(test_support::error_text<std::runtime_error>([&] { CampaignGraph graph(tree_of(campaign("graph", body))); }),
              "Did not find type: Dialog LevelAction::path = campaign/chapter0/level0/action0");
    EXPECT_EQ(test_support::error_text<std::runtime_error>(
                  [&] { CampaignRandomLevel random(tree_of(campaign("random_level", body))); }),
              "Did not find type: Dialog LevelAction::path = campaign/chapter0/level0/action0");
}

TEST_F(CampaignTest, ActionDataHoldTheirAttributes)
{
    const CampaignGraph graph(tree_of(campaign(
        "graph",
        "<chapter0 background=\"a\"><level0 level_button_id=\"b0\">"
        "<action0 type=\"dialog\" id=\"intro\" background_level=\"hall\" need_for_open_0=\"4\" need_for_open_1=\"2\" "
        "need_for_open_3=\"9\"/>"
        "<action1 type=\"dialog\" id=\"outro\"/>"
        "<action2 type=\"scenario_action\" id=\"s\" image=\"door.png\"/>"
        "<action3 type=\"mini_game\" mini_game_type=\"gears\" id=\"g1\"/>"
        "<action4 type=\"game\" fname=\"parlour\"/>"
        "<action5 type=\"comics\" images_folder=\"comics/1\" fragments_skin_path=\"comics/frames\"/>"
        "<action6 type=\"scenario_action\" id=\"no image\"/>"
        "</level0></chapter0>")));
    const auto& actions = graph.chapters().at(0).level(0).actions();
    ASSERT_EQ(actions.size(), 7u);

    const auto intro = std::dynamic_pointer_cast<LevelActionData_Dialog>(actions[0].data());
    ASSERT_TRUE(intro);
    EXPECT_EQ(intro->id, "intro");
    // A given background_level is prefixed with "/dialogs/".
    EXPECT_EQ(intro->background_level, "/dialogs/hall");
    // need_for_open_2 is absent, so need_for_open_3 is never read and {4, 2} is kept.
    EXPECT_EQ(intro->need_for_open, (std::vector<std::uint32_t>{4, 2}));
    const auto outro = std::dynamic_pointer_cast<LevelActionData_Dialog>(actions[1].data());
    ASSERT_TRUE(outro);
    // With no background_level the field stays empty and gets no "/dialogs/" prefix.
    EXPECT_EQ(outro->background_level, "");

    const auto scenario = std::dynamic_pointer_cast<LevelActionData_ScenarioAction>(actions[2].data());
    ASSERT_TRUE(scenario);
    EXPECT_EQ(scenario->id + "|" + scenario->image, "s|door.png");
    const auto mini_game = std::dynamic_pointer_cast<LevelActionData_MiniGame>(actions[3].data());
    ASSERT_TRUE(mini_game);
    EXPECT_EQ(mini_game->mini_game_type + "|" + mini_game->id, "gears|g1");
    const auto game = std::dynamic_pointer_cast<LevelActionData_Game>(actions[4].data());
    ASSERT_TRUE(game);
    EXPECT_EQ(game->fname, "parlour");
    const auto comics = std::dynamic_pointer_cast<LevelActionData_Comics>(actions[5].data());
    ASSERT_TRUE(comics);
    EXPECT_EQ(comics->images_folder + "|" + comics->fragments_skin_path, "comics/1|comics/frames");

    // A kind missing one of its required attributes keeps nothing at all.
    const auto partial = std::dynamic_pointer_cast<LevelActionData_ScenarioAction>(actions[6].data());
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->id, "");
}

TEST_F(CampaignTest, LevelsAreFoundByIdAndUnknownIdsGiveTheEmptyLevel)
{
    const std::string chapters = "<chapter0 background=\"a\"><level0 level_button_id=\"b00\">"
                                 "<action0 type=\"dialog\" id=\"d\"/><action1 type=\"game\" fname=\"x\"/>"
                                 "<action2 type=\"game\" fname=\"y\"/></level0>"
                                 "<level1 level_button_id=\"b01\"/></chapter0>"
                                 "<chapter1 background=\"c\"><level0 level_button_id=\"b10\"/></chapter1>";
    const CampaignGraph graph(tree_of(campaign("graph", chapters)));
    const CampaignRandomLevel random(tree_of(campaign("random_level", chapters)));
    // Both campaign kinds are checked through the base class and must give the same ids and
    // lookups.
    for (const CampaignBase* campaign : {static_cast<const CampaignBase*>(&graph), static_cast<const CampaignBase*>(&random)}) {
        EXPECT_EQ(campaign->level_ids(), ids({"0;0", "0;1", "1;0"}));
        EXPECT_EQ(campaign->level(PooledString("1;0")).level_button_id(), "b10");
        // Gives the index of the first "game" action: level 0;0 holds dialog, game, game, so the
        // result is 1. Level 0;1 has no actions and gives -1.
        EXPECT_EQ(campaign->level(PooledString("0;0")).game_action_index(), 1);
        EXPECT_EQ(campaign->level(PooledString("0;1")).game_action_index(), -1);
        EXPECT_TRUE(campaign->has_level("0;1"));
        // has_level accepts only ids that exactly match an existing "chapter;level". It rejects
        // ids out of range, negative, empty, with a leading zero or trailing text, and a bare "0",
        // even though parse_level_id reads "3" as (3,0).
        for (const char* other : {"0;2", "2;0", "-1;0", "0;-1", "", "00;1", "0;1x", "0"})
            EXPECT_FALSE(campaign->has_level(other)) << other;
    }
    EXPECT_EQ(expectations(), "");

    // An unknown id returns a reference to the shared empty descriptor and logs the range check.
    const LevelDescriptor& missing = graph.level(PooledString("7;0"));
    EXPECT_EQ(&missing, &empty_level_descriptor());
    EXPECT_TRUE(missing.actions().empty());
    EXPECT_EQ(missing.level_button_id(), "");
    EXPECT_EQ(expectations(), "EXPECT: chapter < chapters().size() && level < chapters()[chapter].levels_num()\n");

    // log_mark() records the current log length, so expectations(mark) shows only what this lookup
    // logged.
    std::size_t mark = log_mark();
    EXPECT_TRUE(random.level(PooledString("0;-1")).actions().empty());
    // The random-level campaign logs two checks for "0;-1": one for the negative part and one for
    // the range.
    EXPECT_EQ(expectations(mark), "EXPECT: v.x() >= 0 && v.y() >= 0\n"
                                  "EXPECT: chapter < m->chapters.size() && level < m->chapters[chapter].levels.size()\n");

    mark = log_mark();
    // An out-of-range index within a chapter also returns the shared empty descriptor.
    EXPECT_EQ(&graph.chapters()[0].level(2), &empty_level_descriptor());
    EXPECT_EQ(expectations(mark), "EXPECT: index < levels.size()\n");

    // Each campaign kind creates its own progress type.
    EXPECT_EQ(dynamic_cast<CampaignGraphProgress*>(graph.create_progress().get()) != nullptr, true);
    EXPECT_EQ(dynamic_cast<CampaignRandomLevelProgress*>(random.create_progress().get()) != nullptr, true);
}

TEST_F(CampaignTest, LevelIdsJoinChapterAndLevel)
{
    EXPECT_EQ(make_level_id(0, 3), PooledString("0;3"));
    EXPECT_EQ(make_level_id(12, 0).str(), "12;0");
    // parse_level_id reads "3" with no ";" as level 0 of chapter 3.
    EXPECT_EQ(parse_level_id("12;7"), std::make_pair(12, 7));
    EXPECT_EQ(parse_level_id("3"), std::make_pair(3, 0));
    EXPECT_EQ(expectations(), "");
    // A negative part is still returned as parsed, but logs a check.
    EXPECT_EQ(parse_level_id("-1;4"), std::make_pair(-1, 4));
    EXPECT_EQ(expectations(), "EXPECT: v.x() >= 0 && v.y() >= 0\n");
}

TEST_F(CampaignTest, TypeTextsCompareByteForByte)
{
    const struct {
        const char* text;
        CampaignType type;
        bool logged;
    } cases[] = {
        {"empty", CampaignType::empty, false},
        {"graph", CampaignType::graph, false},
        {"random_level", CampaignType::random_level, false},
        {"Graph", CampaignType::empty, true},
        {"", CampaignType::empty, true},
    };
    // Each case slices the log from its mark to see whether its own text was reported.
    for (const auto& c : cases) {
        const std::size_t mark = log_mark();
        EXPECT_EQ(campaign_type_from_str(c.text), c.type) << c.text;
        const std::string logged = log_text().substr(mark);
        // Only unknown texts are logged, quoted. Matching is byte for byte, so "Graph" and "" both
        // fall back to CampaignType::empty with a log line, while "empty" maps to empty without
        // one.
        EXPECT_EQ(logged.find("\"" + std::string(c.text) + "\"") != std::string::npos, c.logged) << logged;
    }
}

// ---- The campaign file ------------------------------------------------------------------------

class CampaignFileTest : public CampaignTest {
protected:
    // The cached XML is dropped first so no earlier test's file is reused. The levels folder is
    // set before load_values() so the new path takes effect. The folder is created because only
    // the file, not the folder, may be missing in these tests.
    void SetUp() override
    {
        CampaignTest::SetUp();
        forget_campaign_xml_for_tests();
        velko::app_config().set("levels/@dir", work_path("levels"));
        velko::app_config().load_values();
        std::filesystem::create_directories(work_path("levels"));
    }

    // Clearing the cache again keeps this test's scratch file from being served to later tests.
    void TearDown() override
    {
        forget_campaign_xml_for_tests();
        CampaignTest::TearDown();
    }

    // Where campaign_xml() is expected to look, given the configured levels folder.
    std::string file() const { return work_path("levels") + "/campaign.xml"; }
};

TEST_F(CampaignFileTest, TheFileLiesInTheConfiguredLevelsFolder)
{
    EXPECT_EQ(campaign_file_path(), file());
    EXPECT_EQ(quest_dialogs_file_path(), work_path("levels") + "/dialogs.xml");
    // After the config is reset and reloaded, levels_folder() falls back to its default.
    velko::app_config().reset_for_tests();
    velko::app_config().load_values();
    EXPECT_EQ(levels_folder(), "data/logic/levels");
}

TEST_F(CampaignFileTest, IsReadOnceAndRetriedAfterAFailure)
{
    // With no file, reading throws a runtime_error naming the full path, and the failure is not
    // cached.
    EXPECT_EQ(test_support::error_text<std::runtime_error>([] { campaign_xml(); }),
              "Cannot open campaign file: " + file());
    // A default-constructed campaign reads the campaign file, so it fails the same way.
    EXPECT_THROW(CampaignGraph(), std::runtime_error);

    write_file(file(), campaign_files::campaign_file(
                           campaign("graph", "<chapter0 background=\"a\"><level0 level_button_id=\"b\"/></chapter0>")));
    const velko::XmlTree& tree = campaign_xml();
    EXPECT_EQ(tree.value_string("campaign/@type"), "graph");
    // Once the file exists, the next call reads it.
    EXPECT_EQ(CampaignGraph().level_ids(), ids({"0;0"}));

    // Neither a changed file nor a removed one is read again.
    write_file(file(), campaign_files::campaign_file(campaign("random_level", "")));
    // The cache returns the same tree object even after the file changes on disk.
    EXPECT_EQ(&campaign_xml(), &tree);
    std::filesystem::remove(file());
    EXPECT_EQ(campaign_xml().value_string("campaign/@type"), "graph");
    // A default-constructed random-level campaign reads the cached graph content, so it finds the
    // graph's single level.
    EXPECT_EQ(CampaignRandomLevel().level_ids(), ids({"0;0"}));
}

} } // namespace
