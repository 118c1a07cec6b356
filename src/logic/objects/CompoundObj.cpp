/*
 * Lets the player build an object up by adding items in a fixed order: only the front part of the
 * list can go in next. A click that finds the front part's item among the player's keys uses it
 * up, shows that part's presentation and drops the part. Update asks for a cursor while the player
 * holds that item over the object.
 */
#include "logic/objects/CompoundObj.h"

#include <memory>

#include "base/Factory.h"
#include "base/Stream.h"
#include "logic/game/Game.h"
#include "logic/game/GameAction.h"
#include "logic/tasks/KeysHolder.h"
#include "logic/objects/ObjCreation.h"

namespace velko::game::logic {

namespace {

velko::Factory<CompoundObj> s_factory("class velko::game::logic::CompoundObj");

constexpr std::int32_t cursor_candle = 1;
constexpr std::int32_t cursor_attach = 6;

} // namespace

void CompoundObj::write(io::OStream& out) const
{
    MaterialObj::write(out);
    out << version;
    if (out.write_count(m_parts.size())) {
        for (const Part& part : m_parts) {
            if (!out.usable())
                break;
            out.write_string(part.item_obj_name);
            out.write_string(part.presentation);
        }
    }
    out.write_string(m_presentation);
}

void CompoundObj::read(io::IStream& in)
{
    MaterialObj::read(in);
    unsigned char stored_version = 0;
    in >> stored_version;
    m_parts.clear();
    std::uint32_t count = 0;
    if (in.read_count(count, true)) {
        for (std::uint32_t i = 0; i < count; ++i) {
            Part part;
            in.read_string(part.item_obj_name);
            in.read_string(part.presentation);
            if (!in.usable())
                break;
            m_parts.push_back(std::move(part));
        }
    }
    // The presentation is read even when the parts loop stopped early.
    in.read_string(m_presentation);
}

bool CompoundObj::on_click()
{
    // The light source of the presentation shown before the click comes first: one click can
    // switch a light and add a part.
    const bool result = MaterialObj::on_click();
    if (m_parts.empty() || m_game == nullptr)
        return result;
    // When the player lacks the item, remove_key fails and nothing changes.
    if (!m_game->keys_holder().remove_key(m_parts.front().item_obj_name))
        return result;
    // Taken before pop_front, which destroys the front part.
    m_presentation = m_parts.front().presentation;
    m_parts.pop_front();
    m_game->send_action(
        GameAction(action_compound_obj_changed, std::make_shared<GameActionCompoundObjChanged>(this)));
    return true;
}

void CompoundObj::update(float dt)
{
    MaterialObj::update(dt);
    if (m_parts.empty() || m_game == nullptr || !m_game->is_obj_accessible(*this))
        return;
    const std::string& item = m_parts.front().item_obj_name;
    if (!m_game->keys_holder().has_key(item) || !is_top_under_cursor_())
        return;
    const LightObjsTable& light = LightObjsTable::get(m_game->objs_data_manager());
    // An empty light item never matches, so every item then gets the attach cursor.
    m_game->set_cursor_kind(!light.item.empty() && item == light.item ? cursor_candle : cursor_attach);
}

std::vector<Position> CompoundObj::positions() const
{
    return placed_positions(*this);
}

void CompoundObj::set_parts(const CompoundObjData& data)
{
    // Parts keep the data's order; the main presentation shows until the first part goes in.
    m_parts.assign(data.states.begin(), data.states.end());
    m_presentation = data.presentation;
}

} // namespace velko::game::logic
