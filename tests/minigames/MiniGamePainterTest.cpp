// The painter mini-game: its picture, drawn until the player closes it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GamesWorld.h"
#include "RecordingImage.h"
#include "framework/graphics/Graphics.h"
#include "minigames/mini_game_painter/MiniGamePainter.h"
#include "minigames/mini_game_painter/MiniGamePainterSettings.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace painter = velko::mini_game_painter;

// Fixture over GamesWorld: each test starts with a bare menu and a manifest holding one empty
// "Init" resource group, and its background folder holds a 12 x 9 picture of one flat colour.
class MiniGamePainterTest : public games_world::GamesWorld {
protected:
    void SetUp() override
    {
        // The base set-up has to run before StartGames, which builds on the state it prepares.
        CampaignTestBase::SetUp();
        // The callback writes the 12 x 9 picture whose size the first test checks as the blit's
        // source rectangle (0, 0, 12, 9).
        StartGames("<menu/>\n", "<ResourceManifest><Resources id=\"Init\"/></ResourceManifest>\n",
                   [this] { WritePicture("data/canvas/background.png", 12, 9, games_world::Flat(0xFF807060u)); });
    }

    // Builds a painter over the fixture's cursor and the given folder, with create() called before
    // it is returned.
    std::unique_ptr<painter::MiniGamePainter> Make(const std::string& folder)
    {
        auto settings = std::make_shared<painter::MiniGamePainterSettings>();
        settings->mouse_position_function = Cursor();
        settings->graphics_dir = folder;
        auto game = std::make_unique<painter::MiniGamePainter>();
        game->create(settings);
        return game;
    }

    // Draws the game once into a fresh 400 x 300 recording target and returns every call the
    // target saw.
    static std::vector<Zest::test::ImageCall> Blits(painter::MiniGamePainter& game)
    {
        Zest::test::RecordingImage target(400, 300);
        Zest::Graphics g(&target);
        game.draw(&g);
        return target.Calls();
    }
};

// Thirty rounds of both buttons and a one-second update at (5, 5) leave the game unfinished, and
// the picture still comes out as one whole blit at the origin.
TEST_F(MiniGamePainterTest, ThePictureStaysWhateverThePlayerDoesAndTheGameNeverCompletes)
{
    auto game = Make("data/canvas");
    m_cursor = {5, 5};
    for (int step = 0; step < 30; ++step) {
        game->on_select_press();
        game->on_select_release();
        game->on_context_press();
        game->on_context_release();
        game->update(1.0f);
        EXPECT_FALSE(game->is_complete());
    }
    const auto calls = Blits(*game);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, Zest::test::ImageOp::BlitImage);
    EXPECT_EQ(calls[0].sourceRect, Zest::Rect(0, 0, 12, 9));
    EXPECT_EQ(calls[0].x1, 0.0);
    EXPECT_EQ(calls[0].y1, 0.0);
}

// A folder without the picture gives a game that draws nothing, and expectations() stays empty.
TEST_F(MiniGamePainterTest, AMissingPictureDrawsNothingAndRaisesNothing)
{
    auto game = Make("data/empty_easel");
    EXPECT_TRUE(Blits(*game).empty());
    EXPECT_EQ(expectations(), "");
}

} } // namespace
