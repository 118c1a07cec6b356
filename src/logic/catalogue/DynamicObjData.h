#pragma once
// An object of a level that passes through states, each shown by its own presentation. The reader
// appends the presentation names as it reads them from the level description.
#include <string>
#include <vector>

#include "logic/catalogue/ObjData.h"

namespace velko::game::logic {

struct DynamicObjData : ObjData {
    DynamicObjData() : ObjData(kind_dynamic) {}

    // Never: a dynamic object takes no part in searches by keys. Traces the call.
    bool contain_keys(const ObjsDataManager& data, const KeysSet& keys) const override;
    // The last presentation appended.
    const std::string& presentation_name() const override;
    std::vector<std::string> presentation_names() const override { return presentations; }
    void load(const XmlTree& tree, const std::string& path) override;

    void add_presentation(const std::string& presentation) { presentations.push_back(presentation); }

    std::vector<std::string> presentations;
    std::string change_state_sound;
    bool states_cyclic = true;
};

} // namespace velko::game::logic
