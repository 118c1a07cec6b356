/*
 * Checks KeysSet as an ordered set of string keys: the subset test, insertion that drops
 * duplicates and orders names byte by byte, copying by value, the binary stream layout, what a
 * failed read leaves behind, and the dump to the log. Sets are built with the initializer-list
 * constructor and turned into vectors through keys_of. Expectations therefore compare iteration
 * order as well as membership, and a failure prints the keys.
 */
#include "logic/catalogue/KeysSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logic/StreamBytes.h"
#include "base/FreshLogTest.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace logic_bytes;
using velko::game::logic::KeysSet;

// Copies the keys in iteration order, so comparisons see the order and failure messages can print
// it.
std::vector<std::string> keys_of(const KeysSet& keys)
{
    return {keys.begin(), keys.end()};
}

TEST(KeysSet, IncludesEveryKeyOfTheOtherSet)
{
    struct Case {
        KeysSet here;
        KeysSet other;
        bool included;
    };
    // The empty set includes any empty set, itself too. A set lacking even one key of the other,
    // or a smaller set, does not include it.
    const Case cases[] = {
        {{}, {}, true},
        {{"a", "b"}, {}, true},
        {{"a", "b"}, {"b"}, true},
        {{"a", "b"}, {"a", "b"}, true},
        {{"a", "b"}, {"a", "c"}, false},
        {{"a"}, {"a", "b"}, false},
        {{}, {"a"}, false},
        // Byte-wise: Windows-1251 letters above 0x7F sort after ASCII.
        {{"\xE0", "z"}, {"\xE0"}, true},
    };
    // Both sets are printed so a failing row can be told apart from the others.
    for (const Case& c : cases)
        EXPECT_EQ(c.here.includes(c.other), c.included) << ::testing::PrintToString(keys_of(c.here)) << " vs "
                                                         << ::testing::PrintToString(keys_of(c.other));
}

TEST(KeysSet, InsertKeepsOneEntryPerNameInByteOrder)
{
    KeysSet keys;
    keys.insert("kitchen");
    keys.insert("\xEA\xF3\xF5\xED\xFF");  // Windows-1251 text
    keys.insert("blue");
    // The second insert of kitchen adds nothing, so the size stays 3.
    keys.insert("kitchen");
    // Order is by byte value: the Windows-1251 key starts above 0x7F, so it comes after both ASCII
    // names.
    EXPECT_EQ(keys_of(keys), (std::vector<std::string>{"blue", "kitchen", "\xEA\xF3\xF5\xED\xFF"}));

    // The copy is independent: inserting into it or clearing it leaves the original at three keys,
    // and assigning makes the two equal again.
    KeysSet copy = keys;
    copy.insert("extra");
    EXPECT_EQ(keys.size(), 3u);
    EXPECT_FALSE(copy == keys);
    copy = keys;
    EXPECT_TRUE(copy == keys);
    copy.clear();
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(keys.size(), 3u);
}

TEST(KeysSet, StreamsInSetOrder)
{
    KeysSet keys;
    keys.insert("b");
    keys.insert("a");
    Output output;
    keys.write(output.out);
    // The stream is a leading u8 0, the count as i32, then each key as str in set order, not
    // insertion order.
    const std::string expected = u8(0) + i32(2) + str("a") + str("b");
    EXPECT_EQ(output.bytes(), expected);

    // Stored out of order, the keys come back ordered.
    Input input(u8(0) + i32(2) + str("b") + str("a"));
    // Starting non-empty shows that read replaces the content: stale is gone afterwards.
    KeysSet read{"stale"};
    read.read(input.in);
    EXPECT_TRUE(input.in.good());
    EXPECT_EQ(keys_of(read), (std::vector<std::string>{"a", "b"}));
}

TEST(KeysSet, FailedReadKeepsTheKeysReadSoFar)
{
    // A corrupt count: the keys that are there are kept, and reading stops at the end.
    Input input(u8(0) + i32(0x7FFFFFFF) + str("x") + str("w"));
    // With exceptions off, the failure shows only in the fail bit and the set can still be
    // checked.
    input.in.exceptions(0);
    KeysSet keys{"stale"};
    keys.read(input.in);
    EXPECT_TRUE(input.in.fail());
    EXPECT_EQ(keys_of(keys), (std::vector<std::string>{"w", "x"}));

    // With the usual exceptions the failure is raised, the keys read still kept.
    Input raising(u8(0) + i32(3) + str("k") + u32(100) + "short");
    KeysSet partial;
    EXPECT_THROW(partial.read(raising.in), velko::io::Failure);
    EXPECT_EQ(keys_of(partial), (std::vector<std::string>{"k"}));
}

class KeysSetLogTest : public test_support::FreshLogTest {};

TEST_F(KeysSetLogTest, DumpLogsEveryKeyInOrder)
{
    // Built as b, a, the dump still logs a header line, then a before b, all on the
    // Logic.KeysHolder channel.
    const KeysSet keys{"b", "a"};
    keys.dump();
    EXPECT_EQ(log_text(), "[Logic.KeysHolder] Dumping keys...\n"
                          "[Logic.KeysHolder] a\n"
                          "[Logic.KeysHolder] b\n");
}

} } // namespace
