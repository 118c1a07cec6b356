/*
 * Builds and stores the object set of a task whose items are pictures, each naming a presentation.
 * load_xml and read fill m_presentation_names. check_objs_exist makes sure every name has a
 * non-item object showing it. check_marking asks titles_feasibility whether a level's marked and
 * free places can still supply the list. generate_objs draws m_num names, puts an object showing
 * each on a place and lists it, tops the list up with random fillers, fills more places randomly
 * and then drops some takeable objects.
 */
#include "logic/NecessaryObjectsImages.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "base/Encoding.h"
#include "base/Error.h"
#include "base/Factory.h"
#include "base/Profiler.h"
#include "base/Stream.h"
#include "base/StringUtils.h"
#include "fenwix/XmlNodeReader.h"
#include "logic/Game.h"
#include "logic/ObjData.h"
#include "logic/ObjsDataManager.h"
#include "logic/Position.h"
#include "logic/PresentationData.h"
#include "logic/TasksListImages.h"
#include "logic/TitlesFeasibility.h"

namespace velko::game::logic {

namespace {

// A file-scope object built from this class-name string during static initialisation, before main
// runs.
velko::Factory<NecessaryObjectsImages> s_factory("class velko::game::logic::NecessaryObjectsImages");

// Converted once on the first call and reused afterwards; check_objs_exist appends the missing
// presentation name to it.
const std::string& no_obj_of_presentation_text()
{
    static const std::string text = utf8_to_cp1251("Не найден объект c item = false и presentation_name = ");
    return text;
}

// The picture record of the place's first position; a place without positions shows the default.
ImageTaskItem item_at(const std::string& presentation_name, const Place& place)
{
    return make_image_task_item(presentation_name,
                                place.positions().empty() ? Position() : place.positions().front());
}

// The file name of the presentation the fixed object shows; empty (logged) when it has none, so such
// an object never stands for a presentation of the task.
std::string shown_presentation(const ObjsDataManager& data, const std::string& obj_name)
{
    return final_presentation_file_name(data, obj_name);
}

} // namespace

// ---- Stream and XML forms --------------------------------------------------------------------

void NecessaryObjectsImages::write(io::OStream& out) const
{
    // The order is the base part, the version, the image type and then the names; read must take
    // them back in exactly this order.
    NecessaryObjects::write(out);
    out.write(version);
    out.write(m_image_type);
    write_obj_names(out, m_presentation_names);
}

void NecessaryObjectsImages::read(io::IStream& in)
{
    NecessaryObjects::read(in);
    // The stored version is read and not compared, so every stored version is read with this one
    // layout.
    unsigned char stored_version = 0;
    // A failed read returns early and leaves m_image_type and the names as they were.
    if (!in.read(stored_version))
        return;
    std::int32_t image_type = 0;
    if (!in.read(image_type))
        return;
    // The image type goes through a local, so m_image_type changes only after its read succeeds.
    m_image_type = image_type;
    read_obj_names(in, m_presentation_names);
}

void NecessaryObjectsImages::save_xml(fenwix::xml::XmlNodeReader&, const std::string&) const
{
    raise(VELKO_HERE, Exception("NOT IMPLEMENTED"));
}

void NecessaryObjectsImages::load_xml(const fenwix::xml::XmlNodeReader& document, const std::string& path)
{
    // The base fields are loaded first, then every name listed under presentation_name at path.
    NecessaryObjects::load_xml(document, path);
    m_presentation_names = load_obj_names(document, path, "presentation_name");
}

bool NecessaryObjectsImages::check_objs_exist(const ObjsDataManager& data) const
{
    // Names are checked in list order, and the first one without a non-null, non-item object is
    // reported and ends the check with false, so later names go unchecked. An empty list returns
    // true.
    for (const std::string& name : m_presentation_names) {
        const std::vector<ObjDataPtr> objs = data.objs_by_presentation(name, false, true);
        const bool found =
            std::any_of(objs.begin(), objs.end(), [](const ObjDataPtr& obj) { return obj && !obj->item; });
        if (!found) {
            expect_failed((no_obj_of_presentation_text() + name).c_str());
            return false;
        }
    }
    return true;
}

// ---- Score groups ----------------------------------------------------------------------------

void set_score_group_by_presentation(const ObjsDataManager& data, std::list<Place>& places,
                                     const std::string& presentation_name, std::int32_t score_group)
{
    // Gives score_group to the first marked place whose object shows presentation_name, then
    // stops, so later matching places keep their index. Free places are skipped. Objects missing
    // from the data, or showing a presentation it lacks, are reported and skipped. When nothing
    // matches, the miss is reported once after the loop.
    for (Place& place : places) {
        if (place.obj_name().empty())
            continue;
        const ObjDataPtr obj = data.data(place.obj_name());
        if (!obj) {
            expect_failed(("objs_data_manager.exist(" + place.obj_name() + ")").c_str());
            continue;
        }
        if (!data.presentation_exists(obj->presentation_name())) {
            expect_failed("objs_data_manager.presentation_exists(presentation_name)");
            continue;
        }
        if (obj->presentation_name() == presentation_name) {
            place.set_index(score_group);
            return;
        }
    }
    expect_failed(("Could not find place with presentation_name = " + presentation_name).c_str());
}

void NecessaryObjectsImages::load_score_groups(const ObjsDataManager& data, const fenwix::xml::XmlNodeReader& document,
                                               const std::string& path, std::list<Place>& places) const
{
    const fenwix::xml::NodePtr node = document.node(path);
    // With no node at path there are no score groups, and places stay as they are.
    if (!node)
        return;
    for (const fenwix::xml::NodePtr& child : node->children()) {
        // Only children named obj that carry both presentation_name and score_group count; any
        // other child is skipped without a report.
        if (!child || child->name() != "obj")
            continue;
        const fenwix::xml::Attribute* name = child->attribute("presentation_name");
        const fenwix::xml::Attribute* score_group = child->attribute("score_group");
        if (name && score_group)
            set_score_group_by_presentation(data, places, narrow_string(name->value()), score_group->int_value());
    }
}

void NecessaryObjectsImages::save_score_groups(const ObjsDataManager&, fenwix::xml::XmlNodeReader&,
                                               const std::string&, const std::list<Place>&) const
{
    raise(VELKO_HERE, Exception("NOT IMPLEMENTED"));
}

void erase_objs_of_presentation(const ObjsDataManager& data, ObjDataMap& objs, const std::string& presentation_name)
{
    // Every object objs_by_presentation returns for the name is erased from objs by its object
    // name.
    for (const ObjDataPtr& obj : data.objs_by_presentation(presentation_name, false, false))
        objs.erase(obj->name);
}

// ---- Steps the generators share --------------------------------------------------------------

void place_fixed_objs(std::vector<ObjPlacement>& placements, ObjDataMap& pool, Places& places)
{
    // Moves every marked place into placements with its own object and takes that object out of
    // pool. After remove_by_last, p is not advanced, so whatever then sits at p is checked next.
    // The loop ends once only free places remain from p onward.
    for (std::size_t p = 0; p < places.size();) {
        if (places[p].obj_name().empty()) {
            ++p;
            continue;
        }
        placements.emplace_back(places[p].obj_name(), places[p], 0);
        pool.erase(places[p].obj_name());
        remove_by_last(places, p);
    }
}

void fill_places_randomly(const ObjsDataManager& data, std::vector<ObjPlacement>& placements,
                          std::vector<ObjDataPtr>& candidates, Places& places, std::size_t initial_places,
                          float random_filling_percentage)
{
    // The percentage becomes a fraction, so 30 gives 0.3. One filler is placed per turn while that
    // fraction is above the share of initial places already used. Example: 10 initial places with
    // 4 left gives 6 used, or 0.6, and at 30% the loop stops.
    const float filling = random_filling_percentage * 0.01f;
    while (!places.empty() && !candidates.empty() && initial_places > 0) {
        // The min keeps used from wrapping below zero if places has grown past initial_places.
        const std::size_t used = initial_places - std::min(places.size(), initial_places);
        // Because the test is written as a negation, a NaN percentage also stops the loop.
        if (!(filling > static_cast<float>(used) / static_cast<float>(initial_places)))
            break;
        // A filler that cannot be placed ends the loop, since nothing else would change between
        // turns.
        if (!place_random_filler(data, placements, candidates, places, 1))
            break;
    }
}

// One flag per placement, in placement order: true when the object's final presentation is not
// takeable. It is also true, after a report, when no presentation data is found.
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

// ---- Marking check and generation ------------------------------------------------------------

bool NecessaryObjectsImages::check_marking(const Game& game, const Places& places) const
{
    const ObjsDataManager& data = game.objs_data_manager();
    std::vector<std::string> needed = m_presentation_names;
    Places free;
    ObjDataMap pool = filler_candidates(data);
    // Free places are collected. A marked place whose shown presentation is still needed ticks off
    // one occurrence of that name and clears all its objects from the filler pool. Any other
    // marked object leaves the pool by its own name.
    for (const Place& place : places) {
        if (place.obj_name().empty()) {
            free.push_back(place);
            continue;
        }
        const std::string shown = shown_presentation(data, place.obj_name());
        // An empty shown name never matches, so an object without a presentation is only taken out
        // of the pool.
        const auto wanted = shown.empty() ? needed.end() : std::find(needed.begin(), needed.end(), shown);
        if (wanted != needed.end()) {
            needed.erase(wanted);
            erase_objs_of_presentation(data, pool, shown);
        } else {
            pool.erase(place.obj_name());
        }
    }
    std::vector<std::vector<ObjDataPtr>> required;
    required.reserve(needed.size());
    // For each name still unticked, the objects that could show it on a free place.
    for (const std::string& name : needed)
        required.push_back(data.objs_by_presentation(name, true, true));
    // Items the fillers must supply. A list longer than num leaves none to supply and asks too much
    // at once: never feasible (the feasibility check takes a negative count so).
    const std::int64_t extra = std::int64_t{m_num} - static_cast<std::int64_t>(m_presentation_names.size());
    // Example: m_num 5 with 3 names gives 2 fillers, and m_num 2 with 3 names gives -1.
    const std::int32_t filler_count = extra < 0 ? -1 : static_cast<std::int32_t>(extra);
    return titles_feasibility(data, required, map_values(pool), filler_count, free);
}

GeneratedObjs NecessaryObjectsImages::generate_objs(const Game& game, Places places, float random_filling_percentage,
                                                    float not_everpresent_objects_percentage) const
{
    ProfileScope scope("NecessaryObjectsImages::generate_objs");
    const ObjsDataManager& data = game.objs_data_manager();

    // At most m_num names are drawn. The place count before anything is placed is the base that
    // random filling is measured against.
    const std::vector<std::string> chosen = random_sample(m_presentation_names, m_num);
    const std::size_t initial_places = places.size();
    auto tasks_list = std::make_shared<TasksListImages>();
    tasks_list->set_output_group_size(static_cast<std::uint32_t>(m_output_group));
    GeneratedObjs generated;
    generated.tasks_list = tasks_list;
    std::vector<ObjPlacement>& placements = generated.placements;
    ObjDataMap pool = filler_candidates(data);

    // The drawn presentations: a fixed object showing one first, else a fitting free place.
    for (const std::string& name : chosen) {
        // Once no place is left, the remaining drawn names are neither placed nor listed.
        if (places.empty())
            break;
        std::string obj_name;
        std::size_t place_index = places.size();
        // A marked place whose fixed object already shows the name is preferred over a free one,
        // so that object becomes the task item.
        for (std::size_t p = 0; p < places.size(); ++p) {
            if (places[p].obj_name().empty())
                continue;
            const std::string shown = shown_presentation(data, places[p].obj_name());
            if (!shown.empty() && shown == name) {
                obj_name = places[p].obj_name();
                place_index = p;
                break;
            }
        }
        if (obj_name.empty()) {
            const PlaceChoice choice = pick_random_place_by_presentation(data, places, name);
            // A choice that is not found, has no object or points outside places skips this name.
            // The list shortfall is made up by fillers below.
            if (!choice.found || choice.obj_name.empty() || choice.place_index < 0 ||
                static_cast<std::size_t>(choice.place_index) >= places.size())
                continue;
            obj_name = choice.obj_name;
            place_index = static_cast<std::size_t>(choice.place_index);
        }
        // The item and the placement read places[place_index] before remove_by_last, after which
        // that index no longer names the same place.
        tasks_list->add_item(item_at(name, places[place_index]));
        placements.emplace_back(obj_name, places[place_index], 0);
        // All objects of the name leave the filler pool, so no filler repeats a listed picture.
        erase_objs_of_presentation(data, pool, name);
        remove_by_last(places, place_index);
    }

    // Marked places not used for a drawn name keep their fixed objects, which also leave the pool.
    place_fixed_objs(placements, pool, places);

    std::vector<ObjDataPtr> candidates = map_values(pool);
    // Presentations that found no place are made up by random ones, each used once.
    const auto wanted = static_cast<std::uint64_t>(std::max(m_num, std::int32_t{0}));
    while (!candidates.empty() && !places.empty() && tasks_list->size() < wanted) {
        const std::optional<PlacedFiller> placed = place_random_filler(data, placements, candidates, places, 1);
        if (!placed)
            break;
        const std::string shown = shown_presentation(data, placed->obj_data->name);
        tasks_list->add_item(item_at(shown, placed->place));
        // Every candidate with the same presentation goes, so the list never holds one picture
        // twice.
        remove_objs_with_presentation(candidates, shown);
    }
    // Random filling counts the places already taken above as used, since it measures against
    // initial_places.
    fill_places_randomly(data, placements, candidates, places, initial_places, random_filling_percentage);

    // The flags line up one to one with placements, including fillers and fixed objects.
    drop_not_everpresent_objs(generated, everpresent_flags(data, placements), not_everpresent_objects_percentage,
                              data);
    return generated;
}

} // namespace velko::game::logic
