#include "logic/tasks/TasksListGroups.h"

#include <iterator>
#include <utility>

#include "base/Encoding.h"
#include "base/Error.h"
#include "base/Factory.h"
#include "base/Stream.h"
#include "logic/game/Game.h"
#include "logic/objects/MaterialObj.h"
#include "logic/catalogue/ObjData.h"
#include "logic/catalogue/ObjsDataManager.h"

namespace velko::game::logic {

namespace {

velko::Factory<TasksListGroups> s_factory("class velko::game::logic::TasksListGroups");

// Each stored group carries a version byte of its own.
constexpr unsigned char group_version = 0;

// The fewest bytes one stored group takes: title key length, version, name length, the key set's
// version and count, the count.
constexpr std::uint64_t min_group_bytes = 4 + 1 + 4 + 1 + 4 + 4;

// What decides whether an object belongs to a group: its record in the game's objects data and that
// catalogue. Empty for an object without a body, without a game, or whose name is not filed.
struct ObjKeys {
    std::shared_ptr<const ObjData> data;
    const ObjsDataManager* manager = nullptr;

    explicit ObjKeys(const MaterialObj* body)
    {
        if (body == nullptr || body->game() == nullptr)
            return;
        data = body->obj_data();
        manager = &body->game()->objs_data_manager();
    }

    bool belongs(const TaskGroup& group) const
    {
        return data && data->contain_keys(*manager, group.keys);
    }
};

const std::string& no_group_text_start()
{
    static const std::string text = utf8_to_cp1251("Взят объект name = ");
    return text;
}

const std::string& no_group_text_end()
{
    static const std::string text = utf8_to_cp1251(" , для которого нет группы");
    return text;
}

void write_group(io::OStream& out, const TaskGroup& group)
{
    out << group_version;
    out.write_string(group.name);
    group.keys.write(out);
    out.write(group.count);
}

bool read_group(io::IStream& in, TaskGroup& group)
{
    unsigned char stored_version = 0;
    in >> stored_version;
    in.read_string(group.name);
    group.keys.read(in);
    in.read(group.count);
    return in.usable();
}

} // namespace

TasksListGroups::TasksListGroups(const TasksListGroups& other) : TasksList(other), m_groups(other.m_groups) {}

void TasksListGroups::write(io::OStream& out) const
{
    out << version;
    TasksList::write(out);
    if (!out.write_count(m_groups.size()))
        return;
    for (const auto& [title_key, group] : m_groups) {
        if (!out.usable())
            break;
        out.write_string(title_key);
        write_group(out, group);
    }
}

void TasksListGroups::read(io::IStream& in)
{
    unsigned char stored_version = 0;
    in >> stored_version;
    BaseForm base = read_base_(in);
    std::map<std::string, TaskGroup> groups;
    std::uint32_t count = 0;
    // A count the rest of the stream cannot hold is damage: no room is made for it.
    if (in.read_count(count, false) && in.check_remaining(std::uint64_t{count} * min_group_bytes)) {
        for (std::uint32_t i = 0; i < count; ++i) {
            std::string title_key;
            TaskGroup group;
            if (!in.read_string(title_key) || !read_group(in, group))
                break;
            groups.insert_or_assign(std::move(title_key), std::move(group));
        }
    }
    if (!in.usable())
        return;
    mark_empty_groups_done_(base, groups);
    assign_base_(std::move(base));
    m_groups = std::move(groups);
    drop_unknown_items_();
}

// A damaged save may hold a group with nothing left to take that is not done: no take could ever
// complete it, and the level could never end. It is done, and leaves the displayed groups as a
// completed group does.
void TasksListGroups::mark_empty_groups_done_(BaseForm& base, const std::map<std::string, TaskGroup>& groups)
{
    std::uint32_t i = 0;
    bool repaired = false;
    for (const auto& entry : groups) {
        if (entry.second.count <= 0 && base.done.insert(i).second) {
            repaired = true;
            if (base.shown.erase(i) != 0)
                base.refill = true;
            base.output_group_1_cur.erase(i);
        }
        ++i;
    }
    if (repaired)
        expect_failed("group.count > 0 || done");
}

bool TasksListGroups::contains(const Obj& obj)
{
    const ObjKeys keys(body_(obj));
    if (!keys.data)
        return false;
    std::uint32_t i = 0;
    for (const auto& entry : m_groups) {
        const TaskGroup& group = entry.second;
        if (group.count > 0 && is_shown(i) && keys.belongs(group))
            return true;
        ++i;
    }
    return false;
}

TasksList::TipObjs TasksListGroups::tip_objs(const ObjList& objs)
{
    return draw_tip_(displayed_item_objs_(objs));
}

bool TasksListGroups::is_task_obj(const ObjPlacement&, const std::vector<ObjPlacement>&,
                                  const ObjsDataManager&) const
{
    raise(VELKO_HERE, Exception("NOT IMPLEMENTED"));
}

std::int32_t TasksListGroups::take(const Obj& obj)
{
    const std::int32_t item = displayed_item_for_(obj);
    if (item >= 0) {
        const auto index = static_cast<std::uint32_t>(item);
        if (index < m_groups.size()) {
            TaskGroup& group = std::next(m_groups.begin(), index)->second;
            const std::int32_t before = group.count;
            group.count = before - 1;
            return before == 1 ? item : -1;
        }
        expect_failed("(UInt)index < m_groups.size()");
    }
    const MaterialObj* body = body_(obj);
    const std::string text = no_group_text_start() + (body ? body->name() : std::string()) + no_group_text_end();
    expect_failed(text.c_str());
    return -1;
}

TasksList::ItemList TasksListGroups::candidate_items(const Obj& obj) const
{
    ItemList items;
    const ObjKeys keys(body_(obj));
    if (!keys.data)
        return items;
    std::uint32_t i = 0;
    for (const auto& entry : m_groups) {
        if (!is_done(static_cast<std::int32_t>(i)) && keys.belongs(entry.second))
            items.push_back(i);
        ++i;
    }
    return items;
}

void TasksListGroups::add_obj(const std::string& title_key, const KeysSet& keys)
{
    auto [at, made] = m_groups.try_emplace(title_key);
    if (made) {
        at->second.name = title_key;
        at->second.keys = keys;
    }
    ++at->second.count;
}

const TaskGroup& TasksListGroups::group_at(std::uint32_t i) const
{
    if (i >= m_groups.size())
        throw_runtime_error(VELKO_HERE, "group index " + std::to_string(i) + " past the " +
                                            std::to_string(m_groups.size()) + " groups of the tasks list");
    return std::next(m_groups.begin(), i)->second;
}

} // namespace velko::game::logic
