// Where the framed main window opens: centred without a remembered position, else kept inside the
// work area.
#include <gtest/gtest.h>

#include "framework/app/WindowPlacement.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

struct PlacementCase {
    const char* name;
    Zest::Rect workArea;
    std::int32_t width, height;
    std::int32_t preferredX, preferredY;
    std::int32_t x, y;
};

const PlacementCase kPlacements[] = {
    // 1920 x 1040 work area (a 40-pixel panel below), a 1030 x 797 window.
    {"FarLeftAndBelowLands4PixelsInside", {0, 0, 1920, 1040}, 1030, 797, -200, 5000, 4, 1040 - 4 - 797},
    {"FarRightAndAboveLands4PixelsInside", {0, 0, 1920, 1040}, 1030, 797, 5000, -300, 1920 - 4 - 1030, 4},
    {"InsideStaysWhereItWas", {0, 0, 1920, 1040}, 1030, 797, 300, 100, 300, 100},
    {"TouchingTheMarginStays", {0, 0, 1920, 1040}, 1030, 797, 4, 1040 - 4 - 797, 4, 1040 - 4 - 797},
    // A work area that does not start at the origin (a panel on the left and at the top).
    {"OffsetWorkAreaCountsFromItsEdges", {64, 32, 1856, 1048}, 800, 600, 0, 0, 68, 36},
    // Larger than the work area: the title bar stays reachable.
    {"TooLargeKeepsLeftAndTopInside", {0, 0, 800, 600}, 1030, 797, 100, 100, 4, 4},
    // No remembered position: centred across, at 0.382 of the free height.
    {"NoPositionCentresAcross", {0, 0, 1920, 1040}, 1030, 797, -1, -1, 445, 92},
    {"NoPositionOffsetWorkArea", {100, 50, 1000, 800}, 500, 300, -1, -1, 350, 50 + 191},
    {"HalfAPositionCountsAsNone", {0, 0, 1920, 1040}, 1030, 797, -1, 200, 445, 92},
    // The golden-section share truncates toward zero, also when the window is taller.
    {"NoPositionTallerWindowTruncatesTowardZero", {0, 0, 1000, 700}, 600, 710, -1, -1, 200, -3},
};

class PlaceMainWindow : public testing::TestWithParam<PlacementCase> {};

TEST_P(PlaceMainWindow, GivesTheOuterCorner)
{
    const PlacementCase& c = GetParam();
    std::int32_t x = 12345;
    std::int32_t y = 12345;
    Zest::PlaceMainWindow(c.workArea, c.width, c.height, c.preferredX, c.preferredY, x, y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
}

INSTANTIATE_TEST_SUITE_P(Table, PlaceMainWindow, testing::ValuesIn(kPlacements),
                         [](const auto& info) { return std::string(info.param.name); });

} } // namespace
