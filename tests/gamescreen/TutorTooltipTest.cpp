// The tutor's bubbles on a headless level: the wrap width, the bubble's size from its text or its
// button, the OK button both skin paths share, the fallback font, closing twice (the light point and
// the pause given back once), placement at a point with its clamps and flips, a pointer bubble that
// does not fit, and a plain bubble centred in a rectangle.
#include "gamescreen/TutorTooltip.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TutorWorld.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/Statics.h"
#include "fenwix/gui/Tooltip.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/Lighting.h"
#include "logic/game/Game.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = tutor_world::gui;
using velko::math::Dimensions2;
using velko::math::Point2;
using tutor_world::kBottom;
using tutor_world::kButtonHeight;
using tutor_world::kButtonWidth;
using tutor_world::kLeft;
using tutor_world::kRight;
using tutor_world::kTop;

// Words of a few letters, enough for many lines.
std::u16string LongText(int words)
{
    std::u16string text;
    for (int i = 0; i < words; ++i)
        text += i == 0 ? u"word" : u" word";
    return text;
}

class TutorTooltipTest : public tutor_world::TutorWorld {
protected:
    static std::shared_ptr<gui::TutorTooltip> Plain(const std::u16string& text)
    {
        auto tooltip = std::make_shared<gui::TutorTooltip>(gui::TutorTooltip::kPlainPath);
        tooltip->set_text(text);
        return tooltip;
    }
    static std::shared_ptr<gui::TutorTooltip> Pointer(const std::u16string& text)
    {
        auto tooltip = std::make_shared<gui::TutorTooltip>(gui::TutorTooltip::kPointerPath);
        tooltip->set_text(text);
        return tooltip;
    }
};

TEST_F(TutorTooltipTest, TheTextWrapsAtAThirdOfTheScreenOrAtTheWidthGiven)
{
    const struct {
        int text_width;  // 0: not set
        int wrap;
    } cases[] = {{0, 341}, {682, 682}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wrap);
        const auto tooltip = Plain(LongText(300));
        if (c.text_width != 0)
            tooltip->set_text_width(c.text_width);
        const int width = tooltip->text_control().dimensions().width;
        // Lines are filled up to the wrap, less than a word short of it.
        EXPECT_LE(width, c.wrap);
        EXPECT_GT(width, c.wrap - 50);
        EXPECT_EQ(tooltip->dimensions().width, kLeft + kRight + width);
    }
}

TEST_F(TutorTooltipTest, TheBubbleIsAsWideAsItsTextOrItsButton)
{
    for (const std::u16string& text : {std::u16string(u"Hi"), LongText(40)}) {
        const auto tooltip = Plain(text);
        const Dimensions2<int> text_size = tooltip->text_control().dimensions();
        const bool wide_text = text_size.width > kButtonWidth;
        SCOPED_TRACE(wide_text ? "a wide text" : "a short text");
        const int width = kLeft + kRight + (wide_text ? text_size.width : kButtonWidth);
        EXPECT_EQ(tooltip->dimensions(), (Dimensions2<int>{width, kTop + text_size.height + kBottom + kButtonHeight + kBottom}));
        EXPECT_EQ(tooltip->text_control().position(), (Point2<int>{kLeft, kTop}));
        EXPECT_EQ(tooltip->ok_button().position(),
                  (Point2<int>{(width - kButtonWidth) / 2, kTop + text_size.height + kBottom}));
    }
    // Both kinds came up.
    EXPECT_LT(Plain(u"Hi")->text_control().dimensions().width, kButtonWidth);
    EXPECT_GT(Plain(LongText(40))->text_control().dimensions().width, kButtonWidth);
}

TEST_F(TutorTooltipTest, BothKindsTakeThePlainBubblesOkButtonAndTheSkinsFontOrTheFallback)
{
    const struct {
        const char* path;
        bool fallback;
    } cases[] = {{gui::TutorTooltip::kPlainPath, false}, {gui::TutorTooltip::kPointerPath, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        gui::TutorTooltip tooltip(c.path);
        EXPECT_EQ(tooltip.ok_button().name(), "menu/tutor/tooltip/ok");
        EXPECT_EQ(tooltip.ok_button().dimensions(), (Dimensions2<int>{kButtonWidth, kButtonHeight}));
        EXPECT_EQ(tooltip.uses_fallback_font(), c.fallback);
        ASSERT_NE(tooltip.font(), nullptr);
        // The fallback measures the text too.
        tooltip.set_text(u"Find the candle");
        EXPECT_GT(tooltip.text_control().dimensions().width, 0);
    }
    // A bubble without a text of its own in the skin shows the key.
    EXPECT_EQ(gui::TutorTooltip(gui::TutorTooltip::kPlainPath).text(), Widened("menu/tutor/tooltip/text"));
}

TEST_F(TutorTooltipTest, ClosingTwiceRunsTheOnCloseTwiceButGivesTheLightAndThePauseBackOnce)
{
    Show();
    const Point2<std::int32_t> point{120, 80};
    // Another bubble lights the same point, and something else holds the game paused.
    Desktop().lighting().add_light_point(point);
    Game().pause();

    auto tooltip = Pointer(u"Open the chest");
    Desktop().add_child(tooltip.get());
    int closes = 0;
    tooltip->set_on_close([&] { ++closes; });
    tooltip->set_light_point(Desktop(), point);
    tooltip->pause_owner(Desktop().tutor());
    EXPECT_EQ(Desktop().lighting().light_points().size(), 2u);
    EXPECT_TRUE(tooltip->holds_pause());

    tooltip->close();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(tooltip->is_enabled());
    EXPECT_FALSE(tooltip->is_visible());
    EXPECT_EQ(tooltip->parent(), nullptr);
    EXPECT_FALSE(tooltip->holds_pause());

    // The lesson closes it again.
    tooltip->close();
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(Desktop().lighting().light_points(), std::vector<gui::Lighting::Point>{point});
    EXPECT_TRUE(Game().is_paused());
    Game().resume();
    EXPECT_FALSE(Game().is_paused());
}

TEST_F(TutorTooltipTest, ABubbleIsPlacedByItsPointerCornerKeptOnTheScreenAndFlipped)
{
    struct Case {
        const char* what;
        int words;
        Point2<int> point;
        bool left, up;
        // The expected position from the bubble's final size.
        std::function<Point2<int>(Dimensions2<int>)> at;
    };
    const Case cases[] = {
        {"above and left of the point", 4, {600, 400}, false, false,
         [](Dimensions2<int> s) { return Point2<int>{600 - s.width + 20, 400 - s.height}; }},
        {"clamped at the right", 4, {1020, 400}, false, false,
         [](Dimensions2<int> s) { return Point2<int>{1024 - s.width, 400 - s.height}; }},
        {"clamped at the bottom", 4, {600, 800}, false, false,
         [](Dimensions2<int> s) { return Point2<int>{600 - s.width + 20, 768 - s.height}; }},
        {"clamped at the right and the bottom", 4, {1020, 800}, false, false,
         [](Dimensions2<int> s) { return Point2<int>{1024 - s.width, 768 - s.height}; }},
        {"flipped to the right", 4, {10, 400}, true, false,
         [](Dimensions2<int> s) { return Point2<int>{10 - 20, 400 - s.height}; }},
        {"flipped downwards", 4, {600, 5}, false, true,
         [](Dimensions2<int> s) { return Point2<int>{600 - s.width + 20, 5}; }},
        {"flipped both ways", 4, {10, 5}, true, true, [](Dimensions2<int>) { return Point2<int>{10 - 20, 5}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto tooltip = Pointer(LongText(c.words));
        gui::place_tooltip_at_point(*tooltip, c.point.x, c.point.y, 20);
        EXPECT_EQ(tooltip->points_left(), c.left);
        EXPECT_EQ(tooltip->points_up(), c.up);
        const Dimensions2<int> size = tooltip->dimensions();
        EXPECT_EQ(tooltip->position(), c.at(size));
        EXPECT_EQ(tooltip->text_width(), 0);
    }
}

TEST_F(TutorTooltipTest, ABubbleTallerThanHalfTheScreenIsWidenedFirst)
{
    const auto tooltip = Pointer(LongText(300));
    ASSERT_GT(2 * tooltip->dimensions().height, 768);
    gui::place_tooltip_at_point(*tooltip, 900, 700, 20);
    EXPECT_EQ(tooltip->text_width(), 682);
    // Widened, it fits above the point.
    EXPECT_FALSE(tooltip->points_up());
    const Dimensions2<int> size = tooltip->dimensions();
    EXPECT_GT(size.width, 682 - 50);
    EXPECT_EQ(tooltip->position(), (Point2<int>{900 - size.width + 20, 700 - size.height}));
}

// The light-object hint under the mouse: however it points, it stays between the screen's left and
// right edges, moved along when it would cross one.
TEST_F(TutorTooltipTest, AHintStaysWithinTheScreensWidthHoweverItPoints)
{
    const int screen = velko::fenwix::screen_size().width;
    ASSERT_GT(screen, 0);
    const struct {
        const char* how;
        bool flip_left;
        bool flip_up;
        int x;
    } cases[] = {
        {"plain, at the right edge", false, false, screen - 10},
        {"flipped up, at the right edge", false, true, screen - 10},
        {"flipped left and up, at the left edge", true, true, 10},
        {"flipped left, at the left edge", true, false, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        velko::fenwix::TextTooltip hint("menu/tutor/tooltip", u"The candle is not lit. Find a match to light it.");
        if (c.flip_left)
            hint.flip_horizontal();
        if (c.flip_up)
            hint.flip_vertical();
        const int width = hint.dimensions().width;
        ASSERT_GT(width, 40);
        gui::place_tooltip(hint, c.x, 300, width);
        EXPECT_GE(hint.position().x, 0);
        EXPECT_LE(hint.position().x + width, screen);
        // It stays on the point's side it was turned to: above the point unless flipped up.
        EXPECT_EQ(hint.position().y, c.flip_up ? 300 : 300 - hint.dimensions().height);
    }
}

TEST_F(TutorTooltipTest, APointerBubbleThatDoesNotFitStandsAtTheCorner)
{
    const struct {
        const char* what;
        Point2<int> point;
        bool cornered;
    } cases[] = {
        {"fits", {600, 400}, false},
        // Flipped to the right it still starts 20 pixels left of the point.
        {"flipped past the left edge", {10, 400}, true},
        // Clamped to the 1024 screen, it ends on the last column, past 1023.
        {"clamped to the right edge", {1020, 400}, true},
        {"clamped to the bottom edge", {600, 800}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gui::TutorHighlight highlight;
        highlight.x = 7;
        const auto tooltip = gui::make_pointer_tooltip(u"Light the candle", {c.point.x, c.point.y}, highlight);
        EXPECT_EQ(tooltip->position() == (Point2<int>{0, 0}), c.cornered);
        EXPECT_EQ(tooltip->highlight().x, 7);
        EXPECT_EQ(tooltip->text(), u"Light the candle");
    }
}

TEST_F(TutorTooltipTest, APlainBubbleIsCentredInItsRectangleTruncatingTowardsZero)
{
    const auto probe = Plain(u"The tasks list");
    const Dimensions2<int> size = probe->dimensions();
    const struct {
        const char* what;
        velko::fenwix::IntRect rect;
        Point2<int> at;
    } cases[] = {
        {"a larger rectangle", {100, 50, 100 + size.width + 41, 50 + size.height + 30}, {100 + 20, 50 + 15}},
        // Smaller than the bubble: -7 / 2 is -3 and -5 / 2 is -2.
        {"a smaller rectangle", {0, 0, size.width - 7, size.height - 5}, {-3, -2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto tooltip = gui::make_tutor_tooltip(u"The tasks list", c.rect);
        EXPECT_EQ(tooltip->dimensions(), size);
        EXPECT_EQ(tooltip->position(), c.at);
        EXPECT_FALSE(tooltip->points_left());
    }
}

} } // namespace
