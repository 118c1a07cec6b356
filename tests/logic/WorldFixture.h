#pragma once
// A fixture over the test world for the tests of objects on the scene: the settings are cleared
// around every test, and the world is the derived fixture's to start.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/ConfigStore.h"
#include "base/FreshLogTest.h"
#include "logic/game/Game.h"
#include "logic/GameTestWorld.h"
#include "logic/objects/Obj.h"
#include "logic/level/Position.h"
#include "platform/CrtRandom.h"

namespace world_fixture {

namespace logic = velko::game::logic;

// A visible position in the level's only window and plane, high above anything generated.
inline logic::Position high_spot(float x, float y)
{
    return logic::Position(0, 0, velko::math::Vector2{x, y}, 1000, true);
}

class WorldTest : public test_support::FreshLogTest {
protected:
    static constexpr std::int32_t no_cursor_kind = 0;

    void SetUp() override
    {
        FreshLogTest::SetUp();
        test_world::configure_settings({});
    }

    void TearDown() override
    {
        m_world.reset();
        velko::app_config().reset_for_tests();
        FreshLogTest::TearDown();
    }

    // The world in the test's "levels" folder; the draws then start from seed 1 (the game seeded
    // them from the clock).
    void start_world(const std::vector<test_world::CatalogueEntry>& entries = test_world::default_catalogue(),
                     const std::string& level_text = test_world::simple_level_xml())
    {
        m_world = std::make_unique<test_world::GameTestWorld>(work_path("levels"), entries, level_text);
        platform::crt_srand(1);
    }

    logic::Game& game() { return m_world->game; }
    test_world::TestGameCreator& creator() { return m_world->creator; }
    test_world::TestCampaignData& campaign() { return m_world->campaign; }

    // The cursor kind the object asks for with the cursor at the point (none until it asks), the
    // hash refreshed first.
    std::int32_t hover_kind(logic::Obj& obj, velko::math::Vector2 cursor)
    {
        creator().set_cursor_pos(cursor);
        game().hash_ranger().refresh(game(), game().objs());
        game().set_cursor_kind(no_cursor_kind);
        obj.update(0.0f);
        return game().cursor_kind();
    }

    std::unique_ptr<test_world::GameTestWorld> m_world;
};

} // namespace world_fixture
