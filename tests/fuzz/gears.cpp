// The gears game's settings, loaded from the mini-game settings file as the game loads them (its node
// "mini_games/gears_demo"), with its points and ends, which the points editor writes as a fragment of
// the node. What reads has its ends on a point and a kind, and its kinds' radii are numbers. The
// points file written from it, pasted into a node of as many kinds, reads back: written again it is
// the same text, and the ends are the same.
#include <cmath>
#include <string>
#include <vector>

#include "MiniGameTargets.h"
#include "base/StringUtils.h"
#include "minigames/gears/GearsSettings.h"

namespace {

namespace gears = velko::gears;

const char* const node_path = "mini_games/gears_demo";

// Whether the pair of the key holds numbers that an int holds, so that its corner is the file's.
bool whole_pair(const velko::XmlTree& tree, const std::string& key)
{
    const velko::math::Vector2 pair = velko::vector2f_from_str(tree.value_string(key.c_str()));
    return pair.x >= -2147483648.0f && pair.x < 2147483648.0f && pair.y >= -2147483648.0f && pair.y < 2147483648.0f;
}

// A node of the kinds' count around the points file, its other keys such as the game takes.
std::string node_with_points(std::size_t kinds, const std::string& points)
{
    std::string node = "<gears_demo gears_images_dir=\"g\">\n"
                       "<gear_attach distance=\"40\" initial_speed=\"1\" speed_max=\"4\" acceleration=\"6\""
                       " back_acceleration=\"8\"/>\n"
                       "<gear_shadow_shift free=\"1;1\" attached=\"1;1\"/>\n"
                       "<game_field min=\"0;0\" max=\"1;1\"/>\n"
                       "<gears><tooth h=\"1\" l0=\"1\" l1=\"1\" d=\"1\"/>\n";
    for (std::size_t i = 0; i < kinds; ++i)
        node += "<gear" + std::to_string(i) + " image=\"k\" n=\"1\" num=\"0\"/>\n";
    return node + "</gears>\n" + points + "</gears_demo>\n";
}

fuzz::Outcome read_gears(fuzz::Input input)
{
    const std::string path = fuzz::write_file("mini_games.xml", input.view());
    const gears::GearsSettings settings(path, node_path, nullptr, nullptr);

    fuzz::check(settings.start_point() < settings.points().size() &&
                    settings.finish_point() < settings.points().size(),
                "a gears end on no point");
    fuzz::check(settings.start_gear() < settings.kinds().size() && settings.finish_gear() < settings.kinds().size(),
                "a gears end of no kind");
    velko::XmlTree tree;
    fuzz::check(tree.load(path.c_str()), "a settings file read did not load again");
    fuzz::check(whole_pair(tree, std::string(node_path) + "/game_field/@min") &&
                    whole_pair(tree, std::string(node_path) + "/game_field/@max"),
                "a gears field corner past the int range read");
    for (std::size_t kind = 0; kind < settings.kinds().size(); ++kind) {
        fuzz::check(settings.teeth(kind) > 0, "a gear without teeth");
        fuzz::check(!std::isnan(settings.outer_radius(kind)), "a gear's radius is no number");
    }

    const std::string points = gears::points_text(settings, settings.points());
    const std::string again_path = fuzz::write_file(
        "again.xml", fuzz::settings_file(node_with_points(settings.kinds().size(), points)));
    const gears::GearsSettings again(again_path, node_path, nullptr, nullptr);
    fuzz::check(gears::points_text(again, again.points()) == points, "a gears points file reads back otherwise");
    fuzz::check(again.start_point() == settings.start_point() && again.start_gear() == settings.start_gear() &&
                    again.finish_point() == settings.finish_point() &&
                    again.finish_gear() == settings.finish_gear(),
                "the gears ends read back otherwise");
    return fuzz::Outcome::read;
}

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources& from)
{
    const std::string demo = fuzz::file_seed("mini_games.xml", from.demo + fuzz::mini_games_file).bytes;
    const std::string node = fuzz::element_of(demo, "gears_demo");
    // The demo's node with its points and ends as the points editor writes them.
    const std::string demo_path = fuzz::write_file("demo.xml", demo);
    const gears::GearsSettings settings(demo_path, node_path, nullptr, nullptr);
    const std::string edited = node.substr(0, node.find("<points")) +
                               gears::points_text(settings, settings.points()) + "</gears_demo>";
    return {{"gears.xml", fuzz::settings_file(node)}, {"edited.xml", fuzz::settings_file(edited)}};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_gears)
SEEKSCAPE_FUZZ_SEEDS(seeds)
