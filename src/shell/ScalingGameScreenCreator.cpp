/*
 * Keeps one process-wide creator in a function-local static. set swaps in a new one and returns
 * the old; create calls it, or gives null while it is empty.
 */
#include "shell/ScalingGameScreenCreator.h"

#include <utility>

namespace velko::game::gui {

namespace {

// Made on first use, so a registration during static initialisation finds it.
ScalingGameScreenCreator& installed()
{
    static ScalingGameScreenCreator creator;
    return creator;
}

} // namespace

ScalingGameScreenCreator set_scaling_game_screen_creator(ScalingGameScreenCreator creator)
{
    return std::exchange(installed(), std::move(creator));
}

bool has_scaling_game_screen_creator()
{
    // True only while a non-empty creator is installed.
    return static_cast<bool>(installed());
}

std::shared_ptr<fenwix::BasicScreen> create_scaling_game_screen(ScreenSystem* system, GameDesktop& desktop,
                                                                 std::function<void()> on_complete)
{
    const ScalingGameScreenCreator& creator = installed();
    return creator ? creator(system, desktop, std::move(on_complete)) : nullptr;
}

} // namespace velko::game::gui
