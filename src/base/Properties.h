#pragma once
// Named text properties in named groups. A group belongs to a property manager (PropertyManager.h),
// which loads and saves them; property holders (PropertyHolder.h) read them and bind updaters that
// receive every later change of a property's text.
//
// Groups and properties are shared: a group lives on while a holder or a caller still holds it, also
// after its manager replaced or removed it. They reach their manager through a link that the manager
// clears when it is destroyed, so nothing that outlives the manager points into freed memory.
#include <list>
#include <map>
#include <memory>
#include <string>

namespace velko::properties {

class PropertyHolder;
class PropertyManager;
class Properties;
class PropertyValueUpdaterBase;

using UpdaterPtr = std::shared_ptr<PropertyValueUpdaterBase>;

namespace detail {
// Shared by a manager and everything that belongs to it; null once the manager is gone.
struct ManagerLink {
    PropertyManager* manager = nullptr;
};
using ManagerLinkPtr = std::shared_ptr<ManagerLink>;
ManagerLinkPtr link_of(PropertyManager* manager);
} // namespace detail

class Property : public std::enable_shared_from_this<Property> {
public:
    // saved: whether the manager saves the property (see saved()).
    Property(PropertyManager* manager, std::string name, std::string value, bool saved = true);
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;

    const std::string& name() const { return m_name; }
    const std::string& value() const { return m_value; }
    // An equal text does nothing. Otherwise the text is stored, the property becomes saved, the
    // group's updaters bound to this name receive it and the manager is marked changed.
    void set_value(const std::string& text);

    // Whether the manager saves the property: one read from a file or set in the program is; one a
    // holder made from a default when it was first read is not, so that the default's source (the
    // skin, say) keeps deciding its value.
    bool saved() const { return m_saved; }
    // Makes it saved, marking the manager changed when it was not.
    void set_saved();

    // Null once the property was removed from its group (or the group is gone).
    Properties* group() const { return m_group; }
    // Null once the manager is gone.
    PropertyManager* manager() const { return m_manager ? m_manager->manager : nullptr; }

private:
    friend class Properties;

    void mark_changed_() const;

    detail::ManagerLinkPtr m_manager;
    std::string m_name;
    std::string m_value;
    Properties* m_group = nullptr;
    bool m_saved = true;
};

using PropertyPtr = std::shared_ptr<Property>;

// A group of properties: looked up by name, saved in insertion order.
class Properties : public std::enable_shared_from_this<Properties> {
public:
    using Entries = std::list<PropertyPtr>;
    // Property name -> holder (in address order) -> updaters in binding order.
    using Bindings = std::map<std::string, std::map<PropertyHolder*, std::list<UpdaterPtr>>>;

    Properties(PropertyManager* manager, std::string name);
    ~Properties();
    Properties(const Properties&) = delete;
    Properties& operator=(const Properties&) = delete;

    const std::string& name() const { return m_name; }
    PropertyManager* manager() const { return m_manager ? m_manager->manager : nullptr; }

    // The property of that name (the newest one added), or null.
    PropertyPtr find(const std::string& name) const;
    const Entries& entries() const { return m_entries; }

    // Appends the property (null is ignored). An older entry of the same name stays in the entries,
    // so both are saved, while find answers the new one. Marks the manager changed when the
    // property is saved.
    void add_property(const PropertyPtr& property);
    // Removes the property that find answers, with every binding of its name; marks the manager
    // changed when it was saved. Nothing when there is none.
    void remove_property(const std::string& name);
    // Whether any entry is saved.
    bool has_saved() const;

    // Calls the updaters bound to the property's name with its text: holders in address order,
    // each holder's updaters in binding order. An updater that another one unbinds meanwhile is
    // not called.
    void notify_changed(const Property& property);

    // Appends an updater (null is ignored) for the property name and the holder.
    void bind(const std::string& property_name, PropertyHolder* holder, const UpdaterPtr& updater);
    // Removes every binding of the holder; a name left without holders is dropped.
    void unbind(PropertyHolder* holder);
    const Bindings& bindings() const { return m_bindings; }

private:
    bool is_bound_(const std::string& property_name, PropertyHolder* holder,
                   const PropertyValueUpdaterBase* updater) const;
    void mark_changed_() const;

    detail::ManagerLinkPtr m_manager;
    std::string m_name;
    std::map<std::string, PropertyPtr> m_by_name;
    Entries m_entries;
    Bindings m_bindings;
};

using PropertiesPtr = std::shared_ptr<Properties>;

} // namespace velko::properties
