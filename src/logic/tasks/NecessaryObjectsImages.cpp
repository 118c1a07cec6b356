/*
 * Implements the by-image task generator: its stream form, XML loading, the check that each listed
 * presentation has a non-item object, score-group assignment, and the marking check and
 * generation. Both check_marking and generate_objs give the shared named-objects routines a
 * TaskNaming from picture_naming, which names each object by its final presentation file name.
 * During generation, the TasksListImages created here is captured by two callbacks, which append
 * one ImageTaskItem per placed presentation or filler. The stream form is the base, a version
 * byte, then the image type and names, and read expects that order.
 */
#include "logic/tasks/NecessaryObjectsImages.h"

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
#include "base/XmlNodeReader.h"
#include "logic/game/Game.h"
#include "logic/catalogue/ObjData.h"
#include "logic/catalogue/ObjsDataManager.h"
#include "logic/level/Position.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/tasks/TasksListImages.h"

namespace velko::game::logic {

namespace {

velko::Factory<NecessaryObjectsImages> s_factory("class velko::game::logic::NecessaryObjectsImages");

const std::string& no_obj_of_presentation_text()
{
    // The function-local static is built once, on the first call. check_objs_exist appends the
    // missing presentation name to it to form the log message.
    static const std::string text = utf8_to_cp1251("Не найден объект c item = false и presentation_name = ");
    return text;
}

// The picture record of the place's first position; a place without positions shows the default.
ImageTaskItem item_at(const std::string& presentation_name, const Place& place)
{
    return make_image_task_item(presentation_name,
                                place.positions().empty() ? Position() : place.positions().front());
}

// Objects stand for the picture they show; one whose presentation is unknown (logged, the file name
// is then empty) for none, so such an object never serves a picture of the task.
TaskNaming picture_naming(const ObjsDataManager& data)
{
    TaskNaming naming;
    // All four lambdas capture data by reference, so the returned naming must not outlive the
    // manager. Both callers use it only within the same call.
    naming.name_of = [&data](const std::string& obj_name) -> std::optional<std::string> {
        std::string shown = final_presentation_file_name(data, obj_name);
        if (shown.empty())
            return std::nullopt;
        return shown;
    };
    naming.erase_objs_of = [&data](ObjDataMap& objs, const std::string& name) {
        erase_objs_of_presentation(data, objs, name);
    };
    naming.required_objs = [&data](const std::string& name) { return data.objs_by_presentation(name, true, true); };
    naming.pick_place = [&data](const Places& places, const std::string& name) {
        return pick_random_place_by_presentation(data, places, name);
    };
    return naming;
}

} // namespace

// ---- Stream and XML forms --------------------------------------------------------------------

void NecessaryObjectsImages::write(io::OStream& out) const
{
    NecessaryObjects::write(out);
    out.write(version);
    write_value_and_obj_names(out, m_image_type, m_presentation_names);
}

void NecessaryObjectsImages::read(io::IStream& in)
{
    NecessaryObjects::read(in);
    unsigned char stored_version = 0;
    // When the version byte cannot be read, the image type and names keep their current values,
    // for a factory-made object unread_image_type and an empty list.
    if (!in.read(stored_version))
        return;
    read_value_and_obj_names(in, m_image_type, m_presentation_names);
}

void NecessaryObjectsImages::save_xml(fenwix::xml::XmlNodeReader&, const std::string&) const
{
    raise(VELKO_HERE, Exception("NOT IMPLEMENTED"));
}

void NecessaryObjectsImages::load_xml(const fenwix::xml::XmlNodeReader& document, const std::string& path)
{
    NecessaryObjects::load_xml(document, path);
    // Assignment replaces any names already held rather than adding to them.
    m_presentation_names = load_obj_names(document, path, "presentation_name");
}

bool NecessaryObjectsImages::check_objs_exist(const ObjsDataManager& data) const
{
    for (const std::string& name : m_presentation_names) {
        // Only a non-null object with item false satisfies a name. The first name without one is
        // logged and ends the check with false, so the names after it are not checked.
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
    // The predicate compares the object's own presentation name, not the final file name that
    // picture_naming uses.
    const Place* place =
        find_place_showing(data, places, false, [&presentation_name](const ObjData& obj, const PresentationData&) {
            return obj.presentation_name() == presentation_name;
        });
    if (!place) {
        expect_failed(("Could not find place with presentation_name = " + presentation_name).c_str());
        return;
    }
    // The list is the caller's own, so its place may be changed.
    const_cast<Place*>(place)->set_index(score_group);
}

void NecessaryObjectsImages::load_score_groups(const ObjsDataManager& data, const fenwix::xml::XmlNodeReader& document,
                                               const std::string& path, std::list<Place>& places) const
{
    // Each obj child's presentation and score group are handed on in turn. A presentation with no
    // showing place is only logged, and the remaining children still apply.
    for_each_score_group(document, path, "presentation_name",
                         [&data, &places](const std::string& presentation_name, std::int32_t score_group) {
                             set_score_group_by_presentation(data, places, presentation_name, score_group);
                         });
}

void NecessaryObjectsImages::save_score_groups(const ObjsDataManager&, fenwix::xml::XmlNodeReader&,
                                               const std::string&, const std::list<Place>&) const
{
    raise(VELKO_HERE, Exception("NOT IMPLEMENTED"));
}

// ---- Marking check and generation ------------------------------------------------------------

bool NecessaryObjectsImages::check_marking(const Game& game, const Places& places) const
{
    const ObjsDataManager& data = game.objs_data_manager();
    return check_named_marking(data, picture_naming(data), m_presentation_names, m_num, places);
}

GeneratedObjs NecessaryObjectsImages::generate_objs(const Game& game, Places places, float random_filling_percentage,
                                                    float not_everpresent_objects_percentage) const
{
    ProfileScope scope("NecessaryObjectsImages::generate_objs");
    const ObjsDataManager& data = game.objs_data_manager();

    // The names are drawn before any place is examined, so the chosen set does not depend on the
    // marking.
    const std::vector<std::string> chosen = random_sample(m_presentation_names, m_num);
    auto tasks_list = std::make_shared<TasksListImages>();
    // m_output_group is cast to unsigned for the list; a negative value would wrap to a large
    // size.
    tasks_list->set_output_group_size(static_cast<std::uint32_t>(m_output_group));
    GeneratedObjs generated;
    // generated holds the same list the callbacks below keep appending to, so items added after
    // this line still reach the result.
    generated.tasks_list = tasks_list;

    // The drawn presentations: a fixed object showing one first, else a fitting free place; those
    // that found no place are made up by random ones, each used once.
    generate_named_objs(
        data, picture_naming(data), chosen, std::move(places), m_num, generated,
        [&tasks_list](const std::string& name, const Place& place) { tasks_list->add_item(item_at(name, place)); },
        [&data, &tasks_list](const PlacedFiller& placed, std::vector<ObjDataPtr>& candidates) {
            // The file name is computed again from the filler's data rather than taken from the
            // naming.
            const std::string shown = final_presentation_file_name(data, placed.obj_data->name);
            if (shown.empty()) {
                // No object could ever complete such an item: the object stays as decoration.
                expect_failed("!presentation_name.empty()");
                return;
            }
            tasks_list->add_item(item_at(shown, placed.place));
            // Dropping every remaining candidate with this presentation keeps a later filler from
            // adding the same picture to the task twice.
            remove_objs_with_presentation(candidates, shown);
        },
        random_filling_percentage, not_everpresent_objects_percentage);
    return generated;
}

} // namespace velko::game::logic
