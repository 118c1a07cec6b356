#pragma once
// The screen of an X server, read back for tests that check what a window really shows there. Apart
// from the tests, so that the X headers' names and macros reach no test file.
#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// Whether a client can connect to the display (":N").
bool x_display_answers(const std::string& display);

// The whole screen as 0xRRGGBB pixels, rows top to bottom; false when the display cannot be read.
bool read_x_screen(const std::string& display, std::vector<std::uint32_t>& pixels, int& width, int& height);

// Moves the server's pointer to (x, y) of the screen, as the mouse would; false when the display
// cannot be reached.
bool move_x_pointer(const std::string& display, int x, int y);
// Where the server has the pointer on the screen; false when the display cannot be reached.
bool x_pointer(const std::string& display, int& x, int& y);

} // namespace test_support
