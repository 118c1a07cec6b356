#pragma once
// Input a recorded session pushes as a player would make it: SDL events into the queue the game
// pumps at its next update.
#include <SDL.h>

namespace replay {

inline void push(SDL_Event event)
{
    SDL_PushEvent(&event);
}

inline void push_move(int x, int y)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    push(event);
}

inline void push_button(bool down, int x, int y)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    push(event);
}

inline void push_key_state(SDL_Scancode scancode, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    push(event);
}

inline void push_key(SDL_Scancode scancode)
{
    push_key_state(scancode, true);
    push_key_state(scancode, false);
}

inline void push_text(const char* utf8)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, utf8, sizeof(event.text.text));
    push(event);
}

// The window's close button: a window event of no window goes to the main window.
inline void push_window_close()
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    push(event);
}

} // namespace replay
