#pragma once
// The outcome of one level: playing, completed or failed. It completes itself once the task is done
// and fails when the player has no tries left. Made per level by the game creator and saved with the
// running level.
#include <cstdint>

#include "base/ObjectStream.h"

namespace velko::game::logic {

class Game;

class Mission : public io::Object {
public:
    enum State : std::int32_t { state_playing = 1, state_completed = 2, state_failed = 3 };

    static constexpr unsigned char version = 0;

    Mission() = default;
    // Copies the game pointer and the state.
    Mission(const Mission&) = default;
    Mission& operator=(const Mission&) = default;

    // Version byte, then the state as int32.
    void write(io::OStream& out) const override;
    // Forgets the game (the game gives itself back after loading) and ignores the version byte. A
    // failed read, or a state that is none of the three, leaves the state as it was.
    void read(io::IStream& in) override;
    ~Mission() override;

    // Once per game update: completes the mission when the task is done, fails it when no tries
    // are left (in that order, so both in one step end failed).
    virtual void update();

    // Announces completion (action_mission_complete) once; a completed mission stays as it is.
    void complete();
    // The debug key's completion: the same as complete.
    void cheat_complete();
    void fail();

    State state() const { return m_state; }
    Game* game() const { return m_game; }
    void set_game(Game* game) { m_game = game; }

private:
    Game* m_game = nullptr;  // not owned, not saved
    State m_state = state_playing;
};

// "debug/@disable_auto_mission_complete": a won level or mini-game waits for the developer's key
// instead of completing by itself.
bool auto_mission_complete_disabled();

} // namespace velko::game::logic
