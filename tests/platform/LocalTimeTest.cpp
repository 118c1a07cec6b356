// The local time in asctime's form, under fixed time zones.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/LocalTime.h"
#include "support/TempFolders.h"

TEST(LocalTimeTest, FormatsAsAsctimeInTheLocalZone)
{
    const struct {
        const char* zone;
        std::int64_t seconds;
        const char* text;
    } cases[] = {
        {"UTC0", 0, "Thu Jan  1 00:00:00 1970\n"},
        {"XYZ-3", 0, "Thu Jan  1 03:00:00 1970\n"},  // three hours east of UTC
        {"UTC0", 253402300799, "Fri Dec 31 23:59:59 9999\n"},
        {"UTC0", 253402300800, ""},  // year 10000 does not fit the form
    };
    test_support::SavedEnvironment environment;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone + std::string(" ") + std::to_string(c.seconds));
        environment.set("TZ", c.zone);
        EXPECT_EQ(platform::local_time_text(c.seconds), c.text);
    }
    environment.restore();
}

TEST(LocalTimeTest, NowHasTheFormsLength)
{
    const std::string now = platform::local_time_text();
    ASSERT_EQ(now.size(), 25u);
    EXPECT_EQ(now.back(), '\n');
}
