#pragma once
// The walking game's own layout editor for the developers. In the game's edit mode the mouse draws
// walls and enemy paths on the game picture: a right click chains a wall or a path point on from the
// selected point, a left drag moves the wall ends or the path point under the cursor (ends shared by
// several walls together), and Delete removes the walls ending at the selected point or the path
// point nearest to it. Points within the snapping radius of an existing one take its position. The
// editor works on walls (obstacles mode) or on paths (enemies mode).
//
// "enemies.dat" (in the graphics folder) holds the paths; it is written where it was read, through
// the safe save, as the walls' file is.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "minigames/walk/Collisions.h"
#include "minigames/walk/Geometry.h"
#include "minigames/walk/WalkEnemyPath.h"

namespace Zest {
class Graphics;
}

namespace velko::walk {

class Walk;

// A point of a path, for as long as the path lives.
struct PathPointID {
    std::weak_ptr<WalkEnemyPath> path;
    std::uint32_t point_index = 0;
};

// What a drag holds on to: the grab's offset from the point, and the cursor last seen.
class MoveablePoint {
public:
    virtual ~MoveablePoint() = default;
    virtual void move_to(const Point& position, const Point& delta) = 0;
    // Moves the point along with the cursor, keeping the grab's offset.
    void drag_to(const Point& cursor);

    Point offset;
    Point last_cursor;
};

class MoveablePoint_Path final : public MoveablePoint {
public:
    using Callback = std::function<void(const PathPointID&, const Point&)>;
    MoveablePoint_Path(PathPointID id, Callback moved) : m_id(std::move(id)), m_moved(std::move(moved)) {}
    // Hands the new position to the callback while the path lives.
    void move_to(const Point& position, const Point& delta) override;

private:
    PathPointID m_id;
    Callback m_moved;
};

class MoveablePoint_ObstacleSegment final : public MoveablePoint {
public:
    MoveablePoint_ObstacleSegment(Collisions& collisions, std::vector<SegmentEndID> ends)
        : m_collisions(collisions), m_ends(std::move(ends))
    {
    }
    // Every end held moves to the position; an end beyond the walls is logged and left alone.
    void move_to(const Point& position, const Point& delta) override;

private:
    Collisions& m_collisions;
    std::vector<SegmentEndID> m_ends;
};

class WalkEditor {
public:
    enum Mode { obstacles = 0, enemies = 1 };

    explicit WalkEditor(Walk& game) : m_game(game) {}
    WalkEditor(const WalkEditor&) = delete;
    WalkEditor& operator=(const WalkEditor&) = delete;

    int mode() const { return m_mode; }
    // A change of mode forgets the selection, the selected path and the drag.
    void set_mode(int mode);

    // The game's enemy paths, in file order; the enemies are built from them.
    const EnemyPaths& paths() const { return m_paths; }
    EnemyPaths& paths() { return m_paths; }
    const PathPointID& selected_path_point() const { return m_path_point_id; }
    bool paths_changed() const { return m_paths_changed; }
    // (-1, -1) when nothing is selected.
    Point selected_point() const { return m_selected_point; }
    bool has_selection() const { return m_selected_point != no_point; }
    const std::shared_ptr<MoveablePoint>& dragged() const { return m_dragged; }

    // ---- The game's calls in edit mode ----
    // Delete held removes at every update; a drag follows the cursor.
    void update();
    void draw(Zest::Graphics* g);
    // Select press: takes hold of the path point or the wall ends under the cursor.
    void grab();
    // Select release: selects the point there and ends the drag.
    void drop();
    // Context release: a wall or a path point on from the selected point.
    void add_point();

    // Reads "enemies.dat" when it exists; a damaged file raises the stream's failure naming it and
    // leaves the paths as they were.
    void load();
    // Writes "enemies.dat" safely where it was read: on failure the old file stays, the failure is
    // logged with the path and the paths stay marked changed. Answers whether they were saved.
    bool save();

    // The host's panel: the turns of the selected point and the selected path's closing, marked
    // changed only when they differ.
    void set_rotations(const std::vector<Rotation>& rotations);
    void set_closed(bool closed);

    // ---- The operations behind them ----
    void delete_wall_ends();
    void delete_path_point();
    void on_point_moved(const PathPointID& id, const Point& position);

    // The snapping radius: "editor/@place_radius", at least 6.
    static float snap_radius();
    Point snap_to_wall_end(const Point& p) const;
    // Every wall end at the least distance from p, when that is within the radius.
    std::vector<SegmentEndID> wall_ends_at(const Point& p) const;
    // No path when no point lies within the radius.
    PathPointID nearest_path_point(const Point& p) const;
    Point snap_to_path(const WalkEnemyPath& path, const Point& p) const;

    static constexpr Point no_point{-1.0f, -1.0f};

private:
    Point cursor() const;

    Walk& m_game;
    int m_mode = obstacles;
    EnemyPaths m_paths;
    PathPointID m_path_point_id;
    bool m_paths_changed = false;
    Point m_selected_point = no_point;
    std::shared_ptr<MoveablePoint> m_dragged;
};

} // namespace velko::walk
