/*
 * Keeps the by-title tasks list as a vector of title keys, where item i is m_titles[i]. Saving
 * writes the version, the base form and the keys. Reading goes through read_kind_, with a commit
 * lambda that replaces the keys. Objects are matched by their presentation's title through the
 * base's key helpers, and placements by the title the objects data gives their object name.
 */
#include "logic/tasks/TasksListTitles.h"

#include <algorithm>
#include <optional>

#include "base/Factory.h"
#include "base/Stream.h"
#include "logic/game/Game.h"
#include "logic/objects/MaterialObj.h"
#include "logic/level/ObjPlacement.h"
#include "logic/catalogue/ObjsDataManager.h"
#include "logic/game/RecordStreams.h"

namespace velko::game::logic {

namespace {

velko::Factory<TasksListTitles> s_factory("class velko::game::logic::TasksListTitles");

} // namespace

void TasksListTitles::write(io::OStream& out) const
{
    out << version;
    TasksList::write(out);
    detail::write_strings(out, m_titles);
}

void TasksListTitles::read(io::IStream& in)
{
    // Keys are read into a local vector and moved in only by the returned commit lambda.
    read_kind_(in, [this, &in] {
        std::vector<std::string> titles = read_strings_(in);
        return [this, titles = std::move(titles)]() mutable { m_titles = std::move(titles); };
    });
}

bool TasksListTitles::contains(const Obj& obj)
{
    // An object whose presentation yields no title matches no item.
    const std::optional<std::string> title = presentation_title_(obj);
    return title && displays_key_(*title, title_of_item_());
}

TasksList::TipObjs TasksListTitles::tip_objs(const ObjList& objs)
{
    const std::optional<std::uint32_t> bonus = bonus_lead_item_();
    if (!bonus)
        return draw_tip_(displayed_item_objs_(objs));
    // A running bonus group points at the objects of its first item; an object whose presentation is
    // not filed stands for the empty title here.
    TipObjs candidates;
    const std::string& key = m_titles[*bonus];
    for (const ObjPtr& obj : objs) {
        const MaterialObj* body = obj ? body_(*obj) : nullptr;
        // A body outside a game has no objects data to look its title up in, so it is skipped.
        if (body == nullptr || body->game() == nullptr)
            continue;
        if (body->game()->objs_data_manager().title_key(body->presentation_name()) == key)
            candidates.push_back(obj);
    }
    return draw_tip_(candidates);
}

bool TasksListTitles::is_task_obj(const ObjPlacement& placement, const std::vector<ObjPlacement>&,
                                  const ObjsDataManager& data) const
{
    // Any item with this title counts, whether or not it is done. The other placements play no
    // part.
    const std::string title = data.presentation_title(placement.obj_name);
    return std::find(m_titles.begin(), m_titles.end(), title) != m_titles.end();
}

std::int32_t TasksListTitles::take(const Obj& obj)
{
    return displayed_item_for_(obj);
}

TasksList::ItemList TasksListTitles::candidate_items(const Obj& obj) const
{
    const std::optional<std::string> title = presentation_title_(obj);
    if (!title)
        return {};
    // Gives the items whose key equals the object's title and that are not yet done.
    return undone_items_with_key_(*title, title_of_item_());
}

} // namespace velko::game::logic
