/*
 * Holds the title tasks: each item is a title key, and an object matches an item when the
 * presentation its body shows is filed under that title key. write and read keep the stream form
 * (version byte, base list, titles), and read commits only when the stream stays usable. contains
 * and take count only shown items, and candidate_items counts only open ones. tip_objs narrows the
 * tip to the bonus group's first item while one runs.
 */
#include "logic/TasksListTitles.h"

#include <algorithm>
#include <optional>

#include "base/Factory.h"
#include "base/Stream.h"
#include "logic/Game.h"
#include "logic/MaterialObj.h"
#include "logic/ObjPlacement.h"
#include "logic/ObjsDataManager.h"
#include "logic/RecordStreams.h"

namespace velko::game::logic {

namespace {

// Binds the type to this name string in the factory.
velko::Factory<TasksListTitles> s_factory("class velko::game::logic::TasksListTitles");

const MaterialObj* material(const Obj& obj)
{
    return dynamic_cast<const MaterialObj*>(&obj);
}

// The title key of the presentation the object shows; none for an object without a body, without a
// game to ask, or whose presentation is not filed.
std::optional<std::string> title_of(const Obj& obj)
{
    const MaterialObj* body = material(obj);
    if (body == nullptr || body->game() == nullptr)
        return std::nullopt;
    const PresentationDataPtr shown = body->game()->objs_data_manager().presentation(body->presentation_name());
    // An unfiled presentation gives no title, so such an object matches no item, not even an empty
    // title.
    if (!shown)
        return std::nullopt;
    return shown->title_key;
}

} // namespace

void TasksListTitles::write(io::OStream& out) const
{
    out << version;
    TasksList::write(out);
    detail::write_strings(out, m_titles);
}

void TasksListTitles::read(io::IStream& in)
{
    unsigned char stored_version = 0;
    in >> stored_version;
    // The base form is held aside until the titles are read too, so nothing is assigned from a
    // half-read stream.
    BaseForm base = read_base_(in);
    std::vector<std::string> titles;
    std::uint32_t count = 0;
    // Each title takes at least its 4-byte length: a count the rest cannot hold is damage.
    if (in.read_count(count, true) && in.check_remaining(std::uint64_t{count} * sizeof(std::uint32_t))) {
        // Capped at 65536 because the check above only bounds the count by the bytes left: 1000
        // titles, for example, need 4000 bytes left to pass it.
        titles.reserve(std::min<std::uint32_t>(count, 1u << 16));
        for (std::uint32_t i = 0; i < count; ++i) {
            std::string title;
            if (!in.read_string(title))
                break;
            titles.push_back(std::move(title));
        }
    }
    // A failed read of the count or of any title leaves the list as it was.
    if (!in.usable())
        return;
    assign_base_(std::move(base));
    m_titles = std::move(titles);
    drop_unknown_items_();
}

bool TasksListTitles::contains(const Obj& obj)
{
    const std::optional<std::string> title = title_of(obj);
    if (!title)
        return false;
    for (std::uint32_t i = 0; i < size(); ++i) {
        if (m_titles[i] == *title && is_shown(i))
            return true;
    }
    return false;
}

TasksList::TipObjs TasksListTitles::tip_objs(const ObjList& objs)
{
    const Items& bonus = output_group_1_cur();
    // With no bonus group, or a first index past the titles, the tip falls back to the objects of
    // the displayed items.
    if (bonus.empty() || *bonus.begin() >= size())
        return draw_tip_(displayed_item_objs_(objs));
    // A running bonus group points at the objects of its first item.
    TipObjs candidates;
    const std::string& key = m_titles[*bonus.begin()];
    for (const ObjPtr& obj : objs) {
        const MaterialObj* body = obj ? material(*obj) : nullptr;
        if (body == nullptr || body->game() == nullptr)
            continue;
        // The title key is asked of the catalogue by presentation name directly, not through
        // title_of.
        if (body->game()->objs_data_manager().title_key(body->presentation_name()) == key)
            candidates.push_back(obj);
    }
    return draw_tip_(candidates);
}

bool TasksListTitles::is_task_obj(const ObjPlacement& placement, const std::vector<ObjPlacement>&,
                                  const ObjsDataManager& data) const
{
    // The placement's object name is looked up in the catalogue passed in, not through any game.
    const std::string title = data.presentation_title(placement.obj_name);
    return std::find(m_titles.begin(), m_titles.end(), title) != m_titles.end();
}

std::int32_t TasksListTitles::take(const Obj& obj)
{
    const std::int32_t item = item_for_obj(obj);
    // item_for_obj gives -1 or an index; a hidden item gives -1 as well.
    if (item >= 0 && is_shown(static_cast<std::uint32_t>(item)))
        return item;
    return -1;
}

TasksList::ItemList TasksListTitles::candidate_items(const Obj& obj) const
{
    ItemList items;
    const std::optional<std::string> title = title_of(obj);
    if (!title)
        return items;
    for (std::uint32_t i = 0; i < size(); ++i) {
        // Several open items may share a title; each of them is returned, in ascending index
        // order, and done items are left out.
        if (!is_done(static_cast<std::int32_t>(i)) && m_titles[i] == *title)
            items.push_back(i);
    }
    return items;
}

} // namespace velko::game::logic
