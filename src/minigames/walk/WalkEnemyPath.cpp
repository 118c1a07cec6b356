/*
 * Writes and reads enemy paths through the program's object streams, and removes points from them.
 * The factory registers the class by name, so paths read back as shared references can be created
 * and copied. A path record holds a version byte, the point count, then for each point a byte, its
 * position and its turns as float pairs, and finally the circular flag. A file puts its own
 * version byte before the list of paths.
 */
#include "minigames/walk/WalkEnemyPath.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "base/Encoding.h"
#include "base/Error.h"
#include "base/Factory.h"
#include "base/SharedRefs.h"

namespace velko::walk {

namespace {

Factory<WalkEnemyPath, factory_creates | factory_copies> s_factory("class velko::walk::WalkEnemyPath");

// read() refuses records below this version.
constexpr std::uint8_t record_version = 2;
constexpr std::uint8_t file_version = 0;
// The least a point takes in the stream: its version byte, position and rotation count.
constexpr std::uint64_t least_point_bytes = 1 + 4 + 4 + 4;
// A shared reference already read: the object's key and its counter block's.
constexpr std::uint64_t least_reference_bytes = 4 + 4;

std::pair<float, float> rotation_pair(const Rotation& rotation)
{
    // Turns are stored as (dangle, dtime) pairs; make_rotation rebuilds them in the same order.
    return {rotation.dangle, rotation.dtime};
}

Rotation make_rotation(float dangle, float dtime)
{
    return Rotation{dangle, dtime};
}

} // namespace

void WalkEnemyPath::write(io::OStream& out) const
{
    out.write(record_version);
    // The count goes first. If the stream refuses it, nothing more of the record is written.
    if (!out.write_count(points.size()))
        return;
    for (const PathPoint& point : points) {
        // Writing stops at the first point after the stream has failed.
        if (!out.usable())
            return;
        out.write(std::uint8_t{0});
        out.write(point.position.x);
        out.write(point.position.y);
        io::write_pair_vector(out, point.rotations, rotation_pair);
    }
    out.write(circular);
}

void WalkEnemyPath::read(io::IStream& in)
{
    std::uint8_t version = 0;
    if (!in.read(version))
        return;
    // The path is cleared only after a version byte was read, so a stream already at its end
    // leaves the path as it was.
    points.clear();
    circular = false;
    if (version < record_version) {
        static const std::string old_version = utf8_to_cp1251("Не загрузился WalkEnemyPath из-за старой версии");
        expect_failed(old_version.c_str());
        return;
    }

    std::uint32_t count = 0;
    // Example: 1000 points need at least 13000 bytes. With fewer bytes remaining, the read fails
    // before anything is reserved.
    if (!in.read_count(count, true) || !in.check_remaining(std::uint64_t{count} * least_point_bytes))
        return;
    // The reservation is capped at 65536 points, so a large count passing the check cannot reserve
    // much memory up front.
    points.reserve(std::min<std::uint32_t>(count, 1u << 16));
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t point_version = 0;
        PathPoint point;
        in.read(point_version);
        in.read(point.position.x);
        in.read(point.position.y);
        // A failed turn list stops the read. The points before it stay, and this point is not
        // added.
        if (!io::read_pair_vector<float, float>(in, point.rotations, make_rotation))
            return;
        points.push_back(std::move(point));
    }
    in.read(circular);
}

void WalkEnemyPath::remove_point(std::size_t index)
{
    if (index >= points.size()) {
        expect_failed("index < points.size()");
        return;
    }
    // Later points shift down one place, so any held index above this one now refers to the next
    // point.
    points.erase(points.begin() + static_cast<std::ptrdiff_t>(index));
}

void write_enemy_paths(io::OStream& out, const EnemyPaths& paths)
{
    if (!out.write_count(paths.size()))
        return;
    for (const auto& path : paths) {
        if (!out.usable())
            return;
        out << path;
    }
}

void read_enemy_paths(io::IStream& in, EnemyPaths& paths)
{
    paths.clear();
    std::uint32_t count = 0;
    // Each path takes at least 8 bytes as a reference, which bounds the count the same way as for
    // points.
    if (!in.read_count(count, true) || !in.check_remaining(std::uint64_t{count} * least_reference_bytes))
        return;
    paths.reserve(std::min<std::uint32_t>(count, 1u << 16));
    for (std::uint32_t i = 0; i < count; ++i) {
        std::shared_ptr<WalkEnemyPath> path;
        in >> path;
        // A failed stream ends the list, keeping the paths read so far. Null references are
        // skipped.
        if (!in.usable())
            return;
        if (path)
            paths.push_back(std::move(path));
    }
}

void write_enemies_file(io::OStream& out, const EnemyPaths& paths)
{
    out.write(file_version);
    write_enemy_paths(out, paths);
}

void read_enemies_file(io::IStream& in, EnemyPaths& paths)
{
    std::uint8_t version = 0;
    in.read(version);
    read_enemy_paths(in, paths);
}

} // namespace velko::walk
