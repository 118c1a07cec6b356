#pragma once
// The generator of the by-title mode, the mode of an ordinary hidden-object scene: the task is a
// list of titles, and the player finds one object of each. The level lists candidate title keys;
// a new level draws num of them, places one object per drawn title (an object the marking fixes
// first), makes up for titles that found no place with random fillers, fills further places with
// decoration and thins the takeable decoration.
//
// XML: attributes "num", "output_group", "obj0", "obj1", ... (read until the first gap), then
// child elements <obj title_key="..." score_group="..."/>.
#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "logic/tasks/NecessaryObjects.h"

namespace velko::game::logic {

class NecessaryObjectsTitles : public NecessaryObjects {
public:
    static constexpr unsigned char version = 0;

    NecessaryObjectsTitles() = default;
    NecessaryObjectsTitles(const NecessaryObjectsTitles&) = default;
    NecessaryObjectsTitles& operator=(const NecessaryObjectsTitles&) = default;

    // The base form, a version byte, the titles.
    void write(io::OStream& out) const override;
    // Keeps the titles read before a failure.
    void read(io::IStream& in) override;

    bool check_marking(const Game& game, const Places& places) const override;
    GeneratedObjs generate_objs(const Game& game, Places places, float random_filling_percentage,
                                float not_everpresent_objects_percentage) const override;
    bool check_objs_exist(const ObjsDataManager& data) const override;
    // Appends one "obj" child per title to the node (made when missing).
    void save_xml(fenwix::xml::XmlNodeReader& document, const std::string& path) const override;
    void load_xml(const fenwix::xml::XmlNodeReader& document, const std::string& path) override;
    // "score_group" of the "obj" children: written from, and read into, the first place showing the title.
    void save_score_groups(const ObjsDataManager& data, fenwix::xml::XmlNodeReader& document,
                           const std::string& path, const std::list<Place>& places) const override;
    void load_score_groups(const ObjsDataManager& data, const fenwix::xml::XmlNodeReader& document,
                           const std::string& path, std::list<Place>& places) const override;

    const std::vector<std::string>& titles() const { return m_titles; }
    void set_titles(std::vector<std::string> titles) { m_titles = std::move(titles); }

private:
    std::vector<std::string> m_titles;  // in XML order; a key may come more than once
};

// The first place whose object's presentation has the title; null when none. Every place whose
// object (or its presentation) is unknown, free places included, is logged and passed over.
const Place* find_place_by_title(const ObjsDataManager& data, const std::list<Place>& places,
                                 const std::string& title);
Place* find_place_by_title(const ObjsDataManager& data, std::list<Place>& places, const std::string& title);
// Gives the first place showing the title the score group; logged when none does.
void set_score_group_by_title(const ObjsDataManager& data, std::list<Place>& places, const std::string& title,
                              std::int32_t score_group);

} // namespace velko::game::logic
