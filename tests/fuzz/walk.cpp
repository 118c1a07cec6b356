// The walking game's data files, read as the game and its editor read them: the first byte picks
// "obstacles.dat" (even) or "enemies.dat" (odd), the rest is the file, stream header first. What
// reads is written again through the game's writer and read back: the two files must be the same
// bytes. The walls read then stand in a step of a figure, as the game resolves one against them.
#include <memory>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "base/Stream.h"
#include "minigames/walk/Collisions.h"
#include "minigames/walk/Paths.h"
#include "minigames/walk/WalkEnemyPath.h"

namespace {

namespace walk = velko::walk;
namespace io = velko::io;

// The figures' half diagonals in the demo are about this.
constexpr float figure_radius = 12.0f;

template <class Value, class Reader>
Value read_from(const std::string& path, Reader reader)
{
    io::IFStream in(path);
    Value value;
    reader(in, value);
    return value;
}

template <class Value, class Writer>
std::string written(const Value& value, Writer writer)
{
    io::OMemFileStream out;
    writer(out, value);
    return std::string(out.bytes());
}

// Reads the file, writes what was read, reads that and writes it again: the same bytes.
template <class Value, class Reader, class Writer>
Value read_and_round_trip(const std::string& name, std::string_view bytes, Reader reader, Writer writer)
{
    const Value value = read_from<Value>(fuzz::write_file(name, bytes), reader);
    const std::string first = written(value, writer);
    const Value again = read_from<Value>(fuzz::write_file("again_" + name, first), reader);
    fuzz::check(written(again, writer) == first, "a walk file written reads back otherwise");
    return value;
}

fuzz::Outcome read_walk_file(fuzz::Input input)
{
    if (input.size < 1)
        return fuzz::Outcome::refused;
    const std::string_view file = input.view().substr(1);
    if ((input.data[0] & 1) == 0) {
        const auto walls = read_and_round_trip<std::vector<walk::WallSegment>>(
            "obstacles.dat", file, walk::read_obstacles_file, walk::write_obstacles_file);
        walk::Collisions collisions;
        for (const walk::WallSegment& wall : walls)
            collisions.add_segment(wall);
        collisions.build_obstacles(figure_radius);
        // From the demo's start towards its finish, and back along a wall when there is one.
        (void)collisions.resolve(walk::PathSegment({80.0f, 680.0f}, {100.0f, 90.0f}), figure_radius);
        if (!walls.empty()) {
            (void)collisions.intersects(walls.front());
            (void)collisions.resolve(walk::PathSegment(walls.front().b, walls.front().a), figure_radius);
        }
    } else {
        const auto paths = read_and_round_trip<walk::EnemyPaths>("enemies.dat", file, walk::read_enemies_file,
                                                                 walk::write_enemies_file);
        for (const auto& path : paths)
            fuzz::check(path != nullptr, "the paths read hold a null path");
    }
    return fuzz::Outcome::read;
}

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources& from)
{
    const std::string folder = from.demo + "data/gui/minigames/walk_demo/";
    fuzz::Seed obstacles = fuzz::file_seed("obstacles.dat", folder + "obstacles.dat");
    fuzz::Seed enemies = fuzz::file_seed("enemies.dat", folder + "enemies.dat");
    obstacles.bytes.insert(0, 1, '\0');
    enemies.bytes.insert(0, 1, '\1');
    return {obstacles, enemies};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_walk_file)
SEEKSCAPE_FUZZ_SEEDS(seeds)
