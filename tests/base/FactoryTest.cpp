/*
 * Checks a registry of factories keyed by type-name strings. find_factory matches a name exactly
 * first, and otherwise matches it after long namespace segments are shortened. A newer factory
 * under the same name hides older ones until it is destroyed. A factory from a linked library
 * reads and writes a record through IStream and OStream. clone_graph copies an object graph: copy
 * constructors call clone_shared, so a pointer reached twice during one graph copy yields one
 * copy, and current_clone_map is set only while that copy runs.
 */
#include "base/Factory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "RecordBytes.h"
#include "base/ObjectStream.h"
#include "support/ErrorText.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace velko;
using namespace test_records;

// Minimal object whose record is one int32; the alias cases register factories of this type under
// various names.
class Thing : public io::Object {
public:
    void write(io::OStream& out) const override { out << value; }
    void read(io::IStream& in) override { in >> value; }
    std::int32_t value = 0;
};

// ---------------------------------------------------------------------------------------------
// Lookups with the namespace aliases.

struct AliasCase {
    // Label used as the test name and by PrintTo.
    const char* name;
    // Name the case's factory is constructed with.
    const char* registered;
    const char* looked_up;
    // Whether looking up looked_up must return that factory; otherwise nullptr is expected.
    bool found;
};

// Lets gtest print a case by its label instead of dumping the struct.
void PrintTo(const AliasCase& c, std::ostream* out)
{
    *out << c.name;
}

class FactoryAliases : public ::testing::TestWithParam<AliasCase> {};

TEST_P(FactoryAliases, LongNamespaceFormsFindTheShortOnes)
{
    const AliasCase& c = GetParam();
    // The factory lives only for this test body, so comparing with its address shows the lookup
    // found this registration and no other.
    const Factory<Thing> factory(c.registered);
    // Long forms looked up reach short registrations, e.g. "velko::windows::graphics::Thing" is
    // found under "velko::win::g::Thing", and every occurrence is shortened; a short lookup never
    // reaches a long registration.
    EXPECT_EQ(find_factory(c.looked_up), c.found ? &factory : nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FactoryAliases,
    ::testing::Values(
        AliasCase{"WindowsAndGraphics", "class velko::win::g::Thing", "class velko::windows::graphics::Thing", true},
        AliasCase{"Mathematics", "class velko::math::Thing", "class velko::mathematics::Thing", true},
        AliasCase{"SceneGraph", "struct velko::sg::Thing", "struct velko::scene_graph::Thing", true},
        AliasCase{"Direct3d", "class velko::d3d::Thing", "class velko::direct3d::Thing", true},
        AliasCase{"EveryOccurrence", "class velko::win::win::Thing", "class velko::windows::windows::Thing", true},
        AliasCase{"ShortFormDoesNotFindTheLongOne", "class velko::direct3d::Thing", "class velko::d3d::Thing", false},
        AliasCase{"ExactLongNameIsFound", "class velko::windows::Thing", "class velko::windows::Thing", true},
        AliasCase{"OtherNameIsNotFound", "class velko::win::Thing", "class velko::windows::Other", false}),
    [](const auto& info) { return std::string(info.param.name); });

// With both forms registered, each exact name finds its own factory, so normalisation only applies
// when the exact name is absent.
TEST(FactoryRegistry, ExactNamesAreNeverNormalised)
{
    const Factory<Thing> long_form("class velko::windows::Both");
    const Factory<Thing> short_form("class velko::win::Both");
    EXPECT_EQ(find_factory("class velko::windows::Both"), &long_form);
    EXPECT_EQ(find_factory("class velko::win::Both"), &short_form);
    EXPECT_EQ(normalize_factory_name("windows::graphics::mathematics::scene_graph::direct3d::X"),
              "win::g::math::sg::d3d::X");
}

// ---------------------------------------------------------------------------------------------
// Shadowing: a second factory under a name stands in for the first until it goes.

class Shadowed : public io::Object {
public:
    void write(io::OStream&) const override {}
    void read(io::IStream&) override {}
};

// One name shared by both shadowing tests; each test destroys its factories before it ends, so the
// registry holds none under it afterwards.
const char shadowed_name[] = "class velko::test::Shadowed";

// Factories under one name form a chain through predecessor(); find_factory and factory_of by type
// both follow the newest one, and destroying it brings back the one before.
TEST(FactoryRegistry, SecondFactoryShadowsTheFirstUntilItIsDestroyed)
{
    const Factory<Shadowed> first(shadowed_name);
    EXPECT_EQ(find_factory(shadowed_name), &first);
    {
        const Factory<Shadowed> second(shadowed_name);
        EXPECT_EQ(find_factory(shadowed_name), &second);
        EXPECT_EQ(second.predecessor(), &first);
        EXPECT_EQ(factory_of(typeid(Shadowed)), &second);
    }
    EXPECT_EQ(find_factory(shadowed_name), &first);
    EXPECT_EQ(factory_of(typeid(Shadowed)), &first);
    // The name stored for the type survives the newer factory's destruction, since the older one
    // still uses it.
    EXPECT_EQ(stored_name(typeid(Shadowed)), shadowed_name);
}

// Removing a factory from the middle of the chain keeps the newest and oldest reachable; once all
// are gone the lookup is nullptr and stored_name gives an empty string.
TEST(FactoryRegistry, FactoryLeavingOutOfOrderKeepsTheOthers)
{
    auto oldest = std::make_unique<Factory<Shadowed>>(shadowed_name);
    auto middle = std::make_unique<Factory<Shadowed>>(shadowed_name);
    auto newest = std::make_unique<Factory<Shadowed>>(shadowed_name);
    middle.reset();
    EXPECT_EQ(find_factory(shadowed_name), newest.get());
    newest.reset();
    EXPECT_EQ(find_factory(shadowed_name), oldest.get());
    oldest.reset();
    EXPECT_EQ(find_factory(shadowed_name), nullptr);
    EXPECT_EQ(stored_name(typeid(Shadowed)), "");
}

// A factory in a library file that nothing refers to is there all the same: layer libraries are
// linked whole.
TEST(FactoryRegistry, FactoryDeclaredInALibraryIsFoundByName)
{
    const std::string name = "class velko::test::LibraryRecord";
    AbstractFactory* factory = find_factory(name);
    ASSERT_NE(factory, nullptr);
    EXPECT_TRUE(factory->makes_objects());

    // Record built with the test_records helpers: a leading u32, the type's name, then a sized
    // payload of int32 4 and the string "four".
    const std::string record = u32(2) + new_name(name) + sized(i32(4) + str("four"));
    MemBuf input;
    fill(input, record);
    io::IStream in(&input);
    const std::unique_ptr<io::Object> object(in.read_object());
    ASSERT_NE(object, nullptr);
    const io::Object& read = *object;
    // typeid of the dynamic object, confirming the factory created the library's type and that its
    // name is stored.
    EXPECT_EQ(stored_name(typeid(read)), name);

    MemBuf output;
    io::OStream out(&output);
    io::write_object(out, object.get());
    // Writing the object back must reproduce the input bytes exactly, so name and payload
    // round-trip.
    EXPECT_EQ(contents(output), record);
}

// ---------------------------------------------------------------------------------------------
// Graph copies.

class Shared : public io::Object {
public:
    void write(io::OStream&) const override {}
    void read(io::IStream&) override {}
    std::int32_t value = 0;
};

// Two pointers that may point to one object (not owned).
class Pair : public io::Object {
public:
    Pair() = default;
    // Each pointer goes through clone_shared, so within clone_graph both pointers map to one copy
    // when they share a target.
    Pair(const Pair& other) : first(clone_shared(other.first)), second(clone_shared(other.second)) {}
    void write(io::OStream&) const override {}
    void read(io::IStream&) override {}

    // Not owned: the tests delete the copies they get through these pointers themselves.
    Shared* first = nullptr;
    Shared* second = nullptr;
};

// Points to itself.
class Loop : public io::Object {
public:
    Loop() = default;
    // Records the clone map active during the copy, so the test can see that one existed while
    // copying.
    Loop(const Loop& other) : self(clone_shared(other.self)), map_while_copying(current_clone_map()) {}
    void write(io::OStream&) const override {}
    void read(io::IStream&) override {}

    const Loop* self = nullptr;
    const CloneMap* map_while_copying = nullptr;
};

class NoCopy : public io::Object {
public:
    void write(io::OStream&) const override {}
    void read(io::IStream&) override {}
};

// Namespace-scope factories register these types for the whole run, which clone_graph needs to
// copy them.
Factory<Shared> s_shared_factory("class velko::test::Shared");
Factory<Pair> s_pair_factory("class velko::test::Pair");
Factory<Loop> s_loop_factory("class velko::test::Loop");
// Registered with factory_creates; the test expects clone_graph on it to fail with "does not
// support this method".
Factory<NoCopy, factory_creates> s_no_copy_factory("class velko::test::NoCopy");

TEST(GraphCopies, ObjectSharedInTheGraphIsCopiedOnce)
{
    Shared shared;
    shared.value = 4;
    Pair pair;
    pair.first = &shared;
    pair.second = &shared;

    // clone_graph returns an owned copy of the root; the shared member is deleted separately, and
    // only once, since both pointers hold it.
    const std::unique_ptr<Pair> copy(clone_graph(&pair));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->first, nullptr);
    EXPECT_NE(copy->first, &shared);
    EXPECT_EQ(copy->first, copy->second);
    EXPECT_EQ(copy->first->value, 4);
    delete copy->first;

    // Outside a graph copy every pointer makes a graph copy of its own.
    const Pair plain(pair);
    // A plain copy constructor runs clone_shared per pointer outside any graph copy, giving two
    // separate copies of the same object, each deleted here.
    EXPECT_NE(plain.first, plain.second);
    delete plain.first;
    delete plain.second;
}

TEST(GraphCopies, CopyIsRecordedBeforeItIsMade)
{
    Loop loop;
    loop.self = &loop;
    const std::unique_ptr<Loop> copy(clone_graph(&loop));
    // The self-pointer of the copy resolves to the copy itself, which requires the copy to be
    // entered in the map before its copy constructor runs.
    EXPECT_EQ(copy->self, copy.get());
    EXPECT_NE(copy->map_while_copying, nullptr);
    // The clone map is cleared once clone_graph returns.
    EXPECT_EQ(current_clone_map(), nullptr);
}

TEST(GraphCopies, ClassWithoutFactoryOrCopyFails)
{
    struct Unknown : io::Object {
        void write(io::OStream&) const override {}
        void read(io::IStream&) override {}
    } unknown;
    // error_text runs the call and returns the message of the FactoryExc it throws.
    const std::string text = test_support::error_text<FactoryExc>([&] { clone_graph(&unknown); });
    // The message starts with "Factory<" and names the local type, followed by "> not found".
    EXPECT_EQ(text.rfind("Factory<", 0), 0u) << text;
    EXPECT_NE(text.find("Unknown> not found"), std::string::npos) << text;

    const NoCopy no_copy;
    EXPECT_EQ(test_support::error_text<FactoryExc>([&] { clone_graph(&no_copy); }),
              "Factory<vk::Factory::uninitialized_copy(): The factory does not support this method.> not found");
    // The clone map is cleared even when clone_graph ends by throwing.
    EXPECT_EQ(current_clone_map(), nullptr);
}

} } // namespace
