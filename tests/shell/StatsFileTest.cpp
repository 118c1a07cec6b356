// The statistics file "saves\stats.dat" through a real session: its bytes, a round trip, a damaged
// file (kept aside, the backup or what came before the damage taken) and a save that fails midway.
#include "shell/StatsFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "campaign/Campaign.h"
#include "campaign/CampaignFixture.h"
#include "campaign/GameStatistics.h"
#include "campaign/ProfilesList.h"
#include "campaign/Session.h"
#include "base/ConfigStore.h"
#include "base/Stream.h"
#include "logic/SkinDouble.h"
#include "logic/game/SkinServices.h"
#include "support/ChildProcess.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace core = velko::game::core;
namespace logic = velko::game::logic;
namespace io = velko::io;
using velko::game::StatsLoad;

class StatsFileTest : public campaign_files::CampaignTestBase {
protected:
    void SetUp() override
    {
        CampaignTestBase::SetUp();
        m_skin = std::make_shared<test_support::SkinDouble>();
        m_skin->set_value("menu/game", "score_initial", 100.0f);
        m_skin->set_string("menu/game/fouls", "type", "empty");
        logic::install_skin(m_skin);
        logic::install_common_skin(m_skin);
        const std::string folder = work_path("levels");
        std::filesystem::create_directories(folder);
        write_file(folder + "/campaign.xml",
                   campaign_files::campaign_file(campaign_files::campaign(
                       "graph", "<chapter0><level0><action0 type=\"game\" fname=\"hall\"/></level0></chapter0>")));
        core::forget_campaign_xml_for_tests();
        velko::app_config().set("levels/@dir", folder);
        velko::app_config().load_values();
        m_session = std::make_unique<core::SingleSession>(m_profiles);
        m_path = work_path("saves/stats.dat");
    }

    void TearDown() override
    {
        m_session.reset();
        logic::uninstall_skins();
        core::forget_campaign_xml_for_tests();
        CampaignTestBase::TearDown();
    }

    void save(const std::string& path, bool previous_whole = true)
    {
        velko::game::save_stats_file(
            path, [this](io::OStream& out) { m_session->write_statistics(out); }, previous_whole);
    }
    StatsLoad load(const std::string& path)
    {
        return velko::game::load_stats_file(path, [this](io::IStream& in) { m_session->read_statistics(in); });
    }
    // What the session would write now.
    std::string session_bytes() const
    {
        io::OMemFileStream out;
        out << std::uint8_t{0};
        m_session->write_statistics(out);
        return std::string(out.bytes());
    }

    core::ProfilesList m_profiles;
    std::unique_ptr<core::SingleSession> m_session;
    std::shared_ptr<test_support::SkinDouble> m_skin;
    std::string m_path;
};

std::string header()
{
    io::OMemFileStream out;
    return std::string(out.bytes());
}

core::GameStatistics record(std::uint32_t counter, float time)
{
    core::GameStatistics made;
    made.set_counter(counter);
    made.accumulate_time(time);
    return made;
}

// A file as the game writes it: the overall record and the keyed ones (in the map's byte order).
std::string file_bytes(const core::GameStatistics& overall, const core::StatisticsMap& keyed)
{
    io::OMemFileStream out;
    out << std::uint8_t{0} << std::uint8_t{0};
    overall.write(out);
    core::write_statistics_map(out, keyed);
    return std::string(out.bytes());
}

TEST_F(StatsFileTest, AFreshSessionWritesTheHeaderTwoZeroBytesAClearedRecordAndNoKeys)
{
    save(m_path);
    // The cleared record: version and flag, eleven counter rows and the time row (a version byte,
    // four value bytes, a 12-byte stamp and an empty string each), then three 32-bit values.
    const std::size_t record_size = 2 + 12 * (1 + 4 + 12 + 4) + 3 * 4;
    EXPECT_EQ(read_file(m_path), header() + std::string(2 + record_size + 4, '\0'));
}

TEST_F(StatsFileTest, KeyedRecordsComeBackAndGoOutInByteOrder)
{
    const core::StatisticsMap keyed{{"b", record(1, 1.5f)}, {"B", record(2, 2.5f)}, {"a", record(3, 3.5f)}};
    const std::string bytes = file_bytes(record(9, 4.25f), keyed);
    std::filesystem::create_directories(work_path("saves"));
    write_file(m_path, bytes);

    EXPECT_EQ(load(m_path), StatsLoad::whole);
    EXPECT_EQ(m_session->statistics(), record(9, 4.25f));
    save(work_path("saves/again.dat"));
    const std::string again = read_file(work_path("saves/again.dat"));
    EXPECT_EQ(again, bytes);
    // Upper case sorts first: "B" < "a" < "b".
    const auto at = [&again](const std::string& key) { return again.find(std::string("\x01\0\0\0", 4) + key); };
    EXPECT_LT(at("B"), at("a"));
    EXPECT_LT(at("a"), at("b"));
}

TEST_F(StatsFileTest, AFileCutInItsSecondRecordKeepsTheFirstAndIsKeptAsBad)
{
    const std::string whole = file_bytes(record(9, 1.0f), {{"a", record(1, 1.0f)}, {"b", record(2, 2.0f)}});
    const std::string cut = whole.substr(0, whole.size() - 30);
    std::filesystem::create_directories(work_path("saves"));
    write_file(m_path, cut);

    EXPECT_EQ(load(m_path), StatsLoad::partial);
    EXPECT_NE(log_text().find("The statistics file '" + m_path + "' is damaged"), std::string::npos) << log_text();
    EXPECT_EQ(read_file(m_path + ".bad"), cut);
    EXPECT_EQ(session_bytes(), file_bytes(record(9, 1.0f), {{"a", record(1, 1.0f)}}));

    // The next save leaves no backup of the damaged file (a whole one would have been pushed out).
    save(m_path, false);
    EXPECT_FALSE(std::filesystem::exists(m_path + ".bak"));
}

TEST_F(StatsFileTest, ADamagedFileGivesWayToAWholeBackup)
{
    const std::string backup = file_bytes(record(5, 2.0f), {{"x", record(7, 1.0f)}});
    std::filesystem::create_directories(work_path("saves"));
    write_file(m_path + ".bak", backup);
    write_file(m_path, header() + std::string(3, '\0'));

    EXPECT_EQ(load(m_path), StatsLoad::backup);
    EXPECT_TRUE(std::filesystem::exists(m_path + ".bad"));
    EXPECT_EQ(session_bytes(), backup);
}

TEST_F(StatsFileTest, AMissingFileReadsNothing)
{
    EXPECT_EQ(load(m_path), StatsLoad::missing);
    EXPECT_EQ(m_session->statistics(), core::GameStatistics());
}

TEST_F(StatsFileTest, AWriteFailingMidwayLeavesTheOldFileByteForByte)
{
    // A file larger than the limit: its replacement cannot be written whole.
    core::StatisticsMap keyed;
    for (int i = 0; i < 200; ++i)
        keyed["key" + std::to_string(i)] = record(static_cast<std::uint32_t>(i), 1.0f);
    const std::string old = file_bytes(record(1, 1.0f), keyed);
    ASSERT_GT(old.size(), 16384u);
    std::filesystem::create_directories(work_path("saves"));
    write_file(m_path, old);
    ASSERT_EQ(load(m_path), StatsLoad::whole);

    const int status = test_support::run_in_child([this] {
        if (!test_support::limit_file_size(16384))
            return test_support::child_cannot_run;
        try {
            save(m_path);
        } catch (const io::Failure&) {
            return 0;
        }
        return 1;
    });
    if (status == test_support::child_cannot_run)
        GTEST_SKIP() << "no file size limit";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file(m_path), old);
}

} } // namespace
