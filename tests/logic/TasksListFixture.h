#pragma once
// Shared ground of the tests of the tasks lists: the base form of a save written out by hand,
// reading and writing a list through a stream, and a world whose game leaves the takes to the list
// under test.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/Factory.h"
#include "base/FileBuf.h"
#include "base/FreshLogTest.h"
#include "base/SharedRefs.h"
#include "base/Stream.h"
#include "logic/game/Game.h"
#include "logic/game/GameAction.h"
#include "logic/GameTestWorld.h"
#include "logic/objects/MaterialObj.h"
#include "logic/StreamBytes.h"
#include "logic/tasks/TasksList.h"
#include "platform/CrtRandom.h"

namespace tasks_fixture {

namespace logic = velko::game::logic;
using Items = logic::TasksList::Items;

inline std::string items_bytes(const Items& items)
{
    std::string bytes = logic_bytes::u32(static_cast<std::uint32_t>(items.size()));
    for (const std::uint32_t item : items)
        bytes += logic_bytes::u32(item);
    return bytes;
}

// The kind's version byte and the base form of a saved list; the kind's own fields follow it.
struct SavedBase {
    std::uint32_t group_size = 3;
    Items shown;
    Items group_1_cur;
    Items group_1_all;
    Items done;
    bool refill = false;
    std::string action_title;
    std::string action_obj;
    std::string spare;

    std::string base_bytes() const
    {
        using namespace logic_bytes;
        return u8(0) + u8(0) + u32(group_size) + items_bytes(shown) + items_bytes(group_1_cur) +
               items_bytes(group_1_all) + items_bytes(done) + u8(refill ? 1 : 0) + u8(0) + str(action_title) +
               str(action_obj) + str(spare);
    }
};

inline void read_into(logic::TasksList& list, const std::string& bytes)
{
    logic_bytes::Input input(bytes);
    list.read(input.in);
    ASSERT_TRUE(input.in.good());
}

inline std::string written(const logic::TasksList& list)
{
    logic_bytes::Output output;
    list.write(output.out);
    return output.bytes();
}

// A list stored through a shared pointer twice (the second time as a reference to the first) and
// read back.
struct SharedRoundTrip {
    std::string stored;
    std::shared_ptr<logic::TasksList> first;
    std::shared_ptr<logic::TasksList> second;
};

inline void store_and_read_shared(const std::shared_ptr<logic::TasksList>& list, SharedRoundTrip& trip)
{
    velko::MemBuf buffer;
    {
        velko::io::OStream out(&buffer);
        velko::io::write_shared_ptr(out, list);
        velko::io::write_shared_ptr(out, list);
        ASSERT_TRUE(out.good());
    }
    trip.stored.assign(buffer.data(), buffer.size());
    velko::io::IStream in(&buffer);
    velko::io::read_shared_ptr(in, trip.first);
    velko::io::read_shared_ptr(in, trip.second);
    ASSERT_TRUE(in.good());
}

class TasksListWorldTest : public test_support::FreshLogTest {
protected:
    void SetUp() override
    {
        FreshLogTest::SetUp();
        m_world = std::make_unique<test_world::GameTestWorld>(work_path("levels"));
        // The lists under test are the only listeners: the game's own list (connected by its
        // start) goes, and with it its subscriptions.
        m_world->game.set_tasks_list(nullptr);
        // The game seeded the generator from the clock.
        platform::crt_srand(1);
    }

    void TearDown() override
    {
        m_world.reset();
        FreshLogTest::TearDown();
    }

    test_world::GameTestWorld& world() { return *m_world; }

    // Sends action_take_obj for the object, as the game does when it takes one.
    void take(logic::MaterialObj& obj)
    {
        world().game.send_action(logic::GameAction(logic::action_take_obj,
                                                   std::make_shared<logic::GameActionTakeObj>(&obj, false)));
    }

    // For a list connected to the world's game: a factory copy starts unconnected and writes as
    // the original, and neither its life nor its end touches the original's subscription.
    template <typename List>
    void expect_copy_leaves_the_original(const List& list)
    {
        const auto handlers = [&] { return world().sender.handler_count(logic::action_take_obj); };
        ASSERT_EQ(handlers(), 1u);
        {
            std::unique_ptr<List> copy(velko::clone_graph(&list));
            ASSERT_TRUE(copy);
            EXPECT_FALSE(copy->connected());
            EXPECT_EQ(written(*copy), written(list));
            EXPECT_EQ(handlers(), 1u);
        }
        EXPECT_EQ(handlers(), 1u);
    }

    std::unique_ptr<test_world::GameTestWorld> m_world;
};

} // namespace tasks_fixture
