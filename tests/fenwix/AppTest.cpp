// The wrapper application on SDL's dummy driver: its fixed step with catch-up on a scripted
// performance counter, its window procedure (input queue, close question, hover, developer keys),
// the inactivity sleep on the scripted platform clock, and replayed input.
#include "fenwix/App.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FixedWidthFont.h"
#include "SkinModuleReset.h"
#include "base/ConfigStore.h"
#include "base/FreshLogTest.h"
#include "base/PropertyManager.h"
#include "fenwix/PathManager.h"
#include "fenwix/PropertyWindow.h"
#include "fenwix/ResourceManager.h"
#include "fenwix/SoundPlayer.h"
#include "fenwix/VisualHoldersManager.h"
#include "fenwix/gui/BasicScreen.h"
#include "fenwix/gui/Boxes.h"
#include "fenwix/gui/Control.h"
#include "fenwix/gui/ScreenSystem.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/Tooltip.h"
#include "framework/app/PerfTimer.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/graphics/Color.h"
#include "framework/graphics/Graphics.h"
#include "framework/sound/DSoundManager.h"
#include "framework/sound/SoundInstance.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "support/OfflineAudio.h"
#include "support/ScriptedClock.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
using namespace platform;

constexpr std::uint32_t kKeyA = 'A';

// Records, per calculated step, whether the A key was down, then lets it go: input handed over
// again in a later step would show as down there too.
class StepLog : public fenwix::ScreenSystem {
public:
    using fenwix::ScreenSystem::ScreenSystem;
    std::vector<bool> steps;

protected:
    void on_calculate() override
    {
        steps.push_back(input().is_key_down(kKeyA));
        input().set_key(kKeyA, false);
    }
};

// A 100 x 100 control at the top left that offers a tooltip.
class TipControl : public fenwix::Control {
public:
    TipControl() : tip(std::make_shared<fenwix::Tooltip>()) { set_dimensions({100, 100}); }
    std::shared_ptr<fenwix::Tooltip> get_tooltip() override { return tip; }
    std::shared_ptr<fenwix::Tooltip> tip;
};

// The framework's own pass does nothing here (the test pumps the messages itself), so that a pass of
// the application is its tick and its inactivity sleep alone.
class TestApp : public fenwix::App {
public:
    explicit TestApp(bool with_screen_system = true) : m_with_screen_system(with_screen_system)
    {
        mWidth = 640;
        mHeight = 480;
        mProductName = "AppTest";
        mTitle = u"application test";
    }
    ~TestApp() override { delete m_log; }

    bool ChangeDirHook(const std::string&) override { return true; }
    bool UpdateAppStep(bool* updated) override
    {
        if (updated)
            *updated = true;
        return true;
    }
    bool may_close() override { return close; }
    fenwix::ScreenSystem* create_screen_system() override
    {
        if (m_with_screen_system)
            m_log = new StepLog(mWidgetManager, resource_manager());
        return m_log;
    }
    bool on_close_request() override
    {
        ++close_requests;
        return allow_close;
    }
    void CloseRequestAsync() override { ++framework_closes; }

    // Whole steps run by one tick.
    int tick_steps()
    {
        const std::size_t before = m_log ? m_log->steps.size() : 0;
        tick();
        return static_cast<int>(m_log->steps.size() - before);
    }
    StepLog& log() { return *m_log; }

    bool close = false;
    bool allow_close = true;
    int close_requests = 0;
    int framework_closes = 0;

private:
    bool m_with_screen_system;
    StepLog* m_log = nullptr;
};

class AppTest : public test_support::FreshLogTest {
protected:
    AppTest() : FreshLogTest("apptest") {}

    void SetUp() override
    {
        FreshLogTest::SetUp();
        fresh_stores();
        std::filesystem::current_path(work_path(""));
        m_previous_counter = Zest::SetPerformanceCounter({[this] { return m_counter; }, 1000});
    }
    void TearDown() override
    {
        m_app.reset();
        Zest::SetPerformanceCounter(m_previous_counter);
        fresh_stores();
        FreshLogTest::TearDown();
    }

    static void fresh_stores()
    {
        fenwix::detail::reset_paths_for_tests();
        velko::app_config().reset_for_tests();
        velko::user_config().reset_for_tests();
    }

    // The application file beside the program, as shipped; what earlier starts wrote into the
    // program folder's overlay (and would be read first) is gone.
    void ship_config(const std::string& nodes)
    {
        std::filesystem::remove_all(at("config/seekscape"));
        std::filesystem::create_directories(at("prog/config"));
        write_file(at("prog/config/config.cfg.xml"), "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<root>" +
                                                         nodes + "</root>\n");
    }

    TestApp& start(bool with_screen_system = true)
    {
        m_app = std::make_unique<TestApp>(with_screen_system);
        m_app->Init();
        EXPECT_NE(m_app->mHWnd, 0u);
        return *m_app;
    }

    void post(std::uint32_t message, std::uint32_t wparam, std::uint32_t lparam = 0)
    {
        ASSERT_TRUE(post_message(m_app->mHWnd, message, wparam, lparam));
        pump_messages();
    }

    void advance(std::int64_t ms) { m_counter += ms; }

    // H pressed and released as the keyboard sends it (to the only visible window), with Control
    // held or not: the Control key's state is the platform's, from the key events.
    void press_h(bool with_control)
    {
        SDL_Event event{};
        event.key.keysym.sym = SDLK_h;
        event.key.keysym.scancode = SDL_SCANCODE_H;
        event.key.keysym.mod = with_control ? KMOD_LCTRL : KMOD_NONE;
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        // The platform keeps the modifiers of the latest event it translated: a pump per event.
        pump_messages();
        event.type = SDL_KEYUP;
        event.key.state = SDL_RELEASED;
        event.key.keysym.mod = KMOD_NONE;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        pump_messages();
    }

    test_support::ScriptedClock m_clock;
    std::int64_t m_counter = 7000;
    Zest::PerformanceCounter m_previous_counter;
    std::unique_ptr<TestApp> m_app;
};

// ---- The step ------------------------------------------------------------------------------

TEST_F(AppTest, TheStepIsTheTruncatedConfiguredSecondsPlusOneMillisecond)
{
    struct Case {
        const char* config;
        std::uint64_t step;
    };
    // 0.01f x 1000 is 10.0f in float: 11 ms.
    for (const Case& c : {Case{"", 33}, Case{"<app dt=\"0.01\"/>", 11}}) {
        fresh_stores();
        ship_config(c.config);
        TestApp& app = start();
        EXPECT_EQ(app.step_ms(), c.step) << c.config;
        m_app.reset();
    }
}

TEST_F(AppTest, AStepLengthThatIsNoLengthStopsTheStartNamingTheFile)
{
    for (const char* dt : {"-0.5", "1e30"}) {
        fresh_stores();
        ship_config(std::string("<app dt=\"") + dt + "\"/>");
        m_app = std::make_unique<TestApp>();
        try {
            m_app->Init();
            ADD_FAILURE() << dt << ": started";
        } catch (const std::domain_error& failure) {
            const std::string text = failure.what();
            EXPECT_NE(text.find(m_app->app_config_path()), std::string::npos) << text;
            EXPECT_NE(text.find("app/@dt"), std::string::npos) << text;
        }
        EXPECT_EQ(m_app->mHWnd, 0u) << dt;
        m_app.reset();
    }
}

// ---- The colour depth ----------------------------------------------------------------------

// The application file's colour depth is the display's: its mode bits, its surfaces' format, and
// the pixels of a frame drawn on the screen image and presented.
TEST_F(AppTest, TheConfiguredColourDepthIsTheScreensAndFramesAreDrawnInIt)
{
    const struct {
        const char* config;
        std::int32_t modeBits;
        std::int32_t bitCount;
        std::uint32_t greenMask;
        std::uint32_t red;  // an opaque red pixel as stored
    } cases[] = {
        {"", 16, 16, 0x07E0, 0xF800},  // none given: 16 bits
        {"<screen color_depth=\"16\"/>", 16, 16, 0x07E0, 0xF800},
        {"<screen color_depth=\"15\"/>", 15, 16, 0x03E0, 0x7C00},
        // A 32-bit fill scales each channel by its mask: 255 is stored as 254.
        {"<screen color_depth=\"32\"/>", 32, 32, 0x0000FF00, 0x00FE0000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        fresh_stores();
        ship_config(c.config);
        TestApp& app = start();
        ASSERT_NE(app.mDDInterface, nullptr);
        Zest::DDInterface& display = *app.mDDInterface;
        EXPECT_EQ(app.mColorDepth, c.modeBits);
        EXPECT_EQ(display.mModeBits, c.modeBits);
        EXPECT_EQ(display.mBitCount, c.bitCount);
        EXPECT_EQ(display.mGMask, c.greenMask);

        Zest::DDImage* screen = display.GetScreenImage();
        ASSERT_NE(screen, nullptr);
        {
            Zest::Graphics g(screen);
            g.SetColor(Zest::Color(255, 0, 0));
            g.FillRect(2, 3, 4, 4);
        }
        ASSERT_TRUE(display.Redraw()) << display.mLastError;
        const platform::SurfacePtr& surface = screen->mSurface;
        ASSERT_NE(surface, nullptr);
        ASSERT_EQ(surface->GetFormat().mBitCount, c.bitCount);
        const std::uint8_t* at = surface->Pixels() + 3 * surface->GetPitch() + 2 * (c.bitCount / 8);
        std::uint32_t stored = 0;
        std::memcpy(&stored, at, static_cast<std::size_t>(c.bitCount / 8));
        EXPECT_EQ(stored & (c.bitCount == 16 ? 0xFFFFu : 0x00FFFFFFu), c.red);
        m_app.reset();
    }
}

TEST_F(AppTest, AColourDepthTheScreenCannotHaveStopsTheStartNamingTheFile)
{
    for (const char* depth : {"24", "8", "0"}) {
        fresh_stores();
        ship_config(std::string("<screen color_depth=\"") + depth + "\"/>");
        m_app = std::make_unique<TestApp>();
        try {
            m_app->Init();
            ADD_FAILURE() << depth << ": started";
        } catch (const std::domain_error& failure) {
            const std::string text = failure.what();
            EXPECT_NE(text.find(m_app->app_config_path()), std::string::npos) << text;
            EXPECT_NE(text.find("screen/@color_depth"), std::string::npos) << text;
        }
        EXPECT_EQ(m_app->mHWnd, 0u) << depth;
        m_app.reset();
    }
}

// ---- The user's configuration at the end ---------------------------------------------------

TEST_F(AppTest, TheEndSavesTheUserStoreButAnAppNeverStartedWritesNothing)
{
    const std::string user_file = at("config/seekscape/config/config_user.cfg.xml");
    std::filesystem::create_directories(at("prog/config"));
    write_file(at("prog/config/config_user.cfg.xml"), "<root><sound volume=\"55\"/></root>");

    // Its store was never loaded: saving it would hide the user's file behind an empty one.
    std::make_unique<TestApp>().reset();
    EXPECT_FALSE(std::filesystem::exists(user_file));

    start();
    velko::user_config().set("sound/@volume", 70);
    m_app.reset();
    velko::ConfigStore saved;
    ASSERT_TRUE(saved.load(user_file));
    EXPECT_EQ(saved.get("sound/@volume"), "70");
}

TEST_F(AppTest, ControlsStillOnTheWidgetsWhenTheApplicationEndsKeepTheirOwnWidgets)
{
    start();
    // A screen's root left on the manager, a plain widget hung on it, and a plain widget beside.
    fenwix::Control root;
    fenwix::Control child;
    root.add_child(&child);
    auto* plain_on_control = new Zest::Widget;
    root.widget()->AddWidget(plain_on_control);
    m_app->mWidgetManager->AddWidget(root.widget());
    m_app->mWidgetManager->AddWidget(new Zest::Widget);

    m_app.reset();
    // The controls' widgets were taken off, not deleted: they are still theirs, with what hangs on them.
    EXPECT_EQ(root.widget()->mParent, nullptr);
    EXPECT_EQ(child.parent(), &root);
    EXPECT_TRUE(root.widget()->HasWidget(plain_on_control));
    root.widget()->RemoveWidget(plain_on_control);
    delete plain_on_control;
}

TEST_F(AppTest, TimeGathersUntilAStepAndAStallRunsFiveStepsAndDropsTheRest)
{
    TestApp& app = start();
    ASSERT_EQ(app.step_ms(), 33u);

    advance(20);
    EXPECT_EQ(app.tick_steps(), 0);
    // The 20 ms were kept: 35 ms run one step and leave 2.
    advance(15);
    EXPECT_EQ(app.tick_steps(), 1);
    advance(30);
    EXPECT_EQ(app.tick_steps(), 0);
    advance(1);
    EXPECT_EQ(app.tick_steps(), 1);

    advance(1000);
    EXPECT_EQ(app.tick_steps(), 5);
    // The rest of the second is gone, not owed.
    advance(32);
    EXPECT_EQ(app.tick_steps(), 0);
    advance(1);
    EXPECT_EQ(app.tick_steps(), 1);
}

TEST_F(AppTest, QueuedInputGoesToTheFirstStepOfATickOnly)
{
    TestApp& app = start();
    post(WM_KEYDOWN, kKeyA);
    ASSERT_EQ(app.queued_messages().size(), 1u);
    EXPECT_FALSE(app.log().input().is_key_down(kKeyA));  // not before a step

    advance(99);
    EXPECT_EQ(app.tick_steps(), 3);
    EXPECT_EQ(app.log().steps, (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(app.queued_messages().empty());
}

TEST_F(AppTest, InputIsQueuedOnlyForAScreenSystemAndCharactersAsWindows1251Bytes)
{
    TestApp& app = start();
    post(WM_CHAR, 0x0430);  // Cyrillic a
    post(WM_CHAR, u'x');
    post(WM_MOUSEWHEEL, 120u << 16, 0x00050007);
    post(WM_NCMOUSEMOVE, 0, 0);
    post(WM_USER + 1, 3, 4);  // neither input nor an application message
    post(0x8001, 1, 2);
    std::vector<std::vector<std::uint32_t>> queued;
    for (const fenwix::QueuedMessage& m : app.queued_messages())
        queued.push_back({m.message(), m.wparam(), m.lparam()});
    EXPECT_EQ(queued, (std::vector<std::vector<std::uint32_t>>{{WM_CHAR, 0xE0, 0},
                                                               {WM_CHAR, 'x', 0},
                                                               {WM_MOUSEWHEEL, 120u << 16, 0x00050007},
                                                               {WM_NCMOUSEMOVE, 0, 0},
                                                               {0x8001, 1, 2}}));

    m_app.reset();
    fresh_stores();
    TestApp& bare = start(false);
    post(WM_KEYDOWN, kKeyA);
    EXPECT_TRUE(bare.queued_messages().empty());
    advance(33);
    bare.tick();
    EXPECT_FALSE(bare.mShutdown);
}

TEST_F(AppTest, MayCloseShutsTheApplicationDownAfterTheTick)
{
    TestApp& app = start();
    app.tick();
    EXPECT_FALSE(app.mShutdown);
    app.close = true;
    app.tick();
    EXPECT_TRUE(app.mShutdown);
}

// ---- The window procedure ------------------------------------------------------------------

TEST_F(AppTest, TheWindowIsHookedOnceAndCentredOnTheDesktopWhateverPlaceWasKept)
{
    m_app = std::make_unique<TestApp>();
    // A place remembered from an earlier run.
    m_app->mPreferredX = 5;
    m_app->mPreferredY = 7;
    m_app->Init();
    TestApp& app = *m_app;
    ASSERT_TRUE(app.mIsWindowed);
    EXPECT_EQ(window_proc(app.mHWnd), &fenwix::App::window_proc);
    std::int32_t x = 0, y = 0;
    ASSERT_TRUE(window_position(app.mHWnd, x, y));
    // The dummy desktop: 1024 x 768, no frame around a 640 x 480 window.
    EXPECT_EQ(x, 192);
    EXPECT_EQ(y, 144);

    // Made again (a mode switch): still one wrapper in front of the framework.
    app.SwitchScreenMode(true, false, true);
    EXPECT_EQ(window_proc(app.mHWnd), &fenwix::App::window_proc);
    app.close_requests = 0;
    app.framework_closes = 0;
    send_message(app.mHWnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.close_requests, 1);
    EXPECT_EQ(app.framework_closes, 1);
}

TEST_F(AppTest, OnlyTheWindowsOwnCloseIsOfferedAndARefusalStopsIt)
{
    struct Case {
        std::uint32_t wparam;
        bool allow;
        int asked;
        int reached_framework;
    };
    TestApp& app = start();
    for (const Case& c : {Case{0, false, 1, 0}, Case{0, true, 1, 1}, Case{1, false, 0, 1}}) {
        app.allow_close = c.allow;
        app.close_requests = 0;
        app.framework_closes = 0;
        send_message(app.mHWnd, WM_CLOSE, c.wparam, 0);
        EXPECT_EQ(app.close_requests, c.asked) << c.wparam << " " << c.allow;
        EXPECT_EQ(app.framework_closes, c.reached_framework) << c.wparam << " " << c.allow;
        EXPECT_TRUE(window_exists(app.mHWnd));
    }
}

TEST_F(AppTest, TheWindowsCloseIsRecordedAskedAgainByTheReplayAndNotAskedWhilePlaying)
{
    struct Case {
        const char* run;
        bool recording;
        bool playing;
        int asked;
        int reached_framework;
        bool recorded;
    };
    TestApp& app = start();
    app.allow_close = false;
    app.mUpdateCount = 40;
    for (const Case& c : {Case{"live", false, false, 1, 0, false}, Case{"recording", true, false, 1, 0, true},
                          Case{"playing", false, true, 0, 1, false}}) {
        app.mRecordingDemo = c.recording;
        app.mPlayingDemo = c.playing;
        app.mDemoBuffer.Clear();
        app.mLastDemoEventTime = 38;
        app.close_requests = 0;
        app.framework_closes = 0;
        // The window's close button, as the window system reports it.
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = SDL_WINDOWEVENT_CLOSE;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        pump_messages();
        EXPECT_EQ(app.close_requests, c.asked) << c.run;
        EXPECT_EQ(app.framework_closes, c.reached_framework) << c.run;
        ASSERT_EQ(app.mDemoBuffer.GetDataLen() > 0, c.recorded) << c.run;
        if (!c.recorded)
            continue;
        // One record at update 40: two updates after the last, group 0, no payload.
        app.mDemoBuffer.mReadBitPos = 0;
        EXPECT_EQ(app.mDemoBuffer.ReadNumBits(4, false), 2);
        EXPECT_EQ(app.mDemoBuffer.ReadNumBits(1, false), 0);
        EXPECT_EQ(app.mDemoBuffer.ReadNumBits(5, false), Zest::ZestAppBase::DEMO_CLOSE_REQUEST);
        EXPECT_EQ(app.mDemoBuffer.BitsLeft(), 0);

        // Played back at its update, it asks again; whatever the answer, the record closes nothing.
        for (const bool allow : {false, true}) {
            app.mRecordingDemo = false;
            app.mPlayingDemo = true;
            app.allow_close = allow;
            app.mDemoBuffer.mReadBitPos = 0;
            app.mDemoNeedsCommand = true;
            app.mLastDemoEventTime = 38;
            app.close_requests = 0;
            app.mUpdateCount = 38;
            app.ProcessDemoEvents();
            EXPECT_EQ(app.close_requests, 0) << allow;
            app.mUpdateCount = 40;
            app.ProcessDemoEvents();
            EXPECT_EQ(app.close_requests, 1) << allow;
            EXPECT_EQ(app.framework_closes, 0) << allow;
            EXPECT_FALSE(app.mShutdown) << allow;
        }
        app.allow_close = false;
    }
    app.mRecordingDemo = false;
    app.mPlayingDemo = false;
}

TEST_F(AppTest, NothingIsQueuedWhileTheEditorIsShownAndCtrlHNeedsTheConfigurationKey)
{
    for (const bool enabled : {false, true}) {
        m_app.reset();
        fresh_stores();
        ship_config(enabled ? "<app use_visual_property_holders=\"true\"/>" : "");
        TestApp& app = start();
        EXPECT_EQ(fenwix::visual_holders_manager(), enabled ? &app.visual_holders() : nullptr);

        press_h(true);
        EXPECT_EQ(app.visual_holders().is_shown(), enabled);
        EXPECT_EQ(fenwix::is_visual_editing(), enabled);
        const std::size_t queued = app.queued_messages().size();
        post(WM_KEYDOWN, kKeyA);
        post(WM_LBUTTONDOWN, 1, 0x00100010);
        EXPECT_EQ(app.queued_messages().size(), queued + (enabled ? 0 : 2)) << enabled;

        // H alone does nothing.
        press_h(false);
        EXPECT_EQ(app.visual_holders().is_shown(), enabled);
    }
    // Once shown, Ctrl+H hides it again and input is queued again.
    TestApp& app = *m_app;
    press_h(true);
    EXPECT_FALSE(app.visual_holders().is_shown());
    const std::size_t queued = app.queued_messages().size();
    post(WM_KEYDOWN, kKeyA);
    EXPECT_EQ(app.queued_messages().size(), queued + 1);
}

TEST_F(AppTest, F9ShowsThePropertyWindowAndHidingItSavesTheChangedProperties)
{
    TestApp& app = start();
    app.property_window().set_library_path(SEEKSCAPE_PROPERTY_WND_TEST_LIBRARY);
    ASSERT_EQ(velko::fenwix::property_manager()->file_name(), "xml/properties.xml");
    post(WM_KEYDOWN, VK_F9);
    EXPECT_TRUE(app.property_window().is_shown());

    velko::fenwix::property_manager()->create_group("menu/start");
    velko::fenwix::property_manager()->set_changed();
    post(WM_KEYDOWN, VK_F9);
    EXPECT_FALSE(app.property_window().is_shown());
    EXPECT_FALSE(velko::fenwix::property_manager()->changed());
    EXPECT_TRUE(std::filesystem::exists(work_path("xml/properties.xml")));
}

// The tooltip under a resting pointer is the screen system's business at once, between steps.
class AppHover : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        start();
        m_app->mWidgetManager->AddWidget(m_control.widget());
    }
    void TearDown() override
    {
        m_app->mWidgetManager->RemovePopupWidget();
        m_app->mWidgetManager->RemoveWidget(m_control.widget());
        AppTest::TearDown();
    }
    bool tip_shown() const { return m_app->mWidgetManager->mPopupWidget == m_control.tip->widget(); }

    TipControl m_control;
};

TEST_F(AppHover, AHoverIsHandledAtOnceAndNeverQueued)
{
    send_message(m_app->mHWnd, WM_MOUSEHOVER, 0, 0x000A000A);
    EXPECT_TRUE(tip_shown());
    EXPECT_TRUE(m_app->queued_messages().empty());
}

TEST_F(AppHover, WhilePlayingTheHoverComesFromARestOnTheUpdateCount)
{
    TestApp& app = *m_app;
    app.mPlayingDemo = true;
    // A live hover is not the recording's.
    send_message(app.mHWnd, WM_MOUSEHOVER, 0, 0x000A000A);
    EXPECT_FALSE(tip_shown());

    app.mUpdateCount = 10;
    app.DemoInputMessage(app.mHWnd, WM_MOUSEMOVE, 0, 0x000A000A);
    app.mUpdateCount = 49;  // 390 ms of rest
    app.tick();
    EXPECT_FALSE(tip_shown());
    app.mUpdateCount = 50;
    app.tick();
    EXPECT_TRUE(tip_shown());

    // Shown once per rest: a new move arms it again.
    app.mWidgetManager->RemovePopupWidget();
    app.mUpdateCount = 100;
    app.tick();
    EXPECT_FALSE(tip_shown());
    app.DemoInputMessage(app.mHWnd, WM_MOUSEMOVE, 0, 0x000B000B);
    app.mUpdateCount = 140;
    app.tick();
    EXPECT_TRUE(tip_shown());
    app.mPlayingDemo = false;
}

// ---- Inactivity ----------------------------------------------------------------------------

TEST_F(AppTest, PassesSleepOnceTheWindowHasBeenInactiveForFiveSeconds)
{
    TestApp& app = start();
    app.UpdateApp();
    app.mActive = false;
    const auto sleeps = [this] { return m_clock.sleeps(); };
    const std::uint64_t before = sleeps();

    app.UpdateApp();
    advance(5000);
    app.UpdateApp();
    EXPECT_EQ(sleeps(), before);
    advance(1);
    app.UpdateApp();
    EXPECT_EQ(sleeps(), before + 1);
    EXPECT_EQ(m_clock.slept_ms(), 10u);

    // Active again: no sleep at once; the next loss counts from 0.
    app.mActive = true;
    app.UpdateApp();
    app.mActive = false;
    app.UpdateApp();
    advance(4000);
    app.UpdateApp();
    EXPECT_EQ(sleeps(), before + 1);
    advance(1001);
    app.UpdateApp();
    EXPECT_EQ(sleeps(), before + 2);
}

// ---- Replays -------------------------------------------------------------------------------

TEST_F(AppTest, WhilePlayingOnlyReplayedInputIsQueuedAndTimeIsTheUpdateCount)
{
    TestApp& app = start();
    app.mPlayingDemo = true;
    post(WM_KEYDOWN, kKeyA);
    EXPECT_TRUE(app.queued_messages().empty());

    app.DemoInputMessage(app.mHWnd, WM_CHAR, 0x0431, 0);  // Cyrillic be
    app.DemoInputMessage(app.mHWnd, WM_KEYDOWN, kKeyA, 0);
    ASSERT_EQ(app.queued_messages().size(), 2u);
    EXPECT_EQ(app.queued_messages()[0].wparam(), 0xE1u);

    // The counter does not matter: 10 updates of 10 ms are 100 ms, three steps.
    advance(5000);
    app.mUpdateCount = 10;
    EXPECT_EQ(app.tick_steps(), 3);
    EXPECT_EQ(app.log().steps, (std::vector<bool>{true, false, false}));
    app.mPlayingDemo = false;
}

// ---- Keys a focused edit box uses ------------------------------------------------------------

// A control of the screen that reacts to every key press and character it is offered, and so keeps
// them from the screen's root.
class KeyProbe : public fenwix::Control {
public:
    fenwix::EventResult accept_event(velko::events::Event* event) override
    {
        return fenwix::EventResult(dynamic_cast<fenwix::KeyPressEvent*>(event) != nullptr ||
                                   dynamic_cast<fenwix::CharEvent*>(event) != nullptr);
    }
    fenwix::EventResult handle_event(velko::events::Event* event) override
    {
        if (const auto* key = dynamic_cast<fenwix::KeyPressEvent*>(event))
            presses.push_back(key->key());
        else if (const auto* c = dynamic_cast<fenwix::CharEvent*>(event))
            chars.push_back(c->character());
        return fenwix::EventResult(true);
    }

    std::vector<int> presses;
    std::vector<int> chars;
};

// A screen on the application's screen system with a focused edit box and the probe beside it.
struct EditScreen {
    explicit EditScreen(TestApp& app)
    {
        std::filesystem::create_directories("skin");
        std::ofstream("skin/edit.xml") << "<menu><start dimensions=\"640;480\"><edit dimensions=\"200;20\"/></start></menu>";
        fenwix::set_skin_file("skin/edit.xml");
        fenwix::set_resources_file("");
        fenwix::create_skin(app.resource_manager());
        auto* font = new Zest::ResourceManager::FontRes();
        font->mId = "menu/start/edit/font";
        font->mFont = new Zest::test::FixedWidthFont(10, 12, 2, 16);
        app.resource_manager()->mFontMap[font->mId] = font;

        screen = std::make_unique<fenwix::BasicScreen>(app.screen_system(), "menu/start");
        app.screen_system()->push_screen(screen.get());
        app.screen_system()->calculate();
        screen->control()->add_child(&probe);
        box = std::make_unique<fenwix::EditBox>(screen->control(), "menu/start/edit");
        box->focus();
    }
    ~EditScreen()
    {
        box.reset();
        probe.detach();
        screen.reset();
        test_support::reset_skin_module();
    }

    std::unique_ptr<fenwix::BasicScreen> screen;
    KeyProbe probe;
    std::unique_ptr<fenwix::EditBox> box;
};

struct TypedInput {
    std::uint32_t message;
    std::uint32_t wparam;
};

// "k7", a backspace, then keys the box leaves alone: Escape, F2 and Enter.
const TypedInput kTyping[] = {
    {WM_KEYDOWN, 'K'},   {WM_CHAR, 'k'}, {WM_KEYUP, 'K'},   {WM_KEYDOWN, '7'},       {WM_CHAR, '7'},
    {WM_KEYUP, '7'},     {WM_KEYDOWN, VK_BACK}, {WM_CHAR, 8}, {WM_KEYUP, VK_BACK}, {WM_KEYDOWN, VK_ESCAPE},
    {WM_CHAR, 27},       {WM_KEYUP, VK_ESCAPE}, {WM_KEYDOWN, VK_F2}, {WM_KEYUP, VK_F2}, {WM_KEYDOWN, VK_RETURN},
    {WM_CHAR, 13},       {WM_KEYUP, VK_RETURN},
};

// What reaches the probe: only what the box left.
void expect_only_unused_keys(const EditScreen& scene, const char* run)
{
    EXPECT_EQ(scene.box->text(), u"k") << run;
    EXPECT_EQ(scene.probe.presses, (std::vector<int>{VK_ESCAPE, VK_F2, VK_RETURN})) << run;
    EXPECT_EQ(scene.probe.chars, (std::vector<int>{8, 27, 13})) << run;
}

// A fast-forward runs many updates in one pass of the loop: each takes its steps as it ends, as in
// the recorded run, where a pass followed each update. Live, the pass takes them.
TEST_F(AppTest, WhilePlayingOrRecordingEveryUpdateTakesItsStepsWithoutAPass)
{
    TestApp& app = start();
    for (const bool playing : {true, false}) {
        (playing ? app.mPlayingDemo : app.mRecordingDemo) = true;
        app.mUpdateCount = 0;
        app.tick();
        const std::size_t before = app.log().steps.size();
        // 100 ms of updates: three steps, the first with the queued input.
        for (int i = 0; i < 10; ++i)
            app.UpdateWidgets();
        EXPECT_EQ(app.log().steps.size() - before, 3u) << playing;
        app.mPlayingDemo = false;
        app.mRecordingDemo = false;
    }
    const std::size_t live = app.log().steps.size();
    app.UpdateWidgets();
    EXPECT_EQ(app.log().steps.size(), live);
}

TEST_F(AppTest, KeysTheFocusedEditBoxUsesAreHandledLivePlayedAndRecorded)
{
    Zest::Buffer recorded;
    {
        TestApp& app = start();
        EditScreen scene(app);
        for (const TypedInput& input : kTyping)
            post(input.message, input.wparam);
        app.ProcessDeferredMessages(false);
        advance(5000);
        app.tick();
        expect_only_unused_keys(scene, "live");
    }
    {
        m_app.reset();
        TestApp& app = start();
        EditScreen scene(app);
        app.mRecordingDemo = true;
        for (const TypedInput& input : kTyping)
            post(input.message, input.wparam);
        // The records reach the wrapper's queue before the widgets have had them.
        app.ProcessDeferredMessages(false);
        app.mUpdateCount = 10;
        app.tick();
        app.mRecordingDemo = false;
        expect_only_unused_keys(scene, "recording");
        recorded = app.mDemoBuffer;
    }
    {
        m_app.reset();
        TestApp& app = start();
        EditScreen scene(app);
        app.mPlayingDemo = true;
        app.mDemoBuffer.SetData(recorded.mData.data(), recorded.GetDataLen());
        app.mLastDemoEventTime = 0;
        app.mDemoNeedsCommand = true;
        app.ProcessDemoEvents();
        app.mUpdateCount = 10;
        app.tick();
        app.mPlayingDemo = false;
        expect_only_unused_keys(scene, "playing");
    }
}

// ---- Sounds ------------------------------------------------------------------------------------

// A sound manager whose instances note their release; when it is deleted it counts those still held.
class HeldSoundsManager : public Zest::DSoundManager {
public:
    class Tracked : public Zest::SoundInstance {
    public:
        explicit Tracked(Zest::SoundInstance* real) : m_real(real) {}
        void Release() override
        {
            released = true;
            m_real->Release();
        }
        void SetBaseVolume(double volume) override { m_real->SetBaseVolume(volume); }
        void SetBasePan(int pan) override { m_real->SetBasePan(pan); }
        void AdjustPitch(double semitones) override { m_real->AdjustPitch(semitones); }
        void SetVolume(double volume) override { m_real->SetVolume(volume); }
        void SetPan(int pan) override { m_real->SetPan(pan); }
        bool Play(bool looping, bool auto_release) override { return m_real->Play(looping, auto_release); }
        void Stop() override { m_real->Stop(); }
        bool IsPlaying() override { return m_real->IsPlaying(); }
        bool IsReleased() override { return released || m_real->IsReleased(); }
        double GetVolume() override { return m_real->GetVolume(); }
        bool released = false;

    private:
        Zest::SoundInstance* m_real;
    };

    HeldSoundsManager(void* window, int& held_at_end) : DSoundManager(window, false), m_held_at_end(held_at_end) {}
    ~HeldSoundsManager() override
    {
        m_held_at_end = 0;
        for (const auto& instance : m_instances)
            m_held_at_end += instance->released ? 0 : 1;
    }
    Zest::SoundInstance* AcquireSoundInstance(int id) override
    {
        Zest::SoundInstance* real = DSoundManager::AcquireSoundInstance(id);
        if (real == nullptr)
            return nullptr;
        m_instances.push_back(std::make_unique<Tracked>(real));
        return m_instances.back().get();
    }

private:
    int& m_held_at_end;
    std::vector<std::unique_ptr<Tracked>> m_instances;
};

// A looping sound still playing when the application ends is let go while its manager lives:
// otherwise its handle would outlive the manager and the next application's sounds find it freed.
TEST_F(AppTest, SoundsStillHeldAreLetGoBeforeTheSoundManagerGoes)
{
    test_support::OfflineAudio audio(true);
    ASSERT_TRUE(fenwix::write_silent_wav("held.wav"));
    int held_at_end = -1;
    int window = 0;
    {
        TestApp& app = start();
        delete app.mSoundManager;
        app.mSoundManager = new HeldSoundsManager(&window, held_at_end);
        ASSERT_NE(fenwix::play_sound("held", true), 0);
        m_app.reset();
    }
    EXPECT_EQ(held_at_end, 0);
}

} } // namespace
