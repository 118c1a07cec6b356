/*
 * Reads a dynamic object's state-change sound and cycling flag. Its presentations come only
 * through add_presentation, so load leaves them as they are.
 */
#include "logic/catalogue/DynamicObjData.h"

#include <ostream>

#include "base/Log.h"
#include "base/XmlTree.h"
#include "logic/catalogue/KeysSet.h"

namespace velko::game::logic {

bool DynamicObjData::contain_keys(const ObjsDataManager&, const KeysSet& keys) const
{
    const Logger& log = info_log();
    log << "DynamicObjData::contain_keys" << std::endl;
    log << name << std::endl;
    log << group << std::endl;
    // The flags as the digits 0 and 1: a log stays text.
    log << (item ? '1' : '0') << std::endl;
    log << (randomable ? '1' : '0') << std::endl;
    keys.dump();
    return false;
}

const std::string& DynamicObjData::presentation_name() const
{
    // This is the empty name until a presentation is appended.
    return presentations.empty() ? no_name() : presentations.back();
}

void DynamicObjData::load(const XmlTree& tree, const std::string& path)
{
    ObjData::load(tree, path);
    change_state_sound = tree.value_string((path + "/@change_state_sound").c_str());
    // When the attribute is absent, states_cyclic is true, as the field's default is.
    states_cyclic = tree.value_bool((path + "/@states_cyclic").c_str(), true);
}

} // namespace velko::game::logic
