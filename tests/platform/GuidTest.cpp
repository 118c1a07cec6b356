/*
 * Checks that new_guid yields distinct ids by default, and that set_guid_source substitutes a
 * function for it until an empty source restores the default.
 */
#include "platform/Guid.h"

#include <gtest/gtest.h>

#include <set>

using platform::Guid;

TEST(Guid, KernelIdsDiffer)
{
    std::set<Guid> seen;
    for (int i = 0; i < 64; ++i)
        seen.insert(platform::new_guid());
    // Any repeated id among the 64 would shrink the set.
    EXPECT_EQ(seen.size(), 64u);
}

TEST(Guid, SourceIsReplacedAndRestored)
{
    const Guid fixed{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_FALSE(platform::set_guid_source([&] { return fixed; }));
    EXPECT_EQ(platform::new_guid(), fixed);
    EXPECT_EQ(platform::new_guid(), fixed);
    EXPECT_TRUE(platform::set_guid_source({}));
    EXPECT_NE(platform::new_guid(), fixed);
}
