// Push buttons, scroll bars with their arrows, and sliders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/ScrollbarWidget.h"
#include "framework/widgets/ScrollbuttonWidget.h"
#include "framework/widgets/Slider.h"
#include "../FixedWidthFont.h"
#include "WidgetTestDoubles.h"

namespace Zest::test {
namespace { namespace SEEKSCAPE_UNITY_ID {

// ButtonLog turns each listener callback into one string of the event and the button id, so a test
// compares the whole sequence at once. For example, a click on button 7 yields "Pressed7",
// "Released7".
struct ButtonLog : ButtonListener {
    using ButtonListener::OnButtonPressed;
    void OnButtonPressed(int id) override { mCalls.push_back("Pressed" + std::to_string(id)); }
    void OnButtonReleased(int id) override { mCalls.push_back("Released" + std::to_string(id)); }
    void OnButtonHeld(int id) override { mCalls.push_back("Held" + std::to_string(id)); }
    CallLog mCalls;
};

// The ARGB pixel at (x, y) after the widget drew itself into a fresh memory image.
std::uint32_t DrawnPixel(Widget& widget, int x, int y)
{
    MemoryImage image(nullptr);
    // The image is sized to the widget, so the widget draws in its own coordinates from (0, 0),
    // not at its place on the screen.
    image.Create(widget.mWidth, widget.mHeight);
    Graphics g(&image);
    widget.Draw(&g);
    // The bits are row-major at the widget's width, so (x, y) is element y * mWidth + x. x and y
    // must lie inside the widget.
    return image.GetBits()[y * widget.mWidth + x];
}

// ---- Push buttons ----

struct ButtonScene {
    ButtonScene()
    {
        app.MapScreen(200, 200);
        // At (10, 10) with size 40 x 20, the point (15, 15) lies inside the button and (100, 100)
        // lies outside it.
        button.Resize(10, 10, 40, 20);
        button.mLabel = u"OK";
        button.SetFont(&font);
        app.Manager().AddWidget(&button);
    }
    // The destructor body runs before any member is destroyed, so the manager drops its pointer
    // while the button still exists.
    ~ButtonScene() { app.Manager().RemoveWidget(&button); }

    TestApp app;
    FixedWidthFont font;
    ButtonLog listener;
    // Declared after the listener and the font, so both exist before the button is built with the
    // listener's address and are destroyed after it. Id 7 is the number that appears in the logged
    // strings.
    ButtonWidget button{7, &listener};
};

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kBlack = 0xFF000000u;

TEST(ButtonWidget, PlainButtonLooksPressedOnlyWhileHeldWithTheMouseOverIt)
{
    ButtonScene s;
    // The top-left corner is the light edge when raised, the dark outline when pressed.
    EXPECT_EQ(DrawnPixel(s.button, 0, 0), kWhite);
    // Pressing inside the button switches the corner pixel to the pressed outline.
    s.app.Manager().OnMouseDown(15, 15, 1);
    EXPECT_EQ(DrawnPixel(s.button, 0, 0), kBlack);
    // Dragging off while still held keeps mIsDown set but draws the button raised. Coming back
    // draws it pressed again.
    s.app.Manager().OnMouseMove(100, 100);
    EXPECT_TRUE(s.button.mIsDown);
    EXPECT_EQ(DrawnPixel(s.button, 0, 0), kWhite);
    s.app.Manager().OnMouseMove(15, 15);
    EXPECT_EQ(DrawnPixel(s.button, 0, 0), kBlack);
    s.app.Manager().OnMouseUp(15, 15, 1);
    // Leaving and re-entering during the hold adds no events: only one press and one release are
    // reported.
    EXPECT_EQ(s.listener.mCalls, (CallLog{"Pressed7", "Released7"}));
}

TEST(ButtonWidget, InvertedButtonLooksPressedWhileIdle)
{
    ButtonScene s;
    s.button.mInverted = true;
    EXPECT_EQ(DrawnPixel(s.button, 0, 0), kBlack);
}

TEST(ButtonWidget, ReleaseWithoutApplicationFocusIsNotReported)
{
    ButtonScene s;
    s.app.Manager().OnMouseDown(15, 15, 1);
    // Losing application focus between the press and the release drops the release, so the log
    // holds only the press.
    s.app.Manager().OnAppFocusLost();
    s.app.Manager().OnMouseUp(15, 15, 1);
    EXPECT_EQ(s.listener.mCalls, (CallLog{"Pressed7"}));
}

TEST(ButtonWidget, HeldReportedEveryUpdateWhileOver)
{
    ButtonScene s;
    s.app.Manager().OnMouseDown(15, 15, 1);
    // Each update reports Held while the button is down and the mouse is over it. The third
    // update, after the mouse moved away, adds nothing, which leaves two Held entries.
    s.app.Manager().RunUpdate();
    s.app.Manager().RunUpdate();
    s.app.Manager().OnMouseMove(100, 100);
    s.app.Manager().RunUpdate();
    EXPECT_EQ(s.listener.mCalls, (CallLog{"Pressed7", "Held7", "Held7"}));
}

TEST(ButtonWidget, OverImageFadesOutOverTenUpdatesAndShowsAtOnceWithoutFadeIn)
{
    ButtonScene s;
    MemoryImage over(nullptr);
    over.Create(4, 4);
    s.button.mOverImage = &over;
    // Only a fade-out speed is set. With no fade-in speed, mOverAlpha is not ramped while
    // hovering.
    s.button.mOverAlphaSpeed = 0.1;
    s.app.Manager().OnMouseMove(15, 15);
    // No fade-in speed: full at once, which the over state shows while hovered.
    EXPECT_EQ(s.button.mOverAlpha, 0.0);
    s.app.Manager().OnMouseMove(100, 100);
    // Leaving the button sets alpha to full at once, and the fade-out starts from there.
    EXPECT_EQ(s.button.mOverAlpha, 1.0);
    std::vector<int> drawnAlpha;
    for (int update = 0; update < 10; ++update) {
        s.app.Manager().RunUpdate();
        drawnAlpha.push_back(int(s.button.mOverAlpha * 255));
    }
    // Each update takes 0.1 off and int() truncates alpha * 255. For example, 0.9 * 255 = 229.5
    // gives 229, 0.7 * 255 = 178.5 gives 178, 0.1 * 255 = 25.5 gives 25, and the tenth update ends
    // at 0.
    EXPECT_EQ(drawnAlpha, (std::vector<int>{229, 204, 178, 153, 127, 102, 76, 51, 25, 0}));
}

TEST(ButtonWidget, OverImageShowsAtOnceOnEnteringAndBlendsOverTheNormalOneWhileFading)
{
    ButtonScene s;
    s.button.mLabel.clear();
    // Builds a button-sized 40 x 20 image of one ARGB colour. BitsChanged follows the direct
    // writes to its bits.
    const auto filled = [](std::uint32_t argb) {
        auto image = std::make_unique<MemoryImage>(nullptr);
        image->Create(40, 20);
        std::fill(image->GetBits(), image->GetBits() + 40 * 20, argb);
        image->BitsChanged();
        return image;
    };
    // The normal image is opaque blue and the over image opaque red, so red and blue show which
    // image is on top.
    const auto normal = filled(0xFF0000FFu);
    const auto over = filled(0xFFFF0000u);
    s.button.mButtonImage = normal.get();
    s.button.mOverImage = over.get();
    // A fade-out speed of 0.5 takes two updates to go from full to nothing.
    s.button.mOverAlphaSpeed = 0.5;
    // Red and blue of the drawn pixel, within the few steps the blend onto a fresh image may lose.
    const auto expectRedBlue = [&s](int red, int blue) {
        // Red is bits 16 to 23 of the ARGB pixel and blue is bits 0 to 7.
        const std::uint32_t pixel = DrawnPixel(s.button, 5, 5);
        EXPECT_NEAR(int((pixel >> 16) & 0xFF), red, 3);
        EXPECT_NEAR(int(pixel & 0xFF), blue, 3);
    };
    // Idle: only the blue normal image shows.
    expectRedBlue(0, 255);
    s.app.Manager().OnMouseMove(15, 15);
    // Hovering shows the red over image at full strength at once.
    expectRedBlue(255, 0);
    s.app.Manager().OnMouseMove(100, 100);
    // Just after leaving, alpha is still 1, so the pixel stays red until the first update.
    expectRedBlue(255, 0);
    s.app.Manager().RunUpdate();
    // Half faded: the over image at alpha 127 on the normal one.
    expectRedBlue(127, 128);
    s.app.Manager().RunUpdate();
    // After the second update alpha reaches 0 and only the normal image is left.
    expectRedBlue(0, 255);
}

TEST(ButtonWidget, OverImageFadesInAtItsSpeed)
{
    ButtonScene s;
    MemoryImage over(nullptr);
    over.Create(4, 4);
    s.button.mOverImage = &over;
    // With a fade-in speed of 0.5, alpha rises by half per update while hovered.
    s.button.mOverAlphaFadeInSpeed = 0.5;
    s.app.Manager().OnMouseMove(15, 15);
    s.app.Manager().RunUpdate();
    EXPECT_EQ(s.button.mOverAlpha, 0.5);
    // The third update shows that alpha stops at 1.0 and does not pass it.
    s.app.Manager().RunUpdate();
    s.app.Manager().RunUpdate();
    EXPECT_EQ(s.button.mOverAlpha, 1.0);
}

// ---- Scroll bars ----

struct ScrollLog : ScrollListener {
    // Records each position the bar reports; the bar's id is ignored.
    void OnScrolled(int, double position) override { mPositions.push_back(position); }
    std::vector<double> mPositions;
};

// A vertical bar of 20 x 240: arrows of 20, a track of 200.
struct BarScene {
    BarScene()
    {
        app.MapScreen(300, 300);
        // Arrows of 20 at each end leave a track from y = 20 to y = 220. This is where the thumb
        // offsets and mouse positions below come from.
        bar.PlaceBar(0, 0, 20, 240);
        app.Manager().AddWidget(&bar);
    }
    ~BarScene() { app.Manager().RemoveWidget(&bar); }

    TestApp app;
    ScrollLog listener;
    // Id 3. The listener is declared first, so it outlives the bar.
    ScrollbarWidget bar{3, &listener};
};

// The inputs are maximum, page size and value. The expected results are the thumb's size and its
// offset from the bar's top, in pixels, and whether the bar and both arrows are disabled.
struct BarCase {
    double mMax, mPage, mValue;
    int mThumbSize, mThumbOffset;
    bool mDisabled;
};

TEST(ScrollbarWidget, ThumbSizeAndPosition)
{
    // Worked case: thumb = 200 * 20 / 100 = 40, leaving 160 pixels of travel for 80 units (100 -
    // 20). Value 80 gives offset 20 + 160 = 180 and value 40 gives 20 + 80 = 100. A page of at
    // least the maximum disables the bar and its arrows.
    const BarCase cases[] = {
        {100, 20, 0, 40, 20, false},
        {100, 20, 80, 40, 180, false},
        {100, 20, 40, 40, 100, false},
        // 200 / 1000 x 30 = 6 pixels, raised to the minimum.
        {1000, 30, 0, 8, 20, false},
        {50, 100, 0, 0, 20, true},
        // A new bar and a full one: no thumb to move, nothing divided.
        {0, 0, 0, 0, 20, true},
        {50, 50, 0, 200, 20, true},
    };
    for (const BarCase& c : cases) {
        // Labels any failure with the case's inputs, since all cases share one test.
        SCOPED_TRACE(::testing::Message() << c.mMax << " " << c.mPage << " " << c.mValue);
        // A fresh scene per case, so no value or listener state carries over.
        BarScene s;
        s.bar.SetMaximum(c.mMax);
        s.bar.SetPageSize(c.mPage);
        s.bar.SetValue(c.mValue);
        EXPECT_EQ(s.bar.GetThumbSize(), c.mThumbSize);
        EXPECT_EQ(s.bar.GetThumbOffset(), c.mThumbOffset);
        EXPECT_EQ(s.bar.mDisabled, c.mDisabled);
        EXPECT_EQ(s.bar.mUpButton->mDisabled, c.mDisabled);
        EXPECT_EQ(s.bar.mDownButton->mDisabled, c.mDisabled);
    }
}

TEST(ScrollbarWidget, ValueIsClampedAndTheEndIsWithinOneUnit)
{
    BarScene s;
    s.bar.SetMaximum(100);
    s.bar.SetPageSize(20);
    // Drops positions reported by the setup calls, so only the SetValue below is checked.
    s.listener.mPositions.clear();
    s.bar.SetValue(95);
    ASSERT_FALSE(s.listener.mPositions.empty());
    // 95 is past the last start, 100 - 20 = 80, so the value is clamped and 80 is what gets
    // reported.
    EXPECT_EQ(s.listener.mPositions.back(), 80.0);
    s.bar.SetValue(78);
    // 78 is two units short of 80 and does not count as the end.
    EXPECT_FALSE(s.bar.IsAtEnd());
    s.bar.SetValue(79);
    // 79 is within one unit of 80 and counts as the end.
    EXPECT_TRUE(s.bar.IsAtEnd());
}

TEST(ScrollbarWidget, HideWhenFullHidesTheBarAndItsArrowsWhileEverythingFits)
{
    BarScene s;
    s.bar.SetHideWhenFull(true);
    s.bar.SetMaximum(50);
    s.bar.SetPageSize(100);
    EXPECT_FALSE(s.bar.mVisible);
    EXPECT_FALSE(s.bar.mUpButton->mVisible);
    // Once the maximum exceeds the page again, the bar and its arrows show again.
    s.bar.SetMaximum(500);
    EXPECT_TRUE(s.bar.mVisible);
    EXPECT_TRUE(s.bar.mDownButton->mVisible);
}

TEST(ScrollbarWidget, NewBarDrawsTheTrackOnly)
{
    BarScene s;
    // A plain track, no thumb, on a bar whose sizes would divide 0 by 0.
    EXPECT_EQ(DrawnPixel(s.bar, 10, 120), 0xFFE8E8E8u);
    // Even with no thumb, the offset sits at the track's start, just below the 20-pixel arrow.
    EXPECT_EQ(s.bar.GetThumbOffset(), 20);
}

TEST(ScrollbarWidget, FullThumbCannotBeDragged)
{
    BarScene s;
    // 44 - 2 * 20 leaves a track of 4. The thumb, 4 * 20 / 100 = 0.8 pixels, is raised to 8 and so
    // has no travel.
    s.bar.PlaceBar(0, 0, 20, 44); // a track of 4: the thumb raised to 8 overfills it
    s.bar.SetMaximum(100);
    s.bar.SetPageSize(20);
    s.listener.mPositions.clear();
    // Setting any offset on a thumb with no travel reports nothing and leaves the value at 0.
    s.bar.SetThumbOffset(22);
    EXPECT_TRUE(s.listener.mPositions.empty());
    EXPECT_EQ(s.bar.mValue, 0.0);
}

TEST(ScrollbarWidget, ThumbDragFollowsTheMouse)
{
    BarScene s;
    s.bar.SetMaximum(100);
    s.bar.SetPageSize(20);
    // The thumb is 40 pixels at offset 20, as in the first case above.
    s.app.Manager().OnMouseDown(10, 30, 1); // on the thumb (20..60)
    s.app.Manager().OnMouseMove(10, 70);
    // 40 pixels of 160 of travel: a quarter of the 80 units.
    EXPECT_EQ(s.bar.mValue, 20.0);
    s.app.Manager().OnMouseUp(10, 70, 1);
    // The release ends the thumb drag.
    EXPECT_FALSE(s.bar.mPressedOnThumb);
}

TEST(ScrollbarWidget, TrackPressPagesAtOnceThenAfter25UpdatesThenEvery5)
{
    BarScene s;
    s.bar.SetMaximum(100);
    // A page of 10 gives a thumb of 200 * 10 / 100 = 20 pixels, from 20 to 40, so y = 215 is far
    // below it.
    s.bar.SetPageSize(10);
    s.app.Manager().OnMouseDown(10, 215, 1); // near the track's end, below the thumb
    std::vector<int> pagedAt;
    double last = s.bar.mValue;
    // The press itself pages once: 0 + 10.
    EXPECT_EQ(last, 10.0);
    for (int update = 1; update <= 70; ++update) {
        s.app.Manager().RunUpdate();
        if (s.bar.mValue != last)
            pagedAt.push_back(update);
        last = s.bar.mValue;
    }
    // At value 90 the thumb (200..220) covers the mouse: the paging ends there.
    EXPECT_EQ(pagedAt, (std::vector<int>{25, 30, 35, 40, 45, 50, 55, 60}));
    EXPECT_EQ(s.bar.mUpdateMode, 0);
    EXPECT_EQ(s.bar.mValue, 90.0);
}

TEST(ScrollbarWidget, HeldArrowStepsAtOnceThenEveryUpdateFromThe25th)
{
    BarScene s;
    s.bar.SetMaximum(1000);
    s.bar.SetPageSize(10);
    // y = 230 lies in the bottom arrow, 220 to 240. The press steps one unit at once.
    s.app.Manager().OnMouseDown(10, 230, 1); // the down arrow
    EXPECT_EQ(s.bar.mValue, 1.0);
    std::vector<int> steppedAt;
    double last = s.bar.mValue;
    for (int update = 1; update <= 27; ++update) {
        s.app.Manager().RunUpdate();
        if (s.bar.mValue != last)
            steppedAt.push_back(update);
        last = s.bar.mValue;
    }
    // After the delay of 24 updates, every update steps once, so 27 updates leave the value at 4.
    EXPECT_EQ(steppedAt, (std::vector<int>{25, 26, 27}));
    // A double click is one press.
    s.app.Manager().OnMouseUp(10, 230, 1);
    s.app.Manager().OnMouseDown(10, 230, 2);
    // The double click steps once, from 4 to 5.
    EXPECT_EQ(s.bar.mValue, 5.0);
    s.app.Manager().OnMouseUp(10, 230, 2);
}

// Counts its destruction under a name, so that a double delete shows as a count of 2 or as a
// destruction the test did not expect.
struct CountedArrow : ScrollbuttonWidget {
    CountedArrow(int id, ButtonListener* listener, std::map<std::string, int>* deaths, std::string name)
        : ScrollbuttonWidget(id, listener), mDeaths(deaths), mName(std::move(name))
    {
    }
    // Counts each destruction under the arrow's name in the shared map.
    ~CountedArrow() override { ++(*mDeaths)[mName]; }
    std::map<std::string, int>* mDeaths;
    std::string mName;
};

struct CountedBar : ScrollbarWidget {
    CountedBar(ScrollListener* listener, std::map<std::string, int>* deaths)
        : ScrollbarWidget(1, listener), mDeaths(deaths)
    {
        // Replaces both arrows. Each is detached before it is deleted, so the bar never holds a
        // deleted child. Its id is read before the delete, and the replacement keeps that id with
        // the bar as its listener and is added back.
        for (ScrollbuttonWidget** arrow : {&mUpButton, &mDownButton}) {
            RemoveWidget(*arrow);
            const int id = (*arrow)->mId;
            delete *arrow;
            *arrow = new CountedArrow(id, this, deaths, id == 0 ? "up" : "down");
            AddWidget(*arrow);
        }
    }
    // Counts the bar itself as "bar".
    ~CountedBar() override { ++(*mDeaths)["bar"]; }
    std::map<std::string, int>* mDeaths;
};

TEST(ScrollbarWidget, RemovingATreeWithDeletionFreesEachWidgetOnce)
{
    std::map<std::string, int> deaths;
    ScrollLog listener;
    WidgetManager manager(nullptr);
    // The panel and the bar are handed to the manager, whose removal of everything must delete
    // them. The test does not delete them itself.
    auto* panel = new Widget;
    panel->AddWidget(new CountedBar(&listener, &deaths));
    manager.AddWidget(panel);
    manager.RemoveAllWidgets(true, true);
    // Each name exactly once. A bar that deleted its arrows while the tree removal deleted them
    // too would show a count of 2.
    EXPECT_EQ(deaths, (std::map<std::string, int>{{"bar", 1}, {"down", 1}, {"up", 1}}));
}

TEST(ScrollbarWidget, BarDeletesOnlyTheArrowsStillAttached)
{
    std::map<std::string, int> deaths;
    ScrollLog listener;
    auto* bar = new CountedBar(&listener, &deaths);
    // Keeps the pointer, because the detached arrow is the test's to delete after the bar is gone.
    ScrollbuttonWidget* up = bar->mUpButton;
    bar->RemoveWidget(up);
    delete bar;
    // A bar that deleted the detached arrow too is the double delete of a removed tree.
    ASSERT_EQ(deaths["up"], 0);
    // Only the arrow still attached to the bar dies with it.
    EXPECT_EQ(deaths["down"], 1);
    delete up;
    EXPECT_EQ(deaths["up"], 1);
}

// ---- Sliders ----

struct SliderLog : SliderListener {
    // Records each reported value; the slider's id is ignored.
    void OnSliderChanged(int, double value) override { mValues.push_back(value); }
    std::vector<double> mValues;
};

struct SliderScene {
    SliderScene()
    {
        app.MapScreen(300, 300);
        // A thumb image 10 wide on a slider 110 wide leaves 100 pixels of travel.
        thumb.Create(10, 10);
        slider.Resize(0, 0, 110, 10);
        app.Manager().AddWidget(&slider);
    }
    // Removes the slider from the manager before the members are destroyed.
    ~SliderScene() { app.Manager().RemoveWidget(&slider); }

    TestApp app;
    SliderLog listener;
    MemoryImage thumb{nullptr};
    // Declared after the listener and the thumb image, so both exist when the slider gets their
    // addresses and outlive it.
    Slider slider{nullptr, &thumb, 4, &listener};
};

TEST(Slider, TrackClickMovesTheValueButReportsOnlyOnRelease)
{
    SliderScene s;
    s.app.Manager().OnMouseDown(55, 5, 1);
    // A track click at the slider's middle moves the value to 0.5 at once, but the report waits
    // for the release.
    EXPECT_EQ(s.slider.mValue, 0.5);
    EXPECT_TRUE(s.listener.mValues.empty());
    s.app.Manager().OnMouseUp(55, 5, 1);
    EXPECT_EQ(s.listener.mValues, (std::vector<double>{0.5}));
}

TEST(Slider, DraggingTheThumbReportsEachChangeAndShowsTheDragCursor)
{
    SliderScene s;
    s.app.Manager().OnMouseMove(5, 5);
    // The hover before the press puts the mouse on the thumb; the press grabs it 5 pixels from its
    // left edge.
    s.app.Manager().OnMouseDown(5, 5, 1); // grabbed 5 pixels inside the thumb
    s.app.Manager().OnMouseMove(55, 5);
    s.app.Manager().OnMouseMove(55, 6);
    s.app.Manager().OnMouseMove(500, 5);
    s.app.Manager().OnMouseUp(500, 5, 1);
    // At x = 55 the thumb's left edge is 55 - 5 = 50 of 100 pixels, giving 0.5. The vertical move
    // changes nothing and is not reported. x = 500 clamps to 1.0, and the release reports 1.0
    // again.
    EXPECT_EQ(s.listener.mValues, (std::vector<double>{0.5, 1.0, 1.0}));
    EXPECT_EQ(s.app.mCursorKinds, (std::vector<int>{2, 2, 0}));
}

TEST(Slider, ThumbAsLongAsTheSliderStaysPut)
{
    SliderScene s;
    // A slider as wide as its thumb leaves no travel, so moves keep the value at 0 and the release
    // reports 0.0.
    s.slider.Resize(0, 0, 10, 10);
    s.app.Manager().OnMouseDown(5, 5, 1);
    s.app.Manager().OnMouseMove(8, 5);
    EXPECT_EQ(s.slider.mValue, 0.0);
    s.app.Manager().OnMouseUp(8, 5, 1);
    EXPECT_EQ(s.listener.mValues, (std::vector<double>{0.0}));
}

} } // namespace
} // namespace Zest::test
