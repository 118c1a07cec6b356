/*
 * Decides whether the free places can hold every group's remaining objects. GroupSplit turns one
 * group's need into entries that must each get a place plus a level from which choose are placed.
 * keys_feasibility makes one entry per listed object, with the free places it fits, and feeds them
 * group by group to an EntryMatcher; the first failing check answers false.
 */
#include "logic/tasks/KeysFeasibility.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "logic/catalogue/ObjData.h"
#include "logic/catalogue/ObjsDataManager.h"
#include "logic/level/Place.h"

namespace velko::game::logic {

GroupSplit::GroupSplit(const GroupNeed& need)
{
    if (need.candidates.empty() || need.remaining <= 0)
        return;
    // A missing used count reads as 0, so candidates past the end of used count as unused.
    auto used = [&need](std::size_t candidate) {
        return candidate < need.used.size() ? std::int64_t{need.used[candidate]} : std::int64_t{0};
    };
    std::vector<std::size_t> order(need.candidates.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The stable sort keeps name order among equally used candidates, so the split is the same on
    // every run.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return used(a) < used(b); });

    // level: every candidate used at most as often as the current run; next: the first of the next run.
    std::vector<ObjDataPtr> level;
    std::size_t next = 0;
    auto add_run = [&]() {
        const std::int64_t count = used(order[next]);
        while (next < order.size() && used(order[next]) == count)
            level.push_back(need.candidates[order[next++]]);
    };
    add_run();
    std::int64_t placed = 0;
    const std::int64_t remaining = need.remaining;
    for (;;) {
        const bool last_run = next == order.size();
        // steps is how many rounds the level gets before it reaches the next run's count; the last
        // run ends only by returning. Example: A and B used 0, C used 2, remaining 5: two rounds
        // put A, B, A, B into must (placed 4), then level A, B, C gives 4 + 3 > 5, so choose 1 of
        // A, B, C.
        const std::int64_t steps = last_run ? -1 : used(order[next]) - used(order[next - 1]);
        for (std::int64_t step = 0; last_run || step < steps; ++step) {
            if (placed + static_cast<std::int64_t>(level.size()) > remaining) {
                // When a round lands exactly on remaining, the next check leaves choose at 0.
                choose = static_cast<std::int32_t>(remaining - placed);
                alternatives = level;
                return;
            }
            must.insert(must.end(), level.begin(), level.end());
            placed += static_cast<std::int64_t>(level.size());
        }
        add_run();
    }
}

EntryMatcher::EntryMatcher(std::vector<PlaceIndexes> entries, std::vector<std::size_t> entry_group,
                           std::vector<Group> groups, std::size_t places_count)
    : AugmentingMatcher(std::move(entries), places_count), m_entry_group(std::move(entry_group)),
      m_groups(std::move(groups))
{
}

void EntryMatcher::place_alternatives(std::size_t group, std::int32_t count)
{
    const Group& g = m_groups[group];
    std::int32_t placed = 0;
    // Stops once count alternatives got a place.
    for (std::size_t c = g.first_alternative; c < g.first_alternative + g.alternatives_count && placed < count; ++c) {
        if (fresh_augment(c) || exchange_(c))
            ++placed;
    }
}

bool EntryMatcher::exchange_(std::size_t entry)
{
    // Only places another entry holds are tried: the holder gives its place to entry, and its
    // group is made up by an alternative of the same group that holds nothing and fits a place no
    // entry owns.
    for (std::int32_t s : places_of(entry)) {
        const std::int32_t holder = owner(static_cast<std::size_t>(s));
        if (holder < 0)
            continue;
        const Group& g = m_groups[m_entry_group[static_cast<std::size_t>(holder)]];
        for (std::size_t u = g.first_alternative; u < g.first_alternative + g.alternatives_count; ++u) {
            if (held(u) != free_place)
                continue;
            const PlaceIndexes& own = places_of(u);
            const auto v = std::find_if(own.begin(), own.end(), [this](std::int32_t place) {
                return owner(static_cast<std::size_t>(place)) == free_place;
            });
            if (v == own.end())
                continue;
            // u takes the free place first, then the holder leaves s and entry takes it; true
            // after the first such exchange.
            give_(u, *v);
            drop_(static_cast<std::size_t>(holder));
            give_(entry, s);
            return true;
        }
    }
    return false;
}

bool keys_feasibility(const ObjsDataManager& data, const std::vector<GroupNeed>& needs, const std::vector<Place>& places)
{
    const std::vector<const Place*> open = free_places(places);
    // Every object placed takes a place of its own: a count past the places a group could use (or
    // past the free places of all groups together) cannot be held, and its split would make one
    // entry per object asked for.
    std::uint64_t asked = 0;
    for (const GroupNeed& need : needs) {
        if (need.candidates.empty() || need.remaining <= 0)
            continue;
        const auto remaining = static_cast<std::uint64_t>(need.remaining);
        asked += remaining;
        // asked is a running sum, so the test over all free places fails at the first group that
        // takes the total past them.
        if (asked > open.size() || remaining > fitting_places(data, need.candidates, open).size())
            return false;
    }
    std::vector<PlaceIndexes> entries;
    std::vector<std::size_t> entry_group;
    std::vector<EntryMatcher::Group> groups;
    for (std::size_t f = 0; f < needs.size(); ++f) {
        // Needs with nothing to place still get a Group with zero counts, so group indexes stay
        // equal to need indexes.
        const GroupSplit split(needs[f]);
        EntryMatcher::Group group;
        group.first_must = entries.size();
        group.must_count = split.must.size();
        for (const ObjDataPtr& obj : split.must)
            entries.push_back(fitting_places(data, {obj}, open));
        group.first_alternative = entries.size();
        group.alternatives_count = split.alternatives.size();
        for (const ObjDataPtr& obj : split.alternatives)
            entries.push_back(fitting_places(data, {obj}, open));
        group.choose = split.choose;
        entry_group.resize(entries.size(), f);
        groups.push_back(group);
    }
    // groups is copied, not moved, because the loops below still read it.
    EntryMatcher matcher(std::move(entries), std::move(entry_group), groups, open.size());

    auto augment_musts = [&](std::size_t g, std::size_t up_to) {
        for (std::size_t i = groups[g].first_must; i < groups[g].first_must + up_to; ++i)
            matcher.fresh_augment(i);
    };
    for (std::size_t f = 0; f < groups.size(); ++f) {
        const EntryMatcher::Group& group = groups[f];
        for (std::size_t m = 0; m < group.must_count; ++m) {
            // The must under test goes with the earlier musts of its group, every must of the
            // earlier groups and choose alternatives of each earlier group.
            matcher.restrict_to(group.first_must + m);
            augment_musts(f, m);
            for (std::size_t g = 0; g < f; ++g)
                augment_musts(g, groups[g].must_count);
            for (std::size_t g = 0; g < f; ++g)
                matcher.place_alternatives(g, groups[g].choose);
            if (!matcher.place_left())
                return false;
        }
        if (group.choose <= 0)
            continue;
        for (std::size_t a = 0; a < group.alternatives_count; ++a) {
            matcher.restrict_to(group.first_alternative + a);
            for (std::size_t g = 0; g <= f; ++g)
                augment_musts(g, groups[g].must_count);
            for (std::size_t g = 0; g < f; ++g)
                matcher.place_alternatives(g, groups[g].choose);
            // The alternative under test goes with choose - 1 others of its group, so each one is
            // checked as one of the chosen; in the example above each of A, B and C is tried
            // beside the four musts alone.
            matcher.place_alternatives(f, group.choose - 1);
            if (!matcher.place_left())
                return false;
        }
    }
    return true;
}

} // namespace velko::game::logic
