// The game desktop's input: the player's keys (break, pause, the arrow keys' scrolling), the
// developer keys behind "debug/@cheating", the places editor's keys and mouse buttons, and the scene
// click, which goes to the subscribers of action 24 first and then to the level unless the ghost
// hunt, the interface's panel, a listener of action 24 or a cursor hidden by a foul keeps it away.
//
// A field of the editor's dialog that holds the keyboard focus takes the keys typed into it without
// marking them handled: while one does, the desktop leaves every key but the function keys alone.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/ConfigStore.h"
#include "base/Profiler.h"
#include "campaign/ObjsDataReader.h"
#include "campaign/Session.h"
#include "fenwix/gui/Events.h"
#include "gamescreen/EffectSpawners.h"
#include "gamescreen/GameDesktopImpl.h"
#include "gamescreen/GhostRenderer.h"
#include "gamescreen/ObjRenderer.h"
#include "logic/objects/DynamicObj.h"
#include "logic/game/GameAction.h"
#include "logic/game/Mission.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "logic/hit/ObjsHashRanger.h"
#include "logic/objects/DynamicObj.h"
#include "platform/MessageBox.h"
#include "platform/WindowMessages.h"
#include "shell/CursorManager.h"
#include "shell/GameScreenSystem.h"

namespace velko::game::gui {

namespace {

// Gates the developer keys in on_key_press: C and X end the running mission outside the editor, P
// writes and resets the profile log, and F2 to F5 save, load, toggle the editor and show its
// dialogs; in the editor, C and X copy drawing parameters and redo only with it set.
fenwix::ConfigValueReadOnly<bool> s_cheating("debug/@cheating", false);
// When set, every scene click also spawns an opening effect over each dynamic object that has a
// renderer, after the click has gone to the ghosts, the subscribers and the level.
fenwix::ConfigValueReadOnly<bool> s_play_open_obj("debug/@play_open_obj", false);

// The virtual-key codes of the plus/equals and minus keys.
constexpr std::uint32_t kKeyPlus = 187;
constexpr std::uint32_t kKeyMinus = 189;
constexpr std::uint32_t kKeyDelete = 46;

template <class... Events>
bool is_one_of(events::Event* event)
{
    // A fold over ||: true when the event's dynamic type is, or derives from, any listed type,
    // trying them in order and stopping at the first match.
    return ((dynamic_cast<Events*>(event) != nullptr) || ...);
}

} // namespace

// Claims pointer, button, wheel and keyboard events; on_event sets no result for the wheel,
// middle-button and char events it is given.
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

// Events another widget already handled still reach the editor's press and release hooks, but
// never the keys, the scroll flags or the clicks; result is set only for pointer moves and select
// or context presses while the game runs.
fenwix::EventResult GameDesktop::Impl_::on_event(events::Event* event)
{
    fenwix::EventResult result;
    const bool unhandled = event->handled_by() == nullptr;
    if (const auto* press = dynamic_cast<fenwix::KeyPressEvent*>(event)) {
        if (unhandled)
            on_key_press(press->key(), result);
    } else if (const auto* release = dynamic_cast<fenwix::KeyReleaseEvent*>(event)) {
        // Releasing an arrow key ends that side's scrolling; on_key_press sets the flag on the
        // press.
        if (unhandled && release->key() == static_cast<std::int32_t>(platform::VK_LEFT))
            scroll_left_key = false;
        else if (unhandled && release->key() == static_cast<std::int32_t>(platform::VK_RIGHT))
            scroll_right_key = false;
    } else if (dynamic_cast<fenwix::PositionEvent*>(event) != nullptr) {
        // While the game runs the desktop claims pointer moves; paused, it leaves them unclaimed.
        if (unhandled && !game.is_paused())
            result.set(true);
    } else if (dynamic_cast<fenwix::SelectPressEvent*>(event) != nullptr) {
        // Paused, a select press neither clicks nor is marked handled.
        if (unhandled && !game.is_paused()) {
            // In editor mode the click belongs to the places editor.
            if (game.editor_mode() == 1)
                on_editor_click();
            else
                on_click();
            result.set(true);
        }
        // The editor's hook runs on every select press, handled or paused alike.
        if (editor)
            editor->on_select_press();
    } else if (dynamic_cast<fenwix::SelectReleaseEvent*>(event) != nullptr) {
        if (editor)
            editor->on_select_release();
    } else if (dynamic_cast<fenwix::ContextPressEvent*>(event) != nullptr) {
        // In play mode a context press is still claimed, though nothing acts on it.
        if (unhandled && !game.is_paused()) {
            if (game.editor_mode() == 1)
                on_editor_context_click();
            result.set(true);
        }
        if (editor)
            editor->on_context_press();
    } else if (dynamic_cast<fenwix::ContextReleaseEvent*>(event) != nullptr) {
        if (editor)
            editor->on_context_release();
    }
    return result;
}

bool GameDesktop::Impl_::editor_over_mouse() const
{
    return editor && editor->is_visible() && editor->contains(control.mouse_position());
}

void GameDesktop::Impl_::on_editor_click()
{
    if (editor && !editor_over_mouse())
        editor->on_press();
}

void GameDesktop::Impl_::on_editor_context_click()
{
    if (editor_over_mouse())
        return;
    // Both the real pointer and, when the mirror pointer is over its window, its mirrored point
    // close what lies under them.
    close_dyn_objs_at(control.mouse_point());
    if (mirror_pointer.over_window())
        close_dyn_objs_at(mirror_pointer.mirrored_point());
}

// Without an editor nothing happens; hits that expired or are not dynamic objects are skipped, and
// the editor's parameters are refreshed once per object closed.
void GameDesktop::Impl_::close_dyn_objs_at(math::Vector2 point)
{
    if (!editor)
        return;
    for (const std::weak_ptr<logic::MaterialObj>& hit : game.hash_ranger().objs_at(game, point)) {
        if (const auto obj = std::dynamic_pointer_cast<logic::DynamicObj>(hit.lock())) {
            obj->deactivate();
            editor->refresh_params();
        }
    }
}

// Dereferences editor in every branch, so it needs one; the F4 key checks that. A mode other than
// 0 or 1 is neither shown nor hidden, becomes 0 and calls leave_editor.
void GameDesktop::Impl_::toggle_editor_mode()
{
    const std::int32_t mode = game.editor_mode();
    if (mode == 1) {
        editor->hide();
        editor_dialog_library.hide();
        session.objs_data_manager().update_all_masks();
        // The edited places reach the level marking before it is checked.
        game.level_marking().set_places(editor->document().places);
        // A failed check only warns; the mode still switches back to play.
        if (!game.level_marking().check_marking(game)) {
            platform::MessageBoxRequest request;
            request.caption = "Error";
            request.text = "Алгоритм авторазметки не всегда сможет заполнить уровень в соответствии с заданием";
            platform::show_message_box(request);
        }
        interface.reset();
    } else if (mode == 0) {
        editor->set_visible(true);
        editor_dialog_library.show();
        session.objs_data_manager().recrop_all_masks();
    }
    game.set_editor_mode(mode == 0 ? 1 : 0);
    if (game.editor_mode() == 1)
        editor->enter_editor();
    else
        editor->leave_editor();
}

void GameDesktop::Impl_::on_key_press(std::int32_t key, fenwix::EventResult& result)
{
    const bool cheating = s_cheating.value();
    // A dialog field that holds the focus takes the keys typed into it.
    const bool field_focus = editor && editor->child_has_focus();
    // Keys of the places editor act only in its mode; outside it C and X end the mission.
    const bool editing = editor && game.editor_mode() == 1;
    // Example: in editor mode with a dialog field focused, editing is true but editor_key is
    // false, so Z, V and Delete do nothing and C or X neither edit nor end the mission.
    const bool editor_key = editing && !field_focus;
    switch (static_cast<std::uint32_t>(key)) {
    case platform::VK_ESCAPE:
        // Escape is the only key this marks handled.
        if (on_break && !field_focus) {
            on_break();
            result.set(true);
        }
        break;
    case platform::VK_SPACE:
        if (on_pause && !field_focus)
            on_pause();
        break;
    case platform::VK_LEFT:
        if (!field_focus)
            scroll_left_key = true;
        break;
    case platform::VK_RIGHT:
        if (!field_focus)
            scroll_right_key = true;
        break;
    case kKeyDelete:
        // Beyond the dialog's field, the widget manager's focus widget must not hold the focus
        // either.
        if (editor_key && !focus_widget_has_focus())
            editor->delete_place();
        break;
    case 'C':
        // C copies in the editor; outside it, with no field focused, it completes the mission if
        // there is one.
        if (cheating && editor_key)
            editor->copy_drawing_params();
        else if (cheating && !editing && !field_focus && game.mission())
            game.mission()->cheat_complete();
        break;
    case 'V':
        if (editor_key)
            editor->paste_drawing_params();
        break;
    case 'X':
        if (cheating && editor_key)
            editor->redo();
        else if (cheating && !editing && !field_focus && game.mission())
            game.mission()->fail();
        break;
    case 'Z':
        if (editor_key)
            editor->undo();
        break;
    case 'P':
        if (cheating && !field_focus) {
            write_profile_log(1.0f);
            reset_profile();
        }
        break;
    case kKeyPlus:
        if (editor_key)
            editor->next_plane();
        break;
    case kKeyMinus:
        if (editor_key)
            editor->previous_plane();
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
    case platform::VK_F4:
        if (cheating && editor)
            toggle_editor_mode();
        break;
    case platform::VK_F5:
        // The dialog library opens even when there is no editor.
        if (cheating) {
            if (editor)
                editor->show_at_left();
            editor_dialog_library.show();
        }
        break;
    case platform::VK_F6:
        // F6 and F7 work without the developer flag whenever an editor exists.
        if (editor)
            editor->hide();
        break;
    case platform::VK_F7:
        if (editor)
            editor->show_at_right();
        break;
    default:
        break;
    }
}

bool GameDesktop::Impl_::focus_widget_has_focus() const
{
    // A desktop with no widget or no manager counts as having no focus.
    const Zest::Widget* own = control.widget();
    const Zest::WidgetManager* manager = own != nullptr ? own->mWidgetManager : nullptr;
    return manager != nullptr && manager->mFocusWidget != nullptr && manager->mFocusWidget->mHasFocus;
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
    // Subscribers of action 24 answer through the shared data; one that clears pass_on keeps the
    // click from the level.
    const auto click = std::make_shared<logic::GameActionData_OnClick>();
    session.packet_sender().send(logic::GameAction(logic::action_on_click, click));
    // Read again after the ghosts and subscribers have run; a cursor hidden by a foul or a ghost
    // hunt's cursor also keeps the level from the click.
    const math::Point2<std::int32_t> mouse = control.mouse_position();
    if (normal_cursor && !interface.covers(mouse.x, mouse.y) && click->pass_on &&
        screen_system.cursor_manager().is_visible())
        game.on_click();
    if (!s_play_open_obj.value())
        return;
    // Walks indices from 0 until the first one whose object is gone. Example: three objects, only
    // the first and third with renderers, give two effects and the loop ends at index 3.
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
