// The walking game in the host: its row builds the game, the developer keys E, S and F4 act only
// with "debug/@cheating", the walk editor panel shows and edits the selected path point, and what is
// edited and saved comes back whole in a new game on the same node.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "MiniGameWorld.h"
#include "fenwix/gui/Boxes.h"
#include "fenwix/gui/Buttons.h"
#include "minigames/WalkEditor.h"
#include "minigames/walk/Collisions.h"
#include "minigames/walk/Walk.h"
#include "minigames/walk/WalkEditor.h"
#include "minigames/walk/WalkEnemyPath.h"
#include "minigames/walk/WalkSettings.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace minigame_world;
namespace walk = velko::walk;
using walk::Point;
using walk::Rotation;

TEST(WalkPanelText, TurnsAreReadFromPairsUntilAMarkIsMissing)
{
    const struct {
        const char* name;
        std::u16string text;
        std::vector<Rotation> rotations;
    } cases[] = {
        {"two pairs", u"(0.5; 1),(-1;2)", {{0.5f, 1}, {-1, 2}}},
        {"as the panel writes them", u"(0.25; 3),(-1.5; 0.125),", {{0.25f, 3}, {-1.5f, 0.125f}}},
        {"blanks and a missing number", u" ( 2 ;  ),( ;4)", {{2, 0}, {0, 4}}},
        {"no \";\" ends the list", u"(0.5; 1),(-1 2)", {{0.5f, 1}}},
        {"no \")\" ends after the pair", u"(0.5; 1(-1; 2)", {{0.5f, 1}}},
        {"no \"(\"", u"0.5; 1", {}},
        {"empty", u"", {}},
        {"the hint the box starts with", u"(<dangle>;<dtime>), ...", {{0, 0}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gui::parse_rotations(c.text), c.rotations) << c.name;

    // Written back, every float reads as itself.
    const std::vector<Rotation> turns{{0.1f, 1.0f / 3.0f}, {-3.1415927f, 1e-7f}, {12, 0.5f}};
    EXPECT_EQ(gui::rotations_text({{0.5f, 1}, {-1, 2}}), u"(0.5; 1),(-1; 2),");
    EXPECT_EQ(gui::parse_rotations(gui::rotations_text(turns)), turns);
}

const char* const walk_node = R"(<data><mini_games>
  <garden screen_skin_name="board" graphics_dir="data/walk">
    <hero_speed_params speed_max_abs="100" rotation_speed_abs="3"/>
    <enemy_speed_params speed_max_abs="50" rotation_speed_abs="2"/>
    <hero_start position="100;600" angle="0"/>
    <hero_finish position="900;100" radius="40"/>
  </garden>
</mini_games></data>
)";

class WalkHostTest : public MiniGameWorld {
protected:
    void SetUp() override
    {
        MiniGameWorld::SetUp();
        write("levels/mini_games.xml", walk_node);
        std::filesystem::create_directories(work_path("data/walk"));
        m_types.push_back(gui::walk_type());
    }

    gui::MiniGameScreen& ShowWalk() { return Show("walk", "mini_games/garden"); }
    walk::Walk& Walk() { return dynamic_cast<walk::Walk&>(m_screen->mini_game()); }
    gui::WalkEditor* Panel() { return dynamic_cast<gui::WalkEditor*>(m_screen->panel()); }

    void RightClickAt(int x, int y)
    {
        m_system->input().set_position(x, y);
        fenwix::ContextPressEvent press(&m_system->input());
        m_system->dispatch_event(&press);
        fenwix::ContextReleaseEvent release(&m_system->input());
        m_system->dispatch_event(&release);
    }
};

TEST_F(WalkHostTest, TheRowBuildsTheWalkOverItsNode)
{
    ShowWalk();
    EXPECT_EQ(Walk().settings().hero_start_position(), (Point{100, 600}));
    ASSERT_EQ(Walk().persons().size(), 1u);
    Step();
    EXPECT_EQ(Walk().mode(), walk::Walk::play);
    EXPECT_EQ(m_screen->panel(), nullptr);
}

TEST_F(WalkHostTest, TheDeveloperKeysActOnlyWithCheating)
{
    for (const bool cheating : {false, true}) {
        SCOPED_TRACE(cheating ? "cheating" : "not cheating");
        Configure("debug/@cheating", cheating ? "true" : "false");
        ShowWalk();
        Key(115);  // F4
        Key(69);   // E
        Walk().collisions().add_segment({{1, 2}, {3, 4}});
        Key(83);   // S
        EXPECT_EQ(Walk().mode(), cheating ? walk::Walk::edit : walk::Walk::play);
        EXPECT_EQ(Walk().editor().mode(), cheating ? walk::WalkEditor::enemies : walk::WalkEditor::obstacles);
        EXPECT_EQ(m_screen->panel() != nullptr, cheating);
        EXPECT_EQ(Walk().collisions().changed(), !cheating);
        EXPECT_EQ(read_through_file_layer("hero.txt") != "<missing>", cheating);
        EXPECT_EQ(read_through_file_layer("data/walk/enemies.dat") != "<missing>", cheating);

        // F4 again plays: the panel stays, the mode goes back.
        Key(115);
        EXPECT_EQ(Walk().mode(), walk::Walk::play);
        m_screen.reset();
        Step();
    }
}

TEST_F(WalkHostTest, ThePanelShowsAndEditsTheSelectedPathPointOnPathsOnly)
{
    Configure("debug/@cheating", "true");
    ShowWalk();
    Key(115);
    gui::WalkEditor* panel = Panel();
    ASSERT_NE(panel, nullptr);
    Step();
    EXPECT_FALSE(panel->rotations_box().mVisible);
    EXPECT_FALSE(panel->closed_button().is_visible());

    // On paths: a path from (100, 100) to (200, 100), its second point selected.
    Key(69);
    ClickAt(100, 100);
    RightClickAt(200, 100);
    Step();
    EXPECT_TRUE(panel->rotations_box().mVisible);
    EXPECT_TRUE(panel->closed_button().is_visible());
    EXPECT_EQ(panel->rotations_box().text(), u"");
    EXPECT_FALSE(panel->closed_button().is_checked());

    // Typed turns reach the point; the button closes the path.
    panel->rotations_box().set_text(u"(0.5; 1),(-1;2)");
    panel->apply();
    panel->closed_button().set_checked(true);
    const auto path = Walk().editor().paths().at(0);
    EXPECT_EQ(path->points.at(1).rotations, (std::vector<Rotation>{{0.5f, 1}, {-1, 2}}));
    EXPECT_TRUE(path->circular);

    // The first point shows its own (none), the second its turns again.
    ClickAt(100, 100);
    Step();
    EXPECT_EQ(panel->rotations_box().text(), u"");
    EXPECT_TRUE(panel->closed_button().is_checked());
    ClickAt(200, 100);
    Step();
    EXPECT_EQ(panel->rotations_box().text(), u"(0.5; 1),(-1; 2),");
    // Showing them changed nothing.
    EXPECT_EQ(path->points.at(1).rotations, (std::vector<Rotation>{{0.5f, 1}, {-1, 2}}));

    // Back on walls, and in play, both hide.
    Key(69);
    Step();
    EXPECT_FALSE(panel->rotations_box().mVisible);
    EXPECT_FALSE(panel->closed_button().is_visible());
    Key(69);
    Key(115);
    Step();
    EXPECT_FALSE(panel->rotations_box().mVisible);
    EXPECT_FALSE(panel->closed_button().is_visible());
}

TEST_F(WalkHostTest, WhatIsEditedAndSavedComesBackInANewGame)
{
    Configure("debug/@cheating", "true");
    ShowWalk();
    Key(115);
    // Walls: a chain of three, then the first deleted at its free end, the last moving in.
    RightClickAt(10, 10);
    RightClickAt(100, 10);
    RightClickAt(100, 100);
    RightClickAt(200, 100);
    ClickAt(10, 10);
    m_system->input().set_key(46, true);
    Step();
    m_system->input().set_key(46, false);
    // Paths: two, the second closed with a turn at its end.
    Key(69);
    ClickAt(300, 300);
    RightClickAt(400, 300);
    ClickAt(500, 500);
    RightClickAt(600, 500);
    RightClickAt(600, 600);
    Panel()->rotations_box().set_text(u"(1.5; 0.25)");
    Panel()->apply();
    Panel()->closed_button().set_checked(true);

    const std::vector<walk::WallSegment> walls = Walk().collisions().segments();
    ASSERT_EQ(walls, (std::vector<walk::WallSegment>{{{100, 100}, {200, 100}}, {{100, 10}, {100, 100}}}));
    std::vector<walk::WalkEnemyPath> paths;
    for (const auto& path : Walk().editor().paths())
        paths.push_back(*path);
    ASSERT_EQ(paths.size(), 2u);
    Key(83);
    EXPECT_FALSE(Walk().collisions().changed());
    EXPECT_FALSE(Walk().editor().paths_changed());

    m_screen.reset();
    Step();
    ShowWalk();
    EXPECT_EQ(Walk().collisions().segments(), walls);
    ASSERT_EQ(Walk().editor().paths().size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(Walk().editor().paths()[i]->points, paths[i].points) << i;
        EXPECT_EQ(Walk().editor().paths()[i]->circular, paths[i].circular) << i;
    }
    EXPECT_TRUE(paths[1].circular);
    EXPECT_EQ(paths[1].points.at(2).rotations, (std::vector<Rotation>{{1.5f, 0.25f}}));
    EXPECT_FALSE(Walk().collisions().changed());
    EXPECT_FALSE(Walk().editor().paths_changed());
    // The enemies walk the saved paths.
    EXPECT_EQ(Walk().persons().size(), 3u);
}

} } // namespace
