#pragma once
// The walls of the walking game: kept, loaded from and saved to "obstacles.dat", edited by the
// developers' editor, asked for lines of sight, and inflated by a moving figure's radius to resolve
// its step: the figure stops at walls, slides along them and round their ends.
//
// "obstacles.dat" after the object stream's header: a version byte (0), the wall count (the escape
// 0xFFFFFFFE allowed on reading), then per wall x0, y0, x1, y1 as float32.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "minigames/walk/Geometry.h"
#include "minigames/walk/Obstacles.h"
#include "minigames/walk/Paths.h"

namespace Zest {
class Image;
}

namespace velko::io {
class IStream;
class OStream;
} // namespace velko::io

namespace velko::walk {

class Walk;

// One end (0: a, 1: b) of a wall, as the editor grabs it.
struct SegmentEndID {
    std::uint32_t segment_index = 0;
    int end = 0;

    friend bool operator==(const SegmentEndID&, const SegmentEndID&) = default;
};

class Collisions {
public:
    using Obstacles = std::vector<std::shared_ptr<Obstacle>>;

    // Not owned; the game whose settings name the walls' file.
    void set_game(Walk* game) { m_game = game; }
    // Logged when not set.
    Walk* game() const;

    // Reads the walls when the file exists (a missing file changes nothing). A damaged or short file
    // raises the stream's failure naming it; the walls are then as before.
    void load();
    // Writes the walls safely into the file the game reads them from: on failure the old file is
    // kept, the failure logged with the path and the walls stay marked changed. Answers whether the
    // walls were saved.
    bool save();
    bool changed() const { return m_changed; }

    const std::vector<WallSegment>& segments() const { return m_segments; }
    void add_segment(const WallSegment& segment);
    // The last wall moves into the place; an index beyond the walls is logged and changes nothing.
    void remove_segment(std::size_t index);
    // Marks the walls changed only when the wall differs; an index beyond the walls is logged and
    // changes nothing.
    void set_segment(std::size_t index, const WallSegment& segment);

    // Whether the segment crosses a wall (the walls themselves, not inflated).
    bool intersects(const WallSegment& segment) const;

    // Each wall as a capsule of half-width radius: its two edges, then its two end circles.
    void build_obstacles(float radius);
    const Obstacles& obstacles() const { return m_obstacles; }

    // Where a figure with the image stepping from from towards to ends up; its radius is half the
    // image's diagonal. Without an image (its picture is missing) it is logged and stays where it is.
    Point move(const Zest::Image* image, const Point& from, const Point& to);

    // ---- The resolution of one step, against the obstacles built last ----
    struct Collision {
        bool found = false;
        Point contact;
        const Obstacle* obstacle = nullptr;  // the nearest one met
    };
    struct SlideEnd {
        bool blocked = false;
        Point point;
    };
    Collision first_collision(const Path& path, float depth) const;
    // The point the path reaches, sliding on towards its end after every contact.
    Point resolve(const Path& path, float depth) const;
    // Where the slide along the previous obstacle ends; blocked when it is caught.
    SlideEnd slide(const Obstacle& previous, const Path& path, const Point& target, float depth) const;

private:
    Walk* m_game = nullptr;
    std::vector<WallSegment> m_segments;
    bool m_changed = false;
    Obstacles m_obstacles;
};

// The whole of "obstacles.dat" after the stream's header. Reading fails the stream on a count the
// rest of it cannot hold, before any room is made.
void write_obstacles_file(io::OStream& out, const std::vector<WallSegment>& walls);
void read_obstacles_file(io::IStream& in, std::vector<WallSegment>& walls);

// The depths of the resolution's two recursions (0 between steps); each stops at 21.
int resolve_depth();
int slide_depth();

} // namespace velko::walk
