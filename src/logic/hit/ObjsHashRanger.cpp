#include "logic/hit/ObjsHashRanger.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "base/ConfigStore.h"
#include "base/Stream.h"
#include "logic/game/Game.h"
#include "logic/objects/MaterialObj.h"
#include "logic/catalogue/PresentationData.h"

namespace velko::game::logic {

namespace {

fenwix::ConfigValueReadOnly<float> s_objs_box_search_size("game/@objs_box_search_size", 5.0f);

// One row per level unit.
constexpr float cell_size = 1.0f;

// The open interiors intersect.
bool overlaps(const BoxF& a, const BoxF& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

BoxF box_around(math::Vector2 point, float side)
{
    const float left = point.x - side / 2.0f;
    const float top = point.y - side / 2.0f;
    return BoxF{left, top, left + side, top + side};
}

} // namespace

float objs_box_search_size()
{
    return s_objs_box_search_size.value();
}

// The hits of one plane: the exact hit of the highest level and the near hits, in the order offered.
// The objects are held for the query's duration.
class ObjsHashRanger::Collector {
public:
    Collector(const Game& game, math::Vector2 point, float side, bool top_only)
        : m_game(game), m_data(game.objs_data_manager()), m_point(point), m_box(box_around(point, side)),
          m_top_only(top_only)
    {
    }

    void operator()(const std::weak_ptr<MaterialObj>& item, const BoxF&)
    {
        std::shared_ptr<MaterialObj> obj = item.lock();
        // An object that left the game stays filed until its entry is reused; while someone else
        // still holds it (the screen, an action record) it must not be hit, nor taken again; nor
        // must one taken earlier in this frame, before the update removes it.
        if (!obj || obj->game() != &m_game || m_game.removal_pending(obj.get()) || !obj->position().visible())
            return;
        const std::shared_ptr<Shape>& shape = obj->shape();
        if (!shape)
            return;  // its shape was dropped since it was filed: nothing to hit
        if (shape->contains(m_point)) {
            if (!m_top || m_top->position().level() < obj->position().level())
                m_top = std::move(obj);
            return;
        }
        // A top-only answer never lists near hits: they need not be found.
        if (!m_top_only && is_near_(*obj, *shape))
            m_near.push_back(std::move(obj));
    }

    bool has_top() const { return m_top != nullptr; }

    // Highest level first; within a level the later placed first, so near hits of the exact hit's
    // level come before it.
    void append_result(Hits& result)
    {
        if (m_top_only) {
            if (m_top)
                result.push_back(m_top);
            return;
        }
        if (m_top && !m_near.empty()) {
            const std::int32_t top_level = m_top->position().level();
            for (std::size_t index = 0; index < m_near.size();) {
                if (m_near[index]->position().level() < top_level) {
                    m_near[index] = std::move(m_near.back());
                    m_near.pop_back();
                } else {
                    ++index;
                }
            }
        }
        // Placed in this order into a multiset by level (each after its equals) and listed from the
        // highest level down, last placed first: the reversed placement, stably sorted by level.
        std::vector<const std::shared_ptr<MaterialObj>*> placed;
        placed.reserve(m_near.size() + 1);
        for (auto obj = m_near.rbegin(); obj != m_near.rend(); ++obj)
            placed.push_back(&*obj);
        if (m_top)
            placed.push_back(&m_top);
        std::stable_sort(placed.begin(), placed.end(), [](const auto* a, const auto* b) {
            return (*a)->position().level() > (*b)->position().level();
        });
        for (const std::shared_ptr<MaterialObj>* obj : placed)
            result.push_back(*obj);
    }

private:
    // A corner of the search box on the shape, or a take-by-box presentation whose visible box
    // overlaps the search box.
    bool is_near_(const MaterialObj& obj, const Shape& shape) const
    {
        const math::Vector2 corners[] = {
            {m_box.left, m_box.top}, {m_box.right, m_box.bottom}, {m_box.left, m_box.bottom}, {m_box.right, m_box.top}};
        for (const math::Vector2& corner : corners) {
            if (shape.contains(corner))
                return true;
        }
        const PresentationDataPtr presentation = m_data.presentation(obj.presentation_name());
        return presentation && presentation->take_by_box && overlaps(shape.visible_box(), m_box);
    }

    const Game& m_game;
    const ObjsDataManager& m_data;
    math::Vector2 m_point;
    BoxF m_box;
    bool m_top_only;
    std::shared_ptr<MaterialObj> m_top;
    std::vector<std::shared_ptr<MaterialObj>> m_near;
};

ObjsHashRanger::ObjsHashRanger()
{
    m_rangers.reserve(3);
}

void ObjsHashRanger::clear()
{
    m_rangers.clear();
    m_filed.clear();
}

void ObjsHashRanger::write(io::OStream& out) const
{
    out.write(version);
}

void ObjsHashRanger::read(io::IStream& in)
{
    unsigned char stored_version = 0;
    in.read(stored_version);
    clear();
}

void ObjsHashRanger::refresh(const Game& game, const ObjList& objs)
{
    const auto unfile = [this](decltype(m_filed)::iterator at) {
        const Filed& filed = at->second;
        m_rangers[static_cast<std::size_t>(filed.window)][static_cast<std::size_t>(filed.plane)]->erase(filed.handle);
        m_filed.erase(at);
    };
    for (const ObjPtr& entry : objs) {
        const auto found = m_filed.find(entry.get());
        // A living filed entry names the object at this address: no cast needed for it.
        const bool alive = found != m_filed.end() && !found->second.handle->second.item.expired();
        MaterialObj* const obj = alive ? found->second.obj : dynamic_cast<MaterialObj*>(entry.get());
        if (obj == nullptr) {
            // A dead object's entry at the address of one without a body.
            if (found != m_filed.end())
                unfile(found);
            continue;
        }

        // Read once: the box asks the screen's shape.
        const std::int32_t window = obj->position().window();
        const std::int32_t plane = obj->position().plane();
        const BoxF box = obj->bounding_rect();
        if (found != m_filed.end()) {
            const Filed& filed = found->second;
            if (alive && filed.window == window && filed.plane == plane && filed.handle->second.box == box)
                continue;
            unfile(found);
        }

        // The indexes are checked against the game too, so a damaged position can never make the
        // hash grow beyond the level.
        if (window < 0 || plane < 0 || !(box.width() > 0.0f) || !(box.height() > 0.0f) ||
            static_cast<std::size_t>(window) >= game.windows().size() ||
            static_cast<std::size_t>(plane) >= game.planes().size())
            continue;
        const auto w = static_cast<std::size_t>(window);
        const auto k = static_cast<std::size_t>(plane);
        if (w >= m_rangers.size())
            m_rangers.resize(w + 1);
        std::vector<std::shared_ptr<Ranger>>& planes = m_rangers[w];
        while (planes.size() <= k)
            planes.push_back(std::make_shared<Ranger>(cell_size));
        // Shares the list's ownership without another cast.
        const std::weak_ptr<MaterialObj> item = std::shared_ptr<MaterialObj>(entry, obj);
        m_filed.emplace(entry.get(), Filed{planes[k]->insert(box, item), window, plane, obj});
    }
    // The queries of this frame read the flat copies.
    for (const auto& planes : m_rangers) {
        for (const std::shared_ptr<Ranger>& ranger : planes)
            ranger->compact();
    }
}

ObjsHashRanger::Hits ObjsHashRanger::query(const Game& game, math::Vector2 screen_point, bool top_only) const
{
    Hits result;
    const std::int32_t window = game.windows().find(screen_point);
    if (window < 0 || static_cast<std::size_t>(window) >= m_rangers.size())
        return result;
    const auto& rangers = m_rangers[static_cast<std::size_t>(window)];
    const math::Vector2 in_window = game.windows().at(static_cast<std::size_t>(window)).to_local(screen_point);
    const float side = objs_box_search_size();

    for (std::size_t index = 0; index < rangers.size(); ++index) {
        const Planes::PlanePtr plane = game.planes().at(index);
        if (!plane)
            continue;  // the level has no such plane: nothing on it can be hit
        const math::Vector2 point = plane->to_local(in_window);
        const BoxF box = top_only ? BoxF{point.x, point.y, point.x, point.y} : box_around(point, side);
        Collector collector(game, screen_point, side, top_only);
        rangers[index]->visit(box, collector);
        collector.append_result(result);
        if (collector.has_top())
            break;
    }
    return result;
}

std::weak_ptr<MaterialObj> ObjsHashRanger::top_obj_at(const Game& game, math::Vector2 screen_point) const
{
    const Hits hits = query(game, screen_point, true);
    return hits.empty() ? std::weak_ptr<MaterialObj>() : hits.front();
}

} // namespace velko::game::logic
