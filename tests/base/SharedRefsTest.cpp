/*
 * Checks how counted pointers (RefPtr) and std::shared_ptr or std::weak_ptr are written to io
 * streams and read back. The first pointer to an object writes a record: an object key, a class
 * reference, the sized object data, then a counter block with its own key that stores a count of
 * zero. Later pointers to the same object write only the two keys, and two zero keys mean null.
 * Expected bytes are built with the RecordBytes helpers and compared exactly. Mission's static
 * destruction counter lets each test prove that objects made by a read are destroyed exactly once,
 * including when the read fails partway.
 */
#include "base/SharedRefs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FreshLogTest.h"
#include "RecordBytes.h"
#include "support/ErrorText.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace velko;
using namespace test_records;
using io::Stream;

// Stands for the game's saved classes; counts its destructions.
class Mission : public io::Object {
public:
    Mission() = default;
    explicit Mission(std::int32_t value) : value(value) {}
    // The counter is never reset. Tests compare it against a snapshot taken before the step they
    // check, so test order does not matter.
    ~Mission() override { ++destroyed; }
    // Only the 4-byte value is written, so a Mission record's sized data is those 4 bytes,
    // matching sized(i32(value)) in mission_record.
    void write(io::OStream& out) const override { out << value; }
    void read(io::IStream& in) override { in >> value; }

    std::int32_t value = 0;
    static inline int destroyed = 0;
};

// A second registered class, used only to hand the reader an object of the wrong class where a
// Mission is expected.
class Plane : public io::Object {
public:
    void write(io::OStream& out) const override { out << depth; }
    void read(io::IStream& in) override { in >> depth; }
    std::int32_t depth = 0;
};

// These names are defined before the factories in this translation unit, so they are initialized
// first and c_str() is valid when the factories are constructed.
const std::string mission_name = "class velko::test::Mission";
const std::string plane_name = "class velko::test::Plane";
// These factories make the two names readable. A record naming a class with no factory, as in
// UnknownClassIsSkippedWithItsBlock, is skipped.
Factory<Mission> s_mission_factory(mission_name.c_str());
Factory<Plane> s_plane_factory(plane_name.c_str());

// Builds an object record: the key, a class reference, then the value as sized data. The class
// reference is new_name(...) the first time a class is named, or u32 of an earlier class number.
// For key 2, Mission and 7 this gives the 2, 0, 26, name, 4, 7 sequence checked in
// TwoPointersGiveOneObjectAndOneBlock.
std::string mission_record(std::uint32_t key, const std::string& factory_id, std::int32_t value)
{
    return u32(key) + factory_id + sized(i32(value));
}

// Builds a counter block: the key, a class reference, a data size of 4 and the stored count. The
// count defaults to 0, the only value the reader accepts (see StoredCountIsNotZero).
std::string counter_block(std::uint32_t key, const std::string& factory_id, std::int32_t count = 0)
{
    return u32(key) + factory_id + u32(4) + i32(count);
}

// A counted pointer to a new Mission of value 7 (key 2) with its block (key 3), both classes named.
const std::string first_pointer = mission_record(2, new_name(mission_name), 7) + counter_block(3, new_name("long"));

// ---------------------------------------------------------------------------------------------

class CountedPointers : public test_support::FreshLogTest {};

TEST_F(CountedPointers, TwoPointersGiveOneObjectAndOneBlock)
{
    const std::string path = work_path("counted.dat");
    {
        // The two RefPtr share one counter block. The stream must therefore write the object and
        // the block once, and answer the second pointer with keys 2 and 3 alone.
        RefPtr<Mission> first(new Mission(7));
        const RefPtr<Mission> second = first;
        io::OFStream out(path);
        out << first << second;
        out.close();
        EXPECT_EQ(first.refs()->use_count, 2);  // put back after the write
        EXPECT_EQ(first.refs()->weak_count, 2);
    }
    // After the header come object 2 of class Mission (named for the first time, so u32(0) plus
    // the 26-byte name) with sized value 7, then block 3 of class 'long' holding count 0 although
    // two pointers exist, then the second pointer as keys 2 and 3.
    EXPECT_EQ(read_file(path), header +                                                             //
                                   u32(2) + u32(0) + u32(26) + "class velko::test::Mission" + u32(4) + i32(7) +  //
                                   u32(3) + u32(0) + u32(4) + "long" + u32(4) + u32(0) +             //
                                   u32(2) + u32(3));

    // This snapshot makes only destructions caused below count.
    const int destroyed = Mission::destroyed;
    RefPtr<Mission> a;
    RefPtr<Mission> b;
    {
        io::IFStream in(path);
        in >> a >> b;
        EXPECT_TRUE(in.good());
    }
    ASSERT_NE(a.get(), nullptr);
    // Reading both back yields one object and one counter block. The use count is rebuilt to 2
    // from the pointers read, not taken from the stored 0.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a.refs(), b.refs());
    EXPECT_EQ(a.refs()->use_count, 2);
    EXPECT_EQ(a.refs()->weak_count, 2);
    EXPECT_EQ(a->value, 7);
    // The first reset must not destroy the object while b still holds it; only the second reset
    // drops the count to zero.
    a.reset();
    EXPECT_EQ(Mission::destroyed, destroyed);
    b.reset();
    EXPECT_EQ(Mission::destroyed, destroyed + 1);
}

TEST(CountedPointersInMemory, NullIsTwoNullKeysAndEmptiesTheTarget)
{
    MemBuf buffer;
    io::OStream out(&buffer);
    // A null RefPtr is written as a zero object key and a zero block key, eight zero bytes in all.
    out << RefPtr<Mission>();
    EXPECT_EQ(contents(buffer), std::string(8, '\0'));

    const int destroyed = Mission::destroyed;
    // target already owns a Mission. Reading the null record must release it, which the +1 in the
    // destruction count shows.
    RefPtr<Mission> target(new Mission(1));
    io::IStream in(&buffer);
    in >> target;
    EXPECT_EQ(target.get(), nullptr);
    EXPECT_EQ(Mission::destroyed, destroyed + 1);
    EXPECT_TRUE(in.good());
}

// A counted pointer to a class this program does not know: skipped with its block, null afterwards.
TEST(CountedPointersInMemory, UnknownClassIsSkippedWithItsBlock)
{
    MemBuf buffer;
    // The stream holds object 2 of an unknown class with its block 3, a second pointer to 2/3,
    // then object 4 (Mission, 9). Block 5 of object 4 reuses class number 2, the 'long' named
    // second in this stream.
    fill(buffer, u32(2) + new_name("class velko::test::Unknown") + sized(i32(1)) + counter_block(3, new_name("long")) +
                     u32(2) + u32(3) + mission_record(4, new_name(mission_name), 9) +
                     counter_block(5, u32(2)));
    io::IStream in(&buffer);
    // Only badbit raises, so the data-loss flag from the skipped object stays a state bit instead
    // of becoming an exception.
    in.exceptions(Stream::badbit);
    RefPtr<Mission> skipped;
    RefPtr<Mission> again;
    RefPtr<Mission> known;
    in >> skipped >> again >> known;
    // Both pointers to the skipped object come back null, since no object could be made for keys 2
    // and 3.
    EXPECT_EQ(skipped.get(), nullptr);
    EXPECT_EQ(again.get(), nullptr);
    ASSERT_NE(known.get(), nullptr);
    EXPECT_EQ(known->value, 9);
    // The known object after the skip is still read in full, with a count of one.
    EXPECT_EQ(known.refs()->use_count, 1);
    // The skip is reported as data loss alone; eofbit and failbit stay clear.
    EXPECT_EQ(in.rdstate(), Stream::datalossbit);
}

TEST(CountedPointersInMemory, CounterBlocksCannotBeCopied)
{
    Mission mission;
    io::RefsIoFactory factory(&mission);
    // The counter-block factory refuses uninitialized_copy with FactoryExc, and this check pins
    // the full text of that error.
    EXPECT_EQ(test_support::error_text<FactoryExc>([&] { factory.uninitialized_copy(nullptr, nullptr); }),
              "Factory<vk::Factory::uninitialized_copy(): The factory does not support this method.> not found");
}

// ---------------------------------------------------------------------------------------------

TEST(SharedPointers, ThreeShareOneCounterOnceTheStreamIsGone)
{
    const auto original = std::make_shared<Mission>(5);
    MemBuf buffer;
    {
        io::OStream out(&buffer);
        // Three copies of one shared_ptr: the first writes the record and block, the other two
        // only keys 2 and 3.
        out << original << original << original;
    }
    EXPECT_EQ(original.use_count(), 1);  // the stream's copy is gone with it
    const std::string full = mission_record(2, new_name(mission_name), 5) + counter_block(3, new_name("long"));
    // Shared pointers use the same record layout as counted ones, including the 'long' counter
    // block with count 0.
    EXPECT_EQ(contents(buffer), full + u32(2) + u32(3) + u32(2) + u32(3));

    std::shared_ptr<Mission> a;
    std::shared_ptr<Mission> b;
    std::shared_ptr<Mission> c;
    {
        io::IStream in(&buffer);
        in >> a >> b >> c;
        EXPECT_TRUE(in.good());
    }
    ASSERT_NE(a, nullptr);
    // Reading makes a new object rather than finding the original. The three pointers share its
    // one control block, so use_count is 3.
    EXPECT_NE(a, original);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_EQ(a.use_count(), 3);
    EXPECT_EQ(a->value, 5);
}

TEST(SharedPointers, WeakPointerLivesOnlyWhileASharedPointerHoldsTheObject)
{
    const auto original = std::make_shared<Mission>(3);
    MemBuf alone;
    MemBuf with_shared;
    {
        io::OStream out(&alone);
        // A weak_ptr with no shared_ptr written before it still writes the full object record and
        // block.
        out << std::weak_ptr<Mission>(original);
        io::OStream both(&with_shared);
        both << original << std::weak_ptr<Mission>(original);
    }

    std::weak_ptr<Mission> weak;
    {
        io::IStream in(&alone);
        in >> weak;
        EXPECT_FALSE(weak.expired());  // the stream keeps it alive meanwhile
        EXPECT_EQ(weak.lock()->value, 3);
    }
    // Once the stream is destroyed nothing owns the object, so a lone weak_ptr read cannot keep it
    // alive.
    EXPECT_TRUE(weak.expired());

    std::shared_ptr<Mission> shared;
    {
        io::IStream in(&with_shared);
        in >> shared >> weak;
    }
    // A weak_ptr read after the shared_ptr joins that shared_ptr's ownership and expires when the
    // shared_ptr is reset.
    EXPECT_FALSE(weak.expired());
    EXPECT_EQ(weak.lock(), shared);
    shared.reset();
    EXPECT_TRUE(weak.expired());
}

// Reads a shared pointer to itself before its value: a stream cut short after that pointer fails
// the object's read while a shared pointer already owns it.
class SelfReader : public io::Object {
public:
    ~SelfReader() override { ++destroyed; }
    void write(io::OStream&) const override {}
    // The self pointer is read before value. When the read of value fails, a shared_ptr made by
    // the stream already owns this half-read object.
    void read(io::IStream& in) override
    {
        std::shared_ptr<SelfReader> self;
        in >> self;
        seen_self = self.get() == this;
        in >> value;
    }
    std::int32_t value = 0;
    static inline bool seen_self = false;
    static inline int destroyed = 0;
};
const std::string self_reader_name = "class velko::test::SelfReader";
Factory<SelfReader> s_self_reader_factory(self_reader_name.c_str());

TEST(SharedPointers, ObjectOwnedByItsOwnPointerIsDestroyedOnceWhenItsReadFails)
{
    MemBuf buffer;
    // Object 2's data starts with a pointer back to key 2 and a new block 3. The bytes then end,
    // so reading value runs past the end.
    fill(buffer, u32(2) + new_name(self_reader_name) + u32(4 + 4 + 4 + 4 + 4 + 4) +  //
                     u32(2) + u32(3) + new_name("long") + u32(4) + i32(0));
    SelfReader::seen_self = false;
    const int destroyed = SelfReader::destroyed;
    std::shared_ptr<SelfReader> read;
    {
        io::IStream in(&buffer);
        // Only badbit raises, so the cut read leaves failbit set instead of throwing.
        in.exceptions(Stream::badbit);
        in >> read;
        EXPECT_TRUE(in.fail());
        // The failed read leaves the target null even though the object was built and referenced
        // itself.
        EXPECT_EQ(read, nullptr);
        EXPECT_TRUE(SelfReader::seen_self);
    }
    // Destruction is checked after the stream is gone. The half-read object must be destroyed
    // exactly once, not once by the stream and again through its self pointer.
    EXPECT_EQ(SelfReader::destroyed, destroyed + 1);
}

// ---------------------------------------------------------------------------------------------
// Damaged streams: each fails with its text, destroys only the objects the failed read made, and
// frees nothing twice.

struct Kept {
    // Kept stores, outside the stream, the pointers and objects read before a failure, so they can
    // be checked after the stream is destroyed.
    std::vector<RefPtr<Mission>> counted;
    std::vector<std::shared_ptr<Mission>> shared;
    std::vector<std::unique_ptr<io::Object>> raw;
};

struct DamagedCase {
    const char* name;
    std::string bytes;
    // These reads are expected to throw io::Failure when they reach the damaged part.
    std::function<void(io::IStream&, Kept&)> read;
    std::string text;
    int destroyed;  // Missions destroyed by the failed read
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const DamagedCase& c, std::ostream* out)
{
    *out << c.name;
}

class DamagedReferences : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedReferences, FailWithTheirText)
{
    const DamagedCase& c = GetParam();
    MemBuf buffer;
    fill(buffer, c.bytes);
    Kept kept;
    const int before = Mission::destroyed;
    {
        io::IStream in(&buffer);
        // The stream keeps its default exception mask, so the damage surfaces as io::Failure. Only
        // a substring of the failure text is required.
        const std::string text = test_support::error_text<io::Failure>([&] { c.read(in, kept); });
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        EXPECT_TRUE(in.fail());
    }
    // This is counted after the stream has ended, so objects the stream still held are included.
    EXPECT_EQ(Mission::destroyed - before, c.destroyed);
    // What was read before the failure is intact.
    for (const auto& pointer : kept.counted) {
        if (pointer) {
            EXPECT_EQ(pointer->value, 7);
        }
    }
    for (const auto& object : kept.raw)
        EXPECT_EQ(dynamic_cast<const Mission&>(*object).value, 7);
}

// The slot is added before reading, so a pointer set before the exception stays in kept and
// outlives the stream.
void read_counted_into(Kept& kept, io::IStream& in)
{
    kept.counted.emplace_back();
    in >> kept.counted.back();
}

void read_shared_into(Kept& kept, io::IStream& in)
{
    kept.shared.emplace_back();
    in >> kept.shared.back();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedReferences,
    ::testing::Values(
        DamagedCase{"BlockOfAnotherObject", first_pointer + mission_record(4, u32(1), 8) + u32(3),
                    [](io::IStream& in, Kept& kept) {
                        // The first read takes object 2 with block 3. The second makes object 4
                        // (class 1, Mission, value 8), then meets block key 3, which belongs to
                        // object 2. Object 4 is the one Mission destroyed.
                        read_counted_into(kept, in);
                        read_counted_into(kept, in);
                    },
                    "Counter block 3 does not belong to object 4 ('class velko::test::Mission').", 1},
        DamagedCase{"SecondBlockOfAnObject", first_pointer + u32(2) + counter_block(4, u32(2)),
                    [](io::IStream& in, Kept& kept) {
                        // Object 2 already has block 3, so a new block 4 offered for it is refused
                        // before any Mission is made.
                        read_counted_into(kept, in);
                        read_counted_into(kept, in);
                    },
                    "Counter block 4 is a second counter block of object 2 ('class velko::test::Mission').", 0},
        DamagedCase{"CountedThenShared", first_pointer + u32(2) + u32(3),
                    [](io::IStream& in, Kept& kept) {
                        // Object 2 was read through a counted pointer, so answering its keys to a
                        // shared_ptr is refused. The next case checks the reverse order.
                        read_counted_into(kept, in);
                        read_shared_into(kept, in);
                    },
                    "The object 2 ('class velko::test::Mission') is held both by counted and by shared pointers.", 0},
        DamagedCase{"SharedThenCounted", first_pointer + u32(2) + u32(3),
                    [](io::IStream& in, Kept& kept) {
                        read_shared_into(kept, in);
                        read_counted_into(kept, in);
                    },
                    "The object 2 ('class velko::test::Mission') is held both by counted and by shared pointers.", 0},
        DamagedCase{"BlockKeyAnsweredForAnObject", first_pointer + u32(3) + u32(3),
                    [](io::IStream& in, Kept& kept) {
                        // The second read gets key 3, which names a counter block, in the
                        // object-key position.
                        read_counted_into(kept, in);
                        read_counted_into(kept, in);
                    },
                    "Key 3 names a data block where an object is expected.", 0},
        DamagedCase{"ObjectOfAnotherClass", u32(2) + new_name(plane_name) + sized(i32(1)) + counter_block(3, new_name("long")),
                    [](io::IStream& in, Kept& kept) { read_counted_into(kept, in); },
                    "Object 2 of class 'class velko::test::Plane' is read where 'class velko::test::Mission' is expected.",
                    0},
        DamagedCase{"StoredCountIsNotZero", mission_record(2, new_name(mission_name), 7) + counter_block(3, new_name("long"), 5),
                    [](io::IStream& in, Kept& kept) { read_counted_into(kept, in); },
                    "Counter block 3 holds the count 5 where 0 is expected.", 1},
        DamagedCase{"BlockOfEightBytes",
                    mission_record(2, new_name(mission_name), 7) + u32(3) + new_name("long") + u32(8) + u32(0) + u32(0),
                    [](io::IStream& in, Kept& kept) { read_counted_into(kept, in); },
                    "Counter block 3 holds 8 bytes where 4 are expected.", 1},
        DamagedCase{"BlockMissing", mission_record(2, new_name(mission_name), 7) + u32(0),
                    [](io::IStream& in, Kept& kept) { read_counted_into(kept, in); },
                    "Counter block of object 2 ('class velko::test::Mission') is missing.", 1},
        DamagedCase{"CutBlockOfANewObject",
                    mission_record(2, new_name(mission_name), 7) + u32(3) + new_name("long") + u32(4) + std::string(1, '\0'),
                    [](io::IStream& in, Kept& kept) { read_counted_into(kept, in); }, "i/o error", 1},
        // The object was read before, by a plain pointer: the failed block must leave it alone.
        DamagedCase{"CutBlockOfAnObjectHeldElsewhere",
                    mission_record(2, new_name(mission_name), 7) + u32(2) + u32(3) + new_name("long") + u32(4) +
                        std::string(2, '\0'),
                    [](io::IStream& in, Kept& kept) {
                        // read_object returns an owning pointer that is stored in kept.raw. The
                        // check after the stream confirms its value is still 7.
                        kept.raw.emplace_back(io::read_object<Mission>(in));
                        read_counted_into(kept, in);
                    },
                    "i/o error", 0}),
    [](const auto& info) { return std::string(info.param.name); });

} } // namespace
