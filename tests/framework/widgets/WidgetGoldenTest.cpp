// The plain-drawn widgets in one picture, drawn by the manager into a 32-bit display image.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/EditWidget.h"
#include "framework/widgets/ListWidget.h"
#include "framework/widgets/ScrollbarWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "../DisplayTestWorld.h"
#include "../FixedWidthFont.h"
#include "../GoldenPng.h"

namespace Zest::test {
namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace Zest::testing;

TEST(WidgetGolden, PlainWidgetsMatchTheReviewedPicture)
{
    constexpr int kWidth = 200;
    constexpr int kHeight = 150;
    // The world has 32-bit XRGB pixels. The screen starts filled with one colour, so any pixel no
    // widget covers keeps it.
    DisplayTestWorld world(kLayoutXrgb8888.mFormat);
    auto screen = world.MakeFilledImage(0xFF336699u, kWidth, kHeight);
    ASSERT_TRUE(screen->EnsureSurface());
    WidgetManager& manager = *world.app.mWidgetManager;
    // An identity mapping, so widget coordinates are image pixels.
    manager.SetCoordinateMapping(Rect(0, 0, kWidth, kHeight), Rect(0, 0, kWidth, kHeight));
    // The manager draws into this image, so the words read afterwards hold the picture.
    manager.mImage = screen.get();
    // Text is left out: the font double draws nothing, so the picture holds no installed font.
    FixedWidthFont font;
    ButtonListener buttons;
    ScrollListener scrolls;
    EditListener edits;
    ListListener lists;

    ButtonWidget raised(1, &buttons);
    raised.Resize(10, 8, 50, 18);
    ButtonWidget pressed(2, &buttons);
    pressed.Resize(66, 8, 50, 18);
    pressed.mIsDown = true;
    // Down and over together, so the button is drawn in its pressed look.
    pressed.mIsOver = true;

    ScrollbarWidget across(3, &scrolls);
    across.SetHorizontal(true);
    across.PlaceBar(10, 30, 106, 14);
    across.SetMaximum(50);
    across.SetPageSize(10);
    across.SetValue(10);
    ScrollbarWidget down(4, &scrolls);
    down.PlaceBar(182, 8, 14, 136);
    down.SetMaximum(100);
    down.SetPageSize(25);
    down.SetValue(30);

    EditWidget edit(5, &edits);
    edit.SetFont(&font);
    edit.Resize(10, 50, 106, 18);
    edit.SetText(u"abcdefgh");
    edit.mCursorPos = 6;
    // Cursor and hilite are set apart, so the drawn edit includes the range between them.
    edit.mHilitePos = 2;

    ListWidget list(6, &font, &lists);
    list.Resize(10, 74, 70, 70);
    for (const char16_t* line : {u"one", u"two", u"three"})
        list.AddLine(line, false);
    list.SelectLine(1);

    // No parent, no buttons and empty strings, so only the panel itself is drawn.
    Dialog panel(nullptr, nullptr, 7, false, u"", u"", u"", Dialog::BUTTONS_NONE);
    panel.SetTitleFont(&font);
    panel.SetBodyFont(&font);
    panel.Resize(86, 74, 92, 70);

    for (Widget* widget : std::vector<Widget*>{&raised, &pressed, &across, &down, &edit, &list, &panel})
        manager.AddWidget(widget);
    // The edit holds focus, so it is drawn in its focused state.
    manager.SetFocus(&edit);
    // Widgets are dirty when added, so this first draw has work to do and returns true.
    ASSERT_TRUE(manager.DrawDirtyWidgets());
    // The widgets are removed before the locals that they are go out of scope.
    manager.RemoveAllWidgets();

    const std::vector<std::uint32_t> words = SurfaceWords(*screen);
    std::vector<std::uint32_t> picture;
    for (std::uint32_t raw : words)
        picture.push_back(raw | 0xFF000000u);
    EXPECT_TRUE(MatchesGolden(std::filesystem::path(SEEKSCAPE_GOLDEN_DIR) / "widgets_plain.txt", words,
                              picture, kWidth, kHeight, "widgets_plain.png"));
}

} } // namespace
} // namespace Zest::test
