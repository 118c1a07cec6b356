/*
 * Writes and reads a profile's record. Writing sends the version, the name, then each property's
 * key and shared pointer record in map order. Reading reads the same fields back and stops quietly
 * at the first field that fails.
 */
#include "campaign/Profile.h"

#include "base/Factory.h"
#include "base/SharedRefs.h"
#include "base/Stream.h"

namespace velko::game::core {

namespace {

// Registers Profile with the factory under its stored name, so a shared pointer record naming that
// class can produce a Profile.
velko::Factory<Profile> s_factory(Profile::type_name);

constexpr std::uint32_t version = 0;

} // namespace

void Profile::write(io::OStream& out) const
{
    out << version << m_name;
    out.write_count(m_properties.size());
    for (const auto& [key, property] : m_properties) {
        out << key;
        io::write_shared_ptr(out, property);
    }
}

void Profile::read(io::IStream& in)
{
    // The version is read but never checked, so any value is accepted.
    std::uint32_t ignored = 0;
    if (!in.read(ignored) || !in.read_string(m_name))
        return;
    // The properties are cleared only after the version and name read, so a failure before this
    // point leaves the old properties in place.
    m_properties.clear();
    std::uint32_t count = 0;
    if (!in.read_count(count, false))
        return;
    // A map reader keeps the first of equal keys; the profile keeps the last.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string key;
        std::shared_ptr<ProfileProperty> property;
        if (!in.read_string(key))
            return;
        io::read_shared_ptr(in, property);
        if (!in.usable())
            return;
        m_properties[key] = std::move(property);
    }
}

} // namespace velko::game::core
