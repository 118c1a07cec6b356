// The demo's walking game, as the build assembles it: its node of mini_games.xml, the walls and
// patrols the generator wrote, its pictures; the hero led through the garden's gaps to the finish,
// and every guard going round its patrol.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "WalkWorld.h"
#include "base/Stream.h"
#include "minigames/walk/WalkEnemyPath.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace walk_world;
using walk::Point;

// The demo folder comes from the build; SetUp makes it the working folder, so the relative names
// in the settings, such as graphics_dir, resolve against it.
const std::string demo_folder = SEEKSCAPE_DEMO_DIR;

// Each test gets the demo node's settings, a created game and the enemy paths read from the
// settings' enemies file. TearDown undoes the set-up in reverse order.
class WalkDemoTest : public test_support::FreshLogTest {
protected:
    void SetUp() override
    {
        FreshLogTest::SetUp();
        // The working folder must be the demo's before the config loads its values and before the
        // game opens any relative file.
        std::filesystem::current_path(demo_folder);
        velko::app_config().reset_for_tests();
        velko::app_config().load_values();
        m_app = std::make_unique<Zest::ZestAppBase>();
        velko::fenwix::create_skin(nullptr);

        const std::string file = demo_folder + "/data/logic/levels/mini_games.xml";
        velko::XmlTree tree;
        ASSERT_TRUE(tree.load(file.c_str()));
        // The cursor callback captures this and reads m_cursor each time it is called, so a test
        // steers the hero just by assigning m_cursor before its updates.
        m_settings =
            std::make_shared<walk::WalkSettings>(tree, file, "mini_games/walk_demo", [this] { return m_cursor; });
        m_game.create(m_settings);
        // The paths are read apart from the game, so a test can build guards from them directly.
        velko::io::IFStream in(m_settings->enemies_path());
        walk::read_enemies_file(in, m_paths);
    }

    void TearDown() override
    {
        // The game goes first, before the skin and the app it was created with, reversing SetUp.
        m_game.release();
        velko::fenwix::destroy_skin();
        velko::game::logic::uninstall_skins();
        m_app.reset();
        velko::app_config().reset_for_tests();
        FreshLogTest::TearDown();
    }

    std::unique_ptr<Zest::ZestAppBase> m_app;
    std::shared_ptr<walk::WalkSettings> m_settings;
    TestWalk m_game;
    walk::EnemyPaths m_paths;
    // This is read only through the settings' cursor callback; tests set it before pressing or
    // updating.
    velko::math::Point2<std::int32_t> m_cursor;
};

TEST_F(WalkDemoTest, TheNodeTheFilesAndThePicturesLoad)
{
    EXPECT_EQ(m_settings->graphics_dir(), "data/gui/minigames/walk_demo");
    EXPECT_EQ(m_settings->hero_start_position(), (Point{80, 680}));
    EXPECT_EQ(m_settings->finish_radius(), 40.0f);
    EXPECT_GT(m_settings->hero_speed().speed_max_abs, 0.0f);
    EXPECT_GT(m_settings->enemy_speed().rotation_speed_abs, 0.0f);

    // These counts pin the generated data: 8 walls and 3 paths. The first path is open with 2
    // points, its second point holding 3 turns; the second path is circular with 4 points.
    EXPECT_EQ(m_game.collisions().segments().size(), 8u);
    ASSERT_EQ(m_paths.size(), 3u);
    EXPECT_FALSE(m_paths[0]->circular);
    EXPECT_EQ(m_paths[0]->points.size(), 2u);
    EXPECT_EQ(m_paths[0]->points[1].rotations.size(), 3u);
    EXPECT_TRUE(m_paths[1]->circular);
    EXPECT_EQ(m_paths[1]->points.size(), 4u);

    // Every picture the settings name must load to a real image; the failing name is printed.
    for (const std::string& name : {m_settings->hero_image(), m_settings->enemy_image(), m_settings->background_path()})
        EXPECT_NE(m_game.image(name).GetImage(), nullptr) << name;
    const auto hero = m_game.add(std::make_shared<walk::WalkHero>());
    EXPECT_EQ(hero->vision_range(), 200.0f);
    EXPECT_LT(hero->vision_cos_half(), 1.0f);
    // No runtime expectation may have been logged while loading and adding the hero.
    EXPECT_EQ(log_text().find("EXPECT"), std::string::npos) << log_text();
}

TEST_F(WalkDemoTest, TheHeroWindsThroughTheGapsToTheFinish)
{
    const auto hero = m_game.add(std::make_shared<walk::WalkHero>());
    // walk_to aims the cursor at the target and updates in 33 ms steps until the hero stands
    // exactly on it, or 400 steps (13.2 s of play) pass. It returns where the hero stopped, so a
    // blocked walk shows as a position short of the target.
    const auto walk_to = [&](Point target) {
        m_cursor = {static_cast<std::int32_t>(target.x), static_cast<std::int32_t>(target.y)};
        for (int step = 0; step < 400 && hero->position() != target; ++step)
            m_game.update(0.033f);
        return hero->position();
    };
    // The select button is pressed once and never released, so each later cursor change alone
    // sends the hero off.
    m_game.on_select_press();

    // Straight at the finish, the first hedge row stops it.
    EXPECT_GT(walk_to({100, 90}).y, 570.0f);

    // Round the rows' open ends, one after the other.
    for (const Point waypoint : {Point{820, 680}, Point{820, 475}, Point{200, 475}, Point{200, 285}, Point{700, 285},
                                 Point{700, 90}, Point{100, 90}})
        EXPECT_EQ(walk_to(waypoint), waypoint);
    EXPECT_EQ(log_text().find("EXPECT"), std::string::npos) << log_text();
}

TEST_F(WalkDemoTest, EveryGuardGoesRoundItsPatrol)
{
    // Each guard is added to the game but driven by its own on_update, not by game.update, so only
    // that guard moves in its loop.
    for (const auto& path : m_paths) {
        const auto guard = m_game.add(std::make_shared<walk::WalkEnemy>(*path));
        // Positions are kept as exact float pairs, so a point counts only if the guard lands on
        // it, not if it passes near it.
        std::set<std::pair<float, float>> reached;
        // 1200 steps of 33 ms give each guard 39.6 s to reach every point of its path.
        for (int step = 0; step < 1200; ++step) {
            guard->on_update(0.033f);
            reached.insert({guard->position().x, guard->position().y});
        }
        for (const walk::PathPoint& point : path->points)
            EXPECT_EQ(reached.count({point.position.x, point.position.y}), 1u)
                << point.position.x << ", " << point.position.y;
    }
    EXPECT_EQ(log_text().find("EXPECT"), std::string::npos) << log_text();
}

} } // namespace
