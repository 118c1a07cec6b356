/*
 * Tests a profiles list that loads from and saves to a file in the test's work folder. The tests
 * cover round trips of profiles and their campaign players, lookup by exact name, removal, and
 * what happens with damaged, unopenable or unwritable files. The helpers build profiles with or
 * without a CampaignPlayer property, and the fixture's save appends profiles to whatever the file
 * already holds. Each test then loads into a fresh list and checks the names, the ".bak" and
 * ".bad" files beside the main file, and the log. A good backup must stand in for a main file that
 * cannot be read.
 */
#include "campaign/ProfilesList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "campaign/CampaignPlayer.h"
#include "base/FreshLogTest.h"
#include "base/Log.h"
#include "base/RecordBytes.h"
#include "base/SafeSave.h"
#include "base/SharedRefs.h"
#include "logic/StreamBytes.h"
#include "support/ChildProcess.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace velko::game::core;
using test_support::u32;

// A profile with no property, so has_property<CampaignPlayer> is false for it, as the checks on
// "Cy" rely on.
ProfilePtr profile(const std::string& name)
{
    return std::make_shared<Profile>(name);
}

// A profile holding a campaign player that plays in the mode.
ProfilePtr player_profile(const std::string& name, std::uint32_t mode)
{
    // The lesson marked done is the one for the same mode, so a round trip can check game_mode and
    // lesson_done(mode) together; for "Bob" both use 1.
    auto player = std::make_shared<CampaignPlayer>();
    player->set_game_mode(mode);
    player->mark_lesson_done(mode);
    ProfilePtr result = profile(name);
    result->set_property(player);
    return result;
}

// Names in list order, so the tests check both the content and the order that add and remove_at
// leave.
std::vector<std::string> names(const ProfilesList& list)
{
    std::vector<std::string> result;
    for (const ProfilePtr& entry : list.profiles())
        result.push_back(entry->name());
    return result;
}

class ProfilesListTest : public test_support::FreshLogTest {
protected:
    // The ".bak" and ".bad" files are named by appending to this path.
    std::string file() const { return work_path("saves/profiles.dat"); }

    // The list of the names, added to the file's (saved twice: its backup is the same).
    void save(std::initializer_list<const char*> profile_names)
    {
        ProfilesList list;
        // Loading first makes the new names come after those already saved, so save({"A", "B"})
        // then save({"C"}) leaves three profiles, each with a mode-0 player.
        list.load(file());
        for (const char* name : profile_names)
            list.add(player_profile(name, 0));
        list.save();
    }

    // Only names the save code counts as temporaries are collected; a failed save must leave none
    // of them in the folder.
    std::vector<std::string> temporaries() const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(work_path("saves")))
            if (velko::is_save_temporary(entry.path().filename().string()))
                found.push_back(entry.path().string());
        return found;
    }
};

TEST_F(ProfilesListTest, EmptyListIsTheHeaderAndTwoZeros)
{
    save({});
    // An empty list saves as the header followed by two zero 32-bit words.
    EXPECT_EQ(read_file(file()), test_records::header + u32(0) + u32(0));
    ProfilesList list;
    list.add(profile("kept"));
    // Loading drops what the list held before, so "kept" is gone afterwards.
    list.load(file());
    EXPECT_TRUE(list.empty());
}

TEST_F(ProfilesListTest, ProfilesAndTheirPlayersRoundTrip)
{
    {
        ProfilesList list;
        list.load(file());
        list.add(player_profile("Ann", 0));
        list.add(player_profile("Bob", 1));
        list.add(profile("Ann"));  // a name already there is not added
        list.add(profile("Cy"));
    }  // saved by the destructor
    ProfilesList list;
    list.load(file());
    EXPECT_EQ(names(list), (std::vector<std::string>{"Ann", "Bob", "Cy"}));
    ASSERT_TRUE(list.find("Bob")->has_property<CampaignPlayer>());
    const std::shared_ptr<CampaignPlayer> bob = list.find("Bob")->property<CampaignPlayer>();
    EXPECT_EQ(bob->game_mode(), 1u);
    EXPECT_TRUE(bob->lesson_done(1));
    EXPECT_FALSE(list.find("Cy")->has_property<CampaignPlayer>());
    EXPECT_EQ(list.find("Cy")->property<CampaignPlayer>(), nullptr);
    // A profile without a CampaignPlayer loads without logging an error.
    EXPECT_EQ(log_text().find("error"), std::string::npos) << log_text();
}

TEST_F(ProfilesListTest, RemovingMovesTheLastIntoThePlace)
{
    ProfilesList list;
    for (const char* name : {"A", "B", "C"})
        list.add(profile(name));
    // Removing index 0 of A, B, C moves the last entry, C, into that slot and does not shift B,
    // giving C, B.
    list.remove_at(0);
    EXPECT_EQ(names(list), (std::vector<std::string>{"C", "B"}));
}

TEST_F(ProfilesListTest, NamesCompareByteForByte)
{
    ProfilesList list;
    for (const char* name : {"Ann", "ann", "Ann "})
        list.add(profile(name));
    // The three names differ only in case or a trailing space, and all three are kept.
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(list.index_of("ann"), 1u);
    // A missing name gives size() as its index (3 here), not a negative value.
    EXPECT_EQ(list.index_of("ANN"), list.size());
    EXPECT_FALSE(list.exists("ANN"));
    EXPECT_EQ(list.find("ANN"), nullptr);
    // Reading past the end gives nullptr rather than throwing.
    EXPECT_EQ(list.at(3), nullptr);
}

TEST_F(ProfilesListTest, RepeatedPropertyKeyKeepsTheLast)
{
    logic_bytes::Output output;
    auto first = std::make_shared<CampaignPlayer>();
    auto last = std::make_shared<CampaignPlayer>();
    last->set_game_mode(1);
    // A hand-written profile record: a zero word, the name, then a count of two properties. Each
    // property is its type name followed by the shared object, and both use the same type name.
    output.out << std::uint32_t{0} << std::string("Ann") << std::uint32_t{2};
    for (const auto& player : {first, last}) {
        output.out << std::string(CampaignPlayer::type_name);
        velko::io::write_shared_ptr(output.out, player);
    }
    Profile read;
    logic_bytes::Input input(output.bytes());
    read.read(input.in);
    EXPECT_TRUE(input.in.good());
    // The second entry under the repeated type name replaces the first, so one property remains
    // and its mode is 1.
    EXPECT_EQ(read.properties().size(), 1u);
    EXPECT_EQ(read.property<CampaignPlayer>()->game_mode(), 1u);
}

// A file whose third profile is cut short.
TEST_F(ProfilesListTest, DamagedProfileIsLoggedAndKeptAside)
{
    save({"A", "B"});
    // The size of the two-profile file. The three-profile file cut to this size plus 12 bytes is
    // expected to end inside the third profile.
    const std::size_t two = read_file(file()).size();
    save({"C"});  // now three
    // Without the backup, load cannot fall back to a whole copy and must keep what it read before
    // the damage.
    std::filesystem::remove(file() + ".bak");
    const std::string damaged = read_file(file()).substr(0, two + 12);
    write_file(file(), damaged);

    ProfilesList list;
    list.load(file());
    EXPECT_EQ(names(list), (std::vector<std::string>{"A", "B"}));
    // The damaged bytes are copied aside unchanged; the log counts from zero, so "profile 2" is
    // the third one.
    EXPECT_EQ(read_file(file() + ".bad"), damaged);
    const std::string log = log_text();
    EXPECT_NE(log.find("The profiles file '" + file() + "' is damaged at profile 2"), std::string::npos) << log;
}

TEST_F(ProfilesListTest, WholeBackupStandsForADamagedFile)
{
    save({"A", "B", "C"});
    const std::string whole = read_file(file());
    ASSERT_EQ(read_file(file() + ".bak"), whole);
    std::string huge_count = whole;
    // The second 32-bit word after the header is replaced by a count far larger than the remaining
    // bytes could hold.
    huge_count.replace(test_records::header.size() + 4, 4, u32(0x7FFFFFF0));
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a count the bytes cannot hold", huge_count},
        {"a header cut short", whole.substr(0, 7)},
        {"no byte at all", ""},
    };
    // In each case load reads the backup's three profiles, and .bad holds exactly the bad bytes,
    // even when they are none.
    for (const auto& c : cases) {
        write_file(file(), c.bytes);
        {
            // The inner scope ends the list before the checks, so its destructor's save has
            // already rewritten the main file.
            ProfilesList list;
            list.load(file());
            EXPECT_EQ(names(list), (std::vector<std::string>{"A", "B", "C"})) << c.what;
        }
        EXPECT_EQ(read_file(file() + ".bad"), c.bytes) << c.what;
        // The damaged file never became the backup.
        EXPECT_EQ(read_file(file() + ".bak"), whole) << c.what;
        // The exit save wrote the profiles taken from the backup, and the result equals the whole
        // file byte for byte.
        EXPECT_EQ(read_file(file()), whole) << c.what;
    }
}

TEST_F(ProfilesListTest, AFileThatCannotBeOpenedIsMovedAsideNeverReplaced)
{
    save({"A", "B"});
    const std::string whole = read_file(file());
    ASSERT_EQ(read_file(file() + ".bak"), whole);
    // Something that stands in the file's place but opens as no file (as one without read access
    // would): it may still hold every profile, so the exit save must not replace it.
    std::filesystem::remove(file());
    // The child entry lets the test see that the directory itself was moved to ".bad", not
    // recreated there.
    std::filesystem::create_directories(file() + "/kept");
    {
        ProfilesList list;
        list.load(file());
        EXPECT_EQ(names(list), (std::vector<std::string>{"A", "B"}));
    }
    EXPECT_TRUE(std::filesystem::is_directory(file() + ".bad/kept"));
    // Once the directory was moved aside, the exit save could write a new file at the freed path
    // from the backup's profiles.
    EXPECT_EQ(read_file(file()), whole);
    EXPECT_EQ(read_file(file() + ".bak"), whole);
    const std::string log = log_text();
    EXPECT_NE(log.find("The damaged profiles file is moved aside as '" + file() + ".bad'"), std::string::npos) << log;
}

TEST_F(ProfilesListTest, FailedSaveLeavesTheFileAndTheDestructorLogsIt)
{
    save({"A"});
    const std::string before = read_file(file());
    velko::info_log() << "saving in a child" << std::endl;
    // The file-size limit is set only inside the child. Outcome 1 means save did not throw, 0
    // means it threw velko::io::Failure, and child_cannot_run means no limit could be set.
    const int outcome = test_support::run_in_child([&] {
        ProfilesList list;
        list.load(file());
        // Any file growing past the present one fails, as on a full disk.
        if (!test_support::limit_file_size(before.size()))
            return test_support::child_cannot_run;
        // A 16 KiB name makes the saved file larger than before.size(), so writing it exceeds the
        // limit.
        list.add(profile(std::string(16 * 1024, 'b')));
        try {
            list.save();
            return 1;
        } catch (const velko::io::Failure&) {
        }
        return 0;  // the destructor fails the same way
    });
    if (outcome == test_support::child_cannot_run)
        GTEST_SKIP() << "no file-size limit can be set";
    EXPECT_EQ(outcome, 0);
    // The failed save must leave the old file as it was and no temporary behind it.
    EXPECT_EQ(read_file(file()), before);
    EXPECT_TRUE(temporaries().empty());
    const std::string log = log_text();
    EXPECT_NE(log.find("The profiles cannot be saved to '" + file() + "'"), std::string::npos) << log;
}

} } // namespace
