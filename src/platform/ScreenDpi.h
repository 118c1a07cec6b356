#pragma once
// The screen's resolution in dots per inch, for fonts made to the screen's measure. The window
// layer sets it when it learns the screen's value; until then, and with no screen at all, it is
// the common desktop value.
namespace platform {

inline constexpr int default_screen_dpi = 96;

// Safe from any thread.
int screen_dpi();
// A value below 1 (unknown) puts the default back.
void set_screen_dpi(int dpi);

} // namespace platform
