#pragma once
// The link between one group of properties and the object whose settings it describes: the object
// asks for each setting by name with a default, and may bind an updater that receives the
// property's text at once and again whenever it changes.
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "base/Properties.h"

namespace velko::properties {

// Receives a property's text. The base ignores it.
class PropertyValueUpdaterBase {
public:
    virtual ~PropertyValueUpdaterBase() = default;
    virtual void update(const std::string& text);
};

// Turns a property's text into a value of T: specialised for every type an updater is made for,
// with   static bool parse(const std::string& text, T& value);   false for a text that does not
// describe a T (with the wrong number of values, say).
template <class T>
struct PropertyValueParser;

// Converts the text and hands the value to the function; texts the parser refuses are ignored.
// Calling with an empty function raises std::bad_function_call.
template <class T>
class PropertyValueUpdater : public PropertyValueUpdaterBase {
public:
    using Function = std::function<void(const T&)>;

    explicit PropertyValueUpdater(Function function) : m_function(std::move(function)) {}

    void update(const std::string& text) override
    {
        T value{};
        if (PropertyValueParser<T>::parse(text, value))
            m_function(value);
    }

private:
    Function m_function;
};

template <class T, class F>
std::shared_ptr<PropertyValueUpdater<T>> make_updater(F&& function)
{
    return std::make_shared<PropertyValueUpdater<T>>(std::forward<F>(function));
}

class PropertyHolder {
public:
    // Binds to the manager's group of that name, creating it when missing (which changes nothing
    // the manager saves), and registers with the manager. A null manager gives a holder without a
    // group.
    PropertyHolder(PropertyManager* manager, const std::string& group_name);
    // Removes this holder's bindings from its group and unregisters; the properties stay.
    virtual ~PropertyHolder();
    PropertyHolder(const PropertyHolder&) = delete;
    PropertyHolder& operator=(const PropertyHolder&) = delete;

    // The property's text, created with the default when the group lacks it (not saved, and the
    // manager not changed, until its text is set); the updater (when given) is bound and called at
    // once with that text. Without a group: the default, nothing else.
    virtual std::string value(const std::string& name, const std::string& default_text,
                              const UpdaterPtr& updater = {});

    // Typed forms; only float exists here: the default travels as text in general notation with 6
    // significant digits, and the text is read back as the C library reads a float (a text that is
    // not a number gives 0). Without a group: the default itself.
    template <class T>
    T value(const std::string& name, const T& default_value, const UpdaterPtr& updater = {});

    // The group's name; empty without a group.
    std::string group_name() const;
    const PropertiesPtr& group() const { return m_group; }
    PropertyManager* manager() const { return m_manager ? m_manager->manager : nullptr; }

private:
    friend class PropertyManager;

    detail::ManagerLinkPtr m_manager;
    // Shared, so a group the manager replaces stays valid for this holder.
    PropertiesPtr m_group;
};

template <>
float PropertyHolder::value<float>(const std::string& name, const float& default_value, const UpdaterPtr& updater);

// A float as the typed reader stores its default: general notation, 6 significant digits, no locale.
std::string float_property_text(float value);

} // namespace velko::properties
