// The widget manager: input routing (capture, hover, popups, keys, focus, modal widgets), the
// coordinate mapping and the drawing of dirty top-level widgets.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../DisplayTestWorld.h"
#include "framework/graphics/Graphics.h"
#include "WidgetTestDoubles.h"

namespace Zest::test {
namespace { namespace SEEKSCAPE_UNITY_ID {

// Tab and Ctrl as key codes the manager receives.
constexpr int kTab = 9;
constexpr int kCtrl = 17;

// An application of 200 x 200 and its manager; widgets record into one log.
struct Scene {
    Scene()
    {
        app.MapScreen(200, 200);
    }
    ~Scene() { app.Manager().RemoveAllWidgets(); }

    // Each widget lives behind a unique_ptr, so the address given to the manager stays valid as
    // the vector grows. The destructor removes every widget from the manager before the vector
    // frees them.
    RecordingWidget& Add(const std::string& name, int x, int y, int width, int height)
    {
        widgets.push_back(std::make_unique<RecordingWidget>(name, &log, x, y, width, height));
        app.Manager().AddWidget(widgets.back().get());
        return *widgets.back();
    }
    WidgetManager& M() { return app.Manager(); }

    CallLog log;
    TestApp app;
    std::vector<std::unique_ptr<RecordingWidget>> widgets;
};

struct InputScript {
    const char* mName;
    // Builds the widgets; the log is cleared after it.
    std::function<void(Scene&)> mSetUp;
    std::function<void(Scene&)> mInput;
    CallLog mExpected;
};

// Lets the test framework print a parameter by its script name.
void PrintTo(const InputScript& script, std::ostream* out)
{
    *out << script.mName;
}

// Points are in manager space, while logged points are relative to the widget. The logs show
// buttons 1, -1 and 3 as 0, 1 and 2.
const InputScript kScripts[] = {
    {"PressedWidgetCapturesEveryButtonUntilTheLastRelease",
     [](Scene& s) { s.Add("P", 10, 10, 20, 20); },
     [](Scene& s) {
         s.M().OnMouseDown(15, 15, 1);
         // With a button held, moving off the widget still reaches it, as a Drag followed by a
         // Leave.
         s.M().OnMouseMove(50, 50);
         s.M().OnMouseDown(50, 50, -1);
         s.M().OnMouseUp(50, 50, 1);
         // Button -1 is still held, so the pressed widget keeps the capture.
         EXPECT_EQ(s.M().mLastDownWidget, s.widgets[0].get());
         s.M().OnMouseUp(50, 50, -1);
         EXPECT_EQ(s.M().mLastDownWidget, nullptr);
     },
     {"P:Enter", "P:Move(5,5)", "P:Down(5,5,0,1)", "P:Drag(40,40)", "P:Leave", "P:Down(40,40,1,1)",
      "P:Up(40,40,0,1)", "P:Up(40,40,1,1)"}},
    {"PressedWidgetIsOverOnlyWhileTheMouseIsOnIt",
     [](Scene& s) { s.Add("P", 10, 10, 20, 20).mDoFinger = true; },
     [](Scene& s) {
         s.M().OnMouseDown(15, 15, 1);
         s.M().OnMouseMove(50, 50);
         EXPECT_NE(s.M().mOverWidget, s.widgets[0].get());
         s.M().OnMouseMove(20, 20);
         EXPECT_EQ(s.M().mOverWidget, s.widgets[0].get());
         // The cursor kinds follow the hover: 1 on entering, 0 after leaving while still held, and
         // 1 on coming back.
         EXPECT_EQ(s.app.mCursorKinds, (std::vector<int>{1, 0, 1}));
     },
     {"P:Enter", "P:Move(5,5)", "P:Down(5,5,0,1)", "P:Drag(40,40)", "P:Leave", "P:Drag(10,10)",
      "P:Enter"}},
    {"PressOutsideThePopupRemovesItFirst",
     [](Scene& s) {
         s.Add("back", 0, 0, 100, 100);
         // The popup is not added with AddWidget; the manager only holds it as the popup.
         s.widgets.push_back(std::make_unique<RecordingWidget>("popup", &s.log, 10, 10, 20, 20));
         s.M().SetPopupWidget(s.widgets.back().get());
     },
     [](Scene& s) {
         s.M().OnMouseDown(50, 50, 1);
         EXPECT_EQ(s.M().mPopupWidget, nullptr);
         // The popup was removed before the press reached "back", and it logs nothing.
         EXPECT_FALSE(s.M().HasWidget(s.widgets[1].get()));
     },
     {"back:Enter", "back:Move(50,50)", "back:Down(50,50,0,1)"}},
    {"CtrlTabGoesToTheDefaultTabWidgetAndItsKeyUpIsSwallowed",
     [](Scene& s) {
         s.M().SetFocus(&s.Add("focus", 0, 0, 10, 10));
         s.M().mDefaultTab = &s.Add("tab", 20, 0, 10, 10);
     },
     [](Scene& s) {
         s.M().OnKeyDown(kCtrl);
         s.M().OnKeyDown(kTab);
         // With Ctrl held, the Tab character goes to the default tab widget instead of the focus.
         // The Tab key-up after it reaches no one, while Ctrl's key-up still reaches the focus.
         s.M().OnKeyChar(char16_t(kTab));
         s.M().OnKeyUp(kTab);
         s.M().OnKeyUp(kCtrl);
     },
     {"focus:KeyDown(17)", "focus:KeyDown(9)", "tab:Char(9)", "focus:KeyUp(17)"}},
    {"LosingApplicationFocusReleasesHeldKeysThenTheFocus",
     [](Scene& s) { s.M().SetFocus(&s.Add("focus", 0, 0, 10, 10)); },
     [](Scene& s) {
         s.M().OnKeyDown(65);
         s.M().OnKeyDown(kCtrl);
         s.M().OnKeyDown(kTab);
         // Key-ups are sent for Ctrl and 65 in that order, and FocusLost comes last. Tab gets no
         // key-up but still no longer counts as down.
         s.M().OnAppFocusLost();
         EXPECT_FALSE(s.M().IsKeyDown(65));
         EXPECT_FALSE(s.M().IsKeyDown(kTab));
     },
     {"focus:KeyDown(65)", "focus:KeyDown(17)", "focus:KeyDown(9)", "focus:KeyUp(17)", "focus:KeyUp(65)",
      "focus:FocusLost"}},
    {"ModalWidgetTakesHoverAndFocusFromBelowAndGivesTheFocusBack",
     [](Scene& s) {
         RecordingWidget& below = s.Add("below", 0, 0, 50, 50);
         s.M().OnMouseMove(5, 5);
         s.M().SetFocus(&below);
     },
     [](Scene& s) {
         RecordingWidget& modal = s.Add("modal", 100, 100, 50, 50);
         // Pushing the modal widget takes hover and focus from "below". The modal widget lies away
         // from the mouse, so the move and click at (6, 6) reach nobody.
         s.M().PushModalWidget(&modal);
         s.M().OnMouseMove(6, 6);
         s.M().OnMouseDown(6, 6, 1);
         s.M().OnMouseUp(6, 6, 1);
         // The modal widget is removed before it is popped. Popping gives the focus back to
         // "below", and the next move hovers it again.
         s.M().RemoveWidget(&modal);
         s.M().PopModalWidget(&modal);
         s.M().OnMouseMove(7, 7);
     },
     {"below:Leave", "below:FocusLost", "below:FocusGained", "below:Enter", "below:Move(7,7)"}},
    {"DisabledWidgetIsNeitherHoveredNorPressedAndHidesWhatIsBelow",
     [](Scene& s) {
         s.Add("below", 0, 0, 100, 100);
         // The disabled widget covers the point (10, 10), so it takes no hover or press, and
         // neither does "below" underneath it.
         s.Add("disabled", 0, 0, 50, 50).mDisabled = true;
         // The glass widget reports no opaque point, so (65, 65) passes through it to "below".
         s.Add("glass", 60, 60, 20, 20).mOpaque = [](int, int) { return false; };
     },
     [](Scene& s) {
         s.M().OnMouseMove(10, 10);
         s.M().OnMouseDown(10, 10, 1);
         s.M().OnMouseUp(10, 10, 1);
         s.M().OnMouseMove(65, 65);
     },
     {"below:Enter", "below:Move(65,65)"}},
    {"WheelGoesToTheFocusWidget",
     [](Scene& s) {
         s.Add("under", 0, 0, 10, 10);
         s.M().SetFocus(&s.Add("focus", 50, 50, 10, 10));
     },
     [](Scene& s) {
         s.M().OnMouseMove(5, 5);
         // The wheel goes to the focus widget even though "under" is the one hovered.
         s.M().OnMouseWheel(-2);
     },
     {"under:Enter", "under:Move(5,5)", "focus:Wheel(-2)"}},
    {"CancelMouseDownReleasesEveryHeldButton",
     [](Scene& s) { s.Add("P", 0, 0, 50, 50); },
     [](Scene& s) {
         s.M().OnMouseDown(5, 6, 1);
         s.M().OnMouseDown(5, 6, 3);
         // Ups are sent in the order the buttons were pressed, and both the held-button mask and
         // the pressed widget are reset.
         s.M().CancelMouseDown();
         EXPECT_EQ(s.M().mDownButtons, 0);
         EXPECT_EQ(s.M().mLastDownWidget, nullptr);
     },
     {"P:Enter", "P:Move(5,6)", "P:Down(5,6,0,1)", "P:Down(5,6,2,1)", "P:Up(5,6,0,1)", "P:Up(5,6,2,1)"}},
};

class ManagerInput : public ::testing::TestWithParam<InputScript> {};

TEST_P(ManagerInput, ReachesTheRightWidgets)
{
    Scene scene;
    GetParam().mSetUp(scene);
    scene.log.clear();
    GetParam().mInput(scene);
    EXPECT_EQ(scene.log, GetParam().mExpected);
}

// Test names come from mName, so each name must be unique and usable as a test name.
INSTANTIATE_TEST_SUITE_P(Scripts, ManagerInput, ::testing::ValuesIn(kScripts),
                         [](const ::testing::TestParamInfo<InputScript>& info) { return info.param.mName; });

TEST(ManagerMapping, WindowPointsMapIntoWidgetSpace)
{
    WidgetManager manager(nullptr);
    // The manager space is 720 x 540 and maps onto the window rectangle at (40, 30), 640 x 480. A
    // point maps as x' = 40 + x * 640 / 720, so 0 goes to 40, 720 to 680, and 360 to 360.
    manager.SetCoordinateMapping(Rect(40, 30, 640, 480), Rect(0, 0, 720, 540));
    EXPECT_EQ(manager.mWidth, 720);
    EXPECT_EQ(manager.mHeight, 540);
    struct Case {
        int mX, mY, mExpectedX, mExpectedY;
    };
    for (const Case& c : {Case{360, 270, 360, 270}, Case{0, 0, 40, 30}, Case{720, 540, 680, 510}}) {
        int x = c.mX, y = c.mY;
        manager.MapMousePoint(x, y);
        EXPECT_EQ(x, c.mExpectedX) << c.mX << "," << c.mY;
        EXPECT_EQ(y, c.mExpectedY) << c.mX << "," << c.mY;
    }
}

TEST(ManagerMapping, PointStaysUnchangedBeforeAMappingIsSet)
{
    WidgetManager manager(nullptr);
    int x = 123, y = -45;
    manager.MapMousePoint(x, y);
    // With no mapping set, the point is left as given, negative values included.
    EXPECT_EQ(x, 123);
    EXPECT_EQ(y, -45);
}

TEST(ManagerModal, PoppingOnlyTheLastModalWidget)
{
    Scene s;
    RecordingWidget& first = s.Add("first", 0, 0, 10, 10);
    RecordingWidget& second = s.Add("second", 20, 0, 10, 10);
    s.M().PushModalWidget(&first);
    s.M().PushModalWidget(&second);
    // Popping the lower widget while another sits above it leaves the top one as the base.
    s.M().PopModalWidget(&first);
    EXPECT_EQ(s.M().mBaseModalWidget, &second);
    // The layer whose earlier modal widget went meanwhile unwinds with the last one.
    s.M().RemoveWidget(&first);
    s.M().PopModalWidget(&second);
    EXPECT_EQ(s.M().mBaseModalWidget, nullptr);
    // Popping the last one clears the base and every saved layer.
    EXPECT_TRUE(s.M().mPreModalInfoList.empty());
}

// Draws its name's letter into a log together with the image's lock count at that moment.
struct LockProbe : RecordingWidget {
    LockProbe(const std::string& name, CallLog* log, DDImage* image, int x, int y)
        : RecordingWidget(name, log, x, y, 10, 10), mImage(image)
    {
    }
    void Draw(Graphics* g) override
    {
        // The translation shows where the manager placed the widget, and the lock count shows
        // whether a lock was held during the draw.
        Record("Draw" + Args({int(g->mTransX), int(g->mTransY), mImage->mLockCount}));
    }
    DDImage* mImage;
};

TEST(ManagerDrawing, DrawsOnlyDirtyTopLevelWidgetsUnderOneLockAndLeavesTheLockAsFound)
{
    testing::DisplayTestWorld world(testing::kLayoutXrgb8888.mFormat);
    auto image = world.MakeFilledImage(0xFF000000u, 40, 40);
    ASSERT_TRUE(image->EnsureSurface());
    WidgetManager& manager = *world.app.mWidgetManager;
    manager.mImage = image.get();
    CallLog log;
    LockProbe dirty("dirty", &log, image.get(), 1, 2);
    LockProbe clean("clean", &log, image.get(), 20, 2);
    LockProbe child("child", &log, image.get(), 3, 3);
    // The child at (3, 3) sits inside "dirty" at (1, 2), so it draws translated to (4, 5).
    dirty.AddWidget(&child);
    manager.AddWidget(&dirty);
    manager.AddWidget(&clean);

    for (int heldBefore : {0, 1}) {
        SCOPED_TRACE(heldBefore);
        log.clear();
        // With one lock already held, the draw must lock once more and release only its own lock.
        if (heldBefore) {
            ASSERT_TRUE(image->LockSurface());
        }
        clean.mDirty = false;
        dirty.mDirty = true;
        child.mDirty = false;
        EXPECT_TRUE(manager.DrawDirtyWidgets());
        // The whole subtree of a dirty top-level widget is drawn, clean children included.
        const int inside = heldBefore + 1;
        // The lock count inside the draw is one more than before it, in both passes. "clean" is
        // never drawn.
        EXPECT_EQ(log, (CallLog{"dirty:Draw" + RecordingWidget::Args({1, 2, inside}),
                                "child:Draw" + RecordingWidget::Args({4, 5, inside})}));
        EXPECT_FALSE(dirty.mDirty);
        EXPECT_EQ(image->mLockCount, heldBefore);
        // The manager's current graphics object is cleared once drawing ends.
        EXPECT_EQ(manager.mCurG, nullptr);
        // Nothing is dirty any more, so a second call draws nothing and returns false.
        EXPECT_FALSE(manager.DrawDirtyWidgets());
        if (heldBefore)
            image->UnlockSurface();
    }
    manager.RemoveAllWidgets();
    // Detaches the child before the locals are destroyed.
    dirty.RemoveAllWidgets();
}

// Draws into a log its name and the clip it is given, in the image's coordinates.
struct ClipProbe : RecordingWidget {
    ClipProbe(const std::string& name, CallLog* log, int x, int y, int width, int height)
        : RecordingWidget(name, log, x, y, width, height)
    {
    }
    void Draw(Graphics* g) override
    {
        const Rect clip = g->GetClipRect();
        Record("Draw" + Args({clip.mX, clip.mY, clip.mWidth, clip.mHeight}));
    }
};

TEST(ManagerDrawing, AnAreaMarkedAloneHasEveryShownWidgetDrawnClippedToItsBox)
{
    testing::DisplayTestWorld world(testing::kLayoutXrgb8888.mFormat);
    auto image = world.MakeFilledImage(0xFF000000u, 200, 200);
    WidgetManager& manager = *world.app.mWidgetManager;
    manager.mImage = image.get();
    CallLog log;
    ClipProbe below("below", &log, 0, 0, 200, 200);
    ClipProbe above("above", &log, 25, 15, 10, 10);
    ClipProbe hidden("hidden", &log, 0, 0, 50, 50);
    ClipProbe away("away", &log, 150, 150, 20, 20);
    for (ClipProbe* probe : {&below, &above, &hidden, &away})
        manager.AddWidget(probe);
    // A hidden widget is not drawn even when marked areas meet it.
    hidden.SetVisible(false);
    for (ClipProbe* probe : {&below, &above, &hidden, &away})
        probe->mDirty = false;
    EXPECT_FALSE(manager.DrawDirtyWidgets());

    // Two parts marked: their box (10, 10) to (40, 30), drawn through every shown widget that meets
    // it, from the bottom; no widget is left marked.
    manager.MarkAreaDirty(Rect(10, 10, 5, 5));
    manager.MarkAreaDirty(Rect(30, 20, 10, 10));
    // A zero-width rectangle adds nothing to the marked box.
    manager.MarkAreaDirty(Rect(60, 60, 0, 10));
    log.clear();
    EXPECT_TRUE(manager.DrawDirtyWidgets());
    EXPECT_EQ(log, (CallLog{"below:Draw" + RecordingWidget::Args({10, 10, 30, 20}),
                            "above:Draw" + RecordingWidget::Args({25, 15, 10, 10})}));
    log.clear();
    EXPECT_FALSE(manager.DrawDirtyWidgets());
    EXPECT_TRUE(log.empty());

    // A marked widget draws as before, whole, and takes the area with it.
    manager.MarkAreaDirty(Rect(10, 10, 5, 5));
    above.MarkDirty();
    log.clear();
    EXPECT_TRUE(manager.DrawDirtyWidgets());
    // "below" is not redrawn for the marked area, so the area mark was dropped along with the
    // widget's draw.
    EXPECT_EQ(log, (CallLog{"above:Draw" + RecordingWidget::Args({25, 15, 10, 10})}));
    log.clear();
    EXPECT_FALSE(manager.DrawDirtyWidgets());
    manager.RemoveAllWidgets();
}

} } // namespace
} // namespace Zest::test
