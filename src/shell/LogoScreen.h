#pragma once
// The first screen of a run: the publisher's logos and the developer's logo, each fading in and out
// on black, one after the other ("data//logo//publisher", "data//logo//publisher2",
// "data//logo//developer"; a missing picture is left out). A click or a key ends the sequence, and so
// does the setting "debug/@skip_logo" at once. Once the sequence has ended and the screen is on top,
// it pops itself and runs its completion, exactly once.
//
// The screen hides the system pointer while the logos show; the start-up loading screen gives it
// back when it closes (restore_logo_cursor), and so does the logo screen itself when it goes first.
// It is not kept by the session controller: it stays allocated through the start-up loading and is
// destroyed by release_logo_screen. Main thread only.
#include <functional>

namespace velko::fenwix {
class BasicScreen;
}

namespace velko::game::gui {

class ScreenSystem;

// Makes the logo screen (destroying one still remembered), remembers it and queues its push.
void show_logo_screen(ScreenSystem& system, std::function<void()> on_complete);
// Destroys the remembered logo screen, if any.
void release_logo_screen();
// The remembered logo screen; null before show_logo_screen and after release_logo_screen.
fenwix::BasicScreen* logo_screen();
// Gives back the system pointer the logo screen hid; nothing when it is shown already.
void restore_logo_cursor();

} // namespace velko::game::gui
