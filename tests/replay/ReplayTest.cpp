// The committed session of chapter 0 replayed on this build: the demo file made from its text with
// this build's version, played by the game's entry function with "-play" and fast-forward to the
// end, twice. Each run must end by the recorded exit, leave the saves the recording left, log no
// divergence nor failed expectation and write no placeholder sound; both runs must agree on the
// saves and on the frame at every marker, and the marked screens must match their reviewed pictures.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DemoText.h"
#include "SaveDump.h"
#include "SdlInput.h"
#include "SessionApp.h"
#include "framework/GoldenPng.h"
#include "framework/app/DemoFile.h"
#include "shell/GameApp.h"
#include "shell/GameMain.h"
#include "support/ChildProcess.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Plays the file from its start at full speed ("M"), keeps the frame of every marker and says where
// the run ended.
class ReplayApp : public replay::SessionApp {
public:
    explicit ReplayApp(fs::path out) : m_out(std::move(out)) {}
    ~ReplayApp() override
    {
        std::ofstream(m_out / "end.txt") << mUpdateCount << " " << mDemoLength << "\n";
    }

    void on_update(std::int32_t update) override
    {
        if (!playing())
            return;
        if (update == 1)
            replay::push_text("M");
        // The screen image still holds the frame drawn after the marked update.
        for (const auto& [name, marked] : markers()) {
            if (marked + 1 != update)
                continue;
            std::vector<std::uint32_t> xrgb;
            std::int32_t width = 0, height = 0;
            if (!read_frame(xrgb, width, height))
                continue;
            std::ofstream frame(m_out / (name + ".frame"), std::ios::binary);
            frame << width << " " << height << "\n";
            frame.write(reinterpret_cast<const char*>(xrgb.data()),
                        static_cast<std::streamsize>(xrgb.size() * sizeof(std::uint32_t)));
        }
    }

private:
    fs::path m_out;
};

struct Frame {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> xrgb;
};

Frame read_frame_file(const fs::path& path)
{
    Frame frame;
    std::ifstream in(path, std::ios::binary);
    in >> frame.width >> frame.height;
    in.get();
    frame.xrgb.resize(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height));
    in.read(reinterpret_cast<char*>(frame.xrgb.data()),
            static_cast<std::streamsize>(frame.xrgb.size() * sizeof(std::uint32_t)));
    return frame;
}

struct ReplayRun {
    int status = -1;
    std::string end;
    std::string dump;
    std::string dump_error;
    std::string log;
    std::vector<std::string> placeholders;
    std::map<std::string, std::uint64_t> checksums;
};

class ChapterZeroReplay : public test_support::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // The build's version, as the game reads it from the demo's properties.
        fs::current_path(SEEKSCAPE_DEMO_DIR);
        velko::game::detail::reset_startup_caches_for_tests();
        m_version = velko::game::product_version();
        const std::string text = read_text(fs::path(SEEKSCAPE_REPLAY_DIR) / "chapter0.txt");
        ASSERT_FALSE(text.empty()) << "no session in " << SEEKSCAPE_REPLAY_DIR;
        const std::uint32_t seed = demotext::DumpedSeed(text);
        std::vector<std::uint8_t> file;
        std::string error;
        ASSERT_TRUE(demotext::Build(text, m_version, seed, file, error)) << error;
        m_demo = work_path("chapter0.dmo");
        ASSERT_TRUE(Zest::SaveDemoFileBytes(m_demo, file));
        Zest::DemoFileContents contents;
        ASSERT_TRUE(Zest::DecodeDemoFile(file.data(), file.size(), nullptr, contents, error)) << error;
        m_markers = contents.mMarkers;
    }

    ReplayRun replay(const std::string& name)
    {
        ReplayRun run;
        const std::string root = work_path(name);
        const fs::path out = work_path(name + "-out");
        fs::create_directories(out);
        const std::string errors = work_path(name + "-stderr.txt");
        const std::string demo = m_demo;
        run.status = test_support::run_in_child([&] {
            const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (file >= 0)
                ::dup2(file, 2);
            replay::prepare_run(root, SEEKSCAPE_DEMO_DIR);
            replay::set_game_command_line({"-play", "-demofile=" + demo});
            return velko::game::run_game([&out] { return std::make_unique<ReplayApp>(out); });
        });
        run.end = read_text(out / "end.txt");
        run.log = read_text(errors);
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_regular_file() && entry.path().string().find("/state/") != std::string::npos)
                run.log += read_text(entry.path());
            // A missing sound's silent stand-in is written beside the program, so into the overlay of
            // its folder in the config folder (decoded sounds are cached in the data folder).
            if (entry.is_regular_file() && entry.path().extension() == ".wav" &&
                entry.path().string().find("/config/") != std::string::npos)
                run.placeholders.push_back(entry.path().string());
        }
        const std::string saves = replay::find_saves_folder(root);
        if (!saves.empty())
            savedump::Dump(saves, run.dump, run.dump_error);
        for (const auto& [marker, update] : m_markers) {
            const Frame frame = read_frame_file(out / (marker + ".frame"));
            run.checksums[marker] = Zest::testing::PixelChecksum(frame.xrgb);
        }
        return run;
    }

    std::string m_version;
    std::string m_demo;
    std::vector<std::pair<std::string, std::int32_t>> m_markers;
};

TEST_F(ChapterZeroReplay, PlaysToTheRecordedExitTwiceAlikeWithTheExpectedSavesAndScreens)
{
    ASSERT_FALSE(m_markers.empty());
    const std::string expected = read_text(fs::path(SEEKSCAPE_REPLAY_DIR) / "chapter0.expect.txt");
    ASSERT_FALSE(expected.empty());

    std::vector<ReplayRun> runs;
    for (const char* name : {"first", "second"}) {
        runs.push_back(replay(name));
        const ReplayRun& run = runs.back();
        // The watchdog ends a run that stands still with 3 and the update it reached.
        ASSERT_EQ(run.status, 0) << name << "\n" << run.log;
        std::istringstream end(run.end);
        std::int32_t reached = -1, length = -2;
        end >> reached >> length;
        EXPECT_EQ(reached, length) << name << ": the replay ended before the recorded exit";
        EXPECT_EQ(run.dump_error, "") << name;
        EXPECT_EQ(run.dump, expected) << name;
        for (const char* bad : {"Playback diverged", "EXPECT", "placeholder"})
            EXPECT_EQ(run.log.find(bad), std::string::npos) << name << ": " << bad << "\n" << run.log;
        EXPECT_TRUE(run.placeholders.empty()) << name << ": " << run.placeholders.front();
        EXPECT_EQ(run.checksums.size(), m_markers.size()) << name;
    }
    EXPECT_EQ(runs[0].dump, runs[1].dump);
    EXPECT_EQ(runs[0].checksums, runs[1].checksums);

    // The marked screens as reviewed.
    for (const auto& [marker, update] : m_markers) {
        const fs::path golden = fs::path(SEEKSCAPE_GOLDEN_DIR) / "screens" / (marker + ".txt");
        const Frame frame = read_frame_file(work_path("first-out") + "/" + marker + ".frame");
        std::vector<std::uint32_t> argb(frame.xrgb);
        for (std::uint32_t& pixel : argb)
            pixel |= 0xFF000000u;
        EXPECT_TRUE(Zest::testing::MatchesGolden(golden, frame.xrgb, argb, frame.width, frame.height,
                                                 "replay_" + marker + ".png"))
            << "at update " << update;
    }
}

} } // namespace
