/*
 * Implements the generator base's binary and XML persistence, together with the helpers its kinds
 * share to fill a marking. These helpers take candidates from the objects data, draw places and
 * fillers, place fixed objects, add decoration and cut placements that are not always present.
 * generate_named_objs chains them in a fixed order: place_drawn_names, place_fixed_objs, a filler
 * loop, fill_places_randomly, then drop_not_everpresent_objs. Places and candidate vectors shrink
 * through remove_by_last as objects are placed, so an index from a pick holds only until the next
 * removal. Every draw goes through random_index, so the number and order of calls fix the outcome.
 */
#include "logic/tasks/NecessaryObjects.h"

#include <algorithm>
#include <utility>

#include "base/Error.h"
#include "base/Profiler.h"
#include "base/Stream.h"
#include "base/StringUtils.h"
#include "base/XmlNodeReader.h"
#include "logic/catalogue/KeysSet.h"
#include "logic/catalogue/ObjData.h"
#include "logic/catalogue/ObjsDataManager.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/game/RecordStreams.h"
#include "logic/tasks/TasksList.h"
#include "logic/tasks/TitlesFeasibility.h"
#include "platform/CrtRandom.h"

namespace velko::game::logic {

namespace {

// The shared helpers hand out place and candidate numbers as int32.
std::int32_t as_index(std::size_t i)
{
    return static_cast<std::int32_t>(i);
}

} // namespace

// ---- The generator base ----------------------------------------------------------------------

NecessaryObjects::~NecessaryObjects() = default;

// The order version, num, output_group must match the order read uses.
void NecessaryObjects::write(io::OStream& out) const
{
    out.write(version);
    out.write(m_num);
    out.write(m_output_group);
}

void NecessaryObjects::read(io::IStream& in)
{
    unsigned char stored_version = 0;
    std::int32_t num = 0;
    std::int32_t output_group = 0;
    in.read(stored_version);
    in.read(num);
    in.read(output_group);
    // All three values go into locals first, so a truncated stream leaves both fields unchanged.
    if (!in.usable())
        return;
    m_num = num;
    m_output_group = output_group;
}

void NecessaryObjects::save_xml(fenwix::xml::XmlNodeReader& document, const std::string& path) const
{
    // find_or_create builds the path when it is absent; a null answer is logged and nothing is
    // written.
    const fenwix::xml::NodePtr node = document.find_or_create(path);
    if (!node) {
        expect_failed("node");
        return;
    }
    // The node may hold older values: replace them, so that what is saved is what is read back.
    node->attributes().insert_or_assign("num", fenwix::xml::Attribute("num", wide_string(int_to_string(m_num))));
    node->attributes().insert_or_assign(
        "output_group", fenwix::xml::Attribute("output_group", wide_string(int_to_string(m_output_group))));
}

void NecessaryObjects::load_xml(const fenwix::xml::XmlNodeReader& document, const std::string& path)
{
    const fenwix::xml::NodePtr node = document.node(path);
    if (!node) {
        expect_failed("node");
        return;
    }
    const fenwix::xml::Attribute* num = node->attribute("num");
    const fenwix::xml::Attribute* output_group = node->attribute("output_group");
    // If either attribute is missing, nothing is assigned, not even the one that is present.
    if (!(num && output_group)) {
        expect_failed("num && output_group");
        return;
    }
    m_num = num->int_value();
    m_output_group = output_group->int_value();
}

void NecessaryObjects::save_score_groups(const ObjsDataManager&, fenwix::xml::XmlNodeReader&, const std::string&,
                                         const std::list<Place>&) const
{
}

void NecessaryObjects::load_score_groups(const ObjsDataManager&, const fenwix::xml::XmlNodeReader&,
                                         const std::string&, std::list<Place>&) const
{
}

// ---- Shared helpers --------------------------------------------------------------------------

std::size_t random_index(std::size_t n)
{
    // The runtime's draw taken modulo n in unsigned 32-bit arithmetic.
    const auto draw = static_cast<std::uint32_t>(platform::crt_rand());
    // n must be nonzero, or the modulo divides by zero. Example: a draw of 10 with n = 3 gives
    // index 1.
    return static_cast<std::size_t>(draw % static_cast<std::uint32_t>(n));
}

ObjDataMap candidates_with_keys(const ObjsDataManager& data, const KeysSet& keys)
{
    ObjDataMap found;
    // std::map::emplace does not overwrite, so for a repeated name the first record returned
    // stays.
    for (const ObjDataPtr& obj : data.objs_with_keys(keys, true, true))
        found.emplace(obj->name, obj);
    return found;
}

ObjDataMap filler_candidates(const ObjsDataManager& data)
{
    // Filler candidates are the same query with an empty key set.
    return candidates_with_keys(data, KeysSet());
}

std::vector<ObjDataPtr> map_values(const ObjDataMap& objs)
{
    std::vector<ObjDataPtr> values;
    values.reserve(objs.size());
    // Values follow the map's name order, and that order decides which element each later draw
    // hits.
    for (const auto& [name, obj] : objs)
        values.push_back(obj);
    return values;
}

PlaceChoice pick_random_place(const ObjsDataManager& data, const std::vector<ObjDataPtr>& candidates,
                              const Places& places)
{
    struct Fitting {
        std::size_t place;
        std::vector<const ObjData*> objs;
    };
    std::vector<Fitting> pairs;
    // Only free places count, and each collects the candidates whose keys fit it.
    for (std::size_t p = 0; p < places.size(); ++p) {
        if (!places[p].obj_name().empty())
            continue;
        Fitting fitting{p, {}};
        for (const ObjDataPtr& candidate : candidates) {
            if (candidate && candidate->contain_keys(data, places[p].keys()))
                fitting.objs.push_back(candidate.get());
        }
        // Places that no candidate fits are left out, so the draw is even over usable places only.
        if (!fitting.objs.empty())
            pairs.push_back(std::move(fitting));
    }
    if (pairs.empty())
        return {};
    // Two draws in this order. Example: pairs sized 2 and 3 with draws 1 then 2 give the third
    // candidate of the second pair.
    const Fitting& pair = pairs[random_index(pairs.size())];
    const ObjData* obj = pair.objs[random_index(pair.objs.size())];
    // p indexes the caller's vector as given, since nothing here removes places.
    return {true, as_index(pair.place), obj->name};
}

PlaceChoice pick_random_place_by_title(const ObjsDataManager& data, const Places& places, const std::string& title)
{
    return pick_random_place(data, data.objs_by_title(title, false, true), places);
}

PlaceChoice pick_random_place_by_presentation(const ObjsDataManager& data, const Places& places,
                                              const std::string& presentation_name)
{
    return pick_random_place(data, data.objs_by_presentation(presentation_name, false, true), places);
}

FillerChoice pick_random_filler(const ObjsDataManager& data, std::vector<ObjDataPtr>& candidates, Places& places)
{
    if (candidates.empty())
        return {};
    // A candidate that fits no place is removed and another is drawn, until one fits or none
    // remain.
    while (!places.empty()) {
        const std::size_t d = random_index(candidates.size());
        const ObjDataPtr& candidate = candidates[d];
        std::vector<std::size_t> fitting;
        for (std::size_t p = 0; p < places.size(); ++p) {
            if (candidate && candidate->contain_keys(data, places[p].keys()))
                fitting.push_back(p);
        }
        if (!fitting.empty()) {
            const std::size_t p = fitting[random_index(fitting.size())];
            places[p].set_obj_name(candidate->name);
            // Both indices refer to the vectors as they are now; earlier misses may have shrunk
            // the candidates.
            return {as_index(p), as_index(d)};
        }
        // The last candidate moves into slot d, which changes what later draws pick.
        remove_by_last(candidates, d);
        if (candidates.empty())
            break;
    }
    return {};
}

std::optional<PlacedFiller> place_random_filler(const ObjsDataManager& data, std::vector<ObjPlacement>& placements,
                                                std::vector<ObjDataPtr>& candidates, Places& places,
                                                std::int32_t count)
{
    const FillerChoice choice = pick_random_filler(data, candidates, places);
    // The -1 pair returned when nothing fits fails this check, so nothing is placed.
    if (choice.place_index < 0 || static_cast<std::size_t>(choice.place_index) >= places.size() ||
        choice.candidate_index < 0 || static_cast<std::size_t>(choice.candidate_index) >= candidates.size())
        return std::nullopt;
    const auto p = static_cast<std::size_t>(choice.place_index);
    const auto c = static_cast<std::size_t>(choice.candidate_index);
    const Place& place = places[p];
    // The name was just written by pick_random_filler; a missing record is logged, but the
    // placements are still made.
    if (!data.exist(place.obj_name()))
        expect_failed("objs_data_manager.exist(place.obj_name())");
    for (std::int32_t k = 0; k < count; ++k)
        placements.emplace_back(place.obj_name(), place, k);
    // Copied before the removals, which would overwrite both slots.
    PlacedFiller placed{candidates[c], place};
    remove_by_last(places, p);
    remove_by_last(candidates, c);
    return placed;
}

PresentationDataPtr data_of_final_presentation(const ObjsDataManager& data, const std::string& obj_name)
{
    // Times the whole lookup under this name.
    ProfileScope scope("data_of_final_presentation");
    const ObjDataPtr obj = data.data(obj_name);
    if (!obj) {
        expect_failed("objs_data_manager.exist(obj_name)");
        return nullptr;
    }
    const std::string& presentation_name = obj->presentation_name();
    if (!data.presentation_exists(presentation_name)) {
        expect_failed("objs_data_manager.presentation_exists(presentation_name)");
        return nullptr;
    }
    return data.presentation(presentation_name);
}

std::string final_presentation_title(const ObjsDataManager& data, const std::string& obj_name)
{
    const PresentationDataPtr presentation = data_of_final_presentation(data, obj_name);
    return presentation ? presentation->title_key : std::string();
}

std::string final_presentation_file_name(const ObjsDataManager& data, const std::string& obj_name)
{
    const PresentationDataPtr presentation = data_of_final_presentation(data, obj_name);
    return presentation ? presentation->file_name : std::string();
}

void remove_objs_with_title(const ObjsDataManager& data, std::vector<ObjDataPtr>& objs, const std::string& title)
{
    // Walking down from the end means the element moved into slot i from the back has already been
    // tested.
    for (std::size_t i = objs.size(); i-- > 0;) {
        // Null entries and objects whose presentation is missing are kept.
        const PresentationDataPtr presentation = objs[i] ? data.presentation(objs[i]->presentation_name()) : nullptr;
        if (presentation && presentation->title_key == title)
            remove_by_last(objs, i);
    }
}

void remove_objs_with_presentation(std::vector<ObjDataPtr>& objs, const std::string& presentation_name)
{
    for (std::size_t i = objs.size(); i-- > 0;) {
        if (objs[i] && objs[i]->presentation_name() == presentation_name)
            remove_by_last(objs, i);
    }
}

void drop_not_everpresent_objs(GeneratedObjs& generated, const std::vector<bool>& everpresent, float percentage,
                               const ObjsDataManager& data)
{
    std::vector<ObjPlacement>& placements = generated.placements;
    const std::size_t objs_num = placements.size();
    // There must be one flag per placement; on a mismatch the failure is logged and nothing is
    // dropped.
    if (objs_num != everpresent.size()) {
        expect_failed("objs_num == everpresents.size()");
        return;
    }
    if (!generated.tasks_list) {
        expect_failed("generated.tasks_list");
        return;
    }
    std::size_t not_everpresent = 0;
    std::vector<std::size_t> removable;
    for (std::size_t i = 0; i < objs_num; ++i) {
        if (everpresent[i])
            continue;
        // Every placement not always present is counted, but only those that are not task objects
        // can be removed.
        ++not_everpresent;
        if (!generated.tasks_list->is_task_obj(placements[i], placements, data))
            removable.push_back(i);
    }
    // Single precision, every step rounded: a whole product stays whole (100 % keeps everything).
    const float kept_share = 100.0f - percentage;
    const float weighted = kept_share * static_cast<float>(not_everpresent);
    const float product = weighted * 0.01f;
    // Example: percentage 30, 10 not always present, 4 removable: 70 × 10 × 0.01 = 7 ≥ 4, so k = 4
    // and all four are drawn; a product below 1 gives k = 0.
    std::int64_t k = 0;
    if (product >= static_cast<float>(removable.size()))
        k = static_cast<std::int64_t>(removable.size());
    else if (product >= 1.0f)
        k = static_cast<std::int64_t>(product);
    std::vector<std::size_t> chosen = random_sample(std::move(removable), k);
    // Removing the highest index first means each element moved from the back comes from above
    // every index still to remove.
    std::sort(chosen.begin(), chosen.end());
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it)
        remove_by_last(placements, *it);
}

std::int32_t count_free_places(const Places& places)
{
    return as_index(static_cast<std::size_t>(std::count_if(
        places.begin(), places.end(), [](const Place& place) { return place.obj_name().empty(); })));
}

namespace {

void erase_objs(ObjDataMap& objs, const std::vector<ObjDataPtr>& gone)
{
    for (const ObjDataPtr& obj : gone)
        objs.erase(obj->name);
}

} // namespace

void erase_objs_of_title(const ObjsDataManager& data, ObjDataMap& objs, const std::string& title)
{
    erase_objs(objs, data.objs_by_title(title, false, false));
}

void erase_objs_of_presentation(const ObjsDataManager& data, ObjDataMap& objs, const std::string& presentation_name)
{
    erase_objs(objs, data.objs_by_presentation(presentation_name, false, false));
}

namespace {

// Hands visit each place whose object passes the test until visit answers false.
template <class PlaceList, class Visit>
void walk_places_showing(const ObjsDataManager& data, PlaceList& places, bool log_free_places,
                         const ShownObjTest& shows, Visit visit)
{
    for (auto& place : places) {
        // A free place is skipped silently unless logging is asked for; then its empty name fails
        // the lookup and is logged.
        if (!log_free_places && place.obj_name().empty())
            continue;
        const ObjDataPtr obj = data.data(place.obj_name());
        if (!obj) {
            expect_failed(("objs_data_manager.exist(" + place.obj_name() + ")").c_str());
            continue;
        }
        const PresentationDataPtr presentation = data.presentation(obj->presentation_name());
        if (!presentation) {
            expect_failed("objs_data_manager.presentation_exists(presentation_name)");
            continue;
        }
        // The walk stops as soon as visit answers false.
        if (shows(*obj, *presentation) && !visit(place))
            return;
    }
}

} // namespace

const Place* find_place_showing(const ObjsDataManager& data, const std::list<Place>& places, bool log_free_places,
                                const ShownObjTest& shows)
{
    const Place* found = nullptr;
    // Answering false stops at the first match.
    walk_places_showing(data, places, log_free_places, shows, [&found](const Place& place) {
        found = &place;
        return false;
    });
    return found;
}

std::int32_t for_each_place_showing(const ObjsDataManager& data, std::list<Place>& places, bool log_free_places,
                                    const ShownObjTest& shows, const std::function<void(Place& place)>& visit)
{
    std::int32_t count = 0;
    // Always answering true visits every match; count is the number visited.
    walk_places_showing(data, places, log_free_places, shows, [&](Place& place) {
        visit(place);
        ++count;
        return true;
    });
    return count;
}

void for_each_score_group(const fenwix::xml::XmlNodeReader& document, const std::string& path,
                          const std::string& name_attribute,
                          const std::function<void(const std::string& name, std::int32_t score_group)>& apply)
{
    // An element lacking either attribute is skipped; score_group is parsed with int_value.
    for_each_obj_element(document, path, [&](fenwix::xml::Node& element) {
        const fenwix::xml::Attribute* name = element.attribute(name_attribute);
        const fenwix::xml::Attribute* score_group = element.attribute("score_group");
        if (name && score_group)
            apply(narrow_string(name->value()), score_group->int_value());
    });
}

void for_each_obj_element(const fenwix::xml::XmlNodeReader& document, const std::string& path,
                          const std::function<void(fenwix::xml::Node& element)>& visit)
{
    const fenwix::xml::NodePtr node = document.node(path);
    if (!node)
        return;
    for (const fenwix::xml::NodePtr& child : node->children()) {
        // Null children and children with any other element name are skipped.
        if (child && child->name() == "obj")
            visit(*child);
    }
}

void place_fixed_objs(std::vector<ObjPlacement>& placements, ObjDataMap& pool, Places& places)
{
    // p is not advanced after a removal, because the last place moved into p must be examined too.
    for (std::size_t p = 0; p < places.size();) {
        if (places[p].obj_name().empty()) {
            ++p;
            continue;
        }
        placements.emplace_back(places[p].obj_name(), places[p], 0);
        // Taking the name out of the pool keeps a fixed object from also being drawn as a filler.
        pool.erase(places[p].obj_name());
        remove_by_last(places, p);
    }
}

void fill_places_randomly(const ObjsDataManager& data, std::vector<ObjPlacement>& placements,
                          std::vector<ObjDataPtr>& candidates, Places& places, std::size_t initial_places,
                          float random_filling_percentage)
{
    const float filling = random_filling_percentage * 0.01f;
    while (!places.empty() && !candidates.empty() && initial_places > 0) {
        // used counts the places consumed since the start; min keeps the subtraction from
        // wrapping. Example: 10 initial, 7 left gives 0.3; at 50 % filling, placing continues
        // until five places are used.
        const std::size_t used = initial_places - std::min(places.size(), initial_places);
        if (!(filling > static_cast<float>(used) / static_cast<float>(initial_places)))
            break;
        // Stops when no candidate fits any free place.
        if (!place_random_filler(data, placements, candidates, places, 1))
            break;
    }
}

std::vector<bool> everpresent_flags(const ObjsDataManager& data, const std::vector<ObjPlacement>& placements)
{
    std::vector<bool> everpresent;
    everpresent.reserve(placements.size());
    for (const ObjPlacement& placement : placements) {
        const PresentationDataPtr presentation = data_of_final_presentation(data, placement.obj_name);
        if (!presentation) {
            expect_failed("pres_data");
            everpresent.push_back(true);
            continue;
        }
        everpresent.push_back(!presentation->takeable);
    }
    return everpresent;
}

bool check_named_marking(const ObjsDataManager& data, const TaskNaming& naming, const std::vector<std::string>& names,
                         std::int32_t num, const Places& places)
{
    // The copy lets each serving fixed object consume one entry, so a name listed twice needs two
    // objects.
    std::vector<std::string> needed = names;
    Places free;
    ObjDataMap fillers = filler_candidates(data);
    for (const Place& place : places) {
        if (place.obj_name().empty()) {
            free.push_back(place);
            continue;
        }
        const std::optional<std::string> name = naming.name_of(place.obj_name());
        const auto wanted = name ? std::find(needed.begin(), needed.end(), *name) : needed.end();
        if (wanted != needed.end()) {
            needed.erase(wanted);
            naming.erase_objs_of(fillers, *name);
        } else {
            // A fixed object that serves no needed name removes only itself from the fillers.
            fillers.erase(place.obj_name());
        }
    }
    std::vector<std::vector<ObjDataPtr>> required;
    required.reserve(needed.size());
    for (const std::string& name : needed)
        required.push_back(naming.required_objs(name));
    // Items the fillers must supply; a negative count never fits.
    const std::int64_t extra = std::int64_t{num} - static_cast<std::int64_t>(names.size());
    // Example: num 5 with 3 names gives 2 fillers; num 2 with 3 names gives -1.
    const std::int32_t filler_count = extra < 0 ? -1 : static_cast<std::int32_t>(extra);
    return titles_feasibility(data, required, map_values(fillers), filler_count, free);
}

void place_drawn_names(const TaskNaming& naming, const std::vector<std::string>& drawn, Places& places,
                       ObjDataMap& pool, std::vector<ObjPlacement>& placements,
                       const std::function<void(const std::string& name, const Place& place)>& add_item)
{
    for (const std::string& name : drawn) {
        if (places.empty())
            break;
        std::string obj_name;
        // places.size() marks "not found".
        std::size_t place_index = places.size();
        for (std::size_t p = 0; p < places.size(); ++p) {
            if (places[p].obj_name().empty())
                continue;
            // A std::optional equals a string only when it holds a value equal to it.
            if (naming.name_of(places[p].obj_name()) == name) {
                obj_name = places[p].obj_name();
                place_index = p;
                break;
            }
        }
        if (obj_name.empty()) {
            const PlaceChoice choice = naming.pick_place(places, name);
            // When the pick is rejected, the name is left out and no place is used.
            if (!choice.found || choice.obj_name.empty() || choice.place_index < 0 ||
                static_cast<std::size_t>(choice.place_index) >= places.size())
                continue;
            obj_name = choice.obj_name;
            place_index = static_cast<std::size_t>(choice.place_index);
        }
        // add_item runs before the removal, which would overwrite this place.
        add_item(name, places[place_index]);
        placements.emplace_back(obj_name, places[place_index], 0);
        naming.erase_objs_of(pool, name);
        remove_by_last(places, place_index);
    }
}

void generate_named_objs(const ObjsDataManager& data, const TaskNaming& naming, const std::vector<std::string>& drawn,
                         Places places, std::int32_t num, GeneratedObjs& generated,
                         const std::function<void(const std::string& name, const Place& place)>& add_item,
                         const std::function<void(const PlacedFiller& placed, std::vector<ObjDataPtr>& candidates)>&
                             add_filler,
                         float random_filling_percentage, float not_everpresent_objects_percentage)
{
    // Taken before drawn and fixed objects use places, because the filling share is measured
    // against this count.
    const std::size_t initial_places = places.size();
    std::vector<ObjPlacement>& placements = generated.placements;
    ObjDataMap pool = filler_candidates(data);

    place_drawn_names(naming, drawn, places, pool, placements, add_item);
    // The other fixed objects stand where the marking puts them.
    place_fixed_objs(placements, pool, places);

    std::vector<ObjDataPtr> candidates = map_values(pool);
    // Names that found no place are made up by fillers, each of its own name.
    const auto wanted = static_cast<std::uint64_t>(std::max(num, std::int32_t{0}));
    // The loop also ends when candidates or places run out, whatever add_filler does to the tasks
    // list.
    while (!candidates.empty() && !places.empty() && generated.tasks_list->size() < wanted) {
        const std::optional<PlacedFiller> placed = place_random_filler(data, placements, candidates, places, 1);
        if (!placed)
            break;
        add_filler(*placed, candidates);
    }
    fill_places_randomly(data, placements, candidates, places, initial_places, random_filling_percentage);

    // Untakeable objects are always present; a fixed object without presentation data counts so too.
    drop_not_everpresent_objs(generated, everpresent_flags(data, placements), not_everpresent_objects_percentage,
                              data);
}

std::int64_t kept_optional_count(std::int64_t not_everpresent, std::size_t optional, float percentage)
{
    // Example: 10 not always present, 4 optional, 80 %: needed = 6 and share = 8 − 6 = 2, so 2 are
    // kept.
    const std::int64_t needed = not_everpresent - static_cast<std::int64_t>(optional);
    const float share = percentage * static_cast<float>(not_everpresent) * 0.01f - static_cast<float>(needed);
    // Compared before the conversion, so that a huge or not-a-number share cannot overflow it.
    if (share >= static_cast<float>(optional))
        return static_cast<std::int64_t>(optional);
    if (share >= 1.0f)
        return static_cast<std::int64_t>(share);
    return 0;
}

std::vector<std::string> load_obj_names(const fenwix::xml::XmlNodeReader& document, const std::string& path,
                                        const std::string& child_attribute)
{
    std::vector<std::string> names;
    const fenwix::xml::NodePtr node = document.node(path);
    if (!node)
        return names;
    // Stops at the first missing index: obj0 and obj2 without obj1 yield only obj0.
    for (std::int32_t i = 0;; ++i) {
        const fenwix::xml::Attribute* name = node->attribute("obj" + int_to_string(i));
        if (!name)
            break;
        names.push_back(narrow_string(name->value()));
    }
    // Names from child elements are appended after the attribute names.
    for_each_obj_element(document, path, [&](const fenwix::xml::Node& element) {
        if (const fenwix::xml::Attribute* name = element.attribute(child_attribute))
            names.push_back(narrow_string(name->value()));
    });
    return names;
}

void write_obj_names(io::OStream& out, const std::vector<std::string>& names)
{
    detail::write_strings(out, names);
}

void write_value_and_obj_names(io::OStream& out, std::int32_t value, const std::vector<std::string>& names)
{
    out.write(value);
    write_obj_names(out, names);
}

bool read_value_and_obj_names(io::IStream& in, std::int32_t& value, std::vector<std::string>& names)
{
    std::int32_t read = 0;
    // On failure, neither value nor names are touched; on success, value is set before the names
    // are read.
    if (!in.read(read))
        return false;
    value = read;
    read_obj_names(in, names);
    return true;
}

void read_obj_names(io::IStream& in, std::vector<std::string>& names)
{
    std::vector<std::string> read;
    // Each stored name takes at least its 4-byte length.
    const auto read_name = [&in](std::string& name) { return in.read_string(name); };
    // The names are replaced only when read_each succeeds.
    if (detail::read_each(in, read, sizeof(std::uint32_t), read_name))
        names = std::move(read);
}

} // namespace velko::game::logic
