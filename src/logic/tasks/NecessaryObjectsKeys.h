#pragma once
// The generator of the by-keys mode: the task is a set of groups, each named by a title key and
// asking for a number of objects whose presentations carry all the group's keys. A new level uses
// the objects the marking fixes first, puts the rest of each group at random free places, fills
// further places with decoration and thins the objects at places that are not everpresent.
//
// XML: attributes "num" (read, unused) and "output_group", then child elements
// <group title_key="..." num="..." key0="..." key1="..."/> (keys read until the first gap).
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "logic/catalogue/KeysSet.h"
#include "logic/tasks/NecessaryObjects.h"

namespace velko::fenwix::xml {
class Node;
}

namespace velko::game::logic {

class TasksListGroups;

struct NecessaryGroup {
    static constexpr unsigned char version = 0;

    std::string title_key;  // the group's name in the tasks list
    KeysSet keys;           // an object's presentation must carry every one
    std::int32_t num = 0;   // objects the task asks for

    // False, the group untouched, when "title_key" or "num" is missing. A negative num is read as
    // 0 (logged): such a group places nothing.
    bool load_xml(const fenwix::xml::Node& element);

    // Version byte, title key, num, key set.
    void write(io::OStream& out) const;
    // Clears the keys before reading them; check the stream afterwards.
    void read(io::IStream& in);
};

class NecessaryObjectsKeys : public NecessaryObjects {
public:
    static constexpr unsigned char version = 0;

    NecessaryObjectsKeys() = default;
    NecessaryObjectsKeys(const NecessaryObjectsKeys&) = default;
    NecessaryObjectsKeys& operator=(const NecessaryObjectsKeys&) = default;

    // The base form, a version byte, the groups.
    void write(io::OStream& out) const override;
    // Keeps the groups read completely before a failure.
    void read(io::IStream& in) override;

    bool check_marking(const Game& game, const Places& places) const override;
    GeneratedObjs generate_objs(const Game& game, Places places, float random_filling_percentage,
                                float not_everpresent_objects_percentage) const override;
    // Every group has a non-item object with its keys; the first that has none is logged with its keys.
    bool check_objs_exist(const ObjsDataManager& data) const override;
    // Not available for this kind: raises "NOT IMPLEMENTED".
    void save_xml(fenwix::xml::XmlNodeReader& document, const std::string& path) const override;
    void load_xml(const fenwix::xml::XmlNodeReader& document, const std::string& path) override;

    const std::vector<NecessaryGroup>& groups() const { return m_groups; }
    void set_groups(std::vector<NecessaryGroup> groups) { m_groups = std::move(groups); }

private:
    std::vector<NecessaryGroup> m_groups;  // in XML order
};

// Per candidate name, the indexes of the free places it fits, ascending.
using PlaceOptions = std::map<std::string, std::vector<std::size_t>>;

// Places up to n objects of the group at random free places, each candidate once before any comes
// twice (the unplaced ones first). Every placed object goes to chosen (a copy of its place naming it)
// and counts for the group in the tasks list; the places used are taken out of places.
void place_group_objs(const ObjsDataManager& data, Places& chosen, TasksListGroups& tasks_list,
                      const NecessaryGroup& group, const ObjDataMap& group_candidates, const ObjDataMap& unplaced,
                      Places& places, std::int32_t n);
// The objects of the map that have an entry in the options, in name order.
std::vector<ObjDataPtr> values_with_places(const ObjDataMap& objs, const PlaceOptions& options);
// Erases every object that carries the keys.
void erase_objs_with_keys(const ObjsDataManager& data, ObjDataMap& objs, const KeysSet& keys);
// The place's object carries the keys of some group of the list; an object unknown to the data is
// logged and counts as not.
bool is_in_task_groups(const Place& place, const TasksListGroups& tasks_list, const ObjsDataManager& data);

} // namespace velko::game::logic
