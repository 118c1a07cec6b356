// The game desktop's input: the player's keys (break, pause, the arrow keys' scrolling), the
// developer keys behind "debug/@cheating", and the scene click, which goes to the subscribers of
// action 24 first and then to the level unless the ghost hunt, the interface's panel, a listener of
// action 24 or a cursor hidden by a foul keeps it away.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/ConfigStore.h"
#include "base/Profiler.h"
#include "campaign/Session.h"
#include "fenwix/gui/Events.h"
#include "gamescreen/EffectSpawners.h"
#include "gamescreen/GameDesktopImpl.h"
#include "gamescreen/GhostRenderer.h"
#include "gamescreen/ObjRenderer.h"
#include "logic/objects/DynamicObj.h"
#include "logic/game/GameAction.h"
#include "logic/game/Mission.h"
#include "platform/WindowMessages.h"
#include "shell/CursorManager.h"
#include "shell/GameScreenSystem.h"

namespace velko::game::gui {

namespace {

fenwix::ConfigValueReadOnly<bool> s_cheating("debug/@cheating", false);
fenwix::ConfigValueReadOnly<bool> s_play_open_obj("debug/@play_open_obj", false);

template <class... Events>
bool is_one_of(events::Event* event)
{
    return ((dynamic_cast<Events*>(event) != nullptr) || ...);
}

} // namespace

fenwix::EventResult GameDesktop::accept_event(events::Event* event)
{
    return fenwix::EventResult(
        is_one_of<fenwix::PositionEvent, fenwix::SelectPressEvent, fenwix::SelectReleaseEvent,
                  fenwix::ContextPressEvent, fenwix::ContextReleaseEvent, fenwix::WheelEvent,
                  fenwix::MiddlePressEvent, fenwix::MiddleReleaseEvent, fenwix::CharEvent, fenwix::KeyPressEvent,
                  fenwix::KeyReleaseEvent>(event));
}

fenwix::EventResult GameDesktop::handle_event(events::Event* event)
{
    return m_impl->on_event(event);
}

fenwix::EventResult GameDesktop::Impl_::on_event(events::Event* event)
{
    fenwix::EventResult result;
    const bool unhandled = event->handled_by() == nullptr;
    if (const auto* press = dynamic_cast<fenwix::KeyPressEvent*>(event)) {
        if (unhandled)
            on_key_press(press->key(), result);
    } else if (const auto* release = dynamic_cast<fenwix::KeyReleaseEvent*>(event)) {
        if (unhandled && release->key() == static_cast<std::int32_t>(platform::VK_LEFT))
            scroll_left_key = false;
        else if (unhandled && release->key() == static_cast<std::int32_t>(platform::VK_RIGHT))
            scroll_right_key = false;
    } else if (dynamic_cast<fenwix::PositionEvent*>(event) != nullptr) {
        if (unhandled && !game.is_paused())
            result.set(true);
    } else if (dynamic_cast<fenwix::SelectPressEvent*>(event) != nullptr) {
        if (unhandled && !game.is_paused()) {
            // In editor mode the click belongs to the places editor.
            if (game.editor_mode() != 1)
                on_click();
            result.set(true);
        }
    } else if (dynamic_cast<fenwix::ContextPressEvent*>(event) != nullptr) {
        if (unhandled && !game.is_paused())
            result.set(true);
    }
    return result;
}

void GameDesktop::Impl_::on_key_press(std::int32_t key, fenwix::EventResult& result)
{
    const bool cheating = s_cheating.value();
    // Keys of the places editor act only in its mode; outside it C and X end the mission.
    const bool editing = editor && game.editor_mode() == 1;
    switch (static_cast<std::uint32_t>(key)) {
    case platform::VK_ESCAPE:
        if (on_break) {
            on_break();
            result.set(true);
        }
        break;
    case platform::VK_SPACE:
        if (on_pause)
            on_pause();
        break;
    case platform::VK_LEFT:
        scroll_left_key = true;
        break;
    case platform::VK_RIGHT:
        scroll_right_key = true;
        break;
    case 'C':
        if (cheating && !editing && game.mission())
            game.mission()->cheat_complete();
        break;
    case 'X':
        if (cheating && !editing && game.mission())
            game.mission()->fail();
        break;
    case 'P':
        if (cheating) {
            write_profile_log(1.0f);
            reset_profile();
        }
        break;
    case platform::VK_F2:
        // Saved whatever the may-save flag says.
        if (cheating)
            save_running_level();
        break;
    case platform::VK_F3:
        if (cheating)
            load_saved_level();
        break;
    case platform::VK_F5:
        if (cheating)
            editor_dialog_library.show();
        break;
    default:
        break;
    }
}

void GameDesktop::Impl_::on_click()
{
    const math::Point2<std::int32_t> at = control.mouse_position();
    // A copy: a click may add ghosts. A ghost never stops the click.
    const std::vector<std::weak_ptr<GhostRenderer>> hunted = ghosts;
    for (const std::weak_ptr<GhostRenderer>& entry : hunted) {
        if (const std::shared_ptr<GhostRenderer> ghost = entry.lock())
            ghost->on_click(at);
    }
    const auto click = std::make_shared<logic::GameActionData_OnClick>();
    session.packet_sender().send(logic::GameAction(logic::action_on_click, click));
    const math::Point2<std::int32_t> mouse = control.mouse_position();
    if (normal_cursor && !interface.covers(mouse.x, mouse.y) && click->pass_on &&
        screen_system.cursor_manager().is_visible())
        game.on_click();
    if (!s_play_open_obj.value())
        return;
    for (std::size_t i = 0;; ++i) {
        const std::shared_ptr<logic::DynamicObj> obj = game.nth_dyn_obj(i).lock();
        if (!obj)
            break;
        if (const std::shared_ptr<ObjRenderer> renderer = control.obj_renderer(obj.get())) {
            control.add_renderer(spawn_open_obj_effect(&control, renderer->drawer().presentation_curr(),
                                                       renderer->drawer().position(), obj->position(), nullptr));
        }
    }
}

} // namespace velko::game::gui
