#pragma once
// The state of the differences play mode: only the game it belongs to. Not saved.
namespace velko::game::logic {

class Game;

class DifferencesFinder {
public:
    explicit DifferencesFinder(Game* game) : m_game(game) {}
    DifferencesFinder(const DifferencesFinder&) = delete;
    DifferencesFinder& operator=(const DifferencesFinder&) = delete;

    Game* game() const { return m_game; }

private:
    Game* m_game;  // not owned
};

} // namespace velko::game::logic
