// The walking game's figures: the hero led by the held button, stopping on release and waiting at
// the start while the developer edits, with the developer's keys and teleport; the enemies' patrols
// with their timed turns; and the vision test.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "WalkWorld.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace walk_world;
using walk::Point;
using walk::Rotation;
using walk::WalkEnemy;
using walk::WalkEnemyPath;
using walk::WalkHero;

// 2π as a float, used to bring a measured turn back into [-π, π].
constexpr float two_pi = 6.2831855f;

// Converts degrees to radians, so degrees(90) is about 1.5708.
float degrees(float value)
{
    return value * 3.1415927f / 180.0f;
}

// Every test starts with a created game. Figures are added through m_game.add, which hands back
// the shared pointer so the test can inspect the figure afterwards.
class WalkPersonTest : public WalkTest {
protected:
    void SetUp() override
    {
        WalkTest::SetUp();
        create_game();
    }

    std::shared_ptr<WalkHero> add_hero() { return m_game.add(std::make_shared<WalkHero>()); }

    std::shared_ptr<WalkEnemy> add_enemy(const WalkEnemyPath& path)
    {
        return m_game.add(std::make_shared<WalkEnemy>(path));
    }
};

// ---- The hero ------------------------------------------------------------------------------------

TEST_F(WalkPersonTest, TheHeroStartsAtTheStartAndWalksAtTheHeldCursor)
{
    const auto hero = add_hero();
    // A new hero stands at (100, 200) facing 1.5 radians, with a top speed of 100 pixels a second.
    EXPECT_EQ(hero->position(), (Point{100, 200}));
    EXPECT_EQ(hero->angle(), 1.5f);
    EXPECT_EQ(hero->speed().speed_max_abs, 100.0f);

    // Not held: the cursor leads nowhere.
    m_cursor = {300, 200};
    // The cursor moved but the button is not pressed, so the update leaves the target on the
    // hero's own position.
    m_game.update(0.5f);
    EXPECT_EQ(hero->target(), (Point{100, 200}));

    // Held: the target follows the cursor at once, the steps and the turn begin with the next update.
    m_game.on_select_press();
    m_game.update(0.5f);
    EXPECT_EQ(hero->target(), (Point{300, 200}));
    // The cursor (300, 200) lies straight along +x from (100, 200), so the target angle is 0.
    EXPECT_EQ(hero->target_angle(), 0.0f);
    EXPECT_EQ(hero->rotation_speed(), 3.5f);
    m_game.update(0.1f);
    // An update of 0.1 s at 100 pixels a second gives 10 pixels, reaching (110, 200). The turn is
    // 3.5 × 0.1 = 0.35 radians, from 1.5 towards 0.
    EXPECT_EQ(hero->position(), (Point{110, 200}));
    EXPECT_FLOAT_EQ(hero->angle(), 1.5f - 0.35f);

    // Released mid-turn: it stands where it is, keeping its angle.
    m_game.on_select_release();
    const float angle = hero->angle();
    // Releasing sets the target to the current position and the target angle to the current angle,
    // so later updates neither move nor turn the hero.
    EXPECT_EQ(hero->target(), hero->position());
    EXPECT_EQ(hero->target_angle(), angle);
    m_game.update(0.5f);
    EXPECT_EQ(hero->position(), (Point{110, 200}));
    EXPECT_EQ(hero->angle(), angle);
}

TEST_F(WalkPersonTest, StepsAreTheSpeedTimesTheTimeAndLandOnTheTarget)
{
    const auto hero = add_hero();
    const struct {
        Point target;
        float dt;
        Point position;
    } cases[] = {
        // Half a pixel away at 100 pixels a second, a hundredth of a second arrives exactly.
        {{100.5f, 200}, 0.01f, {100.5f, 200}},
        {{100, 250}, 0.1f, {100, 210}},
        {{130, 240}, 0.1f, {106, 208}},
    };
    for (const auto& c : cases) {
        // Placing the hero resets both its position and its angle, so each case starts from the
        // same state.
        hero->place({100, 200}, 0);
        hero->set_target(c.target);
        hero->on_update(c.dt);
        EXPECT_NEAR(hero->position().x, c.position.x, 1e-4f);
        EXPECT_NEAR(hero->position().y, c.position.y, 1e-4f);
    }
    // Repeats the half-pixel case with exact equality: a step of 1 pixel would pass the target, so
    // the hero lands exactly on it.
    hero->place({100, 200}, 0);
    hero->set_target({100.5f, 200});
    hero->on_update(0.01f);
    EXPECT_EQ(hero->position(), (Point{100.5f, 200}));
}

TEST_F(WalkPersonTest, TurnsTakeTheShorterWayRound)
{
    const auto hero = add_hero();
    const struct {
        const char* name;
        float from, to;
        float step;  // the signed turn of one update
    } cases[] = {
        {"350 degrees ahead turns back", 0, degrees(350), -0.1f},
        {"10 degrees ahead turns ahead", 0, degrees(10), 0.1f},
        {"across zero the other way", degrees(350), degrees(10), 0.1f},
        {"across zero backwards", degrees(10), degrees(350), -0.1f},
    };
    for (const auto& c : cases) {
        hero->place({100, 200}, c.from);
        // Turning at 1 radian a second, one update of 0.1 s turns by 0.1 in either direction.
        hero->turn_to(c.to, 1.0f);
        hero->on_update(0.1f);
        float turned = hero->angle() - c.from;
        // A turn back from 0 can read as 2π − 0.1. Subtracting 2π makes it −0.1, so a turn across
        // zero is measured as the small signed step.
        if (turned > 3.1415927f)
            turned -= two_pi;
        if (turned < -3.1415927f)
            turned += two_pi;
        EXPECT_NEAR(turned, c.step, 1e-5f) << c.name;
        // On until it lands exactly on the target angle.
        for (int i = 0; i < 10 && hero->angle() != hero->target_angle(); ++i)
            hero->on_update(0.1f);
        EXPECT_EQ(hero->angle(), hero->target_angle()) << c.name;
    }
}

TEST_F(WalkPersonTest, WhileTheDeveloperEditsTheHeroWaitsAtTheStart)
{
    const auto hero = add_hero();
    // In edit mode the press and the cursor move nothing, and the hero keeps its start angle. Play
    // and edit modes are both expected, so nothing is logged.
    m_game.set_mode(walk::Walk::edit);
    m_game.on_select_press();
    m_cursor = {300, 200};
    m_game.update(0.5f);
    m_game.update(0.5f);
    EXPECT_EQ(hero->position(), (Point{100, 200}));
    EXPECT_EQ(hero->angle(), 1.5f);
    EXPECT_EQ(expectations("game().mode() == Walk::edit"), 0u);

    // A mode that is neither is logged and waits as well.
    m_game.set_mode(7);
    // Mode 7 is neither play nor edit: the hero still waits, and the one update logs the
    // expectation once.
    m_game.update(0.5f);
    EXPECT_EQ(hero->position(), (Point{100, 200}));
    EXPECT_EQ(expectations("game().mode() == Walk::edit"), 1u);
}

TEST_F(WalkPersonTest, TheDevelopersKeysAndTeleportNeedCheatingAndPlay)
{
    const float dt = 0.1f;
    const float start = 1.5f;
    // One update's step at top speed along the start angle, which is what the up and down keys add
    // to or take from the start.
    const Point ahead{std::cos(start) * 100.0f * dt, std::sin(start) * 100.0f * dt};
    const struct {
        const char* name;
        std::function<void()> act;
        std::function<void(const WalkHero&)> check;  // the effect when it acts
    } keys[] = {
        {"up walks ahead", [this] { m_input.set_key(38, true); },
         [&](const WalkHero& hero) { EXPECT_EQ(hero.target(), (Point{100, 200} + ahead)); }},
        {"down walks back", [this] { m_input.set_key(40, true); },
         [&](const WalkHero& hero) { EXPECT_EQ(hero.target(), (Point{100, 200} - ahead)); }},
        {"left turns back", [this] { m_input.set_key(37, true); },
         [&](const WalkHero& hero) { EXPECT_EQ(hero.angle(), start - dt * 2.0734513f); }},
        {"right turns on", [this] { m_input.set_key(39, true); },
         [&](const WalkHero& hero) { EXPECT_EQ(hero.angle(), start + dt * 2.0734513f); }},
        {"the context click teleports", [this] { m_game.on_context_press(); },
         [&](const WalkHero& hero) {
             EXPECT_EQ(hero.position(), (Point{30, 40}));
             EXPECT_EQ(hero.angle(), start);
         }},
    };
    // Every key is tried under all four combinations of cheating and mode. Only cheating in play
    // mode gives the key its effect; in every other combination the hero keeps its start position,
    // target and angle.
    for (const bool cheating : {false, true}) {
        for (const int mode : {walk::Walk::play, walk::Walk::edit}) {
            for (const auto& key : keys) {
                SCOPED_TRACE(std::string(key.name) + (cheating ? ", cheating" : "") + ", mode " + std::to_string(mode));
                set_config("debug/@cheating", cheating);
                // Releasing the game and clearing the input stop the previous key and hero from
                // carrying over; a new hero is added for each run.
                m_game.release();
                m_input = {};
                m_game.set_mode(mode);
                const auto hero = add_hero();
                // The cursor at (30, 40) is where the context click teleports the hero, and the
                // teleport keeps the hero's angle.
                m_cursor = {30, 40};
                key.act();
                m_game.update(dt);
                if (cheating && mode == walk::Walk::play) {
                    key.check(*hero);
                } else {
                    EXPECT_EQ(hero->position(), (Point{100, 200}));
                    EXPECT_EQ(hero->target(), (Point{100, 200}));
                    EXPECT_EQ(hero->angle(), start);
                }
            }
        }
    }
}

TEST_F(WalkPersonTest, TheDeveloperMayStopTheHeroFollowingTheCursor)
{
    // With this flag set, holding the button over the cursor gives the hero no target, so it stays
    // at the start.
    set_config("debug/@walk_hero_disable_moving_by_mouse", true);
    const auto hero = add_hero();
    m_game.on_select_press();
    m_cursor = {300, 200};
    m_game.update(0.5f);
    m_game.update(0.5f);
    EXPECT_EQ(hero->target(), (Point{100, 200}));
    EXPECT_EQ(hero->position(), (Point{100, 200}));
}

TEST_F(WalkPersonTest, AFigureWithoutItsPictureTurnsButDoesNotMove)
{
    // Removing the hero's size leaves it without a picture. Turning at 3.5 radians a second from
    // 1.5, it reaches the cursor's angle 0 within an update, but it never moves.
    m_app->sizes.erase("hero");
    const auto hero = add_hero();
    m_game.on_select_press();
    m_cursor = {300, 200};
    m_game.update(0.5f);
    m_game.update(0.5f);
    EXPECT_EQ(hero->position(), (Point{100, 200}));
    EXPECT_EQ(hero->angle(), 0.0f);
    EXPECT_GE(expectations("image"), 1u);
}

// ---- Enemies -------------------------------------------------------------------------------------

WalkEnemyPath make_path(std::vector<walk::PathPoint> points, bool circular)
{
    WalkEnemyPath path;
    path.points = std::move(points);
    path.circular = circular;
    return path;
}

// A path point with the turns made there; each turn is a change of angle followed by the time it
// takes, as the timed-turn test shows.
walk::PathPoint stop(float x, float y, std::vector<Rotation> rotations = {})
{
    walk::PathPoint point({x, y});
    point.rotations = std::move(rotations);
    return point;
}

// What the enemy did, action by action: "turn <dangle> at <x>,<y>" or "move <x>,<y>".
std::vector<std::string> patrol(WalkEnemy& enemy, int updates, float dt)
{
    std::vector<std::string> done;
    const walk::PersonAction* last = nullptr;
    // An action that lasts several updates is recorded once, on the update where it first appears;
    // updates without an action are skipped.
    for (int i = 0; i < updates; ++i) {
        enemy.on_update(dt);
        const walk::PersonAction* action = enemy.action().get();
        if (action == last || action == nullptr)
            continue;
        last = action;
        const auto text = [](Point p) {
            // Coordinates are cut to integers, and a turn's dangle is multiplied by 10 and cut, so
            // 0.2 shows as "turn 2".
            return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
        };
        if (const auto* move = dynamic_cast<const walk::PersonActionMove*>(action))
            done.push_back("move " + text(move->point()));
        else if (const auto* turn = dynamic_cast<const walk::PersonActionRotation*>(action))
            done.push_back("turn " + std::to_string(static_cast<int>(turn->rotation().dangle * 10)) + " at " +
                           text(enemy.position()));
    }
    return done;
}

TEST_F(WalkPersonTest, EnemiesPatrolClosedAndOpenPaths)
{
    // Each point turns by 0.1, 0.2 or 0.3 radians over 0.05 s.
    const std::vector<walk::PathPoint> points{stop(0, 0, {{0.1f, 0.05f}}), stop(100, 0, {{0.2f, 0.05f}}),
                                              stop(100, 100, {{0.3f, 0.05f}})};
    // Round: the turns of point 1 are made on point 0, then each point's on arriving there.
    const auto round = add_enemy(make_path(points, true));
    EXPECT_EQ(round->position(), (Point{0, 0}));
    EXPECT_EQ(round->angle(), 0.0f);  // facing point 1
    EXPECT_EQ(round->speed().speed_max_abs, 50.0f);
    // Updates of 10 s at 50 pixels a second cover up to 500 pixels, more than the longest leg of
    // about 141. In the recorded sequence every action appears once, and the first move heads for
    // (100, 100).
    EXPECT_EQ(patrol(*round, 8, 10),
              (std::vector<std::string>{"turn 2 at 0,0", "move 100,100", "turn 3 at 100,100", "move 0,0",
                                        "turn 1 at 0,0", "move 100,0", "turn 2 at 100,0", "move 100,100"}));

    // Forth and back, without turns: 0, then 2, 1, 0, 1, 2, 1, 0.
    const auto open = add_enemy(make_path({stop(0, 0), stop(100, 0), stop(100, 100)}, false));
    EXPECT_EQ(patrol(*open, 7, 10), (std::vector<std::string>{"move 100,100", "move 100,0", "move 0,0", "move 100,0",
                                                               "move 100,100", "move 100,0", "move 0,0"}));
    // A two-point open path goes back to its first point.
    const auto pair = add_enemy(make_path({stop(0, 0), stop(100, 0)}, false));
    EXPECT_EQ(patrol(*pair, 3, 10), (std::vector<std::string>{"move 0,0", "move 100,0", "move 0,0"}));
}

TEST_F(WalkPersonTest, AnEnemyOfOnePointOrNoneStands)
{
    const auto post = add_enemy(make_path({stop(40, 50, {{1.0f, 0.5f}})}, false));
    // A single point gives no action at all: the enemy stays on it, and its turn of 1 radian is
    // never made.
    EXPECT_TRUE(patrol(*post, 5, 1).empty());
    EXPECT_EQ(post->position(), (Point{40, 50}));
    EXPECT_EQ(post->angle(), 0.0f);  // its point's turns are never made

    const auto nowhere = add_enemy(make_path({}, true));
    // An empty path logs once when the enemy is added; the enemy then stands at the origin with a
    // zero target and zero angles.
    EXPECT_EQ(expectations("!m_path.points.empty()"), 1u);
    EXPECT_TRUE(patrol(*nowhere, 5, 1).empty());
    EXPECT_EQ(nowhere->position(), (Point{0, 0}));
    EXPECT_EQ(nowhere->target(), (Point{0, 0}));
    EXPECT_EQ(nowhere->angle(), 0.0f);
    EXPECT_EQ(nowhere->target_angle(), 0.0f);
}

TEST_F(WalkPersonTest, TurnsTakeTheirTimeAndOneWithoutTimeIsLoggedAndInstant)
{
    // A quarter turn in a second, at 0.25 s steps.
    const auto timed = add_enemy(make_path({stop(0, 0), stop(100, 0, {{degrees(90), 1.0f}})}, true));
    timed->on_update(0.25f);  // starts the turn
    ASSERT_NE(dynamic_cast<const walk::PersonActionRotation*>(timed->action().get()), nullptr);
    // The rotation speed is the turn over its time: 90° over 1 s.
    EXPECT_EQ(timed->rotation_speed(), degrees(90));
    for (int i = 0; i < 3; ++i)
        timed->on_update(0.25f);
    EXPECT_FALSE(timed->action()->finished());
    // Three more updates of 0.25 s give 3 × 22.5° = 67.5°, so the update that started the turn did
    // not turn the enemy.
    EXPECT_NEAR(timed->angle(), degrees(67.5f), 1e-5f);
    timed->on_update(0.5f);
    // The final 0.5 s would go past 90°, but the angle lands exactly on it.
    EXPECT_EQ(timed->angle(), degrees(90));

    const auto instant = add_enemy(make_path({stop(0, 0), stop(100, 0, {{-1.0f, 0.0f}})}, true));
    instant->on_update(0.01f);
    EXPECT_EQ(expectations("m_rotation.dtime > 0"), 1u);
    // A turn with zero time logs the expectation and gets an infinite rotation speed, so the next
    // update makes the whole turn of −1 at once, leaving the angle at 2π − 1.
    EXPECT_EQ(instant->rotation_speed(), std::numeric_limits<float>::infinity());
    instant->on_update(0.01f);
    EXPECT_FLOAT_EQ(instant->angle(), two_pi - 1.0f);
}

TEST_F(WalkPersonTest, AMoveAWallBlocksNeverFinishes)
{
    // A wall on x = 50 from y = −50 to 50 lies across the straight line from the origin to (100,
    // 0).
    m_game.collisions().add_segment({{50, -50}, {50, 50}});
    // The first move goes to point 2, across the wall.
    const auto enemy = add_enemy(make_path({stop(0, 0), stop(-10, 0), stop(100, 0)}, false));
    enemy->on_update(0.1f);
    const walk::PersonAction* move = enemy->action().get();
    ASSERT_NE(move, nullptr);
    for (int i = 0; i < 50; ++i)
        enemy->on_update(0.1f);
    EXPECT_EQ(enemy->action().get(), move);
    EXPECT_FALSE(move->finished());
    // After 51 updates the same move is still the current action and unfinished, with the enemy
    // held 5 short of the wall.
    EXPECT_EQ(enemy->position(), (Point{45, 0}));  // pressed against the wall
}

// ---- Vision --------------------------------------------------------------------------------------

TEST_F(WalkPersonTest, AFigureSeesInsideItsSectorWithAFreeLine)
{
    // The vision picture is 80 x 50: a range of 50 and a cosine of 0.6 (its top corners on the rim).
    const auto hero = add_hero();
    hero->place({0, 0}, 0);
    EXPECT_EQ(hero->vision_range(), 50.0f);
    EXPECT_EQ(hero->vision_cos_half(), 0.6f);
    const struct {
        const char* name;
        Point p;
        bool seen;
    } cases[] = {
        {"ahead", {30, 0}, true},
        {"on the rim ahead", {50, 0}, true},
        {"past the rim", {50.01f, 0}, false},
        {"on the sector's edge", {15, 20}, true},
        {"just outside its edge", {15, 20.1f}, false},
        {"behind", {-10, 0}, false},
        {"its own place", {0, 0}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hero->sees(c.p), c.seen) << c.name;

    // A wall across the line hides; so does one that only one of the two lines beside it crosses.
    m_game.collisions().add_segment({{20, -10}, {20, 10}});
    EXPECT_FALSE(hero->sees({30, 0}));
    // Removing index 0 takes out the only wall, so each check sees one wall at a time.
    m_game.collisions().remove_segment(0);
    // This wall stops 0.0005 short of the line to (30, 0) and still hides it, while one stopping
    // 0.002 short does not. So at x = 20 the lines beside the sight line lie between those two
    // offsets from it.
    m_game.collisions().add_segment({{20, -10}, {20, -0.0005f}});
    EXPECT_FALSE(hero->sees({30, 0}));
    m_game.collisions().remove_segment(0);
    m_game.collisions().add_segment({{20, -10}, {20, -0.002f}});
    EXPECT_TRUE(hero->sees({30, 0}));
    // The hero's vision picture is present, so none of these checks logs a missing image.
    EXPECT_EQ(expectations("image"), 0u);
}

TEST_F(WalkPersonTest, AFigureWithoutAProperVisionPictureIsBlind)
{
    const struct {
        const char* name;
        bool present;
        std::pair<int, int> size;
        const char* logged;
    } cases[] = {
        {"no picture", false, {0, 0}, "image"},
        {"wider than twice its height", true, {101, 50}, "r >= w_half"},
    };
    for (const auto& c : cases) {
        // The fixture's game is released before a fresh game is made for each case.
        m_game.release();
        TestWalk fresh;  // a game whose picture cache has not seen the picture
        fresh.create(settings_of(default_node));
        if (c.present)
            m_app->sizes["vision_sector"] = c.size;
        else
            m_app->sizes.erase("vision_sector");
        const auto hero = fresh.add(std::make_shared<WalkHero>());
        hero->place({0, 0}, 0);
        const std::size_t before = expectations(c.logged);
        EXPECT_FALSE(hero->sees({10, 0})) << c.name;
        EXPECT_FALSE(hero->sees({0, 0})) << c.name;
        // Each of the two sees calls logs once, and both answer false, the hero's own place
        // included. Without a proper picture, vision_cos_half stays infinite.
        EXPECT_EQ(expectations(c.logged) - before, 2u) << c.name;
        EXPECT_EQ(hero->vision_cos_half(), std::numeric_limits<float>::infinity()) << c.name;
    }
}

// ---- The game's pictures and cursor ---------------------------------------------------------------

TEST_F(WalkPersonTest, TheGameKeepsItsPicturesAndRemembersMissingOnes)
{
    const Zest::SharedImageHandle hero = m_game.image("data/walk/hero");
    ASSERT_NE(hero.GetImage(), nullptr);
    // A second fetch of the same name returns the same image, and a missing picture returns null
    // both times.
    EXPECT_EQ(m_game.image("data/walk/hero").GetImage(), hero.GetImage());
    EXPECT_EQ(m_game.image("data/walk/background").GetImage(), nullptr);
    EXPECT_EQ(m_game.image("data/walk/background").GetImage(), nullptr);
    const int hero_loads = m_app->loads["hero"];
    const int background_loads = m_app->loads["background"];
    EXPECT_GE(hero_loads, 1);
    EXPECT_GE(background_loads, 1);
    m_game.image("data/walk/hero");
    m_game.image("data/walk/background");
    // Fetching both names again adds no loads, so the game remembers a missing picture as well as
    // a present one.
    EXPECT_EQ(m_app->loads["hero"], hero_loads);
    EXPECT_EQ(m_app->loads["background"], background_loads);
}

TEST_F(WalkPersonTest, TheCursorComesFromTheHost)
{
    m_cursor = {7, 9};
    // mouse_position reads the host's function, which here returns the fixture's m_cursor.
    EXPECT_EQ(m_game.mouse_position(), (velko::math::Point2<std::int32_t>{7, 9}));
    TestWalk without;
    velko::XmlTree tree;
    ASSERT_TRUE(tree.load(at("prog/mini_games.xml").c_str()));
    // These settings get an empty MousePositionFunction; calling an empty std::function throws
    // std::bad_function_call.
    without.create(std::make_shared<walk::WalkSettings>(tree, at("prog/mini_games.xml"), "mini_games/walk_demo",
                                                        walk::MousePositionFunction()));
    EXPECT_THROW(without.mouse_position(), std::bad_function_call);
}

} } // namespace
