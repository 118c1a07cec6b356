/*
 * Holds a walk's walls, reads and writes them to the game's obstacles file, and moves a body among
 * them. Editing calls change the wall list and raise a changed flag; load and a successful save
 * clear it. move turns each wall into obstacles for a body of the image's half-diagonal radius:
 * two offset segments and two end circles. resolve then follows the path to its first hit and
 * slides along that obstacle, with slide chaining across the next ones. When the slide ends free,
 * resolve heads for the target again. File-scope counters bound both recursions.
 */
#include "minigames/walk/Collisions.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/Error.h"
#include "base/File.h"
#include "base/Log.h"
#include "base/SafeSave.h"
#include "base/Stream.h"
#include "framework/display/Image.h"
#include "minigames/walk/Walk.h"
#include "minigames/walk/WalkSettings.h"

namespace velko::walk {

namespace {

// The file is a version byte, a count, then four coordinates of four bytes each per wall, in the
// order a.x, a.y, b.x, b.y.
constexpr std::uint8_t file_version = 0;
constexpr std::uint64_t wall_bytes = 4 * 4;
// Deeper calls return where they start.
constexpr int depth_limit = 20;

// Main thread only, as every step is resolved there.
int g_resolve_depth = 0;
// Read through resolve_depth and slide_depth.
int g_slide_depth = 0;

// One level of a recursion; leaving it, by return or by exception, takes the level back, so that
// no later step finds the counter raised.
class DepthLevel {
public:
    explicit DepthLevel(int& depth) : m_depth(depth)
    {
        if (++m_depth >= 10)
            expect_failed("stack_n < 10");
    }
    // Runs on return and on exception alike, restoring the counter.
    ~DepthLevel() { --m_depth; }
    DepthLevel(const DepthLevel&) = delete;
    DepthLevel& operator=(const DepthLevel&) = delete;

private:
    int& m_depth;
};

} // namespace

int resolve_depth()
{
    return g_resolve_depth;
}

int slide_depth()
{
    return g_slide_depth;
}

void write_obstacles_file(io::OStream& out, const std::vector<WallSegment>& walls)
{
    out.write(file_version);
    // When the count does not write, no walls follow it.
    if (!out.write_count(walls.size()))
        return;
    for (const WallSegment& wall : walls) {
        // Stops at the first failure, leaving a truncated file.
        if (!out.usable())
            return;
        out.write(wall.a.x);
        out.write(wall.a.y);
        out.write(wall.b.x);
        out.write(wall.b.y);
    }
}

void read_obstacles_file(io::IStream& in, std::vector<WallSegment>& walls)
{
    // Cleared first, so a failed read leaves no walls or only those read so far.
    walls.clear();
    std::uint8_t version = 0;
    in.read(version);
    std::uint32_t count = 0;
    // Checks the bytes before reading: a count of 3 needs 48 remaining.
    if (!in.read_count(count, true) || !in.check_remaining(std::uint64_t{count} * wall_bytes))
        return;
    // Capped at 65536, so a large count grows the list as walls arrive.
    walls.reserve(std::min<std::uint32_t>(count, 1u << 16));
    for (std::uint32_t i = 0; i < count; ++i) {
        WallSegment wall;
        in.read(wall.a.x);
        in.read(wall.a.y);
        in.read(wall.b.x);
        // Only the last coordinate's result is checked; the wall is dropped and the walls read so
        // far are kept.
        if (!in.read(wall.b.y))
            return;
        walls.push_back(wall);
    }
}

Walk* Collisions::game() const
{
    if (m_game == nullptr)
        expect_failed("m_game");
    return m_game;
}

void Collisions::load()
{
    Walk* walk = game();
    if (walk == nullptr)
        return;
    const std::string path = walk->settings().obstacles_path();
    // Without the file, the current walls and the flag stay as they are.
    if (!File::exists(path.c_str()))
        return;

    io::IFStream in(path);
    std::vector<WallSegment> walls;
    read_obstacles_file(in, walls);
    // Replaces the walls even when the read stopped partway.
    m_segments = std::move(walls);
    m_changed = false;
}

bool Collisions::save()
{
    Walk* walk = game();
    if (walk == nullptr)
        return false;
    const std::string path = walk->settings().obstacles_path();

    io::OMemFileStream out;
    write_obstacles_file(out, m_segments);
    // The editor changes the game's own data: the file goes where it was read from, without a backup.
    SaveOptions options;
    options.in_place = true;
    const SaveResult saved = save_file(path, out.bytes(), options);
    if (!saved) {
        error_log() << "The walls are not saved to '" << path << "': " << saved.problem << std::endl;
        return false;
    }
    // Cleared only on success, so a failed save keeps the edits marked as changed.
    m_changed = false;
    return true;
}

void Collisions::add_segment(const WallSegment& segment)
{
    m_segments.push_back(segment);
    m_changed = true;
}

void Collisions::remove_segment(std::size_t index)
{
    if (index >= m_segments.size()) {
        expect_failed("index < m_segments.size()");
        return;
    }
    // Moves the last wall into the gap: removing index 1 of [A, B, C] leaves [A, C]. Later indices
    // change.
    m_segments[index] = m_segments.back();
    m_segments.pop_back();
    m_changed = true;
}

void Collisions::set_segment(std::size_t index, const WallSegment& segment)
{
    if (index >= m_segments.size()) {
        expect_failed("index < m_segments.size()");
        return;
    }
    // An equal segment leaves the changed flag as it was.
    if (m_segments[index] == segment)
        return;
    m_segments[index] = segment;
    m_changed = true;
}

bool Collisions::intersects(const WallSegment& segment) const
{
    return std::any_of(m_segments.begin(), m_segments.end(),
                       [&](const WallSegment& wall) { return segments_intersect(segment, wall); });
}

void Collisions::build_obstacles(float radius)
{
    m_obstacles.clear();
    m_obstacles.reserve(4 * m_segments.size());
    for (const WallSegment& wall : m_segments) {
        // u is the wall's unit direction and o its perpendicular of length radius. For the wall
        // (0, 0) to (10, 0), o is (0, −radius); the two copies shifted by ∓o, with normals
        // pointing away from the wall, and the two end discs bound the area the body's centre
        // cannot enter.
        const Point u = (wall.b - wall.a) / length(wall.b - wall.a);
        const Point o = Point{u.y, -u.x} * radius;
        m_obstacles.push_back(std::make_shared<ObstacleSegment>(WallSegment{wall.a - o, wall.b - o}, -o / radius));
        m_obstacles.push_back(std::make_shared<ObstacleSegment>(WallSegment{wall.a + o, wall.b + o}, o / radius));
        m_obstacles.push_back(std::make_shared<ObstacleCircle>(wall.a, radius));
        m_obstacles.push_back(std::make_shared<ObstacleCircle>(wall.b, radius));
    }
}

Point Collisions::move(const Zest::Image* image, const Point& from, const Point& to)
{
    if (image == nullptr) {
        expect_failed("image");
        return from;
    }
    const std::int32_t width = image->GetWidth();
    const std::int32_t height = image->GetHeight();
    // Half the image's diagonal: a 30×40 image gives 25.
    const float radius = std::sqrt(static_cast<float>(width * width + height * height) * 0.25f);
    // Rebuilt on every move, as the radius comes from the image given.
    build_obstacles(radius);
    return resolve(PathSegment(from, to), radius);
}

Collisions::Collision Collisions::first_collision(const Path& path, float depth) const
{
    // Each obstacle clips the copy further: the last one that clipped it is met first.
    const std::unique_ptr<Path> clipped = clone_path(path);
    Collision collision;
    for (const auto& obstacle : m_obstacles) {
        // Once the copy is clipped to nothing, no obstacle can come nearer.
        if (Path::is_degenerate(*clipped))
            break;
        // The bounding boxes are compared first, as a cheaper test than the exact intersection.
        if (overlap_strictly(obstacle->box(depth), clipped->box()) && Path::intersect(*clipped, *obstacle, depth)) {
            collision.found = true;
            collision.contact = clipped->v1();
            collision.obstacle = obstacle.get();
        }
    }
    return collision;
}

Point Collisions::resolve(const Path& path, float depth) const
{
    // Past the limit, the body stays where this path starts.
    if (g_resolve_depth > depth_limit)
        return path.v0();
    const DepthLevel level(g_resolve_depth);

    if (Path::is_degenerate(path))
        return path.v1();
    const Collision hit = first_collision(path, depth);
    if (!hit.found)
        return path.v1();
    const Point target = path.v1();
    // The part of the path along the obstacle toward the target; final marks a slide that cannot
    // lead further.
    const Obstacle::Slide slid = hit.obstacle->slide(hit.contact, target, depth);
    if (Path::is_degenerate(*slid.path))
        return hit.contact;
    const SlideEnd end = slide(*hit.obstacle, *slid.path, target, depth);
    // The move stops when the slide is blocked, or when a final slide reached its own end.
    if (end.blocked || (slid.final && length_squared(end.point - slid.path->v1()) < 1e-8f))
        return end.point;
    // Round the obstacle: head for the target again.
    return resolve(PathSegment(end.point, target), depth);
}

Collisions::SlideEnd Collisions::slide(const Obstacle& previous, const Path& path, const Point& target,
                                       float depth) const
{
    // Past the limit, the slide counts as blocked at its start.
    if (g_slide_depth > depth_limit)
        return {true, path.v0()};
    const DepthLevel level(g_slide_depth);

    const Collision hit = first_collision(path, depth);
    if (!hit.found)
        return {false, path.v1()};
    const Obstacle::Slide slid = hit.obstacle->slide(hit.contact, target, depth);
    if (Path::is_degenerate(*slid.path))
        return {true, hit.contact};
    // Caught between two obstacles unless the one slid along so far lets the new slide go on.
    if (!Path::still_free(previous, *slid.path, depth))
        return {true, hit.contact};
    // Continues along the new obstacle, which becomes the previous one for the next check.
    SlideEnd end = slide(*hit.obstacle, *slid.path, target, depth);
    // A final slide that reached its end is marked blocked, so resolve stops there instead of
    // heading for the target again.
    if (slid.final && length_squared(end.point - slid.path->v1()) < 1e-8f)
        end.blocked = true;
    return end;
}

} // namespace velko::walk
