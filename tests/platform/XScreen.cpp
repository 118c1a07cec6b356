/*
 * Each function opens its own connection to the named X display, works on that display's default
 * root window, and closes the connection before returning, so no state outlives a call and the
 * calls can come in any order. A display that cannot be opened makes each one return false.
 */
#include "XScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace test_support {

bool x_display_answers(const std::string& display)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return false;
    XCloseDisplay(connection);
    return true;
}

bool read_x_screen(const std::string& display, std::vector<std::uint32_t>& pixels, int& width, int& height)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return false;
    const Window root = DefaultRootWindow(connection);
    XWindowAttributes attributes{};
    XGetWindowAttributes(connection, root, &attributes);
    // The image spans the whole root window from its corner, sized by the attributes just read.
    XImage* image = XGetImage(connection, root, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    // Width, height and pixels are written only when the image came back; otherwise they keep what
    // they held.
    if (image != nullptr) {
        width = attributes.width;
        height = attributes.height;
        pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                    static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
        }
        XDestroyImage(image);
    }
    XCloseDisplay(connection);
    return image != nullptr;
}

bool move_x_pointer(const std::string& display, int x, int y)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return false;
    XWarpPointer(connection, None, DefaultRootWindow(connection), 0, 0, 0, 0, x, y);
    // Waits until the server has done the warp, so the pointer has moved when this returns.
    XSync(connection, False);
    XCloseDisplay(connection);
    return true;
}

bool x_pointer(const std::string& display, int& x, int& y)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return false;
    Window root = 0;
    Window child = 0;
    int window_x = 0;
    int window_y = 0;
    unsigned int buttons = 0;
    // False when the pointer is on another screen than this root window; x and y are root
    // coordinates.
    const bool on_screen = XQueryPointer(connection, DefaultRootWindow(connection), &root, &child, &x, &y,
                                         &window_x, &window_y, &buttons) != 0;
    XCloseDisplay(connection);
    return on_screen;
}

} // namespace test_support
