// The board-recovery game's rules on a small board: a horizontal line and a vertical one, each with
// two 8 x 8 ends, traced with a brush of 6 pixels. Presses on and off the ends, releases and slips off
// the line, reaching the far end, the ends' pictures by state, and the settings read from a file.
#include "support/PixelNear.h"
#include "minigames/board_recovery/BoardRecovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../GamesWorld.h"
#include "base/XmlTree.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "minigames/board_recovery/BoardRecoverySettings.h"
#include "support/ErrorText.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace br = velko::board_recovery;
using Line = br::BoardRecoveryLine;
using velko::math::Point2;

const char* const manifest_xml = "<ResourceManifest><Resources id=\"Init\"/></ResourceManifest>\n";

constexpr std::uint32_t background = 0xFF101010u;
constexpr std::uint32_t copper = 0xFF20C0F0u;
constexpr std::uint32_t end_normal = 0xFFFF0000u;
constexpr std::uint32_t end_selected = 0xFF00FF00u;
constexpr std::uint32_t end_active = 0xFF0000FFu;
constexpr std::uint32_t end_complete = 0xFFFFFFFFu;

// Line 0 lies in rows 14 to 24, its ends at (2, 16) and (50, 16); line 1 in columns 26 to 37, its
// ends at (27, 1) and (27, 31). The board is 60 x 40.
class BoardRecoveryTest : public games_world::GamesWorld {
protected:
    void SetUp() override
    {
        CampaignTestBase::SetUp();
        StartGames("<menu/>\n", manifest_xml, [this] {
            WritePicture("data/br/background.png", 60, 40, games_world::Flat(background));
            WritePicture("data/br/line0.png", 60, 40, [](int, int y) { return y >= 14 && y <= 24 ? copper : 0u; });
            WritePicture("data/br/line1.png", 60, 40, [](int x, int) { return x >= 26 && x <= 37 ? copper : 0u; });
            WritePicture("data/br/end-normal.png", 8, 8, games_world::Flat(end_normal));
            WritePicture("data/br/end-selected.png", 8, 8, games_world::Flat(end_selected));
            WritePicture("data/br/end-active.png", 8, 8, games_world::Flat(end_active));
            WritePicture("data/br/end-complete.png", 8, 8, games_world::Flat(end_complete));
        });
        m_settings = std::make_shared<br::BoardRecoverySettings>();
        m_settings->graphics_dir = "data/br";
        m_settings->end_graphics_source = "data/br/end";
        m_settings->brush_size = 6.0f;
        m_settings->lines = {{2, 16, 50, 16}, {27, 1, 27, 31}};
        m_settings->mouse_position = Cursor();
    }

    void TearDown() override
    {
        m_game.reset();
        GamesWorld::TearDown();
    }

    br::BoardRecovery& Make()
    {
        m_game = std::make_unique<br::BoardRecovery>();
        m_game->create(m_settings);
        return *m_game;
    }

    Line& LineAt(std::size_t index) { return *m_game->lines()[index]; }

    // The cursor there, then one step.
    void MoveTo(int x, int y)
    {
        m_cursor = {x, y};
        m_game->update(0.033f);
    }

    // From the cursor to the point in steps of at most 4 pixels, a step each.
    void Drag(int x, int y)
    {
        while (m_cursor.x != x || m_cursor.y != y) {
            const int dx = std::clamp(x - m_cursor.x, -4, 4);
            const int dy = std::clamp(y - m_cursor.y, -4, 4);
            MoveTo(m_cursor.x + dx, m_cursor.y + dy);
        }
    }

    void PressAt(int x, int y)
    {
        m_cursor = {x, y};
        m_game->on_select_press();
    }

    // The board drawn into a picture of its size.
    std::vector<std::uint32_t> Drawn()
    {
        Zest::MemoryImage target;
        target.Create(60, 40);
        Zest::Graphics g(&target);
        m_game->draw(&g);
        return Pixels(target);
    }

    static std::uint32_t At(const std::vector<std::uint32_t>& pixels, int x, int y) { return pixels[y * 60 + x]; }

    // Drawing may move a channel by one.
    static bool Near(std::uint32_t a, std::uint32_t b)
    {
        return test_support::channels_near(a, b, 1);
    }

    // Which of the pictures' colours the pixel shows.
    static std::string Shown(std::uint32_t pixel)
    {
        const struct {
            std::uint32_t colour;
            const char* name;
        } known[] = {{background, "background"}, {copper, "copper"},   {end_normal, "normal"},
                     {end_selected, "selected"}, {end_active, "active"}, {end_complete, "complete"}};
        for (const auto& k : known) {
            if (Near(pixel, k.colour))
                return k.name;
        }
        return "other";
    }

    std::shared_ptr<br::BoardRecoverySettings> m_settings;
    std::unique_ptr<br::BoardRecovery> m_game;
};

TEST_F(BoardRecoveryTest, APressOnNoEndDoesNothing)
{
    br::BoardRecovery& game = Make();
    for (const Point2<int> at : {Point2<int>{20, 20}, Point2<int>{10, 16}, Point2<int>{27, 9}, Point2<int>{1, 16}}) {
        PressAt(at.x, at.y);
        MoveTo(at.x + 4, at.y);
        for (std::size_t n = 0; n < 2; ++n) {
            EXPECT_EQ(LineAt(n).state(), Line::state_normal) << at.x << ", " << at.y;
            EXPECT_FALSE(LineAt(n).brush().active());
        }
        game.on_select_release();
    }
    // No repainted line shows.
    EXPECT_EQ(Shown(At(Drawn(), 20, 20)), "background");
}

// The horizontal line traced from its right end, the vertical one from its top: each is restored
// where it was traced, and the game is won with the second.
TEST_F(BoardRecoveryTest, TracingALineToItsOtherEndRestoresItAndEveryLineWinsTheGame)
{
    br::BoardRecovery& game = Make();
    PressAt(54, 20);
    ASSERT_EQ(LineAt(0).state(), Line::state_process);
    EXPECT_EQ(LineAt(0).pressed_end(), 1);
    Drag(20, 20);
    EXPECT_EQ(LineAt(0).state(), Line::state_process);
    Drag(5, 20);
    EXPECT_EQ(LineAt(0).state(), Line::state_complete);
    game.on_select_release();
    EXPECT_EQ(LineAt(0).state(), Line::state_complete);
    EXPECT_FALSE(game.is_complete());

    PressAt(31, 4);
    EXPECT_EQ(LineAt(0).state(), Line::state_complete);
    ASSERT_EQ(LineAt(1).state(), Line::state_process);
    EXPECT_EQ(LineAt(1).pressed_end(), 0);
    Drag(31, 35);
    EXPECT_EQ(LineAt(1).state(), Line::state_complete);
    EXPECT_TRUE(game.is_complete());

    // The painted lines stay: along each trace the full colour, beyond the brush nothing.
    const std::vector<std::uint32_t> drawn = Drawn();
    EXPECT_EQ(Shown(At(drawn, 20, 20)), "copper");
    EXPECT_EQ(Shown(At(drawn, 31, 12)), "copper");
    EXPECT_EQ(Shown(At(drawn, 20, 24)), "background");
}

TEST_F(BoardRecoveryTest, AReleaseMidTraceDropsTheLineAndTheNextTraceStartsClean)
{
    br::BoardRecovery& game = Make();
    PressAt(5, 20);
    Drag(30, 20);
    EXPECT_EQ(Shown(At(Drawn(), 20, 20)), "copper");
    game.on_select_release();
    EXPECT_EQ(LineAt(0).state(), Line::state_normal);
    EXPECT_FALSE(LineAt(0).brush().active());
    EXPECT_EQ(Shown(At(Drawn(), 20, 20)), "background");
    // Moving on paints nothing.
    MoveTo(40, 20);

    PressAt(5, 20);
    ASSERT_EQ(LineAt(0).state(), Line::state_process);
    Zest::MemoryImage& painting = *LineAt(0).brush().image();
    int shown = 0;
    for (const std::uint32_t pixel : Pixels(painting))
        shown += (pixel >> 24) != 0;
    EXPECT_EQ(shown, 0);
}

// The line's picture is rows 14 to 24: a brush of radius 3 at row 23 reaches past it.
TEST_F(BoardRecoveryTest, SlippingOffTheLineDropsItUnlessTheStepReachesTheOtherEnd)
{
    const struct {
        const char* name;
        Point2<int> to;
        std::int32_t state;
    } cases[] = {
        {"along the middle", {45, 20}, Line::state_process},
        {"off the line", {45, 23}, Line::state_normal},
        {"off the line onto the far end", {54, 23}, Line::state_complete},
        {"onto the far end", {54, 20}, Line::state_complete},
    };
    for (const auto& c : cases) {
        Make();
        PressAt(5, 20);
        Drag(30, 20);
        MoveTo(c.to.x, c.to.y);
        EXPECT_EQ(LineAt(0).state(), c.state) << c.name;
    }
}

TEST_F(BoardRecoveryTest, AGameWithoutLinesIsCompleteAtOnce)
{
    m_settings->lines.clear();
    EXPECT_TRUE(Make().is_complete());
}

// Line 0's ends at (2, 16) and (50, 16), read at their middles.
TEST_F(BoardRecoveryTest, TheEndsShowTheirLinesState)
{
    br::BoardRecovery& game = Make();
    const auto ends = [&] {
        const std::vector<std::uint32_t> drawn = Drawn();
        return Shown(At(drawn, 6, 20)) + " " + Shown(At(drawn, 54, 20));
    };
    m_cursor = {20, 20};
    EXPECT_EQ(ends(), "normal normal");
    m_cursor = {54, 20};
    EXPECT_EQ(ends(), "normal selected");
    PressAt(5, 20);
    EXPECT_EQ(ends(), "active normal");
    // Hovering the other end while tracing leaves it plain until a step reaches it.
    m_cursor = {54, 20};
    EXPECT_EQ(ends(), "active normal");
    game.update(0.033f);
    EXPECT_EQ(ends(), "complete complete");
}

// Ends lying on one another start both lines.
TEST_F(BoardRecoveryTest, APressOnEndsLyingOnOneAnotherStartsEveryLineThere)
{
    m_settings->lines[1] = {27, 1, 2, 16};
    br::BoardRecovery& game = Make();
    PressAt(5, 20);
    EXPECT_EQ(LineAt(0).state(), Line::state_process);
    EXPECT_EQ(LineAt(0).pressed_end(), 0);
    EXPECT_EQ(LineAt(1).state(), Line::state_process);
    EXPECT_EQ(LineAt(1).pressed_end(), 1);
    game.on_select_release();
}

// ---- Settings ----

class BoardRecoverySettingsTest : public test_support::TempFolderTest {
protected:
    void Write(const std::string& node)
    {
        m_path = work_path("mini_games.xml");
        write_file(m_path, "<data><mini_games>" + node + "</mini_games></data>");
        ASSERT_TRUE(m_tree.load(m_path.c_str()));
    }

    br::BoardRecoverySettings Read(const std::string& id) const
    {
        return br::BoardRecoverySettings(velko::MiniGameSettingsReader(m_tree, m_path, "mini_games/" + id),
                                         [] { return Point2<std::int32_t>{3, 4}; });
    }

    std::string m_path;
    velko::XmlTree m_tree;
};

// The list ends at line 2, which has only one end; line 3 is never read.
TEST_F(BoardRecoverySettingsTest, TheLinesAreReadUpToTheFirstWithoutBothEnds)
{
    Write(R"(<board graphics_dir="data/board" end_graphics_source="data/board/pad" brush_size="24.5">
      <lines>
        <line0 end0_position="10;20" end1_position="300.7;-40.2"/>
        <line1 end0_position="5;6" end1_position="7;8"/>
        <line2 end0_position="1;1"/>
        <line3 end0_position="9;9" end1_position="9;9"/>
      </lines>
    </board>)");
    const br::BoardRecoverySettings settings = Read("board");
    EXPECT_EQ(settings.graphics_dir, "data/board");
    EXPECT_EQ(settings.end_graphics_source, "data/board/pad");
    EXPECT_EQ(settings.brush_size, 24.5f);
    EXPECT_EQ(settings.lines, (std::vector<br::LineDescriptor>{{10, 20, 300, -40}, {5, 6, 7, 8}}));
    EXPECT_EQ(settings.line_path(1), "data/board/line1");
    EXPECT_EQ(settings.end_path("active"), "data/board/pad-active");
    EXPECT_EQ(settings.mouse_position(), (Point2<std::int32_t>{3, 4}));
}

TEST_F(BoardRecoverySettingsTest, ABrushNotAbove0OrAnEndWithoutItsSemicolonRaises)
{
    const struct {
        const char* node;
        const char* error;
    } cases[] = {
        {R"(<board/>)", "mini_games/board/@brush_size in "},
        {R"(<board brush_size="0"/>)", "@brush_size in "},
        {R"(<board brush_size="-3"/>)", "-3 is not above 0"},
        {R"(<board brush_size="5000"/>)", "@brush_size in "},
        {R"(<board brush_size="24"><lines><line0 end0_position="10" end1_position="3;4"/></lines></board>)",
         "lines/line0/@end0_position in "},
        {R"(<board brush_size="24"><lines><line0 end0_position="1;2" end1_position="3"/></lines></board>)",
         "lines/line0/@end1_position in "},
    };
    for (const auto& c : cases) {
        Write(c.node);
        const std::string text = test_support::error_text<std::runtime_error>([&] { Read("board"); });
        EXPECT_NE(text.find("Bad mini-game setting"), std::string::npos) << c.node << "\n" << text;
        EXPECT_NE(text.find(c.error), std::string::npos) << c.node << "\n" << text;
        EXPECT_NE(text.find(m_path), std::string::npos) << text;
    }
}

} } // namespace
