/*
 * Tests RefPtr, a reference-counted pointer whose counts sit in a PtrRefs block. The tests cover
 * counting as copies are made and reset, destruction of the object at the last reset only, a block
 * supplied by the caller that is disposed and then freed, a base pointer sharing a derived object,
 * and a reset reached again from the object's own destructor. Each object raises an int owned by
 * the test when it is destroyed, so every destruction is read from plain counters.
 */
#include "base/RefPtr.h"

#include <gtest/gtest.h>

namespace { namespace SEEKSCAPE_UNITY_ID {

using velko::PtrRefs;
using velko::RefPtr;

// Raises the caller's counter once on destruction; the destructor is virtual, so deleting through
// a Counted pointer also runs a Derived's destructor.
struct Counted {
    explicit Counted(int* destroyed) : m_destroyed(destroyed) {}
    virtual ~Counted() { ++*m_destroyed; }
    int* m_destroyed;
};

// Deleting a Derived raises both counters: first its own, then the base's, so a whole destruction
// shows as 1 and 1.
struct Derived : Counted {
    Derived(int* destroyed, int* derived_destroyed) : Counted(destroyed), m_derived(derived_destroyed) {}
    ~Derived() override { ++*m_derived; }
    int* m_derived;
};

// A block owned by the test, so that disposing and freeing can be seen.
class WatchedRefs : public PtrRefs {
public:
    // dispose deletes the object and counts the call, while destroy_block only counts, because the
    // block lives on the test's stack and must not be freed for real.
    explicit WatchedRefs(Counted* object) : m_object(object) {}
    void dispose() override
    {
        delete m_object;
        m_object = nullptr;
        ++disposed;
    }
    void destroy_block() override { ++freed; }

    int disposed = 0;
    int freed = 0;

private:
    Counted* m_object;
};

TEST(RefPtr, CountsCopiesAndDestroysAtTheLastReset)
{
    int destroyed = 0;
    RefPtr<Counted> original;
    // With a null block, assign makes RefPtr supply its own block, as the non-null refs() shows; a
    // single owner gives a use count and a weak count of 1.
    original.assign(new Counted(&destroyed), nullptr);
    ASSERT_NE(original.refs(), nullptr);
    EXPECT_EQ(original.refs()->use_count, 1);
    EXPECT_EQ(original.refs()->weak_count, 1);

    // A copy shares the same block, and both counts rise to 2.
    RefPtr<Counted> copy = original;
    EXPECT_EQ(copy.get(), original.get());
    EXPECT_EQ(original.refs()->use_count, 2);
    EXPECT_EQ(original.refs()->weak_count, 2);

    // Resetting one copy empties it and drops the use count to 1, so the object stays alive.
    copy.reset();
    EXPECT_EQ(copy.get(), nullptr);
    EXPECT_EQ(copy.refs(), nullptr);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(original.refs()->use_count, 1);

    // The last owner's reset destroys the object exactly once.
    original.reset();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(original.get(), nullptr);
}

TEST(RefPtr, GivenBlockIsDisposedAndFreedAtTheLastReset)
{
    int destroyed = 0;
    auto* object = new Counted(&destroyed);
    WatchedRefs block(object);
    {
        // A block given at construction starts at the same counts as one RefPtr makes itself.
        RefPtr<Counted> a(object, &block);
        EXPECT_EQ(block.use_count, 1);
        EXPECT_EQ(block.weak_count, 1);
        RefPtr<Counted> b;
        b = a;
        EXPECT_EQ(block.use_count, 2);
        EXPECT_EQ(block.weak_count, 2);

        // Assigning the object already held changes nothing.
        a.assign(object, &block);
        // Assigning the same object and block, assigning a copy of a, and assigning a to itself
        // must each leave both counts at 2.
        b = a;
        const auto& same = a;
        a = same;
        EXPECT_EQ(block.use_count, 2);
        EXPECT_EQ(block.weak_count, 2);

        // b still holds the object, so the block is neither disposed nor freed yet.
        a.reset();
        EXPECT_EQ(block.disposed, 0);
        EXPECT_EQ(block.freed, 0);
    }
    // b's destructor at the end of the scope was the last release: the object died once, and the
    // block was disposed once and freed once.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(block.disposed, 1);
    EXPECT_EQ(block.freed, 1);
}

TEST(RefPtr, AssigningAnotherObjectReleasesTheFirst)
{
    int first_destroyed = 0;
    int second_destroyed = 0;
    RefPtr<Counted> p(new Counted(&first_destroyed));
    // p was the only owner, so assigning a new object destroys the first at once; the new object's
    // block starts at a use count of 1.
    p.assign(new Counted(&second_destroyed), nullptr);
    EXPECT_EQ(first_destroyed, 1);
    EXPECT_EQ(second_destroyed, 0);
    EXPECT_EQ(p.refs()->use_count, 1);

    // Assigning null releases the second object and leaves p testing false.
    p.assign(nullptr, nullptr);
    EXPECT_EQ(second_destroyed, 1);
    EXPECT_FALSE(p);
}

TEST(RefPtr, BaseHoldsDerivedAndDestroysItWhole)
{
    int destroyed = 0;
    int derived_destroyed = 0;
    {
        RefPtr<Derived> derived(new Derived(&destroyed, &derived_destroyed));
        // The base pointer shares the derived pointer's block, so the use count is 2 and one reset
        // keeps the object alive.
        RefPtr<Counted> base = derived;
        EXPECT_EQ(base.get(), derived.get());
        EXPECT_EQ(base.refs()->use_count, 2);
        derived.reset();
        EXPECT_EQ(destroyed, 0);
    }
    // Both counters at 1 show that the object was deleted whole through the virtual destructor,
    // and only once.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(derived_destroyed, 1);
}

// An object whose destruction releases the last pointer to itself must not be released twice.
struct SelfHeld {
    // Runs while p's own reset is destroying this object, so reset is entered a second time on the
    // same pointer.
    ~SelfHeld() { holder->reset(); }
    RefPtr<SelfHeld>* holder = nullptr;
};

TEST(RefPtr, ResetDuringTheObjectsDestructionIsHarmless)
{
    RefPtr<SelfHeld> p(new SelfHeld);
    p->holder = &p;
    // The outer reset deletes the SelfHeld, whose destructor resets p again; the test passes only
    // if that inner call releases nothing more and p ends empty.
    p.reset();
    EXPECT_EQ(p.get(), nullptr);
    EXPECT_EQ(p.refs(), nullptr);
}

} } // namespace
