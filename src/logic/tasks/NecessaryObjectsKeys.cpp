/*
 * Builds a level's objects for a task made of key groups and checks a marking against those
 * groups. Groups come from "group" XML children or the stream, always after the NecessaryObjects
 * base data. check_marking counts the objects the marking fixes against each group's quota, then
 * hands the unmet quotas and the empty places to keys_feasibility. generate_objs walks m_groups in
 * order, feeding one shared TasksListGroups. For each group it takes fixed objects first, then
 * random free places through place_group_objs; the remaining fixed objects, decoration and the
 * thinning of not-everpresent places follow.
 */
#include "logic/tasks/NecessaryObjectsKeys.h"

#include <algorithm>
#include <memory>
#include <ostream>
#include <set>
#include <utility>

#include "base/Encoding.h"
#include "base/Error.h"
#include "base/Factory.h"
#include "base/Log.h"
#include "base/Profiler.h"
#include "base/Stream.h"
#include "base/StringUtils.h"
#include "base/XmlNodeReader.h"
#include "logic/game/Game.h"
#include "logic/tasks/KeysFeasibility.h"
#include "logic/catalogue/ObjData.h"
#include "logic/catalogue/ObjsDataManager.h"
#include "logic/game/RecordStreams.h"
#include "logic/tasks/TasksListGroups.h"

namespace velko::game::logic {

namespace {

// A file-scope factory object for this class, keyed by the class name string and built during
// static initialization.
velko::Factory<NecessaryObjectsKeys> s_factory("class velko::game::logic::NecessaryObjectsKeys");

// The fewest bytes a stored group takes: version, title key length, num, the key set's version
// and count.
constexpr std::size_t min_group_bytes = 1 + 4 + 4 + 1 + 4;

const std::string& no_obj_with_keys_text()
{
    // Converted to cp1251 once, on the first call; the static keeps later calls from converting
    // again.
    static const std::string text = utf8_to_cp1251("Не найден объект c item = false и keys = ");
    return text;
}

// Objects the group still asks for; a negative count (only reachable through the setters or a
// damaged stream, the XML reading logs and clears it) asks for none.
std::int32_t wanted_count(const NecessaryGroup& group)
{
    // For example num = -3 gives 0 and num = 5 gives 5, so the loops below never count down from a
    // negative quota.
    return std::max(group.num, std::int32_t{0});
}

// The object of the place carries the keys; an object the data does not know carries none.
bool carries_keys(const ObjsDataManager& data, const std::string& obj_name, const KeysSet& keys)
{
    // A name the data does not know gives a null pointer, which the next line turns into false.
    const ObjDataPtr obj = data.data(obj_name);
    return obj && obj->contain_keys(data, keys);
}

} // namespace

// ---- Groups ----------------------------------------------------------------------------------

bool NecessaryGroup::load_xml(const fenwix::xml::Node& element)
{
    const fenwix::xml::Attribute* title = element.attribute("title_key");
    const fenwix::xml::Attribute* count = element.attribute("num");
    // Both attributes are required; on failure the group's fields are left as they were.
    if (!(title && count))
        return false;
    title_key = narrow_string(title->value());
    num = count->int_value();
    if (num < 0) {
        // Generation would otherwise fill every free place it can with the group.
        expect_failed("num >= 0");
        num = 0;
    }
    keys.clear();
    // Keys are read as key0, key1, ... up to the first missing index; with key0, key1 and key3
    // only the first two are read.
    for (std::int32_t i = 0;; ++i) {
        const fenwix::xml::Attribute* key = element.attribute("key" + int_to_string(i));
        if (!key)
            break;
        keys.insert(narrow_string(key->value()));
    }
    return true;
}

void NecessaryGroup::write(io::OStream& out) const
{
    // The field order here must match read below.
    out.write(version);
    out.write_string(title_key);
    out.write(num);
    keys.write(out);
}

void NecessaryGroup::read(io::IStream& in)
{
    // The version byte is consumed to keep the stream aligned with write.
    unsigned char stored_version = 0;
    in.read(stored_version);
    in.read_string(title_key);
    in.read(num);
    keys.clear();
    keys.read(in);
}

// ---- Stream and XML forms --------------------------------------------------------------------

void NecessaryObjectsKeys::write(io::OStream& out) const
{
    // Base data first, then this class's version byte and groups; read expects the same order.
    NecessaryObjects::write(out);
    out.write(version);
    detail::write_records(out, m_groups);
}

void NecessaryObjectsKeys::read(io::IStream& in)
{
    NecessaryObjects::read(in);
    unsigned char stored_version = 0;
    // A stream that ends after the base data leaves m_groups as it was.
    if (!in.read(stored_version))
        return;
    std::vector<NecessaryGroup> groups;
    // Tells read_each, after each group, whether the stream is still usable.
    const auto read_group = [&in](NecessaryGroup& group) {
        group.read(in);
        return in.usable();
    };
    // Groups are read into a local vector and replace m_groups only when read_each reports
    // success.
    if (detail::read_each(in, groups, min_group_bytes, read_group))
        m_groups = std::move(groups);
}

void NecessaryObjectsKeys::save_xml(fenwix::xml::XmlNodeReader&, const std::string&) const
{
    raise(VELKO_HERE, Exception("NOT IMPLEMENTED"));
}

void NecessaryObjectsKeys::load_xml(const fenwix::xml::XmlNodeReader& document, const std::string& path)
{
    NecessaryObjects::load_xml(document, path);
    // Cleared first so that loading again does not append to earlier groups; a missing node leaves
    // none.
    m_groups.clear();
    const fenwix::xml::NodePtr node = document.node(path);
    if (!node)
        return;
    for (const fenwix::xml::NodePtr& child : node->children()) {
        if (!child || child->name() != "group")
            continue;
        NecessaryGroup group;
        // Groups lacking title_key or num are dropped rather than kept half-filled.
        if (group.load_xml(*child))
            m_groups.push_back(std::move(group));
    }
}

bool NecessaryObjectsKeys::check_objs_exist(const ObjsDataManager& data) const
{
    for (const NecessaryGroup& group : m_groups) {
        // The check stops at the first group with no match, so later groups are not examined.
        if (data.objs_with_keys(group.keys, false, true).empty()) {
            info_log() << no_obj_with_keys_text() << std::endl;
            // The keys are printed after the log line, since the text itself ends before them.
            group.keys.dump();
            return false;
        }
    }
    return true;
}

// ---- Marking check ---------------------------------------------------------------------------

bool NecessaryObjectsKeys::check_marking(const Game& game, const Places& places) const
{
    const ObjsDataManager& data = game.objs_data_manager();
    // Marks places already counted for some group, so one fixed place serves at most one group,
    // the earliest in m_groups.
    std::vector<bool> used(places.size(), false);
    std::vector<GroupNeed> needs;
    for (const NecessaryGroup& group : m_groups) {
        GroupNeed need;
        need.candidates = data.objs_with_keys(group.keys, true, true);
        // Per candidate, how many fixed places already show it; this stays parallel to candidates.
        need.used.assign(need.candidates.size(), 0);
        need.remaining = wanted_count(group);
        // A fixed place counts for the first group whose candidates hold its object.
        for (std::size_t p = 0; p < places.size(); ++p) {
            if (used[p] || places[p].obj_name().empty())
                continue;
            // Candidates are scanned from the last one down; only the first match found this way
            // is counted.
            for (std::size_t c = need.candidates.size(); c-- > 0;) {
                if (!need.candidates[c] || need.candidates[c]->name != places[p].obj_name())
                    continue;
                used[p] = true;
                ++need.used[c];
                // Surplus fixed objects are still marked used but never drive remaining below
                // zero: with num 1 and three fixed matching places, remaining becomes 0 and all
                // three are consumed.
                if (need.remaining > 0)
                    --need.remaining;
                break;
            }
        }
        // Groups the marking already satisfies are left out of the feasibility check.
        if (need.remaining != 0)
            needs.push_back(std::move(need));
    }
    Places free;
    for (const Place& place : places) {
        if (place.obj_name().empty())
            free.push_back(place);
    }
    // The free list holds copies of only the places without an object.
    return keys_feasibility(data, needs, free);
}

// ---- Generation ------------------------------------------------------------------------------

std::vector<ObjDataPtr> values_with_places(const ObjDataMap& objs, const PlaceOptions& options)
{
    std::vector<ObjDataPtr> values;
    for (const auto& [name, obj] : objs) {
        if (options.count(name) != 0)
            values.push_back(obj);
    }
    return values;
}

void erase_objs_with_keys(const ObjsDataManager& data, ObjDataMap& objs, const KeysSet& keys)
{
    for (auto it = objs.begin(); it != objs.end();) {
        // Null entries are kept; erase hands back the next iterator, so the loop advances only
        // when nothing is erased.
        if (it->second && it->second->contain_keys(data, keys))
            it = objs.erase(it);
        else
            ++it;
    }
}

bool is_in_task_groups(const Place& place, const TasksListGroups& tasks_list, const ObjsDataManager& data)
{
    const ObjDataPtr obj = data.data(place.obj_name());
    if (!obj) {
        expect_failed("objs_data_manager.exist(place.obj_name())");
        return false;
    }
    // True as soon as the object carries the keys of any one group.
    for (const auto& [name, group] : tasks_list.groups()) {
        if (obj->contain_keys(data, group.keys))
            return true;
    }
    return false;
}

void place_group_objs(const ObjsDataManager& data, Places& chosen, TasksListGroups& tasks_list,
                      const NecessaryGroup& group, const ObjDataMap& group_candidates, const ObjDataMap& unplaced,
                      Places& places, std::int32_t n)
{
    PlaceOptions options;
    // Candidates with no empty place whose keys they carry get no entry in options.
    for (const auto& [name, candidate] : group_candidates) {
        if (!candidate)
            continue;
        for (std::size_t i = 0; i < places.size(); ++i) {
            if (places[i].obj_name().empty() && candidate->contain_keys(data, places[i].keys()))
                options[name].push_back(i);
        }
    }

    std::set<std::size_t> taken;
    // Counted before any placement; once taken reaches it, no empty place is left.
    const auto free = static_cast<std::size_t>(count_free_places(places));
    // The candidates not yet placed come first; once they are used up every candidate may repeat.
    std::vector<ObjDataPtr> pool = values_with_places(unplaced, options);
    while (n > 0 && !options.empty() && taken.size() != free) {
        if (pool.empty())
            pool = values_with_places(group_candidates, options);
        if (pool.empty())
            break;
        const std::size_t d = random_index(pool.size());
        const std::string name = pool[d]->name;
        const auto entry = options.find(name);
        if (entry != options.end())
            std::erase_if(entry->second, [&taken](std::size_t i) { return taken.count(i) != 0; });
        // A candidate with nowhere left to go leaves both options and pool without using up n.
        if (entry == options.end() || entry->second.empty()) {
            if (entry != options.end())
                options.erase(entry);
            remove_by_last(pool, d);
            continue;
        }
        const std::vector<std::size_t>& usable = entry->second;
        const std::size_t k = usable[random_index(usable.size())];
        Place placed = places[k];
        placed.set_obj_name(name);
        chosen.push_back(std::move(placed));
        tasks_list.add_obj(group.title_key, group.keys);
        taken.insert(k);
        // The drawn candidate leaves the pool, so it is not drawn again until the pool is
        // refilled.
        remove_by_last(pool, d);
        --n;
    }

    // Indexes are removed from highest to lowest, because a removal leaves entries below the
    // removed index in place.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it)
        remove_by_last(places, *it);
}

GeneratedObjs NecessaryObjectsKeys::generate_objs(const Game& game, Places places, float random_filling_percentage,
                                                  float not_everpresent_objects_percentage) const
{
    ProfileScope scope("NecessaryObjectsKeys::generate_objs");
    const ObjsDataManager& data = game.objs_data_manager();

    const std::size_t places_count = places.size();
    auto tasks_list = std::make_shared<TasksListGroups>();
    // One tasks list collects every group's objects in turn.
    tasks_list->set_output_group_size(static_cast<std::uint32_t>(m_output_group));
    Places chosen;
    ObjDataMap fillers = filler_candidates(data);

    for (const NecessaryGroup& group : m_groups) {
        const ObjDataMap group_candidates = candidates_with_keys(data, group.keys);
        ObjDataMap unplaced = group_candidates;
        std::int32_t remaining = wanted_count(group);
        // The objects the marking fixes serve the group first; a later group does not see them.
        for (std::size_t p = 0; remaining != 0 && p < places.size();) {
            const std::string name = places[p].obj_name();
            if (name.empty() || !carries_keys(data, name, group.keys)) {
                ++p;
                continue;
            }
            chosen.push_back(places[p]);
            tasks_list->add_obj(group.title_key, group.keys);
            // Removed from fillers so it is not reused as decoration, and from unplaced so
            // place_group_objs prefers other candidates.
            fillers.erase(name);
            unplaced.erase(name);
            remove_by_last(places, p);
            --remaining;
        }
        place_group_objs(data, chosen, *tasks_list, group, group_candidates, unplaced, places, remaining);
        // No object carrying this group's keys is left for decoration.
        erase_objs_with_keys(data, fillers, group.keys);
    }

    // The other fixed objects stand where the marking puts them.
    for (std::size_t p = 0; p < places.size();) {
        if (places[p].obj_name().empty()) {
            ++p;
            continue;
        }
        fillers.erase(places[p].obj_name());
        chosen.push_back(places[p]);
        remove_by_last(places, p);
    }

    // Decoration up to the filling share of the places.
    std::vector<ObjDataPtr> filler_list = map_values(fillers);
    // Percent to fraction: with 40 and 10 places, a 4th filler goes in at 3 used (0.4 > 0.3), but
    // filling stops at 4 used (0.4 > 0.4 is false).
    const float filling = random_filling_percentage * 0.01f;
    while (!filler_list.empty() && !places.empty()) {
        const std::size_t used = places_count - places.size();
        // places_count is nonzero here because places is not empty; the negated comparison also
        // stops the loop when the fraction is NaN.
        if (!(filling > static_cast<float>(used) / static_cast<float>(places_count)))
            break;
        const FillerChoice choice = pick_random_filler(data, filler_list, places);
        // A choice with an index out of range ends filling.
        if (choice.place_index < 0 || static_cast<std::size_t>(choice.place_index) >= places.size() ||
            choice.candidate_index < 0 || static_cast<std::size_t>(choice.candidate_index) >= filler_list.size())
            break;
        const auto p = static_cast<std::size_t>(choice.place_index);
        chosen.push_back(places[p]);
        remove_by_last(places, p);
        // Each filler object is used at most once.
        remove_by_last(filler_list, static_cast<std::size_t>(choice.candidate_index));
    }

    // Of the places that are not everpresent about the percentage keep an object, task objects first.
    GeneratedObjs generated;
    generated.tasks_list = tasks_list;
    std::int64_t not_everpresent = 0;
    Places optional;
    for (const Place& place : chosen) {
        // Everpresent places, and not-everpresent places whose object belongs to some task group,
        // are always kept.
        if (!place.flag2()) {
            ++not_everpresent;
            if (!is_in_task_groups(place, *tasks_list, data)) {
                optional.push_back(place);
                continue;
            }
        }
        generated.placements.emplace_back(place.obj_name(), place, 0);
    }
    // How many of the optional places survive depends on the count of not-everpresent places, the
    // optional count and the percentage; random_sample then picks that many.
    const std::int64_t kept = kept_optional_count(not_everpresent, optional.size(), not_everpresent_objects_percentage);
    for (const Place& place : random_sample(std::move(optional), kept))
        generated.placements.emplace_back(place.obj_name(), place, 0);
    return generated;
}

} // namespace velko::game::logic
