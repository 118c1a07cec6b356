#pragma once
// The groups of a property manager as text, for the round trips of both property file forms.
#include <string>

#include "base/Properties.h"
#include "base/PropertyManager.h"

namespace fuzz {

inline std::string groups_text(const velko::properties::PropertyManager& manager)
{
    std::string text;
    for (const auto& [name, group] : manager.groups()) {
        text += "[" + name + "]";
        for (const velko::properties::PropertyPtr& property : group->entries())
            text += " " + property->name() + "=" + property->value() + (property->saved() ? "" : " (unsaved)");
        text += "\n";
    }
    return text;
}

} // namespace fuzz
