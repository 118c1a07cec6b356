// A full-screen window on a real X server without a window manager (Xvfb, as a player's machine
// without one, or a fresh session): whether the window was made full screen or switched to it, what
// shows on the screen is the whole frame; after a switch either way the pointer is taken where the
// server has it, before the mouse moves. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/GlIdentity.h"
#include "platform/RenderDevice.h"
#include "platform/Screen.h"
#include "platform/Window.h"
#include "XScreen.h"
#include "support/ChildProcess.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace platform;

constexpr std::int32_t kWidth = 1024;
constexpr std::int32_t kHeight = 768;
constexpr int kBlock = 8;
// The frame's four corner blocks, each of a colour found nowhere else in it.
constexpr std::uint32_t kCorners[4] = {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFF00u};
constexpr std::uint32_t kFill = 0x404040u;

std::string find_xvfb()
{
    for (const char* folder : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        const std::string path = std::string(folder) + "/Xvfb";
        if (::access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

// A virtual X server of 1280 x 1024 for the test's life, without a window manager. It never resets:
// by default a server resets once its last client has gone, and a client that connects meanwhile
// (the child after the test's own check, the second child after the first) is turned away, the more
// often the busier the machine.
class VirtualServer {
public:
    explicit VirtualServer(const std::string& program)
    {
        bool taken = true;
        for (int number = 90 + ::getpid() % 400; number < 900 && taken; number += 7) {
            if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
                std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
                continue;
            taken = !start(program, ":" + std::to_string(number));
        }
    }
    ~VirtualServer() { stop(); }
    bool ready() const { return m_ready; }
    const std::string& display() const { return m_display; }

private:
    // Starts the server and waits until it answers, up to 30 s on a loaded machine (m_ready then).
    // False when the server ended first, whether the display answered or not: another server holds
    // that display.
    bool start(const std::string& program, const std::string& display)
    {
        m_display = display;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::execl(program.c_str(), program.c_str(), m_display.c_str(), "-screen", "0", "1280x1024x24",
                    "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 600 && m_pid > 0; ++i) {
            const bool answers = test_support::x_display_answers(m_display);
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                return false;
            }
            if (answers) {
                m_ready = true;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        stop();
        return true;
    }
    void stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }

    pid_t m_pid = -1;
    std::string m_display;
    bool m_ready = false;
};

std::int32_t ignore_messages(WindowHandle, std::uint32_t, std::uint32_t, std::uint32_t)
{
    return 0;
}

void pump_for(std::chrono::milliseconds time)
{
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
        pump_messages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Which of the four corner colours the whole X screen shows, one bit each; -1 when unreadable.
int corners_on_screen(const std::string& display)
{
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
    if (!test_support::read_x_screen(display, pixels, width, height))
        return -1;
    int seen = 0;
    for (const std::uint32_t pixel : pixels) {
        for (int c = 0; c < 4; ++c) {
            if (pixel == kCorners[c])
                seen |= 1 << c;
        }
    }
    return seen;
}

// In a child on the server: a window of the frame's size, full screen from the start or switched to
// it once shown, presents a frame on the software renderer; the exit code tells which corners show.
// Paints the frame (a block of its own colour in each corner over the fill) and presents it a few
// times, the events pumped between; false when a presentation fails.
bool show_frame(Screen& screen, Surface& frame)
{
    for (std::int32_t y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(frame.Pixels() + static_cast<std::ptrdiff_t>(y) * frame.GetPitch());
        for (std::int32_t x = 0; x < kWidth; ++x) {
            const int corner = (x < kBlock ? 0 : x >= kWidth - kBlock ? 1 : -1);
            const int band = (y < kBlock ? 0 : y >= kHeight - kBlock ? 2 : -1);
            row[x] = corner >= 0 && band >= 0 ? kCorners[corner + band] : kFill;
        }
    }
    const SurfaceRect whole{0, 0, kWidth, kHeight};
    for (int i = 0; i < 5; ++i) {
        if (!screen.present(frame, whole, whole, nullptr))
            return false;
        pump_for(std::chrono::milliseconds(100));
    }
    return true;
}

int present_full_screen(const std::string& display, bool made_full_screen)
{
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::setenv("SDL_RENDER_DRIVER", "software", 1);
    ::setenv("DISPLAY", display.c_str(), 1);
    std::string error;
    if (!video_init(error)) {
        std::fprintf(stderr, "the display %s did not start: %s\n", display.c_str(), error.c_str());
        return 100;
    }
    WindowRequest request;
    request.client_width = kWidth;
    request.client_height = kHeight;
    request.fullscreen = made_full_screen;
    request.shown = true;
    const WindowHandle window = create_window(request, &ignore_messages);
    if (window == 0)
        return 101;
    pump_for(std::chrono::milliseconds(300));
    if (!made_full_screen) {
        request.fullscreen = true;
        if (!configure_window(window, request))
            return 102;
        pump_for(std::chrono::milliseconds(300));
    }
    Result result = -1;
    std::unique_ptr<Screen> screen = Screen::open(window, kWidth, kHeight, PixelFormat::Xrgb8888(), false, error, result);
    if (screen == nullptr)
        return 103;
    Surface frame(kWidth, kHeight, PixelFormat::Xrgb8888(), kCapsSystemMemory);
    if (!show_frame(*screen, frame))
        return 104;
    const int seen = corners_on_screen(display);
    screen.reset();
    destroy_window(window);
    video_quit();
    return seen < 0 ? 105 : seen;
}

TEST(FullScreenOnX, TheWholeFrameShowsWhetherTheWindowWasMadeOrSwitchedFullScreen)
{
    const std::string xvfb = find_xvfb();
    if (xvfb.empty())
        GTEST_SKIP() << "no Xvfb";
    const VirtualServer server(xvfb);
    ASSERT_TRUE(server.ready()) << "Xvfb did not start";
    for (const bool made : {true, false}) {
        SCOPED_TRACE(made ? "made full screen" : "switched to full screen");
        const int code = test_support::run_in_child([&] { return present_full_screen(server.display(), made); });
        ASSERT_LT(code, 16) << "the child failed with " << code;
        EXPECT_EQ(code, 15) << "corners shown (one bit each: top-left, top-right, bottom-left, bottom-right)";
    }
}

// In a child on the server: a window of 1024 x 768 at (128, 128) with the pointer over it switches
// to full screen (the frame 1.25 times larger below a band of 32 rows) and back, the pointer still;
// after each switch the pointer is taken and the pump runs. 0 when each time the latest position is
// where the server has the pointer, in the frame's coordinates; otherwise which switch was wrong.
int pointer_after_switches(const std::string& display)
{
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::setenv("SDL_RENDER_DRIVER", "software", 1);
    ::setenv("DISPLAY", display.c_str(), 1);
    std::string error;
    if (!video_init(error)) {
        std::fprintf(stderr, "the display %s did not start: %s\n", display.c_str(), error.c_str());
        return 100;
    }
    WindowRequest request;
    request.client_width = kWidth;
    request.client_height = kHeight;
    request.x = 128;
    request.y = 128;
    request.shown = true;
    const WindowHandle window = create_window(request, &ignore_messages);
    if (window == 0)
        return 101;
    Result result = -1;
    std::unique_ptr<Screen> screen = Screen::open(window, kWidth, kHeight, PixelFormat::Xrgb8888(), false, error, result);
    if (screen == nullptr)
        return 103;
    pump_for(std::chrono::milliseconds(300));
    if (!test_support::move_x_pointer(display, 300, 250))
        return 106;
    pump_for(std::chrono::milliseconds(300));
    std::int32_t x = 0;
    std::int32_t y = 0;
    mouse_position(x, y);
    if (x != 300 - 128 || y != 250 - 128)
        return 107;
    int code = 0;
    for (const bool full_screen : {true, false}) {
        request.fullscreen = full_screen;
        if (!configure_window(window, request))
            return 102;
        take_mouse_position(window);
        pump_for(std::chrono::milliseconds(300));
        int screen_x = 0;
        int screen_y = 0;
        if (!test_support::x_pointer(display, screen_x, screen_y))
            return 108;
        const int expected_x = full_screen ? screen_x * 4 / 5 : screen_x - 128;
        const int expected_y = full_screen ? (screen_y - 32) * 4 / 5 : screen_y - 128;
        mouse_position(x, y);
        std::fprintf(stderr, "%s: the server's pointer at (%d, %d), expected (%d, %d), taken (%d, %d)\n",
                     full_screen ? "full screen" : "window", screen_x, screen_y, expected_x, expected_y,
                     static_cast<int>(x), static_cast<int>(y));
        if (std::abs(x - expected_x) > 1 || std::abs(y - expected_y) > 1)
            code |= full_screen ? 1 : 2;
    }
    screen.reset();
    destroy_window(window);
    video_quit();
    return code;
}

TEST(FullScreenOnX, ThePointerIsTakenWhereTheServerHasItAfterASwitchEitherWay)
{
    const std::string xvfb = find_xvfb();
    if (xvfb.empty())
        GTEST_SKIP() << "no Xvfb";
    const VirtualServer server(xvfb);
    ASSERT_TRUE(server.ready()) << "Xvfb did not start";
    const int code = test_support::run_in_child([&] { return pointer_after_switches(server.display()); });
    ASSERT_LT(code, 16) << "the child failed with " << code;
    EXPECT_EQ(code, 0) << "switches with the pointer taken elsewhere (one bit each: to full screen, back to a window)";
}

// Whether the whole X screen (1280 x 1024) shows the corner frame scaled smoothly by 1.25 into the
// middle rows, black above and below: 0 when it does, else one bit for each fault (1 the bars are
// not black, 2 a corner block or the fill is not where it belongs, 4 the edge of a block is not
// blended into the fill); -1 when unreadable.
int letterboxed_on_screen(const std::string& display)
{
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
    if (!test_support::read_x_screen(display, pixels, width, height) || width != 1280 || height != 1024)
        return -1;
    const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * 1280 + x]; };
    int faults = 0;
    for (int y = 0; y < 1024; ++y) {
        if (y >= 32 && y < 992)
            continue;
        for (int x = 0; x < 1280; ++x)
            faults |= at(x, y) == 0 ? 0 : 1;
    }
    // Each block of 8 frame pixels covers 10 screen pixels; the frame's rows start at screen row 32.
    const struct {
        int x, y;
        std::uint32_t colour;
    } places[] = {{2, 34, kCorners[0]},    {1277, 34, kCorners[1]}, {2, 989, kCorners[2]},
                  {1277, 989, kCorners[3]}, {640, 512, kFill},        {20, 36, kFill},
                  {640, 33, kFill},         {640, 990, kFill}};
    for (const auto& place : places)
        faults |= at(place.x, place.y) == place.colour ? 0 : 2;
    // Smoothed: between the top-left block and the fill a pixel of neither colour.
    bool blended = false;
    for (int x = 6; x < 14; ++x)
        blended = blended || (at(x, 36) != kCorners[0] && at(x, 36) != kFill);
    return faults | (blended ? 0 : 4);
}

// In full screen on the software renderer: frames that change inside present without the black
// above and below painted again, which stays black, and the screen scales again only the few rows
// a changed pixel reaches; after a switch to a window and back the black is painted anew over what
// the window showed there. 0 when so; else 1 when the changed frames were not all presented, 2 when
// they painted the black again, 4 when the switch did not paint it, plus 8 times the faults of the
// letter-boxed picture after the switch, plus 64 when the changed frames scaled no rows or more
// than the changed row reaches (two or three); -1 when a step failed.
int present_changes_full_screen(const std::string& display, WindowHandle window, Screen& screen, Surface& frame)
{
    const SurfaceRect whole{0, 0, kWidth, kHeight};
    const std::uint64_t presented = screen.presented();
    const std::uint64_t painted = screen.bars_painted();
    const std::uint64_t scaled = screen.rows_scaled();
    for (int i = 0; i < 3; ++i) {
        const SurfaceRect pixel{kWidth / 2, kHeight / 2, kWidth / 2 + 1, kHeight / 2 + 1};
        Surface dot(1, 1, PixelFormat::Xrgb8888(), kCapsSystemMemory);
        *reinterpret_cast<std::uint32_t*>(dot.Pixels()) = 0x101010u * (i + 1);
        if (frame.Blt(&pixel, &dot, nullptr, 0) != kResultOk || !screen.present(frame, whole, whole, nullptr))
            return -1;
        pump_for(std::chrono::milliseconds(50));
    }
    int code = screen.presented() >= presented + 3 ? 0 : 1;
    code |= screen.bars_painted() == painted ? 0 : 2;
    const std::uint64_t rows = screen.rows_scaled() - scaled;
    code |= rows >= 3 && rows <= 9 ? 0 : 64;
    WindowRequest request;
    request.client_width = kWidth;
    request.client_height = kHeight;
    request.shown = true;
    for (const bool full_screen : {false, true}) {
        request.fullscreen = full_screen;
        if (!configure_window(window, request))
            return -1;
        pump_for(std::chrono::milliseconds(300));
        if (!show_frame(screen, frame))
            return -1;
    }
    code |= screen.bars_painted() > painted ? 0 : 4;
    const int faults = letterboxed_on_screen(display);
    return faults < 0 ? -1 : code | faults * 8;
}

// In a child on the server: a window of the frame's size, or a full-screen one (the frame scaled to
// the screen's width, black above and below), opens a screen for a render device, then one for
// frames drawn in memory, draws the frame into that screen's frame surface and presents it; in full
// screen, then present_changes_full_screen. 200 when the server has no accelerated renderer, 201
// when it rasterises in hardware, 150 and up when a step failed; else one bit for each fault: 1 not
// all four corners show, 2 the screen for memory frames kept the accelerated renderer, 4 it has no
// frame surface, 8 / 16 / 32 the letter-boxed picture's faults (letterboxed_on_screen), 64 what
// present_changes_full_screen found (printed).
int present_memory_frames(const std::string& display, bool full_screen)
{
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::unsetenv("SDL_RENDER_DRIVER");
    ::unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
    ::setenv("DISPLAY", display.c_str(), 1);
    std::string error;
    if (!video_init(error)) {
        std::fprintf(stderr, "the display %s did not start: %s\n", display.c_str(), error.c_str());
        return 150;
    }
    WindowRequest request;
    request.client_width = kWidth;
    request.client_height = kHeight;
    request.fullscreen = full_screen;
    request.shown = true;
    const WindowHandle window = create_window(request, &ignore_messages);
    if (window == 0)
        return 151;
    pump_for(std::chrono::milliseconds(300));
    Result result = -1;
    std::unique_ptr<Screen> screen =
        Screen::open(window, kWidth, kHeight, PixelFormat::Xrgb8888(), false, error, result, ScreenFrames::device);
    if (screen == nullptr)
        return 152;
    if (!screen->accelerated())
        return 200;
    GlIdentity identity;
    {
        const std::unique_ptr<RenderDevice> device = screen_render_device(*screen);
        if (device == nullptr || !gl_identity(*device, identity))
            return 200;
    }
    if (!is_software_rasteriser(identity.vendor + " " + identity.renderer))
        return 201;
    screen.reset();

    screen = Screen::open(window, kWidth, kHeight, PixelFormat::Xrgb8888(), false, error, result, ScreenFrames::memory);
    if (screen == nullptr)
        return 153;
    int code = screen->accelerated() ? 2 : 0;
    SurfacePtr surface = screen->frame_surface(kWidth, kHeight, kCapsSystemMemory);
    if (surface == nullptr) {
        code |= 4;
        surface = std::make_shared<Surface>(kWidth, kHeight, PixelFormat::Xrgb8888(), kCapsSystemMemory);
    }
    Surface& frame = *surface;
    if (!show_frame(*screen, frame))
        return 154;
    const int seen = corners_on_screen(display);
    const int faults = full_screen ? letterboxed_on_screen(display) : 0;
    const int changes = full_screen ? present_changes_full_screen(display, window, *screen, frame) : 0;
    surface.reset();
    screen.reset();
    destroy_window(window);
    video_quit();
    if (seen < 0 || faults < 0 || changes < 0)
        return 155;
    if (changes != 0)
        std::fprintf(stderr, "changed frames: %d (1 not all presented, 2 the black painted again, 4 not painted after "
                             "a switch, 8 / 16 / 32 the picture's faults after the switch, 64 not the changed rows "
                             "alone scaled)\n", changes);
    return code | (seen == 15 ? 0 : 1) | faults * 8 | (changes != 0 ? 64 : 0);
}

TEST(FullScreenOnX, FramesDrawnInMemoryTakeTheSoftwareRendererWhereTheAcceleratedOneRasterisesInSoftware)
{
    const std::string xvfb = find_xvfb();
    if (xvfb.empty())
        GTEST_SKIP() << "no Xvfb";
    const VirtualServer server(xvfb);
    ASSERT_TRUE(server.ready()) << "Xvfb did not start";
    // In a window the frame shows pixel for pixel; in full screen it is scaled to the screen.
    for (const bool full_screen : {false, true}) {
        SCOPED_TRACE(full_screen ? "full screen" : "window");
        const int code =
            test_support::run_in_child([&] { return present_memory_frames(server.display(), full_screen); });
        if (code == 200 || code == 201)
            GTEST_SKIP() << (code == 200 ? "no OpenGL renderer on Xvfb" : "the OpenGL renderer is a hardware one");
        ASSERT_TRUE(code >= 0 && code < 128) << "the child failed with " << code;
        EXPECT_EQ(code & 1, 0) << "not all four corners show";
        EXPECT_EQ(code & 2, 0) << "the screen for memory frames kept the accelerated renderer";
        EXPECT_EQ(code & 4, 0) << "the screen for memory frames has no frame surface";
        EXPECT_EQ(code & 56, 0)
            << "faults of the letter-boxed picture (8 bars not black, 16 misplaced, 32 not smoothed)";
        EXPECT_EQ(code & 64, 0) << "frames changed inside or after a switch to a window and back (see above)";
    }
}

TEST(SoftwareRasteriser, IsToldByTheNamesRenderersGive)
{
    const struct {
        const char* name;
        bool software;
    } cases[] = {
        {"Mesa llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"Mesa/X.org softpipe", true},
        {"Mesa DRI swrast", true},
        {"Mesa Software Rasterizer", true},
        {"Microsoft Corporation GDI Generic", true},
        {"Google SwiftShader Device", true},
        {" software ", true},
        {"opengl", false},
        {"AMD Radeon RX 580 (polaris10, LLVM 15.0.6, DRM 3.49)", false},
        {"NVIDIA Corporation GeForce GTX 1060/PCIe/SSE2", false},
        {"software renderer 2", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_software_rasteriser(c.name), c.software) << c.name;
}

} } // namespace
