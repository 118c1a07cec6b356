/*
 * Exercises the in-memory rules of the property system: a manager owns named groups of string
 * properties, holders read values with defaults and bind updaters to them, and a change flag
 * records whether the manager has anything to save. Each entry of k_cases builds its scenario on a
 * fresh World and returns a transcript text. The test compares that transcript with the expected
 * string, so one failure shows the whole sequence of events. The last two tests check what stays
 * usable when the manager is destroyed before its holder, group and property, and when a holder is
 * built with no manager at all.
 */
#include "base/Properties.h"

#include <gtest/gtest.h>

#include <charconv>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "base/PropertyHolder.h"
#include "base/PropertyManager.h"
#include "base/StringUtils.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using velko::properties::Properties;
using velko::properties::PropertiesPtr;
using velko::properties::Property;
using velko::properties::PropertyHolder;
using velko::properties::PropertyManager;
using velko::properties::PropertyValueUpdaterBase;
using velko::properties::UpdaterPtr;

// A value type of the tests: exactly two integers separated by ";".
struct Pair {
    int a = 0;
    int b = 0;
};

} } // namespace

// Teaches the value parser to read Pair, so make_updater<Pair> in the typed-updater case can
// convert texts; returning false makes that updater skip the text, as the expected "3,4 9,10 x"
// shows.
template <>
struct velko::properties::PropertyValueParser<SEEKSCAPE_UNITY_ID::Pair> {
    static bool parse(const std::string& text, SEEKSCAPE_UNITY_ID::Pair& value)
    {
        const auto semicolon = text.find(';');
        // Exactly one semicolon is required: "5" has none and "6;7;8" has a second one after the
        // first, so both are refused.
        if (semicolon == std::string::npos || text.find(';', semicolon + 1) != std::string::npos)
            return false;
        // Each side goes through int_from_str; the case " 9; 10" yields 9 and 10, so the blanks
        // around the numbers do not stop the conversion.
        value = {velko::int_from_str(std::string_view(text).substr(0, semicolon)),
                 velko::int_from_str(std::string_view(text).substr(semicolon + 1))};
        return true;
    }
};

namespace { namespace SEEKSCAPE_UNITY_ID {

// An updater that runs a function with the text.
class FunctionUpdater : public PropertyValueUpdaterBase {
public:
    explicit FunctionUpdater(std::function<void(const std::string&)> function) : m_function(std::move(function)) {}
    // Called by the property system with the new text; the tests use it to append to a transcript
    // or to act during an update, such as destroying a holder.
    void update(const std::string& text) override { m_function(text); }

private:
    std::function<void(const std::string&)> m_function;
};

// A manager without a file (it never writes), and a transcript of updater calls.
struct World {
    // Built without opening a file, so changed() can be read freely; each case gets its own World,
    // so no flag or group carries over.
    PropertyManager manager;
    // Updater calls in call order, each as "tag=text " with a trailing space.
    std::string trace;

    UpdaterPtr recorder(const std::string& tag)
    {
        // The lambda captures this, so an updater made here must not outlive its World.
        return std::make_shared<FunctionUpdater>([this, tag](const std::string& text) { trace += tag + "=" + text + " "; });
    }
    std::string changed() const { return manager.changed() ? "changed" : "unchanged"; }
    // Answers null when no group of that name exists, which the removal cases use.
    PropertiesPtr group(const std::string& name = "g") const { return manager.find_group(name); }
    void set(const std::string& property, const std::string& text, const std::string& group_name = "g") const
    {
        // Assumes the group and the property both exist; set_value is the step that makes a
        // property saved and the manager changed, as the holder-creation case shows.
        group(group_name)->find(property)->set_value(text);
    }
};

// The two holders ordered by address.
std::pair<PropertyHolder*, PropertyHolder*> by_address(PropertyHolder* x, PropertyHolder* y)
{
    // std::less gives a total order on pointers even to unrelated objects, where plain < is
    // unspecified; the lower address comes first, which lets the ordering cases predict which
    // holder's updaters run first.
    return std::less<PropertyHolder*>()(x, y) ? std::make_pair(x, y) : std::make_pair(y, x);
}

// Enough digits to tell floats apart.
std::string float_text(float value)
{
    char text[32];
    // Nine significant digits let any float be told apart, so 0.1f prints as 0.100000001 rather
    // than 0.1.
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 9);
    // written.ptr marks the end of the digits; to_chars writes no terminating null.
    return std::string(text, written.ptr);
}

struct Case {
    const char* behaviour;
    // Builds the scenario on the given World and returns the transcript to compare.
    std::string (*run)(World& world);
    const char* expected;
};

const Case k_cases[] = {
    {"an updater runs at binding and for each different text; the same text changes nothing",
     [](World& w) {
         PropertyHolder holder(&w.manager, "g");
         // Binding runs the updater at once with the current text, hence the leading "u=1".
         holder.value("p", "1", w.recorder("u"));
         // Cleared so the next check shows only what setting the same text does.
         w.manager.set_changed(false);
         w.set("p", "1");
         w.trace += w.changed() + " ";
         w.set("p", "2");
         return w.trace + w.changed();
     },
     "u=1 unchanged u=2 changed"},

    {"a second property of a name is kept in the entries while lookups find the newer",
     [](World& w) {
         const PropertiesPtr group = w.manager.create_group("g");
         group->add_property(std::make_shared<Property>(&w.manager, "p", "old"));
         // A second property of the same name is appended, not substituted: entries() lists both
         // in order and find answers the one added last.
         group->add_property(std::make_shared<Property>(&w.manager, "p", "new"));
         std::string out;
         for (const auto& property : group->entries())
             out += property->name() + "=" + property->value() + " ";
         return out + "find=" + group->find("p")->value();
     },
     "p=old p=new find=new"},

    {"a holder creates its group and the property with the first default; nothing is saved until the text is set",
     [](World& w) {
         PropertyHolder holder(&w.manager, "g");
         std::string out = w.changed() + " ";
         // The first call creates the property with its default; a later call with another default
         // finds it and returns the stored text.
         out += holder.value("p", "first") + " ";
         out += w.changed() + " ";
         const auto property = w.group()->find("p");
         out += holder.value("p", "second") + " ";
         // Reading with defaults leaves the property unsaved and the manager unchanged; only the
         // set_value in the next step saves it and sets the flag.
         out += w.changed() + (property->saved() ? " saved " : " unsaved ");
         w.set("p", "third");
         return out + w.changed() + (property->saved() ? " saved " : " unsaved ") + property->value();
     },
     "unchanged first unchanged first unchanged unsaved changed saved third"},

    {"only saved properties count as changes when added, removed or made saved",
     [](World& w) {
         const PropertiesPtr group = w.manager.create_group("g");
         w.manager.set_changed(false);
         // The fourth argument false makes the property unsaved, so adding, removing and re-adding
         // it leaves the flag clear and has_saved false.
         const auto read = std::make_shared<Property>(&w.manager, "read", "1", false);
         group->add_property(read);
         group->remove_property("read");
         group->add_property(read);
         std::string out = w.changed() + (group->has_saved() ? " has saved " : " none saved ");
         // Turning an unsaved property into a saved one counts as a change.
         read->set_saved();
         out += w.changed() + (group->has_saved() ? " has saved " : " none saved ");
         w.manager.set_changed(false);
         read->set_saved();
         group->add_property(std::make_shared<Property>(&w.manager, "file", "2"));
         return out + w.changed();
     },
     "unchanged none saved changed has saved changed"},

    {"holders are updated in address order, each one's updaters in binding order",
     [](World& w) {
         PropertyHolder first(&w.manager, "g");
         PropertyHolder second(&w.manager, "g");
         // Ordering by address keeps the expectation independent of where the two holders happen
         // to sit on the stack.
         const auto [low, high] = by_address(&first, &second);
         high->value("p", "0", w.recorder("high"));
         low->value("p", "0", w.recorder("low"));
         // A second updater bound by the same holder to the same name is kept beside the first;
         // the transcript shows low's updater, then high's in binding order.
         high->value("p", "0", w.recorder("high2"));
         // Binding already ran every updater with "0"; clearing keeps only the calls the set
         // causes.
         w.trace.clear();
         w.set("p", "1");
         return w.trace;
     },
     "low=1 high=1 high2=1 "},

    {"a removed group answers the default and binds nothing",
     [](World& w) {
         PropertyHolder holder(&w.manager, "g");
         holder.value("p", "stored");
         w.manager.set_changed(false);
         // The "changed" in the expected text comes from this removal, since the flag was cleared
         // just before.
         w.manager.remove_group("g");
         // With its group gone the holder answers the default without creating a group or running
         // the updater, and group_name reads empty.
         const std::string text = holder.value("p", "default", w.recorder("u"));
         // The float overload answers its default 2.5 the same way.
         return text + "|" + holder.group_name() + "|" + w.trace + "|" + (w.group() ? "group" : "no group") + "|" +
                w.changed() + "|" + float_text(holder.value("f", 2.5f));
     },
     "default|||no group|changed|2.5"},

    {"a removed group keeps no updater of its former holders, though it lives on",
     [](World& w) {
         PropertyHolder holder(&w.manager, "g");
         holder.value("p", "1", w.recorder("u"));
         // This pointer keeps the group alive after the manager drops it.
         const PropertiesPtr kept = holder.group();
         w.manager.remove_group("g");
         // The set still stores the text but reaches no updater, so the transcript ends with the
         // binding-time call and bindings() is empty.
         kept->find("p")->set_value("2");
         return w.trace + std::to_string(kept->bindings().size());
     },
     "u=1 0"},

    {"destroying a holder keeps the other's updaters; a name without holders leaves the bindings",
     [](World& w) {
         auto first = std::make_unique<PropertyHolder>(&w.manager, "g");
         auto second = std::make_unique<PropertyHolder>(&w.manager, "g");
         first->value("p", "0", w.recorder("first"));
         second->value("p", "0", w.recorder("second"));
         // Drops the two binding-time calls.
         w.trace.clear();
         // Destroying one holder removes only its own updater from the binding of "p".
         first.reset();
         w.set("p", "1");
         const PropertiesPtr group = w.group();
         // bindings() maps a property name to its updaters; one remains here.
         w.trace += std::to_string(group->bindings().at("p").size()) + " ";
         second.reset();
         // After the last holder goes, the name leaves bindings() entirely, the manager lists no
         // holder, and the property still holds "1".
         return w.trace + std::to_string(group->bindings().size()) + " " + std::to_string(w.manager.holders().size()) +
                " " + group->find("p")->value();
     },
     "second=1 1 0 0 1"},

    {"an updater unbound by an earlier one is not called",
     [](World& w) {
         auto first = std::make_unique<PropertyHolder>(&w.manager, "g");
         auto second = std::make_unique<PropertyHolder>(&w.manager, "g");
         const auto [low, high] = by_address(first.get(), second.get());
         // Refers to whichever unique_ptr owns the holder at the higher address, so the lower
         // holder's updater can destroy it while the set is running.
         std::unique_ptr<PropertyHolder>& doomed = high == first.get() ? first : second;
         low->value("p", "0", std::make_shared<FunctionUpdater>([&w, &doomed](const std::string& text) {
                        w.trace += "low=" + text + " ";
                        // Only the set to "1" destroys it; the binding-time call with "0" leaves
                        // it alive.
                        if (text == "1")
                            doomed.reset();
                    }));
         high->value("p", "0", w.recorder("high"));
         w.trace.clear();
         // The low holder's updater runs first and destroys the high holder, whose updater is then
         // skipped although it was bound when the set began.
         w.set("p", "1");
         return w.trace;
     },
     "low=1 "},

    {"a removed property loses its group and bindings and keeps its value",
     [](World& w) {
         PropertyHolder holder(&w.manager, "g");
         holder.value("p", "1", w.recorder("u"));
         const auto property = w.group()->find("p");
         w.manager.set_changed(false);
         // After removal the property is detached: set_value still stores "2" but reaches no
         // updater, and the group's entries and bindings are both empty.
         w.group()->remove_property("p");
         property->set_value("2");
         return w.trace + (property->group() ? "in group " : "no group ") + w.changed() + " " +
                std::to_string(w.group()->entries().size() + w.group()->bindings().size()) + " " + property->value();
     },
     "u=1 no group changed 0 2"},

    {"a group replaced by create_group stays with its holders",
     [](World& w) {
         PropertyHolder holder(&w.manager, "g");
         holder.value("p", "old", w.recorder("u"));
         const PropertiesPtr old_group = w.group();
         // create_group with an existing name yields a new, empty group; the holder keeps the old
         // one, whose updater still runs and whose value it keeps answering.
         const PropertiesPtr fresh = w.manager.create_group("g");
         old_group->find("p")->set_value("x");
         return w.trace + (holder.group() == old_group ? "kept " : "rebound ") + holder.value("p", "new") + " " +
                std::to_string(fresh->entries().size());
     },
     "u=old u=x kept x 0"},

    {"float values travel as %g text and read back as the C library reads numbers",
     [](World& w) {
         PropertyHolder holder(&w.manager, "g");
         const PropertiesPtr group = w.group();
         // Texts that are not plain numbers, to show how a float read treats them.
         group->add_property(std::make_shared<Property>(&w.manager, "word", "abc"));
         group->add_property(std::make_shared<Property>(&w.manager, "tail", " 1.5xyz"));
         std::string out;
         const std::pair<const char*, float> requests[] = {{"tenth", 0.1f}, {"big", 1234567.0f}, {"tiny", 1e-5f},
                                                           {"whole", 3.0f},  {"word", 7.0f},      {"tail", 7.0f}};
         for (const auto& [name, number] : requests) {
             // A missing name is created with its default written as %g text, six significant
             // digits, so 1234567 becomes "1.23457e+06" and reads back as 1234570; "abc" reads as
             // 0 and " 1.5xyz" as 1.5.
             const float result = holder.value(name, number);
             out += group->find(name)->value() + ":" + float_text(result) + " ";
         }
         return out;
     },
     "0.1:0.100000001 1.23457e+06:1234570 1e-05:9.99999975e-06 3:3 abc:0  1.5xyz:1.5 "},

    {"a typed updater converts the text and ignores texts it cannot read",
     [](World& w) {
         PropertyHolder holder(&w.manager, "g");
         // The binding call yields 3,4 through the Pair parser; of the three texts set next, only
         // " 9; 10" parses.
         holder.value("p", "3;4", velko::properties::make_updater<Pair>([&w](const Pair& pair) {
                          w.trace += std::to_string(pair.a) + "," + std::to_string(pair.b) + " ";
                      }));
         for (const char* text : {"5", "6;7;8", " 9; 10"})
             w.set("p", text);
         // A bare base updater is accepted, and the property is still created with its default.
         holder.value("q", "x", std::make_shared<PropertyValueUpdaterBase>());
         return w.trace + w.group()->find("q")->value();
     },
     "3,4 9,10 x"},
};

TEST(PropertiesAndHolders, EdgeCases)
{
    for (const Case& c : k_cases) {
        World world;
        // The behaviour text labels a failing case in the output.
        EXPECT_EQ(c.run(world), c.expected) << c.behaviour;
    }
}

TEST(PropertiesAndHolders, WhatOutlivesItsManagerLosesOnlyTheLink)
{
    auto manager = std::make_unique<PropertyManager>();
    std::string trace;
    auto holder = std::make_unique<PropertyHolder>(manager.get(), "g");
    holder->value("p", "1", std::make_shared<FunctionUpdater>([&trace](const std::string& text) { trace += text; }));
    const PropertiesPtr group = holder->group();
    const auto property = group->find("p");
    // Destroying the manager first leaves holder, group and property alive but with their manager
    // links cleared.
    manager.reset();

    EXPECT_EQ(holder->manager(), nullptr);
    EXPECT_EQ(group->manager(), nullptr);
    EXPECT_EQ(property->manager(), nullptr);
    // The bound updater still runs, appending "2" to the "1" from binding.
    property->set_value("2");
    // The holder still answers the default and adds the property to the group it kept; that new
    // property has no manager either.
    EXPECT_EQ(holder->value("q", "d"), "d");
    EXPECT_EQ(group->find("q")->manager(), nullptr);
    // The holder goes last, after its manager.
    holder.reset();
    EXPECT_EQ(trace, "12");
}

TEST(PropertiesAndHolders, AHolderWithoutManagerAnswersDefaults)
{
    // With a null manager the holder has no group, and both the string and the float overloads
    // answer their defaults.
    PropertyHolder holder(nullptr, "g");
    EXPECT_EQ(holder.group(), nullptr);
    EXPECT_EQ(holder.value("p", "d"), "d");
    EXPECT_EQ(holder.value("f", 1.25f), 1.25f);
}

} } // namespace
