// The playback's developer dialogs on a window of SDL's dummy driver, driven by pushed SDL events:
// Jump To Time and Marker List set the fast-forward target, cancel without a change, take their input
// live, and resynchronise the timing.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DisplayOnWindow.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/DDInterface.h"
#include "framework/text/Font.h"
#include "framework/widgets/EditWidget.h"
#include "framework/widgets/ListWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "support/ScriptedClock.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace platform;

// Runs the test's script at the dialog's first frame (when its widgets stand), and gives up after a
// while so that a dialog that never closes fails the test instead of hanging it.
class DialogApp : public Zest::ZestAppBase {
public:
    DialogApp()
    {
        mWidth = 640;
        mHeight = 480;
        mPlayingDemo = true;
        mDemoLength = 100000;
    }
    bool DrawFrame() override
    {
        ++frames;
        if (frames == 1 && atFirstFrame)
            atFirstFrame();
        if (frames > 300)
            mShutdown = true;
        return ZestAppBase::DrawFrame();
    }
    void UpdateWidgets() override { ++updates; }

    // The first widget of the type on the manager.
    template <class W>
    W* Find()
    {
        for (Zest::Widget* widget : mWidgetManager->mWidgets) {
            if (W* found = dynamic_cast<W*>(widget))
                return found;
        }
        return nullptr;
    }

    std::function<void()> atFirstFrame;
    int frames = 0;
    int updates = 0;
};

void Push(SDL_Event event)
{
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void TypeText(const char* text)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, text, sizeof event.text.text);
    Push(event);
}

void PressKey(SDL_Keycode key, SDL_Scancode scancode)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = scancode;
    Push(event);
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    Push(event);
}

void Click(int x, int y, int clicks)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    Push(event);
    event = {};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = SDL_PRESSED;
    event.button.clicks = static_cast<Uint8>(clicks);
    event.button.x = x;
    event.button.y = y;
    Push(event);
    event.type = SDL_MOUSEBUTTONUP;
    event.button.state = SDL_RELEASED;
    Push(event);
}

class DemoDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(video_init(error)) << error;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        app = std::make_unique<DialogApp>();
        app->CreateMainWindow();
        ASSERT_NE(app->mHWnd, 0u);
        show_window(app->mHWnd, ShowCommand::Show);
        pump_messages();
        app->mDeferredMessages.clear();
        focusBefore = app->mWidgetManager->mHasFocus;
    }
    void TearDown() override
    {
        Zest::testing::CloseMainWindow(*app);
        app.reset();
        video_quit();
    }

    // Only the dialog's widgets stand on the manager while it is open.
    void ExpectDialogGone()
    {
        EXPECT_EQ(app->Find<Zest::EditWidget>(), nullptr);
        EXPECT_EQ(app->Find<Zest::ListWidget>(), nullptr);
        EXPECT_EQ(app->mWidgetManager->mBaseModalWidget, nullptr);
        EXPECT_TRUE(app->mPlayingDemo);
        // The replay's focus, whatever the dialog had.
        EXPECT_EQ(app->mWidgetManager->mHasFocus, focusBefore);
    }

    test_support::ScriptedClock clock;
    std::unique_ptr<DialogApp> app;
    bool focusBefore = false;
};

TEST_F(DemoDialogs, JumpToTimeTakesTheRemainingTimeTyped)
{
    app->mFastForwardToUpdateNum = 0;
    app->mUpdateFTimeAcc = 55.0;
    app->mLastTime = 1;
    // Typed while a demo plays: "1", ":", "3" and "0" are text here, not playback keys.
    TypeText("1:30");
    PressKey(SDLK_RETURN, SDL_SCANCODE_RETURN);
    app->ShowJumpToTime();

    // 90 s remaining, plus the second the overlay rounds away: 100000 - 91 * 1000 / 10.
    EXPECT_EQ(app->mFastForwardToUpdateNum, 90900);
    EXPECT_EQ(app->updates, 0);
    EXPECT_EQ(app->mUpdateFTimeAcc, 0.0);
    EXPECT_EQ(app->mLastTime, static_cast<std::uint32_t>(platform::now_ms()));
    ExpectDialogGone();
}

TEST_F(DemoDialogs, JumpToTimeOkButtonUsesTheEditedText)
{
    app->atFirstFrame = [this] {
        Zest::EditWidget* edit = app->Find<Zest::EditWidget>();
        ASSERT_NE(edit, nullptr);
        // The title and the two buttons lie below the edit field, Ok on the left.
        Click(edit->mX + 1, edit->mY + 1, 1);
        TypeText("5");
        const int buttonY = edit->mY + edit->mHeight * 2;
        const int okX = edit->mX + edit->mWidth * 40 / 190;
        Click(okX, buttonY, 1);
    };
    app->ShowJumpToTime();
    EXPECT_EQ(app->mFastForwardToUpdateNum, 100000 - 6 * 100);
    ExpectDialogGone();
}

TEST_F(DemoDialogs, EscapeOrACloseLeavesTheTargetAlone)
{
    app->mFastForwardToUpdateNum = 1234;
    TypeText("2");
    PressKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    app->ShowJumpToTime();
    EXPECT_EQ(app->mFastForwardToUpdateNum, 1234);
    ExpectDialogGone();

    // A close ends the dialog and is still there for the loop behind it.
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    Push(close);
    app->ShowMarkerList();
    EXPECT_EQ(app->mFastForwardToUpdateNum, 1234);
    ASSERT_FALSE(app->mDeferredMessages.empty());
    EXPECT_EQ(app->mDeferredMessages.back().message, WM_CLOSE);
    ExpectDialogGone();
}

TEST_F(DemoDialogs, MarkerListShowsTheMarkersAheadAndJumpsOnADoubleClick)
{
    app->mDemoLength = 1000;
    app->mUpdateCount = 100;
    // The second name is Windows-1251 ("Босс").
    app->mDemoMarkerList = {{"start", 50}, {"\xC1\xEE\xF1\xF1", 300}, {"end", 900}};
    std::vector<std::u16string> lines;
    app->atFirstFrame = [&] {
        Zest::ListWidget* list = app->Find<Zest::ListWidget>();
        ASSERT_NE(list, nullptr);
        lines = list->mLines;
        // The first line lies 4 pixels into the list.
        const int row = list->mItemHeight != -1 ? list->mItemHeight : list->mFont->GetHeight();
        const int x = list->mX + 20;
        const int y = list->mY + 4 + row / 2;
        Click(x, y, 1);
        Click(x, y, 2);
    };
    app->ShowMarkerList();
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"\u0411\u043E\u0441\u0441 (00:00:07)", u"end (00:00:01)"}));
    EXPECT_EQ(app->mFastForwardToUpdateNum, 300);
    ExpectDialogGone();
}

// "DemoJumpTime" is the developer's own value in the settings file: a replay neither takes it from the
// recording nor puts it there.
class DemoJumpTimeStored : public DemoDialogs {
protected:
    void SetUp() override
    {
        folders.make("", test_support::TempFolders::UserFolders::made);
        DemoDialogs::SetUp();
        app->mRegistryKey = "Tests\\Dialogs";
    }
    void TearDown() override
    {
        DemoDialogs::TearDown();
        folders.remove();
    }

    // The value as the settings file holds it; empty when there is none.
    std::string Stored(std::uint32_t& type)
    {
        std::uint8_t bytes[64] = {};
        std::uint32_t size = sizeof bytes;
        if (!app->RegistryReadDirect("DemoJumpTime", type, bytes, size))
            return std::string();
        return std::string(reinterpret_cast<const char*>(bytes), size);
    }

    test_support::TempFolders folders;
};

TEST_F(DemoJumpTimeStored, TheStoredTextIsOfferedAndTheEnteredTextStoredWithItsZero)
{
    const std::string before("0:42", 5);
    ASSERT_TRUE(app->RegistryWriteDirect("DemoJumpTime", Zest::ZestAppBase::kRegString,
                                         reinterpret_cast<const std::uint8_t*>(before.data()), 5));
    // The played recording holds a read and a write of the value by the recorded run: a dialog that
    // went through the recording would show "9:59" and use them up.
    app->mPlayingDemo = false;
    app->mRecordingDemo = true;
    const std::string recorded("9:59", 5);
    app->DemoRecordRegistryRead(true, Zest::ZestAppBase::kRegString,
                                reinterpret_cast<const std::uint8_t*>(recorded.data()), 5);
    app->DemoRecordRegistryWrite(false);
    app->mRecordingDemo = false;
    app->mPlayingDemo = true;
    const std::vector<std::uint8_t> stream(app->mDemoBuffer.GetData(),
                                           app->mDemoBuffer.GetData() + app->mDemoBuffer.GetDataLen());
    app->mDemoBuffer.SetData(stream.data(), static_cast<std::int32_t>(stream.size()));

    std::u16string offered;
    bool allSelected = false;
    app->atFirstFrame = [&] {
        Zest::EditWidget* edit = app->Find<Zest::EditWidget>();
        ASSERT_NE(edit, nullptr);
        offered = edit->mString;
        allSelected = edit->mHilitePos == 0 && edit->mCursorPos == static_cast<int>(edit->mString.size());
        // Typing replaces the selected text.
        TypeText("1:30");
        PressKey(SDLK_RETURN, SDL_SCANCODE_RETURN);
    };
    app->ShowJumpToTime();

    EXPECT_EQ(offered, u"0:42");
    EXPECT_TRUE(allSelected);
    EXPECT_EQ(app->mFastForwardToUpdateNum, 100000 - 91 * 100);
    std::uint32_t type = 0;
    EXPECT_EQ(Stored(type), std::string("1:30", 5));
    EXPECT_EQ(type, Zest::ZestAppBase::kRegString);
    // Nothing was taken from the recording or added to it.
    EXPECT_EQ(app->mDemoBuffer.mReadBitPos, 0);
    EXPECT_EQ(std::vector<std::uint8_t>(app->mDemoBuffer.GetData(),
                                        app->mDemoBuffer.GetData() + app->mDemoBuffer.GetDataLen()),
              stream);
    ExpectDialogGone();
}

TEST_F(DemoDialogs, OnlyAReplayHasThem)
{
    app->mPlayingDemo = false;
    app->ShowJumpToTime();
    app->ShowMarkerList();
    EXPECT_EQ(app->frames, 0);
}

} } // namespace
