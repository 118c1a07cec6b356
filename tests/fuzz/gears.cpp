// The gears game's settings, loaded from the mini-game settings file as the game loads them (its node
// "mini_games/gears_demo"), with its points and ends, which the points editor writes as a fragment of
// the node. What reads has its ends on a point and a kind, and its kinds' radii are numbers. The
// points file written from it, pasted into a node of as many kinds, reads back: written again it is
// the same text, and the ends are the same. Then the game is built from what was read (its gears,
// their shadows drawn for want of pictures, the axis pictures in the demo's folder), a loose gear is picked
// up and carried a few steps, and the board is drawn, all under a headless application, which the
// pictures load through.
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "MiniGameTargets.h"
#include "base/StringUtils.h"
#include "fenwix/gui/Skin.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/imagelib/ImageLib.h"
#include "minigames/gears/Gear.h"
#include "minigames/gears/Gears.h"
#include "minigames/gears/GearsSettings.h"

namespace {

namespace gears = velko::gears;

const char* const node_path = "mini_games/gears_demo";
// The demo's folder of the game's pictures, where the target writes the axis pictures.
const char* const images_dir = "data/gui/minigames/gears";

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

// A one-colour picture below the program's folder.
void write_picture(const std::string& name)
{
    Zest::ImageLib::Image picture;
    if (!picture.Create(9, 9))
        return;
    for (int i = 0; i < 9 * 9; ++i)
        picture.GetBits()[i] = 0xff404040u;
    (void)Zest::ImageLib::WritePNGImage(fuzz::write_program_file(name, ""), &picture);
}

// The resources skin of no values, for the game's pictures; gone with the value.
struct EmptySkin {
    EmptySkin()
    {
        velko::fenwix::set_skin_file(fuzz::write_program_file("skin.xml", "<root/>").c_str());
        velko::fenwix::set_resources_file("");
        velko::fenwix::create_skin(nullptr);
    }
    ~EmptySkin() { velko::fenwix::destroy_skin(); }
    EmptySkin(const EmptySkin&) = delete;
    EmptySkin& operator=(const EmptySkin&) = delete;
};

// The game built from the settings file, a loose gear carried to the first point, the board drawn.
void play(const std::string& path)
{
    write_picture(std::string(images_dir) + "/axis.png");
    write_picture(std::string(images_dir) + "/axis_busy.png");
    // The application of the game's pictures (no window, no sound), gone with the input's game.
    const Zest::ZestAppBase app;
    const EmptySkin skin;
    velko::math::Point2<std::int32_t> cursor;
    auto settings = std::make_shared<gears::GearsSettings>(path, node_path, [&cursor] { return cursor; }, [] {});
    gears::Gears game;
    game.create(settings);
    const auto at = [](velko::math::Vector2 point) {
        return velko::math::Point2<std::int32_t>{static_cast<std::int32_t>(point.x), static_cast<std::int32_t>(point.y)};
    };
    if (game.gears().size() > 2 && !settings->points().empty()) {
        cursor = at(game.gears().back()->position());
        game.on_select_press();
        cursor = at(settings->points().front());
        for (int step = 0; step < 4; ++step)
            game.update(0.1f);
        game.on_select_release();
    }
    for (int step = 0; step < 4; ++step)
        game.update(0.1f);
    Zest::MemoryImage screen(nullptr);
    screen.Create(64, 64);
    Zest::Graphics g(&screen);
    game.draw(&g);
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

    // The game's pictures are no part of the input: a board that cannot find them stops there.
    if (settings.gears_images_dir() == images_dir)
        play(path);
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
