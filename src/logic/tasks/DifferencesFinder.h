#pragma once
// The state of the differences play mode: the game it belongs to. Not saved.
//
// The level shows two pictures, windows 0 and 1; an object and its counterpart in the other picture
// stand at the same window-local point. A click is tried at nine points around the cursor; at each
// the top objects of both pictures are compared, and an object without a counterpart is taken.
#include "base/StringUtils.h"

namespace velko::game::logic {

class Game;

class DifferencesFinder {
public:
    explicit DifferencesFinder(Game* game) : m_game(game) {}
    DifferencesFinder(const DifferencesFinder&) = delete;
    DifferencesFinder& operator=(const DifferencesFinder&) = delete;

    Game* game() const { return m_game; }

    // A click at the screen point. True when the click was used, or when it fell outside both
    // pictures (no bad click then). A probe whose other picture does not exist (a level without
    // exactly two windows) is a miss; the first such probe of this finder is logged.
    bool on_click(math::Vector2 point);

private:
    Game* m_game;  // not owned
    bool m_missing_mirror_logged = false;
};

} // namespace velko::game::logic
