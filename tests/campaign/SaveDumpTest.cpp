// The saves of a run as text: what the players, results and statistics hold, nothing the clock or
// chance gives, missing files said to be missing and damaged ones refused by path, never repaired.
#include "SaveDump.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/FreshLogTest.h"
#include "base/Stream.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "campaign/GameStatistics.h"
#include "campaign/LevelResult.h"
#include "campaign/PlayResult.h"
#include "campaign/ProfilesList.h"
#include "campaign/ResultsManager.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace velko::game::core;
using velko::PooledString;

// What one fixture's saves hold; the tests change one thing at a time.
struct Saves {
    // Number of "torch" keys added to the progress; the dump lists it as key "torch" x<count>, so
    // 2 must change the output.
    std::uint32_t torches = 1;
    // Play time given to the progress; the dump prints it as "play time 12.5", so 12.75 must
    // differ.
    float play_time = 12.5f;
    // When set, the player draws a folder id before saving; that id comes from chance, and the
    // dump must read the same with or without it.
    bool draw_folder_id = false;
    float statistics_time = 0.0f;
};

class SaveDumpTest : public test_support::FreshLogTest {
protected:
    std::string folder(const std::string& name) const { return work_path(name); }

    // Writes the three files a save folder holds, profiles.dat, results.bin and stats.dat, into a
    // work folder of the given name, so a test can change one value of Saves at a time.
    void write_saves(const std::string& name, const Saves& saves)
    {
        const std::string at = folder(name);
        std::filesystem::create_directories(at);
        {
            // The list and the results manager live in their own blocks; their files are on disk
            // by the time each block ends, as the first test's dump of both shows.
            auto progress = std::make_shared<CampaignGraphProgress>();
            for (std::uint32_t i = 0; i < saves.torches; ++i)
                progress->add_key(0, "torch");
            progress->add_fouls_left(0, 3);
            progress->add_play_time(saves.play_time);
            auto player = std::make_shared<CampaignPlayer>();
            player->set_progress(progress);
            player->mark_lesson_done(1);
            player->add_dialog_answer("yes");
            player->add_trophy({0, 2});
            player->mode_statistics(0).set_counter(4);
            // The statistics time feeds both the player's mode statistics and the overall record,
            // so the case that changes it checks that neither shows.
            player->mode_statistics(0).set_time_base(saves.statistics_time);
            if (saves.draw_folder_id)
                player->save_folder_id();
            auto profile = std::make_shared<Profile>("Tester");
            profile->set_property(player);
            ProfilesList list;
            // The list loads from the path it will save to; in a fresh folder that file does not
            // yet exist.
            list.load(at + "/profiles.dat");
            list.add(profile);
        }
        {
            ResultsManager results(at + "/results.bin", 10);
            results.add_best_result("campaign", ResultEntry("Tester", std::make_shared<GameScoreResult>(150)));
            results.add_result(std::make_shared<ScoreLevelResult>(PooledString("Tester"), PooledString("0,0"), 90));
        }
        GameStatistics overall;
        overall.set_counter(7);
        overall.set_time_base(saves.statistics_time);
        // With 91.25 the base is 91.25 and 182.5 more is accumulated; neither figure may reach the
        // dump.
        overall.accumulate_time(saves.statistics_time * 2);
        StatisticsMap keyed;
        keyed["by_title"].set_counter(2);
        velko::io::OFStream out(at + "/stats.dat");
        // stats.dat is written by hand here, two zero bytes ahead of the overall record and then
        // the keyed map, in the layout the dump reads back.
        out << std::uint8_t(0) << std::uint8_t(0);
        overall.write(out);
        write_statistics_map(out, keyed);
    }

    // Returns the text even when Dump fails, after a non-fatal failure that carries Dump's error
    // message.
    std::string dump(const std::string& name)
    {
        std::string text, error;
        EXPECT_TRUE(savedump::Dump(folder(name), text, error)) << error;
        return text;
    }
};

TEST_F(SaveDumpTest, ShowsPlayersResultsAndStatistics)
{
    write_saves("a", Saves{});
    const std::string text = dump("a");
    // Each fragment is looked for as a substring, so the lines inside one fragment must come in
    // its order, but the fragments may stand anywhere in the text.
    for (const char* line : {
             "== profiles.dat\n1 profiles\nprofile \"Tester\"\n  property \"class velko::game::core::CampaignPlayer\"\n",
             "    lesson 1: done 1 shown 0\n",
             "    answer \"yes\"\n",
             "    trophy 2 in slot 0\n",
             "    progress graph\n",
             "      play time 12.5\n",
             "      money 0 total score 0\n",
             "      fouls left 3 extra count 0\n",
             "      key \"torch\" x1\n",
             "== results.bin\ntable \"campaign\"\n  \"Tester\" score 150\nlevel \"0,0\"\n  \"Tester\" on \"0,0\" score 90\n",
             "== stats.dat\noverall\n  changed 1 extra 0 counter 7\n",
             "record \"by_title\"\n  changed 0 extra 0 counter 2\n",
         }) {
        EXPECT_NE(text.find(line), std::string::npos) << "no\n" << line << "in\n" << text;
    }
}

// Two runs of one session differ in the players' folder ids and in the clock's statistics; their
// dumps must not. Anything the session changes must show.
TEST_F(SaveDumpTest, LeavesOutWhatTheClockAndChanceGiveButNothingElse)
{
    write_saves("base", Saves{});
    const std::string base = dump("base");
    // Each case changes one field of the defaults; shows says whether its dump must differ from
    // the base dump.
    const struct {
        const char* name;
        std::function<void(Saves&)> change;
        bool shows;
    } cases[] = {
        {"folder_id", [](Saves& s) { s.draw_folder_id = true; }, false},
        {"statistics_time", [](Saves& s) { s.statistics_time = 91.25f; }, false},
        {"keys", [](Saves& s) { s.torches = 2; }, true},
        {"play_time", [](Saves& s) { s.play_time = 12.75f; }, true},
    };
    for (const auto& c : cases) {
        Saves saves;
        c.change(saves);
        write_saves(c.name, saves);
        // The dump is taken a second time only to print it when the check fails.
        EXPECT_EQ(dump(c.name) != base, c.shows) << c.name << "\n" << dump(c.name);
    }
}

TEST_F(SaveDumpTest, AnEmptyFolderHasEveryFileMissing)
{
    std::filesystem::create_directories(folder("empty"));
    // With no file present, each of the three still gets its header followed by "missing", in a
    // fixed order, and Dump succeeds.
    EXPECT_EQ(dump("empty"), "== profiles.dat\nmissing\n== results.bin\nmissing\n== stats.dat\nmissing\n");
}

// A damaged file is named and left as it is: no copy aside, no backup read in its place.
TEST_F(SaveDumpTest, ADamagedFileIsRefusedByPathAndLeftAsItIs)
{
    // Each file is damaged in its own folder, named after it, so the other two stay whole and only
    // one file can be refused.
    for (const char* file : {"profiles.dat", "results.bin", "stats.dat"}) {
        write_saves(file, Saves{});
        const std::filesystem::path path = folder(file) + "/" + file;
        // Cutting the last three bytes leaves a file too short to read.
        std::filesystem::resize_file(path, std::filesystem::file_size(path) - 3);
        const auto cut_size = std::filesystem::file_size(path);
        std::string text, error;
        EXPECT_FALSE(savedump::Dump(folder(file), text, error)) << file;
        // rfind from position 0 checks that the error begins with the file's full path followed by
        // a colon and a space.
        EXPECT_EQ(error.rfind(folder(file) + "/" + file + ": ", 0), 0u) << error;
        EXPECT_EQ(std::filesystem::file_size(path), cut_size) << file;
        // No ".bad" copy may appear beside the damaged file.
        EXPECT_FALSE(std::filesystem::exists(path.string() + ".bad")) << file;
    }
}

} } // namespace
