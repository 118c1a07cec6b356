/*
 * Property keeps a text and passes each real change on to its group and then to its manager, while
 * a Properties group keeps its properties in insertion order, indexes them by name, and holds the
 * updater bindings per property name and holder. A change runs from Property::set_value through
 * the group's notify_changed, which calls the bound updaters, to the manager's changed flag,
 * reached through the shared link. Both classes take a shared pointer to themselves before calling
 * out, because an updater may drop the last owner.
 */
#include "base/Properties.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/PropertyHolder.h"
#include "base/PropertyManager.h"

namespace velko::properties {

// ---- Property -----------------------------------------------------------------------------

Property::Property(PropertyManager* manager, std::string name, std::string value, bool saved)
    : m_manager(detail::link_of(manager)), m_name(std::move(name)), m_value(std::move(value)), m_saved(saved)
{
}

void Property::set_value(const std::string& text)
{
    // Returning here keeps updaters and the changed flag to real changes only.
    if (text == m_value)
        return;
    // An updater may drop the last owner of this property or of its group, or destroy the
    // manager: keep what is used after the calls.
    const PropertyPtr keep = weak_from_this().lock();
    // The link is copied before the calls; if an updater destroys the manager, the link's pointer
    // is null, so the check below skips set_changed.
    const detail::ManagerLinkPtr link = m_manager;
    m_value = text;
    m_saved = true;
    // m_group is a plain pointer, which the group's destructor and remove_property set to null.
    if (m_group)
        m_group->notify_changed(*this);
    if (link && link->manager)
        link->manager->set_changed();
}

void Property::set_saved()
{
    // Already saved: the manager is not marked changed again.
    if (m_saved)
        return;
    m_saved = true;
    mark_changed_();
}

void Property::mark_changed_() const
{
    if (PropertyManager* owner = manager())
        owner->set_changed();
}

// ---- Properties ---------------------------------------------------------------------------

Properties::Properties(PropertyManager* manager, std::string name)
    : m_manager(detail::link_of(manager)), m_name(std::move(name))
{
}

// A property added later to another group points there, so only those pointing here are cleared.
Properties::~Properties()
{
    // Properties held elsewhere must not point to a group that is gone.
    for (const PropertyPtr& property : m_entries)
        if (property->m_group == this)
            property->m_group = nullptr;
}

PropertyPtr Properties::find(const std::string& name) const
{
    const auto found = m_by_name.find(name);
    return found == m_by_name.end() ? nullptr : found->second;
}

// The map entry for the name is overwritten but the older entry stays in the list; for example,
// adding "a" twice leaves both in entries and find answers the second.
void Properties::add_property(const PropertyPtr& property)
{
    if (!property)
        return;
    property->m_group = this;
    m_by_name[property->name()] = property;
    m_entries.push_back(property);
    if (property->saved())
        mark_changed_();
}

void Properties::remove_property(const std::string& name)
{
    const auto found = m_by_name.find(name);
    if (found == m_by_name.end())
        return;
    const PropertyPtr property = found->second;
    // Only the newest "a" leaves the list; the older one stays in entries and is still saved,
    // while find now answers null.
    const auto entry = std::find(m_entries.begin(), m_entries.end(), property);
    if (entry != m_entries.end())
        m_entries.erase(entry);
    m_by_name.erase(found);
    property->m_group = nullptr;
    // The name's bindings go even when an older entry of that name remains.
    m_bindings.erase(name);
    if (property->saved())
        mark_changed_();
}

bool Properties::has_saved() const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [](const PropertyPtr& entry) { return entry->saved(); });
}

void Properties::notify_changed(const Property& property)
{
    const auto found = m_bindings.find(property.name());
    if (found == m_bindings.end())
        return;
    // The calls may bind, unbind, or destroy holders and this group: work on a copy, keep the group
    // alive, and skip updaters unbound meanwhile.
    const PropertiesPtr keep = weak_from_this().lock();
    std::vector<std::pair<PropertyHolder*, UpdaterPtr>> calls;
    for (const auto& [holder, updaters] : found->second)
        for (const UpdaterPtr& updater : updaters)
            calls.emplace_back(holder, updater);
    // Copied once, so every updater receives the same text even if one of them sets a new value or
    // removes the property.
    const std::string name = property.name();
    const std::string text = property.value();
    for (const auto& [holder, updater] : calls)
        if (is_bound_(name, holder, updater.get()))
            updater->update(text);
}

void Properties::bind(const std::string& property_name, PropertyHolder* holder, const UpdaterPtr& updater)
{
    // Binding the same updater twice lists it twice, and notify_changed then calls it twice.
    if (updater)
        m_bindings[property_name][holder].push_back(updater);
}

void Properties::unbind(PropertyHolder* holder)
{
    for (auto binding = m_bindings.begin(); binding != m_bindings.end();) {
        binding->second.erase(holder);
        // Dropping empty names lets notify_changed return early for them.
        if (binding->second.empty())
            binding = m_bindings.erase(binding);
        else
            ++binding;
    }
}

bool Properties::is_bound_(const std::string& property_name, PropertyHolder* holder,
                           const PropertyValueUpdaterBase* updater) const
{
    const auto binding = m_bindings.find(property_name);
    if (binding == m_bindings.end())
        return false;
    const auto held = binding->second.find(holder);
    if (held == binding->second.end())
        return false;
    // Compared by address, so an updater unbound and then bound again in a new object does not
    // match.
    return std::any_of(held->second.begin(), held->second.end(),
                       [updater](const UpdaterPtr& bound) { return bound.get() == updater; });
}

void Properties::mark_changed_() const
{
    if (PropertyManager* owner = manager())
        owner->set_changed();
}

} // namespace velko::properties
