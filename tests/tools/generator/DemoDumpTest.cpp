// demo_generator --dump: the build's markings written back are their places files and the walking
// game's files its layout, line for line; what the places editor changes in a place is kept, and what
// the text cannot hold is refused, naming the file and the place.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "GeneratorRuns.h"
#include "base/Stream.h"
#include "logic/level/LevelMarking.h"
#include "minigames/walk/Collisions.h"
#include "minigames/walk/WalkEnemyPath.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace sfs = std::filesystem;
namespace logic = velko::game::logic;
using generator_runs::read_bytes;

// Line by line, so that a difference names its line.
void expect_same_lines(const std::vector<std::string>& dumped, const std::vector<std::string>& written)
{
    EXPECT_EQ(dumped.size(), written.size());
    for (std::size_t i = 0; i < std::min(dumped.size(), written.size()); ++i)
        EXPECT_EQ(dumped[i], written[i]) << "line " << i + 1 << " of those that say something";
}

// The lines that say something, each as its words with single spaces; a place's values after its
// fields (the words with "=") sorted, since their order says nothing.
std::vector<std::string> meaningful_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;)
            fields.push_back(word);
        if (fields.empty() || fields.front().front() == '#')
            continue;
        const auto values = std::find_if(fields.begin(), fields.end(),
                                         [](const std::string& word) { return word.find('=') != std::string::npos; });
        std::sort(values, fields.end());
        std::string joined;
        for (const std::string& field : fields)
            joined += (joined.empty() ? "" : " ") + field;
        lines.push_back(joined);
    }
    return lines;
}

class DemoDump : public test_support::TempFolderTest {
protected:
    struct Result {
        int status;
        std::string text;
        std::string errors;
    };

    // Into the target file when one is named, else to the standard output.
    Result Dump(const sfs::path& source, const std::string& target = "")
    {
        const std::string out = work_path("dump.out");
        const std::string err = work_path("dump.err");
        std::vector<std::string> arguments{SEEKSCAPE_DEMO_GENERATOR, "--dump", source.string()};
        if (!target.empty())
            arguments.push_back(target);
        const int status = test_support::wait_for_child(generator_runs::start_program(arguments, out, err));
        return {status, read_bytes(out), read_bytes(err)};
    }

    static sfs::path BuiltMarking(const std::string& level)
    {
        return sfs::path(SEEKSCAPE_DEMO_DIR) / "data/logic/levels" / (level + ".dat");
    }

    static logic::LevelMarking ReadMarking(const sfs::path& file)
    {
        logic::LevelMarking marking;
        velko::io::IFStream in(file.string());
        marking.read_marking(in);
        return marking;
    }

    // The marking as the places editor saves it.
    sfs::path Save(const logic::LevelMarking& marking, const std::string& name)
    {
        velko::io::OMemFileStream out;
        marking.write_marking(out);
        const sfs::path file = work_path(name);
        write_file(file.string(), std::string(out.bytes()));
        return file;
    }
};

TEST_F(DemoDump, EveryBuiltMarkingIsItsPlacesFile)
{
    int levels = 0;
    for (const sfs::directory_entry& entry : sfs::directory_iterator(SEEKSCAPE_GENERATOR_INPUT "/levels")) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(".places.txt"))
            continue;
        const std::string level = name.substr(0, name.size() - std::string(".places.txt").size());
        SCOPED_TRACE(level);
        const Result dumped = Dump(BuiltMarking(level));
        ASSERT_EQ(dumped.status, 0) << dumped.errors;
        expect_same_lines(meaningful_lines(dumped.text), meaningful_lines(read_bytes(entry.path())));
        ++levels;
    }
    EXPECT_GE(levels, 3);
}

TEST_F(DemoDump, TheBuiltWalkFilesAreTheirLayout)
{
    const Result dumped = Dump(sfs::path(SEEKSCAPE_DEMO_DIR) / "data/gui/minigames/walk_demo");
    ASSERT_EQ(dumped.status, 0) << dumped.errors;
    expect_same_lines(meaningful_lines(dumped.text),
                      meaningful_lines(read_bytes(SEEKSCAPE_GENERATOR_INPUT "/minigames/walk_demo.layout.txt")));
}

TEST_F(DemoDump, WhatThePlacesEditorChangesIsKept)
{
    logic::LevelMarking marking = ReadMarking(BuiltMarking("parlour"));
    const auto first = std::find_if(marking.places().begin(), marking.places().end(),
                                    [](const logic::Place& p) { return p.id() == 0; });
    ASSERT_NE(first, marking.places().end());
    // As the editor's panel sets them, with a corner of the frame dragged.
    first->set_light_on(true);
    first->set_flag1(false);
    first->set_flag2(false);
    first->set_index(3);
    logic::Position& position = first->positions().front();
    position.set_presentation_name("cup");
    logic::ObjDrawingParams& shadow = position.draw_params(1);
    shadow.render_values[4] = 0.5f;
    ASSERT_TRUE(shadow.set_scale(1.5f));
    ASSERT_TRUE(shadow.set_angle(0.3f));
    logic::ObjDrawingParams& drawing = position.draw_params(0);
    drawing.corners[2].x += 5.25f;
    drawing.corners[2].y += 3.0f;
    drawing.render_flag_a = drawing.render_flag_b = true;
    // Another put into the chest, hidden while it is shut, its open state at a level of its own.
    const auto inside = std::find_if(marking.places().begin(), marking.places().end(),
                                     [](const logic::Place& p) { return p.id() == 5; });
    ASSERT_NE(inside, marking.places().end());
    inside->follow_dyn_obj("chest", 2);
    inside->positions()[0].set_visible(false);
    inside->positions()[1].set_level(33);

    const sfs::path edited = Save(marking, "edited.dat");
    const Result dumped = Dump(edited);
    ASSERT_EQ(dumped.status, 0) << dumped.errors;
    // Named, the file gets the same text and the standard output none.
    const std::string places_file = work_path("parlour.places.txt");
    write_file(places_file, "# what the game maker wrote before\n");
    const Result into_file = Dump(edited, places_file);
    ASSERT_EQ(into_file.status, 0) << into_file.errors;
    EXPECT_EQ(read_bytes(places_file), dumped.text);
    EXPECT_EQ(into_file.text, "");
    std::string line;
    for (const std::string& candidate : meaningful_lines(dumped.text))
        if (candidate.starts_with("0 "))
            line = candidate;
    // Each written as its value; the tool reads every line back and compares it with the place.
    for (const char* value : {" light_on=1", " flag1=0", " flag2=0", " index=3", " presentation=cup",
                              " shadow_alpha=0.5", " shadow_scale=1.5", " shadow_angle=0.3", " flip=hv",
                              " quad=-36;-36;36;-36;41.25;39;-36;36"})
        EXPECT_NE(line.find(value), std::string::npos) << value << " in " << line;
    const std::vector<std::string> lines = meaningful_lines(dumped.text);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "5 0 0 392 590 11,33 - hidden=0 hue=0.4 offset=0;32 owner=chest "
                                                    "shadow=round.png"),
              lines.end())
        << dumped.text;
}

TEST_F(DemoDump, WhatTheTextCannotHoldIsRefusedByName)
{
    // A place tied to a dynamic object whose open state the editor moved aside: the text gives every
    // state of an owner one point.
    logic::LevelMarking tied = ReadMarking(BuiltMarking("parlour"));
    const auto place = std::find_if(tied.places().begin(), tied.places().end(),
                                    [](const logic::Place& p) { return p.id() == 4; });
    ASSERT_NE(place, tied.places().end());
    place->follow_dyn_obj("chest", 2);
    place->positions()[1].set_level(33);
    place->positions()[1].set_pos({440.0f, 512.0f});
    const sfs::path tied_file = Save(tied, "tied.dat");

    // A marking cut short.
    const std::string whole = read_bytes(BuiltMarking("parlour"));
    const sfs::path cut_file = work_path("cut.dat");
    write_file(cut_file.string(), whole.substr(0, whole.size() / 2));

    // A patrol with a turn of no time.
    const sfs::path walk_folder = work_path("walk");
    sfs::create_directories(walk_folder);
    sfs::copy_file(sfs::path(SEEKSCAPE_DEMO_DIR) / "data/gui/minigames/walk_demo/obstacles.dat",
                   walk_folder / "obstacles.dat");
    velko::walk::EnemyPaths paths{std::make_shared<velko::walk::WalkEnemyPath>()};
    paths[0]->points.emplace_back(velko::math::Vector2{10.0f, 20.0f});
    paths[0]->points[0].rotations.push_back({1.0f, 0.0f});
    velko::io::OMemFileStream enemies;
    velko::walk::write_enemies_file(enemies, paths);
    write_file((walk_folder / "enemies.dat").string(), std::string(enemies.bytes()));

    struct Case {
        sfs::path source;
        std::vector<std::string> named;
    };
    const Case cases[] = {
        {tied_file, {tied_file.string(), "place 4", "\"chest\""}},
        {cut_file, {cut_file.string(), "cannot be read whole"}},
        {walk_folder, {(walk_folder / "enemies.dat").string(), "path 1", "turn of no time"}},
    };
    const std::string kept = work_path("kept.txt");
    const std::string before = "# what the game maker wrote before\n1 0 0 10 10 1 -\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.string());
        const Result dumped = Dump(c.source);
        EXPECT_EQ(dumped.status, 1);
        for (const std::string& part : c.named)
            EXPECT_NE(dumped.errors.find(part), std::string::npos) << part << " in " << dumped.errors;
        EXPECT_EQ(dumped.text, "");
        // A file named to take the text stays as it was.
        write_file(kept, before);
        EXPECT_EQ(Dump(c.source, kept).status, 1);
        EXPECT_EQ(read_bytes(kept), before);
    }
}

} } // namespace
