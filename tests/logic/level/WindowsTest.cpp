/*
 * Checks the Windows list of screen rectangles in three ways. It tests hit testing with find,
 * which returns the index of the first rectangle holding a point, or -1. It tests the conversion
 * of points between screen and window-local coordinates. It also tests the stream form, comparing
 * what write produces and read accepts against byte strings built with the logic_bytes helpers.
 */
#include "logic/level/Windows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "logic/StreamBytes.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace logic_bytes;
using velko::game::logic::Window;
using velko::game::logic::Windows;

// Two windows side by side with x, y, width and height: the first spans x 0..1024 and the second
// 1024..1224, both with y 0..768, so they share the edge x = 1024.
Windows two_windows()
{
    Windows windows;
    windows.push_back(Window(0, 0, 1024, 768));
    windows.push_back(Window(1024, 0, 200, 768));
    return windows;
}

TEST(Windows, FindGivesTheFirstWindowContainingThePoint)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x;
        float y;
        std::int32_t window;
    };
    // Edges count as inside, so (1224, 768) is the second window's far corner (1024 + 200, 0 +
    // 768) while 1224.01 misses; a NaN coordinate compares false against every edge and so matches
    // no window.
    const Case cases[] = {
        {1024, 100, 0},  // the shared edge belongs to the first window
        {1025, 100, 1},
        {2000, 100, -1},
        {0, 0, 0},
        {1224, 768, 1},  // bottom-right corner
        {1224.01f, 768, -1},
        {-0.01f, 5, -1},
        {500, 768.5f, -1},
        {nan, 100, -1},
        {100, nan, -1},
    };
    const Windows windows = two_windows();
    for (const Case& c : cases)
        EXPECT_EQ(windows.find({c.x, c.y}), c.window) << c.x << ", " << c.y;

    // An empty list finds nothing.
    EXPECT_EQ(Windows().find({0, 0}), -1);
}

TEST(Windows, ZeroWidthWindowHoldsItsLeftEdge)
{
    // A width of 0 leaves x only 50, and y runs from 10 to 10 + 20 = 30 with both ends included.
    Windows windows;
    windows.push_back(Window(50, 10, 0, 20));
    EXPECT_EQ(windows.find({50, 10}), 0);
    EXPECT_EQ(windows.find({50, 30}), 0);
    EXPECT_EQ(windows.find({50, 30.5f}), -1);
    EXPECT_EQ(windows.find({50.01f, 20}), -1);
}

TEST(Windows, LocalAndScreenPoints)
{
    // to_local subtracts the window's position, 130.25 - 100.5 = 29.75 and 40 - (-20) = 60, and
    // to_screen adds it back.
    const Window window(Window::Point{100.5f, -20}, Window::Point{300, 200});
    const Window::Point local = window.to_local({130.25f, 40});
    EXPECT_EQ(local, (Window::Point{29.75f, 60}));
    EXPECT_EQ(window.to_screen(local), (Window::Point{130.25f, 40}));
    EXPECT_EQ(window.to_screen({0, 0}), (Window::Point{100.5f, -20}));
}

TEST(Windows, StreamForm)
{
    const Windows windows = two_windows();
    // Layout: a u8, the i32 count, then for each window a u8 and its four floats of x, y, width
    // and height, 17 bytes a window.
    const std::string expected =
        u8(0) + i32(2) + u8(0) + floats({0, 0, 1024, 768}) + u8(0) + floats({1024, 0, 200, 768});
    Output output;
    windows.write(output.out);
    EXPECT_EQ(output.bytes(), expected);

    Input input(expected);
    Windows read;
    // The stale window shows that read replaces the list instead of appending to it.
    read.push_back(Window(1, 1, 1, 1));
    read.read(input.in);
    EXPECT_EQ(read, windows);
    EXPECT_TRUE(input.in.good());

    // The version bytes are ignored; -2 announces the real count.
    Input marked(u8(3) + i32(-2) + i32(2) + u8(9) + floats({1, 2, 3, 4}) + u8(0) + floats({5, 6, 7, 8}));
    read.read(marked.in);
    // Only the two announced windows remain, the earlier content replaced.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read.at(0), Window(1, 2, 3, 4));
    EXPECT_EQ(read.at(1), Window(5, 6, 7, 8));

    // A count of zero empties the list and leaves the stream good.
    Input none(u8(0) + i32(0));
    read.read(none.in);
    EXPECT_TRUE(read.empty());
    EXPECT_TRUE(none.in.good());
}

TEST(Windows, ShortStreamKeepsTheRectanglesReadWithoutALargeAllocation)
{
    // The huge count is followed by one whole window and half of another: 1 + 4 + 17 + 1 + 8 = 31
    // bytes, so the capacity check 31 / 17 = 1 allows room for no more than one window.
    const std::string bytes = u8(0) + i32(0x7FFFFFFF) + u8(0) + floats({1, 2, 3, 4}) + u8(0) + floats({5, 6});
    Input input(bytes);
    // With exceptions off, the short stream shows only as the fail flag; the raising input below
    // keeps the stream as Input makes it, which throws velko::io::Failure.
    input.in.exceptions(0);
    Windows read;
    read.read(input.in);
    EXPECT_TRUE(input.in.fail());
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read.at(0), Window(1, 2, 3, 4));
    EXPECT_LE(read.windows().capacity(), bytes.size() / 17);

    Input raising(bytes);
    EXPECT_THROW(read.read(raising.in), velko::io::Failure);
    // The throwing read also ends with the one complete window.
    EXPECT_EQ(read.size(), 1u);
}

} } // namespace
