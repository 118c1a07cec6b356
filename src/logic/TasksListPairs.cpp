#include "logic/TasksListPairs.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/Error.h"
#include "base/Factory.h"
#include "base/Profiler.h"
#include "base/Stream.h"
#include "logic/Game.h"
#include "logic/MaterialObj.h"
#include "logic/ObjData.h"
#include "logic/ObjsDataManager.h"
#include "logic/PresentationData.h"
#include "logic/RecordStreams.h"
#include "platform/CrtRandom.h"

namespace velko::game::logic {

namespace {

velko::Factory<TasksListPairs> s_factory("class velko::game::logic::TasksListPairs");

const MaterialObj* material(const Obj& obj)
{
    return dynamic_cast<const MaterialObj*>(&obj);
}

// The title key of the presentation the object shows; none for an object without a body, without a
// game to ask, or whose presentation is not filed (such an object matches no title, not even "").
std::optional<std::string> title_of(const Obj& obj)
{
    const MaterialObj* body = material(obj);
    if (body == nullptr || body->game() == nullptr)
        return std::nullopt;
    const PresentationDataPtr shown = body->game()->objs_data_manager().presentation(body->presentation_name());
    if (!shown)
        return std::nullopt;
    return shown->title_key;
}

// An object the num-mode tip may point at: a body of a kind other than dynamic whose presentation
// is filed. presentation stays empty when the catalogue files the name without a record.
struct PairCandidate {
    ObjPtr obj;
    PresentationDataPtr presentation;
};

std::optional<PairCandidate> pair_candidate(const ObjPtr& obj)
{
    const MaterialObj* body = obj ? material(*obj) : nullptr;
    if (body == nullptr || body->game() == nullptr)
        return std::nullopt;
    const std::shared_ptr<const ObjData> data = body->obj_data();
    if (!data || data->kind() == ObjData::kind_dynamic)
        return std::nullopt;
    const ObjsDataManager& manager = body->game()->objs_data_manager();
    const std::string name = body->presentation_name();
    if (!manager.presentation_exists(name))
        return std::nullopt;
    return PairCandidate{obj, manager.presentation(name)};
}

// A set drawn at random; its first two objects, or empty when there is no set.
TasksList::TipObjs draw_pair(const std::vector<TasksList::TipObjs>& sets)
{
    if (sets.empty())
        return {};
    const auto count = static_cast<std::uint32_t>(sets.size());
    const TasksList::TipObjs& set = sets[static_cast<std::uint32_t>(platform::crt_rand()) % count];
    return {set[0], set[1]};
}

} // namespace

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
    unsigned char stored_version = 0;
    in >> stored_version;
    BaseForm base = read_base_(in);
    std::int32_t task_mode = 0;
    in.read(task_mode);
    std::vector<std::string> titles;
    std::uint32_t count = 0;
    // Each title takes at least its 4-byte length: a count the rest cannot hold is damage.
    if (in.read_count(count, true) && in.check_remaining(std::uint64_t{count} * sizeof(std::uint32_t))) {
        titles.reserve(std::min<std::uint32_t>(count, 1u << 16));
        for (std::uint32_t i = 0; i < count; ++i) {
            std::string title;
            if (!in.read_string(title))
                break;
            titles.push_back(std::move(title));
        }
    }
    std::uint32_t num_left = 0;
    std::uint32_t take_count = 0;
    in.read(num_left);
    in.read(take_count);
    if (!in.usable())
        return;
    assign_base_(std::move(base));
    m_task_mode = static_cast<SearchPairsTaskMode>(task_mode);
    m_titles = std::move(titles);
    m_num_left = num_left;
    m_take_count = take_count;
    drop_unknown_items_();
}

bool TasksListPairs::contains(const Obj& obj)
{
    if (m_task_mode != SearchPairsTaskMode::titles)
        return m_num_left != 0;
    const std::optional<std::string> title = title_of(obj);
    if (!title)
        return false;
    for (std::uint32_t i = 0; i < size(); ++i) {
        if (m_titles[i] == *title && is_shown(i))
            return true;
    }
    return false;
}

TasksList::TipObjs TasksListPairs::tip_objs(const ObjList& objs)
{
    std::vector<TipObjs> sets;
    if (m_task_mode == SearchPairsTaskMode::num) {
        if (static_cast<std::int32_t>(m_num_left) < 0)
            expect_failed("(int)m_num_left >= 0");
        std::vector<PairCandidate> candidates;
        for (const ObjPtr& obj : objs) {
            if (std::optional<PairCandidate> candidate = pair_candidate(obj))
                candidates.push_back(std::move(*candidate));
        }
        for (std::size_t f = 0; f < candidates.size(); ++f) {
            for (std::size_t h = f + 1; h < candidates.size(); ++h) {
                const PresentationDataPtr& first = candidates[f].presentation;
                const PresentationDataPtr& second = candidates[h].presentation;
                if (!first || !second) {
                    expect_failed("presentation_data0 && presentation_data1");
                    continue;
                }
                if (is_pair(*first, *second))
                    sets.push_back({candidates[f].obj, candidates[h].obj});
            }
        }
        return draw_pair(sets);
    }

    // Each object's title, once; none for objects that match no title.
    std::vector<std::pair<ObjPtr, std::optional<std::string>>> titled;
    for (const ObjPtr& obj : objs) {
        if (obj && material(*obj) != nullptr)
            titled.emplace_back(obj, title_of(*obj));
    }

    const Items& bonus = output_group_1_cur();
    if (!bonus.empty() && *bonus.begin() < size()) {
        // A running bonus group points only at its lowest item's title, or at nothing.
        const std::string& key = m_titles[*bonus.begin()];
        TipObjs set;
        for (const auto& [obj, title] : titled) {
            if (title && *title == key)
                set.push_back(obj);
        }
        if (set.size() >= 2)
            sets.push_back(std::move(set));
        return draw_pair(sets);
    }

    std::vector<std::pair<ObjPtr, std::string>> wanted;
    for (const auto& [obj, title] : titled) {
        if (title && contains(*obj))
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
    return draw_pair(sets);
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
    const std::int32_t item = item_for_obj(obj);
    if (item < 0 || !is_shown(static_cast<std::uint32_t>(item)))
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
    if (m_task_mode == SearchPairsTaskMode::num) {
        if (m_num_left != 0)
            items.push_back(0);
        return items;
    }
    if (m_task_mode != SearchPairsTaskMode::titles)
        return items;
    const std::optional<std::string> title = title_of(obj);
    if (!title)
        return items;
    for (std::uint32_t i = 0; i < size(); ++i) {
        if (!is_done(static_cast<std::int32_t>(i)) && m_titles[i] == *title)
            items.push_back(i);
    }
    return items;
}

void TasksListPairs::add_pair(const std::string& title_key)
{
    m_titles.push_back(title_key);
    ++m_num_left;
}

} // namespace velko::game::logic
