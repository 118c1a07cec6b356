/*
 * Decides whether titles can be laid out over the free places. Each required group of candidate
 * objects and each filler object gets the indexes of the free places it fits, and a matcher built
 * on augmenting paths tests each entry in turn. Required entries come first in the matcher and
 * fillers after them, so filler k is entry required + k. Each test restricts the matcher to one
 * entry's places, then counts how many other entries can be pushed into them; the entry passes
 * while a place is left for it. Indexes refer to the list of free places, not to the full place
 * vector.
 */
#include "logic/tasks/TitlesFeasibility.h"

#include <algorithm>
#include <utility>

#include "logic/catalogue/ObjData.h"
#include "logic/catalogue/ObjsDataManager.h"
#include "logic/level/Place.h"

namespace velko::game::logic {

std::vector<const Place*> free_places(const std::vector<Place>& places)
{
    std::vector<const Place*> found;
    for (const Place& place : places) {
        // A place with no object name is free. The pointers point into places, which must outlive
        // the result.
        if (place.obj_name().empty())
            found.push_back(&place);
    }
    return found;
}

PlaceIndexes fitting_places(const ObjsDataManager& data, const std::vector<ObjDataPtr>& objs,
                            const std::vector<const Place*>& places)
{
    PlaceIndexes found;
    for (std::size_t j = 0; j < places.size(); ++j) {
        // A place fits when at least one non-null object of the list holds all its keys. The
        // pushed index is the place's position in places.
        const bool fits = std::any_of(objs.begin(), objs.end(), [&](const ObjDataPtr& obj) {
            return obj && obj->contain_keys(data, places[j]->keys());
        });
        if (fits)
            found.push_back(static_cast<std::int32_t>(j));
    }
    return found;
}

namespace detail {

AugmentingMatcher::AugmentingMatcher(std::vector<PlaceIndexes> entries, std::size_t places_count)
    : m_entries(std::move(entries)), m_owner(places_count, free_place), m_held(m_entries.size(), free_place),
      m_visited(m_entries.size(), false)
{
}

void AugmentingMatcher::restrict_to(std::size_t entry)
{
    // Every place is closed, then only the entry's own places are reopened. This also drops all
    // earlier assignments in m_owner, while m_held is left as it was.
    std::fill(m_owner.begin(), m_owner.end(), not_available);
    for (std::int32_t place : m_entries[entry])
        m_owner[static_cast<std::size_t>(place)] = free_place;
}

bool AugmentingMatcher::fresh_augment(std::size_t entry)
{
    // Visited marks are cleared on each call, so each augmentation may revisit entries that an
    // earlier one moved.
    m_visited.assign(m_entries.size(), false);
    return augment_(entry);
}

bool AugmentingMatcher::place_left() const
{
    return std::find(m_owner.begin(), m_owner.end(), free_place) != m_owner.end();
}

void AugmentingMatcher::give_(std::size_t entry, std::int32_t place)
{
    m_owner[static_cast<std::size_t>(place)] = static_cast<std::int32_t>(entry);
    m_held[entry] = place;
}

bool AugmentingMatcher::augment_(std::size_t entry)
{
    struct Frame {
        std::size_t entry;
        std::size_t next;  // the candidate place tried now
    };
    // An iterative depth-first search: each frame is an entry on the path, together with the index
    // of the place it is trying.
    std::vector<Frame> path{{entry, 0}};
    m_visited[entry] = true;
    while (!path.empty()) {
        Frame& frame = path.back();
        const PlaceIndexes& places = m_entries[frame.entry];
        if (frame.next == places.size()) {
            // No place for this entry: its parent tries its next place.
            path.pop_back();
            if (!path.empty())
                ++path.back().next;
            continue;
        }
        const std::int32_t place = places[frame.next];
        const std::int32_t holder = m_owner[static_cast<std::size_t>(place)];
        if (holder == free_place) {
            // Every entry on the path takes the place it was trying; the holders move one step on.
            for (auto it = path.rbegin(); it != path.rend(); ++it)
                give_(it->entry, m_entries[it->entry][it->next]);
            return true;
        }
        // Closed places, and holders already on this search, are skipped, which keeps the search
        // from cycling.
        if (holder == not_available || m_visited[static_cast<std::size_t>(holder)]) {
            ++frame.next;
            continue;
        }
        // The holder is marked before it is pushed, so it is explored at most once per
        // augmentation.
        m_visited[static_cast<std::size_t>(holder)] = true;
        path.push_back({static_cast<std::size_t>(holder), 0});
    }
    // Every branch is exhausted, and no assignment has changed.
    return false;
}

} // namespace detail

namespace {

std::vector<PlaceIndexes> matcher_entries(const TitlesFeasibility& feasibility)
{
    // Required entries come first and fillers after; the entry indexes filler_test uses (required
    // + k) depend on this order.
    std::vector<PlaceIndexes> entries = feasibility.required_places();
    entries.insert(entries.end(), feasibility.filler_places().begin(), feasibility.filler_places().end());
    return entries;
}

} // namespace

TitlesMatcher::TitlesMatcher(const TitlesFeasibility& feasibility)
    : AugmentingMatcher(matcher_entries(feasibility), feasibility.places_count()),
      m_required(feasibility.required_places().size())
{
}

TitlesFeasibility::TitlesFeasibility(const ObjsDataManager& data, const std::vector<std::vector<ObjDataPtr>>& required,
                                     const std::vector<ObjDataPtr>& fillers, const std::vector<Place>& places)
{
    // m_places_count counts only the free places, which is the range of every stored index.
    const std::vector<const Place*> open = free_places(places);
    m_places_count = open.size();
    m_required_places.reserve(required.size());
    for (const std::vector<ObjDataPtr>& candidates : required)
        m_required_places.push_back(fitting_places(data, candidates, open));
    m_filler_places.reserve(fillers.size());
    for (const ObjDataPtr& filler : fillers)
        m_filler_places.push_back(fitting_places(data, {filler}, open));
}

bool TitlesFeasibility::required_test(TitlesMatcher& matcher, std::size_t i) const
{
    const std::size_t s = m_required_places[i].size();
    // If i's places outnumber the i entries before it, those entries cannot fill them all.
    // Otherwise they are pushed into i's places. For example, with s = 2 and entries 0 and 1 both
    // fitting there, n = 2 and the test fails.
    if (s > i)
        return true;
    matcher.restrict_to(i);
    std::size_t n = 0;
    for (std::size_t j = 0; j < i; ++j) {
        if (matcher.fresh_augment(j))
            ++n;
    }
    return n < s;
}

bool TitlesFeasibility::filler_test(TitlesMatcher& matcher, std::size_t k, std::int32_t extra) const
{
    const std::size_t required = m_required_places.size();
    const auto s = static_cast<std::int64_t>(m_filler_places[k].size());
    // Without any matching, s places suffice when there are at least required + extra of them; for
    // example, required 3 and extra 2 need s of 5.
    if (s >= static_cast<std::int64_t>(required) + extra)
        return true;
    matcher.restrict_to(required + k);
    std::int64_t n = 0;
    for (std::size_t i = 0; i < required; ++i) {
        if (matcher.fresh_augment(i))
            ++n;
    }
    // With n required entries inside k's places, s >= extra + n still passes. Only after that are
    // the other fillers pushed in as well, and k passes while n stays below s. For example, s 4,
    // extra 2 and n 3 go on to the fillers, and one of them fitting gives 4 < 4, a failure.
    if (s >= extra + n)
        return true;
    for (std::size_t j = 0; j < m_filler_places.size(); ++j) {
        if (j != k && matcher.fresh_augment(required + j))
            ++n;
    }
    return n < s;
}

bool TitlesFeasibility::check(std::int32_t extra) const
{
    // One matcher serves every test, since each test's restrict_to resets its places.
    TitlesMatcher matcher(*this);
    for (std::size_t i = 0; i < m_required_places.size(); ++i) {
        if (!required_test(matcher, i))
            return false;
    }
    // This is checked only after every required test: a negative extra, or one above the filler
    // count, fails.
    if (extra < 0 || m_filler_places.size() < static_cast<std::size_t>(extra))
        return false;
    for (std::size_t k = 0; k < m_filler_places.size(); ++k) {
        if (!filler_test(matcher, k, extra))
            return false;
    }
    return true;
}

bool titles_feasibility(const ObjsDataManager& data, const std::vector<std::vector<ObjDataPtr>>& required,
                        const std::vector<ObjDataPtr>& fillers, std::int32_t extra, const std::vector<Place>& places)
{
    return TitlesFeasibility(data, required, fillers, places).check(extra);
}

} // namespace velko::game::logic
