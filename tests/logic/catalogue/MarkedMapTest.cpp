// The map that marks its changes: every access handed out for writing takes a new mark, reading
// through a const map keeps it, and no two maps (nor two states of one) ever share a mark.
#include "logic/catalogue/MarkedMap.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <set>
#include <string>
#include <utility>

namespace { namespace SEEKSCAPE_UNITY_ID {

using Marked = velko::game::logic::MarkedMap<std::string, int>;

// Filled through writing access, so the mark a test records afterwards already reflects both
// inserts.
Marked filled()
{
    Marked map;
    map["apple"] = 1;
    map["pear"] = 2;
    return map;
}

TEST(MarkedMapTest, EveryWritingAccessTakesANewMark)
{
    const struct {
        const char* access;
        std::function<void(Marked&)> run;
    } cases[] = {
        {"operator[] of a key filed", [](Marked& m) { m["apple"] = 5; }},
        {"operator[] of a new key", [](Marked& m) { m[std::string("plum")]; }},
        {"find", [](Marked& m) { m.find("apple")->second = 7; }},
        {"at", [](Marked& m) { m.at("pear") = 8; }},
        {"begin", [](Marked& m) { m.begin()->second = 9; }},
        {"end", [](Marked& m) { std::prev(m.end())->second = 9; }},
        {"lower_bound", [](Marked& m) { m.lower_bound("b")->second = 3; }},
        {"upper_bound", [](Marked& m) { m.upper_bound("apple")->second = 3; }},
        {"emplace", [](Marked& m) { m.emplace("plum", 3); }},
        {"emplace of a key filed", [](Marked& m) { m.emplace("apple", 3); }},
        {"try_emplace", [](Marked& m) { m.try_emplace("plum", 3); }},
        {"insert_or_assign", [](Marked& m) { m.insert_or_assign("apple", 3); }},
        {"insert", [](Marked& m) { m.insert({"plum", 3}); }},
        {"erase by key", [](Marked& m) { m.erase("apple"); }},
        {"erase of a key not filed", [](Marked& m) { m.erase("plum"); }},
        {"erase by iterator", [](Marked& m) { m.erase(m.cbegin()); }},
        {"erase of a range", [](Marked& m) { m.erase(m.cbegin(), m.cend()); }},
        {"clear", [](Marked& m) { m.clear(); }},
        {"assignment", [](Marked& m) { m = Marked{{"fig", 4}}; }},
        {"copy assignment", [](Marked& m) {
             const Marked other{{"fig", 4}};
             m = other;
         }},
        {"swap", [](Marked& m) {
             Marked other;
             m.swap(other);
         }},
    };
    // Each case starts from a fresh map, so a changed mark can only come from the one access it
    // runs. This includes accesses that change no entry, such as emplace of a key already filed or
    // erase of a key not filed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.access);
        Marked map = filled();
        const std::uint64_t before = map.mark();
        c.run(map);
        EXPECT_NE(map.mark(), before);
    }
}

TEST(MarkedMapTest, ReadingThroughAConstMapKeepsTheMark)
{
    Marked map = filled();
    // Every call below goes through this const reference and so picks the const overloads. The
    // mark taken before them must survive iteration, lookups, bounds and map().
    const Marked& reader = map;
    const std::uint64_t mark = map.mark();
    int sum = 0;
    for (const auto& [name, value] : reader)
        sum += value;
    EXPECT_EQ(sum, 3);
    EXPECT_EQ(reader.find("apple")->second, 1);
    EXPECT_EQ(reader.find("plum"), reader.end());
    EXPECT_EQ(reader.count("pear"), 1u);
    EXPECT_TRUE(reader.contains("pear"));
    EXPECT_EQ(reader.at("pear"), 2);
    EXPECT_EQ(reader.size(), 2u);
    EXPECT_FALSE(reader.empty());
    EXPECT_EQ(reader.lower_bound("b")->first, "pear");
    EXPECT_EQ(reader.map().size(), 2u);
    EXPECT_EQ(map.mark(), mark);
}

TEST(MarkedMapTest, NoTwoMapsNorTwoStatesShareAMark)
{
    std::set<std::uint64_t> seen;
    // A mark counts as fresh only if it is nonzero and not seen earlier in this test, so zero
    // never passes as a mark.
    const auto fresh = [&](std::uint64_t mark) { return mark != 0 && seen.insert(mark).second; };
    Marked first = filled();
    EXPECT_TRUE(fresh(first.mark()));
    // A copy is a map of its own; a moved-from map changed.
    Marked copy(first);
    EXPECT_TRUE(fresh(copy.mark()));
    // Both the move target and the moved-from copy must show marks not seen before.
    Marked moved(std::move(copy));
    EXPECT_TRUE(fresh(moved.mark()));
    EXPECT_TRUE(fresh(copy.mark()));
    // A map built where a destroyed one stood.
    alignas(Marked) unsigned char storage[sizeof(Marked)];
    Marked* const gone = new (storage) Marked(filled());
    EXPECT_TRUE(fresh(gone->mark()));
    gone->~Marked();
    Marked* const standing = new (storage) Marked(filled());
    EXPECT_TRUE(fresh(standing->mark()));
    standing->~Marked();
}

} } // namespace
