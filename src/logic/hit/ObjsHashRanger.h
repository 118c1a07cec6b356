#pragma once
// The game's spatial hash: the material objects filed by the rows of their bounding boxes, one hash
// per window and plane, so that a hit test looks at a few rows rather than every object. Refreshed
// once per update; only objects whose window, plane or box changed are filed again.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/StringUtils.h"
#include "logic/hit/HashRanger.h"
#include "logic/objects/Obj.h"
#include "logic/hit/Shape.h"

namespace velko::io {
class IStream;
class OStream;
} // namespace velko::io

namespace velko::game::logic {

class Game;
class MaterialObj;

// The side of the box around a screen point within which an object counts as a near hit, in level
// units ("game/@objs_box_search_size", 5 by default).
float objs_box_search_size();

class ObjsHashRanger {
public:
    static constexpr unsigned char version = 0;
    using Ranger = hashranger::HashRanger<float, std::weak_ptr<MaterialObj>>;
    using Hits = std::vector<std::weak_ptr<MaterialObj>>;

    ObjsHashRanger();

    // Every window's hashes gone, nothing filed.
    void clear();
    // The version byte only: the filing is rebuilt by the refresh after a restore.
    void write(io::OStream& out) const;
    // Reads the version byte and clears.
    void read(io::IStream& in);

    // Files anew the material objects of the list whose window, plane or box changed; objects
    // with a negative or missing window or plane, or an empty box, stay unfiled.
    void refresh(const Game& game, const ObjList& objs);

    // The objects under the screen point, best first: per plane the exact hit of the highest level
    // and the near hits at least as high; planes after the first with an exact hit are not asked.
    // Invisible objects and objects no longer attached to this game are never hit.
    Hits query(const Game& game, math::Vector2 screen_point, bool top_only) const;
    Hits objs_at(const Game& game, math::Vector2 screen_point) const { return query(game, screen_point, false); }
    // The exact hit of the highest level; empty when none.
    std::weak_ptr<MaterialObj> top_obj_at(const Game& game, math::Vector2 screen_point) const;

    // How many objects are filed now (for tests and benchmarks).
    std::size_t filed_count() const { return m_filed.size(); }

private:
    struct Filed {
        Ranger::Handle handle;
        std::int32_t window = 0;
        std::int32_t plane = 0;
        // Valid while the entry's item lives.
        MaterialObj* obj = nullptr;
    };
    class Collector;

    std::vector<std::vector<std::shared_ptr<Ranger>>> m_rangers;
    // Keyed by the address in the object list; never walked, so the order of addresses decides
    // nothing. Hashed: the refresh looks every object up once per frame.
    std::unordered_map<const Obj*, Filed> m_filed;
};

} // namespace velko::game::logic
