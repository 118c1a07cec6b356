#pragma once
// The game's screen stack: the wrapper's screen system with the game's additions. It owns the session
// controller and the cursor manager, starts the controller at its first step and gives it the step
// every frame, keeps the custom cursor and the system pointer in agreement, and records whether the
// window has the focus. Main thread only.
#include <cstdint>
#include <memory>
#include <typeindex>

#include "base/Point2.h"
#include "fenwix/gui/ScreenSystem.h"

namespace velko::fenwix {
class ResourceManager;
}

namespace velko::game {
class GameApp;
}

namespace velko::game::core {
class ProfilesList;
}

namespace velko::game::gui {

class CursorManager;
class SessionControllerBase;
class SingleSessionController;

class ScreenSystem : public fenwix::ScreenSystem {
public:
    // Makes the session controller (through the registry) and sets it; the controller starts at the
    // first step. app may be null (tests): the step is then the wrapper's default.
    ScreenSystem(Zest::WidgetManager* widgets, fenwix::ResourceManager* resources, core::ProfilesList& profiles,
                 GameApp* app);
    // Empties the controller's keep list, lets the controller go, then the rest.
    ~ScreenSystem() override;

    std::shared_ptr<SingleSessionController>& session_controller();
    // Releases the previous controller, stores this one; it starts at the next step.
    void set_session_controller(std::shared_ptr<SingleSessionController> controller);
    // The registry's controller of the class C, made with (this, profiles) on first use.
    template <class C>
    std::shared_ptr<C> controller_of();

    CursorManager& cursor_manager();
    GameApp* app() const;

    // The wrapper's fixed step in milliseconds (33 by default), not a clock.
    std::int64_t time_ms() const;
    bool is_started() const;
    // False while the window has lost the focus (game screens pause).
    bool is_app_active() const;
    void set_focus_lost(bool lost);
    // The last mouse position the input state knows, in client coordinates.
    math::Point2<std::int32_t> mouse_position();
    // The state last given to the system pointer's display counter.
    bool system_cursor_shown() const;

    // The calculate hook: start, controller step, cursor agreement.
    void on_calculating();

protected:
    void on_calculate() override { on_calculating(); }
    // Also tell the controller, whose keep list releases popped screens.
    void on_screen_pushed(screens::Screen* screen) override;
    void on_modal_screen_pushed(screens::Screen* screen) override;
    void on_screen_popped() override;

private:
    std::shared_ptr<SessionControllerBase> registry_find(std::type_index type) const;
    void registry_store(std::type_index type, std::shared_ptr<SessionControllerBase> controller);
    core::ProfilesList& profiles() const;
    void keep_cursor_in_agreement();

    struct Impl_;
    std::unique_ptr<Impl_> m_impl;
};

template <class C>
std::shared_ptr<C> ScreenSystem::controller_of()
{
    if (auto found = registry_find(std::type_index(typeid(C))))
        return std::static_pointer_cast<C>(found);
    auto made = std::make_shared<C>(*this, profiles());
    registry_store(std::type_index(typeid(C)), made);
    return made;
}

} // namespace velko::game::gui
