/*
 * Tests CampaignPlayer's saved byte layout, its save folder ids, its lesson and last-level state,
 * and how it makes, reads and shares a campaign progress. Expected bytes are assembled from
 * logic_bytes helpers and compared with what write emits, while reads go through
 * logic_bytes::Input. Where a stream is meant to run short, exceptions are switched off so the
 * failure shows in the stream's state and the checks after it still run. Folder-id tests replace
 * the platform guid source through FixedGuids, which must stay alive while the player asks for
 * ids. The campaign fixture installs a skin whose score_initial is 100 and removes it in TearDown,
 * so new progresses start their money from it.
 */
#include "campaign/CampaignPlayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "campaign/Campaign.h"
#include "campaign/CampaignFixture.h"
#include "campaign/CampaignProgress.h"
#include "logic/SkinDouble.h"
#include "logic/StreamBytes.h"
#include "logic/game/GameAction.h"
#include "logic/game/SkinServices.h"
#include "platform/Guid.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace velko::game::core;
namespace logic = velko::game::logic;
using logic_bytes::i32;
using logic_bytes::str;
using logic_bytes::u32;
using logic_bytes::u8;

// Runs the player's own write into a byte string so tests can compare exact layouts, not just
// fields.
std::string bytes_of(const CampaignPlayer& player)
{
    logic_bytes::Output output;
    player.write(output.out);
    return output.bytes();
}

// fresh_statistics is built with this, so the expected layout follows whatever a default
// GameStatistics writes.
std::string bytes_of(const GameStatistics& statistics)
{
    logic_bytes::Output output;
    statistics.write(output.out);
    return output.bytes();
}

// The given number of zero u32 values in a row; before_lessons uses runs of 72, 24 and 3 of them.
std::string zeros(std::size_t words)
{
    std::string bytes;
    for (std::size_t i = 0; i < words; ++i)
        bytes += u32(0);
    return bytes;
}

// The bytes up to the lessons of a new player, and what follows them, around a lessons part.
const std::string fresh_statistics = bytes_of(GameStatistics());
// Compare with ClearedSlotKeepsFlagBAndValues: a cleared slot writes u8(0), three zero words,
// u8(0), u8(1), a count of 1 and the value 5. A new slot differs in the fourth item, u8(1), and in
// its empty value list, count 0.
const std::string new_slot = u8(0) + u32(0) + u32(0) + u32(0) + u8(1) + u8(1) + u32(0);
// Its first three items are the ones StoredFolderIds feeds as a whole save, with the id in the
// string, so the empty str here is the stored folder id of a player that has not asked for one
// yet.
const std::string before_lessons = u8(0) + u8(1) + str("") + fresh_statistics + fresh_statistics + u8(0) + u8(0) +
                                   i32(0) + i32(0) + fresh_statistics + u32(0) + u32(0) + u8(0) + zeros(72) +
                                   new_slot + new_slot + zeros(24) + u32(0) + zeros(3);
const std::string after_lessons = u32(0) + u32(0) + u32(0) + u32(0);  // answers, null progress, trophies

// Fixed ids from the platform's source while a test runs.
class FixedGuids {
public:
    // The lambda captures the guid by value, so every id drawn while this object lives comes from
    // the same sixteen bytes.
    explicit FixedGuids(platform::Guid guid) { platform::set_guid_source([guid] { return guid; }); }
    // An empty source is set on destruction, so later tests no longer get the fixed guid.
    ~FixedGuids() { platform::set_guid_source({}); }
};

const platform::Guid counting{0x00, 0x01, 0x02, 0x03, 0x10, 0x32, 0x54, 0x76,
                              0xFF, 0xFF, 0xFF, 0xFF, 0x89, 0xAB, 0xCD, 0xEF};
// Word 0x03020100 lowest nibble first is 0 0 1 0 2 0 3 0, and through "1234567890ABCDEF" "11213141";
// 0xEFCDAB89 is 9 8 B A D C F E, "09BADCFE".
const std::string counting_id = "11213141" "12345678" "FFFFFFFF" "09BADCFE";

// The lessons count sits between before_lessons and after_lessons, and a new player writes it as 0
// with no entries.
TEST(CampaignPlayerForm, NewPlayerWritesTheDocumentedBytes)
{
    EXPECT_EQ(bytes_of(CampaignPlayer()), before_lessons + u32(0) + after_lessons);
}

// clear zeroes the three numbers and the first flag byte, but the expected bytes still hold the
// second flag as 1 and the value list as count 1 followed by 5.
TEST(CampaignPlayerForm, ClearedSlotKeepsFlagBAndValues)
{
    CampaignPlayer player;
    PlayerSaveSlot& slot = player.save_slot(1);
    slot.first = 7;
    slot.second = 8;
    slot.third = 9;
    slot.values = {5};
    slot.clear();
    logic_bytes::Output output;
    slot.write(output.out);
    EXPECT_EQ(output.bytes(), u8(0) + u32(0) + u32(0) + u32(0) + u8(0) + u8(1) + u32(1) + u32(5));
}

// 0xFFFFFFFE in the count position is followed by the real count, 2. Each lesson is then a u8 done
// flag and an i32 shown count, giving {true, 3} and {false, 4}.
TEST(CampaignPlayerForm, LessonsCountEscapeIsRead)
{
    const std::string lessons = u32(0xFFFFFFFE) + u32(2) + u8(1) + i32(3) + u8(0) + i32(4);
    CampaignPlayer player;
    logic_bytes::Input input(before_lessons + lessons + after_lessons);
    player.read(input.in);
    EXPECT_TRUE(input.in.good());
    EXPECT_EQ(player.lessons(), (std::vector<TutorLessonState>{{true, 3}, {false, 4}}));
}

// The written player has game mode 1, lesson 0 done and one answer; the reading player starts with
// one trophy. Fields that lie before the cut take the written values, the cut part stays empty,
// and fields after it keep what the reader already held.
TEST(CampaignPlayerForm, ShortReadKeepsWhatCameBeforeAndLeavesTheRest)
{
    CampaignPlayer written;
    written.set_game_mode(1);
    written.mark_lesson_done(0);
    written.add_dialog_answer("intro-1");
    std::string bytes = bytes_of(written);

    CampaignPlayer player;
    player.add_trophy({1, 2});
    // Cut inside the dialog answers.
    const std::size_t cut = (before_lessons + u32(1) + u8(1) + i32(0)).size() + 6;
    // The cut runs through before_lessons, a lessons count of 1, one lesson as u8 plus i32, and
    // then 6 bytes into the answer "intro-1", so the answers part cannot be completed.
    logic_bytes::Input input(bytes.substr(0, cut));
    // With exceptions off, the short read sets fail instead of throwing, so the checks below run.
    input.in.exceptions(0);
    player.read(input.in);
    EXPECT_TRUE(input.in.fail());
    EXPECT_EQ(player.game_mode(), 1u);
    EXPECT_TRUE(player.lesson_done(0));
    EXPECT_TRUE(player.dialog_answers().empty());
    // Trophies follow the answers, so the read never reaches them and the trophy added above
    // survives.
    EXPECT_EQ(player.trophies().size(), 1u);
}

TEST(FolderIds, GuidBytesBecomeWordsLowestNibbleFirst)
{
    EXPECT_EQ(guid_to_folder_id(counting), counting_id);
    EXPECT_EQ(guid_to_folder_id(platform::Guid{}), std::string(32, '1'));
}

// The id is drawn on the first call and kept. In game mode 1 the returned id gains an "S", but the
// stored id stays bare.
TEST(FolderIds, AreMadeOnceAndMarkedInSingleMode)
{
    const FixedGuids fixed(counting);
    CampaignPlayer player;
    EXPECT_EQ(player.save_folder_id(), counting_id);
    // Replacing the source after the first call shows that the id is not drawn again.
    platform::set_guid_source([] { return platform::Guid{}; });
    EXPECT_EQ(player.save_folder_id(), counting_id);
    player.set_game_mode(1);
    EXPECT_EQ(player.save_folder_id(), counting_id + "S");
    EXPECT_EQ(player.stored_folder_id(), counting_id);
}

// No FixedGuids here, so both ids come from the default source. Each must pass is_valid_folder_id,
// and two players must not share one.
TEST(FolderIds, KernelIdsUseTheAlphabetAndDiffer)
{
    const std::string id = CampaignPlayer().save_folder_id();
    EXPECT_TRUE(is_valid_folder_id(id)) << id;
    EXPECT_NE(CampaignPlayer().save_folder_id(), id);
}

class StoredFolderIds : public test_support::FreshLogTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(StoredFolderIds, ThatCannotBePathsAreReplaced)
{
    const std::string stored = GetParam();
    // A save cut short after the folder id string, so exceptions are off and only the stored id is
    // read.
    const std::string bytes = u8(0) + u8(1) + str(stored);
    const FixedGuids fixed(counting);
    CampaignPlayer player;
    logic_bytes::Input input(bytes);
    input.in.exceptions(0);
    player.read(input.in);
    // read keeps the damaged id as given. Only save_folder_id replaces it with a fresh one from
    // the fixed source, logging the rejected id.
    EXPECT_EQ(player.stored_folder_id(), stored);
    EXPECT_EQ(player.save_folder_id(), counting_id);
    EXPECT_EQ(player.stored_folder_id(), counting_id);
    EXPECT_NE(log_text().find("\"" + stored + "\" is not one"), std::string::npos) << log_text();
}

// The cases are ids that climb out of the folder, 31 characters, 33 characters ending in "S", and
// lowercase letters at the right length of 32.
INSTANTIATE_TEST_SUITE_P(Damaged, StoredFolderIds,
                         ::testing::Values("../x", "../../..", "1234567890ABCDEF1234567890ABCDE",
                                           "1234567890ABCDEF1234567890ABCDEFS", "1234567890abcdef1234567890abcdef"));

// Asking about lessons past the end answers false and 0 without growing the list. Marking lesson 5
// grows it to six entries, the first five default.
TEST(CampaignPlayerState, LessonsGrowOnlyWhenChanged)
{
    CampaignPlayer player;
    EXPECT_FALSE(player.lesson_done(3));
    EXPECT_EQ(player.lesson_shown_count(3), 0);
    EXPECT_TRUE(player.lessons().empty());
    player.mark_lesson_done(5);
    ASSERT_EQ(player.lessons().size(), 6u);
    for (std::uint32_t lesson = 0; lesson < 5; ++lesson)
        EXPECT_EQ(player.lessons()[lesson], TutorLessonState{}) << lesson;
    EXPECT_TRUE(player.lesson_done(5));
    player.count_lesson_shown(7);
    player.count_lesson_shown(7);
    EXPECT_EQ(player.lesson_shown_count(7), 2);
    EXPECT_FALSE(player.lesson_done(7));
}

// Won flag and mark are kept for mode 0 only. In mode 1 the getter answers false and the setters
// leave the mode-0 values alone, which come back on switching back to 0.
TEST(CampaignPlayerState, LastLevelIsKeptInCampaignModeOnly)
{
    CampaignPlayer player;
    player.set_last_level_won(true);
    player.set_last_level_mark({3, 4});
    EXPECT_TRUE(player.last_level_won());
    player.set_game_mode(1);
    EXPECT_FALSE(player.last_level_won());
    player.set_last_level_won(false);
    player.set_last_level_mark({5, 6});
    player.set_game_mode(0);
    EXPECT_TRUE(player.last_level_won());
    EXPECT_EQ(player.level_mark(), LevelMark(3, 4));
}

// ---- The campaign ----------------------------------------------------------------------------------

class CampaignPlayerCampaign : public campaign_files::CampaignTestBase {
protected:
    void SetUp() override
    {
        CampaignTestBase::SetUp();
        m_skin = std::make_shared<test_support::SkinDouble>();
        m_skin->set_value("menu/game", "score_initial", 100.0f);
        logic::install_common_skin(m_skin);
    }

    void TearDown() override
    {
        logic::uninstall_skins();
        CampaignTestBase::TearDown();
    }

    CampaignGraph graph() const
    {
        // tree_of is not const, so the const graph() casts its way to it. The campaign has one
        // chapter with one level of one game action.
        return CampaignGraph(const_cast<CampaignPlayerCampaign*>(this)->tree_of(campaign_files::campaign(
            "graph", "<chapter0><level0><action0 type=\"game\" fname=\"hall\"/></level0></chapter0>")));
    }

    std::shared_ptr<test_support::SkinDouble> m_skin;
    logic::GamePacketSender m_sender;
};

// set_campaign makes a new progress that starts with one torch and money 100 from the skin. It
// clears dialog answers and trophies but keeps lesson state.
TEST_F(CampaignPlayerCampaign, StartsAfreshWithOneTorch)
{
    const CampaignGraph campaign = graph();
    CampaignPlayer player;
    player.attach(&campaign, &m_sender);
    player.add_dialog_answer("intro-0");
    player.add_trophy({0, 1});
    player.mark_lesson_done(2);
    player.set_campaign(&campaign);
    ASSERT_TRUE(player.progress());
    EXPECT_EQ(player.progress()->keys(0), (logic::KeyEntries{{"torch", 1}}));
    EXPECT_EQ(player.progress()->score(1), 100);
    EXPECT_EQ(player.progress()->packets_sender(), &m_sender);
    EXPECT_TRUE(player.dialog_answers().empty());
    EXPECT_TRUE(player.trophies().empty());
    EXPECT_TRUE(player.lesson_done(2));
    EXPECT_EQ(expectations(), "");
}

// With no attach, the progress is still made, and the missing sender is reported once.
TEST_F(CampaignPlayerCampaign, WithoutASenderGoesOnAfterAnExpect)
{
    const CampaignGraph campaign = graph();
    CampaignPlayer player;
    player.set_campaign(&campaign);
    EXPECT_TRUE(player.progress());
    EXPECT_EQ(expectations(), "EXPECT: m_packets_sender\n");
}

// attach before read gives the new progress its campaign and sender. Writing the read player again
// must reproduce the same bytes.
TEST_F(CampaignPlayerCampaign, ProgressRoundTripsAndIsAttachedWhenRead)
{
    const CampaignGraph campaign = graph();
    CampaignPlayer written;
    written.attach(&campaign, &m_sender);
    written.set_campaign(&campaign);
    written.add_trophy({2, 1});
    written.add_trophy({1, 5});
    written.add_dialog_answer("b-1");
    written.add_dialog_answer("a-0");
    written.mode_statistics(1).set_counter(9);
    written.save_slot(0).values = {1, 2};
    const std::string bytes = bytes_of(written);

    CampaignPlayer read;
    read.attach(&campaign, &m_sender);
    logic_bytes::Input input(bytes);
    read.read(input.in);
    EXPECT_TRUE(input.in.good());
    ASSERT_TRUE(read.progress());
    EXPECT_NE(read.progress(), written.progress());
    EXPECT_EQ(read.progress()->campaign(), &campaign);
    EXPECT_EQ(read.progress()->keys(0), (logic::KeyEntries{{"torch", 1}}));
    EXPECT_EQ(bytes_of(read), bytes);
    // The trophy {2, 1} was added first, yet {1, 5} comes out first, so trophies are kept ordered
    // by their first value.
    EXPECT_EQ(read.trophies().begin()->first, 1);
}

// The copy constructor keeps the same progress pointer instead of copying the progress.
TEST_F(CampaignPlayerCampaign, CopiesShareTheProgress)
{
    const CampaignGraph campaign = graph();
    CampaignPlayer player;
    player.attach(&campaign, &m_sender);
    player.set_campaign(&campaign);
    const CampaignPlayer copy(player);
    EXPECT_EQ(copy.progress(), player.progress());
    EXPECT_EQ(copy.campaign(), &campaign);
    EXPECT_EQ(bytes_of(copy), bytes_of(player));
}

} } // namespace
