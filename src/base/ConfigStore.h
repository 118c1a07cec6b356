#pragma once
// The two process-wide configuration stores (application and user) and the config values that
// register with them.
//
// A setting is addressed by a key "node/@attribute" and held as text; typed reads and writes convert
// through fenwix::ConfigAttribute. A source file that needs a setting declares a static config value
// with its key and default: it registers with its store during static initialisation and caches the
// typed value when the store's values are loaded at start-up.
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "fenwix/ConfigAttribute.h"

namespace velko {

namespace fenwix {
class BasicConfigValue;
}

class ConfigStore {
public:
    // (attribute name, value text)
    using Attribute = std::pair<std::string, std::string>;
    // In insertion order; a node is made together with its first attribute, so never empty.
    using Attributes = std::vector<Attribute>;
    // Ordered byte by byte.
    using Nodes = std::map<std::string, Attributes, std::less<>>;

    struct KeyParts {
        std::string_view node;
        std::string_view attribute;
    };

    ConfigStore() = default;
    ConfigStore(const ConfigStore&) = delete;
    ConfigStore& operator=(const ConfigStore&) = delete;
    ConfigStore(ConfigStore&&) = default;
    ConfigStore& operator=(ConfigStore&&) = default;

    // "screen/@lx" is node "screen", attribute "lx": split at the last "@", and the character just
    // before it is dropped. A key without "@" names node and attribute alike; "@lx" is node "@lx",
    // attribute "lx".
    static KeyParts split_key(std::string_view key);

    // Registration; the store does not own the value.
    void add_value(fenwix::BasicConfigValue* value);
    const std::vector<fenwix::BasicConfigValue*>& values() const { return m_values; }

    // Replaces every node by the attributed elements of the XML file (registrations stay). False when
    // the file cannot be opened; the store is then empty. A syntax error ends the reading silently,
    // keeping what was read before it.
    bool load(const std::string& path);
    // Loads every registered value in registration order; true when at least one wrote its default.
    bool load_values();
    // Writes every node as XML, through a temporary file renamed over the target, so a failed write
    // leaves the old file whole. False when nothing could be written.
    bool save(const std::string& path) const;
    // Removes every node; the registrations stay.
    void clear() { m_nodes.clear(); }

    bool exists(std::string_view key) const { return find(key) != nullptr; }
    // The first entry of the key; null when missing.
    Attribute* find(std::string_view key);
    const Attribute* find(std::string_view key) const;

    // The converted text of the key, or the default when the key is missing. A text that does not
    // convert raises the conversion's domain error.
    template <class T>
    T get(std::string_view key, const T& default_value) const;
    std::string get(std::string_view key, const char* default_value) const
    {
        return get<std::string>(key, std::string(default_value ? default_value : ""));
    }
    // The text, or an empty string when the key is missing.
    std::string get(std::string_view key) const { return get<std::string>(key, std::string()); }

    // An existing key gets the text form for an existing key (a bool as "1" or "0"), a missing one
    // is inserted with the form for a missing key (a bool as "true" or "false").
    template <class T>
    void set(std::string_view key, const T& value);
    void set(std::string_view key, const char* value) { set<std::string>(key, std::string(value ? value : "")); }

    // Appends the attribute to its node (made when missing) without looking for an existing entry.
    void insert(std::string_view key, std::string text);

    const Nodes& nodes() const { return m_nodes; }

private:
    template <class T>
    static constexpr bool is_value_type = std::is_same_v<T, bool> || std::is_same_v<T, int> ||
                                          std::is_same_v<T, unsigned int> || std::is_same_v<T, float> ||
                                          std::is_same_v<T, std::string>;

    template <class T>
    static std::string text_of(const T& value, bool existing);

    std::vector<fenwix::BasicConfigValue*> m_values;
    Nodes m_nodes;
};

// The two stores, made on first use (in practice by the first config value of each).
ConfigStore& app_config();
ConfigStore& user_config();

template <class T>
T ConfigStore::get(std::string_view key, const T& default_value) const
{
    static_assert(is_value_type<T>, "a config value is bool, int, unsigned int, float or std::string");
    const Attribute* entry = find(key);
    if (!entry)
        return default_value;
    if constexpr (std::is_same_v<T, std::string>)
        return entry->second;
    else
        return static_cast<T>(fenwix::ConfigAttribute(entry->second));
}

template <class T>
std::string ConfigStore::text_of(const T& value, bool existing)
{
    if constexpr (std::is_same_v<T, std::string>) {
        return value;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (existing)
            return value ? "1" : "0";
        fenwix::ConfigAttribute text;
        text.assign_bool(value);
        return text.text();
    } else {
        fenwix::ConfigAttribute text;
        text = value;
        return text.text();
    }
}

template <class T>
void ConfigStore::set(std::string_view key, const T& value)
{
    static_assert(is_value_type<T>, "a config value is bool, int, unsigned int, float or std::string");
    if (Attribute* entry = find(key))
        entry->second = text_of(value, true);
    else
        insert(key, text_of(value, false));
}

} // namespace velko

namespace velko::fenwix {

class BasicConfigValue {
public:
    BasicConfigValue() = default;
    BasicConfigValue(const BasicConfigValue&) = delete;
    BasicConfigValue& operator=(const BasicConfigValue&) = delete;
    // Does not unregister: values and stores both live until the process ends.
    virtual ~BasicConfigValue() = default;

    // Brings the value in step with its store; true when that changed the store.
    virtual bool load() = 0;
};

namespace detail {
// Writes the default when the store lacks the key; true when it did.
template <class T>
bool write_missing_default(ConfigStore& store, const std::string& key, const T& default_value)
{
    if (store.exists(key))
        return false;
    store.set(key, default_value);
    return true;
}
} // namespace detail

// A setting of the application store, read once at start-up. Until then the value is in its zero
// state (false, 0, empty), not the default.
template <class T>
class ConfigValueReadOnly : public BasicConfigValue {
public:
    ConfigValueReadOnly(const char* key, T default_value)
        : m_default(std::move(default_value)), m_key(key ? key : "")
    {
        app_config().add_value(this);
    }

    bool load() override
    {
        const bool written = detail::write_missing_default(app_config(), m_key, m_default);
        m_value = app_config().get(m_key, m_default);
        return written;
    }

    T value() const { return m_value; }
    const std::string& key() const { return m_key; }
    const T& default_value() const { return m_default; }

private:
    T m_default;
    T m_value{};
    std::string m_key;
};

// A setting of the user store, read once at start-up. Loading always counts as a change.
template <class T>
class UserConfigValueReadOnly : public BasicConfigValue {
public:
    UserConfigValueReadOnly(const char* key, T default_value)
        : m_default(std::move(default_value)), m_key(key ? key : "")
    {
        user_config().add_value(this);
    }

    bool load() override
    {
        detail::write_missing_default(user_config(), m_key, m_default);
        m_value = user_config().get(m_key, m_default);
        return true;
    }

    T value() const { return m_value; }
    const std::string& key() const { return m_key; }
    const T& default_value() const { return m_default; }

private:
    T m_default;
    T m_value{};
    std::string m_key;
};

// A setting of the user store that code reads and writes through user_config() with its key; the
// value only makes sure the key exists.
template <class T>
class UserConfigValue : public BasicConfigValue {
public:
    UserConfigValue(const char* key, T default_value)
        : m_default(std::move(default_value)), m_key(key ? key : "")
    {
        user_config().add_value(this);
    }

    bool load() override
    {
        detail::write_missing_default(user_config(), m_key, m_default);
        return true;
    }

    const std::string& key() const { return m_key; }
    const T& default_value() const { return m_default; }

private:
    T m_default;
    std::string m_key;
};

} // namespace velko::fenwix
