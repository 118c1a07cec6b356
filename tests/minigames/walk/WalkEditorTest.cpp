// The walking game's editor of walls and enemy paths, played as the host plays it: scripted clicks,
// drags and the Delete key in edit mode, with the walls and paths they leave.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "WalkWorld.h"
#include "minigames/walk/WalkEditor.h"
#include "minigames/walk/WalkEnemyPath.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace walk_world;
using walk::Point;
using walk::Rotation;
using walk::WalkEditor;
using walk::WallSegment;

// One thing the developer does, at (x, y); a drag goes on to (x2, y2).
struct Step {
    // left and right are a press and release at one place. drag presses, moves the cursor, updates
    // once and releases. editor_mode toggles the editor between walls and paths. delete_key holds
    // Delete for one update.
    enum Kind { left, right, drag, editor_mode, delete_key } kind;
    float x = 0, y = 0, x2 = 0, y2 = 0;
};

// Short builders keep each scripted case on one line; E and X need no position.
Step L(float x, float y) { return {Step::left, x, y}; }
Step R(float x, float y) { return {Step::right, x, y}; }
Step D(float x, float y, float x2, float y2) { return {Step::drag, x, y, x2, y2}; }
const Step E{Step::editor_mode};
const Step X{Step::delete_key};

using Paths = std::vector<std::vector<Point>>;

class WalkEditorTest : public WalkTest {
protected:
    void SetUp() override
    {
        WalkTest::SetUp();
        // The game's data folder is made before the first game is created.
        std::filesystem::create_directories(at("prog/data/walk"));
        fresh();
    }

    // A new game in edit mode, on walls.
    void fresh()
    {
        // The old game is destroyed before the new one is made, so two never live at once.
        m_walk.reset();
        m_walk = std::make_unique<walk::Walk>();
        m_walk->set_input(&m_input);
        m_walk->create(settings_of(default_node));
        m_walk->set_mode(walk::Walk::edit);
    }

    void TearDown() override
    {
        m_walk.reset();
        WalkTest::TearDown();
    }

    void cursor_at(float x, float y) { m_cursor = {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)}; }

    void play(const std::vector<Step>& steps)
    {
        walk::Walk& game = *m_walk;
        for (const Step& step : steps) {
            switch (step.kind) {
            case Step::left:
                // The cursor is placed before each press, since the game reads the position
                // through the settings' callback when the event comes.
                cursor_at(step.x, step.y);
                game.on_select_press();
                game.on_select_release();
                break;
            case Step::right:
                cursor_at(step.x, step.y);
                game.on_context_press();
                game.on_context_release();
                break;
            // The single update with the cursor at the drag's end is what carries the pressed
            // point there before the release.
            case Step::drag:
                cursor_at(step.x, step.y);
                game.on_select_press();
                cursor_at(step.x2, step.y2);
                game.update(0.033f);
                game.on_select_release();
                break;
            case Step::editor_mode:
                game.toggle_editor_mode();
                break;
            case Step::delete_key:
                // The key is held for exactly one update, so each X gives the editor one chance to
                // delete.
                m_input.set_key(46, true);
                game.update(0.033f);
                m_input.set_key(46, false);
                break;
            }
        }
    }

    // Only positions are kept, with turns and closing dropped, so the cases compare plain point
    // lists per path.
    Paths paths() const
    {
        Paths points;
        for (const auto& path : m_walk->editor().paths()) {
            points.emplace_back();
            for (const walk::PathPoint& point : path->points)
                points.back().push_back(point.position);
        }
        return points;
    }

    std::unique_ptr<walk::Walk> m_walk;
};

TEST_F(WalkEditorTest, ScriptedEditsLeaveTheirWallsAndPaths)
{
    // The drags keep the grab offset. Pressing at (101, 11) near the corner (100, 10) and
    // releasing at (150, 50) puts the corner at (149, 49). A path point grabbed at (201, 52) and
    // released at (250, 90) lands at (249, 88). R(52, 53) lies about 3.6 from (50, 50), within the
    // snap radius, and so takes (50, 50).
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::vector<WallSegment> walls;
        Paths paths;
    } cases[] = {
        {"right clicks chain walls from point to point",
         {R(10, 10), R(100, 10), R(100, 100)},
         {{{10, 10}, {100, 10}}, {{100, 10}, {100, 100}}},
         {}},
        {"a right click snapping onto the selected point adds no wall",
         {R(10, 10), R(100, 10), R(103, 12), R(10, 10)},
         {{{10, 10}, {100, 10}}, {{100, 10}, {10, 10}}},
         {}},
        {"a left click selects the wall end the next wall starts from",
         {R(10, 10), R(100, 10), L(12, 9), R(10, 100)},
         {{{10, 10}, {100, 10}}, {{10, 10}, {10, 100}}},
         {}},
        {"dragging a shared corner moves both walls' ends",
         {R(10, 10), R(100, 10), R(100, 100), D(101, 11, 150, 50)},
         {{{10, 10}, {149, 49}}, {{149, 49}, {100, 100}}},
         {}},
        {"dragging empty floor moves nothing", {R(10, 10), R(100, 10), D(50, 50, 80, 80)}, {{{10, 10}, {100, 10}}}, {}},
        {"Delete removes every wall ending at the selected point, the last moving in",
         {R(10, 10), R(100, 10), R(100, 100), R(200, 100), L(100, 10), X},
         {{{100, 100}, {200, 100}}},
         {}},
        {"the first right click on empty floor makes a path of two points",
         {E, L(50, 50), R(200, 50)},
         {},
         {{{50, 50}, {200, 50}}}},
        {"a right click with nothing selected adds nothing in the paths", {E, R(200, 50)}, {}, {}},
        {"a point within reach of the path's own takes its position",
         {E, L(50, 50), R(200, 50), R(52, 53)},
         {},
         {{{50, 50}, {200, 50}, {50, 50}}}},
        {"points go on at the path's end whichever point is selected",
         {E, L(50, 50), R(200, 50), R(200, 150), L(51, 51), R(300, 300)},
         {},
         {{{50, 50}, {200, 50}, {200, 150}, {300, 300}}}},
        {"dragging a path point moves it",
         {E, L(50, 50), R(200, 50), D(201, 52, 250, 90)},
         {},
         {{{50, 50}, {249, 88}}}},
        {"deleting a path's last point removes the path, the last path moving in",
         {E, L(10, 10), R(20, 10), L(300, 300), R(310, 300), L(500, 500), R(510, 500), L(10, 10), X, L(20, 10), X},
         {},
         {{{500, 500}, {510, 500}}, {{300, 300}, {310, 300}}}},
        {"holding Delete removes the nearest point at every update while one is near",
         {E, L(10, 10), R(14, 10), R(300, 10), L(10, 10), X, X, X},
         {},
         {{{300, 10}}}},
        {"walls and paths keep to their own mode",
         {R(10, 10), R(100, 10), E, L(10, 10), R(100, 100), E, L(100, 10), X},
         {},
         {{{10, 10}, {100, 100}}}},
    };
    // Every case starts from a fresh game, so no walls, paths, selection or mode carry over.
    for (const auto& c : cases) {
        fresh();
        play(c.steps);
        EXPECT_EQ(m_walk->collisions().segments(), c.walls) << c.name;
        EXPECT_EQ(paths(), c.paths) << c.name;
    }
}

// The radius is the configured place_radius, raised to 6 when smaller: 3 gives 6, while 6 and 10
// stay.
TEST_F(WalkEditorTest, TheSnappingRadiusIsThePlaceRadiusButAtLeastSix)
{
    const struct {
        float place_radius;
        float radius;
    } cases[] = {{3.0f, 6.0f}, {6.0f, 6.0f}, {10.0f, 10.0f}};
    for (const auto& c : cases) {
        // load_values must follow the set, or snap_radius would still read the old value.
        velko::app_config().set("editor/@place_radius", c.place_radius);
        velko::app_config().load_values();
        EXPECT_EQ(WalkEditor::snap_radius(), c.radius) << c.place_radius;
        // Strictly within: a wall end just inside the radius snaps, one at it does not.
        m_walk->collisions().add_segment({{100, 100}, {100, 300}});
        const WalkEditor& editor = m_walk->editor();
        // With radius 6, a point at (105.5, 100) snaps to the wall end (100, 100), but one at
        // (106, 100) keeps its own position.
        EXPECT_EQ(editor.snap_to_wall_end({100 + c.radius - 0.5f, 100}), (Point{100, 100})) << c.place_radius;
        EXPECT_EQ(editor.snap_to_wall_end({100 + c.radius, 100}), (Point{100 + c.radius, 100})) << c.place_radius;
        m_walk->collisions().remove_segment(0);
    }
}

TEST_F(WalkEditorTest, AnEditorModeChangeForgetsTheSelectionAndTheDrag)
{
    play({E, L(50, 50), R(200, 50)});
    WalkEditor& editor = m_walk->editor();
    ASSERT_FALSE(editor.selected_path_point().path.expired());
    // Pressing on the selected path point (200, 50) starts a drag of it.
    cursor_at(200, 50);
    m_walk->on_select_press();
    ASSERT_NE(editor.dragged(), nullptr);
    ASSERT_TRUE(editor.has_selection());

    play({E});
    EXPECT_EQ(editor.dragged(), nullptr);
    EXPECT_FALSE(editor.has_selection());
    EXPECT_TRUE(editor.selected_path_point().path.expired());
    // The release after the change moves nothing.
    cursor_at(260, 80);
    m_walk->update(0.033f);
    m_walk->on_select_release();
    EXPECT_EQ(paths(), (Paths{{{50, 50}, {200, 50}}}));

    // Setting the same mode again keeps the selection.
    play({L(10, 10)});
    ASSERT_TRUE(editor.has_selection());
    // Two toggles have brought the editor back to walls, so this sets the mode it already has.
    editor.set_mode(WalkEditor::obstacles);
    EXPECT_TRUE(editor.has_selection());
}

TEST_F(WalkEditorTest, TurnsAndClosingMarkAChangeOnlyWhenTheyDiffer)
{
    auto path = std::make_shared<walk::WalkEnemyPath>();
    path->points.emplace_back(Point{50, 50});
    path->points.emplace_back(Point{200, 50});
    path->points[1].rotations = {{1.5f, 0.5f}};
    WalkEditor& editor = m_walk->editor();
    // The path goes straight into the editor's list. Selecting (200, 50) in paths mode picks its
    // second point, which set_rotations and set_closed then act on.
    editor.paths().push_back(path);
    play({E, L(200, 50)});
    ASSERT_FALSE(editor.paths_changed());

    const struct {
        const char* name;
        std::vector<Rotation> rotations;
        bool changed;
    } cases[] = {
        {"the same turns", {{1.5f, 0.5f}}, false},
        {"another time", {{1.5f, 0.25f}}, true},
        {"another angle", {{-1.5f, 0.5f}}, true},
        {"one more turn", {{1.5f, 0.5f}, {2, 1}}, true},
        {"none", {}, true},
    };
    for (const auto& c : cases) {
        path->points[1].rotations = {{1.5f, 0.5f}};
        // save clears the changed mark, so each case starts from the same turns, unmarked.
        m_walk->editor().save();
        ASSERT_FALSE(editor.paths_changed());
        editor.set_rotations(c.rotations);
        EXPECT_EQ(editor.paths_changed(), c.changed) << c.name;
        EXPECT_EQ(path->points[1].rotations, c.rotations) << c.name;
    }

    m_walk->editor().save();
    // Closing to false leaves no mark, since the path is still open; only true differs and marks.
    editor.set_closed(false);
    EXPECT_FALSE(editor.paths_changed());
    editor.set_closed(true);
    EXPECT_TRUE(editor.paths_changed());
    EXPECT_TRUE(path->circular);
}

TEST_F(WalkEditorTest, MovesOfPointsBeyondTheListsAreLoggedAndTouchNothing)
{
    auto path = std::make_shared<walk::WalkEnemyPath>();
    path->points.emplace_back(Point{50, 50});
    WalkEditor& editor = m_walk->editor();
    editor.paths().push_back(path);
    // Point index 3 lies beyond the one-point path; the move is refused with one logged
    // expectation.
    editor.on_point_moved(walk::PathPointID{path, 3}, {1, 1});
    EXPECT_EQ(path->points.size(), 1u);
    EXPECT_EQ(path->points[0].position, (Point{50, 50}));
    EXPECT_FALSE(editor.paths_changed());
    EXPECT_EQ(expectations("id.point_index < id.path.lock()->points.size()"), 1u);

    m_walk->collisions().add_segment({{0, 0}, {10, 0}});
    // This handle is checked by the segment-index expectation it logs and by the wall left
    // afterwards.
    walk::MoveablePoint_ObstacleSegment handle(m_walk->collisions(), {{5, 0}, {0, 1}});
    handle.move_to({20, 20}, {0, 0});
    EXPECT_EQ(m_walk->collisions().segments(), (std::vector<WallSegment>{{{0, 0}, {20, 20}}}));
    EXPECT_EQ(expectations("id.segment_index < collisions.segments().size()"), 1u);
}

} } // namespace
