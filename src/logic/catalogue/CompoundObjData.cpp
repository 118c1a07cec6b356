/*
 * Reads a compound object's main presentation and its ordered states from the level description.
 * Each state is an item object name with a presentation, and the key and presentation queries are
 * answered from them.
 */
#include "logic/catalogue/CompoundObjData.h"

#include "base/XmlTree.h"
#include "logic/catalogue/KeysSet.h"
#include "logic/catalogue/ObjsDataManager.h"

namespace velko::game::logic {

bool CompoundObjData::contain_keys(const ObjsDataManager& data, const KeysSet& keys) const
{
    const auto carries = [&](const std::string& name) {
        const PresentationDataPtr shown = data.presentation(name);
        return shown && shown->keys.includes(keys);
    };
    if (carries(presentation))
        return true;
    for (const State& state : states) {
        if (carries(state.presentation))
            return true;
    }
    return false;
}

const std::string& CompoundObjData::presentation_name() const
{
    // With no states this is the empty name, even when the main presentation is set.
    return states.empty() ? no_name() : states.back().presentation;
}

std::vector<std::string> CompoundObjData::presentation_names() const
{
    std::vector<std::string> names;
    // One slot for the main presentation plus one for each state.
    names.reserve(states.size() + 1);
    names.push_back(presentation);
    for (const State& state : states)
        names.push_back(state.presentation);
    return names;
}

void CompoundObjData::load(const XmlTree& tree, const std::string& path)
{
    ObjData::load(tree, path);
    presentation = tree.value_string((path + "/CompoundObj/presentation/@file_name").c_str());
    states.clear();
    for (int i = 0;; ++i) {
        const std::string s = path + "/CompoundObj/state" + std::to_string(i);
        const std::string item_key = s + "/@item_obj_name";
        const std::string presentation_key = s + "/presentation/@file_name";
        // A state needs both attributes: one lacking either ends the list there, and later states
        // are never read.
        if (!tree.exists(item_key) || !tree.exists(presentation_key))
            break;
        states.push_back({tree.value_string(item_key.c_str()), tree.value_string(presentation_key.c_str())});
    }
}

} // namespace velko::game::logic
