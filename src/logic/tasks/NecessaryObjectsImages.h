#pragma once
// The generator of the by-image mode: the task is a set of pictures, each of one presentation, shown
// as a contour, an icon or a part (the image type, kept for the interface). The level lists
// candidate presentations; a new level draws num of them, places one object of each (an object the
// marking fixes first), makes up the task from random fillers, fills further places with decoration
// and thins the takeable decoration. Each item takes the angle and mirroring of its place.
//
// XML: attributes "num", "output_group", "obj0", "obj1", ... (read until the first gap), then
// child elements <obj presentation_name="..." score_group="..."/>.
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "logic/tasks/NecessaryObjects.h"
#include "logic/level/PlayParams.h"

namespace velko::game::logic {

class NecessaryObjectsImages : public NecessaryObjects {
public:
    static constexpr unsigned char version = 0;
    // The image type of the factory's object for reading, which no mode uses; the stream replaces it.
    static constexpr std::int32_t unread_image_type = 3;

    explicit NecessaryObjectsImages(std::int32_t image_type = unread_image_type) : m_image_type(image_type) {}
    explicit NecessaryObjectsImages(ImageType image_type) : m_image_type(static_cast<std::int32_t>(image_type)) {}
    NecessaryObjectsImages(const NecessaryObjectsImages&) = default;
    NecessaryObjectsImages& operator=(const NecessaryObjectsImages&) = default;

    // The base form, a version byte, the image type, the presentation names.
    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;

    bool check_marking(const Game& game, const Places& places) const override;
    GeneratedObjs generate_objs(const Game& game, Places places, float random_filling_percentage,
                                float not_everpresent_objects_percentage) const override;
    bool check_objs_exist(const ObjsDataManager& data) const override;
    // Raises "NOT IMPLEMENTED".
    void save_xml(fenwix::xml::XmlNodeReader& document, const std::string& path) const override;
    void load_xml(const fenwix::xml::XmlNodeReader& document, const std::string& path) override;
    // Raises "NOT IMPLEMENTED".
    void save_score_groups(const ObjsDataManager& data, fenwix::xml::XmlNodeReader& document,
                           const std::string& path, const std::list<Place>& places) const override;
    // "score_group" of the "obj" children, given to the first place showing the presentation.
    void load_score_groups(const ObjsDataManager& data, const fenwix::xml::XmlNodeReader& document,
                           const std::string& path, std::list<Place>& places) const override;

    // 0 contour, 1 icon, 2 part: which picture of each item the interface shows.
    std::int32_t image_type() const { return m_image_type; }
    const std::vector<std::string>& presentation_names() const { return m_presentation_names; }
    void set_presentation_names(std::vector<std::string> names) { m_presentation_names = std::move(names); }

private:
    std::int32_t m_image_type;
    std::vector<std::string> m_presentation_names;  // in XML order; may be empty
};

// Gives the first place whose object shows the presentation the score group; logged when none does.
// Places whose object (or its presentation) is unknown are logged and passed over; free places are
// passed over unlogged.
void set_score_group_by_presentation(const ObjsDataManager& data, std::list<Place>& places,
                                     const std::string& presentation_name, std::int32_t score_group);

} // namespace velko::game::logic
