#include "minigames/wobblix/WobblixElement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "minigames/wobblix/WobblixWorld.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace wobblix_world;
using velko::wobblix::state_active;
using velko::wobblix::state_hint;
using velko::wobblix::state_normal0;
using velko::wobblix::state_normal1;

// Blending onto a cleared picture rounds a channel by a step or two.
bool near_colour(std::uint32_t a, std::uint32_t b)
{
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2)
            return false;
    }
    return true;
}

const std::vector<std::string> board_with_move = {
    "012341",  //
    "134012",  //
    "401234",  //
    "213420",  //
    "420310",  //
    "342140",  //
};

// With the interval's ends equal the flourish comes back at one fixed interval; the idle timer runs
// only while the element rests.
TEST_F(WobblixWorld, FlourishRecursAtAFixedIntervalWithEqualEnds)
{
    auto settings = Settings();
    settings->normal1_min = 1.0f;
    settings->normal1_max = 1.0f;
    Create(settings);
    WobblixElement& element = *m_game->grid_cell({0, 0});
    EXPECT_EQ(element.idle_timer(), 1.0f);
    std::vector<float> starts;
    std::uint32_t state = element.state();
    float timer_in_flourish = 0.0f;
    for (int step = 0; step < 200; ++step) {
        element.update(0.05f);
        if (element.state() == state_normal1) {
            if (state != state_normal1) {
                starts.push_back(static_cast<float>(step) * 0.05f);
                timer_in_flourish = element.idle_timer();
            }
            EXPECT_EQ(element.idle_timer(), timer_in_flourish) << step;
        }
        state = element.state();
    }
    ASSERT_GE(starts.size(), 4u);
    const float interval = starts[2] - starts[1];
    EXPECT_GT(interval, 1.0f);
    for (std::size_t i = 2; i < starts.size(); ++i)
        EXPECT_NEAR(starts[i] - starts[i - 1], interval, 1e-4f) << i;
    const std::vector<std::string> sounds = TakeSounds();
    EXPECT_EQ(static_cast<std::size_t>(std::count(sounds.begin(), sounds.end(), "normal1")), starts.size());
}

TEST_F(WobblixWorld, HighlightTurnsAFlourishActiveAndEndsAtRest)
{
    Create();
    WobblixElement& element = *m_game->grid_cell({2, 2});
    element.set_state(state_normal1);
    element.set_highlighted(true);
    TakeSounds();
    element.update(0.01f);
    EXPECT_EQ(element.state(), state_active);
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"active"});
    element.update(0.5f);
    EXPECT_EQ(element.state(), state_active);
    element.set_highlighted(false);
    element.update(0.01f);
    EXPECT_EQ(element.state(), state_normal0);
    EXPECT_TRUE(element.spot(state_normal0).is_playing());
}

// The hint layer plays on an element taken into the dragged line.
TEST_F(WobblixWorld, HintedElementKeepsItsHintInTheDraggedLine)
{
    Configure("wobblix/@time_for_hint", "0.1");
    Create();
    SetBoard(board_with_move);
    ASSERT_TRUE(StepUntil([&] { return !m_game->hints().empty(); }));
    WobblixElement* hinted = m_game->hints().front();
    const Point2<std::int32_t> cell = hinted->cell();
    Drag(Cell(0, cell.y), 25, 0);
    ASSERT_NE(m_game->current_line(), nullptr);
    EXPECT_FALSE(hinted->on_board());
    for (int i = 0; i < 3; ++i) {
        Step();
        EXPECT_TRUE(hinted->hinted());
        EXPECT_TRUE(hinted->spot(state_hint).is_playing());
    }
}

// Row 0 dragged 5 pixels left: its first element, half off the board, shows its other half at the
// far edge, one board width to the right.
TEST_F(WobblixWorld, DraggedElementLeftOfTheBoardIsDrawnAgainAtTheRight)
{
    Create();
    SetBoard(board_with_move);
    Drag(Cell(2, 0), -5, 0);
    ASSERT_NE(m_game->current_line(), nullptr);
    ASSERT_TRUE(m_game->preview().empty());
    auto image = Blank(100, 100);
    Zest::Graphics g(image.get());
    m_game->draw(&g);
    const int y = board_y + 5;
    const int right = board_x + 6 * cell;
    struct Probe {
        int x;
        std::uint32_t colour;
    } probes[] = {
        {board_x - 3, 0},                    // clipped off the board
        {board_x + 2, kind_colours[0]},      // element 0's right half
        {board_x + 6, kind_colours[1]},      // element 1
        {right - 6, kind_colours[1]},        // element 5 ends 5 pixels short of the edge
        {right - 5, kind_colours[0]},        // the copy of element 0
        {right - 1, kind_colours[0]},
        {right + 1, 0},
    };
    for (const Probe& probe : probes)
        EXPECT_PRED2(near_colour, Pixel(*image, probe.x, y), probe.colour) << probe.x;
    // The rows below stand in their cells.
    EXPECT_PRED2(near_colour, Pixel(*image, board_x + 1, board_y + cell + 1), kind_colours[1]);
}

} } // namespace
