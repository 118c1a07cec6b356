#include "logic/bonuses/BonusGroup.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <optional>
#include <string>

#include "base/Encoding.h"
#include "base/Error.h"
#include "base/Factory.h"
#include "base/Stream.h"
#include "logic/bonuses/BonusRule.h"
#include "logic/game/Game.h"
#include "logic/objects/MaterialObj.h"
#include "logic/level/PlayParams.h"
#include "logic/tasks/TasksList.h"

namespace velko::game::logic {

namespace {

velko::Factory<BonusGroup> s_factory("class velko::game::logic::BonusGroup");

// Set by the first report of a task too small for all its groups; never cleared.
std::atomic<bool> s_shortage_logged{false};

// The element of the set at the position, counting from 0 in ascending order; none past its end.
std::optional<std::uint32_t> item_at(const TasksList::Items& items, std::size_t position)
{
    if (position >= items.size())
        return std::nullopt;
    return *std::next(items.begin(), static_cast<std::ptrdiff_t>(position));
}

// The group item taken `back` takes before the first of the group's items (ascending) that is still
// current; with 0, the item to be taken next. None when there is no such item or the sets do not fit
// together (a damaged save): every take then counts as out of order.
std::optional<std::uint32_t> group_item(const TasksList& list, std::size_t back)
{
    const TasksList::Items& all = list.output_group_1_all();
    const TasksList::Items& cur = list.output_group_1_cur();
    if (cur.size() + back > all.size())
        return std::nullopt;
    return item_at(all, all.size() - cur.size() - back);
}

bool is_item(std::int32_t index, std::optional<std::uint32_t> expected)
{
    return expected && index >= 0 && static_cast<std::uint32_t>(index) == *expected;
}

} // namespace

BonusGroup::BonusGroup(const BonusGroup& other)
    : Obj(other), m_groups_made(other.m_groups_made), m_erased_items(other.m_erased_items)
{
}

void BonusGroup::write(io::OStream& out) const
{
    Obj::write(out);
    out << version;
    out.write(m_groups_made);
    out.write(m_erased_items);
}

void BonusGroup::read(io::IStream& in)
{
    Obj::read(in);
    unsigned char stored_version = 0;
    in >> stored_version;
    std::uint32_t groups_made = 0;
    std::uint32_t erased_items = 0;
    in.read(groups_made);
    in.read(erased_items);
    if (!in.usable())
        return;
    m_groups_made = groups_made;
    m_erased_items = erased_items;
}

bool BonusGroup::shortage_logged()
{
    return s_shortage_logged.load();
}

void BonusGroup::update(float dt)
{
    Obj::update(dt);
    if (m_game == nullptr)
        return;
    TasksList* const list = m_game->tasks_list().get();
    const BonusGroupParamsPtr& params = m_game->play_params().bonus_group_params();
    if (list == nullptr || !params || !params->enabled)
        return;
    // No group can be sized without groups to share the task among.
    if (params->groups_num == 0) {
        if (!m_no_groups_logged) {
            m_no_groups_logged = true;
            expect_failed("bonus_group_params->groups_num != 0");
        }
        return;
    }

    // Unsigned 32-bit on purpose: a threshold that wraps around is never reached, so that group
    // never starts.
    const std::uint32_t total = m_erased_items + static_cast<std::uint32_t>(std::max(list->num_left(), 0));
    const std::uint32_t per_group = total / params->groups_num;
    const std::uint32_t threshold =
        (m_groups_made + 1) * per_group - params->group_size - list->output_group_size();

    if (std::uint64_t{per_group} < std::uint64_t{params->group_size} + list->output_group_size() &&
        !s_shortage_logged.exchange(true)) {
        static const std::string text = utf8_to_cp1251("Не хватает объектов в задании на все бонусные группы");
        expect_failed(text.c_str());
    }

    if (m_groups_made >= params->groups_num || m_erased_items < threshold)
        return;
    if (!list->output_group_1_cur().empty()) {
        expect_failed("tasks_list->output_group_1_cur().empty()");
        return;
    }
    // A group larger than what the list has left (a group size past the task's objects, whose
    // threshold wrapped around) is refused at every update: said once, not once a frame.
    if (list->make_output_group_1(params->group_size))
        ++m_groups_made;
    else if (!m_group_refused_logged) {
        m_group_refused_logged = true;
        expect_failed(("the list has no group of " + std::to_string(params->group_size) + " objects").c_str());
    }
}

void BonusGroup::on_attached()
{
    // Groups are counted over the tasks list: without one there is nothing to count.
    if (erase_bonus_unless_enabled(*this, m_game->play_params().bonus_group_params(), m_game->tasks_list() != nullptr))
        connect();
}

void BonusGroup::on_restored()
{
    connect();
}

void BonusGroup::connect()
{
    if (!connect_bonus_client(*this, m_client))
        return;
    m_client.subscribe(action_erase_from_task, [this](const GameAction& action) { on_erase_from_task(action); });
    m_client.subscribe(action_before_take_obj, [this](const GameAction& action) { on_before_take_obj(action); });
    m_client.subscribe(action_confirm_take_answer, [this](const GameAction& action) { on_confirm_take_obj(action); });
}

void BonusGroup::complete()
{
    if (m_game == nullptr) {
        expect_failed("m_game");
        return;
    }
    const BonusGroupParamsPtr& params = m_game->play_params().bonus_group_params();
    const std::int32_t prize = params ? params->score_prize : 0;
    m_game->send_action(
        GameAction(action_bonus_task_complete, std::make_shared<GameActionData_BonusTaskComplete>(prize)));
}

void BonusGroup::fail()
{
    if (m_game == nullptr) {
        expect_failed("m_game");
        return;
    }
    if (const std::shared_ptr<TasksList>& list = m_game->tasks_list())
        list->clear_output_group_1();
    m_game->send_action(GameAction(action_bonus_task_failed));
}

void BonusGroup::on_erase_from_task(const GameAction& action)
{
    ++m_erased_items;
    TasksList* const list = m_game != nullptr ? m_game->tasks_list().get() : nullptr;
    if (list == nullptr) {
        expect_failed("tasks_list");
        return;
    }
    const auto data = action.data<GameActionData_EraseFromTask>();
    if (!data)
        return;
    const TasksList::Items& cur = list->output_group_1_cur();
    if (data->group != 1) {
        // Anything taken from the ordinary list while a group runs ends the group.
        if (!cur.empty())
            fail();
        return;
    }
    if (cur.empty()) {
        complete();
        return;
    }
    // The removed item must be the one before the first still current.
    if (!is_item(data->item_index, group_item(*list, 1)))
        fail();
}

void BonusGroup::on_before_take_obj(const GameAction& action)
{
    const auto data = action.data<GameActionBeforeTakeObj>();
    if (!data) {
        expect_failed("action.data<GameActionBeforeTakeObj>()");
        return;
    }
    TasksList* const list = m_game != nullptr ? m_game->tasks_list().get() : nullptr;
    if (list == nullptr) {
        expect_failed("tasks_list");
        return;
    }
    if (list->output_group_1_cur().empty())
        return;
    if (is_item(data->task_item, group_item(*list, 0)))
        return;

    // Held back until the player answers; the same object held again keeps its first place.
    data->allowed = false;
    const bool first = m_pending.empty();
    const Obj* const address = data->obj.get();
    const auto held = std::find_if(m_pending.begin(), m_pending.end(),
                                   [address](const Pending& pending) { return pending.address == address; });
    if (held != m_pending.end())
        held->obj = data->obj;
    else
        m_pending.push_back(Pending{address, data->obj});
    // Asked once for all the objects held meanwhile. Held first, so that an answer given at once
    // finds the object.
    if (first)
        m_game->send_action(GameAction(action_confirm_take_request));
}

void BonusGroup::on_confirm_take_obj(const GameAction& action)
{
    const auto data = action.data<GameActionData_Bool>();
    if (!data) {
        expect_failed("action.data<GameActionData_Bool>()");
        return;
    }
    // Emptied before the takes: their actions may hold objects back anew.
    std::vector<Pending> pending;
    pending.swap(m_pending);
    if (!data->value)
        return;
    if (m_game == nullptr || !m_game->tasks_list()) {
        expect_failed("tasks_list");
        return;
    }
    for (const Pending& entry : pending) {
        const std::shared_ptr<MaterialObj> obj = entry.obj.lock();
        if (obj && m_game != nullptr && m_game->obj_shared_ptr(obj.get()))
            m_game->take_obj(*obj);
        else
            expect_failed("obj && game()->obj_shared_ptr(obj)");
    }
}

} // namespace velko::game::logic
