// Static controls: a text control reads its text, font and colour from the skin, wraps to its width
// or fits itself to its text, and types its text in; an image control keeps the size its skin gives and clips its picture to it,
// keeping a picture file alive itself; the push-effect control swallows every event, with or
// without an effect, and tells when it has drawn one.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FixedWidthFont.h"
#include "ScreenWorld.h"
#include "fenwix/ResourceManager.h"
#include "fenwix/gui/Events.h"
#include "fenwix/gui/PushScreenEffect.h"
#include "fenwix/gui/Statics.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
using velko::math::Dimensions2;
using test_support::green;
using test_support::red;

// ---- StaticText ----------------------------------------------------------------------------------

using Zest::test::FixedWidthFont;

// One run of text as drawn: its characters and the alpha they were drawn with.
struct Shown {
    std::u16string text;
    // The alpha of the run's colour; NothingVisible and the fade checks read only this channel,
    // never the red, green or blue.
    int alpha;
};

// Fixture for StaticText: Blank, UseSkin and m_app come from ScreenWorld, and each helper works on
// a control and a recording font that the test itself owns.
class StaticTextTest : public test_support::ScreenWorld {
protected:
    // What one draw of the control shows.
    static std::vector<Shown> DrawText(fenwix::StaticText& text, FixedWidthFont& font)
    {
        // The font keeps every run it has drawn across calls, so it is emptied first and the
        // result holds only this draw's runs, in drawing order.
        font.mDrawn.clear();
        // A fresh 200 by 100 target each time, so nothing from an earlier draw is on it.
        auto target = Blank(200, 100);
        Zest::Graphics g(target.get());
        text.draw(&g);
        std::vector<Shown> shown;
        for (const auto& run : font.mDrawn)
            shown.push_back({run.text, run.color.mAlpha});
        return shown;
    }

    // A text of ten characters in a control wide enough for one line, alpha 200.
    static void Prepare(fenwix::StaticText& text, FixedWidthFont& font)
    {
        text.set_dimensions({200, 50});
        text.set_font(&font);
        // An alpha of 200 rather than 255 lets a half-faded run be told apart: its alpha is
        // expected near 100.
        text.set_color(Zest::Color(0, 0, 0, 200));
        text.set_text(u"abcdefghij");
    }

    // Every run invisible (alpha 0).
    static bool NothingVisible(const std::vector<Shown>& shown)
    {
        // An empty list also counts as nothing visible, so this passes both when typing draws runs
        // at alpha 0 and when it draws none.
        for (const Shown& run : shown)
            if (run.alpha != 0)
                return false;
        return true;
    }
};

TEST_F(StaticTextTest, TypingShowsAStepPerIntervalAndFadesInTheNext)
{
    FixedWidthFont font;
    fenwix::StaticText text;
    Prepare(text, font);
    auto shown = DrawText(text, font);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"abcdefghij");

    // Two characters a step, one step every 0.1 seconds; the text set by Prepare showed whole
    // until now, as the first draw above checks.
    text.set_typing(2, 0.1f);
    EXPECT_TRUE(NothingVisible(DrawText(text, font))) << "nothing shows before the first update";
    // 0.25 seconds is two whole intervals and half of a third: two steps of two show 'abcd' at
    // full alpha, and the third step's 'ef' is half faded in, 200 × 0.05 / 0.1 = 100.
    text.update_typing(0.25f);
    shown = DrawText(text, font);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, u"abcd");
    EXPECT_EQ(shown[0].alpha, 200);
    EXPECT_EQ(shown[1].text, u"ef");
    EXPECT_NEAR(shown[1].alpha, 100, 2) << "half of the interval has passed";

    // An interval of 0, or below, turns typing off and leaves the text as it shows.
    for (const float interval : {0.0f, -0.1f}) {
        // A step of 3 and a full second of update would change the split if typing still ran, so
        // an unchanged 'abcd' and 'ef' shows that neither call took effect.
        text.set_typing(3, interval);
        text.update_typing(1.0f);
        shown = DrawText(text, font);
        ASSERT_EQ(shown.size(), 2u) << interval;
        EXPECT_EQ(shown[0].text, u"abcd") << interval;
        EXPECT_EQ(shown[1].text, u"ef") << interval;
    }
}

TEST_F(StaticTextTest, ANewTextStartsTheTypingAgain)
{
    FixedWidthFont font;
    fenwix::StaticText text;
    Prepare(text, font);
    text.set_typing(2, 0.1f);
    text.update_typing(0.25f);
    // A new text drops the typed progress: before the next update no character of 'xyz' is
    // visible.
    text.set_text(u"xyz");
    EXPECT_TRUE(NothingVisible(DrawText(text, font)));
    // 0.15 seconds is one interval and a half: one step of two gives 'xy' at alpha 200, and 'z' is
    // half way in at about 100.
    text.update_typing(0.15f);
    const auto shown = DrawText(text, font);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, u"xy");
    EXPECT_EQ(shown[0].alpha, 200);
    EXPECT_EQ(shown[1].text, u"z");
    EXPECT_NEAR(shown[1].alpha, 100, 2);
}

TEST_F(StaticTextTest, ALongPauseWithATinyIntervalShowsEverything)
{
    FixedWidthFont font;
    fenwix::StaticText text;
    Prepare(text, font);
    // One character a step every microsecond: a thousand seconds is a billion steps against a
    // ten-character text.
    text.set_typing(1, 1e-6f);
    // Far more time than the interval can be counted down from one step at a time.
    text.update_typing(1000.0f);
    const auto shown = DrawText(text, font);
    ASSERT_FALSE(shown.empty());
    // Everything typed in shows as one run of the whole text at full alpha.
    EXPECT_EQ(shown[0].text, u"abcdefghij");
    EXPECT_EQ(shown[0].alpha, 200);
}

TEST_F(StaticTextTest, FitTextWrapsForTheControlsWidthAndTakesTheWrappedSize)
{
    FixedWidthFont font;  // 10 pixels a character, height 16, spacing offset 2
    fenwix::StaticText text;
    // The 10 pixel height is less than one line; fit_text replaces the height and the width alike.
    text.set_dimensions({200, 10});
    text.set_font(&font);
    text.set_text(u"aaaa bbbb cccc dddd eeee ffff");
    text.fit_text();
    // 'aaaa bbbb cccc dddd' is 19 characters, 190 pixels, and one more word would make 240 against
    // the width of 200, so the second line is 'eeee ffff'; the control takes the widest line, 190,
    // and two line heights with one spacing offset between them.
    EXPECT_EQ(text.dimensions(), (Dimensions2<int>{190, 16 + 2 + 16}));
    const auto shown = DrawText(text, font);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, u"aaaa bbbb cccc dddd");
    EXPECT_EQ(shown[1].text, u"eeee ffff");

    // A resize wraps again.
    text.set_dimensions({100, 60});
    // At 100 wide only two words fit, 'aaaa bbbb' being 90 pixels, so the six words make three
    // lines.
    EXPECT_EQ(DrawText(text, font).size(), 3u);
}

TEST_F(StaticTextTest, TheSkinGivesSizeTextFontAndColour)
{
    // title gives a size, a colour and a registered font; plain gives a size only; missing names a
    // font id that is never registered.
    UseSkin("<menu><title dimensions=\"120;30\" color=\"10;20;30;40\"><font id=\"fonts/main\"/></title>"
            "<plain dimensions=\"150;20\"/><missing dimensions=\"150;20\"><font id=\"fonts/none\"/></missing></menu>");
    fenwix::ResourceManager resources(m_app.get());
    // Puts a FixedWidthFont straight into the manager's font map under an id and returns it, so
    // the test can read what that font drew.
    auto add_font = [&resources](const std::string& id) {
        auto* record = new Zest::ResourceManager::FontRes();
        record->mId = id;
        auto* font = new FixedWidthFont();
        record->mFont = font;
        resources.mFontMap[id] = record;
        return font;
    };
    FixedWidthFont* main_font = add_font("fonts/main");
    // plain names no font, yet the expectations below have it drawn with the font registered under
    // its own path followed by '/font'.
    FixedWidthFont* plain_font = add_font("menu/plain/font");
    // The skin is built only after both fonts are in the map.
    fenwix::create_skin(&resources);

    struct Case {
        const char* path;
        FixedWidthFont* font;
        Dimensions2<int> size;
        Zest::Color colour;
    };
    // plain gives no colour, and its text is expected in opaque black.
    const Case cases[] = {
        {"menu/title", main_font, {120, 30}, Zest::Color(10, 20, 30, 40)},
        {"menu/plain", plain_font, {150, 20}, Zest::Color(0, 0, 0, 255)},
    };
    for (const Case& c : cases) {
        c.font->mDrawn.clear();
        // Built from the skin path alone; the size is read from the skin at construction, before
        // any draw.
        fenwix::StaticText text(nullptr, c.path);
        EXPECT_EQ(text.dimensions(), c.size) << c.path;
        auto target = Blank(200, 100);
        Zest::Graphics g(target.get());
        text.draw(&g);
        ASSERT_EQ(c.font->mDrawn.size(), 1u) << c.path;
        // Without a text in the skin its key shows.
        EXPECT_EQ(c.font->mDrawn[0].text, std::u16string(c.path, c.path + std::string(c.path).size())) << c.path;
        EXPECT_EQ(c.font->mDrawn[0].color, c.colour) << c.path;
    }

    // A font named but not there is passed over: nothing draws until a font is set.
    main_font->mDrawn.clear();
    plain_font->mDrawn.clear();
    fenwix::StaticText missing(nullptr, "menu/missing");
    FixedWidthFont later;
    // Neither 'later' nor either registered font draws anything while the control has no font.
    EXPECT_TRUE(DrawText(missing, later).empty());
    EXPECT_TRUE(main_font->mDrawn.empty());
    EXPECT_TRUE(plain_font->mDrawn.empty());
    missing.set_font(&later);
    const auto shown = DrawText(missing, later);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"menu/missing");
    // The skin goes before resources, which the skin was built from, leaves scope.
    fenwix::destroy_skin();
}

class StaticImageTest : public test_support::ScreenWorld {};

TEST_F(StaticImageTest, KeepsTheSkinSizeAndClipsALargerPicture)
{
    // A 6 by 4 picture in one colour, larger than the 2 by 1 the skin gives the control.
    WritePicture("data/pics/big.png", 6, 4, green);
    UseSkin("<menu><pic position=\"3;2\" dimensions=\"2;1\" path=\"pics/big.png\"/></menu>");
    fenwix::StaticImage image("menu/pic");
    EXPECT_EQ(image.dimensions(), (Dimensions2<int>{2, 1}));
    // The control keeps the skin's size while image_dimensions reports the picture's own.
    EXPECT_EQ(image.image_dimensions(), (Dimensions2<int>{6, 4}));

    // The control holds the picture itself: the skin's cache may let it go.
    fenwix::skin()->clear_image_cache();
    auto target = Blank(8, 8);
    Zest::Graphics g(target.get());
    image.draw_into(&g, 0, 0);
    EXPECT_TRUE(test_support::Shows(Pixel(*target, 0, 0), green));
    EXPECT_TRUE(test_support::Shows(Pixel(*target, 1, 0), green));
    // Only the 2 by 1 area is drawn: the column at x 2 and the row at y 1 stay blank (0).
    EXPECT_EQ(Pixel(*target, 2, 0), 0u);
    EXPECT_EQ(Pixel(*target, 0, 1), 0u);
}

TEST_F(StaticImageTest, AResizeReachesTheSpotAndASetImageSizesTheControl)
{
    WritePicture("data/pics/big.png", 6, 4, green);
    UseSkin("<menu><pic dimensions=\"2;1\" path=\"pics/big.png\"/></menu>");
    fenwix::StaticImage image("menu/pic");
    // Growing the control to 3 by 2 shows more of the picture: (2, 1) is the last pixel inside,
    // (3, 1) the first outside.
    image.set_dimensions({3, 2});
    auto target = Blank(8, 8);
    {
        Zest::Graphics g(target.get());
        image.draw_into(&g, 0, 0);
    }
    EXPECT_TRUE(test_support::Shows(Pixel(*target, 2, 1), green));
    EXPECT_EQ(Pixel(*target, 3, 1), 0u);

    Zest::MemoryImage other;
    other.Create(5, 7);
    // Setting a picture sizes the control to it, 5 by 7; a null picture afterwards leaves the size
    // as it was.
    image.set_image(&other);
    EXPECT_EQ(image.dimensions(), (Dimensions2<int>{5, 7}));
    image.set_image(nullptr);
    EXPECT_EQ(image.dimensions(), (Dimensions2<int>{5, 7}));
}

TEST_F(StaticImageTest, AMissingPictureLeavesTheControlEmpty)
{
    UseSkin("<menu><pic dimensions=\"2;1\" path=\"pics/none.png\"/><bare dimensions=\"2;1\"/></menu>");
    // A path whose file is absent, a skin entry with no path, and an empty path: each gives a 0 by
    // 0 picture and draws nothing.
    for (const char* path : {"menu/pic", "menu/bare", ""}) {
        fenwix::StaticImage image(path);
        EXPECT_EQ(image.image_dimensions(), (Dimensions2<int>{0, 0})) << path;
        auto target = Blank(4, 4);
        Zest::Graphics g(target.get());
        image.draw_into(&g, 0, 0);
        EXPECT_EQ(Pixel(*target, 0, 0), 0u) << path;
    }
}

// An effect that counts its draws and fills pixel (0, 0), so a test can see both that it drew and
// where; the base is built with a null argument.
class RecordingEffect : public fenwix::PushScreenEffect {
public:
    RecordingEffect() : PushScreenEffect(nullptr) {}
    void on_draw(Zest::Graphics* g) override
    {
        ++draws;
        g->SetColor(Zest::Color(0, 255, 0));
        g->FillRect(0, 0, 1, 1);
    }
    int draws = 0;
};

class PushScreenEffectControlTest : public test_support::ScreenWorld {};

TEST_F(PushScreenEffectControlTest, EveryEventIsAcceptedAndHandledWithOrWithoutAnEffect)
{
    fenwix::Input input;
    fenwix::SelectPressEvent select(&input);
    fenwix::KeyPressEvent key(&input, 27, false);
    fenwix::WheelEvent wheel(&input, 120);
    RecordingEffect effect;
    fenwix::PushScreenEffectControl without;
    fenwix::PushScreenEffectControl with(&effect);
    // Two controls, one without and one with an effect, each given three kinds of event: all six
    // pairs must be both accepted and handled.
    for (fenwix::Control* control : {static_cast<fenwix::Control*>(&without), static_cast<fenwix::Control*>(&with)})
        for (velko::events::Event* event : {static_cast<velko::events::Event*>(&select),
                                            static_cast<velko::events::Event*>(&key),
                                            static_cast<velko::events::Event*>(&wheel)}) {
            EXPECT_TRUE(control->accept_event(event).is_set());
            EXPECT_TRUE(control->handle_event(event).is_set());
        }
}

TEST_F(PushScreenEffectControlTest, DrawingAnEffectIsRememberedUntilResetOrANewEffect)
{
    fenwix::PushScreenEffectControl control;
    control.set_dimensions({4, 4});
    auto target = Blank(4, 4);
    Zest::Graphics g(target.get());
    // With no effect set, drawing does not set the drawn flag.
    control.draw_into(&g, 0, 0);
    EXPECT_FALSE(control.has_drawn());

    RecordingEffect effect;
    control.set_effect(&effect);
    control.draw_into(&g, 0, 0);
    // The effect drew exactly once, into the control's target, and the flag records it.
    EXPECT_TRUE(control.has_drawn());
    EXPECT_EQ(effect.draws, 1);
    EXPECT_TRUE(test_support::Shows(Pixel(*target, 0, 0), green));
    control.reset_drawn();
    EXPECT_FALSE(control.has_drawn());

    // This draw sets the flag again, and setting an effect, even the same one, clears it.
    control.draw_into(&g, 0, 0);
    control.set_effect(&effect);
    EXPECT_FALSE(control.has_drawn());
}

} } // namespace
