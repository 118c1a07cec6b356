#pragma once
// Shared by the tests of the necessary-objects generators: places marked by a label (carried into
// the placements as their title), readable forms of what a generator answers, a game over a
// catalogue whose draws start from seed 1, level files and the generator's object record.
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "base/Factory.h"
#include "base/FreshLogTest.h"
#include "base/ObjectStream.h"
#include "base/Stream.h"
#include "logic/GameTestWorld.h"
#include "logic/tasks/NecessaryObjects.h"
#include "logic/catalogue/ObjData.h"
#include "logic/level/ObjPlacement.h"
#include "logic/catalogue/ObjsDataManager.h"
#include "logic/level/Place.h"
#include "logic/StreamBytes.h"
#include "platform/CrtRandom.h"

namespace placement_fixture {

namespace logic = velko::game::logic;
using Names = std::vector<std::string>;

// A place marked by its label, with keys, the object fixed at it and its everpresent flag.
inline logic::Place place(const std::string& label, std::initializer_list<std::string> keys = {},
                          const std::string& fixed = "", bool everpresent = true)
{
    logic::Place made(0, logic::Position());
    made.set_title(label);
    for (const std::string& key : keys)
        made.keys().insert(key);
    made.set_obj_name(fixed);
    made.set_flag2(everpresent);
    return made;
}

// Free places labelled prefix + index, count of them.
inline logic::Places open_places(int count, bool everpresent = true, const std::string& prefix = "P")
{
    logic::Places made;
    for (int i = 0; i < count; ++i)
        made.push_back(place(prefix + std::to_string(i), {}, "", everpresent));
    return made;
}

// "object@label" per placement, in order.
inline Names where(const std::vector<logic::ObjPlacement>& placements)
{
    Names found;
    for (const logic::ObjPlacement& placement : placements)
        found.push_back(placement.obj_name + "@" + placement.title);
    return found;
}

inline Names names_of(const std::vector<logic::ObjDataPtr>& objs)
{
    Names found;
    for (const logic::ObjDataPtr& obj : objs)
        found.push_back(obj ? obj->name : "<null>");
    return found;
}

// Writes a level description holding the node at the path; answers the path.
inline std::string write_level(const std::string& path, const std::string& node)
{
    std::ofstream(path, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<root><level>"
                                           << node << "</level></root>\n";
    return path;
}

// The generator goes out as an object record under its factory name and comes back as a T; check
// runs on what came back and on the factory's copy of the original.
template <class T, class Check>
void expect_object_record_and_copy(const T& original, const std::string& name, Check check)
{
    EXPECT_EQ(velko::stored_name(typeid(T)), name);

    logic_bytes::Output output;
    const logic::NecessaryObjects* base = &original;
    velko::io::write_object(output.out, base);
    EXPECT_NE(output.bytes().find(name), std::string::npos);

    logic_bytes::Input input(output.bytes());
    std::unique_ptr<logic::NecessaryObjects> read(velko::io::read_object<logic::NecessaryObjects>(input.in));
    const auto* typed = dynamic_cast<const T*>(read.get());
    ASSERT_NE(typed, nullptr);
    {
        SCOPED_TRACE("read back");
        check(*typed);
    }

    velko::AbstractFactory* factory = velko::find_factory(name);
    ASSERT_NE(factory, nullptr);
    void* storage = factory->allocate();
    auto* copy = static_cast<T*>(factory->uninitialized_copy(storage, &original));
    {
        SCOPED_TRACE("copied");
        check(*copy);
    }
    factory->destroy(copy);
}

// A game over the catalogue given; the draws start from seed 1.
class PlacementWorldTest : public test_support::FreshLogTest {
protected:
    explicit PlacementWorldTest(std::vector<test_world::CatalogueEntry> entries = test_world::default_catalogue())
        : m_entries(std::move(entries))
    {
    }

    void SetUp() override
    {
        FreshLogTest::SetUp();
        m_world = std::make_unique<test_world::GameTestWorld>(work_path("levels"), m_entries);
        platform::crt_srand(1);
    }

    void TearDown() override
    {
        m_world.reset();
        FreshLogTest::TearDown();
    }

    const logic::Game& game() const { return m_world->game; }
    const logic::ObjsDataManager& data() const { return m_world->game.objs_data_manager(); }

    // The "EXPECT: ..." lines logged since the test began.
    std::string expectations() const { return test_world::expectation_lines(log_text()); }

    std::unique_ptr<test_world::GameTestWorld> m_world;

private:
    std::vector<test_world::CatalogueEntry> m_entries;
};

} // namespace placement_fixture
