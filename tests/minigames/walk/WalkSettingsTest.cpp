// The walking game's settings node: every key, the files and pictures named from the graphics
// folder, the start angle's default, and the errors of the required pairs and of numbers that are not.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "WalkWorld.h"
#include "support/ErrorText.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace walk_world;

TEST_F(WalkTest, SettingsReadEveryKeyOfTheNode)
{
    m_cursor = {12, 34};
    const auto settings = settings_of(default_node);
    EXPECT_EQ(settings->graphics_dir(), "data/walk");
    const walk::SpeedParams& hero = settings->hero_speed();
    EXPECT_EQ(hero.speed_max_abs, 100.0f);
    EXPECT_EQ(hero.acceleration_abs, 1.0f);
    EXPECT_EQ(hero.back_acceleration_abs, 2.0f);
    EXPECT_EQ(hero.rotation_speed_abs, 3.5f);
    const walk::SpeedParams& enemy = settings->enemy_speed();
    EXPECT_EQ(enemy.speed_max_abs, 50.0f);
    EXPECT_EQ(enemy.acceleration_abs, 4.0f);
    EXPECT_EQ(enemy.back_acceleration_abs, 5.0f);
    EXPECT_EQ(enemy.rotation_speed_abs, 2.0f);
    EXPECT_EQ(settings->hero_start_position(), (walk::Point{100, 200}));
    EXPECT_EQ(settings->hero_start_angle(), 1.5f);
    EXPECT_EQ(settings->finish_position(), (walk::Point{900, 700}));
    EXPECT_EQ(settings->finish_radius(), 40.0f);
    EXPECT_EQ(settings->mouse_position_function()(), (velko::math::Point2<std::int32_t>{12, 34}));

    // Files and pictures are named from graphics_dir: "data/walk" joined with "/" and the name
    // gives "data/walk/obstacles.dat". Picture names carry no extension.
    EXPECT_EQ(settings->obstacles_path(), "data/walk/obstacles.dat");
    EXPECT_EQ(settings->enemies_path(), "data/walk/enemies.dat");
    EXPECT_EQ(settings->hero_image(), "data/walk/hero");
    EXPECT_EQ(settings->enemy_image(), "data/walk/enemy");
    EXPECT_EQ(settings->vision_image(), "data/walk/vision_sector");
    EXPECT_EQ(settings->background_path(), "data/walk/background");
}

TEST_F(WalkTest, MissingNumbersReadZeroAndAStartWithoutAngleFacesAlongX)
{
    // The node holds only the start and finish positions, the two keys whose absence the next test
    // shows to be an error; graphics_dir, both speed nodes, the angle and the radius are all left
    // out.
    const auto settings = settings_of("<walk_demo><hero_start position=\"1;2\"/><hero_finish position=\"3;4\"/>"
                                      "</walk_demo>");
    EXPECT_EQ(settings->graphics_dir(), "");
    EXPECT_EQ(settings->hero_speed().speed_max_abs, 0.0f);
    EXPECT_EQ(settings->enemy_speed().rotation_speed_abs, 0.0f);
    EXPECT_EQ(settings->hero_start_position(), (walk::Point{1, 2}));
    EXPECT_EQ(settings->hero_start_angle(), 0.0f);
    EXPECT_EQ(settings->finish_radius(), 0.0f);
}

TEST_F(WalkTest, BadSettingsNameTheKeyAndTheFile)
{
    // The same path settings_of writes the node to, so each error message must name it.
    const std::string file = at("prog/mini_games.xml");
    const struct {
        const char* name;
        std::string node;
        std::string key;
    } cases[] = {
        {"no start", "<walk_demo><hero_finish position=\"3;4\"/></walk_demo>", "hero_start/@position"},
        {"start without ;", "<walk_demo><hero_start position=\"1 2\"/><hero_finish position=\"3;4\"/></walk_demo>",
         "hero_start/@position"},
        {"no finish", "<walk_demo><hero_start position=\"1;2\"/></walk_demo>", "hero_finish/@position"},
        {"finish without ;",
         "<walk_demo><hero_start position=\"1;2\"/><hero_finish position=\"3\" radius=\"4\"/></walk_demo>",
         "hero_finish/@position"},
    };
    // Each case must throw std::runtime_error. find returning 0 means the message begins with this
    // prefix, which names the key under mini_games/walk_demo and the file. Text after the final ":
    // " is left unchecked.
    for (const auto& c : cases) {
        const std::string text = test_support::error_text<std::runtime_error>([&] { settings_of(c.node); });
        EXPECT_EQ(text.find("Bad mini-game setting: mini_games/walk_demo/" + c.key + " in " + file + ": "), 0u)
            << c.name << ": " << text;
    }

    // A number that is not one keeps the conversion's text, with the key and the file.
    const std::string text = test_support::error_text<std::domain_error>([&] {
        // The start and finish are valid here, so the only failure is "fast". It throws
        // std::domain_error rather than the runtime_error of the required keys.
        settings_of("<walk_demo><hero_speed_params speed_max_abs=\"fast\"/><hero_start position=\"1;2\"/>"
                    "<hero_finish position=\"3;4\"/></walk_demo>");
    });
    // Both checks only ask that the text appears somewhere in the message, so their order within
    // it is not fixed.
    EXPECT_NE(text.find("Cannot convert value to float"), std::string::npos) << text;
    EXPECT_NE(text.find("mini_games/walk_demo/hero_speed_params/@speed_max_abs in " + file), std::string::npos) << text;
}

TEST_F(WalkTest, TheDevelopersSwitchesAreWrittenWithTheirDefaultsAndRead)
{
    // SetUp reset the config and loaded its values, and that load writes every switch with its
    // default. That is why the four keys exist even though the test has set none of them.
    EXPECT_FALSE(walk::draw_hero_vision());
    EXPECT_EQ(walk::place_radius(), 3.0f);
    for (const char* key : {"walk/@time_for_hint", "debug/@walk__draw_hero_vision",
                            "debug/@walk_hero_disable_moving_by_mouse", "editor/@place_radius"})
        EXPECT_TRUE(velko::app_config().exists(key)) << key;
    EXPECT_EQ(velko::app_config().get("walk/@time_for_hint", 0.0f), 30.0f);

    // The place radius is set without load_values and still reads back as 10. The vision switch
    // goes through set_config, which sets it and then reloads the values.
    velko::app_config().set("editor/@place_radius", 10.0f);
    set_config("debug/@walk__draw_hero_vision", true);
    EXPECT_TRUE(walk::draw_hero_vision());
    EXPECT_EQ(walk::place_radius(), 10.0f);
}

} } // namespace
