/*
 * Keeps one process-wide creator for mini-game host screens in a function-local static, so a
 * registration made by another unit's static object finds it whatever the initialisation order.
 * Setting swaps in a new creator and returns the old one, and creating calls the creator or gives
 * null.
 */
#include "shell/MiniGameScreenCreator.h"

#include <utility>

namespace velko::game::gui {

namespace {

// Made on first use, so a registration during static initialisation finds it.
MiniGameScreenCreator& installed()
{
    static MiniGameScreenCreator creator;
    return creator;
}

} // namespace

MiniGameScreenCreator set_minigame_screen_creator(MiniGameScreenCreator creator)
{
    return std::exchange(installed(), std::move(creator));
}

bool has_minigame_screen_creator()
{
    return static_cast<bool>(installed());
}

std::shared_ptr<fenwix::BasicScreen> create_minigame_screen(ScreenSystem* system, const std::string& type,
                                                            const std::string& node_path,
                                                            MiniGameScreenCallbacks callbacks)
{
    const MiniGameScreenCreator& creator = installed();
    // An empty std::function converts to false, so nothing is called and the caller gets null.
    return creator ? creator(system, type, node_path, std::move(callbacks)) : nullptr;
}

} // namespace velko::game::gui
