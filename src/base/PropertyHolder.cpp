/*
 * A holder attaches to one named group of its manager when it is built and registers with the
 * manager, and when destroyed it removes its bindings and unregisters. value finds or creates the
 * property, can bind and prime an updater, and returns the current text; the float form goes
 * through the same path as text.
 */
#include "base/PropertyHolder.h"

#include <charconv>

#include "base/PropertyManager.h"
#include "base/StringUtils.h"

namespace velko::properties {

void PropertyValueUpdaterBase::update(const std::string&) {}

PropertyHolder::PropertyHolder(PropertyManager* manager, const std::string& group_name)
    : m_manager(detail::link_of(manager))
{
    // Without a manager there is no group and no registration, so every value call answers its
    // default.
    if (!manager)
        return;
    m_group = manager->find_group(group_name);
    if (!m_group) {
        // An empty group is nothing to save: reading makes no change.
        const bool changed = manager->changed();
        m_group = manager->create_group(group_name);
        manager->set_changed(changed);
    }
    // Registration lets the manager's remove_group unbind this holder and reset its group.
    manager->add_holder(this);
}

PropertyHolder::~PropertyHolder()
{
    if (m_group)
        m_group->unbind(this);
    // Read through the link: null once the manager is gone, so a destroyed manager is not called.
    if (PropertyManager* owner = manager())
        owner->remove_holder(this);
}

std::string PropertyHolder::value(const std::string& name, const std::string& default_text,
                                  const UpdaterPtr& updater)
{
    if (!m_group)
        return default_text;
    // Held here: an updater may remove the property from its group.
    PropertyPtr property = m_group->find(name);
    if (!property) {
        // Created unsaved, so add_property does not mark the manager changed.
        property = std::make_shared<Property>(manager(), name, default_text, false);
        m_group->add_property(property);
    }
    if (updater) {
        m_group->bind(name, this, updater);
        updater->update(property->value());
    }
    // Read again after the updater, so the result reflects any text the updater set.
    return property->value();
}

template <>
float PropertyHolder::value<float>(const std::string& name, const float& default_value, const UpdaterPtr& updater)
{
    if (!m_group)
        return default_value;
    // With a group the default makes a round trip through text: for example 1234567.f becomes
    // "1.23457e+06" and comes back as 1234570.
    return static_cast<float>(double_from_str(value(name, float_property_text(default_value), updater)));
}

std::string float_property_text(float value)
{
    // As a stream's default formatting writes it (printf's "%g"), without any locale.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return std::string(text, written.ptr);
}

std::string PropertyHolder::group_name() const
{
    return m_group ? m_group->name() : std::string();
}

} // namespace velko::properties
