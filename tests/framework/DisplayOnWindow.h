#pragma once
// An application with a real window on SDL's dummy video driver (a 1024 x 768 desktop), whose
// display the test initialises: what initialisation and presentation are tested on.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/app/ZestAppBase.h"
#include "framework/display/DDInterface.h"
#include "platform/Window.h"

namespace Zest::testing {

// The application's display, then its main window (the window's user data cleared first, so that its
// last messages reach no application); the window handle becomes 0.
void CloseMainWindow(ZestAppBase& app);

class DisplayOnWindow : public ::testing::Test {
protected:
    void SetUp() override;
    // The display goes before the window, the window before video.
    void TearDown() override;

    // Opens the window with the client size (windowed at x, y, or on the desktop's full screen)
    // and makes the application's display for it.
    void OpenWindow(std::int32_t width, std::int32_t height, bool fullscreen = false,
                    std::int32_t x = 100, std::int32_t y = 50);
    // Initialises the display for the window with the application's size and colour depth.
    int InitDisplay(bool windowed = true);

    DDInterface& Display() { return *app.mDDInterface; }

    // The presented picture in XRGB8888, at its output size; fails the test when it cannot be read.
    std::vector<std::uint32_t> ReadBack(std::int32_t& width, std::int32_t& height);

    ZestAppBase app;
    platform::WindowHandle window = 0;
};

} // namespace Zest::testing
