/*
 * Tests campaign progress for both campaign kinds. Graph progress offers the current chapter's
 * levels whose prerequisites are complete, and random-level progress holds one drawn level until
 * it is completed. Campaign XML is built by the level and chapter helpers and loaded through
 * tree_of. The fixture installs a skin with score_initial 100, records the action types sent for
 * stored level results and closed levels, and seeds the C runtime random generator with 1 so draws
 * repeat. Tests make progress with start and drive it with play, the same call order the campaign
 * manager uses. Rule breaks appear as "EXPECT:" lines in the log and are compared through
 * expectations.
 */
#include "campaign/CampaignProgress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/CampaignFixture.h"
#include "base/ConfigStore.h"
#include "base/Factory.h"
#include "base/FileBuf.h"
#include "base/SharedRefs.h"
#include "base/Stream.h"
#include "logic/SkinDouble.h"
#include "logic/StreamBytes.h"
#include "logic/game/GameAction.h"
#include "logic/game/SkinServices.h"
#include "platform/CrtRandom.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace velko::game::core;
namespace logic = velko::game::logic;
using campaign_files::campaign;
using campaign_files::ids;
using logic::KeyEntries;
using logic::ScoreEvent;
using velko::PooledString;
using Ids = std::vector<PooledString>;

using logic_bytes::f32;
using logic_bytes::i32;
using logic_bytes::str;
using logic_bytes::u32;
using logic_bytes::u8;

// Shorthand for making the pooled ids that progress calls take.
PooledString id(const char* text)
{
    return PooledString(text);
}

// A level with one game per scene name.
std::string level(int index, const std::string& more, std::initializer_list<const char*> scenes)
{
    // For example, level(1, "level_for_activation_0=\"0\"", {"gallery"}) gives <level1
    // level_button_id="b1" level_for_activation_0="0"><action0 type="game"
    // fname="gallery"/></level1>. Actions are numbered from 0 in the order given.
    const std::string name = "level" + std::to_string(index);
    std::string text = "<" + name + " level_button_id=\"b" + std::to_string(index) + "\" " + more + ">";
    int action = 0;
    for (const char* scene : scenes)
        text += "<action" + std::to_string(action++) + " type=\"game\" fname=\"" + scene + "\"/>";
    return text + "</" + name + ">";
}

// chapter(0, ...) wraps the levels in <chapter0 background="c0">. Tests then address levels as
// "chapter;level", such as "0;1".
std::string chapter(int index, const std::string& levels)
{
    const std::string name = "chapter" + std::to_string(index);
    return "<" + name + " background=\"c" + std::to_string(index) + "\">" + levels + "</" + name + ">";
}

// Chapter 0: 0;0 (two actions), 0;1 (after 0;0); chapter 1: 1;0 and 1;1, open from its start.
const std::string two_chapters =
    chapter(0, level(0, "", {"parlour", "hall"}) + level(1, "level_for_activation_0=\"0\"", {"gallery"})) +
    chapter(1, level(0, "", {"attic"}) + level(1, "", {"cellar"}));

// Chapter 0: three levels of one action; chapter 1: one level.
const std::string three_and_one =
    chapter(0, level(0, "", {"a"}) + level(1, "", {"b"}) + level(2, "", {"c"})) + chapter(1, level(0, "", {"d"}));

class ProgressTest : public campaign_files::CampaignTestBase {
protected:
    void SetUp() override
    {
        CampaignTestBase::SetUp();
        m_skin = std::make_shared<test_support::SkinDouble>();
        m_skin->set_value("menu/game", "score_initial", 100.0f);
        logic::install_common_skin(m_skin);
        // The sender reports only these two action types, so m_sent is the exact sequence of those
        // notifications.
        for (std::int32_t type : {logic::action_level_result_stored, logic::action_level_closed})
            m_sender.add(type, [this](const logic::GameAction& action) { m_sent.push_back(action.type()); });
        // Seed 1 fixes the draws that the comments in
        // RandomChoiceHoldsUntilCompletedAndSurvivesASave rely on. TearDown seeds again so the
        // next test does not inherit a partly used sequence.
        platform::crt_srand(1);
    }

    void TearDown() override
    {
        logic::uninstall_skins();
        platform::crt_srand(1);
        CampaignTestBase::TearDown();
    }

    // A progress of the campaign's kind, attached to it and the sender and reset.
    std::unique_ptr<CampaignProgressBase> start(const CampaignBase& campaign)
    {
        std::unique_ptr<CampaignProgressBase> progress = campaign.create_progress();
        progress->attach(&campaign, &m_sender);
        progress->reset(campaign);
        return progress;
    }

    // Plays the level's actions from the next one to the last, as the campaign manager does.
    static void play(CampaignProgressBase& progress, const CampaignBase& campaign, const char* level_id)
    {
        const PooledString level = id(level_id);
        progress.set_level_id_curr(level);
        const std::size_t actions = campaign.level(level).actions().size();
        // play starts at level_action_index, so a level with actions already done only plays the
        // rest. A level without actions plays none and is only closed.
        for (std::uint32_t action = progress.level_action_index(level); action < actions; ++action) {
            progress.on_action_started(level, action);
            progress.on_action_done(level, action);
        }
        progress.close_level(level);
    }

    static std::string bytes_of(const CampaignProgressBase& progress)
    {
        logic_bytes::Output output;
        progress.write(output.out);
        return output.bytes();
    }

    template <class Progress>
    static std::unique_ptr<Progress> read_from(const std::string& bytes)
    {
        // The result is not attached to any campaign, so callers attach it before anything that
        // needs one, such as levels_to_offer.
        auto progress = std::make_unique<Progress>();
        logic_bytes::Input input(bytes);
        progress->read(input.in);
        EXPECT_TRUE(input.in.good());
        return progress;
    }

    std::shared_ptr<test_support::SkinDouble> m_skin;
    logic::GamePacketSender m_sender;
    std::vector<std::int32_t> m_sent;
};

// ---- Levels to offer ----------------------------------------------------------------------------

TEST_F(ProgressTest, GraphOffersLevelsWhosePrerequisitesAreDoneChapterByChapter)
{
    // Level 0;1 names 0;0 as its prerequisite. Chapter 1's levels have none, but they are offered
    // only once chapter 0 is complete.
    const CampaignGraph graph(tree_of(campaign("graph", two_chapters)));
    const auto progress = start(graph);
    EXPECT_EQ(progress->levels_to_offer(), ids({"0;0"}));
    EXPECT_EQ(progress->current_chapter(), &graph.chapters()[0]);

    // One action of two leaves the level open.
    progress->set_level_id_curr(id("0;0"));
    // on_action_done for action 0 is accepted without on_action_started and moves the action index
    // to 1.
    progress->on_action_done(id("0;0"), 0);
    EXPECT_EQ(progress->levels_to_offer(), ids({"0;0"}));
    EXPECT_EQ(progress->level_action_index(id("0;0")), 1u);

    // play resumes at action 1, the second game of 0;0, which completes the level.
    play(*progress, graph, "0;0");
    EXPECT_TRUE(progress->level_record(id("0;0")).completed);
    EXPECT_EQ(progress->levels_to_offer(), ids({"0;1"}));
    play(*progress, graph, "0;1");
    EXPECT_EQ(progress->levels_to_offer(), ids({"1;0", "1;1"}));
    EXPECT_EQ(progress->current_chapter(), &graph.chapters()[1]);
    play(*progress, graph, "1;1");
    EXPECT_EQ(progress->levels_to_offer(), ids({"1;0"}));
    // Each play ends in close_level, which sends one notification.
    EXPECT_EQ(m_sent, (std::vector<std::int32_t>{37, 37, 37}));

    // The end of the campaign is told once, by the action that completes its last level.
    play(*progress, graph, "1;0");
    // The new entry is sent before the close of the last level, and only then.
    EXPECT_EQ(m_sent, (std::vector<std::int32_t>{37, 37, 37, 26, 37}));
    EXPECT_EQ(progress->levels_to_offer(), Ids{});
    EXPECT_EQ(progress->current_chapter(), nullptr);
    // Every finished action appears once, as a (level, action) pair, in the order it was done.
    EXPECT_EQ(progress->done_actions(),
              (CampaignProgressBase::DoneActions{{id("0;0"), 0}, {id("0;0"), 1}, {id("0;1"), 0}, {id("1;1"), 0}, {id("1;0"), 0}}));
    EXPECT_EQ(expectations(), "");
}

TEST_F(ProgressTest, ALevelWithoutActionsIsOfferedForEverAndTheCampaignNeverEnds)
{
    // Level 0;0 has no actions, so it never completes. After 0;1 is played, 0;0 is still offered
    // and only the close is sent.
    const CampaignGraph graph(tree_of(campaign("graph", chapter(0, level(0, "", {}) + level(1, "", {"a"})))));
    const auto progress = start(graph);
    play(*progress, graph, "0;1");
    progress->set_level_id_curr(id("0;0"));
    progress->on_action_done(id("0;0"), 0);
    EXPECT_EQ(progress->levels_to_offer(), ids({"0;0"}));
    EXPECT_EQ(m_sent, (std::vector<std::int32_t>{37}));
}

TEST_F(ProgressTest, APrerequisiteThatNamesNoLevelIsNeverCompletedAndMakesNoRecord)
{
    // The prerequisite "5" resolves to 0;5, which does not exist, so 0;0 is never offered. Playing
    // 0;1 leaves nothing to offer, and records exist only for chapter 0's two real levels.
    const CampaignGraph graph(
        tree_of(campaign("graph", chapter(0, level(0, "level_for_activation_0=\"5\"", {"a"}) + level(1, "", {"b"})))));
    const auto progress = start(graph);
    EXPECT_EQ(progress->levels_to_offer(), ids({"0;1"}));
    play(*progress, graph, "0;1");
    EXPECT_EQ(progress->levels_to_offer(), Ids{});
    EXPECT_EQ(progress->level_records().at(0).size(), 2u);
    EXPECT_EQ(expectations(), "EXPECT: campaign().has_level(level_id), level_id = 0;5\n"
                              "EXPECT: campaign().has_level(level_id), level_id = 0;5\n");
}

TEST_F(ProgressTest, RandomChoiceHoldsUntilCompletedAndSurvivesASave)
{
    const CampaignRandomLevel random(tree_of(campaign("random_level", three_and_one)));
    const auto progress = start(random);
    // The first draw after seed 1 is 41: 41 % 3 picks the third candidate.
    EXPECT_EQ(progress->levels_to_offer(), ids({"0;2"}));
    // Asking again returns the stored choice rather than drawing anew.
    EXPECT_EQ(progress->levels_to_offer(), ids({"0;2"}));
    EXPECT_EQ(progress->current_chapter(), &random.chapters()[0]);

    // The choice is saved. Attaching the read copy lets it offer the same level without a draw.
    const auto restored = read_from<CampaignRandomLevelProgress>(bytes_of(*progress));
    restored->attach(&random, &m_sender);
    EXPECT_EQ(restored->chosen_level_id(), id("0;2"));
    EXPECT_EQ(restored->levels_to_offer(), ids({"0;2"}));

    // Completed, the choice is drawn again among the levels left: 18467 % 2 picks 0;1.
    play(*restored, random, "0;2");
    // Completing the chosen level clears the choice to an empty id until levels_to_offer draws the
    // next one.
    EXPECT_EQ(restored->chosen_level_id(), PooledString());
    EXPECT_EQ(restored->levels_to_offer(), ids({"0;1"}));
    play(*restored, random, "0;1");
    // With 0;2 and 0;1 done, 0;0 is the only level left in chapter 0. Once it is completed,
    // chapter 1 becomes current.
    play(*restored, random, "0;0");
    EXPECT_EQ(restored->levels_to_offer(), ids({"1;0"}));
    EXPECT_EQ(restored->current_chapter(), &random.chapters()[1]);
    play(*restored, random, "1;0");
    EXPECT_EQ(restored->levels_to_offer(), Ids{});
    EXPECT_EQ(m_sent, (std::vector<std::int32_t>{37, 37, 37, 26, 37}));

    // A reset keeps the choice.
    const auto chosen = start(random);
    // This call makes the draw, so kept is a real id and not the empty one.
    chosen->levels_to_offer();
    const PooledString kept = dynamic_cast<CampaignRandomLevelProgress&>(*chosen).chosen_level_id();
    chosen->reset(random);
    EXPECT_EQ(chosen->levels_to_offer(), Ids{kept});
    EXPECT_EQ(expectations(), "");
}

// Each progress is attached to a campaign of the other kind. Both current_chapter and
// levels_to_offer then fail their cast check, log it, and answer null or empty.
TEST_F(ProgressTest, AProgressOfTheOtherKindAnswersNoChapterAndNoLevel)
{
    const CampaignGraph graph(tree_of(campaign("graph", three_and_one)));
    const CampaignRandomLevel random(tree_of(campaign("random_level", three_and_one)));
    const struct {
        std::unique_ptr<CampaignProgressBase> progress;
        const CampaignBase* campaign;
        const char* expectation;
    } cases[] = {
        {graph.create_progress(), &random, "EXPECT: dynamic_cast<const CampaignGraph*>(&campaign())\n"},
        {random.create_progress(), &graph, "EXPECT: dynamic_cast<const CampaignRandomLevel*>(&campaign())\n"},
    };
    for (const auto& c : cases) {
        c.progress->attach(c.campaign, &m_sender);
        c.progress->reset(*c.campaign);
        std::size_t mark = log_mark();
        EXPECT_EQ(c.progress->current_chapter(), nullptr);
        EXPECT_EQ(c.progress->levels_to_offer(), Ids{});
        // The line appears twice, one for each of the two calls above.
        EXPECT_EQ(expectations(mark), std::string(c.expectation) + c.expectation);
        // Nor does the end of the campaign come of it.
        play(*c.progress, *c.campaign, "0;0");
        // Closing still works and sends the close notification.
        EXPECT_EQ(m_sent.back(), logic::action_level_closed);
    }
    // Neither progress ever sends the result-stored notification.
    EXPECT_EQ(std::count(m_sent.begin(), m_sent.end(), logic::action_level_result_stored), 0);
}

// ---- Damaged ids --------------------------------------------------------------------------------

TEST_F(ProgressTest, IdsThatNameNoLevelAreDroppedOnAttach)
{
    const CampaignRandomLevel random(tree_of(campaign("random_level", three_and_one)));
    const struct {
        const char* stored;
        const char* kept;
    } cases[] = {{"-1;0", ""}, {"99;0", ""}, {"0;7", ""}, {"0;1;", ""}, {"1;0", "1;0"}};
    for (const auto& c : cases) {
        // A save whose current and chosen ids are the stored one.
        const std::string bytes = u8(0) + u8(1) + str(c.stored) + f32(0) + u32(0) + u32(0) + u32(3) + i32(0) + i32(0) +
                                  u32(0) + u32(0) + str(c.stored);
        const auto progress = read_from<CampaignRandomLevelProgress>(bytes);
        // Reading alone keeps the id; only attach checks it against the campaign.
        EXPECT_EQ(progress->level_id_curr(), id(c.stored));
        const std::size_t mark = log_mark();
        progress->attach(&random, &m_sender);
        EXPECT_EQ(progress->level_id_curr(), id(c.kept)) << c.stored;
        EXPECT_EQ(progress->chosen_level_id(), id(c.kept)) << c.stored;
        const std::string dropped = "EXPECT: campaign().has_level(level_id), level_id = " + std::string(c.stored) + "\n";
        // A kept id logs nothing, and a dropped one logs the same line twice.
        EXPECT_EQ(expectations(mark), *c.kept ? "" : dropped + dropped);
        // Checking the ids does not create records.
        EXPECT_TRUE(progress->level_records().empty());
    }
}

TEST_F(ProgressTest, ARecordOfAnIdOutsideTheCampaignIsFreshAndNotKept)
{
    const CampaignGraph graph(tree_of(campaign("graph", two_chapters)));
    const auto progress = start(graph);
    // Asking for 1;1 creates record lists for chapters 0 and 1, which is why there are two. A
    // reset progress writes a records count of 0, as ResetStartsFromTheCampaignAndTheSkin shows.
    progress->level_record(id("1;1")).level_score = 5;
    const CampaignProgressBase::LevelRecords before = progress->level_records();
    ASSERT_EQ(before.size(), 2u);

    // Each id names no level of the campaign: a chapter or level at the int maximum, negative
    // numbers, and level 2 of chapter 1, which has only two levels.
    for (const char* unknown : {"2147483647;0", "1;2147483647", "-1;-1", "1;2"}) {
        const std::size_t mark = log_mark();
        LevelRecord& record = progress->level_record(id(unknown));
        EXPECT_EQ(record, LevelRecord{}) << unknown;
        // Writes go to a scratch record. The next call hands out a default record again, and the
        // kept records do not change.
        record.completed = true;
        record.level_score = 9;
        EXPECT_EQ(progress->level_record(id(unknown)), LevelRecord{}) << unknown;
        EXPECT_EQ(progress->level_records(), before) << unknown;
        EXPECT_NE(expectations(mark).find("level_id = " + std::string(unknown) + "\n"), std::string::npos);
    }

    // Without a campaign nothing can be told apart: no record is kept either.
    auto unattached = graph.create_progress();
    const std::size_t mark = log_mark();
    EXPECT_EQ(unattached->level_record(id("0;0")), LevelRecord{});
    EXPECT_TRUE(unattached->level_records().empty());
    EXPECT_EQ(expectations(mark), "EXPECT: m_campaign\n");
}

// ---- Actions and levels ------------------------------------------------------------------------

TEST_F(ProgressTest, ActionsOutOfTurnAreReportedAndLeaveTheRecord)
{
    // Action 1 arrives while the level's index is still 0. Two lines are logged and the record
    // stays default.
    const CampaignGraph graph(tree_of(campaign("graph", two_chapters)));
    const auto progress = start(graph);
    progress->set_level_id_curr(id("0;0"));
    progress->on_action_done(id("0;0"), 1);
    EXPECT_EQ(progress->level_record(id("0;0")), LevelRecord{});
    EXPECT_EQ(expectations(), "EXPECT: level_action_index(level_id_base) == action_index\n"
                              "EXPECT: action_index == action_index_\n");

    std::size_t mark = log_mark();
    // Level 0;1 is not the current level, yet its index still moves to 1. The done list holds both
    // this pair and the out-of-turn (0;0, 1) from above.
    progress->on_action_done(id("0;1"), 0);
    EXPECT_EQ(progress->level_action_index(id("0;1")), 1u);
    EXPECT_EQ(expectations(mark), "EXPECT: level_id_curr() == level_id_base\n");
    EXPECT_EQ(progress->done_actions(), (CampaignProgressBase::DoneActions{{id("0;0"), 1}, {id("0;1"), 0}}));

    mark = log_mark();
    // Closing a level that is not current logs a line, but still clears the current id and sends
    // one notification.
    progress->close_level(id("0;1"));
    EXPECT_EQ(progress->level_id_curr(), PooledString());
    EXPECT_EQ(expectations(mark), "EXPECT: level_id_curr() == level_id\n");
    EXPECT_EQ(m_sent, (std::vector<std::int32_t>{37}));

    // Without a sender nothing can be told.
    progress->attach(&graph, nullptr);
    progress->set_level_id_curr(id("0;1"));
    mark = log_mark();
    // Without a sender, the close is logged and nothing is sent.
    progress->close_level(id("0;1"));
    EXPECT_EQ(expectations(mark), "EXPECT: m_packets_sender\n");
    EXPECT_EQ(m_sent.size(), 1u);
}

// The total is 2 + 1.5 + 0.25 = 3.75. Only the 1.5 added while 0;1 was current reaches its record,
// and time added with no current level logs nothing.
TEST_F(ProgressTest, PlayTimeGoesToTheTotalAndTheCurrentLevel)
{
    const CampaignGraph graph(tree_of(campaign("graph", two_chapters)));
    const auto progress = start(graph);
    progress->add_play_time(2.0f);
    progress->set_level_id_curr(id("0;1"));
    progress->add_play_time(1.5f);
    progress->close_level(id("0;1"));
    progress->add_play_time(0.25f);
    EXPECT_EQ(progress->play_time(), 3.75f);
    EXPECT_EQ(progress->level_record(id("0;1")).level_time, 1.5f);
    EXPECT_EQ(progress->level_record(id("0;0")).level_time, 0.0f);

    // score(0) is the current level's score. With no current level it answers 0 and logs the one
    // expected line.
    EXPECT_EQ(progress->score(0), 0);
    EXPECT_EQ(expectations(), "EXPECT: !m_level_id_curr.empty()\n");
}

// ---- Scores, keys and counters -----------------------------------------------------------------

TEST_F(ProgressTest, ScoresChangeByTheirEvents)
{
    // The score indices are 1 for money (starting at 100), 2 for the total, 0 for the current
    // level, and 3 for one that stays 0. Events 0 to 4 raise money, total and level score. Events
    // 5 and 6 lower all three, and event 7 lowers money alone. Calling inc or dec with an event of
    // the other direction logs and changes nothing. Events 8 and -1 change nothing and log
    // nothing.
    const CampaignGraph graph(tree_of(campaign("graph", two_chapters)));
    enum Call { inc, dec };
    const struct {
        Call call;
        std::int32_t event;
        std::int32_t amount;
        bool level_current;
        std::int32_t money, total, level;  // after the call; money starts at 100
        std::string expectations;
    } cases[] = {
        {inc, 0, 10, true, 110, 10, 10, ""},
        {inc, 1, 10, true, 110, 10, 10, ""},
        {inc, 2, 10, true, 110, 10, 10, ""},
        {inc, 3, 10, true, 110, 10, 10, ""},
        {inc, 4, 10, true, 110, 10, 10, ""},
        {inc, 4, 10, false, 110, 10, 0, "EXPECT: !m_level_id_curr.empty()\n"},
        {dec, 5, 3, true, 97, -3, -3, ""},
        {dec, 6, 7, true, 93, -7, -7, ""},
        {dec, 6, 7, false, 93, -7, 0, "EXPECT: !m_level_id_curr.empty()\n"},
        // Not capped: a trophy costs money alone, whatever is left.
        {dec, 7, 105, true, -5, 0, 0, ""},
        {inc, 5, 10, true, 100, 0, 0, "EXPECT: inc_score for dec_score event\n"},
        {inc, 7, 10, true, 100, 0, 0, "EXPECT: inc_score for dec_score event\n"},
        {dec, 0, 10, true, 100, 0, 0, "EXPECT: dec_score for inc_score event\n"},
        {dec, 4, 10, true, 100, 0, 0, "EXPECT: dec_score for inc_score event\n"},
        {inc, 8, 10, true, 100, 0, 0, ""},
        {dec, 8, 10, true, 100, 0, 0, ""},
        {inc, -1, 10, true, 100, 0, 0, ""},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh progress, so money is back at 100.
        const auto progress = start(graph);
        if (c.level_current)
            progress->set_level_id_curr(id("0;1"));
        const std::size_t mark = log_mark();
        const auto event = static_cast<ScoreEvent>(c.event);
        if (c.call == inc)
            progress->inc_score(c.amount, event);
        else
            progress->dec_score(c.amount, event);
        const std::string trace = std::string(c.call == inc ? "inc " : "dec ") + std::to_string(c.event);
        EXPECT_EQ(expectations(mark), c.expectations) << trace;
        EXPECT_EQ(progress->score(1), c.money) << trace;
        EXPECT_EQ(progress->score(2), c.total) << trace;
        EXPECT_EQ(progress->level_record(id("0;1")).level_score, c.level) << trace;
        EXPECT_EQ(progress->score(3), 0);
        // Setting the current level only after the call lets score(0) show whether the call
        // reached 0;1's record.
        progress->set_level_id_curr(id("0;1"));
        EXPECT_EQ(progress->score(0), c.level) << trace;
    }
}

// The reset clears the keys, extra count, scores, done list and play time. Fouls return to 3 from
// num_fouls_for_level in the campaign helper, and money returns to 100 from the skin.
TEST_F(ProgressTest, ResetStartsFromTheCampaignAndTheSkin)
{
    const CampaignGraph graph(tree_of(campaign("graph", two_chapters)));
    const auto progress = start(graph);
    EXPECT_EQ(progress->fouls_left(0), 3u);
    EXPECT_EQ(progress->score(1), 100);
    progress->set_level_id_curr(id("0;0"));
    progress->add_key(0, "key");
    progress->add_extra_count(0, 2);
    progress->inc_score(5, ScoreEvent::coin_prize);
    progress->on_action_done(id("0;0"), 0);
    progress->add_play_time(1.0f);

    progress->reset(graph);
    EXPECT_EQ(bytes_of(*progress), u8(0) + u8(1) + str("") + f32(0) + u32(0) + u32(0) + u32(3) + i32(100) + i32(0) +
                                       u32(0) + u32(0));

    // Under "debug/@score_initial_infinity" money and every new level's score start at 1000000000.
    velko::app_config().set("debug/@score_initial_infinity", true);
    // The config value takes effect only through load_values, as in SetUp.
    velko::app_config().load_values();
    progress->reset(graph);
    EXPECT_EQ(progress->score(1), 1000000000);
    progress->set_level_id_curr(id("0;1"));
    EXPECT_EQ(progress->score(0), 1000000000);
    progress->inc_score(10, ScoreEvent::level_complete);
    EXPECT_EQ(progress->score(0), 1000000010);
    // The record for 0;0 is first made after this reset, so it also starts at the raised value.
    EXPECT_EQ(progress->level_record(id("0;0")).level_score, 1000000000);
    EXPECT_EQ(expectations(), "");
}

// Keys keep the order in which each name was first added. remove_key counts down and drops an
// entry at zero. It answers false for a name it does not hold, and names must match case.
TEST_F(ProgressTest, KeysCountUpAndDownInTheOrderFirstAdded)
{
    const CampaignGraph graph(tree_of(campaign("graph", two_chapters)));
    const auto progress = start(graph);
    progress->add_key(1, "torch");
    progress->add_key(0, "key");
    progress->add_key(0, "key");
    progress->add_key(0, "coin");
    EXPECT_EQ(progress->keys(0), (KeyEntries{{"torch", 1}, {"key", 2}, {"coin", 1}}));
    EXPECT_TRUE(progress->remove_key(0, "key"));
    EXPECT_EQ(progress->keys(0), (KeyEntries{{"torch", 1}, {"key", 1}, {"coin", 1}}));
    EXPECT_TRUE(progress->remove_key(0, "key"));
    EXPECT_EQ(progress->keys(0), (KeyEntries{{"torch", 1}, {"coin", 1}}));
    EXPECT_FALSE(progress->remove_key(0, "key"));
    EXPECT_FALSE(progress->remove_key(0, "Torch"));
    EXPECT_EQ(progress->keys(0), (KeyEntries{{"torch", 1}, {"coin", 1}}));

    progress->add_fouls_left(0, 2);
    progress->subtract_fouls_left(0, 4);
    progress->add_extra_count(0, 7);
    progress->subtract_extra_count(0, 3);
    // Fouls: 3 + 2 - 4 = 1. Extra count: 0 + 7 - 3 = 4.
    EXPECT_EQ(progress->fouls_left(0), 1u);
    EXPECT_EQ(progress->extra_count(0), 4u);
}

// ---- Saved form ---------------------------------------------------------------------------------

TEST_F(ProgressTest, GraphProgressStoresFieldByField)
{
    const CampaignGraph graph(tree_of(campaign("graph", two_chapters)));
    const auto progress = start(graph);
    progress->set_level_id_curr(id("0;0"));
    progress->add_play_time(1.5f);
    progress->add_key(0, "key");
    progress->add_key(0, "key");
    progress->add_key(0, "torch");
    progress->add_extra_count(0, 4);
    progress->subtract_fouls_left(0, 1);
    progress->on_action_done(id("0;0"), 0);
    progress->inc_score(10, ScoreEvent::level_complete);

    // The fields in order are two header bytes, the current id and the play time. Then come the
    // key count and, per key, a u8, name and count, followed by extra count 4, fouls 3 - 1 = 2,
    // money 100 + 10, total 10, and the done list as count then (id, action) pairs. Records come
    // last, per chapter: only chapter 0 is touched, with one record holding u8(0), completed 0,
    // score 10, time 1.5 and action index 1.
    const std::string expected = u8(0) + u8(1) + str("0;0") + f32(1.5f) +
                                 u32(2) + u8(0) + str("key") + u32(2) + u8(0) + str("torch") + u32(1) +
                                 u32(4) + u32(2) + i32(110) + i32(10) +
                                 u32(1) + str("0;0") + u32(0) +
                                 u32(1) + u32(1) + u8(0) + u8(0) + i32(10) + f32(1.5f) + u32(1);
    EXPECT_EQ(bytes_of(*progress), expected);

    // Reading needs no campaign, so the unattached copy must come back field for field.
    const auto restored = read_from<CampaignGraphProgress>(expected);
    EXPECT_EQ(restored->level_id_curr(), id("0;0"));
    EXPECT_EQ(restored->keys(0), (KeyEntries{{"key", 2}, {"torch", 1}}));
    EXPECT_EQ(restored->done_actions(), progress->done_actions());
    EXPECT_EQ(restored->level_records(), progress->level_records());
    EXPECT_EQ(bytes_of(*restored), expected);
}

TEST_F(ProgressTest, RandomProgressStoresItsChoiceLast)
{
    const CampaignRandomLevel random(tree_of(campaign("random_level", three_and_one)));
    const auto progress = start(random);
    progress->levels_to_offer();
    const std::string record = u8(0) + u8(0) + i32(0) + f32(0) + u32(0);
    const std::string expected = u8(0) + u8(1) + str("") + f32(0) + u32(0) + u32(0) + u32(3) + i32(100) + i32(0) +
                                 u32(0) + u32(1) + u32(3) + record + record + record + str("0;2");
    EXPECT_EQ(bytes_of(*progress), expected);
    EXPECT_EQ(bytes_of(*read_from<CampaignRandomLevelProgress>(expected)), expected);
}

TEST_F(ProgressTest, BaseVersion0HasNoDoneList)
{
    // The key count announced through the escape, as the writers of old files may have done.
    const std::string stored = u8(0) + u8(0) + str("1;0") + f32(2) + u32(0xFFFFFFFE) + u32(1) + u8(0) + str("key") +
                               u32(1) + u32(0) + u32(2) + i32(50) + i32(7) +
                               u32(2) + u32(0) + u32(1) + u8(0) + u8(1) + i32(7) + f32(2) + u32(1);
    const auto progress = read_from<CampaignGraphProgress>(stored);
    EXPECT_EQ(progress->level_id_curr(), id("1;0"));
    EXPECT_EQ(progress->keys(0), (KeyEntries{{"key", 1}}));
    EXPECT_EQ(progress->score(1), 50);
    EXPECT_TRUE(progress->done_actions().empty());
    EXPECT_EQ(progress->level_records(),
              (CampaignProgressBase::LevelRecords{{}, {LevelRecord{true, 1, 7, 2.0f}}}));
}

// write_shared_ptr writes the class name as a string, so that read_shared_ptr can build a progress
// of the same dynamic type.
TEST_F(ProgressTest, ProgressesTravelUnderTheirClassNames)
{
    const CampaignGraph graph(tree_of(campaign("graph", two_chapters)));
    const CampaignRandomLevel random(tree_of(campaign("random_level", three_and_one)));
    const struct {
        const CampaignBase* campaign;
        const char* name;
    } cases[] = {
        {&graph, "class velko::game::core::CampaignGraphProgress"},
        {&random, "class velko::game::core::CampaignRandomLevelProgress"},
    };
    for (const auto& c : cases) {
        std::shared_ptr<CampaignProgressBase> progress = start(*c.campaign);
        progress->set_level_id_curr(id("1;0"));
        progress->add_key(0, "key");

        velko::MemBuf buffer;
        {
            velko::io::OStream out(&buffer);
            velko::io::write_shared_ptr(out, progress);
            ASSERT_TRUE(out.good());
        }
        const std::string bytes(buffer.data(), buffer.size());
        EXPECT_NE(bytes.find(str(c.name)), std::string::npos) << c.name;

        std::shared_ptr<CampaignProgressBase> restored;
        velko::io::IStream in(&buffer);
        velko::io::read_shared_ptr(in, restored);
        ASSERT_TRUE(restored) << c.name;
        const CampaignProgressBase& restored_ref = *restored;
        const CampaignProgressBase& progress_ref = *progress;
        // typeid on a reference to a polymorphic object yields its dynamic type.
        EXPECT_EQ(typeid(restored_ref), typeid(progress_ref));
        EXPECT_EQ(bytes_of(*restored), bytes_of(*progress));

        // The factory's copy is field by field, attachments included.
        std::unique_ptr<CampaignProgressBase> copy(velko::clone_graph(progress.get()));
        const CampaignProgressBase& copy_ref = *copy;
        EXPECT_EQ(typeid(copy_ref), typeid(progress_ref));
        EXPECT_EQ(bytes_of(*copy), bytes_of(*progress));
        EXPECT_EQ(copy->campaign(), c.campaign);
    }
}

} } // namespace
