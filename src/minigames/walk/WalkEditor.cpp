/*
 * Turns the game's mouse and key input into edits. In obstacles mode the edits go to the game's
 * walls, and in enemies mode to the editor's own enemy paths. Grabs, drops and added points first
 * snap the cursor to the nearest wall end or path point within the snapping radius. A grab creates
 * a MoveablePoint that update() moves with the cursor each frame until drop() releases it. Path
 * edits raise a flag that load() and save() clear, while wall edits are tracked by the collisions
 * themselves.
 */
#include "minigames/walk/WalkEditor.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "base/Encoding.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/Log.h"
#include "base/SafeSave.h"
#include "base/Stream.h"
#include "fenwix/gui/Events.h"
#include "fenwix/gui/Skin.h"
#include "framework/graphics/Graphics.h"
#include "minigames/walk/Walk.h"
#include "minigames/walk/WalkSettings.h"

namespace velko::walk {

namespace {

// Win32 virtual-key code of Delete.
constexpr int key_delete = 46;

// Indexed by the mode, so the order must match WalkEditor::Mode. draw() checks the range before
// indexing.
const char* const mode_names[] = {"obstacles", "enemies"};

} // namespace

// ---- Drag handles --------------------------------------------------------------------------------

void MoveablePoint::drag_to(const Point& cursor)
{
    // Example: a point at (100, 50) grabbed with the cursor at (103, 50) has offset (3, 0). Moving
    // the cursor to (110, 60) puts the point at (107, 60), with delta (7, 10) from the last
    // cursor.
    const Point position = cursor - offset;
    const Point delta = cursor - last_cursor;
    move_to(position, delta);
    last_cursor = cursor;
}

void MoveablePoint_Path::move_to(const Point& position, const Point&)
{
    // A path deleted during the drag leaves the weak reference expired, and the drag then does
    // nothing.
    if (m_id.path.expired())
        return;
    // An empty callback raises std::bad_function_call.
    m_moved(m_id, position);
}

void MoveablePoint_ObstacleSegment::move_to(const Point& position, const Point&)
{
    // Each end is looked up again by index, so a wall removed during the drag is caught by the
    // bounds check.
    for (const SegmentEndID& id : m_ends) {
        if (id.segment_index >= m_collisions.segments().size()) {
            expect_failed("id.segment_index < collisions.segments().size()");
            continue;
        }
        // A copy of the wall is changed and written back through set_segment, so the change goes
        // through the collisions' own setter. End 0 is point a and end 1 is point b.
        WallSegment wall = m_collisions.segments()[id.segment_index];
        (id.end == 0 ? wall.a : wall.b) = position;
        m_collisions.set_segment(id.segment_index, wall);
    }
}

// ---- The editor ----------------------------------------------------------------------------------

Point WalkEditor::cursor() const
{
    const math::Point2<std::int32_t> at = m_game.mouse_position();
    return {static_cast<float>(at.x), static_cast<float>(at.y)};
}

float WalkEditor::snap_radius()
{
    // Floors the configured radius at 6 px, so snapping still reaches a few pixels when the
    // setting is smaller.
    return std::max(place_radius(), 6.0f);
}

void WalkEditor::set_mode(int mode)
{
    // Setting the same mode keeps the selection. Only a real change clears it, because a point
    // chosen among walls has no meaning among paths.
    if (mode == m_mode)
        return;
    m_mode = mode;
    m_path_point_id.path.reset();
    m_selected_point = no_point;
    m_dragged.reset();
}

void WalkEditor::update()
{
    const fenwix::Input* input = m_game.input();
    // Delete is polled, not received as an event. While it is held, every update deletes again,
    // and in enemies mode each frame can remove another point within reach of the selection.
    if (input != nullptr && input->is_key_down(key_delete)) {
        if (m_mode == obstacles)
            delete_wall_ends();
        else if (m_mode == enemies)
            delete_path_point();
    }
    // The drag runs after any deletion in the same frame, so the handle's own checks catch things
    // that were just deleted.
    if (m_dragged)
        m_dragged->drag_to(cursor());
}

void WalkEditor::grab()
{
    const Point c = cursor();
    if (m_mode == enemies) {
        // The remembered path point also makes its path the one set_closed and set_rotations work
        // on. An empty result selects no path.
        m_path_point_id = nearest_path_point(c);
        if (const std::shared_ptr<WalkEnemyPath> path = m_path_point_id.path.lock()) {
            auto dragged = std::make_shared<MoveablePoint_Path>(
                m_path_point_id, [this](const PathPointID& id, const Point& p) { on_point_moved(id, p); });
            // The offset keeps the point where it sits relative to the cursor, instead of letting
            // it jump onto the cursor.
            dragged->offset = c - path->points[m_path_point_id.point_index].position;
            dragged->last_cursor = c;
            m_dragged = std::move(dragged);
        }
    } else if (m_mode == obstacles) {
        // Every end tied for nearest is taken, so a corner shared by several walls moves as one.
        std::vector<SegmentEndID> ends = wall_ends_at(c);
        if (!ends.empty()) {
            // The first end gives the grab offset. The other ends lie at the same distance but not
            // necessarily at the same spot.
            const WallSegment& wall = m_game.collisions().segments()[ends.front().segment_index];
            const Point first = ends.front().end == 0 ? wall.a : wall.b;
            auto dragged = std::make_shared<MoveablePoint_ObstacleSegment>(m_game.collisions(), std::move(ends));
            dragged->offset = c - first;
            dragged->last_cursor = c;
            m_dragged = std::move(dragged);
        }
    }
}

void WalkEditor::drop()
{
    const Point c = cursor();
    if (m_mode == obstacles) {
        // The selection snaps to a wall end within reach; otherwise it is the cursor itself.
        m_selected_point = snap_to_wall_end(c);
    } else if (m_mode == enemies) {
        m_path_point_id = nearest_path_point(c);
        const std::shared_ptr<WalkEnemyPath> path = m_path_point_id.path.lock();
        // With no path point nearby, the raw cursor is selected. The expired path id then makes
        // the next add_point start a new path there.
        m_selected_point = path ? path->points[m_path_point_id.point_index].position : c;
    }
    m_dragged.reset();
}

void WalkEditor::add_point()
{
    const Point c = cursor();
    if (m_mode == obstacles) {
        // With a selection, a wall runs from it to the snapped cursor. Clicking the selected spot
        // again adds nothing, since that wall would have zero length.
        if (has_selection()) {
            const Point s = snap_to_wall_end(c);
            if (s != m_selected_point)
                m_game.collisions().add_segment(WallSegment{m_selected_point, s});
        }
        // The new end becomes the selection, so successive right clicks chain walls end to end.
        m_selected_point = snap_to_wall_end(c);
        return;
    }
    // Path points need a selected point to start from. Without one, a right click in enemies mode
    // does nothing.
    if (m_mode != enemies || !has_selection())
        return;

    // Example: with no path selected and (40, 40) selected, a right click at (80, 40) creates a
    // path whose point 0 is (40, 40), then appends (80, 40) as point 1.
    if (m_path_point_id.path.expired()) {
        // The first point on empty floor starts a path at the selected point.
        auto path = std::make_shared<WalkEnemyPath>();
        path->points.emplace_back(m_selected_point);
        m_paths.push_back(path);
        m_path_point_id.path = path;
        m_path_point_id.point_index = 0;
    }
    const std::shared_ptr<WalkEnemyPath> path = m_path_point_id.path.lock();
    // The lock can only fail for a path that was already selected and has since expired; this is
    // logged and nothing is added.
    if (!path) {
        expect_failed("!m_path_point_id.path.expired()");
        return;
    }
    // The new point snaps only to points of the same path, so it can land on one of its own
    // earlier positions but never joins another path.
    const Point q = snap_to_path(*path, c);
    path->points.emplace_back(q);
    m_paths_changed = true;
    // The added point becomes the selected path point, so the next click continues the path from
    // it.
    m_path_point_id.point_index = static_cast<std::uint32_t>(path->points.size() - 1);
    m_selected_point = q;
}

void WalkEditor::delete_wall_ends()
{
    // Removes every wall with an end exactly at the selection. That position came from snapping,
    // so it matches wall ends exactly.
    if (!has_selection())
        return;
    Collisions& walls = m_game.collisions();
    for (std::size_t i = 0; i < walls.segments().size();) {
        const WallSegment& wall = walls.segments()[i];
        // The last wall moves into the place: the same index is tested again.
        if (wall.a == m_selected_point || wall.b == m_selected_point)
            walls.remove_segment(i);
        else
            ++i;
    }
}

void WalkEditor::delete_path_point()
{
    if (!has_selection())
        return;
    // The point is found again by distance from the selection, not from the stored id. It is the
    // nearest point within the radius, on any path.
    const PathPointID id = nearest_path_point(m_selected_point);
    const std::shared_ptr<WalkEnemyPath> path = id.path.lock();
    if (!path)
        return;
    path->remove_point(id.point_index);
    // A path left with no points is dropped, and the last path moves into its slot instead of the
    // others shifting down.
    if (path->points.empty()) {
        const auto found = std::find(m_paths.begin(), m_paths.end(), path);
        if (found != m_paths.end()) {
            *found = m_paths.back();
            m_paths.pop_back();
        }
    }
    m_paths_changed = true;
}

void WalkEditor::on_point_moved(const PathPointID& id, const Point& position)
{
    const std::shared_ptr<WalkEnemyPath> path = id.path.lock();
    if (!path)
        return;
    // The index can be stale if points were deleted during the drag; that case is logged and
    // ignored.
    if (id.point_index >= path->points.size()) {
        expect_failed("id.point_index < id.path.lock()->points.size()");
        return;
    }
    Point& point = path->points[id.point_index].position;
    // Only a real move marks the paths changed, so grabbing without moving leaves them unchanged.
    if (point != position) {
        point = position;
        m_paths_changed = true;
    }
}

void WalkEditor::set_closed(bool closed)
{
    const std::shared_ptr<WalkEnemyPath> path = m_path_point_id.path.lock();
    // With no selected path, or no change, the changed flag is left alone.
    if (!path || path->circular == closed)
        return;
    path->circular = closed;
    m_paths_changed = true;
}

void WalkEditor::set_rotations(const std::vector<Rotation>& rotations)
{
    const std::shared_ptr<WalkEnemyPath> path = m_path_point_id.path.lock();
    if (!path)
        return;
    if (m_path_point_id.point_index >= path->points.size()) {
        expect_failed("m_path_point_id.point_index < path->points.size()");
        return;
    }
    // The list replaces all turns of the selected point, in the order the enemy will make them.
    std::vector<Rotation>& turns = path->points[m_path_point_id.point_index].rotations;
    if (turns == rotations)
        return;
    turns = rotations;
    m_paths_changed = true;
}

Point WalkEditor::snap_to_wall_end(const Point& p) const
{
    // Squared distances are compared here and against the squared radius, so no square roots are
    // needed.
    float best = std::numeric_limits<float>::infinity();
    Point nearest = p;
    for (const WallSegment& wall : m_game.collisions().segments()) {
        for (const Point& end : {wall.a, wall.b}) {
            const float d = length_squared(p - end);
            if (d < best) {
                best = d;
                nearest = end;
            }
        }
    }
    const float r = snap_radius();
    // Example: with radius 6, an end 5 px away (25 < 36) is taken. An end 7 px away (49) is not,
    // and p comes back unchanged.
    return best < r * r ? nearest : p;
}

std::vector<SegmentEndID> WalkEditor::wall_ends_at(const Point& p) const
{
    float best = std::numeric_limits<float>::infinity();
    std::vector<SegmentEndID> ends;
    const std::vector<WallSegment>& walls = m_game.collisions().segments();
    for (std::size_t i = 0; i < walls.size(); ++i) {
        const float da = length_squared(p - walls[i].a);
        const float db = length_squared(p - walls[i].b);
        // A strictly smaller distance starts the list afresh. Ends at exactly the best distance
        // are added to it, including both ends of a zero-length wall.
        if (std::min(da, db) < best) {
            best = std::min(da, db);
            ends.clear();
        }
        if (da == best)
            ends.push_back({static_cast<std::uint32_t>(i), 0});
        if (db == best)
            ends.push_back({static_cast<std::uint32_t>(i), 1});
    }
    const float r = snap_radius();
    // With no walls, best stays infinite and the list is already empty. Otherwise, ends beyond the
    // radius are dropped.
    if (!(best < r * r))
        ends.clear();
    return ends;
}

PathPointID WalkEditor::nearest_path_point(const Point& p) const
{
    float best = std::numeric_limits<float>::infinity();
    PathPointID nearest;
    for (const auto& path : m_paths) {
        for (std::size_t i = 0; i < path->points.size(); ++i) {
            const float d = length_squared(p - path->points[i].position);
            if (d < best) {
                best = d;
                nearest.path = path;
                nearest.point_index = static_cast<std::uint32_t>(i);
            }
        }
    }
    const float r = snap_radius();
    // An empty id, whose path is expired, means nothing is in reach. Callers test it with lock()
    // or expired().
    return best < r * r ? nearest : PathPointID{};
}

Point WalkEditor::snap_to_path(const WalkEnemyPath& path, const Point& p) const
{
    float best = std::numeric_limits<float>::infinity();
    Point nearest = p;
    for (const PathPoint& point : path.points) {
        const float d = length_squared(p - point.position);
        if (d < best) {
            best = d;
            nearest = point.position;
        }
    }
    const float r = snap_radius();
    return best < r * r ? nearest : p;
}

void WalkEditor::draw(Zest::Graphics* g)
{
    if (g == nullptr)
        return;
    // A mode out of range is logged instead of being used to index mode_names.
    if (0 <= m_mode && m_mode < 2) {
        // The star marks unsaved work: the collisions' own flag for walls, the editor's flag for
        // paths.
        const bool unsaved = m_mode == obstacles ? m_game.collisions().changed() : m_paths_changed;
        std::string text = mode_names[m_mode];
        if (unsaved)
            text += " *";
        g->SetFont(fenwix::existing_skin().find_font("DebugFont"));
        g->SetColor(Zest::Color(255, 255, 255));
        // The label is converted from cp1251 to UTF-16 for drawing.
        g->DrawString(cp1251_to_utf16(text), 50, 80);
    } else {
        expect_failed("0 <= mode() && mode() < 2");
    }
    if (has_selection())
        draw_marker(*g, m_selected_point, Zest::Color(0, 0, 255));
}

void WalkEditor::load()
{
    const std::string path = m_game.settings().enemies_path();
    // A missing file leaves the current paths and the changed flag untouched.
    if (!File::exists(path.c_str()))
        return;
    io::IFStream in(path);
    // The file is read into a separate list that is moved in only afterwards, so a read that
    // throws leaves m_paths as it was.
    EnemyPaths paths;
    read_enemies_file(in, paths);
    m_paths = std::move(paths);
    m_paths_changed = false;
}

bool WalkEditor::save()
{
    const std::string path = m_game.settings().enemies_path();
    // The whole file is built in memory, then handed to save_file in one call.
    io::OMemFileStream out;
    write_enemies_file(out, m_paths);
    // The editor changes the game's own data: the file goes where it was read from, without a backup.
    SaveOptions options;
    options.in_place = true;
    const SaveResult saved = save_file(path, out.bytes(), options);
    if (!saved) {
        error_log() << "The enemy paths are not saved to '" << path << "': " << saved.problem << std::endl;
        return false;
    }
    // Only a successful save clears the flag.
    m_paths_changed = false;
    return true;
}

} // namespace velko::walk
