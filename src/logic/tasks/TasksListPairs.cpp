#include "logic/tasks/TasksListPairs.h"

#include <cstddef>
#include <optional>
#include <utility>

#include "base/Error.h"
#include "base/Factory.h"
#include "base/Profiler.h"
#include "base/Stream.h"
#include "logic/game/Game.h"
#include "logic/objects/MaterialObj.h"
#include "logic/tasks/NecessaryObjects.h"
#include "logic/catalogue/ObjData.h"
#include "logic/catalogue/ObjsDataManager.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/game/RecordStreams.h"

namespace velko::game::logic {

namespace {

velko::Factory<TasksListPairs> s_factory("class velko::game::logic::TasksListPairs");

} // namespace

bool pairable(const ObjData* data, const PresentationData* presentation)
{
    return data != nullptr && presentation != nullptr && presentation->takeable && !data->item &&
           data->kind() != ObjData::kind_dynamic;
}

bool TasksListPairs::is_pair(const PresentationData& first, const PresentationData& second) const
{
    ProfileScope scope("TasksListPairs::is_pair");
    switch (m_task_mode) {
    case SearchPairsTaskMode::titles:
        return first.title_key == second.title_key;
    case SearchPairsTaskMode::num:
        return first.title_key == second.title_key && first.keys == second.keys;
    }
    expect_failed("false");
    return false;
}

void TasksListPairs::write(io::OStream& out) const
{
    out << version;
    TasksList::write(out);
    out.write(static_cast<std::int32_t>(m_task_mode));
    detail::write_strings(out, m_titles);
    out.write(m_num_left);
    out.write(m_take_count);
}

void TasksListPairs::read(io::IStream& in)
{
    read_kind_(in, [this, &in] {
        std::int32_t task_mode = 0;
        in.read(task_mode);
        std::vector<std::string> titles = read_strings_(in);
        std::uint32_t num_left = 0;
        std::uint32_t take_count = 0;
        in.read(num_left);
        in.read(take_count);
        return [this, task_mode, titles = std::move(titles), num_left, take_count]() mutable {
            m_task_mode = static_cast<SearchPairsTaskMode>(task_mode);
            m_titles = std::move(titles);
            m_num_left = num_left;
            m_take_count = take_count;
        };
    });
}

bool TasksListPairs::contains(const Obj& obj)
{
    // The click takes an item alone, never as half of a pair: counted, it would throw every later
    // pair's takes out of step.
    if (is_item_(obj))
        return false;
    if (m_task_mode != SearchPairsTaskMode::titles)
        return m_num_left != 0;
    const std::optional<std::string> title = presentation_title_(obj);
    return title && displays_key_(*title, title_of_item_());
}

TasksList::TipObjs TasksListPairs::tip_objs(const ObjList& objs)
{
    switch (m_task_mode) {
    case SearchPairsTaskMode::titles:
        return draw_pair_(title_pairs_(objs));
    case SearchPairsTaskMode::num:
        return draw_pair_(equal_pairs_(objs));
    }
    // A damaged mode names no pair (and its single item no title to look for).
    return {};
}

std::vector<TasksList::TipObjs> TasksListPairs::equal_pairs_(const ObjList& objs) const
{
    if (static_cast<std::int32_t>(m_num_left) < 0)
        expect_failed("(int)m_num_left >= 0");
    // The objects that may stand in a pair: bodies a player can pick (scenery that shares a title
    // is no pair to point at), whose presentation is filed. The record stays empty when the
    // catalogue files the name without one.
    std::vector<std::pair<ObjPtr, PresentationDataPtr>> candidates;
    for (const ObjPtr& obj : objs) {
        const MaterialObj* body = obj ? body_(*obj) : nullptr;
        if (body == nullptr || body->game() == nullptr)
            continue;
        const ObjsDataManager& manager = body->game()->objs_data_manager();
        const std::string name = body->presentation_name();
        if (!manager.presentation_exists(name))
            continue;
        // A presentation filed without its record stays, to be reported when it is paired.
        PresentationDataPtr presentation = manager.presentation(name);
        if (!presentation || pairable(body->obj_data().get(), presentation.get()))
            candidates.emplace_back(obj, std::move(presentation));
    }
    std::vector<TipObjs> pairs;
    for (std::size_t f = 0; f < candidates.size(); ++f) {
        for (std::size_t h = f + 1; h < candidates.size(); ++h) {
            const PresentationDataPtr& first = candidates[f].second;
            const PresentationDataPtr& second = candidates[h].second;
            if (!first || !second) {
                expect_failed("presentation_data0 && presentation_data1");
                continue;
            }
            if (is_pair(*first, *second))
                pairs.push_back({candidates[f].first, candidates[h].first});
        }
    }
    return pairs;
}

std::vector<TasksList::TipObjs> TasksListPairs::title_pairs_(const ObjList& objs)
{
    // Each pickable body's title, once; none for bodies that match no title.
    std::vector<std::pair<ObjPtr, std::optional<std::string>>> titled;
    for (const ObjPtr& obj : objs) {
        if (obj && pickable_(*obj))
            titled.emplace_back(obj, presentation_title_(*obj));
    }

    std::vector<TipObjs> sets;
    if (const std::optional<std::uint32_t> bonus = bonus_lead_item_()) {
        // A running bonus group points only at its lowest item's title, or at nothing.
        const std::string& key = m_titles[*bonus];
        TipObjs set;
        for (const auto& [obj, title] : titled) {
            if (title && *title == key)
                set.push_back(obj);
        }
        if (set.size() >= 2)
            sets.push_back(std::move(set));
        return sets;
    }

    // The bodies contains() accepts, judged by the title already looked up.
    std::vector<std::pair<ObjPtr, std::string>> wanted;
    for (const auto& [obj, title] : titled) {
        if (title && !is_item_(*obj) && displays_key_(*title, title_of_item_()))
            wanted.emplace_back(obj, *title);
    }
    // Items sharing a title give the same set once each, which weighs the draw as the items do.
    for (std::uint32_t i = 0; i < size(); ++i) {
        TipObjs set;
        for (const auto& [obj, title] : wanted) {
            if (title == m_titles[i])
                set.push_back(obj);
        }
        if (set.size() >= 2)
            sets.push_back(std::move(set));
    }
    return sets;
}

bool TasksListPairs::pickable_(const Obj& obj)
{
    const MaterialObj* body = body_(obj);
    if (body == nullptr || body->game() == nullptr)
        return false;
    const ObjsDataManager& manager = body->game()->objs_data_manager();
    const std::string name = body->presentation_name();
    return manager.presentation_exists(name) &&
           pairable(body->obj_data().get(), manager.presentation(name).get());
}

TasksList::TipObjs TasksListPairs::draw_pair_(const std::vector<TipObjs>& sets)
{
    if (sets.empty())
        return {};
    const TipObjs& set = sets[random_index(sets.size())];
    return {set[0], set[1]};
}

bool TasksListPairs::is_task_obj(const ObjPlacement&, const std::vector<ObjPlacement>&, const ObjsDataManager&) const
{
    raise(VELKO_HERE, Exception("NOT IMPLEMENTED"));
}

std::uint32_t TasksListPairs::size() const
{
    if (m_task_mode == SearchPairsTaskMode::titles)
        return static_cast<std::uint32_t>(m_titles.size());
    return 1;
}

std::int32_t TasksListPairs::take(const Obj& obj)
{
    // Only the second object of a pair completes anything.
    ++m_take_count;
    if ((m_take_count & 1u) != 0)
        return -1;
    if (m_task_mode != SearchPairsTaskMode::titles) {
        // A damaged save may hold a pair taken at 0: the count must not wrap to 2^32 - 1.
        if (m_num_left == 0) {
            expect_failed("m_num_left > 0");
            return -1;
        }
        --m_num_left;
        return m_num_left == 0 ? 0 : -1;
    }
    const std::int32_t item = displayed_item_for_(obj);
    if (item < 0)
        return -1;
    if (m_num_left == 0)
        expect_failed("m_num_left > 0");
    else
        --m_num_left;
    return item;
}

TasksList::ItemList TasksListPairs::candidate_items(const Obj& obj) const
{
    ItemList items;
    if (is_item_(obj))
        return items;
    if (m_task_mode == SearchPairsTaskMode::num) {
        if (m_num_left != 0)
            items.push_back(0);
        return items;
    }
    if (m_task_mode != SearchPairsTaskMode::titles)
        return items;
    const std::optional<std::string> title = presentation_title_(obj);
    if (!title)
        return items;
    return undone_items_with_key_(*title, title_of_item_());
}

void TasksListPairs::add_pair(const std::string& title_key)
{
    m_titles.push_back(title_key);
    ++m_num_left;
}

} // namespace velko::game::logic
