#pragma once
// Whether the free places of a marking can hold the groups of a by-keys task: each group needs a
// number of objects more, chosen among interchangeable candidates. The candidates least used so far
// must come first, so a group splits into objects that must each get a place and a last level step
// of which only some are chosen.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "logic/tasks/TitlesFeasibility.h"

namespace velko::game::logic {

// One task group still to be filled.
struct GroupNeed {
    std::vector<ObjDataPtr> candidates;  // in name order
    std::vector<std::int32_t> used;      // per candidate: fixed places already holding it
    std::int32_t remaining = 0;          // objects of the group still to place
};

struct GroupSplit {
    GroupSplit() = default;
    // Nothing to place (no candidates, or nothing remaining) leaves all empty. A candidate without a
    // used count counts as unused.
    explicit GroupSplit(const GroupNeed& need);

    std::vector<ObjDataPtr> must;          // an object may occur several times
    std::vector<ObjDataPtr> alternatives;  // choose of these must get a place
    std::int32_t choose = 0;
};

// The entries of every group's must and alternatives lists, numbered across the groups in that
// order, each with the group it belongs to.
class EntryMatcher : public detail::AugmentingMatcher {
public:
    struct Group {
        std::size_t first_must = 0;
        std::size_t must_count = 0;
        std::size_t first_alternative = 0;
        std::size_t alternatives_count = 0;
        std::int32_t choose = 0;
    };

    EntryMatcher(std::vector<PlaceIndexes> entries, std::vector<std::size_t> entry_group, std::vector<Group> groups,
                 std::size_t places_count);

    // Gives up to count of the group's alternatives a place, by a fresh augment or else by moving an
    // alternative of the holder's group that holds nothing onto a free place of its own.
    void place_alternatives(std::size_t group, std::int32_t count);

    const std::vector<Group>& groups() const { return m_groups; }
    std::size_t group_of(std::size_t entry) const { return m_entry_group[entry]; }

private:
    bool exchange_(std::size_t entry);

    std::vector<std::size_t> m_entry_group;
    std::vector<Group> m_groups;
};

// The check over the free places (places with an object already fixed take no part). A group that
// asks for more objects than the free places its candidates fit, or groups that ask for more than
// the free places in all, cannot be held: answered before any group is split.
bool keys_feasibility(const ObjsDataManager& data, const std::vector<GroupNeed>& needs,
                      const std::vector<Place>& places);

} // namespace velko::game::logic
