/*
 * Places pairs of matching objects for a pairs task. Candidates are made from objects with their
 * final presentation data: each object with every later one the tasks list pairs it with, or
 * alone. add_pair prefers candidates whose objects already fill two marked places. Otherwise it
 * uses candidates that fit free places, plus marked places holding their objects. It draws one
 * variant and two of its options at random and names those places. It copies them into placed,
 * adds the first object's title to the tasks list and removes both from places.
 */
#include "logic/PairBuilding.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "base/Encoding.h"
#include "base/Error.h"
#include "base/Profiler.h"
#include "logic/ObjData.h"
#include "logic/ObjsDataManager.h"
#include "logic/PresentationData.h"
#include "logic/TasksListPairs.h"

namespace velko::game::logic {

namespace {

// The profiler tells scopes apart by the address of their name, so each name is made once.
const char* existing_pairs_scope()
{
    // The pointer stays valid because the string is static and never changes after this first
    // call.
    static const std::string name = utf8_to_cp1251("поиск сущ-их подходящих пар");
    return name.c_str();
}

const char* new_pairs_scope()
{
    static const std::string name = utf8_to_cp1251("поиск вариантов для создания пары");
    return name.c_str();
}

const char* adding_pair_scope()
{
    static const std::string name = utf8_to_cp1251("добавление пары (если есть вариант)");
    return name.c_str();
}

// One place a candidate can take, with the candidate's entries that may stand there.
struct PlaceOption {
    // Index into the places given to the variant search.
    std::int32_t place_index = -1;
    // Pointers into the candidate, so the candidate list must outlive every option built from it.
    std::vector<const ObjWithPresentation*> entries;
};

struct PairVariant {
    std::vector<PlaceOption> options;
    // The option of a marked place already holding one of the candidate's objects; -1 when none.
    std::int32_t fixed_option = -1;
};

const ObjWithPresentation* entry_named(const PairCandidate& candidate, const std::string& obj_name)
{
    // Entries with a null object are skipped; the first entry whose object has the name wins.
    for (const ObjWithPresentation& entry : candidate) {
        if (entry.obj && entry.obj->name == obj_name)
            return &entry;
    }
    return nullptr;
}

// Every candidate of the objects, in order: each object with each later one it pairs with, or on its
// own when no later one does. An object without a presentation has no title to pair by and makes no
// candidate at all, so that no pair ever gets an empty title.
PairCandidates build_candidates(const std::vector<ObjWithPresentation>& objs, const TasksListPairs& tasks_list)
{
    ProfileScope scope("creating objs_for_pairs");
    PairCandidates candidates;
    {
        // Every object with a presentation starts at least one candidate; pairs grow the list.
        ProfileScope reserve_scope("objs_for_pairs.reserve(sqr(objs.size()));");
        candidates.reserve(objs.size());
    }
    // Example: if A pairs only with B and C pairs with nothing, the candidates are {A,B}, then {B}
    // alone (no later object pairs with B), then {C}.
    for (std::size_t i = 0; i < objs.size(); ++i) {
        const ObjWithPresentation& first = objs[i];
        bool paired = false;
        for (std::size_t j = i + 1; j < objs.size(); ++j) {
            const ObjWithPresentation& second = objs[j];
            // A missing presentation on either side is reported and that pairing skipped. An
            // object without one never pairs, so it gets no candidate below.
            if (!(first.presentation && second.presentation)) {
                expect_failed("pres_data0 && pres_data1");
                continue;
            }
            if (!tasks_list.is_pair(*first.presentation, *second.presentation))
                continue;
            ProfileScope add_scope("objs_for_pairs::add pair");
            PairCandidate candidate;
            candidate.reserve(2);
            candidate.push_back(first);
            candidate.push_back(second);
            candidates.push_back(std::move(candidate));
            paired = true;
        }
        // A single also needs a non-null object, while a pair only needs both presentations.
        if (!paired && first.presentation && first.obj) {
            ProfileScope add_scope("objs_for_pairs::add single");
            PairCandidate candidate;
            candidate.reserve(2);
            candidate.push_back(first);
            candidates.push_back(std::move(candidate));
        }
    }
    return candidates;
}

// Marked places that already hold two of the candidate's objects (or one object twice).
std::vector<PairVariant> existing_pair_variants(const PairCandidates& candidates, const Places& places)
{
    ProfileScope scope(existing_pairs_scope());
    std::vector<PairVariant> variants;
    for (const PairCandidate& candidate : candidates) {
        PairVariant variant;
        for (std::size_t p = 0; p < places.size(); ++p) {
            const std::string& obj_name = places[p].obj_name();
            if (obj_name.empty())
                continue;
            // A one-object candidate can match several places holding that object, which is the
            // case of one object twice.
            if (const ObjWithPresentation* entry = entry_named(candidate, obj_name))
                variant.options.push_back({static_cast<std::int32_t>(p), {entry}});
        }
        // Fewer than two matching places cannot form a pair, so the candidate yields no variant.
        if (variant.options.size() >= 2)
            variants.push_back(std::move(variant));
    }
    return variants;
}

// Free places the candidate's randomable objects fit, and a marked place holding one of them.
std::vector<PairVariant> new_pair_variants(const ObjsDataManager& data, const PairCandidates& candidates,
                                           const Places& places)
{
    ProfileScope scope(new_pairs_scope());
    std::vector<PairVariant> variants;
    for (const PairCandidate& candidate : candidates) {
        PairVariant variant;
        for (std::size_t p = 0; p < places.size(); ++p) {
            const Place& place = places[p];
            const auto place_index = static_cast<std::int32_t>(p);
            if (place.obj_name().empty()) {
                PlaceOption option{place_index, {}};
                for (const ObjWithPresentation& entry : candidate) {
                    // A free place becomes an option with every randomable entry whose object has
                    // the place's keys. A place that no entry fits adds nothing.
                    if (entry.obj && entry.obj->randomable && entry.obj->contain_keys(data, place.keys()))
                        option.entries.push_back(&entry);
                }
                if (!option.entries.empty())
                    variant.options.push_back(std::move(option));
            } else if (const ObjWithPresentation* entry = entry_named(candidate, place.obj_name())) {
                // With several marked matches, fixed_option ends up naming the last one found.
                variant.fixed_option = static_cast<std::int32_t>(variant.options.size());
                variant.options.push_back({place_index, {entry}});
            }
        }
        // At least two options are needed so two distinct places can be drawn.
        if (variant.options.size() >= 2)
            variants.push_back(std::move(variant));
    }
    return variants;
}

std::vector<ObjWithPresentation> pool_entries(const PairsPool& pool)
{
    std::vector<ObjWithPresentation> entries;
    entries.reserve(pool.size());
    for (const auto& [name, entry] : pool)
        entries.push_back(entry);
    return entries;
}

} // namespace

PairsPool create_objs_data(const ObjsDataManager& data)
{
    ProfileScope scope("create_objs_data");
    PairsPool pool;
    // Every object of the data, keyed by name, with its final presentation data, which may be
    // null.
    for (const auto& [name, obj] : data.contents().objs)
        pool.emplace(name, ObjWithPresentation{obj, data_of_final_presentation(data, name)});
    return pool;
}

std::vector<ObjDataPtr> create_vector_objs_data(const PairsPool& pool)
{
    ProfileScope scope("create_vector_objs_data");
    std::vector<ObjDataPtr> objs;
    objs.reserve(pool.size());
    for (const auto& [name, entry] : pool)
        objs.push_back(entry.obj);
    return objs;
}

void erase_pair_objs_of_title(const ObjsDataManager& data, PairsPool& pool, const std::string& title_key)
{
    // Every object returned for the title leaves the pool, so none of them can start another pair.
    for (const ObjDataPtr& obj : data.objs_by_title(title_key, false, false))
        pool.erase(obj->name);
}

PairAddResult add_pair(const ObjsDataManager& data, const std::string& title_key, Places& places, Places& placed,
                       TasksListPairs& tasks_list)
{
    ProfileScope scope("NecessaryObjectsPairs::add_pair(title)");
    std::vector<ObjWithPresentation> objs;
    for (const ObjDataPtr& obj : data.objs_by_title(title_key, false, true))
        objs.push_back({obj, data_of_final_presentation(data, obj->name)});
    return add_pair(data, build_candidates(objs, tasks_list), places, placed, tasks_list);
}

PairAddResult add_pair(const ObjsDataManager& data, const PairsPool& pool, Places& places, Places& placed,
                       TasksListPairs& tasks_list)
{
    ProfileScope scope("NecessaryObjectsPairs::add_pair(objs)");
    return add_pair(data, build_candidates(pool_entries(pool), tasks_list), places, placed, tasks_list);
}

PairAddResult add_pair(const ObjsDataManager& data, const PairCandidates& candidates, Places& places,
                       Places& placed, TasksListPairs& tasks_list)
{
    ProfileScope scope("NecessaryObjectsPairs::add_pair(objs_for_pairs)");
    // Pairs already on marked places are preferred. New variants are built only when none exists,
    // and with no variant at all the default result returns with nothing changed.
    std::vector<PairVariant> variants = existing_pair_variants(candidates, places);
    if (variants.empty()) {
        variants = new_pair_variants(data, candidates, places);
        if (variants.empty())
            return {};
    }

    ProfileScope adding_scope(adding_pair_scope());
    const PairVariant& variant = variants[random_index(variants.size())];
    const std::size_t option_count = variant.options.size();
    // A variant with a marked place always uses it as first, so that fixed object joins the pair;
    // otherwise first is random. Second is drawn from one fewer and shifted past first, so it is
    // uniform over the rest and never equals first. Example: with 4 options and first 2, draws 0,
    // 1 and 2 map to 0, 1 and 3.
    const std::size_t first =
        variant.fixed_option >= 0 ? static_cast<std::size_t>(variant.fixed_option) : random_index(option_count);
    std::size_t second = random_index(option_count - 1);
    if (second >= first)
        ++second;

    std::string title;
    for (const std::size_t o : {first, second}) {
        const PlaceOption& option = variant.options[o];
        // An existing-pair option holds exactly one entry; a free-place option picks one of its
        // fitting entries.
        const ObjWithPresentation* entry = option.entries[random_index(option.entries.size())];
        Place& place = places[static_cast<std::size_t>(option.place_index)];
        // The place is named before it is copied, so placed receives it with the object name set.
        place.set_obj_name(entry->obj->name);
        placed.push_back(place);
        // The pair's title comes from the first option's object only.
        if (o == first)
            title = final_presentation_title(data, entry->obj->name);
    }
    tasks_list.add_pair(title);

    const auto first_place = static_cast<std::size_t>(variant.options[first].place_index);
    const auto second_place = static_cast<std::size_t>(variant.options[second].place_index);
    // Removing the larger index first leaves the smaller index naming the same place for the
    // second removal.
    remove_by_last(places, std::max(first_place, second_place));
    remove_by_last(places, std::min(first_place, second_place));
    return {true, title};
}

} // namespace velko::game::logic
