#pragma once
// The generator of the pairs mode: each task item is a pair of objects that belong together, by
// title (titles mode) or by title and keys (num mode). In titles mode the level lists candidate title
// keys and a new level draws num of them; the pairs made up from the catalogue, the objects the
// marking fixes and some decoration follow. Lonely objects that are not always present are thinned.
//
// XML: attributes "num", "output_group", "obj0", "obj1", ... (read until the first gap), then
// child elements <obj title_key="..." score_group="..."/>.
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "logic/tasks/NecessaryObjects.h"
#include "logic/level/PlayParams.h"

namespace velko::game::logic {

class TasksListPairs;

class NecessaryObjectsPairs : public NecessaryObjects {
public:
    static constexpr unsigned char version = 0;

    // The factory's object for reading takes its task mode from the stream.
    explicit NecessaryObjectsPairs(SearchPairsTaskMode task_mode = SearchPairsTaskMode::titles)
        : m_task_mode(task_mode)
    {
    }
    NecessaryObjectsPairs(const NecessaryObjectsPairs&) = default;
    NecessaryObjectsPairs& operator=(const NecessaryObjectsPairs&) = default;

    // The base form, a version byte, the task mode, the title keys: the by-image layout.
    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;

    // Ten trial generations without filling must each reach num pairs. Uses up draws of the
    // process-wide generator.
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
    // "score_group" of the "obj" children, given to every place showing the title.
    void load_score_groups(const ObjsDataManager& data, const fenwix::xml::XmlNodeReader& document,
                           const std::string& path, std::list<Place>& places) const override;

    SearchPairsTaskMode task_mode() const { return m_task_mode; }
    const std::vector<std::string>& title_keys() const { return m_title_keys; }
    void set_title_keys(std::vector<std::string> keys) { m_title_keys = std::move(keys); }

private:
    SearchPairsTaskMode m_task_mode;
    std::vector<std::string> m_title_keys;  // in XML order; titles mode only
};

// Some other placed object forms a pair with the object of placed[i].
bool has_partner(std::size_t i, const Places& placed, const TasksListPairs& tasks_list, const ObjsDataManager& data);

} // namespace velko::game::logic
