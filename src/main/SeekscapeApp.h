#pragma once
// The game's application while the game's own is not built: the wrapper application set up for
// Seekscape. After its start-up it creates the two skins and shows the menus' first screen,
// "menu/start" (its backdrop only), until the window is closed.
#include <cstddef>
#include <memory>
#include <string>

#include "fenwix/App.h"

namespace velko::fenwix {
class BasicScreen;
}

namespace velko::game {

class SeekscapeApp : public fenwix::App {
public:
    // 1024 x 768, the product's names and title.
    SeekscapeApp();
    // The screen, then the screen system, then the skins: all before the resource manager goes.
    ~SeekscapeApp() override;

    // The wrapper's start-up, then the skins with their "Init" resources, then the start screen's
    // push (applied by the first step).
    void Init() override;

    // True once the framework was asked to end (the window closed) or the window is gone.
    bool may_close() override;
    fenwix::ScreenSystem* create_screen_system() override;

    // Null before Init.
    fenwix::BasicScreen* start_screen() const { return m_start_screen.get(); }

private:
    void create_skins();

    std::unique_ptr<fenwix::ScreenSystem> m_screen_system;
    std::unique_ptr<fenwix::BasicScreen> m_start_screen;
    bool m_skins_created = false;
};

// "1 quest", "2 quests": for the start-up log.
std::string plural(std::size_t count, const std::string& noun);

} // namespace velko::game
