#include "logic/tasks/TasksListDifferences.h"

#include <utility>

#include "base/Error.h"
#include "base/Factory.h"
#include "base/Stream.h"
#include "logic/objects/DynamicObj.h"
#include "logic/game/Game.h"
#include "logic/objects/MaterialObj.h"

namespace velko::game::logic {

namespace {

velko::Factory<TasksListDifferences> s_factory("class velko::game::logic::TasksListDifferences");

// A body that one window shows and the other lacks: no object of its name stands in the other
// window on the same plane at exactly the same point. Dynamic objects are never differences, and
// an object outside a game has no windows to compare.
bool is_difference(const Obj& obj)
{
    const auto* body = dynamic_cast<const MaterialObj*>(&obj);
    if (body == nullptr || dynamic_cast<const DynamicObj*>(&obj) != nullptr || body->game() == nullptr)
        return false;
    const Position& at = body->position();
    // Unsigned arithmetic: a damaged window index must not overflow.
    const auto other = static_cast<std::int32_t>(1u - static_cast<std::uint32_t>(at.window()));
    return !body->game()->has_obj_at(other, at, body->name());
}

} // namespace

void TasksListDifferences::write(io::OStream& out) const
{
    out << version;
    TasksList::write(out);
    out.write(m_num_left);
}

void TasksListDifferences::read(io::IStream& in)
{
    read_kind_(in, [this, &in] {
        std::uint32_t num_left = 0;
        in.read(num_left);
        return [this, num_left] { m_num_left = num_left; };
    });
}

bool TasksListDifferences::contains(const Obj& obj)
{
    // Items stand in both pictures and go to the player's keys: they are no differences.
    return m_num_left != 0 && !is_item_(obj);
}

TasksList::TipObjs TasksListDifferences::tip_objs(const ObjList& objs)
{
    TipObjs candidates;
    for (const ObjPtr& obj : objs) {
        if (obj && is_difference(*obj))
            candidates.push_back(obj);
    }
    return draw_tip_(candidates);
}

bool TasksListDifferences::is_task_obj(const ObjPlacement&, const std::vector<ObjPlacement>&,
                                       const ObjsDataManager&) const
{
    raise(VELKO_HERE, Exception("NOT IMPLEMENTED"));
}

std::int32_t TasksListDifferences::take(const Obj&)
{
    // Only a damaged save gets here at 0 (the take asks contains first): the count stays at 0
    // rather than wrapping round to a huge number that would be saved and shown.
    if (m_num_left == 0) {
        expect_failed("m_num_left > 0");
        return -1;
    }
    --m_num_left;
    return m_num_left == 0 ? 0 : -1;
}

TasksList::ItemList TasksListDifferences::candidate_items(const Obj& obj) const
{
    if (m_num_left == 0 || is_item_(obj))
        return {};
    return {0};
}

} // namespace velko::game::logic
