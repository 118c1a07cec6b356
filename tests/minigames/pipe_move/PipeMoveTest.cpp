// The moving-pipes game's rules on a small board built from character maps: scattering, catching,
// snapping and attaching, freeing what hangs on a lifted piece, and the water test.
#include "minigames/pipe_move/PipeMove.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/ConfigStore.h"
#include "base/FreshLogTest.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "logic/GameTestWorld.h"
#include "minigames/ScriptedDraws.h"
#include "minigames/pipe_move/PipeMoveEffects.h"
#include "minigames/pipe_move/PipeMoveSettings.h"
#include "support/ErrorText.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace velko;
using namespace velko::pipe_move;
using State = PipeMoveElement::State;

// Builds a row-major pixel list with one pixel per character; a character missing from the legend
// gives 0. For example, marking row "...mm..." gives 0, 0, 0, then the 'm' colour twice, then 0s,
// since '.' is not in marking_legend.
std::vector<std::uint32_t> Pixels(const std::vector<std::string>& rows, const std::map<char, std::uint32_t>& legend)
{
    std::vector<std::uint32_t> pixels;
    for (const std::string& row : rows) {
        for (const char c : row) {
            const auto found = legend.find(c);
            pixels.push_back(found == legend.end() ? 0u : found->second);
        }
    }
    return pixels;
}

// A chain start, a, b, c from left to right, joined by two-pixel markings across each border; the
// finish apart, bottom left.
const std::vector<std::string> board_cutting = {
    "................",
    "................",
    "WWWWaaaabbbbcccc",
    "WWWWaaaabbbbcccc",
    "WWWWaaaabbbbcccc",
    "WWWWaaaabbbbcccc",
    "KK..............",
    "KK..............",
};
// Each joint is a 2 x 2 block across a border. 'm' fills columns 3 and 4 of rows 3 and 4, so one
// column lies on the start (columns 0-3) and one on a (columns 4-7).
const std::vector<std::string> board_marking = {
    "................",
    "................",
    "................",
    "...mm..nn..oo...",
    "...mm..nn..oo...",
    "................",
    "................",
    "................",
};
// '.' maps to an opaque colour, so the background also becomes areas. It splits into two: rows
// 0-1, and the part of rows 6-7 right of the finish. With start, finish, a, b and c that makes the
// seven elements the tests index.
const std::map<char, std::uint32_t> cutting_legend = {{'.', 0xFF808080u}, {'W', start_colour}, {'K', finish_colour},
                                                      {'a', 0xFFFF0000u}, {'b', 0xFF00FF00u}, {'c', 0xFF0000FFu}};
// Each joint gets a colour of its own, so the three lines between neighbours stay apart.
const std::map<char, std::uint32_t> marking_legend = {{'m', 0xFF00FFFFu}, {'n', 0xFFFF00FFu}, {'o', 0xFFFFFF00u}};

// Settings are made in SetUp but used only in Create. A test can therefore change them first, as
// the radius test does with attach_radius.
class PipeMoveTest : public test_support::FreshLogTest {
protected:
    void SetUp() override
    {
        FreshLogTest::SetUp();
        m_settings = std::make_shared<PipeMoveSettings>();
        m_settings->visible_pixel_alpha = 128;
        m_settings->attach_radius = 20;
        m_settings->attaching_time = 0.3f;
        m_settings->leak_spots_per_sec = 2.0f;
        m_settings->leak_spot_play_time = 1.0f;
        // The zone (100, 100)-(150, 150) lies far outside the 16 x 8 board, so a scattered piece
        // never covers a placed one or the board pixels the draw tests read.
        m_settings->elements_creation_zones.add(std::make_shared<ZoneBox>(100.0f, 100.0f, 150.0f, 150.0f));
        // The lambda reads m_cursor on each call, so a test moves the mouse just by assigning
        // m_cursor.
        m_settings->mouse_position = [this] { return m_cursor; };
        m_cutting = Pixels(board_cutting, cutting_legend);
        m_marking = Pixels(board_marking, marking_legend);
        m_picture.clear();
        // Background pixels are 0; every other pixel is opaque and carries its own index in the
        // low bits. Row 3, column 5 (index 53) gives 0xFF000035. The draw test compares drawn
        // channels against these. i / 16 and i % 16 assume the board is 16 wide.
        for (std::size_t i = 0; i < m_cutting.size(); ++i)
            m_picture.push_back(board_cutting[i / 16][i % 16] == '.' ? 0u : 0xFF000000u | static_cast<std::uint32_t>(i));
    }

    void Create()
    {
        // Seeds the platform random generator with a fixed value before each creation, so every
        // Create starts from the same seed.
        platform::crt_srand(7);
        // All three pictures must share the 16 x 8 size; the last test shows what a mismatch
        // raises.
        m_game.create_from(m_settings, {m_picture.data(), 16, 8}, {m_cutting.data(), 16, 8}, {m_marking.data(), 16, 8});
    }

    // at() throws on a bad index instead of reading past the element list.
    PipeMoveElement& Element(std::size_t index) { return *m_game.elements().at(index); }

    // Presses on the element, moves it so that its corner lies at (x, y), updates and releases.
    void Drag(PipeMoveElement& element, std::int32_t x, std::int32_t y, bool finish = true)
    {
        // Presses one pixel inside the corner, so the hit lands on the piece and not on a
        // neighbour's edge.
        m_cursor = {element.x() + 1, element.y() + 1};
        m_game.on_select_press();
        // The cursor moves by the same offset, so after the update the corner should sit at (x,
        // y).
        m_cursor = {x + 1, y + 1};
        m_game.update(0.01f);
        // With finish false, no update follows the release, so the piece can still be seen
        // mid-attach. The 1.0 s update outlasts attaching_time 0.3.
        m_game.on_select_release();
        if (finish)
            m_game.update(1.0f);
    }

    std::string Expectations(std::size_t mark) const { return test_world::expectation_lines_since(log_text(), mark); }
    std::size_t LogMark() const { return log_text().size(); }

    std::shared_ptr<PipeMoveSettings> m_settings;
    std::vector<std::uint32_t> m_picture, m_cutting, m_marking;
    math::Point2<std::int32_t> m_cursor;
    PipeMove m_game;
};

// Column order: the background above (0, 0), the start (0, 2), the finish (0, 6), the background
// below (2, 6), a, b, c.
constexpr std::size_t background = 0, start = 1, finish = 2, background_below = 3, a = 4, b = 5, c = 6;

TEST_F(PipeMoveTest, ScattersLoosePiecesInTheZonesAndFixesStartAndFinish)
{
    Create();
    // Two background areas, the start, the finish, and a, b and c.
    ASSERT_EQ(m_game.elements().size(), 7u);
    EXPECT_EQ(m_game.start().get(), &Element(start));
    EXPECT_EQ(m_game.finish().get(), &Element(finish));
    for (std::size_t i : {start, finish}) {
        EXPECT_EQ(Element(i).state(), PipeMoveElement::state_fixed) << i;
        EXPECT_EQ(Element(i).depth(), 0) << i;
    }
    EXPECT_EQ(Element(start).x(), 0);
    EXPECT_EQ(Element(finish).y(), 6);
    for (std::size_t i : {background, background_below, a, b, c}) {
        const PipeMoveElement& e = Element(i);
        EXPECT_EQ(e.state(), PipeMoveElement::state_free) << i;
        EXPECT_GE(e.x(), 100) << i;
        EXPECT_LE(e.x() + e.width(), 150) << i;
        EXPECT_GE(e.y(), 100) << i;
        EXPECT_LE(e.y() + e.height(), 150) << i;
    }
    EXPECT_EQ(Element(c).depth(), 7);
}

TEST_F(PipeMoveTest, ADraggedPieceSnapsAndAttachesWithALink)
{
    Create();
    // The drop point (6, 5) is 2 right of and 3 below the place (4, 2), well inside attach_radius
    // 20, so a snaps there.
    Drag(Element(a), 6, 5, false);
    EXPECT_EQ(Element(a).state(), PipeMoveElement::state_attaching);
    EXPECT_EQ(Element(a).x(), 4);
    EXPECT_EQ(Element(a).y(), 2);
    EXPECT_EQ(Element(a).attaching_effects.size(), 1u);
    // a's side 1 faces the start, and the start's side 3 faces a. Each holds the other end of the
    // same link.
    const Connection& own = Element(a).side(1).connections.at(0);
    const Connection& partner = Element(start).side(3).connections.at(0);
    EXPECT_EQ(own.link.element.lock().get(), &Element(start));
    EXPECT_EQ(partner.link.element.lock().get(), &Element(a));
    // attaching_time is 0.3: after the first 0.2 s step a is still attaching, and after the second
    // (0.4 s in all) it is attached.
    m_game.update(0.2f);
    EXPECT_EQ(Element(a).state(), PipeMoveElement::state_attaching);
    m_game.update(0.2f);
    EXPECT_EQ(Element(a).state(), PipeMoveElement::state_attached);
    EXPECT_TRUE(Element(a).attaching_effects.empty());
}

// Radius 0: only an exact fit snaps; out of reach the piece falls free where it is.
TEST_F(PipeMoveTest, ThePlaceMustLieWithinTheRadius)
{
    m_settings->attach_radius = 0;
    Create();
    // One pixel off the place is out of reach at radius 0, so a stays free where it was dropped.
    Drag(Element(a), 5, 2);
    EXPECT_EQ(Element(a).state(), PipeMoveElement::state_free);
    EXPECT_EQ(Element(a).x(), 5);
    Drag(Element(a), 4, 2);
    EXPECT_EQ(Element(a).state(), PipeMoveElement::state_attached);
}

// Overlapping a placed piece's visible pixels refuses the place; a linked partner line is still offered.
TEST_F(PipeMoveTest, OverlapRefusesAPlaceButALinkDoesNot)
{
    Create();
    Drag(Element(a), 4, 2);
    ASSERT_EQ(Element(a).state(), PipeMoveElement::state_attached);
    // b's left line fits a's right line; a second copy of a's place overlaps a.
    EXPECT_EQ(m_game.attach_places(Element(b), 1000).size(), 1u);
    const AttachPlaces places = m_game.attach_places(Element(b), 1000);
    EXPECT_EQ(places.begin()->first, (std::pair<std::int32_t, std::int32_t>{8, 2}));
    // The start's line is linked to a, and a free a would overlap nothing there: still offered.
    Element(a).set_state(PipeMoveElement::state_free);
    const AttachPlaces again = m_game.attach_places(Element(a), 1000);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again.begin()->first, (std::pair<std::int32_t, std::int32_t>{4, 2}));
}

// Lifting a from the chain frees b and c (kept where they are); a back in the gap takes them along.
TEST_F(PipeMoveTest, LiftingAPieceFreesWhatHangsOnItAndThePieceBackReattachesThem)
{
    Create();
    Drag(Element(a), 4, 2);
    Drag(Element(b), 8, 2);
    Drag(Element(c), 12, 2);
    for (std::size_t i : {a, b, c})
        ASSERT_EQ(Element(i).state(), PipeMoveElement::state_attached) << i;
    const std::int32_t c_depth = Element(c).depth();

    // (5, 3) lies inside a at its place (4, 2), so this press lifts a out of the chain.
    m_cursor = {5, 3};
    m_game.on_select_press();
    EXPECT_EQ(Element(a).state(), PipeMoveElement::state_catched);
    EXPECT_EQ(Element(b).state(), PipeMoveElement::state_free);
    EXPECT_EQ(Element(c).state(), PipeMoveElement::state_free);
    EXPECT_EQ(Element(c).x(), 12);
    // b and c are freed in place, with position and depth kept, and are not scattered back to the
    // zone.
    EXPECT_EQ(Element(c).depth(), c_depth);
    EXPECT_FALSE(Element(start).side(3).connections[0].link.present());

    m_game.update(0.01f);
    // a is dropped where it was lifted. It re-links to the start, and b and c re-link through it,
    // so all three attach again.
    m_game.on_select_release();
    for (std::size_t i : {a, b, c})
        EXPECT_EQ(Element(i).state(), PipeMoveElement::state_attaching) << i;
    m_game.update(1.0f);
    // Test mode starts the water. The chain is closed again, so no open end is left.
    m_game.set_test_mode(true);
    EXPECT_TRUE(m_game.is_complete());
}

TEST_F(PipeMoveTest, PressesOnFixedPiecesDoNothing)
{
    Create();
    // (1, 3) lies inside the start, which is fixed, so nothing moves and its depth stays 0.
    m_cursor = {1, 3};
    m_game.on_select_press();
    m_game.update(0.01f);
    m_game.on_select_release();
    EXPECT_EQ(Element(start).state(), PipeMoveElement::state_fixed);
    EXPECT_EQ(Element(start).x(), 0);
    EXPECT_EQ(Element(start).depth(), 0);
}

TEST_F(PipeMoveTest, TheWaterTestLeaksAtTheOpenEndsOfTheStartsNetwork)
{
    struct Case {
        const char* name;
        std::vector<std::size_t> attached;
        std::size_t leaks;
        bool complete;
    };
    const Case cases[] = {
        {"the start alone", {}, 1, false},
        {"a branch ending open", {a}, 1, false},
        {"closed to the end", {a, b, c}, 0, true},
    };
    for (const Case& k : cases) {
        PipeMove& game = m_game;
        // release() clears the previous case's game so that Create builds a fresh board.
        game.release();
        Create();
        for (std::size_t i : k.attached)
            Drag(Element(i), i == a ? 4 : i == b ? 8 : 12, 2);
        game.set_test_mode(true);
        // The start alone leaks at its right line. With a placed, the open end moves to a's right
        // line, still one leak. The full chain leaves none.
        EXPECT_EQ(game.leaks().size(), k.leaks) << k.name;
        EXPECT_EQ(game.is_complete(), k.complete) << k.name;
        // Pieces stay put while the water is on.
        const std::int32_t x = Element(b).x();
        // b may be placed or loose; either way a press on it while the water is on must not catch
        // it.
        m_cursor = {x + 1, Element(b).y() + 1};
        game.on_select_press();
        EXPECT_NE(Element(b).state(), PipeMoveElement::state_catched) << k.name;
        game.set_test_mode(false);
        // Leaving test mode clears the leaks.
        EXPECT_TRUE(game.leaks().empty()) << k.name;
    }
}

// Three places for a: beside the start's two lines at x 4 and the finish's line at x 12. The
// smallest x, then the smallest y wins, and only its joint is linked.
TEST_F(PipeMoveTest, OfSeveralPlacesTheSmallestXThenYWins)
{
    const std::vector<std::string> cutting = {
        "WWWW....KKKK....",
        "WWWWaaaaKKKK....",
        "WWWWaaaaKKKK....",
        "WWWW....KKKK....",
        "WWWW............",
        "WWWW............",
        "WWWW............",
        "WWWW............",
    };
    const std::vector<std::string> marking = {
        "................",
        "...mm......o....",
        "...mm......o....",
        "................",
        "................",
        "...n............",
        "...n............",
        "................",
    };
    m_cutting = Pixels(cutting, cutting_legend);
    m_marking = Pixels(marking, marking_legend);
    m_marking[5 * 16 + 3] = m_marking[6 * 16 + 3] = 0xFF000080u;
    m_marking[1 * 16 + 11] = m_marking[2 * 16 + 11] = 0xFF008000u;
    // The picture is rebuilt from the new cutting so that its opaque pixels follow the new areas.
    for (std::size_t i = 0; i < m_picture.size(); ++i)
        m_picture[i] = cutting[i / 16][i % 16] == '.' ? 0u : 0xFF000000u | static_cast<std::uint32_t>(i);
    Create();
    PipeMoveElement& start_element = *m_game.start();
    PipeMoveElement& finish_element = *m_game.finish();
    PipeMoveElement* loose = nullptr;
    // Picks out a as the free element that has exactly one connection on side 1.
    for (const auto& e : m_game.elements()) {
        if (e->state() == PipeMoveElement::state_free && e->side(1).connections.size() == 1)
            loose = e.get();
    }
    ASSERT_NE(loose, nullptr);
    // The start has two lines on side 3 ('m' and 'n') and the finish one ('o'). These give the
    // three candidate places.
    ASSERT_EQ(start_element.side(3).connections.size(), 2u);
    ASSERT_EQ(finish_element.side(3).connections.size(), 1u);
    const AttachPlaces places = m_game.attach_places(*loose, 1000);
    std::vector<std::pair<std::int32_t, std::int32_t>> keys;
    for (const auto& [place, pairs] : places)
        keys.push_back(place);
    // The keys come out ordered by x, then by y, so (4, 1) is first.
    EXPECT_EQ(keys, (std::vector<std::pair<std::int32_t, std::int32_t>>{{4, 1}, {4, 5}, {12, 1}}));

    // The radius is raised only now, so that the drop at (30, 30) reaches all three places.
    m_settings->attach_radius = 1000;
    Drag(*loose, 30, 30);
    EXPECT_EQ(loose->x(), 4);
    EXPECT_EQ(loose->y(), 1);
    // Only the winning joint, the start's first line, is linked. The start's other line and the
    // finish's line stay open.
    EXPECT_TRUE(start_element.side(3).connections[0].link.present());
    EXPECT_FALSE(start_element.side(3).connections[1].link.present());
    EXPECT_FALSE(finish_element.side(3).connections[0].link.present());
}

// Loose pieces never leak: only the start's network sprays.
TEST_F(PipeMoveTest, LoosePiecesDoNotLeak)
{
    Create();
    m_game.set_test_mode(true);
    ASSERT_EQ(m_game.leaks().size(), 1u);
    // The only leak comes from the start's own open line. The loose pieces' open lines are not
    // counted.
    EXPECT_EQ(m_game.open_connections_from_start().front().element.lock().get(), &Element(start));
}

// Pieces are drawn at their board positions, deeper ones over shallower ones; a press on an
// attaching piece does nothing.
TEST_F(PipeMoveTest, DrawsPiecesByDepthAndLeavesAttachingPiecesAlone)
{
    Create();
    Drag(Element(a), 4, 2, false);
    ASSERT_EQ(Element(a).state(), PipeMoveElement::state_attaching);
    const std::int32_t depth = Element(a).depth();
    m_cursor = {5, 3};
    // a is still attaching, so the press neither catches it nor raises its depth.
    m_game.on_select_press();
    m_game.on_select_release();
    EXPECT_EQ(Element(a).state(), PipeMoveElement::state_attaching);
    EXPECT_EQ(Element(a).depth(), depth);

    Zest::MemoryImage target;
    // The target has the board's size, so a board position is also a pixel index.
    target.Create(16, 8);
    target.Clear();
    Zest::Graphics g(&target);
    m_game.draw(&g);
    const std::uint32_t* bits = target.GetBits();
    // The blit may round a channel by one.
    for (const int at : {3 * 16 + 1, 3 * 16 + 5}) {  // the start; a, in place
        EXPECT_EQ(bits[at] >> 24, 0xFFu) << at;
        EXPECT_NEAR(static_cast<int>(bits[at] & 0xFF), static_cast<int>(m_picture[at] & 0xFF), 1) << at;
    }
    // b was scattered into the zone, beyond this 16 x 8 target, so its board place stays cleared
    // to 0.
    EXPECT_EQ(bits[3 * 16 + 9], 0u);  // b lies in its zone
}

// Under "debug/@cheating" every connection line is drawn over its piece: yellow where linked, red
// where open, loose pieces included; without it the pieces show only their pixels.
TEST_F(PipeMoveTest, CheatingDrawsLinkedLinesYellowAndOpenOnesRed)
{
    struct ConfigReset {
        // The destructor resets the config even when an ASSERT leaves the test early, so the
        // cheating flag cannot leak into later tests.
        ~ConfigReset() { app_config().reset_for_tests(); }
    } reset;
    Create();
    Drag(Element(a), 4, 2);
    ASSERT_EQ(Element(a).state(), PipeMoveElement::state_attached);
    const PipeMoveElement& loose = Element(b);
    ASSERT_EQ(loose.state(), PipeMoveElement::state_free);

    constexpr std::uint32_t yellow = 0xFFFFFF00u, red = 0xFFFF0000u;
    struct Case {
        const char* what;
        std::int32_t x, y;
        std::uint32_t cheating;
    };
    // The b cases follow b's joints. Its left line sits in b's first column, rows 1-2 of b; its
    // right line sits in its fourth column, rows 1-2 of b. The offsets hit one pixel of each.
    const Case cases[] = {
        {"the start's linked line", 3, 3, yellow},
        {"a's linked line", 4, 4, yellow},
        {"a's open line", 7, 3, red},
        {"the loose b's left line", loose.x(), loose.y() + 1, red},
        {"the loose b's right line", loose.x() + 3, loose.y() + 2, red},
    };
    for (const bool cheating : {false, true}) {
        app_config().set("debug/@cheating", cheating);
        app_config().load_values();
        Zest::MemoryImage target;
        // A 160 x 160 target also holds the zone, so the loose b's lines land inside it.
        target.Create(160, 160);
        target.Clear();
        Zest::Graphics g(&target);
        m_game.draw(&g);
        const std::uint32_t* bits = target.GetBits();
        for (const Case& c : cases) {
            const std::uint32_t pixel = bits[c.y * 160 + c.x];
            if (cheating) {
                EXPECT_EQ(pixel, c.cheating) << c.what;
            } else {
                // Without cheating, each checked pixel must be opaque picture colour, neither line
                // colour.
                EXPECT_TRUE(pixel != yellow && pixel != red && pixel >> 24 == 0xFFu) << c.what << ": " << std::hex << pixel;
            }
        }
    }
}

TEST_F(PipeMoveTest, PicturesOfDifferentSizesOrNoStartRaise)
{
    const std::string size_error = test_support::error_text<std::runtime_error>([&] {
        // The marking is 8 wide, and the message lists picture, cutting and marking sizes in that
        // order.
        m_game.create_from(m_settings, {m_picture.data(), 16, 8}, {m_cutting.data(), 16, 8}, {m_marking.data(), 8, 8});
    });
    EXPECT_NE(size_error.find("the pictures differ in size: 16 x 8, 16 x 8, 8 x 8"), std::string::npos) << size_error;
    // Recolouring every start pixel leaves no white area. The error then names the setting that
    // points at the cutting picture.
    for (auto& pixel : m_cutting) {
        if (pixel == start_colour)
            pixel = 0xFF123456u;
    }
    const std::string start_error = test_support::error_text<std::runtime_error>([&] { Create(); });
    EXPECT_NE(start_error.find("@cutting_mask_relative_path"), std::string::npos) << start_error;
    EXPECT_NE(start_error.find("no pure white area"), std::string::npos) << start_error;
}

} } // namespace
