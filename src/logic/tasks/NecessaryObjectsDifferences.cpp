#include "logic/tasks/NecessaryObjectsDifferences.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "base/Error.h"
#include "base/Factory.h"
#include "base/Stream.h"
#include "logic/game/Game.h"
#include "logic/catalogue/ObjData.h"
#include "logic/catalogue/ObjsDataManager.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/tasks/TasksListDifferences.h"
#include "logic/tasks/TitlesFeasibility.h"

namespace velko::game::logic {

namespace {

velko::Factory<NecessaryObjectsDifferences> s_factory("class velko::game::logic::NecessaryObjectsDifferences");

// Whether the object always stands in both windows: items, and objects the player cannot take. An
// object without presentation data (logged) counts so too, rather than being read through nothing.
bool always_in_both_windows(const ObjsDataManager& data, const ObjData& obj)
{
    if (obj.item)
        return true;
    const PresentationDataPtr presentation = data.presentation(obj.presentation_name());
    if (!presentation) {
        expect_failed("objs_data_manager.presentation_exists(presentation_name)");
        return true;
    }
    return !presentation->takeable;
}

// How many candidates are shown: num, or more when the percentage asks for more. Every candidate is
// optional here (none is counted first), so 100 % shows them all.
std::int64_t shown_count(std::int32_t num, std::size_t candidates, float percentage)
{
    const std::int64_t by_share = kept_optional_count(static_cast<std::int64_t>(candidates), candidates, percentage);
    return std::max<std::int64_t>(num, by_share);
}

} // namespace

// ---- Stream and XML forms --------------------------------------------------------------------

void NecessaryObjectsDifferences::write(io::OStream& out) const
{
    NecessaryObjects::write(out);
    out.write(version);
}

void NecessaryObjectsDifferences::read(io::IStream& in)
{
    NecessaryObjects::read(in);
    // Any version reads alike: nothing follows it yet.
    unsigned char stored_version = 0;
    in.read(stored_version);
}

void NecessaryObjectsDifferences::save_xml(fenwix::xml::XmlNodeReader&, const std::string&) const
{
    raise(VELKO_HERE, Exception("NOT IMPLEMENTED"));
}

void NecessaryObjectsDifferences::save_score_groups(const ObjsDataManager&, fenwix::xml::XmlNodeReader&,
                                                    const std::string&, const std::list<Place>&) const
{
    raise(VELKO_HERE, Exception("NOT IMPLEMENTED"));
}

bool NecessaryObjectsDifferences::check_objs_exist(const ObjsDataManager&) const
{
    return true;
}

// ---- Placing ---------------------------------------------------------------------------------

void place_difference(std::vector<ObjPlacement>& placements, const Place& place, bool difference)
{
    if (difference) {
        placements.emplace_back(place.obj_name(), place, static_cast<std::int32_t>(random_index(2)));
        return;
    }
    placements.emplace_back(place.obj_name(), place, 0);
    placements.emplace_back(place.obj_name(), place, 1);
}

bool fill_random_free_place(const ObjsDataManager& data, ObjDataMap& pool, Places& places,
                            std::vector<std::size_t>& free_places)
{
    while (!pool.empty()) {
        if (free_places.empty())
            return false;
        const std::size_t k = random_index(free_places.size());
        const std::size_t i = free_places[k];
        // Drawn means used up, whether or not something fits.
        remove_by_last(free_places, k);
        if (i >= places.size())
            continue;
        std::vector<ObjDataPtr> fits;
        for (const auto& [name, obj] : pool) {
            if (obj && obj->contain_keys(data, places[i].keys()))
                fits.push_back(obj);
        }
        if (fits.empty())
            continue;
        const std::string name = fits[random_index(fits.size())]->name;
        places[i].set_obj_name(name);
        pool.erase(name);
        return true;
    }
    return false;
}

// ---- Marking check and generation ------------------------------------------------------------

bool NecessaryObjectsDifferences::check_marking(const Game& game, const Places& places) const
{
    const ObjsDataManager& data = game.objs_data_manager();
    ObjDataMap pool = filler_candidates(data);
    Places free;
    for (const Place& place : places) {
        if (place.obj_name().empty())
            free.push_back(place);
        else
            pool.erase(place.obj_name());
    }
    const auto marked = static_cast<std::int64_t>(places.size() - free.size());
    if (marked >= m_num)
        return true;
    // Below num, so the difference fits the signed count.
    const auto extra = static_cast<std::int32_t>(m_num - marked);
    return titles_feasibility(data, {}, map_values(pool), extra, free);
}

GeneratedObjs NecessaryObjectsDifferences::generate_objs(const Game& game, Places places,
                                                         float random_filling_percentage,
                                                         float not_everpresent_objects_percentage) const
{
    const ObjsDataManager& data = game.objs_data_manager();

    ObjDataMap pool = filler_candidates(data);
    std::vector<std::size_t> free;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (places[i].obj_name().empty())
            free.push_back(i);
        else
            pool.erase(places[i].obj_name());
    }

    // Decoration up to the filling share of the places; without places there is nothing to share.
    const std::size_t initial = places.size();
    std::size_t marked = initial - free.size();
    if (initial != 0) {
        const float filling = random_filling_percentage * 0.01f;
        while (static_cast<float>(marked) / static_cast<float>(initial) < filling) {
            if (!fill_random_free_place(data, pool, places, free))
                break;
            ++marked;
        }
    }

    Places fixed;
    Places candidates;
    for (const Place& place : places) {
        if (place.obj_name().empty())
            continue;
        // An object the data does not know is not placed at all.
        const ObjDataPtr obj = data.data(place.obj_name());
        if (!obj)
            continue;
        if (always_in_both_windows(data, *obj))
            fixed.push_back(place);
        else
            candidates.push_back(place);
    }

    const std::int64_t shown_n = shown_count(m_num, candidates.size(), not_everpresent_objects_percentage);
    // The candidates left out of the draw stand in neither window.
    const Places shown = random_sample(std::move(candidates), shown_n);

    GeneratedObjs generated;
    std::uint32_t differences = 0;
    for (const Place& place : shown) {
        const bool difference = static_cast<std::int64_t>(differences) < m_num;
        place_difference(generated.placements, place, difference);
        if (difference)
            ++differences;
    }
    for (const Place& place : fixed)
        place_difference(generated.placements, place, false);

    auto tasks_list = std::make_shared<TasksListDifferences>(differences);
    tasks_list->set_output_group_size(static_cast<std::uint32_t>(m_output_group));
    generated.tasks_list = std::move(tasks_list);
    return generated;
}

} // namespace velko::game::logic
