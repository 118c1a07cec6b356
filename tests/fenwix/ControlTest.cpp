// Controls: moving and sizing with their overrides, the tree of controls on the widget tree,
// hit-testing with an input mask, the framework's mouse callbacks through the bridge, drawing into
// any context, the skin and the properties of a named control, and the holders tied to controls.
#include "GuiWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ScreenWorld.h"
#include "base/PropertyManager.h"
#include "fenwix/gui/Control.h"
#include "fenwix/gui/ControlHolders.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/WidgetManager.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
using fenwix::Control;
using Point = velko::math::Point2<int>;
using Size = velko::math::Dimensions2<int>;
using test_support::GuiWorld;
using Log = std::vector<std::string>;

// Formats a point as "(x,y)" for log entries and failure messages; sizes reuse it with width as x
// and height as y.
std::string text(const Point& p)
{
    return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
}

// Snaps moves to a grid of 10 and records every geometry callback.
class SnappingControl : public Control {
public:
    // Logs the requested position before snapping it in place. Integer division truncates, so
    // (17,25) becomes (10,20) and (3,4) becomes (0,0).
    void on_move(Point& position) override
    {
        log.push_back("move" + text(position));
        position = {position.x / 10 * 10, position.y / 10 * 10};
    }
    // Logs after the move is applied, so the entry shows the snapped position rather than the
    // requested one.
    void on_moved() override { log.push_back("moved" + text(position())); }
    // The size arrives here already clamped: the sizing test passes (-5,20) and this logs
    // "resize(0,20)".
    void on_resize(Size& size) override { log.push_back("resize" + text({size.width, size.height})); }
    void on_resized() override { log.push_back("resized"); }
    // Runs on the parent when a child joins; the tree test shows the old and the new parent each
    // log it once.
    void on_child_added() override { log.push_back("child"); }

    // Every callback appends here in call order, and the tests compare the whole sequence.
    Log log;
};

// Setting (0,0), the starting position, calls nothing at all. (3,4) reaches on_move but snaps back
// to (0,0), so no on_moved follows. Only (17,25) ends as a real move.
TEST(ControlGeometryTest, MovesGoThroughOnMoveWhichMaySnapOrCancelThem)
{
    SnappingControl control;
    control.set_position({0, 0});  // where it is: nothing is called
    control.set_position({3, 4});  // snapped back to where it is: no move
    control.set_position({17, 25});
    EXPECT_EQ(control.position(), (Point{10, 20}));
    EXPECT_EQ(control.log, (Log{"move(3,4)", "move(17,25)", "moved(10,20)"}));
}

// The first call sets (0,10) and the log is then cleared, so only the later calls are checked.
// (-5,10) clamps to that same size and calls nothing.
TEST(ControlGeometryTest, SizesAreHeldAtZeroAndAnEqualSizeCallsNothing)
{
    SnappingControl control;
    control.set_dimensions({0, 10});
    control.log.clear();
    control.set_dimensions({-5, 10});  // (0, 10): no change
    EXPECT_TRUE(control.log.empty());
    control.set_dimensions({-5, 20});
    EXPECT_EQ(control.dimensions(), (Size{0, 20}));
    EXPECT_EQ(control.log, (Log{"resize(0,20)", "resized"}));
    // The bridge widget's width follows the clamped value, not the requested -5.
    EXPECT_EQ(control.widget()->mWidth, 0);
}

// A control built with a parent joins it at once. add_child on another parent takes the child out
// of the first parent's widget list.
TEST(ControlTreeTest, AChildAddedToASecondParentLeavesTheFirst)
{
    SnappingControl first;
    SnappingControl second;
    Control child(&first, "");
    EXPECT_EQ(child.parent(), &first);
    EXPECT_TRUE(first.widget()->HasWidget(child.widget()));

    second.add_child(&child);
    EXPECT_EQ(child.parent(), &second);
    EXPECT_FALSE(first.widget()->HasWidget(child.widget()));
    EXPECT_TRUE(second.widget()->HasWidget(child.widget()));
    EXPECT_EQ(first.log, (Log{"child"}));
    EXPECT_EQ(second.log, (Log{"child"}));

    // detach hands back the child's own bridge widget, clears both the control and widget parent
    // links, and leaves the second parent with no widgets.
    EXPECT_EQ(child.detach(), child.widget());
    EXPECT_EQ(child.parent(), nullptr);
    EXPECT_EQ(child.widget()->mParent, nullptr);
    EXPECT_TRUE(second.widget()->mWidgets.empty());
}

// Destroying the parent must clear each child's control link, widget parent and widget manager,
// and take its own widget off the manager.
TEST(ControlTreeTest, AParentDyingBeforeItsChildrenLetsThemGo)
{
    GuiWorld world;
    auto parent = std::make_unique<Control>();
    auto child = std::make_unique<Control>(parent.get(), "");
    Control grandchild(child.get(), "");
    // Hung on the bridge by hand, without add_child: let go all the same.
    Control loose;
    // loose is attached only at widget level, so the control tree does not list it; the parent's
    // teardown still clears its widget parent.
    parent->widget()->AddWidget(loose.widget());
    // Puts the parent on the world's manager, so the test can check that the parent's widget
    // leaves the manager list when the parent dies.
    world.put(*parent);

    parent.reset();
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_EQ(child->widget()->mParent, nullptr);
    EXPECT_EQ(child->widget()->mWidgetManager, nullptr);
    EXPECT_TRUE(world.manager().mWidgets.empty());
    EXPECT_EQ(loose.widget()->mParent, nullptr);
    // The orphan keeps its own subtree and still dies cleanly (under the address sanitizer: no use
    // of the freed parent).
    EXPECT_EQ(grandchild.parent(), child.get());
    // Destroying the child clears the grandchild's parent in the same way the parent's death
    // cleared the child's.
    child.reset();
    EXPECT_EQ(grandchild.parent(), nullptr);
}

// Neither a root nor its child counts as on the top screen until it is put on a screen.
TEST(ControlTreeTest, OffAnyScreenRootAControlIsNotOnTheTopScreen)
{
    Control parent;
    Control child(&parent, "");
    EXPECT_FALSE(child.is_on_top_screen());
    EXPECT_FALSE(parent.is_on_top_screen());
}

// from_widget maps a bridge widget back to its control. It returns null for a plain widget and for
// a null pointer.
TEST(ControlTreeTest, OnlyBridgesAnswerForTheirControls)
{
    Control control;
    Zest::Widget plain;
    EXPECT_EQ(Control::from_widget(control.widget()), &control);
    EXPECT_EQ(Control::from_widget(&plain), nullptr);
    EXPECT_EQ(Control::from_widget(nullptr), nullptr);
}

// ---- Hit-testing ----

TEST(ControlContainsTest, TheRectangleIsHalfOpenInAbsoluteCoordinates)
{
    // The parent at (5,5) plus the child's offset (5,15) gives the absolute position (10,20). With
    // size 4x3 the inside is x in [10,14) and y in [20,23), so (13,22) is inside while (14,20) and
    // (10,23) fall just outside.
    Control parent;
    parent.set_position({5, 5});
    Control control(&parent, "");
    control.set_position({5, 15});
    control.set_dimensions({4, 3});
    ASSERT_EQ(control.absolute_position(), (Point{10, 20}));
    const struct {
        Point point;
        bool inside;
    } cases[] = {
        {{10, 20}, true}, {{13, 22}, true}, {{14, 20}, false}, {{10, 23}, false}, {{9, 20}, false}, {{10, 19}, false},
    };
    // Each failing case prints its point.
    for (const auto& c : cases)
        EXPECT_EQ(control.contains(c.point), c.inside) << text(c.point);
}

TEST(ControlContainsTest, AMaskLetsThroughOnlyItsPixelsWithAlpha)
{
    // A point reads the mask pixel at its offset from the control's absolute position. For
    // example, (11,21) reads mask column 1, row 1.
    Control control;
    control.set_position({10, 20});
    control.set_dimensions({4, 3});
    {
        // 3 x 2, narrower and lower than the control: beyond it counts as outside.
        Zest::MemoryImage mask(nullptr);
        mask.Create(3, 2);
        std::uint32_t* bits = mask.GetBits();
        const std::uint32_t pixels[] = {0xFF000000u, 0x00FFFFFFu, 0x01000000u,
                                        0x00000000u, 0x80123456u, 0x00FFFFFFu};
        // The mask is filled row by row: the first three entries form row 0 and the last three
        // form row 1.
        std::copy(std::begin(pixels), std::end(pixels), bits);
        mask.BitsChanged();
        control.set_input_mask(&mask);
        // The control keeps its own copy: later changes of the image do not reach it.
        bits[1] = 0xFF000000u;
        mask.BitsChanged();
    }
    const struct {
        Point point;
        bool inside;
    } cases[] = {
        {{10, 20}, true},  {{11, 20}, false}, {{12, 20}, true},  {{10, 21}, false}, {{11, 21}, true},
        {{12, 21}, false}, {{13, 20}, false},  // inside the control, right of the mask
        {{10, 22}, false},                     // below the mask
    };
    // (13,20) and (10,22) lie inside the control's rectangle but beyond the 3x2 mask, so the mask
    // rejects them.
    for (const auto& c : cases)
        EXPECT_EQ(control.contains(c.point), c.inside) << text(c.point);

    // Clearing the mask restores the plain rectangle, so (13,22), the control's last pixel, counts
    // as inside again.
    control.set_input_mask(nullptr);
    EXPECT_TRUE(control.contains({13, 22}));
}

// ---- The framework's callbacks ----

class MouseLog : public Control {
public:
    // Each mouse callback logs the coordinates it receives, which are relative to the control.
    void mouse_enter() override { log.push_back("enter"); }
    void mouse_leave() override { log.push_back("leave"); }
    void mouse_move(int x, int y) override { log.push_back("move" + text({x, y})); }
    void left_down(int x, int y) override { log.push_back("left_down" + text({x, y})); }
    void left_up(int x, int y) override { log.push_back("left_up" + text({x, y})); }
    void left_double_click(int x, int y) override { log.push_back("left_double" + text({x, y})); }
    void right_down(int x, int y) override { log.push_back("right_down" + text({x, y})); }
    void right_up(int x, int y) override { log.push_back("right_up" + text({x, y})); }
    void right_double_click(int x, int y) override { log.push_back("right_double" + text({x, y})); }
    // Fills the whole control from local (0,0), so the drawn pixels show exactly where draw_into
    // placed the control.
    void draw(Zest::Graphics* g) override
    {
        g->SetColor(colour);
        g->FillRect(0, 0, dimensions().width, dimensions().height);
    }

    Log log;
    // The default colour is red; the drawing test makes the child blue to tell the two controls
    // apart.
    Zest::Color colour{255, 0, 0};
};

// The control sits at (100,50), so the manager's (110,60) arrives as (10,10). A down with count 1
// logs left_down and its up logs left_up. A down with count 2 logs only left_double, and its up
// logs nothing. The negative counts do the same for the right button. Moving to (111,61) first
// logs move(11,11), and leaving to (10,10) logs only leave.
TEST(ControlBridgeTest, TheWidgetManagersClicksReachTheControlInItsCoordinates)
{
    GuiWorld world;
    MouseLog control;
    control.set_position({100, 50});
    control.set_dimensions({40, 40});
    world.put(control);
    Zest::WidgetManager& m = world.manager();
    m.OnMouseMove(110, 60);
    m.OnMouseDown(110, 60, 1);
    m.OnMouseUp(110, 60, 1);
    m.OnMouseDown(110, 60, 2);
    m.OnMouseUp(110, 60, 2);
    m.OnMouseDown(111, 61, -1);
    m.OnMouseUp(111, 61, -1);
    m.OnMouseDown(111, 61, -2);
    m.OnMouseUp(111, 61, -2);
    // Button 3 logs nothing, so the expected log lacks any middle-button entry.
    m.OnMouseDown(111, 61, 3);  // the middle button has no callback
    m.OnMouseUp(111, 61, 3);
    m.OnMouseMove(10, 10);
    EXPECT_EQ(control.log, (Log{"enter", "move(10,10)", "left_down(10,10)", "left_up(10,10)",
                                "left_double(10,10)", "move(11,11)", "right_down(11,11)", "right_up(11,11)",
                                "right_double(11,11)", "leave"}));
}

TEST(ControlStateTest, StateGoesToTheBridgeWidget)
{
    // Each setter writes to the bridge widget's own fields, which the test reads directly. The
    // tooltip starts null.
    Control control;
    control.hide();
    EXPECT_FALSE(control.is_visible());
    EXPECT_FALSE(control.widget()->mVisible);
    control.set_visible(true);
    control.disable();
    EXPECT_FALSE(control.is_enabled());
    EXPECT_TRUE(control.widget()->mDisabled);
    control.set_enabled(true);
    EXPECT_TRUE(control.is_enabled());
    control.set_hand_cursor(true);
    EXPECT_TRUE(control.widget()->mDoFinger);
    EXPECT_EQ(control.get_tooltip(), nullptr);
}

// ---- Drawing into a context ----

TEST(ControlDrawIntoTest, DrawsTheTreeAtTheOriginEvenWhereDrawingIsTakenAwayAndPutsTheContextBack)
{
    // The parent has WIDGETFLAGS_DRAW removed through its flags modifier, yet draw_into still
    // draws it. Afterwards the flags, translation, nearest-stretch setting and clip are all as
    // they were before.
    GuiWorld world;
    MouseLog parent;
    parent.set_dimensions({6, 6});
    MouseLog child;
    child.colour = Zest::Color(0, 0, 255);
    child.set_position({4, 4});
    child.set_dimensions({4, 4});
    parent.add_child(&child);
    parent.widget()->mWidgetFlagsMod.mRemoveFlags = Zest::WIDGETFLAGS_DRAW;
    world.put(parent);

    Zest::MemoryImage image(nullptr);
    image.Create(20, 20);
    image.Clear();
    Zest::Graphics g(&image);
    // Despite this (1,1) translation, draw_into at (3,2) puts the parent's origin at pixel (3,2).
    // The 6x6 parent then covers x 3..8 and y 2..7, so (9,5) stays empty.
    g.Translate(1, 1);
    g.SetNearestStretch(true);
    parent.draw_into(&g, 3, 2);

    const std::uint32_t* bits = image.GetBits();
    // Pixels are stored row-major with a stride of 20, the image width.
    const auto at = [&](int x, int y) { return bits[y * 20 + x]; };
    EXPECT_EQ(at(3, 2), 0xFFFF0000u);
    EXPECT_EQ(at(8, 5), 0xFFFF0000u);
    EXPECT_EQ(at(9, 5), 0u);
    EXPECT_EQ(at(7, 6), 0xFF0000FFu);
    EXPECT_EQ(at(8, 7), 0xFF0000FFu);
    // The child at local (4,4) starts at pixel (7,6). The parent's clip ends at x 8 and y 7, so
    // (8,7) is blue but (9,8) is empty.
    EXPECT_EQ(at(9, 8), 0u);  // the child reaches past its parent, whose clip cuts it off
    EXPECT_EQ(g.mTransX, 1.0f);
    EXPECT_EQ(g.mTransY, 1.0f);
    EXPECT_TRUE(g.GetNearestStretch());
    EXPECT_EQ(g.GetClipRect(), Zest::Rect(0, 0, 20, 20));
    EXPECT_EQ(parent.widget()->mWidgetFlagsMod.mRemoveFlags, Zest::WIDGETFLAGS_DRAW);
    EXPECT_EQ(parent.widget()->mWidgetFlagsMod.mAddFlags, 0);

    // Once hidden, the control draws nothing, even when drawn at the origin.
    image.Clear();
    parent.hide();
    parent.draw_into(&g, 0, 0);
    EXPECT_EQ(image.GetBits()[0], 0u);
}

// ---- Skin and properties ----

// The skin and the property managers of a headless screen world; the language's properties here.
class ControlSkinTest : public test_support::ScreenWorld {
protected:
    // Looks up a property by group path and name in the user property manager. It returns null
    // when either the group or the property is missing.
    velko::properties::PropertyPtr property(const std::string& group, const std::string& name)
    {
        const auto found = m_user_properties.find_group(group);
        return found ? found->find(name) : nullptr;
    }
    // Creates the group if needed and adds a text property. The tests call it before building a
    // control, so the control finds the value when it is constructed.
    void set_text(const std::string& group, const std::string& name, const std::string& value)
    {
        auto found = m_user_properties.find_group(group);
        if (!found)
            found = m_user_properties.create_group(group);
        found->add_property(std::make_shared<velko::properties::Property>(&m_user_properties, name, value));
    }
};

// The skin gives position (10,20) and size (30,40), but the property set beforehand wins for
// position. Dimensions have no property of their own, so the control publishes the skin's "30;
// 40". Later set_value calls move the live control, and the negative width clamps to 0.
TEST_F(ControlSkinTest, APropertyValueBeatsTheSkinAndEditsMoveTheLiveControl)
{
    UseSkin("<menu><ok position=\"10;20\" dimensions=\"30;40\"/></menu>");
    set_text("menu/ok", "position", "1; 2");
    Control control("menu/ok");
    EXPECT_EQ(control.name(), "menu/ok");
    EXPECT_FALSE(control.multi_instances());
    EXPECT_EQ(control.position(), (Point{1, 2}));
    EXPECT_EQ(control.dimensions(), (Size{30, 40}));
    ASSERT_NE(property("menu/ok", "dimensions"), nullptr);
    EXPECT_EQ(property("menu/ok", "dimensions")->value(), "30; 40");

    property("menu/ok", "position")->set_value("7; 8");
    property("menu/ok", "dimensions")->set_value("-3; 5");
    EXPECT_EQ(control.position(), (Point{7, 8}));
    EXPECT_EQ(control.dimensions(), (Size{0, 5}));
}

TEST_F(ControlSkinTest, AMultiInstanceControlTakesTheSkinButNoEdits)
{
    // Both instances take the skin's values. The if allows for the position property being absent;
    // either way, first stays at (10,20).
    UseSkin("<menu><item position=\"10;20\" dimensions=\"30;40\" multi_instances=\"true\"/></menu>");
    Control first("menu/item");
    Control second("menu/item");
    EXPECT_TRUE(first.multi_instances());
    EXPECT_EQ(second.position(), (Point{10, 20}));
    // The skin's reader registered the values; editing them moves no control.
    if (const auto position = property("menu/item", "position"))
        position->set_value("1; 1");
    EXPECT_EQ(first.position(), (Point{10, 20}));
}

TEST_F(ControlSkinTest, WithoutASkinANamedControlStillPublishesItsPlace)
{
    // With the skin destroyed, the control starts at (0,0) but still registers a position
    // property, and editing that property moves the control.
    fenwix::destroy_skin();
    Control control("hud/score");
    EXPECT_EQ(control.position(), (Point{0, 0}));
    ASSERT_NE(property("hud/score", "position"), nullptr);
    property("hud/score", "position")->set_value("4; 5");
    EXPECT_EQ(control.position(), (Point{4, 5}));
}

TEST_F(ControlSkinTest, AControlsHolderReadsThePropertyButTheLiveSize)
{
    // The holder reports back the position it was given, but its dimensions come from the control:
    // resizing the control to 6x7 shows through the holder. screen_position adds the parent's
    // (100,100) to (3,4), giving (103,104).
    Control parent;
    parent.set_position({100, 100});
    Control control(&parent, "hud/box");
    fenwix::ControlPropertyHolder holder(&control, "hud/box");
    holder.set_position({3, 4});
    holder.set_dimensions({9, 9});
    EXPECT_EQ(holder.position(), (Point{3, 4}));
    EXPECT_EQ(control.dimensions(), (Size{9, 9}));
    control.set_dimensions({6, 7});
    EXPECT_EQ(holder.dimensions(), (Size{6, 7}));
    EXPECT_EQ(holder.screen_position(), (Point{103, 104}));
    EXPECT_FALSE(holder.is_editable());  // not visually editable, no screen
}

TEST_F(ControlSkinTest, APropertyControlHolderPlacesItsControlAtOnce)
{
    // With no stored properties, the holder gives its control (0,0) and 50x50 at construction.
    Control fresh;
    fenwix::PropertyControlHolder new_pair(&fresh, "editor/fresh", false);
    EXPECT_EQ(fresh.position(), (Point{0, 0}));
    EXPECT_EQ(fresh.dimensions(), (Size{50, 50}));

    // The stored values are applied the moment the holder is built. With no parent, the screen
    // position equals the position set through the holder.
    set_text("editor/kept", "position", "12; 13");
    set_text("editor/kept", "dimensions", "14; 15");
    Control kept;
    fenwix::PropertyControlHolder holder(&kept, "editor/kept", false);
    EXPECT_EQ(kept.position(), (Point{12, 13}));
    EXPECT_EQ(kept.dimensions(), (Size{14, 15}));
    holder.set_position({20, 21});
    EXPECT_EQ(kept.position(), (Point{20, 21}));
    EXPECT_EQ(holder.screen_position(), (Point{20, 21}));
    EXPECT_FALSE(holder.is_editable());
}

} } // namespace
