#pragma once
// An object shown by one presentation.
#include <string>

#include "logic/catalogue/ObjData.h"

namespace velko::game::logic {

struct StaticObjData : ObjData {
    StaticObjData() : ObjData(kind_static) {}

    bool contain_keys(const ObjsDataManager& data, const KeysSet& keys) const override;
    const std::string& presentation_name() const override { return presentation; }
    std::vector<std::string> presentation_names() const override { return {presentation}; }
    // The common entries and the presentation's file name: five nodes.
    void save(fenwix::xml::XmlNodeReader& document, const std::string& path) const override;
    void load(const XmlTree& tree, const std::string& path) override;

    std::string presentation;
};

} // namespace velko::game::logic
