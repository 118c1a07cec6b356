/*
 * Handles a material object's saving and loading, switching its light on click, following the
 * state of the dynamic object that owns it, the hover cursor, and the hit box in plane
 * coordinates. The light source is looked up again on every click and update from whatever
 * presentation_name returns at that moment, so the light rules follow the presentation shown now.
 * read leaves the shape empty and on_attached fetches it from the game; until then bounding_rect
 * returns all zeros.
 */
#include "logic/objects/MaterialObj.h"

#include <cstddef>
#include <utility>

#include "base/SharedRefs.h"
#include "base/Stream.h"
#include "logic/objects/DynamicObj.h"
#include "logic/game/Game.h"
#include "logic/game/GameAction.h"
#include "logic/catalogue/ObjData.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/game/RecordStreams.h"

namespace velko::game::logic {

namespace {

// The cursor kinds a material object asks for over its light source.
constexpr std::int32_t cursor_match = 2;
constexpr std::int32_t cursor_turn_on = 7;
constexpr std::int32_t cursor_turn_off = 8;

// The light source of the presentation shown now; null when the presentation is not filed or has none.
std::shared_ptr<PresentationData::LightSource> light_source_of(const Game& game, const std::string& presentation)
{
    const PresentationDataPtr data = game.objs_data_manager().presentation(presentation);
    // A presentation that is not filed gives null here rather than an error, and so does a filed
    // one without a light source.
    return data ? data->light_source : nullptr;
}

} // namespace

void MaterialObj::write(io::OStream& out) const
{
    Obj::write(out);
    out << version;
    out << m_name;
    out << m_title;
    out << m_offset.x;
    out << m_offset.y;
    m_position.write(out);
    out << m_light_on;
    // The weak owner handle is locked and written as a shared reference; read puts it back into
    // the weak handle.
    io::write_shared_ptr(out, m_owner.lock());
    detail::write_records(out, m_owner_positions);
    m_placement.write(out);
}

void MaterialObj::read(io::IStream& in)
{
    Obj::read(in);
    unsigned char stored_version = 0;
    in >> stored_version;
    in >> m_name;
    in >> m_title;
    in >> m_offset.x;
    in >> m_offset.y;
    m_position.read(in);
    in >> m_light_on;
    io::read_weak_ptr(in, m_owner);
    detail::read_records(in, m_owner_positions, Position::min_stream_bytes);
    m_placement.read(in);
    // Not stored: attaching the restored object asks the screen again.
    m_shape.reset();
}

bool MaterialObj::on_click()
{
    if (m_game == nullptr)
        return false;
    const auto light = light_source_of(*m_game, presentation_name());
    if (!light)
        return false;

    // The click counts only when the light really changes. A light that cannot be turned off, or a
    // key that cannot be used, leaves it as it was and returns false.
    const bool was_on = m_light_on;
    if (m_light_on) {
        if (light->turn_off_available)
            m_light_on = false;
    } else if (light->turn_on_obj_key.empty() || m_game->keys_holder().use_key_for(light->turn_on_obj_key)) {
        m_light_on = true;
    }
    if (m_light_on == was_on)
        return false;

    // The action carries the game's own shared handle to this object, cast to the material type.
    const auto self = std::dynamic_pointer_cast<MaterialObj>(m_game->obj_shared_ptr(this));
    m_game->send_action(GameAction(action_light_source_change, std::make_shared<GameActionLightSourceChange>(self)));
    return true;
}

void MaterialObj::update(float)
{
    // Following the owner comes before the accessibility check, so an object that cannot be
    // reached still moves with its owner. Example: with three owner positions, owner index 2 takes
    // the third position, and index 3 keeps the current one.
    if (const auto owner = m_owner.lock()) {
        // A damaged save may hold fewer positions than states: keep the last position then.
        const std::int32_t index = owner->status().index;
        if (index >= 0 && static_cast<std::size_t>(index) < m_owner_positions.size())
            m_position = m_owner_positions[static_cast<std::size_t>(index)];
    }

    if (m_game == nullptr || !m_game->is_obj_accessible(*this))
        return;
    const auto light = light_source_of(*m_game, presentation_name());
    if (!light || !is_top_under_cursor_())
        return;
    // On and switchable gives the turn-off cursor. Off with no key gives turn-on. Off with a held
    // key gives the match cursor. In every other case the cursor is left as it is. holds_key_for
    // only asks; the switch happens in on_click.
    if (m_light_on) {
        if (light->turn_off_available)
            m_game->set_cursor_kind(cursor_turn_off);
    } else if (light->turn_on_obj_key.empty()) {
        m_game->set_cursor_kind(cursor_turn_on);
    } else if (m_game->keys_holder().holds_key_for(light->turn_on_obj_key)) {
        m_game->set_cursor_kind(cursor_match);
    }
}

void MaterialObj::on_attached()
{
    // Relies on the game being set before attaching, because m_game is not checked here.
    m_shape = m_game->obj_shape(this);
}

std::shared_ptr<const ObjData> MaterialObj::obj_data() const
{
    if (m_game == nullptr)
        return {};
    return m_game->objs_data_manager().data(m_name);
}

BoxF MaterialObj::bounding_rect() const
{
    if (!m_shape || m_game == nullptr)
        return {};
    // An index the level lacks (an older marking, a damaged save) must not be looked through.
    const std::int32_t window_index = m_position.window();
    const std::int32_t plane_index = m_position.plane();
    if (window_index < 0 || static_cast<std::size_t>(window_index) >= m_game->windows().size() || plane_index < 0)
        return {};
    const Planes::PlanePtr plane = m_game->planes().at(static_cast<std::size_t>(plane_index));
    if (!plane)
        return {};

    const BoxF bounds = m_shape->bounds();
    const Window& window = m_game->windows().at(static_cast<std::size_t>(window_index));
    // Only the top-left corner passes through the window and the plane. Example: bounds (10,20) to
    // (40,60) give the mapped corner plus width 30 and height 40.
    const math::Vector2 corner = plane->to_local(window.to_local({bounds.left, bounds.top}));
    return BoxF{corner.x, corner.y, corner.x + bounds.width(), corner.y + bounds.height()};
}

void MaterialObj::set_owner(std::weak_ptr<DynamicObj> owner, std::vector<Position> owner_positions)
{
    m_owner = std::move(owner);
    m_owner_positions = std::move(owner_positions);
}

bool MaterialObj::is_top_under_cursor_() const
{
    if (m_game == nullptr)
        return false;
    const ObjsHashRanger::Hits hits = m_game->hash_ranger().objs_at(*m_game, m_game->cursor_pos());
    // Expired hits are skipped, and the first living hit decides. If it is another object, this
    // one is not on top, even when it is hit lower down.
    for (const auto& hit : hits) {
        if (const auto obj = hit.lock())
            return obj.get() == this;
    }
    return false;
}

} // namespace velko::game::logic
