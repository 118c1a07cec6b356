#include "fenwix/VisualHoldersManager.h"

#include <gtest/gtest.h>

#include "fenwix/gui/Skin.h"
#include "framework/app/ZestAppBase.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"

namespace {

using velko::fenwix::FenwixVisualHoldersManager;

// A headless application with its widget manager; the skin's screen size put back afterwards.
class VisualHoldersManagerTest : public ::testing::Test {
protected:
    void SetUp() override { m_saved_size = velko::fenwix::screen_size(); }
    void TearDown() override
    {
        velko::fenwix::set_screen_size(m_saved_size.width, m_saved_size.height);
        velko::fenwix::set_visual_holders_manager(nullptr);
    }

    Zest::WidgetManager& widgets() { return *m_app.mWidgetManager; }

    Zest::ZestAppBase m_app;
    velko::math::Dimensions2<std::int32_t> m_saved_size;
};

struct Placed {
    int x, y, width, height;
    friend bool operator==(const Placed&, const Placed&) = default;
};

Placed placed(const Zest::Widget& widget)
{
    return {widget.mX, widget.mY, widget.mWidth, widget.mHeight};
}

TEST_F(VisualHoldersManagerTest, ShowingCoversTheScreenOnTheWidgetManagerAndHidingTakesItOff)
{
    velko::fenwix::set_screen_size(1024, 768);
    FenwixVisualHoldersManager manager;
    manager.show();
    EXPECT_TRUE(manager.is_shown());
    EXPECT_TRUE(widgets().HasWidget(manager.tree_widget()));
    EXPECT_EQ(placed(*manager.tree_widget()), (Placed{0, 0, 1024, 768}));

    // Editing means an active manager that is shown.
    EXPECT_FALSE(velko::fenwix::is_visual_editing());
    velko::fenwix::set_visual_holders_manager(&manager);
    EXPECT_TRUE(velko::fenwix::is_visual_editing());

    manager.hide();
    EXPECT_FALSE(manager.is_shown());
    EXPECT_FALSE(widgets().HasWidget(manager.tree_widget()));
    EXPECT_FALSE(velko::fenwix::is_visual_editing());
}

TEST_F(VisualHoldersManagerTest, BeforeTheSkinSetsAScreenTheApplicationsSizeIsCovered)
{
    velko::fenwix::set_screen_size(0, 0);
    m_app.mWidth = 800;
    m_app.mHeight = 600;
    FenwixVisualHoldersManager manager;
    manager.show();
    EXPECT_EQ(placed(*manager.tree_widget()), (Placed{0, 0, 800, 600}));
    manager.hide();
}

TEST_F(VisualHoldersManagerTest, AWidgetStillOnScreenOutlivesItsManager)
{
    Zest::Widget* widget = nullptr;
    {
        FenwixVisualHoldersManager manager;
        manager.show();
        widget = manager.tree_widget();
    }
    // Left with the widget manager, whole: its owner takes it off and deletes it.
    ASSERT_TRUE(widgets().HasWidget(widget));
    widgets().RemoveWidget(widget);
    delete widget;
}

} // namespace
