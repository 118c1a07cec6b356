// The jigsaw's zones and settings. Two bytes give the length of a zone's object stream (little-endian),
// read from memory as a shared zone: what reads is written, read and written again (the same bytes),
// and a weighted draw is made from it. The rest is the mini-game settings file, whose node
// "mini_games/puzzle_demo" is read through the checked reader: its errors are the reader's, and
// what reads scatters pieces around a picture of the demo's size as the game does, each landing
// between the strips' edges.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MiniGameTargets.h"
#include "base/FileBuf.h"
#include "base/ObjectStream.h"
#include "base/SharedRefs.h"
#include "base/Stream.h"
#include "minigames/MiniGameSettingsReader.h"
#include "minigames/puzzle/PuzzleSettings.h"
#include "minigames/puzzle/Zone.h"

namespace {

namespace io = velko::io;
namespace puzzle = velko::puzzle;

std::shared_ptr<puzzle::Zone> read_zone(std::string_view bytes)
{
    velko::MemBuf buffer;
    buffer.sputn(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    io::IStream in(&buffer);
    std::shared_ptr<puzzle::Zone> zone;
    in >> zone;
    return zone;
}

std::string written(const std::shared_ptr<puzzle::Zone>& zone)
{
    velko::MemBuf buffer;
    {
        io::OStream out(&buffer);
        out << zone;
    }
    return std::string(buffer.data(), buffer.size());
}

void draw_from(const puzzle::Zone& zone)
{
    (void)zone.random_point();
    (void)zone.contains(zone.center().x, zone.center().y);
    if (const auto* compound = dynamic_cast<const puzzle::ZoneCompound*>(&zone)) {
        const std::shared_ptr<puzzle::Zone> child = compound->random_child();
        bool held = child == nullptr;
        for (const auto& part : compound->children())
            held = held || part == child;
        fuzz::check(held, "a zone drawn is none of the compound's parts");
    }
}

bool read_zones(std::string_view bytes)
{
    return fuzz::attempt([&] {
        const std::shared_ptr<puzzle::Zone> zone = read_zone(bytes);
        const std::string first = written(zone);
        fuzz::check(written(read_zone(first)) == first, "a zone written reads back otherwise");
        if (zone)
            draw_from(*zone);
    });
}

bool read_settings(std::string_view file)
{
    velko::XmlTree tree;
    std::string path;
    fuzz::check(fuzz::load_settings(tree, file, path), "an existing settings file did not open");
    return fuzz::attempt([&] {
        const velko::MiniGameSettingsReader reader(tree, path, "mini_games/puzzle_demo");
        const puzzle::PuzzleSettings settings(reader, nullptr, nullptr);
        fuzz::check(settings.shadow_alpha <= 255, "a puzzle shadow's alpha above a byte");
        // The demo's picture is 480 x 360; pieces smaller and larger than the strips.
        const puzzle::ZoneCompound zones = puzzle::strips_around(
            static_cast<float>(settings.image_pos.x), static_cast<float>(settings.image_pos.y), 480.0f, 360.0f,
            static_cast<float>(settings.screen_size.x), static_cast<float>(settings.screen_size.y));
        // Every point lies between the strips' edges.
        double low_x = 0.0, high_x = 0.0, low_y = 0.0, high_y = 0.0;
        for (const auto& part : zones.children()) {
            const auto& box = static_cast<const puzzle::ZoneBox&>(*part);
            low_x = std::min({low_x, double{box.left()}, double{box.right()}});
            high_x = std::max({high_x, double{box.left()}, double{box.right()}});
            low_y = std::min({low_y, double{box.top()}, double{box.bottom()}});
            high_y = std::max({high_y, double{box.top()}, double{box.bottom()}});
        }
        for (const float side : {40.0f, 300.0f, 2000.0f}) {
            const auto at = puzzle::scatter_position(zones, side, side * 0.75f);
            fuzz::check(at.x >= low_x - 1.0 && at.x <= high_x && at.y >= low_y - 1.0 && at.y <= high_y,
                        "a puzzle piece scattered off the strips around the picture");
        }
    });
}

fuzz::Outcome read_puzzle(fuzz::Input input)
{
    if (input.size < 2)
        return fuzz::Outcome::refused;
    const std::size_t length = std::min<std::size_t>(input.data[0] | input.data[1] << 8, input.size - 2);
    const bool zones = read_zones(input.view().substr(2, length));
    const bool settings = read_settings(input.view().substr(2 + length));
    return zones || settings ? fuzz::Outcome::read : fuzz::Outcome::refused;
}

// The scatter zones of the demo's puzzle as the game makes them, with a box shared twice.
std::string demo_zones()
{
    puzzle::ZoneCompound strips = puzzle::strips_around(272.0f, 204.0f, 480.0f, 360.0f, 1024.0f, 768.0f);
    auto compound = std::make_shared<puzzle::ZoneCompound>();
    for (const auto& strip : strips.children())
        compound->add(strip);
    compound->add(strips.children().front());
    return written(compound);
}

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources& from)
{
    const std::string demo = fuzz::file_seed("mini_games.xml", from.demo + fuzz::mini_games_file).bytes;
    const std::string zones = demo_zones();
    std::string input;
    input += static_cast<char>(zones.size() & 0xFF);
    input += static_cast<char>(zones.size() >> 8);
    input += zones + fuzz::settings_file(fuzz::element_of(demo, "puzzle_demo"));
    return {{"puzzle.dat", input}};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_puzzle)
SEEKSCAPE_FUZZ_SEEDS(seeds)
