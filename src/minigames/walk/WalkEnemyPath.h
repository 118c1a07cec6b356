#pragma once
// An enemy's patrol: the points it walks, with the turns it makes on arriving at each, walked round
// (circular) or forth and back. The paths of a game are kept in "enemies.dat": a version byte, then
// the list of shared paths (a path held twice is written once and read back as one).
#include <cstddef>
#include <memory>
#include <vector>

#include "base/ObjectStream.h"
#include "base/StringUtils.h"

namespace velko::walk {

// A timed turn: dangle radians (signed, added to the angle) in dtime seconds (which must be above 0).
struct Rotation {
    float dangle = 0.0f;
    float dtime = 0.0f;

    friend bool operator==(const Rotation&, const Rotation&) = default;
};

struct PathPoint {
    PathPoint() = default;
    explicit PathPoint(const math::Vector2& position) : position(position) {}

    math::Vector2 position;
    std::vector<Rotation> rotations;

    friend bool operator==(const PathPoint&, const PathPoint&) = default;
};

class WalkEnemyPath : public io::Object {
public:
    void write(io::OStream& out) const override;
    // A record older than version 2 is logged and leaves the path empty.
    void read(io::IStream& in) override;

    // Erases the point, moving the later ones down; an index beyond the points is logged.
    void remove_point(std::size_t index);

    std::vector<PathPoint> points;
    bool circular = false;
};

using EnemyPaths = std::vector<std::shared_ptr<WalkEnemyPath>>;

// The paths list: its count, then each path as a shared reference.
void write_enemy_paths(io::OStream& out, const EnemyPaths& paths);
// Clears the list and reads it; each path is appended as soon as it is read whole. Null references
// (a class this program does not know is skipped to one) are left out.
void read_enemy_paths(io::IStream& in, EnemyPaths& paths);

// The whole of "enemies.dat" after the stream's header: the version byte 0 and the list.
void write_enemies_file(io::OStream& out, const EnemyPaths& paths);
// The version byte is read and not checked.
void read_enemies_file(io::IStream& in, EnemyPaths& paths);

} // namespace velko::walk
