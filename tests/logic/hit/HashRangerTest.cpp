#include "logic/hit/HashRanger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/FreshLogTest.h"
#include "logic/GameTestWorld.h"
#include "logic/catalogue/ObjData.h"
#include "logic/hit/ObjsHashRanger.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/StreamBytes.h"
#include "platform/CrtRandom.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace logic = velko::game::logic;
using logic::BoxF;
using logic::ObjsHashRanger;
using velko::math::Vector2;
using Ranger = logic::hashranger::HashRanger<float, int>;

// ---- the hash alone ----

bool overlaps(const BoxF& box, const BoxF& query)
{
    return box.left < query.right && box.right > query.left && box.top < query.bottom && box.bottom > query.top;
}

// A coordinate on a quarter-unit grid in [-range, range), so that edges often touch exactly.
float grid_value(int range)
{
    return static_cast<float>(platform::crt_rand() % (8 * range) - 4 * range) / 4.0f;
}

BoxF random_box(int range, int max_side)
{
    const float left = grid_value(range);
    const float top = grid_value(range);
    const float width = static_cast<float>(platform::crt_rand() % (4 * max_side + 1)) / 4.0f;
    const float height = static_cast<float>(platform::crt_rand() % (4 * max_side + 1)) / 4.0f;
    return BoxF{left, top, left + width, top + height};
}

struct Visited {
    std::vector<int> items;
    std::vector<Ranger::Key> keys;
};

Visited visit(const Ranger& ranger, const BoxF& query, float cell)
{
    Visited visited;
    ranger.visit(query, [&](const int& item, const BoxF& box) {
        visited.items.push_back(item);
        visited.keys.push_back(Ranger::Key{Ranger::row_of(box.top / cell), box.left});
    });
    return visited;
}

struct WalkCase {
    float cell;
    // Besides the random boxes: none, one far away, one very tall (every query spans many rows).
    enum Extra { none, far_box, tall_box } extra;
};

void PrintTo(const WalkCase& c, std::ostream* out)
{
    *out << "cell " << c.cell << (c.extra == WalkCase::far_box ? ", far box" : c.extra == WalkCase::tall_box ? ", tall box" : "");
}

class HashRangerWalk : public ::testing::TestWithParam<WalkCase> {};

// The walk must find exactly what a test of every box finds, in key order, also after erasures.
TEST_P(HashRangerWalk, FindsExactlyTheOverlappingBoxes)
{
    const float cell = GetParam().cell;
    platform::crt_srand(20);
    Ranger ranger(cell);
    std::vector<BoxF> boxes;
    std::vector<Ranger::Handle> handles;
    for (int i = 0; i < 400; ++i) {
        boxes.push_back(random_box(24, i % 10 == 0 ? 12 : 4));
        handles.push_back(ranger.insert(boxes.back(), static_cast<int>(boxes.size()) - 1));
        if (i == 200 && GetParam().extra == WalkCase::far_box)
            boxes.push_back({3, 1e7f, 5, 1e7f + 2});
        else if (i == 200 && GetParam().extra == WalkCase::tall_box)
            boxes.push_back({-30, -4000, -29, 4000});
        else
            continue;
        handles.push_back(ranger.insert(boxes.back(), static_cast<int>(boxes.size()) - 1));
    }
    std::vector<bool> filed(boxes.size(), true);
    // Points, thin and wide queries alike.
    std::vector<BoxF> queries;
    for (int q = 0; q < 300; ++q)
        queries.push_back(random_box(28, q % 3 == 0 ? 0 : 6));

    // What each query offered, in the order offered.
    using Offers = std::vector<std::vector<int>>;
    const auto check_queries = [&]() -> Offers {
        Offers offers;
        for (const BoxF& query : queries) {
            const Visited visited = visit(ranger, query, cell);
            offers.push_back(visited.items);

            std::vector<int> expected;
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                if (filed[i] && overlaps(boxes[i], query))
                    expected.push_back(static_cast<int>(i));
            }
            std::vector<int> found = visited.items;
            std::sort(found.begin(), found.end());
            EXPECT_EQ(found, expected) << "query " << query.left << ", " << query.top << ", " << query.right << ", "
                                       << query.bottom;
            for (std::size_t i = 1; i < visited.keys.size(); ++i)
                EXPECT_FALSE(visited.keys[i] < visited.keys[i - 1]) << "not in key order";
        }
        return offers;
    };
    // The tree walk, then the flat copy: the same entries in the same order, equal keys included.
    ASSERT_FALSE(ranger.compacted());
    const Offers tree = check_queries();
    ranger.compact();
    ASSERT_TRUE(ranger.compacted());
    EXPECT_EQ(check_queries(), tree);

    for (std::size_t i = 0; i < boxes.size(); i += 3) {
        ranger.erase(handles[i]);
        filed[i] = false;
    }
    // Refiled under equal keys: they now come after the entries they used to precede.
    for (std::size_t i = 0; i < boxes.size(); i += 7) {
        if (filed[i])
            ranger.erase(handles[i]);
        handles[i] = ranger.insert(boxes[i], static_cast<int>(i));
        filed[i] = true;
    }
    EXPECT_FALSE(ranger.compacted());
    const Offers tree_after = check_queries();
    ranger.compact();
    EXPECT_EQ(check_queries(), tree_after);
}

INSTANTIATE_TEST_SUITE_P(CellSizes, HashRangerWalk,
                         ::testing::Values(WalkCase{1.0f, WalkCase::none}, WalkCase{0.5f, WalkCase::none},
                                           WalkCase{4.0f, WalkCase::none}, WalkCase{1.0f, WalkCase::far_box},
                                           WalkCase{1.0f, WalkCase::tall_box}, WalkCase{0.5f, WalkCase::far_box}));

TEST(HashRanger, EqualKeysKeepFilingOrderAndMaximaOnlyGrow)
{
    Ranger ranger(1.0f);
    EXPECT_EQ(ranger.max_width(), 0.0f);
    // Tops 2.2 and 2.9 share row 2; lefts 1 and 1 share the key.
    ranger.insert({1, 2.9f, 4, 4}, 10);
    ranger.insert({1, 2.2f, 2, 3}, 11);
    ranger.insert({0, 2.5f, 9, 3}, 12);
    ranger.insert({1, 2.0f, 3, 3.5f}, 13);
    const auto last = ranger.insert({-3, 1.0f, 8, 3}, 14);
    EXPECT_EQ(ranger.max_width(), 11.0f);
    EXPECT_EQ(ranger.max_height(), 2.0f);
    EXPECT_EQ(visit(ranger, {0, 0, 10, 10}, 1.0f).items, (std::vector<int>{14, 12, 10, 11, 13}));
    ranger.compact();
    EXPECT_EQ(visit(ranger, {0, 0, 10, 10}, 1.0f).items, (std::vector<int>{14, 12, 10, 11, 13}));

    ranger.erase(last);
    EXPECT_EQ(ranger.size(), 4u);
    EXPECT_EQ(ranger.max_width(), 11.0f);  // never shrinks on erasure
    EXPECT_EQ(visit(ranger, {0, 0, 10, 10}, 1.0f).items, (std::vector<int>{12, 10, 11, 13}));
    ranger.compact();
    EXPECT_EQ(visit(ranger, {0, 0, 10, 10}, 1.0f).items, (std::vector<int>{12, 10, 11, 13}));

    ranger.clear();
    EXPECT_EQ(ranger.size(), 0u);
    EXPECT_EQ(ranger.max_width(), 0.0f);
    EXPECT_TRUE(visit(ranger, {-100, -100, 100, 100}, 1.0f).items.empty());
}

// A copy answers from its own entries, whatever becomes of the hash it was copied from.
TEST(HashRanger, CopiesAnswerFromTheirOwnEntries)
{
    for (const bool compacted : {true, false}) {
        SCOPED_TRACE(compacted ? "compacted" : "not compacted");
        auto original = std::make_unique<Ranger>(1.0f);
        original->insert({0, 0, 4, 4}, 1);
        original->insert({2, 1, 6, 5}, 2);
        if (compacted)
            original->compact();

        const Ranger copy(*original);
        Ranger assigned(2.0f);
        assigned.insert({50, 50, 51, 51}, 9);
        assigned.compact();
        assigned = *original;
        EXPECT_EQ(assigned.cell_size(), 1.0f);

        // The original's entries go and others take their memory.
        original->clear();
        for (int i = 0; i < 8; ++i)
            original->insert({0, 0, 4, 4}, 100 + i);
        original->compact();
        original.reset();

        for (const Ranger* ranger : std::vector<const Ranger*>{&copy, &assigned}) {
            EXPECT_EQ(ranger->size(), 2u);
            EXPECT_EQ(visit(*ranger, {1, 1, 3, 3}, 1.0f).items, (std::vector<int>{1, 2}));
            EXPECT_EQ(visit(*ranger, {5, 4, 7, 7}, 1.0f).items, (std::vector<int>{2}));
        }
    }
}

TEST(HashRanger, RowsTruncateTowardZero)
{
    struct Case {
        float cell;
        float top;
        std::int32_t row;
    };
    const Case cases[] = {
        {1.0f, -0.5f, 0}, {1.0f, 0.5f, 0},  {1.0f, -1.5f, -1}, {1.0f, 1.5f, 1},
        {2.0f, 3.0f, 1},  {2.0f, -3.0f, -1}, {1.0f, 3e10f, std::numeric_limits<std::int32_t>::max()},
        {1.0f, -3e10f, std::numeric_limits<std::int32_t>::min()},
    };
    for (const Case& c : cases) {
        Ranger ranger(c.cell);
        // Tall enough to stay a real box in float far out.
        const float height = std::max(1.0f, std::fabs(c.top) / 4.0f);
        const auto handle = ranger.insert({0, c.top, 1, c.top + height}, 1);
        EXPECT_EQ(handle->first.row, c.row) << "top " << c.top << " cell " << c.cell;
        // Found by a query reaching into its box however far out it lies.
        EXPECT_EQ(visit(ranger, {0.5f, c.top + height / 4, 0.75f, c.top + height / 2}, c.cell).items,
                  std::vector<int>{1})
            << "top " << c.top;
    }
}

TEST(HashRanger, RefusesWhatCannotBeOrdered)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_THROW(Ranger{0.0f}, std::invalid_argument);
    EXPECT_THROW(Ranger{-1.0f}, std::invalid_argument);
    EXPECT_THROW(Ranger{nan}, std::invalid_argument);
    Ranger ranger(1.0f);
    EXPECT_THROW(ranger.insert({nan, 0, 1, 1}, 1), std::invalid_argument);
    EXPECT_THROW(ranger.insert({0, nan, 1, 1}, 1), std::invalid_argument);
    EXPECT_EQ(ranger.size(), 0u);
    ranger.insert({0, 0, 1, 1}, 2);
    // A NaN query overlaps nothing.
    EXPECT_TRUE(visit(ranger, {nan, nan, nan, nan}, 1.0f).items.empty());
}

// ---- the game's hash ----

// A one-window level whose window is not at the screen's origin; plane count as given.
std::string level_xml(int planes)
{
    return test_world::windows_level_xml({{"40;30", "900;700"}}, planes, 0);
}

// A shape on a fixed screen box whatever becomes of its object's game, as the screen's shape of an
// object it still shows.
class ScreenBoxShape : public logic::Shape {
public:
    explicit ScreenBoxShape(BoxF box) : m_box(box) {}

    bool is_ready() const override { return true; }
    BoxF bounds() const override { return m_box; }
    BoxF visible_box() const override { return m_box; }
    bool contains(Vector2 p) const override
    {
        return p.x >= m_box.left && p.x < m_box.right && p.y >= m_box.top && p.y < m_box.bottom;
    }
    Vector2 map_point(Vector2 image_point) const override { return image_point; }
    void release() override {}

private:
    BoxF m_box;
};

class PinnedObj : public test_world::TestObj {
public:
    using TestObj::TestObj;
    void pin_shape(BoxF screen_box) { m_shape = std::make_shared<ScreenBoxShape>(screen_box); }
};

class ObjsHashTest : public test_support::FreshLogTest {
protected:
    void SetUp() override
    {
        FreshLogTest::SetUp();
        test_world::configure_settings({});
        make_world(1);
    }

    void make_world(int planes)
    {
        m_world.reset();
        m_world = std::make_unique<test_world::GameTestWorld>(work_path("level" + std::to_string(planes)),
                                                              test_world::default_catalogue(), level_xml(planes));
        ASSERT_EQ(game().windows().size(), 1u);
        ASSERT_EQ(game().planes().size(), static_cast<std::size_t>(planes));
    }

    logic::Game& game() { return m_world->game; }

    // A catalogue object on window 0 at the plane point, in the object list.
    std::shared_ptr<test_world::TestObj> add(const std::string& name, Vector2 at, std::int32_t level,
                                             std::int32_t plane = 0, std::int32_t window = 0)
    {
        auto obj = m_world->add_obj(name);
        obj->set_position(logic::Position(window, plane, at, level, true));
        m_objs.push_back(obj);
        return obj;
    }

    // The screen point of a point of window 0 and the plane.
    Vector2 screen(Vector2 plane_point, std::size_t plane = 0)
    {
        return game().windows().at(0).to_screen(game().planes().at(plane)->to_screen(plane_point));
    }

    void refresh() { m_hash.refresh(game(), m_objs); }

    std::vector<logic::MaterialObj*> objs_at(Vector2 plane_point, std::size_t plane = 0)
    {
        std::vector<logic::MaterialObj*> found;
        for (const auto& hit : m_hash.objs_at(game(), screen(plane_point, plane))) {
            const auto obj = hit.lock();
            found.push_back(obj.get());
        }
        return found;
    }
    logic::MaterialObj* top_at(Vector2 plane_point, std::size_t plane = 0)
    {
        return m_hash.top_obj_at(game(), screen(plane_point, plane)).lock().get();
    }

    std::unique_ptr<test_world::GameTestWorld> m_world;
    logic::ObjList m_objs;
    ObjsHashRanger m_hash;
};

using Objs = std::vector<logic::MaterialObj*>;

TEST_F(ObjsHashTest, EmptyHashOrPointOutsideFindsNothing)
{
    EXPECT_TRUE(m_hash.objs_at(game(), screen({100, 100})).empty());
    EXPECT_TRUE(m_hash.top_obj_at(game(), screen({100, 100})).expired());

    add("apple", {100, 100}, 1);
    refresh();
    ASSERT_EQ(m_hash.filed_count(), 1u);
    // Left of the window, and below it.
    for (const Vector2 point : {Vector2{30, 120}, Vector2{120, 760}}) {
        EXPECT_TRUE(m_hash.objs_at(game(), point).empty());
        EXPECT_TRUE(m_hash.top_obj_at(game(), point).expired());
    }
}

TEST_F(ObjsHashTest, ExactHitOfHighestLevelThenFirstInKeyOrder)
{
    struct Case {
        const char* what;
        Vector2 a;
        std::int32_t level_a;
        Vector2 b;
        std::int32_t level_b;
        bool a_wins;
    };
    const Case cases[] = {
        {"higher level wins", {100, 100}, 1, {110, 110}, 2, false},
        {"higher level wins filed first", {110, 110}, 2, {100, 100}, 1, true},
        {"equal levels: smaller row", {110, 100}, 3, {100, 110}, 3, true},
        {"equal levels: smaller left", {110, 100}, 3, {100, 100.5f}, 3, false},
        {"equal keys: filed first", {100, 100}, 3, {100, 100}, 3, true},
    };
    for (const Case& c : cases) {
        m_objs.clear();
        const auto a = add("apple", c.a, c.level_a);
        const auto b = add("book", c.b, c.level_b);
        refresh();
        logic::MaterialObj* winner = c.a_wins ? static_cast<logic::MaterialObj*>(a.get()) : b.get();
        EXPECT_EQ(top_at({130, 130}), winner) << c.what;
        // The lower exact hit is no near hit: it is dropped.
        EXPECT_EQ(objs_at({130, 130}), Objs{winner}) << c.what;
    }
}

TEST_F(ObjsHashTest, NearHitAtTheSearchBoxCorner)
{
    // Its box ends 1.5 units left of and above the point: the corner 2.5 units away lies inside.
    const auto near = add("apple", {100 - 65.5f, 100 - 65.5f}, 1);
    // Ends 3 units away on both axes: outside the box of side 5.
    const auto far = add("book", {200 - 67, 100 - 67}, 1);
    refresh();
    EXPECT_EQ(objs_at({100, 100}), Objs{near.get()});
    EXPECT_EQ(top_at({100, 100}), nullptr);
    EXPECT_TRUE(objs_at({200, 100}).empty());

    // A larger box setting reaches the far one too.
    test_world::configure_settings({{"game/@objs_box_search_size", "7"}});
    EXPECT_EQ(objs_at({200, 100}), Objs{far.get()});
    test_world::configure_settings({});
}

TEST_F(ObjsHashTest, NearHitsOrderedByLevelAroundTheExactHit)
{
    // Point (200, 200); each near object holds a corner of the search box but not the point. Key
    // order: low (134, 134), high (136, 134), same1 (134, 135), same2 (135, 136), exact (150, 150).
    const Vector2 point{200, 200};
    const auto low = add("apple", {134, 134}, 4);
    const auto high = add("book", {136, 134}, 7);
    const auto same1 = add("candle", {134, 135}, 5);
    const auto same2 = add("dagger", {135, 136}, 5);
    const auto exact = add("globe", {150, 150}, 5);
    refresh();

    // The lower one is dropped by moving the last near hit into its place, so same2 comes before
    // same1 in the list; within a level the last placed is listed first, the exact hit last.
    EXPECT_EQ(objs_at(point), (Objs{high.get(), same1.get(), same2.get(), exact.get()}));
    EXPECT_EQ(top_at(point), exact.get());

    // Without an exact hit nothing is dropped: highest level first, later found first.
    exact->position().set_visible(false);
    EXPECT_EQ(objs_at(point), (Objs{high.get(), same2.get(), same1.get(), low.get()}));
    EXPECT_EQ(top_at(point), nullptr);
}

TEST_F(ObjsHashTest, ExactHitOnAPlaneEndsTheQuery)
{
    make_world(2);
    const auto front = add("apple", {100, 100}, 1, 0);
    const auto back = add("book", {100, 100}, 9, 1);
    refresh();
    ASSERT_EQ(m_hash.filed_count(), 2u);
    EXPECT_EQ(objs_at({120, 120}), Objs{front.get()});
    EXPECT_EQ(top_at({120, 120}), front.get());

    // Only a near hit on plane 0: it comes before every hit of plane 1.
    front->set_position(logic::Position(0, 0, {120 - 65.5f, 120 - 65.5f}, 1, true));
    refresh();
    EXPECT_EQ(objs_at({120, 120}), (Objs{front.get(), back.get()}));
    EXPECT_EQ(top_at({120, 120}), back.get());
}

TEST_F(ObjsHashTest, MovedObjectIsFoundAtItsNewPlaceAfterRefresh)
{
    const auto obj = add("apple", {100, 100}, 1);
    refresh();
    obj->position().set_pos({101, 100});
    // The filing still holds the old box: the point past its right edge is not asked.
    EXPECT_EQ(top_at({164.5f, 120}), nullptr);
    refresh();
    EXPECT_EQ(m_hash.filed_count(), 1u);
    EXPECT_EQ(top_at({164.5f, 120}), obj.get());
    EXPECT_EQ(top_at({100.5f, 120}), nullptr);
}

TEST_F(ObjsHashTest, ObjectOnAnotherPlaneIsRefiled)
{
    make_world(2);
    const auto anchor = add("apple", {100, 100}, 1, 0);
    const auto other = add("book", {100, 100}, 9, 0);
    refresh();
    ASSERT_EQ(top_at({120, 120}), other.get());
    // On plane 1 it comes after plane 0's exact hit, which ends the query.
    other->position().set_plane(1);
    refresh();
    EXPECT_EQ(m_hash.filed_count(), 2u);
    EXPECT_EQ(objs_at({120, 120}), Objs{anchor.get()});
    anchor->position().set_visible(false);
    EXPECT_EQ(top_at({120, 120}), other.get());
    // A plane the level lacks: taken out of the filing.
    other->position().set_plane(2);
    refresh();
    EXPECT_EQ(m_hash.filed_count(), 1u);
    EXPECT_EQ(top_at({120, 120}), nullptr);
}

TEST_F(ObjsHashTest, InvisibleOrRemovedObjectsAreSkippedWithoutRefresh)
{
    const auto hidden = add("apple", {100, 100}, 1);
    refresh();
    ASSERT_EQ(top_at({120, 120}), hidden.get());
    hidden->position().set_visible(false);
    EXPECT_EQ(top_at({120, 120}), nullptr);
    EXPECT_TRUE(objs_at({120, 120}).empty());
    EXPECT_EQ(m_hash.filed_count(), 1u);  // stays filed
    hidden->position().set_visible(true);
    EXPECT_EQ(top_at({120, 120}), hidden.get());

    // An object that left the game and was destroyed: its entry stays, no query sees it.
    std::weak_ptr<test_world::TestObj> gone = add("book", {90, 90}, 5);
    refresh();
    m_objs.pop_back();
    ASSERT_TRUE(gone.expired());
    EXPECT_EQ(objs_at({120, 120}), Objs{hidden.get()});
    refresh();
    EXPECT_EQ(objs_at({120, 120}), Objs{hidden.get()});
}

TEST_F(ObjsHashTest, ObjectThatLeftTheGameIsNotHitWhileSomeoneStillHoldsIt)
{
    const auto beneath = add("apple", {100, 100}, 1);
    const auto held = std::make_shared<PinnedObj>("book", m_world->data.data("book")->presentation_name());
    held->attach(&game());
    held->set_position(logic::Position(0, 0, {100, 100}, 5, true));
    const Vector2 corner = screen({100, 100});
    held->pin_shape({corner.x, corner.y, corner.x + 64, corner.y + 64});
    m_objs.push_back(held);
    refresh();
    ASSERT_EQ(top_at({120, 120}), held.get());

    // Removed from the game as a take removes it; its shape still covers the point.
    m_objs.pop_back();
    held->detach();
    ASSERT_TRUE(held->shape()->contains(screen({120, 120})));
    EXPECT_EQ(top_at({120, 120}), beneath.get());
    EXPECT_EQ(objs_at({120, 120}), Objs{beneath.get()});
    refresh();
    EXPECT_EQ(objs_at({120, 120}), Objs{beneath.get()});
}

TEST_F(ObjsHashTest, TopsBesideZeroShareRowZero)
{
    // Equal levels: with both in row 0 the smaller left is first in key order; flooring would put
    // the upper one in row -1 and first.
    const auto upper = add("apple", {10, -0.5f}, 2);
    const auto lower = add("book", {5, 0.5f}, 2);
    refresh();
    EXPECT_EQ(top_at({20, 20}), lower.get());
    EXPECT_EQ(objs_at({20, 20}), Objs{lower.get()});
    (void)upper;
}

TEST_F(ObjsHashTest, TakeByBoxMakesANearHitOfAnOverlappingVisibleBox)
{
    // A 1 x 1 shape inside the search box: no corner of the box and not the point lies on it.
    m_world->creator.set_shape_size(1, 1);
    const auto small = add("apple", {201, 201}, 1);
    m_world->creator.set_shape_size(64, 64);
    refresh();
    EXPECT_TRUE(objs_at({200, 200}).empty());

    const auto presentation = m_world->data.presentation(small->presentation_name());
    ASSERT_NE(presentation, nullptr);
    presentation->take_by_box = true;
    EXPECT_EQ(objs_at({200, 200}), Objs{small.get()});
    // Never an exact hit, so not in the top-only answer.
    EXPECT_EQ(top_at({200, 200}), nullptr);
    // Boxes that only touch do not overlap: the box around (198.5, 200) ends at 201.
    EXPECT_TRUE(objs_at({198.5f, 200}).empty());
}

TEST_F(ObjsHashTest, PositionsTheLevelLacksAreNeverFiled)
{
    struct Case {
        const char* what;
        std::int32_t window;
        std::int32_t plane;
    };
    const Case cases[] = {
        {"negative window", -1, 0}, {"negative plane", 0, -1}, {"missing window", 3, 0}, {"missing plane", 0, 4},
    };
    for (const Case& c : cases) {
        m_objs.clear();
        m_hash.clear();
        add("apple", {100, 100}, 1, c.plane, c.window);
        refresh();
        EXPECT_EQ(m_hash.filed_count(), 0u) << c.what;
        EXPECT_TRUE(objs_at({120, 120}).empty()) << c.what;
        EXPECT_EQ(top_at({120, 120}), nullptr) << c.what;
    }
}

TEST_F(ObjsHashTest, PlaneOfTheHashMissingFromTheQueriedGameIsSkipped)
{
    // Filed on plane 1 of a two-plane level, then asked against a one-plane level.
    auto two_planes = std::make_unique<test_world::GameTestWorld>(work_path("two"), test_world::default_catalogue(),
                                                                  level_xml(2));
    auto obj = two_planes->add_obj("apple");
    obj->set_position(logic::Position(0, 1, {100, 100}, 1, true));
    const logic::ObjList objs{obj};
    m_hash.refresh(two_planes->game, objs);
    ASSERT_EQ(m_hash.filed_count(), 1u);
    const Vector2 point = two_planes->game.windows().at(0).to_screen(two_planes->game.planes().at(1)->to_screen({120, 120}));
    ASSERT_EQ(m_hash.top_obj_at(two_planes->game, point).lock(), obj);

    // Now of the one-plane game: plane 1 is passed over, plane 0 is still asked.
    obj->set_game(&game());
    const auto front = add("book", {400, 400}, 1);
    refresh();
    ASSERT_EQ(m_hash.filed_count(), 2u);
    EXPECT_TRUE(m_hash.objs_at(game(), point).empty());
    EXPECT_TRUE(m_hash.top_obj_at(game(), point).expired());
    EXPECT_EQ(top_at({420, 420}), front.get());
    obj->set_game(&two_planes->game);
}

TEST_F(ObjsHashTest, SaveHoldsAVersionByteAndRestoreClears)
{
    const auto obj = add("apple", {100, 100}, 1);
    refresh();
    logic_bytes::Output output;
    m_hash.write(output.out);
    EXPECT_EQ(output.bytes(), std::string(1, '\0'));

    logic_bytes::Input input(output.bytes());
    m_hash.read(input.in);
    EXPECT_EQ(m_hash.filed_count(), 0u);
    EXPECT_EQ(top_at({120, 120}), nullptr);
    refresh();
    EXPECT_EQ(top_at({120, 120}), obj.get());
}

} } // namespace
