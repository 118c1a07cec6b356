#pragma once
// The task generator of a play mode. Configured from the level's XML, it checks that the objects
// data can supply its task and that a marking can hold it, and when a level starts it chooses which
// objects stand at which places and which of them form the task, handing back the placements with a
// filled tasks list. One kind per play mode derives from it.
//
// Every random choice draws from the process-wide generator (modulo the number of choices); the
// order of the draws is part of the behaviour, as is the order lists take when a drawn element is
// replaced by the last one.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/ObjectStream.h"
#include "logic/level/ObjPlacement.h"
#include "logic/level/Place.h"

namespace velko::fenwix::xml {
class Node;
class XmlNodeReader;
}

namespace velko::game::logic {

class Game;
class KeysSet;
class ObjData;
class ObjsDataManager;
struct PresentationData;

using ObjDataPtr = std::shared_ptr<ObjData>;
using PresentationDataPtr = std::shared_ptr<PresentationData>;
using Places = std::vector<Place>;

class NecessaryObjects : public io::Object {
public:
    static constexpr unsigned char version = 0;

    NecessaryObjects() = default;
    NecessaryObjects(const NecessaryObjects&) = default;
    NecessaryObjects& operator=(const NecessaryObjects&) = default;

    // Version byte, num, output_group; the kinds append their own data.
    void write(io::OStream& out) const override;
    // A failed read leaves the fields as they were.
    void read(io::IStream& in) override;
    ~NecessaryObjects() override;

    // True when the places can hold the task; changes nothing.
    virtual bool check_marking(const Game& game, const Places& places) const = 0;
    // Chooses the task and its placements from the game's objects data. The places are the
    // generator's own copy.
    virtual GeneratedObjs generate_objs(const Game& game, Places places, float random_filling_percentage,
                                        float not_everpresent_objects_percentage) const = 0;
    // Every object the task names has a non-item record.
    virtual bool check_objs_exist(const ObjsDataManager& data) const = 0;
    // Writes "num" and "output_group" at the path, creating the node.
    virtual void save_xml(fenwix::xml::XmlNodeReader& document, const std::string& path) const;
    // Reads "num" and "output_group" from the node at the path; both stay as they were unless both
    // are there.
    virtual void load_xml(const fenwix::xml::XmlNodeReader& document, const std::string& path);
    // The base keeps no score groups: both do nothing.
    virtual void save_score_groups(const ObjsDataManager& data, fenwix::xml::XmlNodeReader& document,
                                   const std::string& path, const std::list<Place>& places) const;
    virtual void load_score_groups(const ObjsDataManager& data, const fenwix::xml::XmlNodeReader& document,
                                   const std::string& path, std::list<Place>& places) const;

    std::int32_t num() const { return m_num; }
    void set_num(std::int32_t num) { m_num = num; }
    std::int32_t output_group() const { return m_output_group; }
    void set_output_group(std::int32_t size) { m_output_group = size; }

protected:
    std::int32_t m_num = 0;           // task items to generate
    std::int32_t m_output_group = 0;  // items the tasks list shows at a time
};

// ---- Shared helpers of the kinds ----------------------------------------------------------

// One draw among n choices (n > 0).
std::size_t random_index(std::size_t n);

// Overwrites element i with the last one and drops the last: the removal the draws rely on.
template <class T>
void remove_by_last(std::vector<T>& items, std::size_t i)
{
    if (i + 1 != items.size())
        items[i] = std::move(items.back());
    items.pop_back();
}

// Up to n elements drawn without replacement, in draw order; n <= 0 draws nothing.
template <class T>
std::vector<T> random_sample(std::vector<T> pool, std::int64_t n)
{
    std::vector<T> result;
    while (!pool.empty() && static_cast<std::int64_t>(result.size()) < n) {
        const std::size_t i = random_index(pool.size());
        result.push_back(pool[i]);
        remove_by_last(pool, i);
    }
    return result;
}

// Object records by name, in name order.
using ObjDataMap = std::map<std::string, ObjDataPtr>;

// The randomable non-item objects that carry the keys.
ObjDataMap candidates_with_keys(const ObjsDataManager& data, const KeysSet& keys);
// Every randomable non-item object.
ObjDataMap filler_candidates(const ObjsDataManager& data);
std::vector<ObjDataPtr> map_values(const ObjDataMap& objs);

struct PlaceChoice {
    bool found = false;
    std::int32_t place_index = -1;  // meaningless unless found
    std::string obj_name;
};

// Among the free places that some candidate fits, one at random, then one of the candidates that
// fit it. The places are not changed.
PlaceChoice pick_random_place(const ObjsDataManager& data, const std::vector<ObjDataPtr>& candidates,
                              const Places& places);
// The same over the non-item objects of the title.
PlaceChoice pick_random_place_by_title(const ObjsDataManager& data, const Places& places, const std::string& title);
// The same over the non-item objects of the presentation.
PlaceChoice pick_random_place_by_presentation(const ObjsDataManager& data, const Places& places,
                                              const std::string& presentation_name);

struct FillerChoice {
    std::int32_t place_index = -1;
    std::int32_t candidate_index = -1;
};

// Draws candidates until one fits some place, drawing one of those places and writing the
// candidate's name into it; candidates that fit nowhere are dropped. -1, -1 when none fits.
// The places hold no fixed objects any more.
FillerChoice pick_random_filler(const ObjsDataManager& data, std::vector<ObjDataPtr>& candidates, Places& places);

struct PlacedFiller {
    ObjDataPtr obj_data;
    Place place;
};

// Places one random filler: appends count placements (windows 0 .. count - 1) and takes the place
// and the candidate out of their lists. Nothing when no candidate fits a place.
std::optional<PlacedFiller> place_random_filler(const ObjsDataManager& data, std::vector<ObjPlacement>& placements,
                                                std::vector<ObjDataPtr>& candidates, Places& places,
                                                std::int32_t count);

// The presentation the object shows; null (logged) when the object or its presentation is unknown.
PresentationDataPtr data_of_final_presentation(const ObjsDataManager& data, const std::string& obj_name);
// Its title key and file name; empty when data_of_final_presentation has none.
std::string final_presentation_title(const ObjsDataManager& data, const std::string& obj_name);
std::string final_presentation_file_name(const ObjsDataManager& data, const std::string& obj_name);

// Take out the objects whose presentation has the title (a missing presentation has none), or whose
// presentation name is the one given; each is replaced by the last object, walking from the end.
void remove_objs_with_title(const ObjsDataManager& data, std::vector<ObjDataPtr>& objs, const std::string& title);
void remove_objs_with_presentation(std::vector<ObjDataPtr>& objs, const std::string& presentation_name);

// Removes at random some placements that are neither always present (flag) nor wanted by the tasks
// list, keeping percentage % of those not always present.
void drop_not_everpresent_objs(GeneratedObjs& generated, const std::vector<bool>& everpresent, float percentage,
                               const ObjsDataManager& data);

// Places with no object fixed.
std::int32_t count_free_places(const Places& places);

// Erase every object of the title, or of the presentation, from the map (items and non-randomable
// objects too).
void erase_objs_of_title(const ObjsDataManager& data, ObjDataMap& objs, const std::string& title);
void erase_objs_of_presentation(const ObjsDataManager& data, ObjDataMap& objs, const std::string& presentation_name);

// Whether the place's object, known with its presentation data, is the one looked for.
using ShownObjTest = std::function<bool(const ObjData& obj, const PresentationData& presentation)>;
// The first place whose object passes the test. A place whose object (or its presentation) is
// unknown is logged and passed over; free places are passed over too, logged only when asked.
const Place* find_place_showing(const ObjsDataManager& data, const std::list<Place>& places, bool log_free_places,
                                const ShownObjTest& shows);
// Every place whose object passes the test, in list order, under the same rules; answers how many.
std::int32_t for_each_place_showing(const ObjsDataManager& data, std::list<Place>& places, bool log_free_places,
                                    const ShownObjTest& shows, const std::function<void(Place& place)>& visit);
// Each "obj" child of a generator's XML element, in document order; nothing without the element.
void for_each_obj_element(const fenwix::xml::XmlNodeReader& document, const std::string& path,
                          const std::function<void(fenwix::xml::Node& element)>& visit);
// The score groups of a generator's XML element: each "obj" child with both the attribute of that name
// and "score_group" is handed over, in document order. Nothing without the element.
void for_each_score_group(const fenwix::xml::XmlNodeReader& document, const std::string& path,
                          const std::string& name_attribute,
                          const std::function<void(const std::string& name, std::int32_t score_group)>& apply);

// Every place with a fixed object gives that object a placement in window 0, takes it out of the
// pool and leaves the list (replaced by the last place, which is looked at next).
void place_fixed_objs(std::vector<ObjPlacement>& placements, ObjDataMap& pool, Places& places);
// Decoration: random candidates at random places while the used share of the initial places stays
// below the percentage (single precision) and candidates and places remain.
void fill_places_randomly(const ObjsDataManager& data, std::vector<ObjPlacement>& placements,
                          std::vector<ObjDataPtr>& candidates, Places& places, std::size_t initial_places,
                          float random_filling_percentage);
// Per placement: its presentation is not takeable. A placement without presentation data is logged
// and counts as always present.
std::vector<bool> everpresent_flags(const ObjsDataManager& data, const std::vector<ObjPlacement>& placements);

// How a task of names (titles, pictures) ties objects to its names.
struct TaskNaming {
    // The name the object stands for; nothing when it stands for none.
    std::function<std::optional<std::string>(const std::string& obj_name)> name_of;
    // Erases every object of the name from the map.
    std::function<void(ObjDataMap& objs, const std::string& name)> erase_objs_of;
    // The randomable non-item objects of the name.
    std::function<std::vector<ObjDataPtr>(const std::string& name)> required_objs;
    // Among the free places that some non-item object of the name fits, one at random with one of them.
    std::function<PlaceChoice(const Places& places, const std::string& name)> pick_place;
};

// Whether the places can hold a task of num items from the names. A fixed object standing for a
// name still asked for serves it (the first equal entry), and every object of that name leaves the
// fillers; any other fixed object leaves only itself. The names no fixed object serves need free
// places of their own, and the items beyond the list's length free places for fillers; a list
// longer than num never fits.
bool check_named_marking(const ObjsDataManager& data, const TaskNaming& naming, const std::vector<std::string>& names,
                         std::int32_t num, const Places& places);
// For each drawn name, while places remain: the first place whose fixed object stands for it, else
// a random free place for it. The object gets a placement in window 0, add_item is told the name
// and the place, every object of the name leaves the pool and the place leaves the list (replaced by
// the last). A name with neither gives nothing.
void place_drawn_names(const TaskNaming& naming, const std::vector<std::string>& drawn, Places& places,
                       ObjDataMap& pool, std::vector<ObjPlacement>& placements,
                       const std::function<void(const std::string& name, const Place& place)>& add_item);
// A task of names placed whole into the generated objects, whose tasks list must be set: the drawn
// names (place_drawn_names), the other fixed objects, then random fillers while the list holds fewer
// than num items, places remain and candidates fit, then decoration up to the filling share, then the
// cut of the not-everpresent objects. add_filler makes the item of a placed filler and takes the
// candidates of its name out.
void generate_named_objs(const ObjsDataManager& data, const TaskNaming& naming, const std::vector<std::string>& drawn,
                         Places places, std::int32_t num, GeneratedObjs& generated,
                         const std::function<void(const std::string& name, const Place& place)>& add_item,
                         const std::function<void(const PlacedFiller& placed, std::vector<ObjDataPtr>& candidates)>&
                             add_filler,
                         float random_filling_percentage, float not_everpresent_objects_percentage);

// How many of the optional objects stay so that percentage % of the not-everpresent ones are shown,
// the task objects among them (not_everpresent - optional) counted first. Single precision; 0 when
// the share is below one, every optional object when it reaches their number.
std::int64_t kept_optional_count(std::int64_t not_everpresent, std::size_t optional, float percentage);

// The names a generator's XML element lists: attributes "obj0", "obj1", ... up to the first gap, then
// the attribute of that name of each "obj" child, in document order. Empty without the element.
std::vector<std::string> load_obj_names(const fenwix::xml::XmlNodeReader& document, const std::string& path,
                                        const std::string& child_attribute);
// The generators' list of names in the object stream; a failed read leaves the list as it was.
void write_obj_names(io::OStream& out, const std::vector<std::string>& names);
void read_obj_names(io::IStream& in, std::vector<std::string>& names);
// The form of the kinds that keep one 32-bit value before their names. The read answers false, and
// changes nothing, when the value cannot be read; the names then follow read_obj_names.
void write_value_and_obj_names(io::OStream& out, std::int32_t value, const std::vector<std::string>& names);
bool read_value_and_obj_names(io::IStream& in, std::int32_t& value, std::vector<std::string>& names);

} // namespace velko::game::logic
