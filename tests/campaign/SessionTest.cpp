/*
 * Exercises SingleSession built on a ProfilesList: logging in and out with the player actions it
 * sends, the fouls settings read from the common skin, the best-results table kept in the results
 * file, the paths of a player's save folder and level files, the refusal of malformed ids, the
 * developer switches and the statistics stream. The fixture points the user data folder into the
 * test's work area, writes a two-level "graph" campaign, installs skin doubles and pins the guid
 * source before any session is made. start then loads the profiles list and builds the session on
 * it, and TearDown destroys the two in the reverse order.
 */
#include "campaign/Session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/CampaignFixture.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "campaign/DebugConfig.h"
#include "campaign/FoulsParams.h"
#include "campaign/PlayResult.h"
#include "campaign/Profile.h"
#include "campaign/ProfilesList.h"
#include "campaign/ResultsManager.h"
#include "base/ConfigStore.h"
#include "base/Error.h"
#include "framework/app/AppDataFolders.h"
#include "logic/SkinDouble.h"
#include "logic/StreamBytes.h"
#include "logic/game/GameAction.h"
#include "logic/game/SkinServices.h"
#include "platform/Guid.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace velko::game::core;
namespace logic = velko::game::logic;
namespace sfs = std::filesystem;
using velko::PooledString;

// Two levels in one chapter, each with a single game action; level1 carries a
// level_for_activation_0 attribute of "0".
const std::string two_levels =
    "<chapter0><level0><action0 type=\"game\" fname=\"hall\"/></level0>"
    "<level1 level_for_activation_0=\"0\"><action0 type=\"game\" fname=\"attic\"/></level1></chapter0>";

// Installed as the guid source in SetUp, so every player folder id drawn during a test is
// fixed_folder_id and the expected paths can be written out in full.
const platform::Guid fixed_guid{};            // every nibble 0
const std::string fixed_folder_id(32, '1');  // ... is '1'

class SessionTest : public campaign_files::CampaignTestBase {
protected:
    // The configs are reset and reloaded and the cached campaign forgotten before the campaign
    // file is written, so a session made later reads this test's files and not an earlier test's.
    void SetUp() override
    {
        CampaignTestBase::SetUp();
        // The user's data folder is this test's.
        Zest::SetUserAppDataSubfolder("");
        Zest::SetUserAppDataSubfolder("seekscape/");
        velko::user_config().reset_for_tests();
        velko::user_config().load_values();
        forget_campaign_xml_for_tests();
        sfs::create_directories(work_path("levels"));
        // The levels folder is set ahead of load_values, the same set-then-load order the
        // developer switch test relies on.
        velko::app_config().set("levels/@dir", work_path("levels"));
        velko::app_config().load_values();
        write_campaign("graph");

        m_skin = std::make_shared<test_support::SkinDouble>();
        m_common_skin = std::make_shared<test_support::SkinDouble>();
        m_common_skin->set_value("menu/game", "score_initial", 100.0f);
        // "ghosts" is the starting fouls type; tests that change the skin see the new type only
        // once the fouls are read again.
        m_common_skin->set_string("menu/game/fouls", "type", "ghosts");
        logic::install_skin(m_skin);
        logic::install_common_skin(m_common_skin);
        platform::set_guid_source([] { return fixed_guid; });
    }

    void TearDown() override
    {
        // The session was built on the list, so it is destroyed first.
        m_session.reset();
        // The list saves itself when it goes: before its folder does, or the save would make it again.
        m_profiles.reset();
        // An empty source replaces the fixed guid for later tests.
        platform::set_guid_source({});
        logic::uninstall_skins();
        forget_campaign_xml_for_tests();
        velko::user_config().reset_for_tests();
        Zest::SetUserAppDataSubfolder("");
        CampaignTestBase::TearDown();
    }

    void write_campaign(const std::string& type)
    {
        write_file(work_path("levels/campaign.xml"), campaign_files::campaign_file(campaign_files::campaign(type, two_levels)));
    }

    // The user data folder ends with its separator, so file names are appended to it directly.
    static std::string data_folder() { return Zest::GetUserAppDataFolder(); }
    static std::string profiles_file() { return data_folder() + "saves/profiles.dat"; }
    static std::string saves_folder() { return data_folder() + "saves/autosave"; }

    // A list of the names, loaded from the profiles file, and a session on it that records the
    // log-in actions it sends.
    void start(std::initializer_list<const char*> names = {"Ann", "Bob"})
    {
        // The list is loaded from the profiles file before the names are added, so players saved
        // by an earlier start come back; start({}) relies on this.
        m_profiles = std::make_unique<ProfilesList>();
        m_profiles->load(data_folder() + "saves\\profiles.dat");
        for (const char* name : names)
            m_profiles->add(std::make_shared<Profile>(name));
        m_session = std::make_unique<SingleSession>(*m_profiles);
        // Only these two action types are recorded, in the order they are sent, so m_sent shows
        // what each log-in step sent.
        for (std::int32_t type : {logic::action_player_activated, logic::action_player_deactivating})
            m_session->packet_sender().add(type, [this](const logic::GameAction& action) {
                m_sent.push_back(action.type());
            });
    }

    void log_in(const char* name) { m_session->set_current_profile(m_profiles->find(name)); }

    std::shared_ptr<CampaignPlayer> player(const char* name) const
    {
        // Null until the profile has a player, which it gets on its first log-in or from a saved
        // profiles file.
        return m_profiles->find(name)->property<CampaignPlayer>();
    }

    std::shared_ptr<test_support::SkinDouble> m_skin;
    std::shared_ptr<test_support::SkinDouble> m_common_skin;
    std::unique_ptr<ProfilesList> m_profiles;
    std::unique_ptr<Session> m_session;
    std::vector<std::int32_t> m_sent;
};

// ---- Logging in ---------------------------------------------------------------------------------

TEST_F(SessionTest, FirstLogInMakesOnePlayerWithATorchAndSaves)
{
    start();
    log_in("Bob");
    // The first log-in, with no profile current, sends one action; a switch from one profile to
    // another sends two, in the order shown.
    EXPECT_EQ(m_sent, (std::vector<std::int32_t>{40}));
    m_sent.clear();
    // The file is removed so the next checks show whether this log-in saves it again.
    sfs::remove(profiles_file());

    log_in("Ann");
    EXPECT_EQ(m_sent, (std::vector<std::int32_t>{41, 40}));
    const std::shared_ptr<CampaignPlayer> ann = player("Ann");
    ASSERT_TRUE(ann);
    ASSERT_TRUE(ann->progress());
    EXPECT_EQ(ann->progress()->keys(0), (logic::KeyEntries{{"torch", 1}}));
    EXPECT_EQ(ann->progress()->campaign(), m_session->campaign());
    EXPECT_EQ(m_session->current_profile(), m_profiles->find("Ann"));
    EXPECT_EQ(m_session->last_logged_profile_name(), "Ann");

    // A second list read from disk proves the new player was saved with its profile.
    ProfilesList saved;
    saved.load(profiles_file());
    ASSERT_TRUE(saved.find("Ann"));
    EXPECT_TRUE(saved.find("Ann")->has_property<CampaignPlayer>());

    // Bob has his player already: nothing is made or saved.
    sfs::remove(profiles_file());
    // Bob already has his player from the first log-in, so the switch sends the same two actions
    // but writes no file.
    m_sent.clear();
    log_in("Bob");
    EXPECT_EQ(m_sent, (std::vector<std::int32_t>{41, 40}));
    EXPECT_FALSE(sfs::exists(profiles_file()));
    EXPECT_EQ(player("Ann"), ann);
    // An empty expectations() means no failed internal expectation was logged during the test.
    EXPECT_EQ(expectations(), "");
}

TEST_F(SessionTest, SameProfileAgainOnlyRereadsTheFouls)
{
    start();
    log_in("Ann");
    m_sent.clear();
    // last_logged is changed behind the session's back; reading Bob afterwards shows the repeated
    // log-in of Ann did not write the name again.
    velko::user_config().set("profiles/@last_logged", "Bob");
    // The new fouls type is still picked up, though no action is sent.
    m_common_skin->set_string("menu/game/fouls", "type", "score");
    log_in("Ann");
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(m_session->last_logged_profile_name(), "Bob");
    EXPECT_EQ(m_session->fouls_params().type(), FoulsType::score);
}

TEST_F(SessionTest, LoggingOut)
{
    start();
    // Logging out with nobody logged in sends nothing.
    m_session->log_out();
    EXPECT_TRUE(m_sent.empty());
    log_in("Ann");
    m_common_skin->set_string("menu/game/fouls", "type", "score");
    m_session->log_out();
    EXPECT_EQ(m_sent, (std::vector<std::int32_t>{40, 41}));
    EXPECT_FALSE(m_session->has_current_profile());
    // log_out leaves the fouls read at the last log-in: the type is still ghosts although the skin
    // now says score.
    EXPECT_EQ(m_session->fouls_params().type(), FoulsType::ghosts);
    // An empty profile logs out too, and rereads the fouls.
    log_in("Ann");
    // A null profile logs Ann out as log_out does, adding the same pair of actions again.
    m_session->set_current_profile(nullptr);
    EXPECT_EQ(m_sent, (std::vector<std::int32_t>{40, 41, 40, 41}));
    EXPECT_EQ(m_session->fouls_params().type(), FoulsType::score);
}

TEST_F(SessionTest, PlayersAreAttachedWhenTheSessionStarts)
{
    start();
    log_in("Ann");
    m_session.reset();
    // Destroying the list writes the profiles file; its bytes are kept to compare after the next
    // start.
    m_profiles.reset();  // saves
    const std::string saved = read_file(profiles_file());

    // No names are added, so Ann comes only from the saved file.
    start({});
    const std::shared_ptr<CampaignPlayer> ann = player("Ann");
    ASSERT_TRUE(ann && ann->progress());
    // The session attaches the loaded player and its progress to its campaign and packet sender as
    // it starts, with no log-in and without rewriting the file.
    EXPECT_EQ(ann->campaign(), m_session->campaign());
    EXPECT_EQ(ann->progress()->campaign(), m_session->campaign());
    EXPECT_EQ(ann->progress()->packets_sender(), &m_session->packet_sender());
    EXPECT_EQ(read_file(profiles_file()), saved);
    EXPECT_FALSE(m_session->has_current_profile());
}

TEST_F(SessionTest, EmptyOrUnknownCampaignIsNoSession)
{
    // Both an empty campaign and one of type "chain" make the constructor throw campaign_empty;
    // the cache is forgotten each round so the new file is read.
    for (const char* type : {"empty", "chain"}) {
        forget_campaign_xml_for_tests();
        write_campaign(type);
        ProfilesList profiles;
        try {
            SingleSession session(profiles);
            ADD_FAILURE() << type;
        } catch (const std::exception& failure) {
            EXPECT_EQ(std::string(failure.what()), "campaign_empty") << type;
        }
    }
}

// ---- Fouls ------------------------------------------------------------------------------------------

TEST_F(SessionTest, FoulsFollowTheCommonSkin)
{
    m_common_skin->set_string("menu/game/fouls", "type", "cursor_hide");
    m_common_skin->set_value("menu/game/fouls", "value", 2.5f);
    start();
    // Fouls are read at log-in only, so before one the type is empty although the skin names
    // cursor_hide.
    EXPECT_EQ(m_session->fouls_params().type(), FoulsType::empty);  // read at log-in only
    log_in("Ann");
    EXPECT_EQ(m_session->fouls_params().type(), FoulsType::cursor_hide);
    // The params object matches the type and carries the skin's value.
    const auto* hide = dynamic_cast<const FoulCursorHideParams*>(m_session->fouls_params().params());
    ASSERT_TRUE(hide);
    EXPECT_EQ(hide->value(), 2.5f);

    m_common_skin->set_string("menu/game/fouls", "type", "score");
    log_in("Bob");
    EXPECT_EQ(m_session->fouls_params().type(), FoulsType::score);

    // Type names are matched as written: "Ghosts" is unknown, gives empty fouls and leaves a line
    // in the log.
    m_common_skin->set_string("menu/game/fouls", "type", "Ghosts");
    log_in("Ann");
    EXPECT_EQ(m_session->fouls_params().type(), FoulsType::empty);
    EXPECT_NE(log_text().find("Wrong fouls_type: Ghosts"), std::string::npos) << log_text();
}

// ---- Best results ---------------------------------------------------------------------------------

std::vector<std::string> rows(const std::vector<velko::game::core::ResultEntry>& entries)
{
    // Turns each entry into "name score"; the reference dynamic_cast throws std::bad_cast for an
    // entry holding another result type.
    std::vector<std::string> result;
    for (const auto& entry : entries)
        result.push_back(entry.name() + " " +
                         std::to_string(dynamic_cast<const GameScoreResult&>(*entry.result()).score()));
    return result;
}

TEST_F(SessionTest, DefaultBestResultsStopAtTheFirstGap)
{
    const std::string key = "menu/best-results/default/player";
    // Defaults are read from player1, player2 and on until the first missing key, so player4,
    // after the gap at player3, is never read.
    m_skin->set_value(key + "1", "score", 300.0f);
    m_skin->set_text(key + "1", u"Иван");
    m_skin->set_value(key + "2", "score", 500.9f);
    m_skin->set_value(key + "4", "score", 900.0f);
    start();
    m_session->add_default_best_results();
    // The missing text is the key itself; the Cyrillic name is stored in Windows-1251.
    EXPECT_EQ(rows(m_session->best_results(10)),
              (std::vector<std::string>{key + "2 500", "\xC8\xE2\xE0\xED 300"}));
    EXPECT_EQ(velko::wide_string(m_session->best_results(10)[1].name()), u"Иван");
    // The count passed to best_results limits how many entries come back; entries are ordered by
    // score, highest first, and 500.9 comes back as 500.
    EXPECT_EQ(m_session->best_results(1).size(), 1u);

    // clear_results empties the table, so the entry added next stands alone in it.
    m_session->clear_results();
    EXPECT_TRUE(m_session->best_results(10).empty());
    EXPECT_EQ(m_session->add_best_result(ResultEntry("Ann", std::make_shared<GameScoreResult>(0))), 1);
    // Kept in the results file under the table's key.
    m_session.reset();
    // A new session reads the table back from the results file.
    start();
    EXPECT_EQ(rows(m_session->best_results(10)), (std::vector<std::string>{"Ann 0"}));
    // The results path joins the data folder and "saves\\results.bin" as written, with a
    // backslash.
    EXPECT_EQ(m_session->results_manager().path(), data_folder() + "saves\\results.bin");
    EXPECT_EQ(m_session->results_manager().tables().count(Session::best_results_table_id), 1u);
}

// ---- Paths ------------------------------------------------------------------------------------------

TEST_F(SessionTest, PathsNameThePlayersFolderAndLevelFiles)
{
    start();
    log_in("Ann");
    // The player folder is the autosave folder plus the drawn id; level saves and restart files
    // sit directly in it, named after the level id.
    const std::string folder = data_folder() + "saves\\autosave/" + fixed_folder_id;
    EXPECT_EQ(m_session->player_folder(), folder);
    EXPECT_EQ(m_session->level_save_path(PooledString("0;1")), folder + "/level_0;1");
    EXPECT_EQ(m_session->restart_file_path(PooledString("12;3")), folder + "/restart_for_12;3");
    // An empty id is accepted here and gives a bare "restart_for_".
    EXPECT_EQ(m_session->restart_file_path(PooledString("")), folder + "/restart_for_");

    EXPECT_FALSE(m_session->level_save_exists(PooledString("0;1")));
    // The file is made by hand to show that level_save_exists looks at the path level_save_path
    // names, and remove_level_save deletes it.
    sfs::create_directories(saves_folder() + "/" + fixed_folder_id);
    write_file(saves_folder() + "/" + fixed_folder_id + "/level_0;1", "saved");
    EXPECT_TRUE(m_session->level_save_exists(PooledString("0;1")));
    m_session->remove_level_save(PooledString("0;1"));
    EXPECT_FALSE(sfs::exists(saves_folder() + "/" + fixed_folder_id + "/level_0;1"));

    // With game mode 1 the folder name gains an "S"; remove_player_folder removes that folder with
    // all it holds while the mode-0 folder stays.
    player("Ann")->set_game_mode(1);
    EXPECT_EQ(m_session->level_save_path(PooledString("0;1")), folder + "S/level_0;1");
    write_file(saves_folder() + "/" + fixed_folder_id + "/kept", "");
    sfs::create_directories(saves_folder() + "/" + fixed_folder_id + "S/inner");
    m_session->remove_player_folder();
    EXPECT_FALSE(sfs::exists(saves_folder() + "/" + fixed_folder_id + "S"));
    EXPECT_TRUE(sfs::exists(saves_folder() + "/" + fixed_folder_id + "/kept"));
    EXPECT_EQ(expectations(), "");
}

TEST_F(SessionTest, WithoutAPlayerThereAreNoPaths)
{
    start();
    // log_mark fixes where the log stood, so expectations(mark) returns only what the calls below
    // log.
    const std::size_t mark = log_mark();
    EXPECT_EQ(m_session->player_folder(), "");
    EXPECT_EQ(m_session->level_save_path(PooledString("0;1")), "");
    EXPECT_FALSE(m_session->level_save_exists(PooledString("0;1")));
    m_session->remove_player_folder();
    // With no player nothing is removed, the data folder is still there, and an internal
    // expectation naming the player fails instead.
    EXPECT_TRUE(sfs::exists(data_folder()));
    EXPECT_NE(expectations(mark).find("EXPECT: player"), std::string::npos);
}

// A file beside the saves that no tampered id may reach.
TEST_F(SessionTest, TamperedLevelIdsNameNoFile)
{
    start();
    log_in("Ann");
    const std::string sentinel = data_folder() + "saves/sentinel";
    // A folder named "level_" exists, so an id that came through empty would name an existing
    // path; none of the ids below may reach it.
    sfs::create_directories(saves_folder() + "/" + fixed_folder_id + "/level_");
    write_file(sentinel, "keep");
    // Each id leaves every call empty or false and logs a failed is_level_id_form check naming it,
    // and the sentinel beside the saves survives every removal.
    for (const char* id : {"../x", "/../../../sentinel", "0;1/../../../../sentinel", "0;-1", "a;b", "0;1;2", ";", "0;"}) {
        const std::size_t mark = log_mark();
        EXPECT_EQ(m_session->level_save_path(PooledString(id)), "") << id;
        EXPECT_EQ(m_session->restart_file_path(PooledString(id)), "") << id;
        EXPECT_FALSE(m_session->level_save_exists(PooledString(id))) << id;
        m_session->remove_level_save(PooledString(id));
        EXPECT_NE(expectations(mark).find("is_level_id_form(\"" + std::string(id) + "\")"), std::string::npos) << id;
    }
    EXPECT_EQ(read_file(sentinel), "keep");
}

TEST_F(SessionTest, TamperedFolderIdIsReplacedBeforeRemoval)
{
    start();
    auto ann = std::make_shared<CampaignPlayer>();
    // Bytes for a player whose stored folder id is "../.."; the stream's exceptions are switched
    // off so a short read does not throw.
    logic_bytes::Input input(test_support::u8(0) + test_support::u8(1) + test_support::str("../.."));
    input.in.exceptions(0);
    ann->read(input.in);
    ASSERT_EQ(ann->stored_folder_id(), "../..");
    m_profiles->find("Ann")->set_property(ann);
    // Logging in replaces the malformed id with a freshly drawn one, so the removal works on the
    // autosave folder and the sentinel in the data folder survives.
    log_in("Ann");
    const std::string sentinel = data_folder() + "sentinel";
    write_file(sentinel, "keep");
    m_session->remove_player_folder();
    EXPECT_EQ(read_file(sentinel), "keep");
    EXPECT_EQ(m_session->player_folder(), data_folder() + "saves\\autosave/" + fixed_folder_id);
}

// ---- Developer switches ---------------------------------------------------------------------------

TEST_F(SessionTest, DeveloperSwitchesAreDeclaredOnceWithTheirDefaults)
{
    // The switches exist with their defaults before any test sets them; start_level_id is declared
    // with an empty default.
    const velko::ConfigStore& store = velko::app_config();
    EXPECT_EQ(store.get("debug/@cheating"), "false");
    EXPECT_EQ(store.get("debug/@skip_dialogs"), "false");
    ASSERT_TRUE(store.exists("debug/@start_level_id"));
    EXPECT_EQ(store.get("debug/@start_level_id"), "");
    velko::app_config().set("debug/@skip_dialogs", true);
    velko::app_config().set("debug/@start_level_id", "0;1");
    // Values set in the store reach the accessors only after load_values.
    velko::app_config().load_values();
    EXPECT_TRUE(skip_dialogs());
    EXPECT_FALSE(cheating());
    EXPECT_EQ(start_level_id(), "0;1");
}

// ---- Statistics -------------------------------------------------------------------------------------

TEST_F(SessionTest, StatisticsPartRoundTrips)
{
    start();
    m_session->statistics().set_counter(7);
    logic_bytes::Output output;
    m_session->write_statistics(output.out);
    // The statistics part starts with a zero byte; clearing and then reading it back restores the
    // counter and leaves the stream good.
    EXPECT_EQ(output.bytes().substr(0, 1), test_support::u8(0));
    m_session->statistics().clear();
    logic_bytes::Input input(output.bytes());
    m_session->read_statistics(input.in);
    EXPECT_TRUE(input.in.good());
    EXPECT_EQ(m_session->statistics().counter(), 7u);
}

} } // namespace
