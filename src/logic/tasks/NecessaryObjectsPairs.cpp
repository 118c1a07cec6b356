#include "logic/tasks/NecessaryObjectsPairs.h"

#include <memory>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "base/Encoding.h"
#include "base/Error.h"
#include "base/Factory.h"
#include "base/Log.h"
#include "base/Profiler.h"
#include "base/Stream.h"
#include "base/XmlNodeReader.h"
#include "logic/game/Game.h"
#include "logic/catalogue/ObjData.h"
#include "logic/catalogue/ObjsDataManager.h"
#include "logic/tasks/PairBuilding.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/tasks/TasksListPairs.h"

namespace velko::game::logic {

namespace {

velko::Factory<NecessaryObjectsPairs> s_factory("class velko::game::logic::NecessaryObjectsPairs");

// Trial generations of the marking check.
constexpr int check_runs = 10;

const std::string& no_obj_of_title_text()
{
    static const std::string text = utf8_to_cp1251("Не найден объект c item = false и title = ");
    return text;
}

const std::string& too_few_places_text()
{
    static const std::string text = utf8_to_cp1251("На уровне меньше 2 предметов с title_key = ");
    return text;
}

const std::string& pairs_missing_text()
{
    static const std::string text = utf8_to_cp1251("В задание не попало задаваемое число предметов");
    return text;
}

// Gives every place whose object shows the title the score group; answers how many got it.
int set_score_group_by_title_all(const ObjsDataManager& data, std::list<Place>& places, const std::string& title,
                                 std::int32_t score_group)
{
    return for_each_place_showing(
        data, places, false,
        [&title](const ObjData&, const PresentationData& presentation) { return presentation.title_key == title; },
        [score_group](Place& place) { place.set_index(score_group); });
}

// The pairs the generated list holds, against num; a list of another kind never matches.
bool reached_num(const GeneratedObjs& generated, std::int32_t num)
{
    const auto list = std::dynamic_pointer_cast<TasksListPairs>(generated.tasks_list);
    return list && static_cast<std::int64_t>(list->pairs_left()) == std::int64_t{num};
}

} // namespace

// ---- Stream and XML forms --------------------------------------------------------------------

void NecessaryObjectsPairs::write(io::OStream& out) const
{
    NecessaryObjects::write(out);
    out.write(version);
    write_value_and_obj_names(out, static_cast<std::int32_t>(m_task_mode), m_title_keys);
}

void NecessaryObjectsPairs::read(io::IStream& in)
{
    NecessaryObjects::read(in);
    unsigned char stored_version = 0;
    if (!in.read(stored_version))
        return;
    auto task_mode = static_cast<std::int32_t>(m_task_mode);
    // A value out of range is kept: the tasks list logs it and then pairs nothing.
    if (read_value_and_obj_names(in, task_mode, m_title_keys))
        m_task_mode = static_cast<SearchPairsTaskMode>(task_mode);
}

void NecessaryObjectsPairs::save_xml(fenwix::xml::XmlNodeReader&, const std::string&) const
{
    raise(VELKO_HERE, Exception("NOT IMPLEMENTED"));
}

void NecessaryObjectsPairs::load_xml(const fenwix::xml::XmlNodeReader& document, const std::string& path)
{
    NecessaryObjects::load_xml(document, path);
    m_title_keys = load_obj_names(document, path, "title_key");
}

void NecessaryObjectsPairs::save_score_groups(const ObjsDataManager&, fenwix::xml::XmlNodeReader&,
                                              const std::string&, const std::list<Place>&) const
{
    raise(VELKO_HERE, Exception("NOT IMPLEMENTED"));
}

void NecessaryObjectsPairs::load_score_groups(const ObjsDataManager& data, const fenwix::xml::XmlNodeReader& document,
                                              const std::string& path, std::list<Place>& places) const
{
    for_each_score_group(document, path, "title_key",
                         [&data, &places](const std::string& title_key, std::int32_t score_group) {
                             // A pair needs two places; the groups set so far stay.
                             if (set_score_group_by_title_all(data, places, title_key, score_group) < 2)
                                 expect_failed((too_few_places_text() + title_key).c_str());
                         });
}

bool NecessaryObjectsPairs::check_objs_exist(const ObjsDataManager& data) const
{
    for (const std::string& title : m_title_keys) {
        if (data.objs_by_title(title, false, true).empty()) {
            info_log() << no_obj_of_title_text() << title << std::endl;
            return false;
        }
    }
    return true;
}

// ---- Marking check and generation ------------------------------------------------------------

bool NecessaryObjectsPairs::check_marking(const Game& game, const Places& places) const
{
    ProfileScope scope("NecessaryObjectsPairs::check_marking");
    for (int run = 0; run < check_runs; ++run) {
        if (!reached_num(generate_objs(game, places, 0.0f, 1.0f), m_num))
            return false;
    }
    return true;
}

bool has_partner(std::size_t i, const Places& placed, const TasksListPairs& tasks_list, const ObjsDataManager& data)
{
    if (i >= placed.size()) {
        expect_failed("i < placed.size()");
        return false;
    }
    const PresentationDataPtr first = data.presentation(data.presentation_name(placed[i].obj_name()));
    if (!first) {
        expect_failed("objs_data_manager.presentation_exists(pres_name_0)");
        return false;
    }
    for (std::size_t j = 0; j < placed.size(); ++j) {
        if (j == i)
            continue;
        const PresentationDataPtr second = data.presentation(data.presentation_name(placed[j].obj_name()));
        if (!second) {
            expect_failed("objs_data_manager.presentation_exists(pres_name_1)");
            continue;
        }
        if (tasks_list.is_pair(*first, *second))
            return true;
    }
    return false;
}

GeneratedObjs NecessaryObjectsPairs::generate_objs(const Game& game, Places places, float random_filling_percentage,
                                                   float not_everpresent_objects_percentage) const
{
    ProfileScope scope("NecessaryObjectsPairs::generate_objs");
    const ObjsDataManager& data = game.objs_data_manager();

    // Drawn in both modes, so that a level's draws do not depend on its mode.
    const std::vector<std::string> chosen = random_sample(m_title_keys, m_num);
    const std::size_t initial = places.size();
    auto tasks_list = std::make_shared<TasksListPairs>(m_task_mode);
    tasks_list->set_output_group_size(static_cast<std::uint32_t>(m_output_group));
    Places placed;
    PairsPool pool = create_objs_data(data);

    // The titles the level asks for; each title's objects leave the pool with its pair.
    if (m_task_mode == SearchPairsTaskMode::titles) {
        for (const std::string& title : chosen) {
            if (places.empty())
                break;
            const PairAddResult added = add_pair(data, title, places, placed, *tasks_list);
            if (added.added)
                erase_pair_objs_of_title(data, pool, added.title_key);
            else
                expect_failed(("Could not add pair with title_key = " + title).c_str());
        }
    }

    // The rest of the task from the pool; in num mode a title may serve several pairs. Only titles
    // mode takes objects out of the pool here, so in any other mode the pool's candidates are made
    // once, on the first round, and serve every round.
    const bool pool_stays = m_task_mode != SearchPairsTaskMode::titles;
    std::optional<PairCandidates> pool_candidates;
    while (places.size() >= 2 && static_cast<std::int64_t>(tasks_list->titles().size()) < std::int64_t{m_num}) {
        PairAddResult added;
        if (pool_stays) {
            if (!pool_candidates)
                pool_candidates = create_pool_candidates(pool, *tasks_list);
            added = add_pair(data, *pool_candidates, places, placed, *tasks_list);
        } else {
            added = add_pair(data, pool, places, placed, *tasks_list);
        }
        if (!added.added)
            break;
        if (!pool_stays)
            erase_pair_objs_of_title(data, pool, added.title_key);
    }

    // The other fixed objects stand where the marking puts them.
    for (std::size_t p = 0; p < places.size();) {
        if (places[p].obj_name().empty()) {
            ++p;
            continue;
        }
        pool.erase(places[p].obj_name());
        placed.push_back(places[p]);
        remove_by_last(places, p);
    }

    // Decoration up to the filling share of the places, from what the pool still holds of the
    // decoration every other kind of task draws from: randomable objects that are no items. Scenery,
    // the objects a level fixes at its places and the items a player collects stand only where the
    // marking puts them.
    const float filling = random_filling_percentage * 0.01f;
    const auto used_share = [&] {
        return static_cast<float>(initial - places.size()) / static_cast<float>(initial);
    };
    if (!pool.empty() && !places.empty() && used_share() < filling) {
        std::vector<ObjDataPtr> candidates = create_vector_objs_data(pool);
        std::erase_if(candidates, [](const ObjDataPtr& obj) { return !obj || !obj->randomable || obj->item; });
        while (!candidates.empty() && !places.empty() && filling > used_share()) {
            const FillerChoice choice = pick_random_filler(data, candidates, places);
            if (choice.place_index < 0 || static_cast<std::size_t>(choice.place_index) >= places.size() ||
                choice.candidate_index < 0 || static_cast<std::size_t>(choice.candidate_index) >= candidates.size())
                break;
            const auto p = static_cast<std::size_t>(choice.place_index);
            placed.push_back(places[p]);
            remove_by_last(places, p);
            remove_by_last(candidates, static_cast<std::size_t>(choice.candidate_index));
        }
    }

    if (static_cast<std::int64_t>(tasks_list->pairs_left()) != std::int64_t{m_num})
        expect_failed(pairs_missing_text().c_str());

    // Objects at places that are not everpresent stay when they have a partner; of the lonely ones
    // about the percentage of those places is kept.
    GeneratedObjs generated;
    generated.tasks_list = tasks_list;
    std::int64_t not_everpresent = 0;
    Places lonely;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const Place& place = placed[i];
        if (!place.flag2()) {
            ++not_everpresent;
            if (!has_partner(i, placed, *tasks_list, data)) {
                lonely.push_back(place);
                continue;
            }
        }
        generated.placements.emplace_back(place.obj_name(), place, 0);
    }
    const std::int64_t kept =
        kept_optional_count(not_everpresent, lonely.size(), not_everpresent_objects_percentage);
    for (const Place& place : random_sample(std::move(lonely), kept))
        generated.placements.emplace_back(place.obj_name(), place, 0);
    return generated;
}

} // namespace velko::game::logic
