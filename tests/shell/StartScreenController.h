#pragma once
// A session controller whose start puts the start screen ("menu/start") on the stack through the keep
// list at once, without the logos and the start-up loading: for tests of screens and of the keep list
// that want one ordinary screen under theirs.
#include <memory>

#include "shell/BasicScreen.h"
#include "shell/GameScreenSystem.h"
#include "shell/SessionController.h"

namespace test_support {

class StartScreenController : public velko::game::gui::SingleSessionController {
public:
    using SingleSessionController::SingleSessionController;
    void start() override
    {
        push_screen(std::make_shared<velko::game::gui::BasicScreen>(&screen_system(), "menu/start"));
    }
};

// Installs the controller on the system; it starts at the system's next step.
inline void use_start_screen_controller(velko::game::gui::ScreenSystem& system,
                                        velko::game::core::ProfilesList& profiles)
{
    system.set_session_controller(std::make_shared<StartScreenController>(system, profiles));
}

} // namespace test_support
