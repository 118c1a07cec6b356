#pragma once
// A player of the game: a name and typed properties, each kept under its class's stored name (the
// campaign player under "class velko::game::core::CampaignPlayer").
//
// Stored form (inside its object record "class velko::game::core::Profile"): u32 version 0, the
// name, u32 count, then per property in key order the key and a shared pointer record of the
// property. Names compare byte for byte.
#include <map>
#include <memory>
#include <string>

#include "campaign/ProfileProperty.h"
#include "base/ObjectStream.h"

namespace velko::game::core {

class Profile : public io::Object {
public:
    using Properties = std::map<std::string, std::shared_ptr<ProfileProperty>>;

    static constexpr const char* type_name = "class velko::game::core::Profile";

    Profile() = default;
    explicit Profile(std::string name) : m_name(std::move(name)) {}

    void write(io::OStream& out) const override;
    // Empties the properties, then reads entry after entry until one fails; a repeated key keeps
    // the last one read.
    void read(io::IStream& in) override;

    const std::string& name() const { return m_name; }

    // The property of kind T (a class with a stored type_name); empty when there is none.
    template <class T>
    std::shared_ptr<T> property() const
    {
        const auto found = m_properties.find(T::type_name);
        return found == m_properties.end() ? nullptr : std::dynamic_pointer_cast<T>(found->second);
    }
    // An entry that holds nothing of kind T (a class the stream did not know) counts as none.
    template <class T>
    bool has_property() const
    {
        return property<T>() != nullptr;
    }
    template <class T>
    void set_property(std::shared_ptr<T> property)
    {
        m_properties[T::type_name] = std::move(property);
    }

    const Properties& properties() const { return m_properties; }

private:
    Properties m_properties;
    std::string m_name;
};

using ProfilePtr = std::shared_ptr<Profile>;

} // namespace velko::game::core
