#include "logic/tasks/PairBuilding.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "base/Encoding.h"
#include "base/Error.h"
#include "base/Profiler.h"
#include "logic/catalogue/KeysSet.h"
#include "logic/catalogue/ObjData.h"
#include "logic/catalogue/ObjsDataManager.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/tasks/TasksListPairs.h"

namespace velko::game::logic {

namespace {

// The profiler tells scopes apart by the address of their name, so each name is made once.
const char* existing_pairs_scope()
{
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

// An entry of a list or of the pool, so that both are walked in place.
const ObjWithPresentation& entry_of(const ObjWithPresentation& entry)
{
    return entry;
}

const ObjWithPresentation& entry_of(const PairsPool::value_type& named)
{
    return named.second;
}

// Every candidate of the objects, in order: each object with each later one it pairs with, or on its
// own when no later one does. An object without a presentation has no title to pair by and makes no
// candidate at all, so that no pair ever gets an empty title; nor does one the player cannot pick as
// half of a pair (scenery, a dynamic object, an item), so that no pair is made of what no click takes.
template <class Objs>
PairCandidates build_candidates(const Objs& objs, const TasksListPairs& tasks_list)
{
    ProfileScope scope("creating objs_for_pairs");
    PairCandidates candidates;
    {
        // Every object with a presentation starts at least one candidate; pairs grow the list.
        ProfileScope reserve_scope("objs_for_pairs.reserve(sqr(objs.size()));");
        candidates.reserve(objs.size());
    }
    const auto pickable = [](const ObjWithPresentation& entry) {
        return !entry.presentation || pairable(entry.obj.get(), entry.presentation.get());
    };
    for (auto i = objs.begin(); i != objs.end(); ++i) {
        const ObjWithPresentation& first = entry_of(*i);
        if (!pickable(first))
            continue;
        bool paired = false;
        for (auto j = std::next(i); j != objs.end(); ++j) {
            const ObjWithPresentation& second = entry_of(*j);
            if (!pickable(second))
                continue;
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

constexpr std::size_t no_entry = static_cast<std::size_t>(-1);

// The position of the candidate's first entry of that object; no_entry when none is.
std::size_t entry_position(const PairCandidate& candidate, const std::string& obj_name)
{
    for (std::size_t e = 0; e < candidate.size(); ++e) {
        if (candidate[e].obj && candidate[e].obj->name == obj_name)
            return e;
    }
    return no_entry;
}

// One place a candidate can take, with the positions of the candidate's entries that may stand there.
struct PlaceOption {
    std::size_t place_index = 0;
    std::vector<std::size_t> entries;
};

// The places one candidate can take; only variants of at least 2 options are kept.
struct PairVariant {
    const PairCandidate* candidate = nullptr;
    std::vector<PlaceOption> options;
    // The option of a marked place already holding one of the candidate's objects; -1 when none.
    std::int32_t fixed_option = -1;
};

// The indices of the places that hold an object, in order.
std::vector<std::size_t> marked_places(const Places& places)
{
    std::vector<std::size_t> marked;
    for (std::size_t p = 0; p < places.size(); ++p) {
        if (!places[p].obj_name().empty())
            marked.push_back(p);
    }
    return marked;
}

// Marked places that already hold two of the candidate's objects (or one object twice).
std::vector<PairVariant> existing_pair_variants(const PairCandidates& candidates, const Places& places,
                                                const std::vector<std::size_t>& marked)
{
    ProfileScope scope(existing_pairs_scope());
    std::vector<PairVariant> variants;
    if (marked.size() < 2)
        return variants;
    for (const PairCandidate& candidate : candidates) {
        PairVariant variant{&candidate, {}, -1};
        for (const std::size_t p : marked) {
            const std::size_t position = entry_position(candidate, places[p].obj_name());
            if (position != no_entry)
                variant.options.push_back({p, {position}});
        }
        if (variant.options.size() >= 2)
            variants.push_back(std::move(variant));
    }
    return variants;
}

// Whether objects fit the free places, by contain_keys. Many places share a key set and many
// candidates share an object, so an answer is kept per object and distinct key set of the free places.
class FitMemo {
public:
    FitMemo(const ObjsDataManager& data, const Places& places) : m_data(data), m_places(places)
    {
        std::map<const KeysSet::Keys*, std::size_t, KeysLess> ids;
        m_key_set_of.assign(places.size(), 0);
        for (std::size_t p = 0; p < places.size(); ++p) {
            if (places[p].obj_name().empty())
                m_key_set_of[p] = ids.emplace(&places[p].keys().keys(), ids.size()).first->second;
        }
        m_key_sets = ids.size();
    }

    // The object's row of answers; made on first use.
    std::size_t row_of(const ObjData& obj)
    {
        const auto [it, made] = m_rows.emplace(&obj, m_rows.size());
        if (made)
            m_answers.resize(m_answers.size() + m_key_sets, unknown);
        return it->second;
    }

    // The object of the row carries the keys of free place p. ask: ask the object even when the
    // answer is known.
    bool fits(const ObjData& obj, std::size_t row, std::size_t p, bool ask)
    {
        std::int8_t& known = m_answers[row * m_key_sets + m_key_set_of[p]];
        if (ask || known == unknown)
            known = obj.contain_keys(m_data, m_places[p].keys()) ? 1 : 0;
        return known == 1;
    }

private:
    struct KeysLess {
        bool operator()(const KeysSet::Keys* a, const KeysSet::Keys* b) const { return *a < *b; }
    };
    static constexpr std::int8_t unknown = -1;

    const ObjsDataManager& m_data;
    const Places& m_places;
    std::vector<std::size_t> m_key_set_of;  // per free place
    std::size_t m_key_sets = 0;
    std::unordered_map<const ObjData*, std::size_t> m_rows;
    std::vector<std::int8_t> m_answers;  // m_key_sets per row: unknown, 0 or 1
};

// The variants for a new pair: free places the candidate's randomable objects fit, and a marked place
// holding one of them. Most candidates fit most free places, so the first walk only counts each
// variant's options; the options of the one variant drawn are listed by a second walk, from the memo.
//
// A dynamic record traces every question it is asked, so the first walk asks it at every free place
// as if there were no memo.
class NewPairVariants {
public:
    NewPairVariants(const ObjsDataManager& data, const PairCandidates& candidates, const Places& places,
                    const std::vector<std::size_t>& marked)
        : m_places(places), m_marked(marked), m_memo(data, places)
    {
        ProfileScope scope(new_pairs_scope());
        for (const PairCandidate& candidate : candidates) {
            Kept kept{&candidate, -1};
            std::size_t options = 0;
            walk(candidate, true, [&](std::size_t, const std::vector<std::size_t>&, bool fixed) {
                if (fixed)
                    kept.fixed_option = static_cast<std::int32_t>(options);
                ++options;
            });
            if (options >= 2)
                m_kept.push_back(kept);
        }
    }

    bool empty() const { return m_kept.empty(); }
    std::size_t size() const { return m_kept.size(); }

    PairVariant variant(std::size_t v)
    {
        const Kept& kept = m_kept[v];
        PairVariant variant{kept.candidate, {}, kept.fixed_option};
        walk(*kept.candidate, false, [&](std::size_t p, const std::vector<std::size_t>& entries, bool) {
            variant.options.push_back({p, entries});
        });
        return variant;
    }

private:
    struct Kept {
        const PairCandidate* candidate;
        std::int32_t fixed_option;
    };

    // Calls on_option (place index, entry positions, fixed) for every option of the candidate, in
    // place order.
    template <class OnOption>
    void walk(const PairCandidate& candidate, bool first_walk, OnOption on_option)
    {
        m_rows.clear();
        bool any_randomable = false;
        for (const ObjWithPresentation& entry : candidate) {
            const bool randomable = entry.obj && entry.obj->randomable;
            m_rows.push_back(randomable ? m_memo.row_of(*entry.obj) : no_entry);
            any_randomable = any_randomable || randomable;
        }
        if (!any_randomable) {
            // No free place takes it: only the marked places holding its objects are options.
            for (const std::size_t p : m_marked)
                fixed_option(candidate, p, on_option);
            return;
        }
        for (std::size_t p = 0; p < m_places.size(); ++p) {
            if (!m_places[p].obj_name().empty()) {
                fixed_option(candidate, p, on_option);
                continue;
            }
            m_fitting.clear();
            for (std::size_t e = 0; e < candidate.size(); ++e) {
                if (m_rows[e] == no_entry)
                    continue;
                const ObjData& obj = *candidate[e].obj;
                if (m_memo.fits(obj, m_rows[e], p, first_walk && obj.kind() == ObjData::kind_dynamic))
                    m_fitting.push_back(e);
            }
            if (!m_fitting.empty())
                on_option(p, m_fitting, false);
        }
    }

    template <class OnOption>
    void fixed_option(const PairCandidate& candidate, std::size_t p, OnOption& on_option)
    {
        const std::size_t position = entry_position(candidate, m_places[p].obj_name());
        if (position != no_entry) {
            m_fitting.assign(1, position);
            on_option(p, m_fitting, true);
        }
    }

    const Places& m_places;
    const std::vector<std::size_t>& m_marked;
    FitMemo m_memo;
    std::vector<Kept> m_kept;
    std::vector<std::size_t> m_rows;     // per entry of the candidate walked; no_entry: not randomable
    std::vector<std::size_t> m_fitting;  // the entries of the option at hand
};

} // namespace

PairsPool create_objs_data(const ObjsDataManager& data)
{
    ProfileScope scope("create_objs_data");
    PairsPool pool;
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
    for (const ObjDataPtr& obj : data.objs_by_title(title_key, false, false))
        pool.erase(obj->name);
}

PairCandidates create_pool_candidates(const PairsPool& pool, const TasksListPairs& tasks_list)
{
    return build_candidates(pool, tasks_list);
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
    return add_pair(data, create_pool_candidates(pool, tasks_list), places, placed, tasks_list);
}

PairAddResult add_pair(const ObjsDataManager& data, const PairCandidates& candidates, Places& places,
                       Places& placed, TasksListPairs& tasks_list)
{
    ProfileScope scope("NecessaryObjectsPairs::add_pair(objs_for_pairs)");
    const std::vector<std::size_t> marked = marked_places(places);
    std::vector<PairVariant> existing = existing_pair_variants(candidates, places, marked);
    std::optional<NewPairVariants> fresh;
    if (existing.empty()) {
        fresh.emplace(data, candidates, places, marked);
        if (fresh->empty())
            return {};
    }

    ProfileScope adding_scope(adding_pair_scope());
    const std::size_t drawn = random_index(fresh ? fresh->size() : existing.size());
    const PairVariant variant = fresh ? fresh->variant(drawn) : std::move(existing[drawn]);
    const std::size_t option_count = variant.options.size();
    const std::size_t first =
        variant.fixed_option >= 0 ? static_cast<std::size_t>(variant.fixed_option) : random_index(option_count);
    std::size_t second = random_index(option_count - 1);
    if (second >= first)
        ++second;

    std::string title;
    for (const std::size_t o : {first, second}) {
        const PlaceOption& option = variant.options[o];
        const ObjWithPresentation& entry = (*variant.candidate)[option.entries[random_index(option.entries.size())]];
        Place& place = places[option.place_index];
        place.set_obj_name(entry.obj->name);
        placed.push_back(place);
        if (o == first)
            title = final_presentation_title(data, entry.obj->name);
    }
    tasks_list.add_pair(title);

    const std::size_t first_place = variant.options[first].place_index;
    const std::size_t second_place = variant.options[second].place_index;
    remove_by_last(places, std::max(first_place, second_place));
    remove_by_last(places, std::min(first_place, second_place));
    return {true, title};
}

} // namespace velko::game::logic
