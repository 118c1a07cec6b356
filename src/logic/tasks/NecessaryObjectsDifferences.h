#pragma once
// The generator of the differences mode. The level shows its scene twice, and each place has two
// positions, one per copy. An ordinary object stands at both; a difference at only one of them,
// drawn at random. The task counts the differences.
//
// XML: attributes "num" (differences asked for) and "output_group".
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "logic/tasks/NecessaryObjects.h"

namespace velko::game::logic {

class NecessaryObjectsDifferences : public NecessaryObjects {
public:
    static constexpr unsigned char version = 0;

    NecessaryObjectsDifferences() = default;
    NecessaryObjectsDifferences(const NecessaryObjectsDifferences&) = default;
    NecessaryObjectsDifferences& operator=(const NecessaryObjectsDifferences&) = default;

    // The base form and a version byte.
    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;

    bool check_marking(const Game& game, const Places& places) const override;
    GeneratedObjs generate_objs(const Game& game, Places places, float random_filling_percentage,
                                float not_everpresent_objects_percentage) const override;
    // Always true: any takeable object can be a difference.
    bool check_objs_exist(const ObjsDataManager& data) const override;
    // Raises "NOT IMPLEMENTED".
    void save_xml(fenwix::xml::XmlNodeReader& document, const std::string& path) const override;
    // Raises "NOT IMPLEMENTED".
    void save_score_groups(const ObjsDataManager& data, fenwix::xml::XmlNodeReader& document,
                           const std::string& path, const std::list<Place>& places) const override;
};

// Appends the place's object at one window drawn at random (a difference) or at both, 0 then 1.
void place_difference(std::vector<ObjPlacement>& placements, const Place& place, bool difference);
// Writes a random pool object into a random free place it fits, erasing it from the pool. A drawn
// free place is used up whether or not something fits it. False when the pool or the free places
// run out first.
bool fill_random_free_place(const ObjsDataManager& data, ObjDataMap& pool, Places& places,
                            std::vector<std::size_t>& free_places);

} // namespace velko::game::logic
