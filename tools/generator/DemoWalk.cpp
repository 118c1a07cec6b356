// The walking game of the demo: its garden's walls and guards' patrols, read from
// input/minigames/walk_demo.layout.txt and written by the game's own writers as
// data/gui/minigames/walk_demo/obstacles.dat and enemies.dat; the garden drawn along the same walls
// (background.png, with the finish of the game's node in mini_games.xml), and the hero's, the
// guards' and the vision sector's pictures.
#include "DemoGenerator.h"
#include "DemoInputText.h"
#include "DemoFiles.h"
#include "DemoCaption.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Stream.h"
#include "base/XmlTree.h"
#include "minigames/walk/Collisions.h"
#include "minigames/walk/WalkEnemyPath.h"
#include "minigames/walk/WalkSettings.h"

namespace seekscape::demo {

namespace {

namespace fs = std::filesystem;
namespace walk = velko::walk;

// "<a>;<b>".
std::pair<float, float> parse_pair(const fs::path& file, int line, const std::string& text)
{
    // Splits at the first semicolon only, and each side goes through parse_number, so "120;48"
    // gives (120, 48), and a text with no semicolon stops the run at this line.
    const std::size_t semicolon = text.find(';');
    if (semicolon == std::string::npos)
        fail_at(file, line, "\"" + text + "\" is not a pair \"a;b\"");
    return {parse_number(file, line, text.substr(0, semicolon)), parse_number(file, line, text.substr(semicolon + 1))};
}

// The walls and the guards' paths in the order the file lists them, in the types the game's own
// writers take.
struct Layout {
    std::vector<walk::WallSegment> walls;
    walk::EnemyPaths paths;
};

Layout read_layout(const fs::path& file)
{
    std::ifstream in(file);
    if (!in)
        throw std::runtime_error(file.string() + ": cannot be read");
    Layout layout;
    std::string text;
    // Counting starts at 1 and blank or comment lines still count, so every failure names the line
    // as an editor shows it.
    for (int number = 1; std::getline(in, text); ++number) {
        std::istringstream fields(text);
        std::vector<std::string> tokens;
        for (std::string token; fields >> token;)
            tokens.push_back(token);
        // The stream only yields non-empty tokens, so tokens[0][0] exists. A line whose first
        // token starts with '#' is skipped whole.
        if (tokens.empty() || tokens[0][0] == '#')
            continue;
        const std::string& kind = tokens[0];
        if (kind == "wall") {
            if (tokens.size() != 3)
                fail_at(file, number, "a wall is \"wall <x0>;<y0> <x1>;<y1>\"");
            const auto [x0, y0] = parse_pair(file, number, tokens[1]);
            const auto [x1, y1] = parse_pair(file, number, tokens[2]);
            // A wall with both ends equal is refused, because distance_to in the garden drawing
            // divides by the wall's squared length, which would then be zero.
            if (x0 == x1 && y0 == y1)
                fail_at(file, number, "a wall needs two different ends");
            layout.walls.push_back({{x0, y0}, {x1, y1}});
        } else if (kind == "path") {
            if (tokens.size() != 2 || (tokens[1] != "round" && tokens[1] != "open"))
                fail_at(file, number, "a path is \"path round\" or \"path open\"");
            // A path line opens a new path. Every later point line adds to the latest one, until
            // the next path line.
            layout.paths.push_back(std::make_shared<walk::WalkEnemyPath>());
            layout.paths.back()->circular = tokens[1] == "round";
        } else if (kind == "point") {
            if (layout.paths.empty())
                fail_at(file, number, "a point before any path");
            if (tokens.size() < 2)
                fail_at(file, number, "a point is \"point <x>;<y> [<dangle>;<dtime> ...]\"");
            const auto [x, y] = parse_pair(file, number, tokens[1]);
            walk::PathPoint point({x, y});
            // Each token after the position is one turn at that point, as "<dangle>;<dtime>". The
            // test is written as !(dtime > 0) so that zero, negative numbers and a value that is
            // not a number all fail.
            for (std::size_t i = 2; i < tokens.size(); ++i) {
                const auto [dangle, dtime] = parse_pair(file, number, tokens[i]);
                if (!(dtime > 0.0f))
                    fail_at(file, number, "a turn takes a time above 0");
                point.rotations.push_back({dangle, dtime});
            }
            layout.paths.back()->points.push_back(std::move(point));
        } else {
            fail_at(file, number, "\"" + kind + "\" is neither a wall, a path nor a point");
        }
    }
    // Checked only once the whole file is read, since a path's points follow it. A path line with
    // none before the next path line, or at the end of the file, fails here.
    for (const auto& path : layout.paths) {
        if (path->points.empty())
            throw std::runtime_error(file.string() + ": a path without points");
    }
    return layout;
}

} // namespace

void generate_walk_demo(const std::filesystem::path& input, const std::filesystem::path& demo)
{
    const Layout layout = read_layout(input / "minigames" / "walk_demo.layout.txt");
    const fs::path folder = demo / "data" / "gui" / "minigames" / "walk_demo";
    make_folder(folder);

    // Each file is built in memory by the game's own writer and then written out in one piece.
    velko::io::OMemFileStream obstacles;
    walk::write_obstacles_file(obstacles, layout.walls);
    write_bytes(folder / "obstacles.dat", obstacles.bytes());
    velko::io::OMemFileStream enemies;
    walk::write_enemies_file(enemies, layout.paths);
    write_bytes(folder / "enemies.dat", enemies.bytes());

    // The finish as the game reads it, paved in the garden.
    const fs::path settings_file = demo / "data" / "logic" / "levels" / "mini_games.xml";
    velko::XmlTree tree;
    if (!tree.load(settings_file.string().c_str()))
        throw std::runtime_error(settings_file.string() + ": cannot be read");
    // The settings are read from the same mini_games.xml node the game uses, so the paved circle
    // lies where the game tests for the finish.
    const walk::WalkSettings settings(tree, settings_file.string(), "mini_games/walk_demo", {});
    const GardenSpot finish{settings.finish_position().x, settings.finish_position().y, settings.finish_radius()};

    // The hedges come from the same walls written to obstacles.dat, so the drawn garden matches
    // the walls the game collides with.
    std::vector<GardenHedge> hedges;
    for (const walk::WallSegment& wall : layout.walls)
        hedges.push_back({wall.a.x, wall.a.y, wall.b.x, wall.b.y});
    write_walk_garden(folder / "background.png", hedges, finish);
    // The game itself tells nothing: the line along the bottom says how to play.
    caption_picture(folder / "background.png",
                    "Hold the button: the hedgehog walks to the pointer. Lead it to the stone circle.", 512, 738, 16);
    // Written last, into the same folder as the game's files.
    write_walk_figures(folder);
}

} // namespace seekscape::demo
