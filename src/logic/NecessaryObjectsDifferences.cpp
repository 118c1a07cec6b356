/*
 * Defines the stream, marking-check, generation, existence-check and XML-saving members of
 * NecessaryObjectsDifferences, plus the free helpers place_difference and fill_random_free_place.
 * Each of them throws std::logic_error on every call, whatever its arguments, and none reads or
 * changes any state. A caller that reaches any of them, including a plain stream read or write,
 * gets that exception and no result.
 */
#include "logic/NecessaryObjectsDifferences.h"

#include <stdexcept>

namespace velko::game::logic {

// UNBUILT: placeholder until the generator is written.
void NecessaryObjectsDifferences::write(io::OStream&) const { throw std::logic_error("unbuilt"); }
void NecessaryObjectsDifferences::read(io::IStream&) { throw std::logic_error("unbuilt"); }
bool NecessaryObjectsDifferences::check_marking(const Game&, const Places&) const { throw std::logic_error("unbuilt"); }
GeneratedObjs NecessaryObjectsDifferences::generate_objs(const Game&, Places, float, float) const { throw std::logic_error("unbuilt"); }
bool NecessaryObjectsDifferences::check_objs_exist(const ObjsDataManager&) const { throw std::logic_error("unbuilt"); }
void NecessaryObjectsDifferences::save_xml(fenwix::xml::XmlNodeReader&, const std::string&) const { throw std::logic_error("unbuilt"); }
void NecessaryObjectsDifferences::save_score_groups(const ObjsDataManager&, fenwix::xml::XmlNodeReader&, const std::string&, const std::list<Place>&) const { throw std::logic_error("unbuilt"); }
// Like the members above, this free helper never touches the placements or places it is given
// before throwing.
void place_difference(std::vector<ObjPlacement>&, const Place&, bool) { throw std::logic_error("unbuilt"); }
bool fill_random_free_place(const ObjsDataManager&, ObjDataMap&, Places&, std::vector<std::size_t>&) { throw std::logic_error("unbuilt"); }

} // namespace velko::game::logic
