#pragma once
// The hook through which the level-complete transition is made: the transition's screen unit fills it
// by a static registration, and the game desktop asks it when the player continues after a won
// level. While it is empty the desktop continues directly.
#include <functional>
#include <memory>
#include <utility>

namespace velko::fenwix {
class BasicScreen;
} // namespace velko::fenwix

namespace velko::game::gui {

class GameDesktop;
class ScreenSystem;

// Makes the transition for the desktop's finished level; it runs on_complete when its transition ends.
using ScalingGameScreenCreator = std::function<std::shared_ptr<fenwix::BasicScreen>(
    ScreenSystem* system, GameDesktop& desktop, std::function<void()> on_complete)>;

// Installs the creator (an empty one removes it) and gives back the one installed before.
ScalingGameScreenCreator set_scaling_game_screen_creator(ScalingGameScreenCreator creator);
bool has_scaling_game_screen_creator();
// The transition; null while no creator is installed.
std::shared_ptr<fenwix::BasicScreen> create_scaling_game_screen(ScreenSystem* system, GameDesktop& desktop,
                                                                 std::function<void()> on_complete);

// A static object of the transition's unit installs its creator.
struct ScalingGameScreenRegistration {
    explicit ScalingGameScreenRegistration(ScalingGameScreenCreator creator)
    {
        set_scaling_game_screen_creator(std::move(creator));
    }
};

} // namespace velko::game::gui
