/*
 * Saves and restores a mission's state and moves it to completed or failed. write puts the version
 * byte and then the state; read takes them back in that order and drops the game pointer. update
 * and complete need the game set through set_game first: without it they report expect_failed and
 * do nothing more, though complete has already marked the mission completed. fail only sets the
 * state and sends nothing.
 */
#include "logic/game/Mission.h"

#include "base/ConfigStore.h"
#include "base/Error.h"
#include "base/Factory.h"
#include "base/Stream.h"
#include "logic/game/Game.h"
#include "logic/game/GameAction.h"
#include "logic/tasks/TasksList.h"

namespace velko::game::logic {

namespace {

velko::Factory<Mission> s_factory("class velko::game::logic::Mission");

fenwix::ConfigValueReadOnly<bool> s_disable_auto_mission_complete("debug/@disable_auto_mission_complete", false);

} // namespace

bool auto_mission_complete_disabled()
{
    return s_disable_auto_mission_complete.value();
}

void Mission::write(io::OStream& out) const
{
    out << version;
    out << static_cast<std::int32_t>(m_state);
}

void Mission::read(io::IStream& in)
{
    m_game = nullptr;
    unsigned char stored_version = 0;
    std::int32_t state = 0;
    in >> stored_version;
    in >> state;
    // On a short or broken stream the state is kept; the version byte is read but never compared.
    if (!in.usable())
        return;
    // A damaged save must not leave the mission in a state nobody reacts to.
    if (state < state_playing || state > state_failed) {
        expect_failed("state >= state_playing && state <= state_failed");
        return;
    }
    m_state = static_cast<State>(state);
}

Mission::~Mission() = default;

void Mission::update()
{
    if (auto_mission_complete_disabled())
        return;
    if (m_game == nullptr) {
        expect_failed("m_game");
        return;
    }
    const auto& tasks = m_game->tasks_list();
    // A pending necessary action keeps the mission playing even when no task is left.
    if (tasks && tasks->num_left() == 0 && !tasks->necessary_action().present())
        complete();
    if (m_game->tries_left() == 0)
        m_state = state_failed;
}

void Mission::complete()
{
    // This early return is what keeps action_mission_complete from being sent twice.
    if (m_state == state_completed)
        return;
    m_state = state_completed;
    if (m_game == nullptr) {
        expect_failed("m_game");
        return;
    }
    m_game->send_action(GameAction(action_mission_complete));
}

void Mission::cheat_complete()
{
    complete();
}

void Mission::fail()
{
    m_state = state_failed;
}

} // namespace velko::game::logic
