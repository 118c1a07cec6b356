#include "minigames/wobblix/Wobblix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "minigames/ScriptedDraws.h"
#include "minigames/wobblix/WobblixWorld.h"
#include "platform/CrtRandom.h"
#include "support/ErrorText.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace wobblix_world;
using velko::wobblix::state_disappear;

// Kinds in a straight line of at least three anywhere on the board.
bool has_run_of_three(const std::vector<std::string>& board)
{
    const int rows = static_cast<int>(board.size());
    const int cols = static_cast<int>(board[0].size());
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            const char kind = board[y][x];
            if (x + 2 < cols && board[y][x + 1] == kind && board[y][x + 2] == kind)
                return true;
            if (y + 2 < rows && board[y + 1][x] == kind && board[y + 2][x] == kind)
                return true;
        }
    }
    return false;
}

// ---- Dealing and settings -----------------------------------------------------------------------

TEST_F(WobblixWorld, DealtBoardsHoldNoRunAndOfferAMove)
{
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        platform::crt_srand(seed);
        Wobblix& game = Create();
        const std::vector<std::string> board = Board();
        EXPECT_FALSE(has_run_of_three(board)) << seed;
        EXPECT_FALSE(game.needs_shuffle()) << seed;
        EXPECT_EQ(game.cell_width(), cell);
        EXPECT_EQ(game.cell_height(), cell);
        std::set<char> kinds(board[0].begin(), board[0].end());
        for (const std::string& row : board)
            kinds.insert(row.begin(), row.end());
        EXPECT_GE(kinds.size(), 3u) << seed;
    }
}

// One row of three cells with runs of two: neighbours are dealt apart, so no drag ever makes a run.
TEST_F(WobblixWorld, BoardWithoutPossibleMoveRaisesAfterTheBound)
{
    auto settings = Settings(3);
    settings->rows = 1;
    settings->cols = 3;
    settings->consume_num = 2;
    const std::string text = test_support::error_text<std::runtime_error>([&] { Create(settings); });
    EXPECT_EQ(text, "Bad mini-game setting: mini_games/rows/consume/@num in levels/mini_games.xml: no board of "
                    "mini_games/rows/board/@rows_cols (1;3) with 3 kinds and runs of 2 offered a move in 1000 deals");
}

struct SettingsCase {
    const char* name;
    std::function<void(WobblixSettings&)> change;
    std::string key;
    std::string what;
};

TEST_F(WobblixWorld, SettingsTheGameCannotPlayNameTheirKey)
{
    const SettingsCase cases[] = {
        {"two kinds", [](WobblixSettings& s) { s.elements.resize(2); }, "element2/@id",
         "at least three element kinds are needed, 2 given"},
        {"no kind", [](WobblixSettings& s) { s.elements.clear(); }, "element0/@id",
         "at least three element kinds are needed, 0 given"},
        {"a state without rows", [](WobblixSettings& s) { s.elements[0].rows_in_animation[1] = 0; },
         "element0/states/normal1/@rows_in_animation", "an animation has at least one row"},
        {"more rows than pixels", [](WobblixSettings& s) { s.elements[0].rows_in_animation[0] = 11; },
         "element0/states/normal0/@rows_in_animation", "11 rows do not fit the 10 pixels of data/wobblix/k0_normal0"},
        {"a picture that does not load", [](WobblixSettings& s) { s.elements[2].id = "missing"; }, "@cells_images_dir",
         "Could not load image: data/wobblix/missing_normal0"},
        {"no rows", [](WobblixSettings& s) { s.rows = 0; }, "board/@rows_cols",
         "a board of 0 rows and 6 columns has no cell"},
    };
    for (const SettingsCase& c : cases) {
        auto settings = Settings();
        c.change(*settings);
        const std::string text = test_support::error_text<std::runtime_error>([&] { Create(settings); });
        EXPECT_EQ(text, "Bad mini-game setting: mini_games/rows/" + c.key + " in levels/mini_games.xml: " + c.what)
            << c.name;
    }
}

// ---- Drag and release ---------------------------------------------------------------------------

// Column 5 holds a run of kind 0 in rows 3 to 5, so a drag of row 5 that lands back on its place
// previews it; no other run stands on the board.
const std::vector<std::string> trigger_board = {
    "012341",  //
    "134012",  //
    "401234",  //
    "213420",  //
    "420310",  //
    "342140",  //
};

TEST_F(WobblixWorld, PressesOffTheBoardOrWhileThingsMoveAreIgnored)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        Point2<std::int32_t> at;
    };
    const Case cases[] = {
        {"left of the board", [] {}, {board_x - 1, board_y + 5}},
        {"below the board", [] {}, {board_x + 5, board_y + 6 * cell}},
        {"while a line moves",
         [&] {
             Drag(Cell(2, 2), 25, 0);
             m_game->on_select_release();
         },
         Cell(1, 1)},
        {"while elements disappear", [&] { DragAndLand(Cell(3, 5), -1, 0); }, Cell(1, 1)},
    };
    for (const Case& c : cases) {
        Create();
        SetBoard(trigger_board);
        c.arrange();
        if (std::string(c.name) == "while elements disappear") {
            ASSERT_TRUE(m_game->consuming());
        }
        const std::size_t lines = m_game->lines().size();
        TakeBoardSounds();
        Cursor() = c.at;
        m_game->on_select_press();
        EXPECT_TRUE(TakeBoardSounds().empty()) << c.name;
        Cursor() = c.at + Point2<std::int32_t>{0, 7};
        Step(0.0f);
        EXPECT_EQ(m_game->current_line(), nullptr) << c.name;
        EXPECT_LE(m_game->lines().size(), lines) << c.name;
        EXPECT_NE(m_game->cursor(), 2) << c.name;
    }
}

TEST_F(WobblixWorld, PressAndReleaseWithoutMovingMakeNoLine)
{
    Create();
    Cursor() = Cell(2, 3);
    m_game->on_select_press();
    Step();
    EXPECT_EQ(m_game->cursor(), 2);
    m_game->on_select_release();
    Step();
    EXPECT_TRUE(m_game->lines().empty());
    EXPECT_EQ(TakeBoardSounds(), std::vector<std::string>{"user_catch_line"});
    EXPECT_EQ(m_game->cursor(), 1);
}

TEST_F(WobblixWorld, FirstMoveDecidesTheAxis)
{
    struct Case {
        int dx, dy;
        WobblixLine::Orientation orientation;
        std::int32_t index;
    };
    const Case cases[] = {{5, 5, WobblixLine::horizontal, 3}, {-4, 4, WobblixLine::horizontal, 3},
                          {3, -4, WobblixLine::vertical, 2}, {1, 0, WobblixLine::horizontal, 3}};
    for (const Case& c : cases) {
        Create();
        const std::vector<std::string> before = Board();
        Drag(Cell(2, 3), c.dx, c.dy);
        const WobblixLine* line = m_game->current_line();
        ASSERT_NE(line, nullptr) << c.dx << ", " << c.dy;
        EXPECT_EQ(line->orientation(), c.orientation);
        EXPECT_EQ(line->index(), c.index);
        EXPECT_TRUE(line->dragged());
        const bool horizontal = c.orientation == WobblixLine::horizontal;
        EXPECT_EQ(line->position(), static_cast<float>(horizontal ? board_x + c.dx : board_y + c.dy));
        // The line's cells are empty meanwhile; its elements keep their order.
        ASSERT_EQ(line->elements().size(), 6u);
        for (int i = 0; i < 6; ++i) {
            const Point2<std::int32_t> at = horizontal ? Point2<std::int32_t>{i, 3} : Point2<std::int32_t>{2, i};
            EXPECT_EQ(m_game->element_at(at), nullptr);
            EXPECT_EQ('0' + line->elements()[i]->kind(), before[at.y][at.x]);
        }
    }
}

// Half a cell off a whole cell nothing is previewed: the line glides back, lands with its sound and
// consumes nothing.
TEST_F(WobblixWorld, ReleaseWithoutPreviewSlidesBack)
{
    Create();
    SetBoard(trigger_board);
    Drag(Cell(3, 5), -5, 0);
    EXPECT_TRUE(m_game->preview().empty());
    m_game->on_select_release();
    EXPECT_EQ(m_game->current_line(), nullptr);
    const WobblixLine& line = *m_game->lines().front();
    EXPECT_TRUE(line.moving());
    EXPECT_EQ(line.target_shift(), 0);
    ASSERT_TRUE(StepUntil([&] { return m_game->lines().empty(); }));
    EXPECT_EQ(Board(), trigger_board);
    EXPECT_EQ(TakeBoardSounds(), (std::vector<std::string>{"user_catch_line", "user_release_line", "line_attaching"}));
    EXPECT_FALSE(m_game->consuming());
    EXPECT_FALSE(m_game->check_pending());
    EXPECT_EQ(m_game->consumed_count(), 0u);
}

// Dragged three board lengths and two pixels short, element 0 is drawn just left of the far edge,
// which is its own cell again: the line is brought back into the board before it glides, and
// travels back almost a board length.
TEST_F(WobblixWorld, LineDraggedSeveralLengthsIsFoldedBeforeItGlides)
{
    Create();
    SetBoard(trigger_board);
    const int length = 6 * cell;
    Drag(Cell(3, 5), 3 * length - 2, 0);
    ASSERT_FALSE(m_game->preview().empty());
    EXPECT_EQ(m_game->preview().shift, 0);
    EXPECT_EQ(m_game->preview().line_indices, std::vector<std::int32_t>{5});
    EXPECT_EQ(m_game->preview().cells, (std::vector<Point2<std::int32_t>>{{5, 4}, {5, 3}}));
    m_game->on_select_release();
    EXPECT_TRUE(m_game->check_pending());
    const WobblixLine& line = *m_game->lines().front();
    EXPECT_EQ(line.position(), static_cast<float>(board_x + length - 2));
    EXPECT_EQ(line.target(), static_cast<float>(board_x));
    Step();
    EXPECT_LT(line.position(), static_cast<float>(board_x + length - 2));
    ASSERT_TRUE(StepUntil([&] { return m_game->lines().empty(); }));
    // Landing where it began, the line consumes the column's run: no landing sound.
    EXPECT_EQ(TakeBoardSounds(),
              (std::vector<std::string>{"user_catch_line", "user_release_line", "elements_disappearing"}));
    EXPECT_TRUE(m_game->consuming());
}

// The preview starts within the start distance of a whole cell and holds within the finish distance.
TEST_F(WobblixWorld, PreviewStartsCloseAndHoldsFurther)
{
    Create();
    SetBoard(trigger_board);
    const Point2<std::int32_t> from = Cell(3, 5);
    Drag(from, -3, 0);
    const struct {
        int dx;
        bool previewed;
    } moves[] = {{-3, false}, {-1, true}, {-3, true}, {4, true}, {-5, false}, {-3, false}, {2, true}};
    for (const auto& move : moves) {
        Cursor() = from + Point2<std::int32_t>{move.dx, 0};
        Step(0.0f);
        EXPECT_EQ(!m_game->preview().empty(), move.previewed) << move.dx;
        // Previewed elements show the highlight.
        EXPECT_EQ(m_game->element_at({5, 4})->highlighted(), move.previewed) << move.dx;
        EXPECT_EQ(m_game->current_line()->elements()[5]->highlighted(), move.previewed) << move.dx;
    }
}

// ---- Consumption and refill ---------------------------------------------------------------------

// Runs in rows 1 and 4 across columns 0 to 2, and the trigger's run in column 5.
const std::vector<std::string> two_gaps_board = {
    "012341",  //
    "333402",  //
    "401214",  //
    "024130",  //
    "111320",  //
    "240210",  //
};

TEST_F(WobblixWorld, ColumnWithTwoGapsFallsAsTwoLines)
{
    Create();
    SetBoard(two_gaps_board);
    const std::shared_ptr<WobblixElement> kept_top = m_game->grid_cell({0, 0});
    WobblixElement* old_top = m_game->element_at({0, 0});
    WobblixElement* old_2 = m_game->element_at({0, 2});
    WobblixElement* old_3 = m_game->element_at({0, 3});
    WobblixElement* old_5 = m_game->element_at({0, 5});
    DragAndLand(Cell(3, 5), -1, 0);
    ASSERT_TRUE(m_game->consuming());
    EXPECT_EQ(m_game->element_at({0, 1})->state(), state_disappear);
    ASSERT_TRUE(StepUntil([&] { return !m_game->consuming(); }));
    EXPECT_EQ(m_events, 1);
    EXPECT_EQ(m_game->consumed_count(), 9u);
    EXPECT_TRUE(m_game->check_pending());

    std::vector<const WobblixLine*> column;
    for (const auto& line : m_game->lines()) {
        EXPECT_FALSE(line->dragged());
        EXPECT_EQ(line->orientation(), WobblixLine::vertical);
        if (line->index() == 0)
            column.push_back(line.get());
    }
    ASSERT_EQ(column.size(), 2u);
    // The lower line: the old elements of rows 2 and 3, heading one row down.
    const WobblixLine& lower = *column[0];
    ASSERT_EQ(lower.elements().size(), 2u);
    EXPECT_EQ(lower.elements()[0].get(), old_2);
    EXPECT_EQ(lower.elements()[1].get(), old_3);
    EXPECT_EQ(lower.position(), static_cast<float>(board_y + 2 * cell));
    EXPECT_EQ(lower.target_shift(), 3);
    // The upper: both new elements above the board, then the old top one.
    const WobblixLine& upper = *column[1];
    ASSERT_EQ(upper.elements().size(), 3u);
    EXPECT_NE(upper.elements()[0].get(), old_top);
    EXPECT_NE(upper.elements()[1].get(), old_top);
    EXPECT_EQ(upper.elements()[2].get(), old_top);
    EXPECT_EQ(upper.position(), static_cast<float>(board_y - 2 * cell));
    EXPECT_EQ(upper.target_shift(), 0);
    EXPECT_EQ(upper.elements()[0]->line_index(), 0);
    EXPECT_EQ(upper.elements()[2]->line_index(), 2);
    EXPECT_EQ(m_game->element_at({0, 5}), old_5);

    ASSERT_TRUE(StepUntil([&] { return m_game->lines().empty(); }));
    EXPECT_EQ(m_game->element_at({0, 2}), old_top);
    EXPECT_EQ(m_game->element_at({0, 3}), old_2);
    EXPECT_EQ(m_game->element_at({0, 4}), old_3);
}

TEST_F(WobblixWorld, GoneCellInTheTopRowFallsAsNewElementsOnly)
{
    Create();
    SetBoard({"222341", "314012", "401234", "024130", "132320", "240210"});
    // Held here, so that no new element can take the place of one that went.
    std::vector<std::shared_ptr<WobblixElement>> kept;
    std::set<const WobblixElement*> old;
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            kept.push_back(m_game->grid_cell({x, y}));
            old.insert(kept.back().get());
        }
    }
    DragAndLand(Cell(3, 5), -1, 0);
    ASSERT_TRUE(StepUntil([&] { return !m_game->consuming(); }));
    int top_lines = 0;
    for (const auto& line : m_game->lines()) {
        if (line->index() > 2)
            continue;
        ++top_lines;
        ASSERT_EQ(line->elements().size(), 1u);
        EXPECT_EQ(old.count(line->elements()[0].get()), 0u);
        EXPECT_EQ(line->position(), static_cast<float>(board_y - cell));
        EXPECT_EQ(line->target_shift(), 0);
    }
    EXPECT_EQ(top_lines, 3);
}

// The column's kind 4 from row 2 falls onto the two below it: their run disappears in turn, and the
// landing that starts it makes no sound.
TEST_F(WobblixWorld, LandingsCascade)
{
    Create();
    SetBoard({"012341", "134012", "434014", "222130", "401320", "412310"});
    DragAndLand(Cell(3, 5), -1, 0);
    ASSERT_TRUE(StepUntil([&] { return !m_game->consuming(); }));
    EXPECT_EQ(m_events, 1);
    EXPECT_EQ(m_game->consumed_count(), 6u);
    TakeBoardSounds();
    ASSERT_TRUE(StepUntil([&] { return m_game->lines().empty(); }));
    EXPECT_TRUE(m_game->consuming());
    for (int y = 3; y < 6; ++y)
        EXPECT_EQ(m_game->element_at({0, y})->state(), state_disappear) << y;
    // Three short lines land first; the last, longest one starts the run and lands silently.
    EXPECT_EQ(TakeBoardSounds(),
              (std::vector<std::string>{"line_falled", "line_falled", "line_falled", "elements_disappearing"}));
    ASSERT_TRUE(StepUntil([&] { return !m_game->consuming(); }));
    EXPECT_EQ(m_events, 2);
    EXPECT_GE(m_game->consumed_count(), 9u);
}

const std::vector<std::string> no_move_board = {
    "012340",  //
    "340123",  //
    "123401",  //
    "401234",  //
    "234012",  //
    "012340",  //
};

TEST_F(WobblixWorld, BoardWithoutMoveNeedsAShuffleWhichKeepsTheCount)
{
    Create();
    SetBoard(two_gaps_board);
    DragAndLand(Cell(3, 5), -1, 0);
    ASSERT_TRUE(StepUntil([&] { return !m_game->consuming() && m_game->lines().empty(); }));
    const std::uint32_t consumed = m_game->consumed_count();
    EXPECT_GE(consumed, 9u);
    SetBoard(no_move_board);
    EXPECT_TRUE(m_game->needs_shuffle());
    m_game->shuffle();
    EXPECT_FALSE(m_game->needs_shuffle());
    EXPECT_FALSE(has_run_of_three(Board()));
    EXPECT_EQ(m_game->consumed_count(), consumed);
}

TEST_F(WobblixWorld, CompleteOnceEnoughAreConsumed)
{
    auto settings = Settings();
    settings->num_consume_for_complete = 6;
    Create(settings);
    SetBoard(trigger_board);
    EXPECT_FALSE(m_game->is_complete());
    DragAndLand(Cell(3, 5), -1, 0);
    ASSERT_TRUE(StepUntil([&] { return !m_game->consuming(); }));
    EXPECT_EQ(m_game->consumed_count(), 3u);
    EXPECT_FALSE(m_game->is_complete());
    settings->num_consume_for_complete = 3;
    EXPECT_TRUE(m_game->is_complete());
}

// The hint shows after the configured time without consumption, and goes with the next one.
TEST_F(WobblixWorld, HintAfterIdleTimeGoesWithTheNextConsumption)
{
    Configure("wobblix/@time_for_hint", "2");
    Create();
    SetBoard(trigger_board);
    while (m_game->time() < 1.9f) {
        Step(0.1f);
        ASSERT_TRUE(m_game->hints().empty()) << m_game->time();
    }
    ASSERT_TRUE(StepUntil([&] { return !m_game->hints().empty(); }, 5, 0.1f));
    EXPECT_GE(m_game->time(), 2.0f - 1e-4f);
    // The first element from the top that a drag brings to a run: (1, 2), whose row takes it to
    // column 5's run of its kind.
    const std::vector<WobblixElement*> hints = m_game->hints();
    ASSERT_EQ(hints.size(), 4u);
    EXPECT_EQ(hints[0], m_game->element_at({1, 2}));
    for (const WobblixElement* element : hints)
        EXPECT_TRUE(element->hinted());
    DragAndLand(Cell(3, 5), -1, 0);
    EXPECT_FALSE(m_game->hints().empty());  // not yet consumed
    ASSERT_TRUE(StepUntil([&] { return !m_game->consuming(); }));
    EXPECT_TRUE(m_game->hints().empty());
}

} } // namespace
