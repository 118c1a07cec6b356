#pragma once
// An object completed step by step: a main presentation, then states each reached through an item
// object and shown by its own presentation.
#include <string>
#include <vector>

#include "logic/catalogue/ObjData.h"

namespace velko::game::logic {

struct CompoundObjData : ObjData {
    struct State {
        std::string item_obj_name;
        std::string presentation;
        bool operator==(const State&) const = default;
    };

    CompoundObjData() : ObjData(kind_compound) {}

    // The main presentation, else the first state presentation, that carries the keys.
    bool contain_keys(const ObjsDataManager& data, const KeysSet& keys) const override;
    // The last state's presentation.
    const std::string& presentation_name() const override;
    // The main presentation, then every state's.
    std::vector<std::string> presentation_names() const override;
    void load(const XmlTree& tree, const std::string& path) override;

    std::string presentation;
    std::vector<State> states;
};

} // namespace velko::game::logic
