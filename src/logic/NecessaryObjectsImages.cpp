#include "logic/NecessaryObjectsImages.h"

#include <stdexcept>

namespace velko::game::logic {

// UNBUILT: placeholder until the generator is written.
void NecessaryObjectsImages::write(io::OStream&) const { throw std::logic_error("unbuilt"); }
void NecessaryObjectsImages::read(io::IStream&) { throw std::logic_error("unbuilt"); }
bool NecessaryObjectsImages::check_marking(const Game&, const Places&) const { throw std::logic_error("unbuilt"); }
GeneratedObjs NecessaryObjectsImages::generate_objs(const Game&, Places, float, float) const { throw std::logic_error("unbuilt"); }
bool NecessaryObjectsImages::check_objs_exist(const ObjsDataManager&) const { throw std::logic_error("unbuilt"); }
void NecessaryObjectsImages::save_xml(fenwix::xml::XmlNodeReader&, const std::string&) const { throw std::logic_error("unbuilt"); }
void NecessaryObjectsImages::save_score_groups(const ObjsDataManager&, fenwix::xml::XmlNodeReader&, const std::string&, const std::list<Place>&) const { throw std::logic_error("unbuilt"); }
void NecessaryObjectsImages::load_xml(const fenwix::xml::XmlNodeReader&, const std::string&) { throw std::logic_error("unbuilt"); }
void NecessaryObjectsImages::load_score_groups(const ObjsDataManager&, const fenwix::xml::XmlNodeReader&, const std::string&, std::list<Place>&) const { throw std::logic_error("unbuilt"); }
void set_score_group_by_presentation(const ObjsDataManager&, std::list<Place>&, const std::string&, std::int32_t) { throw std::logic_error("unbuilt"); }

} // namespace velko::game::logic
