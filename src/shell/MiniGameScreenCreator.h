#pragma once
// The hook through which the shell and the game screen open a mini-game: the mini-game host's unit
// fills it by a static registration. The campaign manager's host (a level action of kind mini-game)
// and the game desktop (a locked object) ask it for the screen, then push it modally through the
// session controller. While it is empty no mini-game can be shown.
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace velko::fenwix {
class BasicScreen;
} // namespace velko::fenwix

namespace velko::game::gui {

class ScreenSystem;

// What the host reports; an empty callback is not run.
struct MiniGameScreenCallbacks {
    // The player confirmed the completion dialog (both pops are requested already).
    std::function<void()> on_complete;
    // The player pressed the close button (before the pop is requested).
    std::function<void()> on_close;
    // The screen was taken off the stack, whatever took it: after on_complete or on_close.
    std::function<void()> on_cancel;
};

// Makes the host screen of the type key over its node of the mini-game settings file.
using MiniGameScreenCreator = std::function<std::shared_ptr<fenwix::BasicScreen>(
    ScreenSystem* system, const std::string& type, const std::string& node_path, MiniGameScreenCallbacks callbacks)>;

// Installs the creator (an empty one removes it) and gives back the one installed before.
MiniGameScreenCreator set_minigame_screen_creator(MiniGameScreenCreator creator);
bool has_minigame_screen_creator();
// The host screen with the callbacks set; null while no creator is installed. The host's errors (a
// settings file that does not load, a type it does not know) are raised.
std::shared_ptr<fenwix::BasicScreen> create_minigame_screen(ScreenSystem* system, const std::string& type,
                                                            const std::string& node_path,
                                                            MiniGameScreenCallbacks callbacks);

// A static object of the host's unit installs its creator.
struct MiniGameScreenRegistration {
    explicit MiniGameScreenRegistration(MiniGameScreenCreator creator)
    {
        set_minigame_screen_creator(std::move(creator));
    }
};

} // namespace velko::game::gui
