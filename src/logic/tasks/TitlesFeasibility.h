#pragma once
// Whether the free places of a marking can hold what a task needs. The generators place objects at
// random, so the answer is one test per required entry: everything that must be placed before the
// entry is packed into the entry's own places by augmenting paths, and the entry passes when one of
// its places is still left over.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace velko::game::logic {

class ObjData;
class ObjsDataManager;
class Place;

using ObjDataPtr = std::shared_ptr<ObjData>;
using PlaceIndexes = std::vector<std::int32_t>;

// The places without an object, in list order: the places the checks number.
std::vector<const Place*> free_places(const std::vector<Place>& places);

// The indexes (ascending) of the places that at least one of the objects fits.
PlaceIndexes fitting_places(const ObjsDataManager& data, const std::vector<ObjDataPtr>& objs,
                            const std::vector<const Place*>& places);

namespace detail {

// Entries competing for places, each with its candidate places in order. An owner is -2 (not
// available), -1 (free) or the entry holding the place. Every entry also records the place it was
// last given, which restricting does not reset.
class AugmentingMatcher {
public:
    static constexpr std::int32_t not_available = -2;
    static constexpr std::int32_t free_place = -1;

    AugmentingMatcher(std::vector<PlaceIndexes> entries, std::size_t places_count);

    // Only the entry's own places are available, and free.
    void restrict_to(std::size_t entry);
    // Clears the visited marks, then looks for an augmenting path from the entry.
    bool fresh_augment(std::size_t entry);
    // At least one place is free.
    bool place_left() const;

    std::size_t entries_count() const { return m_entries.size(); }
    std::size_t places_count() const { return m_owner.size(); }
    const PlaceIndexes& places_of(std::size_t entry) const { return m_entries[entry]; }
    std::int32_t owner(std::size_t place) const { return m_owner[place]; }
    // -1 when the entry was never given a place (or gave it up).
    std::int32_t held(std::size_t entry) const { return m_held[entry]; }

protected:
    void give_(std::size_t entry, std::int32_t place);
    void drop_(std::size_t entry) { m_held[entry] = free_place; }

private:
    // Depth-first over the entry's places in order, taking a free place or moving an unvisited
    // holder on; kept iterative, so that long chains of entries cannot exhaust the stack.
    bool augment_(std::size_t entry);

    std::vector<PlaceIndexes> m_entries;
    std::vector<std::int32_t> m_owner;
    std::vector<std::int32_t> m_held;
    std::vector<bool> m_visited;
};

} // namespace detail

class TitlesFeasibility;

// The required entries followed by the fillers: entry R + k is filler k.
class TitlesMatcher : public detail::AugmentingMatcher {
public:
    explicit TitlesMatcher(const TitlesFeasibility& feasibility);
    std::size_t required_count() const { return m_required; }

private:
    std::size_t m_required;
};

// Required entries (one per title or image the task needs, each with its candidate objects) and
// filler objects over the free places.
class TitlesFeasibility {
public:
    // Places with an object already fixed take no part; the others are numbered in the given order.
    TitlesFeasibility(const ObjsDataManager& data, const std::vector<std::vector<ObjDataPtr>>& required,
                      const std::vector<ObjDataPtr>& fillers, const std::vector<Place>& places);

    // extra: how many task items fillers must supply; negative never fits.
    bool check(std::int32_t extra) const;

    const std::vector<PlaceIndexes>& required_places() const { return m_required_places; }
    const std::vector<PlaceIndexes>& filler_places() const { return m_filler_places; }
    std::size_t places_count() const { return m_places_count; }

    // The single tests, with the matcher shared by one check.
    bool required_test(TitlesMatcher& matcher, std::size_t i) const;
    bool filler_test(TitlesMatcher& matcher, std::size_t k, std::int32_t extra) const;

private:
    std::vector<PlaceIndexes> m_required_places;
    std::vector<PlaceIndexes> m_filler_places;
    std::size_t m_places_count = 0;
};

// The check in one call.
bool titles_feasibility(const ObjsDataManager& data, const std::vector<std::vector<ObjDataPtr>>& required,
                        const std::vector<ObjDataPtr>& fillers, std::int32_t extra, const std::vector<Place>& places);

} // namespace velko::game::logic
