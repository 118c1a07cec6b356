// Linked into every test program: SDL's video and audio run on their dummy drivers, whatever the
// environment says, so tests never need a display or a sound card and always see the same 1024x768
// desktop. Set before main, before any test can start SDL.
#include <cstdlib>

namespace {

const bool g_headless = [] {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    return true;
}();

} // namespace
