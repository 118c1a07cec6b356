#pragma once
// Sends a fairy now and then. While the tip is not fully charged it schedules one
// "fairy/@appear_interval_min" to "_max" (10 to 15) seconds of game time ahead; at that time it adds
// a FairyRenderer to the desktop, plays "data//sound//game//fairy_appear" and announces the fairy
// with game action 25. A fully charged tip cancels the schedule. The common skin's
// "menu/game/fairies-manager/@enable" switches it off. Game time stands still while the game is
// paused, so no fairy comes then. Main thread only.
#include <limits>

namespace velko::game::gui {

class GameDesktop;

class FairySpawner {
public:
    explicit FairySpawner(GameDesktop& desktop);

    // Every fixed step of the desktop, paused or not.
    void update();

    bool enabled() const { return m_enabled; }
    // +infinity while none is scheduled.
    float next_time() const { return m_next_time; }

private:
    GameDesktop& m_desktop;
    bool m_enabled = true;
    float m_next_time = std::numeric_limits<float>::infinity();
};

} // namespace velko::game::gui
