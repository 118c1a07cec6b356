// The demo's generators: two runs write the same bytes into every file, and every file they write
// reads back through the game's own readers (pictures, frame tables, fonts, brush strokes, level
// markings, the walking game's files, sounds).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GeneratorRuns.h"
#include "SoundFixtures.h"
#include "base/Stream.h"
#include "fenwix/AnimationData.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/MemoryImage.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/text/FontData.h"
#include "framework/text/ImageFont.h"
#include "gamescreen/BrushEffect.h"
#include "logic/level/LevelMarking.h"
#include "minigames/walk/Collisions.h"
#include "minigames/walk/WalkEnemyPath.h"
#include "platform/MusicLayer.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace sfs = std::filesystem;
using generator_runs::read_bytes;
using generator_runs::written_files;

// The chunk types of a PNG file, in order; empty when it is not one.
std::vector<std::string> png_chunks(const std::string& bytes)
{
    // The fixed 8-byte signature that opens every PNG file. Bytes that do not begin with it give
    // an empty list.
    static const std::string signature = "\x89PNG\r\n\x1a\n";
    std::vector<std::string> chunks;
    if (bytes.compare(0, signature.size(), signature) != 0)
        return chunks;
    // Each chunk holds a 4-byte length, a 4-byte type, the data and a 4-byte checksum, so the next
    // chunk starts 12 + length bytes on. A 13-byte IHDR chunk moves at from 8 to 33. The loop
    // stops once fewer than 8 bytes remain for a length and a type.
    for (std::size_t at = signature.size(); at + 8 <= bytes.size();) {
        // Each byte is widened through unsigned char, so a byte such as 0x89 counts as 137 and is
        // not sign-extended into the high bits.
        const auto byte = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(bytes[at + i])); };
        // The length is stored big-endian: the bytes 00 00 00 0D give 13.
        const std::uint32_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        chunks.push_back(bytes.substr(at + 4, 4));
        at += 12 + std::size_t{length};
    }
    return chunks;
}

// Fatal errors are collected here instead of being shown, so a font that fails to load reports its
// text in the test's message. The using declaration keeps the other ShowFatalError overloads
// visible, which the override alone would hide.
class DemoApp : public Zest::ZestAppBase {
public:
    using ZestAppBase::ShowFatalError;
    void ShowFatalError(const std::string& text) override { mErrors.push_back(text); }
    std::vector<std::string> mErrors;
};

// Reads the whole file through the reader, which must take every byte.
template <typename Read>
void read_whole(const sfs::path& file, Read read)
{
    velko::io::IFStream in(file.string());
    read(in);
    // After the reader returns, the read position must equal the file's size, so both a reader
    // that stops early and a file with extra trailing bytes fail.
    EXPECT_EQ(in.tell(), static_cast<std::int64_t>(sfs::file_size(file))) << file << ": bytes left unread";
}

// Runs of the generators in folders of their own, with a sound manager to read sounds back.
class DemoGeneratorRuns : public sound_test::SoundTest {
protected:
    // Each file by its kind through the game's reader.
    void ReadBack(const sfs::path& folder, const std::map<std::string, std::string>& written);
};

TEST_F(DemoGeneratorRuns, TwoRunsWriteTheSameBytesAndTheGameReadsEveryFile)
{
    // Each run gets its own folder, so neither run can see the other's output.
    const sfs::path runs[] = {root() / "work" / "first", root() / "work" / "second"};
    for (const sfs::path& run : runs)
        generator_runs::link_demo_text(run);

    // Side by side, as two builds would.
    const auto both = [&](const std::vector<std::string>& arguments) {
        // Both children are started before either is waited on, so the two runs overlap in time.
        // Each must exit with 0, and its standard error is shown if it does not.
        pid_t children[2];
        for (int i = 0; i < 2; ++i) {
            std::vector<std::string> with_folder = arguments;
            with_folder.push_back(runs[i].string());
            // Output and error go to "first.out", "first.err" and so on beside the run folder, not
            // inside it, so written_files never counts them.
            children[i] = generator_runs::start_program(with_folder, runs[i].string() + ".out",
                                                        runs[i].string() + ".err");
        }
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(test_support::wait_for_child(children[i]), 0)
                << arguments.front() << ": " << read_bytes(runs[i].string() + ".err");
    };
    // both returns only after both children have exited, so the sound generator starts only after
    // the demo generator has finished in both folders.
    both({SEEKSCAPE_DEMO_GENERATOR, SEEKSCAPE_GENERATOR_INPUT});
    both({SEEKSCAPE_SOUND_GENERATOR, "demo", SEEKSCAPE_DEMO_SOUND_LIST});
    // Stops when any run failed; comparing the folders of a failed run would only add one failure
    // per missing file.
    ASSERT_FALSE(HasFailure());

    const std::map<std::string, std::string> first = written_files(runs[0]);
    const std::map<std::string, std::string> second = written_files(runs[1]);
    // A floor on the number of files written, so that two nearly empty runs cannot pass by
    // matching each other.
    ASSERT_GT(first.size(), 400u);
    for (const auto& [name, bytes] : first) {
        const auto other = second.find(name);
        if (other == second.end()) {
            ADD_FAILURE() << name << " is written by one run only";
            continue;
        }
        // Comparing with == inside EXPECT_TRUE keeps the failure message to the file's name
        // instead of printing both files' bytes.
        EXPECT_TRUE(bytes == other->second) << name << " differs between the runs";
        // A time chunk would differ between runs a second apart.
        if (name.ends_with(".png")) {
            const std::vector<std::string> chunks = png_chunks(bytes);
            EXPECT_FALSE(chunks.empty()) << name << " is not a PNG file";
            // A PNG file holding a tIME chunk fails even when both runs wrote the same bytes.
            EXPECT_EQ(std::count(chunks.begin(), chunks.end(), "tIME"), 0) << name;
        }
    }
    // The loop above catches files only the first run wrote; this one catches files only the
    // second run wrote.
    for (const auto& [name, bytes] : second)
        EXPECT_TRUE(first.count(name)) << name << " is written by one run only";

    // Only the first run's files are read back; the comparison above has already required the
    // second run's to be identical.
    ReadBack(runs[0], first);
}

TEST_F(DemoGeneratorRuns, ALevelWhoseTaskTheGameRefusesFailsTheBuildNamingIt)
{
    // The parlour listing two more titles than its by-title task draws: places that could hold them
    // all do not help, the game's marking check refuses such a list.
    const sfs::path run = root() / "work" / "run";
    generator_runs::link_demo_text(run);
    const sfs::path level = run / "data/logic/levels/parlour.xml";
    std::string description = read_bytes(level);
    // The two titles are inserted right after this entry, which takes the level from the 6 titles
    // its task draws to the 8 the error must name.
    const std::string last_title = "<obj title_key=\"obj/book\"/>";
    const std::size_t at = description.find(last_title);
    ASSERT_NE(at, std::string::npos);
    description.insert(at + last_title.size(), "<obj title_key=\"obj/hat\"/><obj title_key=\"obj/glasses\"/>");
    // The level file is a link into demo/, so the link is removed before writing. Otherwise the
    // write would follow the link and change the shared demo text that other runs use.
    sfs::remove(level);
    write_file(level.string(), description);

    const int status = test_support::wait_for_child(generator_runs::start_program(
        {SEEKSCAPE_DEMO_GENERATOR, SEEKSCAPE_GENERATOR_INPUT, run.string()}, run.string() + ".out",
        run.string() + ".err"));
    // The generator must exit with status 1, and its error output must name the places file, the
    // task and both counts.
    EXPECT_EQ(status, 1);
    const std::string errors = read_bytes(run.string() + ".err");
    for (const char* part : {"parlour.places.txt", "by_title", "lists 8 titles for a task of 6"})
        EXPECT_NE(errors.find(part), std::string::npos) << part << " in " << errors;
    // A level that fails its check leaves no .dat file behind.
    EXPECT_FALSE(sfs::exists(run / "data/logic/levels/parlour.dat"));
}

TEST_F(DemoGeneratorRuns, APlaceWhoseOwnerOrHiddenStateTheLevelLacksFailsTheBuildNamingItsLine)
{
    // The key's place in the parlour (in the cabinet, hidden while it is shut), rewritten.
    const std::string places = read_bytes(SEEKSCAPE_GENERATOR_INPUT "/levels/parlour.places.txt");
    const std::string key_line = "29  0 0  630 270 31,32 -  key  scale=0.6 owner=cabinet hidden=0";
    const std::size_t at = places.find(key_line);
    ASSERT_NE(at, std::string::npos);
    const std::string line_number = std::to_string(std::count(places.begin(), places.begin() + at, '\n') + 1);
    struct Case {
        std::string line;
        std::string error;
    };
    const Case cases[] = {
        {"29  0 0  630 270 31,32 -  key  owner=wardrobe hidden=0",
         "the owner \"wardrobe\" is no dynamic object of the level with states"},
        {"29  0 0  630 270 31,32 -  key  owner=cabinet hidden=2",
         "hidden state 2 is not one of the place's 2 states (0-1)"},
        {"29  0 0  630 270 31,32 -  key  owner=cabinet hidden=0,0", "hidden state 0 is listed twice"},
        {"29  0 0  630 270 31 -  key  owner=cabinet hidden=0",
         "expected one level per state of the owner \"cabinet\" (2), found 1"},
        {"29  0 0  630 270 31 -  key  hidden=1", "hidden window 1 is not one of the place's 1 windows (0-0)"},
        {"29  0 0  630 270 31,32 -  key  owner=cabinet hidden=one", "hidden is not a whole number: \"one\""},
    };
    int run_number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const sfs::path run = root() / "work" / ("run" + std::to_string(run_number));
        // run and input share one number per case, taken before the increment, so each case gets a
        // fresh pair of folders: run0 with input0, run1 with input1, and so on.
        const sfs::path input = root() / "work" / ("input" + std::to_string(run_number++));
        generator_runs::link_demo_text(run);
        // This time the places file is edited in a copy of the generator input, which is passed as
        // the input folder below, and the demo links stay untouched.
        sfs::copy(SEEKSCAPE_GENERATOR_INPUT, input, sfs::copy_options::recursive);
        std::string edited = places;
        // Only the key line is replaced, and every replacement is a single line, so the line
        // number computed above stays right for every case.
        edited.replace(at, key_line.size(), c.line);
        sfs::remove(input / "levels/parlour.places.txt");
        write_file((input / "levels/parlour.places.txt").string(), edited);

        const int status = test_support::wait_for_child(generator_runs::start_program(
            {SEEKSCAPE_DEMO_GENERATOR, input.string(), run.string()}, run.string() + ".out", run.string() + ".err"));
        EXPECT_EQ(status, 1);
        const std::string errors = read_bytes(run.string() + ".err");
        // The error must name the file and the line as "parlour.places.txt:<line>: " followed by
        // the case's message.
        EXPECT_NE(errors.find("parlour.places.txt:" + line_number + ": " + c.error), std::string::npos) << errors;
        EXPECT_FALSE(sfs::exists(run / "data/logic/levels/parlour.dat"));
    }
}

void DemoGeneratorRuns::ReadBack(const sfs::path& folder, const std::map<std::string, std::string>& written)
{
    DemoApp app;
    std::map<std::string, int> kinds;
    // Each written file is routed to a reader by its extension, its name or its parent folder, and
    // the count for that kind is raised.
    for (const auto& entry : written) {
        const sfs::path file = folder / entry.first;
        SCOPED_TRACE(file.string());
        const std::string name = file.filename().string();
        const std::string extension = file.extension().string();
        // The name of the file's own parent folder, used to tell font descriptions and level
        // markings apart from other .txt and .dat files.
        const std::string folder = file.parent_path().filename().string();
        if (extension == ".png" || extension == ".jpg" || extension == ".gif" || extension == ".tga") {
            const std::unique_ptr<Zest::ImageLib::Image> picture(Zest::ImageLib::LoadImageFile(file.string(), false));
            ASSERT_NE(picture, nullptr);
            EXPECT_GT(picture->GetWidth(), 0);
            EXPECT_GT(picture->GetHeight(), 0);
            ++kinds["picture"];
        } else if (name.ends_with("_anim.dat")) {
            velko::fenwix::AnimationOptimizedData frames;
            ASSERT_TRUE(frames.load(file.string()));
            EXPECT_GT(frames.frame_count(), 0);
            EXPECT_GT(frames.frame_size().width, 0);
            EXPECT_GT(frames.frame_size().height, 0);
            ++kinds["frame table"];
        } else if (name.starts_with("brush_data")) {
            velko::game::gui::BrushEffect stroke;
            EXPECT_TRUE(stroke.load(file.string()));
            ++kinds["brush stroke"];
        } else if (extension == ".txt" && folder == "fonts") {
            // A description names its layers' pictures; a glyph strip's widths go with the picture
            // of its name.
            std::unique_ptr<Zest::ImageFont> font;
            Zest::MemoryImage strip(&app);
            // The file's own text decides the reader. A text containing "CreateLayer" is built
            // against the app. Any other font text is a glyph strip whose picture has the same
            // stem with .png, so fonts/x.txt needs fonts/x.png.
            if (read_bytes(file).find("CreateLayer") != std::string::npos) {
                font = std::make_unique<Zest::ImageFont>(&app, file.string());
            } else {
                sfs::path picture_file = file;
                const std::unique_ptr<Zest::ImageLib::Image> picture(
                    Zest::ImageLib::LoadImageFile(picture_file.replace_extension(".png").string(), false));
                ASSERT_NE(picture, nullptr) << "the glyph strip " << picture_file;
                strip.SetBits(picture->GetBits(), picture->GetWidth(), picture->GetHeight());
                font = std::make_unique<Zest::ImageFont>(&strip, file.string());
            }
            // Shows the first collected fatal error, if any, as the reason the font is not
            // initialized.
            EXPECT_TRUE(font->mFontData->mInitialized) << (app.mErrors.empty() ? "" : app.mErrors.front());
            EXPECT_GT(font->GetHeight(), 0);
            ++kinds["font"];
        } else if (extension == ".dat" && folder == "levels") {
            velko::game::logic::LevelMarking marking;
            // Marking files go through read_whole, so a marking with bytes left over fails.
            read_whole(file, [&](velko::io::IStream& in) { marking.read_marking(in); });
            EXPECT_FALSE(marking.places().empty());
            for (const velko::game::logic::Place& place : marking.places())
                EXPECT_FALSE(place.positions().empty()) << "place " << place.id();
            ++kinds["marking"];
        } else if (name == "obstacles.dat") {
            std::vector<velko::walk::WallSegment> walls;
            read_whole(file, [&](velko::io::IStream& in) { velko::walk::read_obstacles_file(in, walls); });
            EXPECT_FALSE(walls.empty());
            ++kinds["walls"];
        } else if (name == "enemies.dat") {
            velko::walk::EnemyPaths paths;
            read_whole(file, [&](velko::io::IStream& in) { velko::walk::read_enemies_file(in, paths); });
            EXPECT_FALSE(paths.empty());
            for (const auto& path : paths)
                EXPECT_TRUE(path && !path->points.empty());
            ++kinds["patrols"];
        } else if (extension == ".ogg" || extension == ".wav") {
            // Every sound is loaded into slot 0 of the fixture's manager and checked before the
            // next file is read.
            EXPECT_TRUE(extension == ".ogg" ? mManager->ReadOggFile(0, file.string())
                                            : mManager->ReadWavFile(0, file.string()));
            ASSERT_NE(mManager->GetSoundBuffer(0), nullptr);
            EXPECT_GT(mManager->GetSoundBuffer(0)->frames(), 0u);
            ++kinds["sound"];
        } else if (extension == ".mod") {
            const std::string bytes = read_bytes(file);
            std::string problem;
            // decode_music reads the module from a copy of the file's bytes and fills problem when
            // it returns nothing.
            const auto song = platform::decode_music({bytes.begin(), bytes.end()}, platform::MusicType::module, problem);
            ASSERT_NE(song, nullptr) << problem;
            EXPECT_GT(song->frames(), 0u);
            ++kinds["module"];
        } else {
            // A file no branch recognises fails the test, so a new kind of output must be given a
            // reader here.
            ADD_FAILURE() << "no reader of the game's is known for this file";
        }
    }
    // gtest builds the message only when the check fails, so front() is called only when mErrors
    // is not empty.
    EXPECT_TRUE(app.mErrors.empty()) << app.mErrors.front();
    // Every kind is met, so that a folder moved away cannot leave its files unread.
    for (const char* kind :
         {"picture", "frame table", "brush stroke", "font", "marking", "walls", "patrols", "sound", "module"})
        EXPECT_GT(kinds[kind], 0) << kind;
}

} } // namespace
