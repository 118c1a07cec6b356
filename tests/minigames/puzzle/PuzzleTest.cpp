#include "minigames/puzzle/Puzzle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/display/MemoryImage.h"
#include "minigames/PlayWorld.h"
#include "minigames/ScriptedDraws.h"
#include "minigames/puzzle/Piece.h"
#include "minigames/puzzle/PuzzleSettings.h"
#include "support/ErrorText.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using velko::math::Point2;
using velko::puzzle::Piece;
using velko::puzzle::Puzzle;
using velko::puzzle::PuzzleSettings;

constexpr std::uint32_t R = 0xFFFF0000u;  // red
constexpr std::uint32_t r = 0x00FF0000u;  // red with alpha 0: the same area colour
constexpr std::uint32_t G = 0xFF00FF00u;  // green
constexpr std::uint32_t K = 0xFF000000u;  // opaque black: in place from the start
constexpr std::uint32_t B = 0xFF0000FFu;  // blue

// Six areas, in the order of their first pixels column by column: green (0, 0), red (0, 2), blue
// (2, 1), black (2, 2), red again (4, 2), apart from the first red, and green (5, 0), also apart.
// clang-format off
const std::vector<std::uint32_t> mask = {
    G, G, G, B, B, G,
    G, G, B, B, B, G,
    R, r, K, K, R, R,
    R, R, K, K, R, R,
};
// clang-format on
constexpr int mask_width = 6;
constexpr int mask_height = 4;

// Each picture pixel names its place; alpha 200, except (4, 3) with alpha 9.
std::vector<std::uint32_t> picture_pixels()
{
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < mask_height; ++y) {
        for (int x = 0; x < mask_width; ++x)
            pixels.push_back((x == 4 && y == 3 ? 0x09000000u : 0xC8000000u) | std::uint32_t(y << 8 | x));
    }
    return pixels;
}

class PuzzleWorld : public play_world::PlayWorld {
protected:
    void SetUp() override
    {
        PlayWorld::SetUp();
        WritePictures();
    }

    void WritePictures()
    {
        WritePicture("data/puzzle/picture", mask_width, mask_height, picture_pixels());
        WritePicture("data/puzzle/mask", mask_width, mask_height, mask);
        WritePicture("data/puzzle/back", mask_width, mask_height, {0xFF808080u});
    }

    // The loose pieces but one moved to the top-left corner, out of the way.
    void Isolate(std::size_t index, Point2<std::int32_t> position)
    {
        for (std::size_t i = 0; i < m_game->pieces().size(); ++i)
            PieceAt(i).set_position(i == index ? position : Point2<std::int32_t>{0, 0});
    }

    std::shared_ptr<PuzzleSettings> Settings()
    {
        auto settings = std::make_shared<PuzzleSettings>();
        settings->image_fname = "data/puzzle/picture";
        settings->mask_fname = "data/puzzle/mask";
        settings->back_fname = "data/puzzle/back";
        settings->screen_size = {40, 30};
        settings->image_pos = {20, 10};
        settings->mouse_position = MouseFunction();
        settings->event = [this] { ++m_events; };
        settings->shadow_shift = {2, 3};
        settings->shadow_alpha = 128;
        settings->attach_distance = 5;
        settings->attach_initial_speed = 2.0f;
        settings->attach_acceleration = 4.0f;
        settings->file_path = "levels/mini_games.xml";
        settings->node_path = "mini_games/puzzle";
        return settings;
    }

    Puzzle& Create(std::shared_ptr<PuzzleSettings> settings = nullptr)
    {
        m_game = std::make_unique<Puzzle>();
        m_game->create(settings ? settings : Settings());
        return *m_game;
    }

    Piece& PieceAt(std::size_t index) { return *m_game->pieces().at(index); }

    std::unique_ptr<Puzzle> m_game;
    int m_events = 0;
};

struct Cut {
    Point2<std::int32_t> place;
    int width, height;
    bool placed;
};

TEST_F(PuzzleWorld, CutsTheMaskAreasInColumnOrder)
{
    Puzzle& game = Create();
    // Two red and two green areas apart from each other are four pieces; the black one is in place.
    const std::vector<Cut> expected = {
        {{0, 0}, 3, 2, false}, {{0, 2}, 2, 2, false}, {{2, 0}, 3, 2, false},
        {{2, 2}, 2, 2, true},  {{4, 2}, 2, 2, false}, {{5, 0}, 1, 2, false},
    };
    ASSERT_EQ(game.pieces().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Piece& piece = PieceAt(i);
        EXPECT_EQ(piece.place(), expected[i].place) << i;
        EXPECT_EQ(piece.image()->GetWidth(), expected[i].width) << i;
        EXPECT_EQ(piece.image()->GetHeight(), expected[i].height) << i;
        EXPECT_EQ(piece.is_placed(), expected[i].placed) << i;
        EXPECT_EQ(piece.is_settled(), expected[i].placed) << i;
    }
    EXPECT_FALSE(game.is_complete());

    // The blue piece's box holds (2, 1) of its area and (2, 0), which is green: transparent.
    const Piece& blue = PieceAt(2);
    EXPECT_EQ(Pixel(*blue.image(), 0, 0), 0u);
    EXPECT_EQ(Pixel(*blue.image(), 0, 1), 0xC8000102u);
    EXPECT_EQ(Pixel(*blue.image(), 2, 1), 0xC8000104u);
    // A shadow pixel is black with the picture's alpha scaled: 200 x 128 >> 8.
    EXPECT_EQ(Pixel(*blue.shadow(), 0, 1), 100u << 24);
    EXPECT_EQ(Pixel(*blue.shadow(), 0, 0), 0u);
    // The picture's alpha 9 at (4, 3) gives a shadow alpha of 4.
    EXPECT_EQ(Pixel(*PieceAt(4).shadow(), 0, 1), 4u << 24);
}

TEST_F(PuzzleWorld, InPlaceAreaCannotBeGrabbed)
{
    Create();
    Piece& black = PieceAt(3);
    const Point2<std::int32_t> target = black.target();
    EXPECT_EQ(target, (Point2<std::int32_t>{22, 12}));
    EXPECT_EQ(black.drawn_position(), (Point2<float>{22, 12}));
    // Nothing else lies there: the loose pieces are moved away.
    for (std::size_t i = 0; i < m_game->pieces().size(); ++i) {
        if (i != 3)
            PieceAt(i).set_position({0, 0});
    }
    Cursor() = {target.x + 1, target.y + 1};
    m_game->on_select_press();
    EXPECT_FALSE(black.is_dragging());
    EXPECT_TRUE(TakeSounds().empty());
}

// A pixel of alpha below 10 is no place to take a piece by: the press goes to the opaque piece below.
TEST_F(PuzzleWorld, PressOnAlmostTransparentPixelGrabsThePieceBelow)
{
    Create();
    Piece& lower = PieceAt(1);  // the first red piece
    Piece& upper = PieceAt(4);  // the second, listed later: drawn over it; alpha 9 at its (0, 1)
    Isolate(4, {30, 20});
    lower.set_position({30, 21});
    Cursor() = {30, 21};
    EXPECT_EQ(m_game->piece_under_cursor(), &lower);
    m_game->on_select_press();
    EXPECT_TRUE(lower.is_dragging());
    EXPECT_FALSE(upper.is_dragging());
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"element_catch"});

    // The piece follows the cursor from where it was taken.
    Cursor() = {35, 24};
    m_game->update(0.1f);
    EXPECT_EQ(lower.position(), (Point2<std::int32_t>{35, 24}));
    EXPECT_EQ(m_game->cursor(), 2);
    // One pixel further the upper piece is opaque: the hand over it, once nothing is dragged.
    m_game->on_select_release();
    Cursor() = {31, 21};
    m_game->update(0.1f);
    EXPECT_EQ(m_game->piece_under_cursor(), &upper);
    EXPECT_EQ(m_game->cursor(), 1);
}

struct DropCase {
    const char* name;
    Point2<std::int32_t> offset;  // from the target
    bool placed;
};

// The attach distance itself still counts as near.
TEST_F(PuzzleWorld, DropNearItsPlacePlacesThePiece)
{
    const DropCase cases[] = {
        {"at the attach distance", {3, 4}, true},
        {"on its place", {0, 0}, true},
        {"just beyond", {4, 4}, false},
        {"far", {-15, 0}, false},
    };
    for (const DropCase& c : cases) {
        Create();
        m_events = 0;
        Piece& piece = PieceAt(2);
        Isolate(2, {0, 20});
        Cursor() = {1, 21};
        m_game->on_select_press();
        ASSERT_TRUE(piece.is_dragging()) << c.name;
        const Point2<std::int32_t> drop = piece.target() + c.offset;
        Cursor() = drop + Point2<std::int32_t>{1, 1};
        m_game->update(0.0f);
        EXPECT_EQ(m_game->cursor(), c.placed ? 3 : 2) << c.name;
        TakeSounds();
        m_game->on_select_release();
        EXPECT_FALSE(piece.is_dragging()) << c.name;
        EXPECT_EQ(piece.is_placed(), c.placed) << c.name;
        EXPECT_EQ(piece.position(), drop) << c.name;
        EXPECT_EQ(m_events, c.placed ? 1 : 0) << c.name;
        EXPECT_EQ(TakeSounds(), std::vector<std::string>{c.placed ? "element_release_correct"
                                                                  : "element_release_wrong"})
            << c.name;
    }
}

// Initial speed 2 and acceleration 4 per second: after each step of 0.1 s the speed grows by 0.4
// before it moves the progress.
TEST_F(PuzzleWorld, PlacedPieceGlidesIntoPlaceAndSettles)
{
    Create();
    Piece& piece = PieceAt(2);
    Isolate(2, {0, 20});
    Cursor() = {1, 21};
    m_game->on_select_press();
    Cursor() = piece.target() + Point2<std::int32_t>{4, 1};
    m_game->update(0.0f);
    m_game->on_select_release();
    ASSERT_TRUE(piece.is_placed());
    const Point2<std::int32_t> from = piece.position();
    const Point2<std::int32_t> to = piece.target();
    const float expected[] = {0.24f, 0.52f, 0.84f, 1.0f};
    for (const float progress : expected) {
        EXPECT_FALSE(piece.is_settled());
        m_game->update(0.1f);
        EXPECT_NEAR(piece.progress(), progress, 1e-5f);
    }
    EXPECT_TRUE(piece.is_settled());
    EXPECT_EQ(piece.drawn_position(), (Point2<float>{static_cast<float>(to.x), static_cast<float>(to.y)}));
    EXPECT_NE(from, to);
    // A placed piece stays out of reach.
    Cursor() = to;
    EXPECT_NE(m_game->piece_under_cursor(), &piece);
}

TEST_F(PuzzleWorld, CompleteWhenEveryPieceHasSettled)
{
    WritePicture("data/puzzle/mask", mask_width, mask_height, {K});
    Puzzle& game = Create();
    ASSERT_EQ(game.pieces().size(), 1u);
    EXPECT_TRUE(game.is_complete());
}

// The screen around the picture is one strip at its left, 2 pixels wide and 4 high: a piece wider
// than that lands at its left edge, and every piece fits above the strip's bottom.
TEST_F(PuzzleWorld, PieceWiderThanItsStripLandsAtItsLeftEdge)
{
    auto settings = Settings();
    settings->image_pos = {2, 0};
    settings->screen_size = {8, 4};
    test_draws::script_draws({32767, 16384});
    Puzzle& game = Create(settings);
    int wide = 0;
    for (const auto& piece : game.pieces()) {
        if (piece->is_placed())
            continue;
        if (piece->image()->GetWidth() > 2) {
            ++wide;
            EXPECT_EQ(piece->position().x, 0) << piece->place().x << ", " << piece->place().y;
        }
        EXPECT_GE(piece->position().x, 0);
        EXPECT_GE(piece->position().y, 0);
        EXPECT_LE(piece->position().y, 4 - piece->image()->GetHeight());
    }
    EXPECT_EQ(wide, 2);
}

TEST_F(PuzzleWorld, DeveloperSwitchLeavesPiecesAtTheirPlaces)
{
    Configure("debug/@puzzle__pieces_set_orig_positions", "true");
    Puzzle& game = Create();
    for (const auto& piece : game.pieces())
        EXPECT_EQ(piece->position(), piece->place());
}

struct PictureCase {
    const char* name;
    const char* file;  // removed when the size is 0, else written anew in that size
    int width, height;
    std::string text;
};

TEST_F(PuzzleWorld, PicturesMustLoadAndTheMaskMatchThePicture)
{
    const std::string prefix = "Bad mini-game setting: mini_games/puzzle/";
    const PictureCase cases[] = {
        {"no picture", "data/puzzle/picture", 0, 0,
         prefix + "@image_fname in levels/mini_games.xml: Could not load image: data/puzzle/picture"},
        {"no mask", "data/puzzle/mask", 0, 0,
         prefix + "@mask_fname in levels/mini_games.xml: Could not load image: data/puzzle/mask"},
        {"no back", "data/puzzle/back", 0, 0,
         prefix + "@back_fname in levels/mini_games.xml: Could not load image: data/puzzle/back"},
        {"smaller mask", "data/puzzle/mask", 6, 3,
         prefix + "@mask_fname in levels/mini_games.xml: the mask \"data/puzzle/mask\" is 6 x 3, the picture of "
                  "mini_games/puzzle/@image_fname \"data/puzzle/picture\" 6 x 4; they must be the same size"},
    };
    for (const PictureCase& c : cases) {
        if (c.width == 0)
            std::filesystem::remove(work_path(std::string(c.file) + ".png"));
        else
            WritePicture(c.file, c.width, c.height, {G});
        const std::string text = test_support::error_text<std::runtime_error>([&] { Create(); });
        EXPECT_EQ(text, c.text) << c.name;
        WritePictures();
    }
}

} } // namespace
