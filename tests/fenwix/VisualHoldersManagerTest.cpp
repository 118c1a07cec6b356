/*
 * Tests the layout editor's manager. On its own, it puts a full-screen tree widget on the widget
 * manager when shown and takes it off when hidden. Over a screen system, it picks the holder under
 * a point, drags that holder with the left button, and frames the hovered and the dragged holder.
 * It also lets go of holders that are destroyed or whose drag ends by hiding. Editing counts as on
 * only while a manager is both set as the active one and shown. Each fixture clears the active
 * manager in its teardown, so no later test reaches a manager already destroyed.
 */
#include "fenwix/VisualHoldersManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "PointPrinters.h"
#include "ScreenWorld.h"
#include "fenwix/PropertyHolders.h"
#include "fenwix/gui/BasicScreen.h"
#include "fenwix/gui/Control.h"
#include "fenwix/gui/ControlHolders.h"
#include "fenwix/gui/Skin.h"
#include "framework/app/ZestAppBase.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using velko::fenwix::FenwixVisualHoldersManager;

// A headless application with its widget manager; the skin's screen size put back afterwards.
class VisualHoldersManagerTest : public ::testing::Test {
protected:
    // The tests change the global screen size, so it is saved here and put back in TearDown.
    void SetUp() override { m_saved_size = velko::fenwix::screen_size(); }
    void TearDown() override
    {
        velko::fenwix::set_screen_size(m_saved_size.width, m_saved_size.height);
        velko::fenwix::set_visual_holders_manager(nullptr);
    }

    // The widget manager belongs to the headless application, so every test in this fixture shares
    // the one built with it.
    Zest::WidgetManager& widgets() { return *m_app.mWidgetManager; }

    Zest::ZestAppBase m_app;
    velko::math::Dimensions2<std::int32_t> m_saved_size;
};

// A widget's rectangle as one value, so a single EXPECT_EQ compares position and size together
// through the defaulted ==.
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
    // Set before show, which takes the tree widget's size from the screen size.
    velko::fenwix::set_screen_size(1024, 768);
    FenwixVisualHoldersManager manager;
    manager.show();
    EXPECT_TRUE(manager.is_shown());
    EXPECT_TRUE(widgets().HasWidget(manager.tree_widget()));
    // The tree widget spans the whole screen from the origin.
    EXPECT_EQ(placed(*manager.tree_widget()), (Placed{0, 0, 1024, 768}));

    // Editing means an active manager that is shown.
    EXPECT_FALSE(velko::fenwix::is_visual_editing());
    // Shown alone is not enough: editing turns on only once this manager is also the active one.
    velko::fenwix::set_visual_holders_manager(&manager);
    EXPECT_TRUE(velko::fenwix::is_visual_editing());

    manager.hide();
    EXPECT_FALSE(manager.is_shown());
    EXPECT_FALSE(widgets().HasWidget(manager.tree_widget()));
    EXPECT_FALSE(velko::fenwix::is_visual_editing());
}

TEST_F(VisualHoldersManagerTest, BeforeTheSkinSetsAScreenTheApplicationsSizeIsCovered)
{
    // A zero screen size makes the manager fall back to the application's own width and height,
    // 800 x 600 here.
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
    // Taken off before it is deleted, so the widget manager keeps no pointer to the freed widget.
    widgets().RemoveWidget(widget);
    delete widget;
}

// ---- The editor at work: picking, dragging, framing -------------------------------------------

using velko::fenwix::Control;
using velko::fenwix::PropertyControlHolder;
using velko::fenwix::RectanglePropertyHolder;
using Point = velko::math::Point2<int>;

// A 200 x 100 screen on top of the screen system with the editor active and shown over it; the
// rectangles are made after the editor is active, so they register with it.
class LayoutEditorTest : public test_support::ScreenWorld {
protected:
    // The order matters: the skin comes before the screens, which read their dimensions from it.
    // The lower screen is pushed and calculated before the editor is made, set active and shown.
    void SetUp() override
    {
        ScreenWorld::SetUp();
        UseSkin("<menu><start dimensions=\"200;100\"/><dialog dimensions=\"50;20\"/></menu>");
        lower = std::make_unique<velko::fenwix::BasicScreen>(m_system.get(), "menu/start");
        dialog = std::make_unique<velko::fenwix::BasicScreen>(m_system.get(), "menu/dialog");
        m_system->push_screen(lower.get());
        m_system->calculate();
        editor = std::make_unique<FenwixVisualHoldersManager>();
        velko::fenwix::set_visual_holders_manager(editor.get());
        editor->show();
    }
    // Undoes SetUp in reverse order: the editor is hidden and deactivated before it is destroyed,
    // and the screens go before the screen system.
    void TearDown() override
    {
        editor->hide();
        velko::fenwix::set_visual_holders_manager(nullptr);
        editor.reset();
        dialog.reset();
        lower.reset();
        ScreenWorld::TearDown();
    }

    // A free rectangle stored at (x, y) with that size.
    std::unique_ptr<RectanglePropertyHolder> rectangle(const std::string& group, int x, int y, int width,
                                                       int height)
    {
        auto holder = std::make_unique<RectanglePropertyHolder>(group, false);
        holder->set_position({x, y});
        holder->set_dimensions({width, height});
        return holder;
    }

    Zest::WidgetManager& widgets() { return *m_app->mWidgetManager; }
    // The editor's implementation, through which the tests query holder_at, hovered and dragged.
    FenwixVisualHoldersManager::Impl& widget() { return *editor->widget(); }

    // The mouse as the framework hands it over: click code 1 the left button, -1 the right one.
    void move(int x, int y) { widgets().OnMouseMove(x, y); }
    void press(int x, int y, int code) { widgets().OnMouseDown(x, y, code); }
    void release(int x, int y, int code) { widgets().OnMouseUp(x, y, code); }

    // Everything on the widget manager drawn over opaque black.
    std::unique_ptr<Zest::MemoryImage> draw_over_black()
    {
        // An opaque black background gives the translucent fill a known colour to blend into.
        auto image = Blank(screen_width, screen_height);
        for (int i = 0; i < screen_width * screen_height; ++i)
            image->GetBits()[i] = 0xFF000000u;
        // The widget manager draws into the image only for this call. It is reset to null
        // afterwards because the caller owns the image and frees it later.
        widgets().mImage = image.get();
        widgets().MarkAllDirty();
        widgets().DrawDirtyWidgets();
        widgets().mImage = nullptr;
        return image;
    }

    std::unique_ptr<velko::fenwix::BasicScreen> lower;
    std::unique_ptr<velko::fenwix::BasicScreen> dialog;
    std::unique_ptr<FenwixVisualHoldersManager> editor;
};

TEST_F(LayoutEditorTest, PicksTheLastRegisteredRectangleUnderThePoint)
{
    auto wide = rectangle("editor/wide", 10, 10, 100, 50);
    auto small = rectangle("editor/small", 40, 20, 20, 10);
    struct Case {
        int x, y;
        RectanglePropertyHolder* expected;
    };
    // Holders cover half-open spans. Small covers columns 40..59 and rows 20..29, and wide covers
    // 10..109 and 10..59, so (60, 29) and (59, 30) fall to wide, and (110, 30) and (9, 10) to
    // nothing.
    const Case cases[] = {
        {45, 25, small.get()},  // both hold it: the later one
        {40, 20, small.get()},  // top-left corner inside
        {59, 29, small.get()},  // last column and row inside
        {60, 29, wide.get()},   // one past: only the wide one
        {59, 30, wide.get()},
        {10, 10, wide.get()},
        {109, 59, wide.get()},
        {110, 30, nullptr},
        {30, 60, nullptr},
        {9, 10, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(widget().holder_at(c.x, c.y), c.expected) << c.x << ", " << c.y;

    // Registering the wide one again puts it on top.
    editor->add_holder(wide.get());
    // Registered again, the wide one now comes after the small one, so the shared point (45, 25)
    // picks it.
    EXPECT_EQ(widget().holder_at(45, 25), wide.get());
}

TEST_F(LayoutEditorTest, AHiddenControlOrOneOffTheTopScreenIsPassedOver)
{
    auto free_rect = rectangle("editor/free", 0, 0, 200, 100);
    Control button(lower->control(), "");
    PropertyControlHolder holder(&button, "editor/button", false);
    holder.set_position({30, 40});
    holder.set_dimensions({20, 10});
    // The button's absolute position equals its holder's position, so the lower screen sits at the
    // origin.
    ASSERT_EQ(button.absolute_position(), (Point{30, 40}));
    EXPECT_EQ(widget().holder_at(35, 45), &holder);

    button.hide();
    // The hidden button is skipped, and the full-screen free rectangle underneath is picked
    // instead.
    EXPECT_EQ(widget().holder_at(35, 45), free_rect.get());
    button.set_visible(true);

    m_system->push_modal_screen(dialog.get());
    m_system->calculate();
    // With the modal dialog on top, the lower screen's button no longer counts, but the free
    // rectangle, which belongs to no screen, still does.
    EXPECT_EQ(widget().holder_at(35, 45), free_rect.get());
}

TEST_F(LayoutEditorTest, ADragMovesTheHolderAndItsControlByTheMouseMovement)
{
    Control button(lower->control(), "");
    PropertyControlHolder holder(&button, "editor/button", false);
    holder.set_position({30, 40});
    holder.set_dimensions({20, 10});

    // Grabbed off its top-left corner, moved in two steps, then one step after the release.
    move(47, 48);
    EXPECT_EQ(widget().hovered(), &holder);
    press(47, 48, 1);
    EXPECT_EQ(widget().dragged(), &holder);
    // The holder follows the mouse's movement from the press, not the grab offset. From (47, 48)
    // to (50, 45) is (+3, -3), giving (33, 37). From there to (60, 43) is (+10, -2), giving (43,
    // 35).
    move(50, 45);
    move(60, 43);
    EXPECT_EQ(holder.position(), (Point{43, 35}));
    EXPECT_EQ(button.position(), (Point{43, 35}));
    release(60, 43, 1);
    EXPECT_EQ(widget().dragged(), nullptr);
    move(70, 70);
    EXPECT_EQ(button.position(), (Point{43, 35}));
    // The dragged position also reaches the user properties, written as "43; 35".
    EXPECT_EQ(m_user_properties.find_group("editor/button")->find("position")->value(), "43; 35");

    // Pressed where nothing is, a drag moves nothing.
    press(150, 90, 1);
    // (150, 90) lies outside the button's span of 43..62 by 35..44, so nothing is picked and the
    // move that follows shifts nothing.
    move(100, 50);
    release(100, 50, 1);
    EXPECT_EQ(button.position(), (Point{43, 35}));
}

TEST_F(LayoutEditorTest, TheRightButtonNeitherPicksNorDrops)
{
    auto box = rectangle("editor/box", 10, 10, 30, 30);
    press(20, 20, -1);
    EXPECT_EQ(widget().dragged(), nullptr);
    move(25, 25);
    release(25, 25, -1);
    EXPECT_EQ(box->position(), (Point{10, 10}));

    press(20, 20, 1);
    // A right press and release in the middle of a left drag neither drops the box nor picks
    // anything else. The next move still shifts the box by (+2, +3) to (12, 13).
    press(20, 20, -1);
    release(20, 20, -1);
    EXPECT_EQ(widget().dragged(), box.get());
    move(22, 23);
    EXPECT_EQ(box->position(), (Point{12, 13}));
    release(22, 23, 1);
    EXPECT_EQ(widget().dragged(), nullptr);
}

// Counts the presses that reach it.
class PressedControl : public Control {
public:
    using Control::Control;
    // Counts every left press that reaches the control, proving whether the editor swallowed it.
    void left_down(int, int) override { ++presses; }
    int presses = 0;
};

TEST_F(LayoutEditorTest, WhileShownTheEditorTakesTheClicksOfTheControlsBelow)
{
    PressedControl button(lower->control(), "");
    PropertyControlHolder holder(&button, "editor/button", false);
    holder.set_position({30, 40});
    press(35, 45, 1);
    release(35, 45, 1);
    // While the editor is shown, it takes the press for itself and only marks the holder as
    // hovered.
    EXPECT_EQ(button.presses, 0);
    EXPECT_EQ(widget().hovered(), &holder);

    editor->hide();
    press(35, 45, 1);
    release(35, 45, 1);
    EXPECT_EQ(button.presses, 1);
    // Shown again so that TearDown finds the editor as SetUp left it.
    editor->show();
}

TEST_F(LayoutEditorTest, FramesTheHoveredHolderAndMoreFaintlyTheDraggedOne)
{
    using test_support::Shows;
    auto box = rectangle("editor/box", 20, 10, 30, 20);
    auto image = draw_over_black();
    // The mouse has not moved yet, so nothing is hovered and the box's corner stays black.
    EXPECT_TRUE(Shows(Pixel(*image, 20, 10), 0xFF000000u)) << "nothing hovered, nothing drawn";

    // The outline covers the rectangle's border, the fill its inside; beyond it the game shows.
    struct Spot {
        int x, y;
        bool outline;
    };
    // The box covers columns 20..49 and rows 10..29. The four corners and a top-edge pixel lie on
    // the outline, and the pixels one step inside lie in the fill. The points checked after them
    // are one past each edge: (50, 20), (35, 30), (19, 20) and (35, 9).
    const Spot spots[] = {{20, 10, true}, {49, 10, true}, {20, 29, true}, {49, 29, true}, {35, 10, true},
                          {21, 11, false}, {48, 28, false}, {35, 20, false}};
    const auto check = [&](std::uint32_t fill, const char* what) {
        auto drawn = draw_over_black();
        for (const Spot& s : spots)
            EXPECT_TRUE(Shows(Pixel(*drawn, s.x, s.y), s.outline ? test_support::red : fill))
                << what << " at " << s.x << ", " << s.y;
        for (const Point p : {Point{50, 20}, Point{35, 30}, Point{19, 20}, Point{35, 9}})
            EXPECT_TRUE(Shows(Pixel(*drawn, p.x, p.y), 0xFF000000u)) << what << " at " << p.x << ", " << p.y;
    };
    // White at alpha 75 over black, then at alpha 25.
    move(30, 15);
    // White at alpha 75 over black gives 255 * 75 / 255 = 75 = 0x4B per channel. Alpha 25 gives 25
    // = 0x19.
    check(0xFF4B4B4Bu, "hovered");
    press(30, 15, 1);
    check(0xFF191919u, "dragged");
    release(30, 15, 1);
    check(0xFF4B4B4Bu, "hovered again");

    // The drawing leaves the graphics' colour as it found it.
    Zest::MemoryImage target;
    target.Create(screen_width, screen_height);
    Zest::Graphics g(&target);
    // An unusual colour is set beforehand so that any change Draw leaves behind would show.
    g.SetColor(Zest::Color(1, 2, 3, 4));
    widget().Draw(&g);
    EXPECT_EQ(g.GetColor(), Zest::Color(1, 2, 3, 4));
}

TEST_F(LayoutEditorTest, AHolderGoneWhileHoveredOrDraggedIsLetGo)
{
    auto box = rectangle("editor/box", 20, 10, 30, 20);
    move(30, 15);
    press(30, 15, 1);
    ASSERT_EQ(widget().dragged(), box.get());
    // Destroying the holder clears both the drag and the hover. The move and release that follow
    // then have nothing to act on, and no frame is drawn.
    box.reset();
    EXPECT_EQ(widget().dragged(), nullptr);
    EXPECT_EQ(widget().hovered(), nullptr);
    move(40, 20);  // a drag step with nothing to move
    release(40, 20, 1);
    auto image = draw_over_black();
    EXPECT_TRUE(test_support::Shows(Pixel(*image, 20, 10), 0xFF000000u));
}

TEST_F(LayoutEditorTest, HidingEndsAHeldDrag)
{
    auto box = rectangle("editor/box", 20, 10, 30, 20);
    press(30, 15, 1);
    ASSERT_EQ(widget().dragged(), box.get());
    // Hiding ends the drag and clears the hover, even though the button is still held.
    editor->hide();
    EXPECT_EQ(widget().dragged(), nullptr);
    EXPECT_EQ(widget().hovered(), nullptr);
    release(30, 15, 1);
    editor->show();
    // The release came while the editor was hidden, so after showing again this move drags nothing
    // and the box stays at (20, 10).
    move(35, 20);
    EXPECT_EQ(box->position(), (Point{20, 10}));
}

} } // namespace
