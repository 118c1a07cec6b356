/*
 * Implements the by-title task generator. Its stream and XML forms write or read the base class's
 * data first and then the title list. Score groups are copied between the "obj" elements and the
 * first place whose object's presentation shows that title. Checking the marking and generating
 * objects are both handed to shared helpers, with a TaskNaming that maps objects to their
 * presentation titles. Generation draws m_num titles and records one title in a TasksListTitles
 * for each object placed and each filler.
 */
#include "logic/tasks/NecessaryObjectsTitles.h"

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
#include "logic/catalogue/PresentationData.h"
#include "logic/tasks/TasksListTitles.h"

namespace velko::game::logic {

namespace {

// A file-scope factory entry keyed by this class-name string; it is constructed during static
// initialization.
velko::Factory<NecessaryObjectsTitles> s_factory("class velko::game::logic::NecessaryObjectsTitles");

const std::string& no_obj_of_title_text()
{
    // Converted on first call and kept, so every failed existence check reuses the same encoded
    // prefix and appends the title to it.
    static const std::string text = utf8_to_cp1251("Не найден объект c item = false и title_key = ");
    return text;
}

// The narrow value of the element's attribute; nothing when it is missing.
std::optional<std::string> attribute_text(const fenwix::xml::Node& node, const std::string& name)
{
    const fenwix::xml::Attribute* attribute = node.attribute(name);
    if (!attribute)
        return std::nullopt;
    // Attribute values are stored wide; this narrows them, and put_attribute widens them again.
    return narrow_string(attribute->value());
}

// Sets the attribute, replacing a value the element already has.
void put_attribute(fenwix::xml::Node& node, const std::string& name, const std::string& value)
{
    // insert_or_assign keeps one attribute per name, so saving score groups again overwrites the
    // old value instead of adding a second attribute.
    node.attributes().insert_or_assign(name, fenwix::xml::Attribute(name, wide_string(value)));
}

bool shows_title(const PresentationData& presentation, const std::string& title)
{
    return presentation.title_key == title;
}

// Objects stand for their presentation's title; one whose presentation is unknown (logged) for the
// empty title.
TaskNaming title_naming(const ObjsDataManager& data)
{
    // Each callback captures data by reference, so the naming must not outlive the manager; here
    // it lives only for one check or generation call.
    TaskNaming naming;
    naming.name_of = [&data](const std::string& obj_name) -> std::optional<std::string> {
        return final_presentation_title(data, obj_name);
    };
    naming.erase_objs_of = [&data](ObjDataMap& objs, const std::string& title) {
        erase_objs_of_title(data, objs, title);
    };
    naming.required_objs = [&data](const std::string& title) { return data.objs_by_title(title, true, true); };
    naming.pick_place = [&data](const Places& places, const std::string& title) {
        return pick_random_place_by_title(data, places, title);
    };
    return naming;
}

void expect_place_with_title(const std::string& title)
{
    expect_failed(("Could not find place with title = " + title).c_str());
}

} // namespace

// ---- Stream and XML forms --------------------------------------------------------------------

void NecessaryObjectsTitles::write(io::OStream& out) const
{
    NecessaryObjects::write(out);
    out.write(version);
    write_obj_names(out, m_titles);
}

void NecessaryObjectsTitles::read(io::IStream& in)
{
    NecessaryObjects::read(in);
    unsigned char stored_version = 0;
    // With no version byte, the titles keep whatever they held before. The stored version is read
    // but never compared with version.
    if (!in.read(stored_version))
        return;
    read_obj_names(in, m_titles);
}

void NecessaryObjectsTitles::save_xml(fenwix::xml::XmlNodeReader& document, const std::string& path) const
{
    NecessaryObjects::save_xml(document, path);
    const fenwix::xml::NodePtr parent = document.find_or_create(path);
    // When the node cannot be found or made, this is logged and no children are added, although
    // the base part is already saved.
    if (!parent) {
        expect_failed("parent");
        return;
    }
    for (const std::string& title : m_titles) {
        auto child = std::make_shared<fenwix::xml::Node>();
        child->set_name("obj");
        put_attribute(*child, "title_key", title);
        parent->children().push_back(std::move(child));
    }
}

void NecessaryObjectsTitles::load_xml(const fenwix::xml::XmlNodeReader& document, const std::string& path)
{
    NecessaryObjects::load_xml(document, path);
    // Replaces the whole list, so titles from an earlier load do not survive.
    m_titles = load_obj_names(document, path, "title_key");
}

bool NecessaryObjectsTitles::check_objs_exist(const ObjsDataManager& data) const
{
    // Stops at the first title with no matching object and logs only that one; an empty title list
    // passes.
    for (const std::string& title : m_titles) {
        if (data.objs_by_title(title, false, true).empty()) {
            expect_failed((no_obj_of_title_text() + title).c_str());
            return false;
        }
    }
    return true;
}

// ---- Score groups ----------------------------------------------------------------------------

const Place* find_place_by_title(const ObjsDataManager& data, const std::list<Place>& places, const std::string& title)
{
    return find_place_showing(data, places, true, [&title](const ObjData&, const PresentationData& presentation) {
        return shows_title(presentation, title);
    });
}

// Runs the const search and casts the result back to non-const. This holds because the list it
// points into was passed as non-const.
Place* find_place_by_title(const ObjsDataManager& data, std::list<Place>& places, const std::string& title)
{
    // The list is the caller's own, so its place may be changed.
    return const_cast<Place*>(find_place_by_title(data, std::as_const(places), title));
}

void set_score_group_by_title(const ObjsDataManager& data, std::list<Place>& places, const std::string& title,
                              std::int32_t score_group)
{
    // Only the first place showing the title gets the group. For example, if two places show one
    // title and score_group is 3, only the earlier place's index becomes 3.
    if (Place* place = find_place_by_title(data, places, title))
        place->set_index(score_group);
    else
        expect_place_with_title(title);
}

void NecessaryObjectsTitles::load_score_groups(const ObjsDataManager& data, const fenwix::xml::XmlNodeReader& document,
                                               const std::string& path, std::list<Place>& places) const
{
    for_each_score_group(document, path, "title_key",
                         [&data, &places](const std::string& title, std::int32_t score_group) {
                             set_score_group_by_title(data, places, title, score_group);
                         });
}

void NecessaryObjectsTitles::save_score_groups(const ObjsDataManager& data, fenwix::xml::XmlNodeReader& document,
                                               const std::string& path, const std::list<Place>& places) const
{
    for_each_obj_element(document, path, [&data, &places](fenwix::xml::Node& element) {
        const std::optional<std::string> title = attribute_text(element, "title_key");
        // Elements without title_key are skipped silently, unlike titles with no place, which are
        // logged.
        if (!title)
            return;
        if (const Place* place = find_place_by_title(data, places, *title))
            put_attribute(element, "score_group", int_to_string(place->index()));
        else
            expect_place_with_title(*title);
    });
}

// ---- Marking check and generation ------------------------------------------------------------

bool NecessaryObjectsTitles::check_marking(const Game& game, const Places& places) const
{
    const ObjsDataManager& data = game.objs_data_manager();
    // The check uses m_titles and m_num through the same title naming that generation uses, so
    // both match objects to titles the same way.
    return check_named_marking(data, title_naming(data), m_titles, m_num, places);
}

GeneratedObjs NecessaryObjectsTitles::generate_objs(const Game& game, Places places, float random_filling_percentage,
                                                    float not_everpresent_objects_percentage) const
{
    ProfileScope scope("NecessaryObjectsTitles::generate_objs");
    const ObjsDataManager& data = game.objs_data_manager();

    // Only these drawn titles go on to placement; the rest of m_titles is not used in this level.
    const std::vector<std::string> drawn = random_sample(m_titles, m_num);
    auto tasks_list = std::make_shared<TasksListTitles>();
    // The output group size is passed to the list as an unsigned 32-bit count.
    tasks_list->set_output_group_size(static_cast<std::uint32_t>(m_output_group));
    GeneratedObjs generated;
    generated.tasks_list = tasks_list;

    // The task's titles: a fixed object showing the title first, else a random place; titles that
    // found no place are made up by fillers, each adding its own title.
    generate_named_objs(
        data, title_naming(data), drawn, std::move(places), m_num, generated,
        [&tasks_list](const std::string& title, const Place&) { tasks_list->add_title(title); },
        [&data, &tasks_list](const PlacedFiller& placed, std::vector<ObjDataPtr>& candidates) {
            // The filler's own presentation title is recorded, so the task list gets one entry per
            // filler as well as per placed title.
            const std::string title = final_presentation_title(data, placed.obj_data->name);
            tasks_list->add_title(title);
            // Removing every candidate with this title keeps later fillers from repeating it. For
            // example, a filler showing title T removes all other T objects from candidates.
            remove_objs_with_title(data, candidates, title);
        },
        random_filling_percentage, not_everpresent_objects_percentage);
    // The caller gets the generated objects together with the shared title list filled by both
    // callbacks.
    return generated;
}

} // namespace velko::game::logic
