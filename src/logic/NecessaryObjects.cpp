/*
 * Holds the base of the necessary-objects generators, whose count and output group go to streams
 * and XML, and the free helpers the generators share. Candidates are object data records taken
 * from the objects data manager; a candidate fits a place when its data contains the place's keys.
 * The pickers draw with the process-wide runtime generator, so a seed fixes the choices. Filling
 * takes a candidate and a place, writes the object's name into the place, records placements and
 * drops both from their lists, so neither is used twice.
 */
#include "logic/NecessaryObjects.h"

#include <algorithm>
#include <utility>

#include "base/Error.h"
#include "base/Profiler.h"
#include "base/Stream.h"
#include "base/StringUtils.h"
#include "fenwix/XmlNodeReader.h"
#include "logic/KeysSet.h"
#include "logic/ObjData.h"
#include "logic/ObjsDataManager.h"
#include "logic/PresentationData.h"
#include "logic/RecordStreams.h"
#include "logic/TasksList.h"
#include "platform/CrtRandom.h"

namespace velko::game::logic {

namespace {

// The shared helpers hand out place and candidate numbers as int32.
std::int32_t as_index(std::size_t i)
{
    // Narrows without a range check.
    return static_cast<std::int32_t>(i);
}

} // namespace

// ---- The generator base ----------------------------------------------------------------------

NecessaryObjects::~NecessaryObjects() = default;

void NecessaryObjects::write(io::OStream& out) const
{
    // The stream order is version, count, output group; read takes them back in the same order.
    out.write(version);
    out.write(m_num);
    out.write(m_output_group);
}

void NecessaryObjects::read(io::IStream& in)
{
    unsigned char stored_version = 0;
    std::int32_t num = 0;
    std::int32_t output_group = 0;
    // The stored version byte is read to keep the stream aligned but is not checked.
    in.read(stored_version);
    in.read(num);
    in.read(output_group);
    // A stream that fails anywhere in the three reads leaves both fields as they were.
    if (!in.usable())
        return;
    m_num = num;
    m_output_group = output_group;
}

void NecessaryObjects::save_xml(fenwix::xml::XmlNodeReader& document, const std::string& path) const
{
    // Creates the node when the path does not exist yet; only a failure to get one stops the save.
    const fenwix::xml::NodePtr node = document.find_or_create(path);
    if (!node) {
        expect_failed("node");
        return;
    }
    // The node may hold older values: replace them, so that what is saved is what is read back.
    node->attributes().insert_or_assign("num", fenwix::xml::Attribute("num", wide_string(int_to_string(m_num))));
    // Both values are stored as decimal text in wide strings.
    node->attributes().insert_or_assign(
        "output_group", fenwix::xml::Attribute("output_group", wide_string(int_to_string(m_output_group))));
}

void NecessaryObjects::load_xml(const fenwix::xml::XmlNodeReader& document, const std::string& path)
{
    // Unlike save_xml, the node must already exist; without it nothing changes.
    const fenwix::xml::NodePtr node = document.node(path);
    if (!node) {
        expect_failed("node");
        return;
    }
    const fenwix::xml::Attribute* num = node->attribute("num");
    const fenwix::xml::Attribute* output_group = node->attribute("output_group");
    // Both attributes are required: with either missing, neither field is touched.
    if (!(num && output_group)) {
        expect_failed("num && output_group");
        return;
    }
    m_num = num->int_value();
    m_output_group = output_group->int_value();
}

// The base generator saves no score groups; its places are left untouched.
void NecessaryObjects::save_score_groups(const ObjsDataManager&, fenwix::xml::XmlNodeReader&, const std::string&,
                                         const std::list<Place>&) const
{
}

// Likewise loads none.
void NecessaryObjects::load_score_groups(const ObjsDataManager&, const fenwix::xml::XmlNodeReader&,
                                         const std::string&, std::list<Place>&) const
{
}

// ---- Shared helpers --------------------------------------------------------------------------

std::size_t random_index(std::size_t n)
{
    // The runtime's draw taken modulo n in unsigned 32-bit arithmetic.
    const auto draw = static_cast<std::uint32_t>(platform::crt_rand());
    // n must be nonzero, as the modulo by zero is undefined; every caller here checks its list is
    // not empty first.
    return static_cast<std::size_t>(draw % static_cast<std::uint32_t>(n));
}

ObjDataMap candidates_with_keys(const ObjsDataManager& data, const KeysSet& keys)
{
    ObjDataMap found;
    // Each record is filed under its own name.
    for (const ObjDataPtr& obj : data.objs_with_keys(keys, true, true))
        found.emplace(obj->name, obj);
    return found;
}

ObjDataMap filler_candidates(const ObjsDataManager& data)
{
    // Filler candidates are those found for an empty key set.
    return candidates_with_keys(data, KeysSet());
}

std::vector<ObjDataPtr> map_values(const ObjDataMap& objs)
{
    // The values are taken in the map's iteration order.
    std::vector<ObjDataPtr> values;
    values.reserve(objs.size());
    for (const auto& [name, obj] : objs)
        values.push_back(obj);
    return values;
}

PlaceChoice pick_random_place(const ObjsDataManager& data, const std::vector<ObjDataPtr>& candidates,
                              const Places& places)
{
    // A free place together with every candidate that fits it.
    struct Fitting {
        std::size_t place;
        std::vector<const ObjData*> objs;
    };
    std::vector<Fitting> pairs;
    for (std::size_t p = 0; p < places.size(); ++p) {
        // A place that already names an object is taken.
        if (!places[p].obj_name().empty())
            continue;
        Fitting fitting{p, {}};
        for (const ObjDataPtr& candidate : candidates) {
            // Null candidates are skipped.
            if (candidate && candidate->contain_keys(data, places[p].keys()))
                fitting.objs.push_back(candidate.get());
        }
        // Places no candidate fits are left out, so the draw below never picks an empty list.
        if (!fitting.objs.empty())
            pairs.push_back(std::move(fitting));
    }
    // No free place with a fitting candidate gives the empty choice.
    if (pairs.empty())
        return {};
    // The place is drawn first, uniformly among fitting places, then the object among that place's
    // fits: a place fitting one object is chosen as often as one fitting three.
    const Fitting& pair = pairs[random_index(pairs.size())];
    const ObjData* obj = pair.objs[random_index(pair.objs.size())];
    // The place is not marked as taken here; the places are const and the caller must record the
    // choice.
    return {true, as_index(pair.place), obj->name};
}

PlaceChoice pick_random_place_by_title(const ObjsDataManager& data, const Places& places, const std::string& title)
{
    // Candidates are the records carrying the title, as given by the objects data manager.
    return pick_random_place(data, data.objs_by_title(title, false, true), places);
}

PlaceChoice pick_random_place_by_presentation(const ObjsDataManager& data, const Places& places,
                                              const std::string& presentation_name)
{
    // Candidates are the records showing the presentation, as given by the objects data manager.
    return pick_random_place(data, data.objs_by_presentation(presentation_name, false, true), places);
}

// Draws a candidate and fills a random place it fits, occupied or not. A candidate that fits no
// place is removed from the caller's list, so later calls do not try it again.
FillerChoice pick_random_filler(const ObjsDataManager& data, std::vector<ObjDataPtr>& candidates, Places& places)
{
    if (candidates.empty())
        return {};
    // Places never shrink here; the loop ends when a candidate fits or the candidates run out, and
    // an empty places list returns at once.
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
            // The place records the object's name, which makes it taken for pick_random_place and
            // count_free_places.
            places[p].set_obj_name(candidate->name);
            return {as_index(p), as_index(d)};
        }
        remove_by_last(candidates, d);
        if (candidates.empty())
            break;
    }
    // No candidate fitting any place, or no place, gives the empty choice.
    return {};
}

std::optional<PlacedFiller> place_random_filler(const ObjsDataManager& data, std::vector<ObjPlacement>& placements,
                                                std::vector<ObjDataPtr>& candidates, Places& places,
                                                std::int32_t count)
{
    const FillerChoice choice = pick_random_filler(data, candidates, places);
    // The empty choice, or any index outside the lists, places nothing.
    if (choice.place_index < 0 || static_cast<std::size_t>(choice.place_index) >= places.size() ||
        choice.candidate_index < 0 || static_cast<std::size_t>(choice.candidate_index) >= candidates.size())
        return std::nullopt;
    const auto p = static_cast<std::size_t>(choice.place_index);
    const auto c = static_cast<std::size_t>(choice.candidate_index);
    const Place& place = places[p];
    // A name missing from the objects data is reported but still placed.
    if (!data.exist(place.obj_name()))
        expect_failed("objs_data_manager.exist(place.obj_name())");
    // Adds count placements of the same object at this place, numbered from 0; a count of zero or
    // less adds none.
    for (std::int32_t k = 0; k < count; ++k)
        placements.emplace_back(place.obj_name(), place, k);
    // The place is copied before the removals, which would invalidate the reference into places.
    PlacedFiller placed{candidates[c], place};
    // The filled place and the used candidate leave their lists, so neither is drawn again.
    remove_by_last(places, p);
    remove_by_last(candidates, c);
    return placed;
}

// Resolves an object name to the data of the presentation its record names; null, with a report,
// when the object or its presentation is not filed.
PresentationDataPtr data_of_final_presentation(const ObjsDataManager& data, const std::string& obj_name)
{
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
    // Empty when the presentation could not be resolved.
    return presentation ? presentation->title_key : std::string();
}

std::string final_presentation_file_name(const ObjsDataManager& data, const std::string& obj_name)
{
    const PresentationDataPtr presentation = data_of_final_presentation(data, obj_name);
    // Empty when the presentation could not be resolved.
    return presentation ? presentation->file_name : std::string();
}

void remove_objs_with_title(const ObjsDataManager& data, std::vector<ObjDataPtr>& objs, const std::string& title)
{
    // Walks backwards, so each removal leaves the indices still to visit in place.
    for (std::size_t i = objs.size(); i-- > 0;) {
        // Null entries and records whose presentation is not found are kept.
        const PresentationDataPtr presentation = objs[i] ? data.presentation(objs[i]->presentation_name()) : nullptr;
        if (presentation && presentation->title_key == title)
            remove_by_last(objs, i);
    }
}

void remove_objs_with_presentation(std::vector<ObjDataPtr>& objs, const std::string& presentation_name)
{
    // Backwards for the same reason as in remove_objs_with_title; null entries are kept.
    for (std::size_t i = objs.size(); i-- > 0;) {
        if (objs[i] && objs[i]->presentation_name() == presentation_name)
            remove_by_last(objs, i);
    }
}

// Removes a random part of the placements that are neither ever-present nor task objects;
// percentage is the share of the not-ever-present placements to keep. The flags must match the
// placements one to one, and a tasks list is required; otherwise nothing is removed.
void drop_not_everpresent_objs(GeneratedObjs& generated, const std::vector<bool>& everpresent, float percentage,
                               const ObjsDataManager& data)
{
    std::vector<ObjPlacement>& placements = generated.placements;
    const std::size_t objs_num = placements.size();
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
        ++not_everpresent;
        // Not-ever-present task objects count toward the total but are never removed.
        if (!generated.tasks_list->is_task_obj(placements[i], placements, data))
            removable.push_back(i);
    }
    // Single precision, every step rounded: a whole product stays whole (100 % keeps everything).
    const float kept_share = 100.0f - percentage;
    const float weighted = kept_share * static_cast<float>(not_everpresent);
    const float product = weighted * 0.01f;
    std::int64_t k = 0;
    // With percentage 70, 10 not-ever-present placements and 4 removable ones: 30 times 10 times
    // 0.01 gives 3, so 3 of the 4 are removed. A product above the removable count removes all of
    // them, one below 1 removes none, and truncation drops any fraction.
    if (product >= static_cast<float>(removable.size()))
        k = static_cast<std::int64_t>(removable.size());
    else if (product >= 1.0f)
        k = static_cast<std::int64_t>(product);
    // The k removable indices are drawn at random.
    std::vector<std::size_t> chosen = random_sample(std::move(removable), k);
    std::sort(chosen.begin(), chosen.end());
    // Removing from the highest index down keeps every chosen index still to remove pointing at
    // its original entry.
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it)
        remove_by_last(placements, *it);
}

std::int32_t count_free_places(const Places& places)
{
    // A place is free while it names no object.
    return as_index(static_cast<std::size_t>(std::count_if(
        places.begin(), places.end(), [](const Place& place) { return place.obj_name().empty(); })));
}

// Collects object names from two forms under one node: numbered attributes obj0, obj1 and on, up
// to the first gap, then the given attribute of each "obj" child in order. Attribute names come
// first; a missing node gives an empty list.
std::vector<std::string> load_obj_names(const fenwix::xml::XmlNodeReader& document, const std::string& path,
                                        const std::string& child_attribute)
{
    std::vector<std::string> names;
    const fenwix::xml::NodePtr node = document.node(path);
    if (!node)
        return names;
    for (std::int32_t i = 0;; ++i) {
        const fenwix::xml::Attribute* name = node->attribute("obj" + int_to_string(i));
        if (!name)
            break;
        names.push_back(narrow_string(name->value()));
    }
    for (const fenwix::xml::NodePtr& child : node->children()) {
        if (!child || child->name() != "obj")
            continue;
        // An "obj" child without the attribute adds nothing.
        if (const fenwix::xml::Attribute* name = child->attribute(child_attribute))
            names.push_back(narrow_string(name->value()));
    }
    return names;
}

void write_obj_names(io::OStream& out, const std::vector<std::string>& names)
{
    // Written in the form read_obj_names reads back.
    detail::write_strings(out, names);
}

void read_obj_names(io::IStream& in, std::vector<std::string>& names)
{
    std::vector<std::string> read;
    // Each stored name takes at least its 4-byte length.
    const auto read_name = [&in](std::string& name) { return in.read_string(name); };
    // The names are replaced only when every name was read; a failed read leaves them as they
    // were.
    if (detail::read_each(in, read, sizeof(std::uint32_t), read_name))
        names = std::move(read);
}

} // namespace velko::game::logic
