#pragma once
// A walking game for the tests: its node of a settings file written into the program folder (the
// working folder), pictures of chosen sizes served through the resources skin, the cursor held by
// the test, and figures added and stepped by hand. Until the game's own set-up exists, a small game
// derived from Walk keeps the settings and loads the walls.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "base/ConfigStore.h"
#include "base/FreshLogTest.h"
#include "base/XmlTree.h"
#include "fenwix/gui/Events.h"
#include "fenwix/gui/Skin.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/DDImage.h"
#include "logic/game/SkinServices.h"
#include "minigames/walk/Collisions.h"
#include "minigames/walk/Walk.h"
#include "minigames/walk/WalkPerson.h"
#include "minigames/walk/WalkSettings.h"
#include "support/StoredBytes.h"

namespace walk_world {

namespace walk = velko::walk;

// Pictures by the last part of their resource name ("hero"), of the sizes set; others do not load.
class PictureApp : public Zest::ZestAppBase {
public:
    Zest::DDImage* LoadDDImage(const std::string& path, bool) override
    {
        const std::string name = path.substr(path.find_last_of("/\\") + 1);
        ++loads[name];
        const auto found = sizes.find(name);
        if (found == sizes.end())
            return nullptr;
        auto* image = new Zest::DDImage(nullptr);
        image->Create(found->second.first, found->second.second);
        image->mFilePath = path;
        return image;
    }

    std::map<std::string, std::pair<int, int>> sizes;
    std::map<std::string, int> loads;  // the attempts, by name
};

class TestWalk : public walk::Walk {
public:
    void create(std::shared_ptr<velko::fenwix::MiniGameSettingsBase> settings) override
    {
        set_settings(std::dynamic_pointer_cast<walk::WalkSettings>(settings));
        collisions().load();
    }
    void release() override { persons().clear(); }
    void draw(Zest::Graphics* g) override
    {
        for (const auto& person : persons())
            person->draw(g);
    }
    void on_select_press() override
    {
        for (const auto& person : persons())
            person->on_select_press();
    }
    void on_select_release() override
    {
        for (const auto& person : persons())
            person->on_select_release();
    }
    void on_context_press() override
    {
        for (const auto& person : persons())
            person->on_context_press();
    }
    void on_context_release() override
    {
        for (const auto& person : persons())
            person->on_context_release();
    }
    bool is_complete() override { return false; }
    void on_update(float dt) override
    {
        for (const auto& person : persons())
            person->on_update(dt);
    }

    template <class Person>
    std::shared_ptr<Person> add(std::shared_ptr<Person> person)
    {
        persons().push_back(person);
        person->set_game(this);
        return person;
    }
};

// The settings node the tests play on; the hero's picture gives a radius of 5 (a 6 x 8 picture).
inline const std::string default_node =
    "<walk_demo graphics_dir=\"data/walk\">"
    "<hero_speed_params speed_max_abs=\"100\" acceleration_abs=\"1\" back_acceleration_abs=\"2\" "
    "rotation_speed_abs=\"3.5\"/>"
    "<enemy_speed_params speed_max_abs=\"50\" acceleration_abs=\"4\" back_acceleration_abs=\"5\" "
    "rotation_speed_abs=\"2\"/>"
    "<hero_start position=\"100;200\" angle=\"1.5\"/>"
    "<hero_finish position=\"900;700\" radius=\"40\"/>"
    "</walk_demo>";

// "obstacles.dat" holding the walls.
inline std::string obstacles_file(std::initializer_list<walk::WallSegment> walls)
{
    std::string bytes = std::string("velko::io::Stream") + test_support::u32(2) + test_support::u8(0) +
                        test_support::u32(static_cast<std::uint32_t>(walls.size()));
    for (const walk::WallSegment& wall : walls) {
        for (const float value : {wall.a.x, wall.a.y, wall.b.x, wall.b.y})
            bytes += test_support::f32(value);
    }
    return bytes;
}

class WalkTest : public test_support::FreshLogTest {
protected:
    void SetUp() override
    {
        FreshLogTest::SetUp();
        // Relative data paths lie in the program folder, as the game runs there.
        std::filesystem::current_path(at("prog"));
        velko::app_config().reset_for_tests();
        velko::app_config().load_values();
        m_app = std::make_unique<PictureApp>();
        m_app->sizes = {{"hero", {6, 8}}, {"enemy", {6, 8}}, {"vision_sector", {80, 50}}};
        velko::fenwix::create_skin(nullptr);
        m_game.set_input(&m_input);
    }

    void TearDown() override
    {
        m_game.release();
        velko::fenwix::destroy_skin();
        velko::game::logic::uninstall_skins();
        m_app.reset();
        velko::app_config().reset_for_tests();
        FreshLogTest::TearDown();
    }

    static void set_config(const std::string& key, bool on)
    {
        velko::app_config().set(key, on);
        velko::app_config().load_values();
    }

    // Writes the settings file holding the node and reads the walk's settings from it.
    std::shared_ptr<walk::WalkSettings> settings_of(const std::string& node)
    {
        const std::string path = at("prog/mini_games.xml");
        write_file(path, "<data><mini_games>" + node + "</mini_games></data>");
        velko::XmlTree tree;
        EXPECT_TRUE(tree.load(path.c_str()));
        return std::make_shared<walk::WalkSettings>(tree, path, "mini_games/walk_demo",
                                                    [this] { return m_cursor; });
    }

    void create_game(const std::string& node = default_node) { m_game.create(settings_of(node)); }

    // The program folder's path of a file of the game's graphics folder.
    std::string data_file(const std::string& name) const { return at("prog/data/walk/" + name); }

    // Every "EXPECT: " line the log holds about the condition.
    std::size_t expectations(const std::string& condition) const
    {
        const std::string text = log_text();
        const std::string line = "EXPECT: " + condition + "\n";
        std::size_t count = 0;
        for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++count;
        return count;
    }

    std::unique_ptr<PictureApp> m_app;
    TestWalk m_game;
    velko::fenwix::Input m_input;
    velko::math::Point2<std::int32_t> m_cursor;
};

} // namespace walk_world
