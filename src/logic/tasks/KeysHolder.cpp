/*
 * Reads and changes the player's key list, which lives in the campaign progress data under level
 * model 0 and is reached through the game; every query answers false or empty while the game has
 * no campaign data. The "key for" queries map a key name to the first held entry whose object
 * record carries that key, and use_key_for removes that holder. The light-source table is one
 * function-local static: get fills it lazily from the objects data, and forget resets it.
 */
#include "logic/tasks/KeysHolder.h"

#include "base/Stream.h"
#include "logic/game/CampaignProgressData.h"
#include "logic/catalogue/CompoundObjData.h"
#include "logic/game/Game.h"
#include "logic/catalogue/KeysSet.h"
#include "logic/catalogue/ObjData.h"
#include "logic/catalogue/ObjsDataManager.h"

namespace velko::game::logic {

namespace {

// The level model's first argument to the campaign data's key operations.
constexpr std::int32_t level_model = 0;

} // namespace

void KeysHolder::add_key(const std::string& name)
{
    if (CampaignProgressData* data = m_game->campaign_data())
        data->add_key(level_model, name);
}

bool KeysHolder::remove_key(const std::string& name)
{
    CampaignProgressData* data = m_game->campaign_data();
    // remove_key is called only when data exists, so the result is the data's own answer.
    return data != nullptr && data->remove_key(level_model, name);
}

bool KeysHolder::has_key(const std::string& name) const
{
    const CampaignProgressData* data = m_game->campaign_data();
    if (data == nullptr)
        return false;
    // Exact string comparison; the scan stops at the first match, so duplicate entries change
    // nothing.
    for (const KeyEntry& entry : data->keys(level_model)) {
        if (entry.name == name)
            return true;
    }
    return false;
}

std::string KeysHolder::find_holder_(const std::string& key_name) const
{
    const CampaignProgressData* data = m_game->campaign_data();
    if (data == nullptr)
        return {};
    const ObjsDataManager& objs = m_game->objs_data_manager();
    // The one-key set is built once, and each held record is tested against it.
    const KeysSet wanted{key_name};
    for (const KeyEntry& entry : data->keys(level_model)) {
        // Held names need not be objects (every new player holds a starting key that is none).
        const ObjDataPtr record = objs.data(entry.name);
        // The order of the key list decides: if held "a" and "b" both carry the key and "a" comes
        // first, "a" is returned.
        if (record && record->contain_keys(objs, wanted))
            return entry.name;
    }
    return {};
}

bool KeysHolder::use_key_for(const std::string& key_name)
{
    const std::string holder = find_holder_(key_name);
    // An empty holder means no held entry carries the key, and then remove_key is not called.
    return !holder.empty() && remove_key(holder);
}

bool KeysHolder::holds_key_for(const std::string& key_name) const
{
    return !find_holder_(key_name).empty();
}

void KeysHolder::write(io::OStream& out) const
{
    out << version;
}

void KeysHolder::read(io::IStream& in)
{
    // The byte is consumed to match write, which stores nothing else; its value is not used.
    unsigned char stored_version = 0;
    in >> stored_version;
}

// ---- LightObjsTable ----------------------------------------------------------------------------

namespace {

LightObjsTable& global_light_objs_table()
{
    // Built on the first call and kept for the process; get and forget share this one instance.
    static LightObjsTable table;
    return table;
}

} // namespace

bool LightObjsTable::complete() const
{
    // lighter_name stays empty when no object carries the turn-on key, so such data keeps the
    // table incomplete.
    return !item.empty() && !compound_name.empty() && !lighter_name.empty() && !main_presentation.empty() &&
           !lit_presentation.empty();
}

LightObjsTable LightObjsTable::build(const ObjsDataManager& data)
{
    LightObjsTable table;
    std::string turn_on_key;
    // In name order, so a later light-source compound replaces an earlier one.
    for (const ObjDataPtr& record : data.objs_of_kind(ObjData::kind_compound)) {
        const auto* compound = dynamic_cast<const CompoundObjData*>(record.get());
        // Only records that cast to CompoundObjData and have exactly one state qualify.
        if (compound == nullptr || compound->states.size() != 1)
            continue;
        const CompoundObjData::State& state = compound->states.front();
        const PresentationDataPtr lit = data.presentation(state.presentation);
        // Skipped when the presentation is missing, has no light source, or has an empty turn-on
        // key.
        if (!lit || !lit->light_source || lit->light_source->turn_on_obj_key.empty())
            continue;
        table.item = state.item_obj_name;
        table.compound_name = compound->name;
        turn_on_key = lit->light_source->turn_on_obj_key;
        table.main_presentation = compound->presentation;
        table.lit_presentation = state.presentation;
    }
    // Done once after the loop, with the turn-on key of the last qualifying compound.
    if (!turn_on_key.empty()) {
        const auto lighters = data.objs_with_keys(KeysSet{turn_on_key}, false, false);
        if (!lighters.empty())
            table.lighter_name = lighters.front()->name;
    }
    return table;
}

const LightObjsTable& LightObjsTable::get(const ObjsDataManager& data)
{
    LightObjsTable& table = global_light_objs_table();
    // Any empty field triggers a full rebuild, so an incomplete table is recomputed on every get.
    if (!table.complete())
        table = build(data);
    return table;
}

void LightObjsTable::forget()
{
    // Assigning a default table empties every field, so complete() is false and the next get
    // rebuilds.
    global_light_objs_table() = LightObjsTable();
}

} // namespace velko::game::logic
