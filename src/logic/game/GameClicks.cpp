// The clicks of the Game: what the objects under the cursor make of a click, taking objects, bad
// clicks and fouls, and the separate window of a dynamic object.
#include <memory>
#include <vector>

#include "base/Error.h"
#include "logic/game/ClickError.h"
#include "logic/tasks/DifferencesFinder.h"
#include "logic/objects/DynamicObj.h"
#include "logic/game/Game.h"
#include "logic/objects/MaterialObj.h"
#include "logic/catalogue/ObjData.h"
#include "logic/tasks/PairsSelection.h"

namespace velko::game::logic {

void Game::on_click()
{
    const math::Vector2 point = cursor_pos();
    bool handled = false;

    const PlayMode mode = m_play_params.play_mode();
    if (mode == PlayMode::search_pairs) {
        handled = m_pairs_selection.on_click(point);
    } else if (mode == PlayMode::search_differences) {
        handled = m_differences_finder.on_click(point);
    } else {
        // Held for the whole click: listeners and the objects' own reactions run in between.
        std::vector<std::shared_ptr<MaterialObj>> hits;
        for (const std::weak_ptr<MaterialObj>& hit : m_hash_ranger.objs_at(*this, point)) {
            if (auto obj = hit.lock())
                hits.push_back(std::move(obj));
        }
        if (!hits.empty()) {
            MaterialObj& first = *hits.front();
            bool first_accessible = is_obj_accessible(first);
            bool outside_window = false;
            // Nothing before a take can close or open a window.
            const std::shared_ptr<DynamicObj> window = m_dyn_obj_in_separate_window.lock();
            for (const std::shared_ptr<MaterialObj>& hit : hits) {
                const bool in_window = !window || hit->owner().lock() == window;
                if (!in_window) {
                    outside_window = true;
                    continue;
                }
                bool taken = take_item(*hit);
                if (!taken && m_tasks_list && m_tasks_list->contains(*hit)) {
                    // A vetoed take is still a used click.
                    try_take_obj(*hit);
                    taken = true;
                }
                if (taken) {
                    handled = true;
                    first_accessible = false;
                    break;
                }
            }
            if (outside_window) {
                // Asked again: the take's listeners may have closed the window.
                if (const std::shared_ptr<DynamicObj> open = m_dyn_obj_in_separate_window.lock()) {
                    // A click beside the open window closes it.
                    open->deactivate();
                    handled = true;
                } else {
                    expect_failed("!dyn_obj_in_separate_window().expired()");
                }
            }
            // Nothing was taken: the first object may use the click, if the window allows it now.
            if (first_accessible && is_obj_accessible(first))
                handled = first.on_click();
        }
    }

    if (handled)
        return;
    const auto bad_click = std::make_shared<GameActionData_BadClick>();
    send_action(GameAction(action_bad_click, bad_click));
    // Listeners may have spared the click (count) or kept the level after a foul (reset).
    if (bad_click->count && m_click_error.add(bad_click->reset))
        send_foul();
}

bool Game::try_take_obj(MaterialObj& obj)
{
    const auto data = std::make_shared<GameActionBeforeTakeObj>(
        std::dynamic_pointer_cast<MaterialObj>(obj_shared_ptr(&obj)), m_tasks_list ? m_tasks_list->item_for_obj(obj) : -1);
    send_action(GameAction(action_before_take_obj, data));
    if (!data->allowed)
        return false;
    take_obj(obj);
    return true;
}

bool Game::take_item(MaterialObj& obj)
{
    const std::shared_ptr<const ObjData> data = obj.obj_data();
    if (!data || !data->item)
        return false;
    m_keys_holder.add_key(data->name);
    try_take_obj(obj);
    return true;
}

void Game::take_obj(MaterialObj& obj)
{
    const std::shared_ptr<const ObjData> data = obj.obj_data();
    send_action(GameAction(action_take_obj, std::make_shared<GameActionTakeObj>(&obj, data && data->item)));
    erase_obj(&obj);
}

void Game::send_foul()
{
    send_action(GameAction(action_foul));
}

bool Game::is_obj_accessible(const MaterialObj& obj) const
{
    const std::shared_ptr<DynamicObj> window = m_dyn_obj_in_separate_window.lock();
    if (!window)
        return true;
    if (static_cast<const MaterialObj*>(window.get()) == &obj)
        return true;
    return obj.owner().lock() == window;
}

void Game::open_separate_window(std::weak_ptr<DynamicObj> obj)
{
    if (m_play_params.play_mode() == PlayMode::search_differences)
        expect_failed("play_params().play_mode() != search_differences");
    // One window at a time: the object showing one now moves on, which closes it.
    if (const std::shared_ptr<DynamicObj> current = m_dyn_obj_in_separate_window.lock();
        current && current != obj.lock())
        current->next_state();
    if (!m_dyn_obj_in_separate_window.expired())
        expect_failed("m_dyn_obj_in_separate_window.expired()");
    m_dyn_obj_in_separate_window = std::move(obj);
}

void Game::close_separate_window(const DynamicObj* obj)
{
    if (m_dyn_obj_in_separate_window.lock().get() != obj) {
        expect_failed("m_dyn_obj_in_separate_window.lock().get() == obj");
        return;
    }
    m_dyn_obj_in_separate_window.reset();
}

} // namespace velko::game::logic
