#pragma once
// One level as loaded from its two files: the description (path + ".xml": play parameters,
// windows, planes, dynamic objects, music, prize, default results) and the marking (path + ".dat":
// the places where hidden objects may stand, kept by the level editor). The game owns one and
// loads it when a level starts; the editor changes the places and saves the marking.
#include <cstdint>
#include <limits>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "logic/level/DynObjDesc.h"
#include "logic/level/ObjPlacement.h"
#include "logic/level/Place.h"
#include "logic/level/PlayParams.h"
#include "logic/level/Windows.h"

namespace velko::fenwix::xml {
class XmlNodeReader;
}

namespace velko::io {
class IStream;
class OStream;
} // namespace velko::io

namespace velko::game::logic {

class Game;
class ObjsDataManager;

// A width and a height in whole pixels.
struct IntSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const IntSize&) const = default;
};

// The size of the first window of the level description at the path (".xml" included); (0, 0),
// logged, when it cannot be read. Loads nothing else.
IntSize load_level_window(const std::string& path);

class LevelMarking {
public:
    using WindowRect = Rect2<std::int32_t>;  // x, y, width, height
    using PlaneSize = IntSize;

    // The marking file's version when written.
    static constexpr unsigned char version = 4;

    LevelMarking() = default;

    // Loads the level at the path (no extension): the description, then the marking when its file
    // exists, repaired; check also drops unknown object names, renumbers clashing levels and, when
    // configured, checks that the marking can be filled. Throws on a description that cannot be
    // read, a marking that cannot be read, a failed check and wrong play parameters.
    void load(Game& game, const std::string& fname, bool check);

    // Reads the description file at the path (".xml" included) into the play parameters (appended),
    // windows, planes, the description's dynamic objects, music, ambience, prize and default results.
    void load_level_xml(Game& game, const std::string& path);
    // The same, leaving the file read into a document (emplaced once the file has opened), which
    // every play parameters set reads its generator from and the score groups can be read from.
    void load_level_xml(Game& game, const std::string& path, std::optional<fenwix::xml::XmlNodeReader>& document);

    // Empties windows, planes, places, dynamic objects, music and ambience, and the next place id;
    // play parameters, prize and default results stay.
    void clear();

    // The marking file's body after the header, any version; repairs clashing place ids. Raises a
    // runtime error naming the value for a next place id that is negative or leaves no id to hand
    // out (place_id_end); loading adds the file.
    void read_marking(io::IStream& in);
    // The body in the newest version.
    void write_marking(io::OStream& out) const;
    // Writes m_fname + ".dat" with its header through a temporary file renamed over the old one,
    // so a failed write keeps the old marking. The file is the one a read finds, in the program
    // folder too (a new one beside the level's description there), never a copy in the user's
    // overlay. Throws on failure.
    void save_marking() const;

    void set_places(const std::list<Place>& places) { m_places = places; }

    // The last step of load: the generators set the places' score groups from the description,
    // the first one from the unnumbered play parameters element, each from its numbered one.
    void assign_score_groups(const ObjsDataManager& data);
    // The same from the description already read into a document.
    void assign_score_groups(const ObjsDataManager& data, const fenwix::xml::XmlNodeReader& document);

    // True when every play parameters' generator can fill the places (all are asked).
    bool check_marking(const Game& game) const;
    // The auto-marking of a new game by the game's play parameters in force; the tasks list gets
    // their necessary action.
    GeneratedObjs generate_objs(const Game& game) const;

    // The first description in force with that id; null when none.
    const DynObjDesc* find_dyn_obj(const std::string& id) const;
    DynObjDesc* find_dyn_obj(const std::string& id);

    // Place ids run from 0 up to below this; -1 means no id.
    static constexpr std::int32_t place_id_end = std::numeric_limits<std::int32_t>::max();

    // The next free place id, then raised by one; raises a runtime error when none is left.
    std::int32_t new_place_id();

    // The play parameters for a new game: the first of the preferred mode ("debug/@play_mode_prefer",
    // read from the configuration at each call) when set and present, otherwise one drawn from the
    // process-wide generator. Throws when there are none, and on a preference that names no mode.
    const PlayParams& play_params_rand() const;

    const std::string& fname() const { return m_fname; }
    const std::vector<PlayParams>& play_params() const { return m_play_params; }
    std::vector<PlayParams>& play_params() { return m_play_params; }
    const std::vector<WindowRect>& windows() const { return m_windows; }
    const std::vector<PlaneSize>& planes() const { return m_planes; }
    const std::list<Place>& places() const { return m_places; }
    std::list<Place>& places() { return m_places; }
    // The descriptions in force, and those the description file yields.
    const DynObjDescs& dyn_objs() const { return m_dyn_objs; }
    DynObjDescs& dyn_objs() { return m_dyn_objs; }
    const DynObjDescs& dyn_objs_xml() const { return m_dyn_objs_xml; }
    const std::string& music() const { return m_music; }
    const std::string& ambience() const { return m_ambience; }
    std::int32_t prize() const { return m_prize; }
    std::int32_t result_default() const { return m_result_default; }
    std::int32_t result_default_delta() const { return m_result_default_delta; }
    std::int32_t next_place_id() const { return m_next_place_id; }

private:
    // Place ids handed out stay below place_id_end: a marking that would pass it is refused.
    void correct_place_ids_();
    void pass_place_id_();
    void check_next_place_id_() const;
    void correct_levels_();
    void forget_unknown_obj_names_(const Game& game);

    std::string m_fname;
    std::vector<PlayParams> m_play_params;
    std::vector<WindowRect> m_windows;
    std::vector<PlaneSize> m_planes;
    std::list<Place> m_places;
    DynObjDescs m_dyn_objs;
    DynObjDescs m_dyn_objs_xml;
    std::string m_music;
    std::string m_ambience;
    std::int32_t m_prize = 0;
    std::int32_t m_result_default = 0;
    std::int32_t m_result_default_delta = 0;
    std::int32_t m_next_place_id = 0;
};

} // namespace velko::game::logic
