// The main menu painter's two operations its controls call: the select press raising its button
// flag, and clear emptying both layers of whatever was painted.
#include "shell/Painter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "framework/display/MemoryImage.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = velko::game::gui;

bool AllClear(const Zest::MemoryImage& image)
{
    auto& pixels = const_cast<Zest::MemoryImage&>(image);
    return std::all_of(pixels.GetBits(), pixels.GetBits() + pixels.PixelCount(), [](std::uint32_t p) { return p == 0; });
}

TEST(Painter, ASelectPressRaisesTheButtonFlag)
{
    gui::Painter painter;
    EXPECT_FALSE(painter.lbutton_pushed());
    EXPECT_EQ(painter.paint_pred(), nullptr);
    EXPECT_EQ(painter.paint_curr(), nullptr);
    painter.on_select_press();
    EXPECT_TRUE(painter.lbutton_pushed());
    painter.on_select_press();
    EXPECT_TRUE(painter.lbutton_pushed());
}

TEST(Painter, ClearEmptiesBothLayersAndNothingElse)
{
    gui::Painter painter;
    // Before the layers exist there is nothing to clear.
    EXPECT_NO_THROW(painter.clear());
    painter.create_layers(30, 20);
    ASSERT_NE(painter.paint_pred(), nullptr);
    ASSERT_NE(painter.paint_curr(), nullptr);
    EXPECT_NE(painter.paint_pred(), painter.paint_curr());
    EXPECT_TRUE(AllClear(*painter.paint_pred()));
    std::fill_n(painter.paint_pred()->GetBits(), 600, 0xFF102030u);
    std::fill_n(painter.paint_curr()->GetBits(), 300, 0x80405060u);
    painter.on_select_press();
    painter.clear();
    EXPECT_TRUE(AllClear(*painter.paint_pred()));
    EXPECT_TRUE(AllClear(*painter.paint_curr()));
    EXPECT_EQ(painter.paint_pred()->GetWidth(), 30);
    EXPECT_EQ(painter.paint_curr()->GetHeight(), 20);
    EXPECT_TRUE(painter.lbutton_pushed());
}

} } // namespace
