/*
 * Brings platform video up before each display test and down after it. It opens a shown window
 * through the platform layer with the default window procedure and attaches a display to the
 * fixture's application. It reads the presented picture back from the display's screen.
 */
#include "DisplayOnWindow.h"

#include <string>

#include "platform/Screen.h"

namespace Zest::testing {

void DisplayOnWindow::SetUp()
{
    std::string error;
    ASSERT_TRUE(platform::video_init(error)) << error;
}

void CloseMainWindow(ZestAppBase& app)
{
    if (app.mDDInterface != nullptr)
        app.mDDInterface->Cleanup();
    // A handle of 0 means there is no window, so the window part of a repeated call does nothing.
    if (app.mHWnd != 0) {
        platform::set_window_user_data(app.mHWnd, nullptr);
        platform::destroy_window(app.mHWnd);
        app.mHWnd = 0;
    }
}

void DisplayOnWindow::TearDown()
{
    if (app.mDDInterface != nullptr)
        app.mDDInterface->Cleanup();
    if (window != 0)
        platform::destroy_window(window);
    platform::video_quit();
}

void DisplayOnWindow::OpenWindow(std::int32_t width, std::int32_t height, bool fullscreen,
                                 std::int32_t x, std::int32_t y)
{
    platform::WindowRequest request;
    request.title = u"display test";
    request.fullscreen = fullscreen;
    request.x = x;
    request.y = y;
    request.client_width = width;
    request.client_height = height;
    request.shown = true;
    window = platform::create_window(request, &platform::default_window_proc);
    ASSERT_NE(window, 0u) << platform::error_text();
    // The display is made only once; opening the window again reuses it.
    if (app.mDDInterface == nullptr)
        app.mDDInterface = new DDInterface(&app);
}

int DisplayOnWindow::InitDisplay(bool windowed)
{
    return Display().Init(window, windowed);
}

std::vector<std::uint32_t> DisplayOnWindow::ReadBack(std::int32_t& width, std::int32_t& height)
{
    std::vector<std::uint32_t> pixels;
    // Both start at 0, so a missing screen leaves a 0 x 0 result and an empty vector.
    width = height = 0;
    if (Display().mScreen == nullptr || !Display().mScreen->read_pixels(pixels, width, height))
        ADD_FAILURE() << "the presented picture cannot be read back";
    return pixels;
}

} // namespace Zest::testing
