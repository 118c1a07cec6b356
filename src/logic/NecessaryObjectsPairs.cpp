/*
 * Defines the stream, XML, score-group, marking-check, generation and existence-check members of
 * NecessaryObjectsPairs, plus the free has_partner. Each of them throws std::logic_error on every
 * call and reads or changes no state. Loading a pairs task from a stream or XML through these
 * members therefore ends in that exception rather than filled fields.
 */
#include "logic/NecessaryObjectsPairs.h"

#include <stdexcept>

namespace velko::game::logic {

// UNBUILT: placeholder until the generator is written.
void NecessaryObjectsPairs::write(io::OStream&) const { throw std::logic_error("unbuilt"); }
void NecessaryObjectsPairs::read(io::IStream&) { throw std::logic_error("unbuilt"); }
bool NecessaryObjectsPairs::check_marking(const Game&, const Places&) const { throw std::logic_error("unbuilt"); }
GeneratedObjs NecessaryObjectsPairs::generate_objs(const Game&, Places, float, float) const { throw std::logic_error("unbuilt"); }
bool NecessaryObjectsPairs::check_objs_exist(const ObjsDataManager&) const { throw std::logic_error("unbuilt"); }
void NecessaryObjectsPairs::save_xml(fenwix::xml::XmlNodeReader&, const std::string&) const { throw std::logic_error("unbuilt"); }
void NecessaryObjectsPairs::save_score_groups(const ObjsDataManager&, fenwix::xml::XmlNodeReader&, const std::string&, const std::list<Place>&) const { throw std::logic_error("unbuilt"); }
void NecessaryObjectsPairs::load_xml(const fenwix::xml::XmlNodeReader&, const std::string&) { throw std::logic_error("unbuilt"); }
void NecessaryObjectsPairs::load_score_groups(const ObjsDataManager&, const fenwix::xml::XmlNodeReader&, const std::string&, std::list<Place>&) const { throw std::logic_error("unbuilt"); }
// has_partner throws before looking at the place index, places, tasks list or data it is given.
bool has_partner(std::size_t, const Places&, const TasksListPairs&, const ObjsDataManager&) { throw std::logic_error("unbuilt"); }

} // namespace velko::game::logic
