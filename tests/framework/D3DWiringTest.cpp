// The 3D back-end as the display uses it: the video-card test's verdict at initialisation, a failed
// device call switching the display to 2D at the next presentation, which drawing contexts count as
// 3D, and the screen image drawn through the back-end on the window's renderer and presented, against
// the software path.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DisplayOnWindow.h"
#include "DisplayTestWorld.h"
#include "framework/app/SettingsStore.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/D3DInterface.h"
#include "framework/display/D3DTester.h"
#include "framework/display/D3DTextures.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Color.h"
#include "framework/graphics/Graphics.h"
#include "platform/MessageBox.h"
#include "platform/RenderDevice.h"
#include "platform/Screen.h"
#include "platform/Window.h"
#include "support/RecordingRenderDevice.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace Zest;

// The application's mRegistryKey and every SettingsStore in these tests use this key, so a test
// reads exactly what the application wrote.
constexpr const char* kKey = "Tests\\Wiring";

// An application with a settings key of its own that counts its fresh-verdict hook.
class WiringApp : public ZestAppBase {
public:
    WiringApp()
    {
        // 160 x 120 is the window, buffer and draw-target size the pixel comparisons below expect.
        mWidth = 160;
        mHeight = 120;
        mTitle = u"3D wiring test";
        mRegistryKey = kKey;
    }
    // Counted so a test can check that the hook runs once per fresh verdict and not again.
    void On3DTestCompleted() override { ++verdicts; }
    int verdicts = 0;
};

// The window's renderer as it is, but standing for an accelerated one: what the dummy video driver
// cannot give, so that the 3D path runs on its software renderer.
class AcceleratedStandIn final : public platform::RenderDevice {
public:
    // Takes ownership of the window's renderer and forwards every call to it unchanged.
    explicit AcceleratedStandIn(std::unique_ptr<platform::RenderDevice> inner) : m_inner(std::move(inner)) {}

    platform::RenderCaps caps() const override
    {
        platform::RenderCaps caps = m_inner->caps();
        // The only change from the inner renderer: caps report it as accelerated.
        caps.accelerated = true;
        return caps;
    }
    const std::string& error() const override { return m_inner->error(); }
    platform::RenderTexture* create_texture(std::int32_t width, std::int32_t height, platform::TextureFormat format,
                                            bool target) override
    {
        return m_inner->create_texture(width, height, format, target);
    }
    void destroy_texture(platform::RenderTexture* texture) override { m_inner->destroy_texture(texture); }
    bool update_texture(platform::RenderTexture* texture, const void* pixels, std::int32_t pitch) override
    {
        return m_inner->update_texture(texture, pixels, pitch);
    }
    bool set_texture_linear(platform::RenderTexture* texture, bool linear) override
    {
        return m_inner->set_texture_linear(texture, linear);
    }
    bool set_target(platform::RenderTexture* target) override { return m_inner->set_target(target); }
    platform::RenderTexture* target() const override { return m_inner->target(); }
    bool clear(std::uint32_t argb) override { return m_inner->clear(argb); }
    bool draw_triangles(platform::RenderTexture* texture, platform::BlendMode blend,
                        const platform::RenderVertex* vertices, std::int32_t vertexCount, const std::int32_t* indices,
                        std::int32_t indexCount) override
    {
        return m_inner->draw_triangles(texture, blend, vertices, vertexCount, indices, indexCount);
    }
    bool draw_lines(platform::BlendMode blend, std::uint32_t argb, const float* points,
                    std::int32_t pointCount) override
    {
        return m_inner->draw_lines(blend, argb, points, pointCount);
    }
    bool flush() override { return m_inner->flush(); }
    bool read_pixels(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::uint32_t* argb,
                     std::int32_t pitch) override
    {
        return m_inner->read_pixels(x, y, width, height, argb, pitch);
    }

private:
    std::unique_ptr<platform::RenderDevice> m_inner;
};

// A fresh settings folder and a window of the application's size on the dummy driver.
class Wiring : public test_support::TempFolderTest {
protected:
    Wiring() : TempFolderTest("", UserFolders::made) {}

    void SetUp() override
    {
        TempFolderTest::SetUp();
        // The working folder is moved into the temporary folder so relative paths used during the
        // test resolve there.
        std::filesystem::current_path(work_path(""));
        std::string error;
        // Video must be initialised before any window is made; TearDown quits it last, after
        // closing the windows.
        ASSERT_TRUE(platform::video_init(error)) << error;
        // gD3DDevice is global, so its last error is cleared here and in TearDown so one test's
        // error does not reach the next.
        gD3DDevice.mLastError.clear();
    }
    void TearDown() override
    {
        // The application's main window is closed first, then the window OpenDisplay made, if any;
        // a zero handle means OpenDisplay did not run.
        Zest::testing::CloseMainWindow(app);
        if (window != 0)
            platform::destroy_window(window);
        platform::video_quit();
        gD3DDevice.mLastError.clear();
        TempFolderTest::TearDown();
    }

    // A window and the application's display on it, initialised in 2D.
    void OpenDisplay()
    {
        platform::WindowRequest request;
        request.title = u"3D wiring test";
        request.client_width = app.mWidth;
        request.client_height = app.mHeight;
        request.shown = true;
        window = platform::create_window(request, &platform::default_window_proc);
        ASSERT_NE(window, 0u) << platform::error_text();
        app.mDDInterface = new DDInterface(&app);
        // The display must initialise to RESULT_OK on the new window before RunIn3D can switch it.
        ASSERT_EQ(Display().Init(window, true), DDInterface::RESULT_OK) << Display().mLastError;
    }

    // The display switched to 3D on the window's renderer, as its initialisation in 3D makes it
    // where the renderer is accelerated.
    void RunIn3D()
    {
        DDInterface& display = Display();
        // mUse3D is set before CreateScreenImage, and the test
        // OnlyTheThreeDScreenImageDrawsAsThreeD checks that the screen image made after this
        // counts as 3D.
        display.mUse3D = true;
        display.CreateScreenImage(false);
        std::unique_ptr<platform::RenderDevice> device = platform::screen_render_device(*display.mScreen);
        ASSERT_NE(device, nullptr);
        display.mRenderDevice = new AcceleratedStandIn(std::move(device));
        // An ARGB8888 render target the size of the display buffer; the last argument is the one
        // AcceleratedStandIn passes on as target.
        display.mDrawTarget = display.mRenderDevice->create_texture(display.mBufferWidth, display.mBufferHeight,
                                                                    platform::TextureFormat::ARGB8888, true);
        ASSERT_NE(display.mDrawTarget, nullptr) << display.mRenderDevice->error();
        // D3DInterface is initialised only after the renderer and draw target exist; its failure
        // text is read from gD3DDevice.mLastError.
        display.mD3D = new D3DInterface();
        ASSERT_TRUE(display.mD3D->Init(&display)) << gD3DDevice.mLastError;
    }

    DDInterface& Display() { return *app.mDDInterface; }

    static bool Stored(const std::string& name, std::string* text = nullptr)
    {
        SettingsValue value;
        if (!SettingsStore(kKey).Read(name, value))
            return false;
        if (text != nullptr)
            text->assign(value.mData.begin(), value.mData.end());
        return true;
    }

    WiringApp app;
    platform::WindowHandle window = 0;
};

TEST_F(Wiring, FreshVerdictErasesTheStoredChoiceAndCallsTheHookOnce)
{
    // A stored choice of 3D asks for a test; the dummy driver has no accelerated renderer.
    SettingsValue on;
    on.mType = kSettingsDword;
    // The four bytes of the DWORD 1, low byte first.
    on.mData = {1, 0, 0, 0};
    ASSERT_TRUE(SettingsStore(kKey).Write("Is3D", on));

    // A stored choice of 3D makes creating the main window run the video-card test; the dummy
    // driver fails it.
    app.CreateMainWindow();
    ASSERT_NE(app.mDDInterface, nullptr);
    EXPECT_EQ(app.verdicts, 1);
    // The failed fresh verdict erases the stored choice, and the application reports neither
    // acceleration nor a passed test.
    EXPECT_FALSE(Stored("Is3D"));
    EXPECT_FALSE(app.Is3DAccelerated());
    EXPECT_FALSE(app.Passed3DTest());
    ASSERT_NE(app.mDDInterface->mTester, nullptr);
    EXPECT_EQ(app.mDDInterface->mTester->mFailureReason, "No DirectDrawCreateEx");
    EXPECT_TRUE(app.mDDInterface->mReady);

    // One test per display: initialising again announces nothing.
    EXPECT_EQ(app.InitDisplay(), DDInterface::RESULT_OK);
    EXPECT_EQ(app.verdicts, 1);
    EXPECT_FALSE(app.mDDInterface->mFreshVerdict);
}

TEST_F(Wiring, NoTestRunsUnlessOneIsAskedFor)
{
    app.CreateMainWindow();
    ASSERT_NE(app.mDDInterface, nullptr);
    // Without a stored choice no tester is created and the hook is never called.
    EXPECT_EQ(app.mDDInterface->mTester, nullptr);
    EXPECT_EQ(app.verdicts, 0);
    EXPECT_FALSE(app.Passed3DTest());
}

TEST_F(Wiring, FailedDeviceCallIsRecordedAndTheNextPresentationFallsBackTo2D)
{
    ASSERT_NO_FATAL_FAILURE(OpenDisplay());
    ASSERT_NO_FATAL_FAILURE(RunIn3D());
    // The first presentation in 3D succeeds, so the later failure is due to the recorded error
    // alone.
    ASSERT_TRUE(Display().Redraw());

    // The call reports true and records "DrawPrimitive: DDERR_SURFACELOST" under
    // Test3D\RuntimeError.
    EXPECT_TRUE(CheckDXError(false, "DrawPrimitive", "DDERR_SURFACELOST"));
    std::string recorded;
    ASSERT_TRUE(Stored("Test3D\\RuntimeError", &recorded));
    // The stored text may end in a zero byte, so only the part before it is compared.
    EXPECT_EQ(recorded.substr(0, recorded.find('\0')), "DrawPrimitive: DDERR_SURFACELOST");

    // The next presentation fails, leaves 3D and reports the display as not accelerated.
    EXPECT_FALSE(Display().Redraw());
    EXPECT_FALSE(Display().mUse3D);
    EXPECT_FALSE(app.Is3DAccelerated());
}

TEST_F(Wiring, OnlyTheThreeDScreenImageDrawsAsThreeD)
{
    ASSERT_NO_FATAL_FAILURE(OpenDisplay());
    DDImage other(&Display());
    // Created while the display is still in 2D, so it stays an ordinary image after the switch.
    other.Create(8, 8);
    EXPECT_FALSE(Graphics(Display().GetScreenImage()).mIs3D);

    ASSERT_NO_FATAL_FAILURE(RunIn3D());
    EXPECT_TRUE(Graphics(Display().GetScreenImage()).mIs3D);
    EXPECT_FALSE(Graphics(&other).mIs3D);
}

// Every pixel of the presented picture's w x h block against the expected one, by the tester's
// distance.
void ExpectMatches(const std::vector<std::uint32_t>& presented, std::int32_t presentedWidth,
                   const std::uint32_t* expected, std::int32_t width, std::int32_t height, const char* what)
{
    // Every mismatch is counted, but only the first three are reported so one bad blit does not
    // flood the output.
    int mismatches = 0;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            // Presented rows are presentedWidth long while expected rows are width long, so each
            // is indexed by its own stride.
            const std::uint32_t got = presented[std::size_t(y) * std::size_t(presentedWidth) + std::size_t(x)];
            const std::uint32_t want = expected[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            if (!TestColorsMatch(got, want) && mismatches++ < 3)
                ADD_FAILURE() << what << " at " << x << ", " << y << std::hex << ": 0x" << got << " against 0x"
                              << want;
        }
    EXPECT_EQ(mismatches, 0) << what;
}

TEST_F(Wiring, TexturedQuadOnTheScreenMatchesTheSoftwarePathInEveryMode)
{
    ASSERT_NO_FATAL_FAILURE(OpenDisplay());
    const std::int32_t width = app.mWidth;
    const std::int32_t height = app.mHeight;

    // Colour and alpha ramps over 40 x 30.
    std::vector<std::uint32_t> argb(40 * 30);
    // Alpha runs 64 to 238, red 0 to 234, green 200 down to 55 and blue is fixed at 0x40, so no
    // channel overflows into its neighbour.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            argb[std::size_t(y * 40 + x)] = std::uint32_t(64 + y * 6) << 24 | std::uint32_t(x * 6) << 16 |
                                            std::uint32_t(200 - y * 5) << 8 | 0x40u;
    const std::unique_ptr<MemoryImage> translucent = Zest::testing::MakeMemoryImage(argb, 40, 30);
    // The card's modulation multiplies colours alone, as the third mode does with opaque pixels.
    for (std::uint32_t& pixel : argb)
        pixel |= 0xFF000000u;
    const std::unique_ptr<MemoryImage> opaque = Zest::testing::MakeMemoryImage(argb, 40, 30);
    const Color background(0x30, 0x60, 0x90);
    const Color tint(0xFF, 0xC0, 0x80, 0xFF);
    const auto draw = [&](Image& target, int mode) {
        target.FillRect(Rect(0, 0, width, height), background, 0);
        // Mode 2 draws the opaque copy; the other modes draw the translucent one, each tinted and
        // placed at (10, 20).
        target.BlitImage(mode == 2 ? opaque.get() : translucent.get(), 10, 20, Rect(0, 0, 40, 30), tint, mode);
    };

    // The software path: a display image of the screen's format, drawn in 2D (the third mode
    // exists only there).
    std::vector<std::uint32_t> expected[3];
    // The expected pictures are drawn before the switch to 3D, while DDImage still uses the
    // software path.
    for (int mode = 0; mode < 3; ++mode) {
        DDImage software(&Display());
        software.Create(width, height);
        draw(software, mode);
        const std::uint32_t* bits = software.GetBits();
        ASSERT_NE(bits, nullptr);
        expected[mode].assign(bits, bits + std::size_t(width) * std::size_t(height));
    }

    ASSERT_NO_FATAL_FAILURE(RunIn3D());
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        draw(*Display().GetScreenImage(), mode);
        ASSERT_TRUE(Display().Redraw());
        std::int32_t presentedWidth = 0;
        std::int32_t presentedHeight = 0;
        std::vector<std::uint32_t> presented;
        // The presented picture must be exactly the buffer size for the per-pixel comparison to
        // line up.
        ASSERT_TRUE(Display().mScreen->read_pixels(presented, presentedWidth, presentedHeight));
        ASSERT_EQ(presentedWidth, width);
        ASSERT_EQ(presentedHeight, height);
        ExpectMatches(presented, presentedWidth, expected[mode].data(), width, height, "blit");
    }
}

TEST_F(Wiring, ClearRectOnTheThreeDScreenClearsTheTarget)
{
    ASSERT_NO_FATAL_FAILURE(OpenDisplay());
    ASSERT_NO_FATAL_FAILURE(RunIn3D());
    DDImage* screen = Display().GetScreenImage();
    screen->FillRect(Rect(0, 0, app.mWidth, app.mHeight), Color(0xFF, 0xFF, 0xFF), 0);
    // Rect is x, y, width, height, so the cleared block covers x 20 to 49 and y 10 to 49, as the
    // check below expects.
    screen->ClearRect(Rect(20, 10, 30, 40));
    ASSERT_TRUE(Display().Redraw());

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> presented;
    ASSERT_TRUE(Display().mScreen->read_pixels(presented, width, height));
    ASSERT_EQ(width, app.mWidth);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            const bool cleared = x >= 20 && x < 50 && y >= 10 && y < 50;
            // Only the colour bits are compared; alpha is masked off.
            ASSERT_EQ(presented[std::size_t(y * width + x)] & 0xFFFFFFu, cleared ? 0u : 0xFFFFFFu)
                << x << ", " << y;
        }
}

TEST_F(Wiring, BlitReachingOutsideTheSourceDrawsNothingOnTheThreeDScreen)
{
    ASSERT_NO_FATAL_FAILURE(OpenDisplay());
    ASSERT_NO_FATAL_FAILURE(RunIn3D());
    const std::unique_ptr<MemoryImage> source =
        Zest::testing::MakeMemoryImage(std::vector<std::uint32_t>(16 * 16, 0xFFFF0000u), 16, 16);
    DDImage* screen = Display().GetScreenImage();
    // The source is 16 x 16, so a 16 x 16 rect starting at (8, 8) reaches eight pixels past its
    // right and bottom edges.
    const Rect pastTheEdge(8, 8, 16, 16);
    screen->FillRect(Rect(0, 0, app.mWidth, app.mHeight), Color(0, 0, 0), 0);
    // Scaled, mirrored and rotated blits of that rect must each draw nothing, leaving the whole
    // screen black.
    screen->BlitImageF(source.get(), 4.5f, 4.5f, pastTheEdge, Rect(0, 0, app.mWidth, app.mHeight), Color::White, 0);
    screen->BlitImageMirrored(source.get(), 40, 4, pastTheEdge, Color::White, 0);
    screen->BlitImageRotated(source.get(), 80.0f, 4.0f, pastTheEdge, Rect(0, 0, app.mWidth, app.mHeight),
                             Color::White, 0, 0.5, 8.0f, 8.0f);
    ASSERT_TRUE(Display().Redraw());

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> presented;
    ASSERT_TRUE(Display().mScreen->read_pixels(presented, width, height));
    for (std::uint32_t pixel : presented)
        ASSERT_EQ(pixel & 0xFFFFFFu, 0u);
}

// At exit, after the program switched 3D on: the choice is kept without a question only when a
// stored choice says 3D or the video-card test recommends it (no failure and no warning); a card
// that passed with a warning leaves the question to the player, whose No is written nowhere.
// Fresh settings, and the application made and destroyed by the test itself.
class ExitQuestion : public test_support::TempFolderTest {
protected:
    ExitQuestion() : TempFolderTest("", UserFolders::made) {}
};

TEST_F(ExitQuestion, AsksToKeepThreeDUnlessTheTestRecommendsIt)
{
    const struct {
        const char* name;
        const char* warning;
        bool storedOn;
        platform::MessageAnswer answer;
        bool asked;
        const char* stored;  // "Is3D" afterwards: "1", "0" or "" for none
    } cases[] = {
        {"recommended", "", false, platform::MessageAnswer::No, false, "1"},
        {"passed with a warning, kept", "Clip problem detected.", false, platform::MessageAnswer::Yes, true, "1"},
        {"passed with a warning, dropped", "Clip problem detected.", false, platform::MessageAnswer::No, true, ""},
        {"stored choice of 3D", "Clip problem detected.", true, platform::MessageAnswer::No, false, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no stored choice, so the previous case's result cannot decide this
        // one.
        SettingsStore(kKey).Erase("Is3D");
        if (c.storedOn) {
            SettingsValue on;
            on.mType = kSettingsDword;
            on.mData = {1, 0, 0, 0};
            ASSERT_TRUE(SettingsStore(kKey).Write("Is3D", on));
        }
        std::vector<std::string> questions;
        // The handler records each question and gives this case's answer; the previous handler is
        // restored only after the application is destroyed, since the question is asked at that
        // point.
        const platform::MessageBoxHandler previous =
            platform::set_message_box_handler([&](const platform::MessageBoxRequest& request) {
                questions.push_back(request.text);
                return c.answer;
            });
        {
            // The application is made and destroyed inside this block, so its exit code runs
            // before the settings are read back.
            auto exiting = std::make_unique<WiringApp>();
            exiting->mDDInterface = new DDInterface(exiting.get());
            exiting->mDDInterface->mTester = new D3DTester(exiting.get());
            // An empty warning means the test recommends 3D; any warning leaves the choice to the
            // player.
            exiting->mDDInterface->mTester->mWarning = c.warning;
            exiting->mDDInterface->mUse3D = true;
            // Marks that the program switched 3D on during the session, the condition for the exit
            // question.
            exiting->mUserChanged3DSetting = true;
            ASSERT_TRUE(exiting->Passed3DTest());
        }
        platform::set_message_box_handler(previous);

        ASSERT_EQ(questions.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_NE(questions[0].find("Hardware Acceleration was switched on during this session."),
                      std::string::npos)
                << questions[0];
        }
        SettingsValue value;
        const bool stored = SettingsStore(kKey).Read("Is3D", value);
        // The first stored byte is rendered as a number, -1 for empty data, and an empty string
        // stands for no stored value.
        EXPECT_EQ(stored ? std::to_string(value.mData.empty() ? -1 : value.mData[0]) : std::string(), c.stored);
    }
}

} } // namespace
