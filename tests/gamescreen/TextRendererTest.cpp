// Floating texts: their rise and fade, where their lines stand, their three seconds of life, and the
// answer an attached text gives to the effects-finished query.
#include "gamescreen/TextRenderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GameWorld.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/text/Font.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = game_world::gui;
namespace logic = game_world::logic;

// Lines 20 pixels high, 10 pixels a character; records what it is asked to draw.
class RecordingFont : public Zest::Font {
public:
    struct Line {
        std::u16string text;
        int x;
        int y;
        int alpha;
    };
    int GetHeight() override { return 20; }
    int GetStringWidth(const std::u16string& text) override { return 10 * static_cast<int>(text.size()); }
    void DrawString(Zest::Graphics*, int x, int y, const std::u16string& text, const Zest::Color& color,
                    const Zest::Rect&) override
    {
        lines.push_back({text, x, y, color.GetAlpha()});
    }
    Zest::Font* Clone() override { return new RecordingFont(*this); }

    std::vector<Line> lines;
};

// Clears the font's earlier records first, so the result holds only this draw's calls; the font
// records every DrawString call, so lines positioned far outside the 16 x 16 target still show up.
std::vector<RecordingFont::Line> Draw(gui::TextRenderer& text, RecordingFont& font)
{
    font.lines.clear();
    Zest::MemoryImage image;
    image.Create(16, 16);
    Zest::Graphics g(&image);
    text.draw(g);
    return font.lines;
}

TEST(TextRendererTest, LinesStackUpFromThePositionOneFontHeightApartEachCentred)
{
    RecordingFont font;
    // Worked example: "three" is 5 characters, 50 pixels wide, so centring it on x = 500 gives
    // 475; "x" gives 495 and "one" 485. Each line above the last stands one font height, 20
    // pixels, higher: 300, 280, 260.
    gui::TextRenderer text(nullptr, {u"one", u"three", u"x"}, {500.0f, 300.0f}, &font, Zest::Color(1, 2, 3));
    EXPECT_EQ(text.depth, 9000);
    EXPECT_EQ(text.order, -1);
    const std::vector<RecordingFont::Line> lines = Draw(text, font);
    ASSERT_EQ(lines.size(), 3u);
    // Drawn from the last line up.
    EXPECT_EQ(lines[0].text, u"x");
    EXPECT_EQ(lines[0].x, 495);
    EXPECT_EQ(lines[0].y, 300);
    EXPECT_EQ(lines[1].text, u"three");
    EXPECT_EQ(lines[1].x, 475);
    EXPECT_EQ(lines[1].y, 280);
    EXPECT_EQ(lines[2].text, u"one");
    EXPECT_EQ(lines[2].x, 485);
    EXPECT_EQ(lines[2].y, 260);
    // The colour was built without an alpha, and the text draws it fully opaque.
    EXPECT_EQ(lines[0].alpha, 255);
}

TEST(TextRendererTest, AfterHalfItsLifeATextHasRisenAndHalfFaded)
{
    RecordingFont font;
    // This colour carries alpha 10, yet the fade below runs from 255, so the text's own alpha
    // starts at full whatever the colour says.
    gui::TextRenderer text(nullptr, {u"+50"}, {200.0f, 100.0f}, &font, Zest::Color(255, 255, 0, 10));
    for (int i = 0; i < 3; ++i)
        text.update(0.5f);
    // Three updates of 0.5 give 1.5 seconds, half the life: the text has risen 22.5 pixels from
    // 100, which is 15 pixels a second.
    EXPECT_FLOAT_EQ(text.position().y, 77.5f);
    EXPECT_FLOAT_EQ(text.alpha(), 127.5f);
    const std::vector<RecordingFont::Line> lines = Draw(text, font);
    ASSERT_EQ(lines.size(), 1u);
    // The drawn position and alpha are the float values truncated: 77.5 becomes 77 and 127.5
    // becomes 127.
    EXPECT_EQ(lines[0].y, 77);
    EXPECT_EQ(lines[0].alpha, 127);
    EXPECT_FALSE(text.is_finished());
    for (int i = 0; i < 3; ++i)
        text.update(0.5f);
    // Six half-seconds make exactly 3.0 seconds, and that is enough to finish; the alpha has
    // reached 0.
    EXPECT_TRUE(text.is_finished());
    EXPECT_EQ(Draw(text, font)[0].alpha, 0);
}

TEST(TextRendererTest, ATextWithoutLinesDrawsNothingAndStillLivesThreeSeconds)
{
    RecordingFont font;
    gui::TextRenderer text(nullptr, {}, {0.0f, 0.0f}, &font, Zest::Color(0, 0, 0));
    EXPECT_TRUE(Draw(text, font).empty());
    // At 2.5 seconds it still lives; the next half-second brings it to exactly 3.0, where it ends.
    text.update(2.5f);
    EXPECT_FALSE(text.is_finished());
    text.update(0.5f);
    EXPECT_TRUE(text.is_finished());
}

class AttachedTextTest : public game_world::GameWorld {};

TEST_F(AttachedTextTest, OnlyAnAttachedTextHoldsTheEndOfTheLevel)
{
    Show();
    RecordingFont font;
    // The shared Bool starts true and goes out with the query; the test reads it back after the
    // send, so whatever the listeners set it to is the answer.
    const auto ask = [this] {
        const auto answer = std::make_shared<logic::GameActionData_Bool>(true);
        Session().packet_sender().send(logic::GameAction(logic::action_effects_finished_query, answer));
        return answer->value;
    };
    // Created with the desktop as parent, the text does not yet hold the level, so the first query
    // still answers true.
    auto text = std::make_shared<gui::TextRenderer>(&Desktop(), std::vector<std::u16string>{u"+10"},
                                                    velko::math::Vector2{10.0f, 10.0f}, &font, Zest::Color(0, 0, 0));
    EXPECT_TRUE(ask());
    text->set_detached(false);
    EXPECT_FALSE(ask());
    // Dropping the last reference destroys the attached text, and with it the hold on the level.
    text.reset();
    EXPECT_TRUE(ask());
}

} } // namespace
