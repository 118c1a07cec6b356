#pragma once
// The two process-wide configuration stores (application and user) and the config values that
// register with them.
//
// A setting is addressed by a key "node/@attribute" and held as text; typed reads and writes convert
// through fenwix::ConfigAttribute. A source file that needs a setting declares a static config value
// with its key and default: it registers with its store during static initialisation and caches the
// typed value when the store's values are loaded at start-up.
#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/ConfigAttribute.h"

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
    // The file last given to load (for messages).
    const std::string& path() const { return m_path; }
    // Loads every registered value in registration order; true when at least one wrote its default.
    bool load_values();
    // Writes every node as XML through save_file (SafeSave.h), so a failed write leaves the old file
    // whole. The folder must exist. False when the file could not be saved.
    bool save(const std::string& path) const;
    // Removes every node; the registrations stay.
    void clear();
    // For tests only: the store as a fresh process has it, so tests run in one process in any order:
    // no nodes, no file, and every registered value unloaded (a cached value back to its zero state).
    void reset_for_tests();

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

    // Every node under its whole name, built on each call (for tests and tools: a deeply nested store
    // spells long names).
    Nodes nodes() const;

private:
    template <class T>
    static constexpr bool is_value_type = std::is_same_v<T, bool> || std::is_same_v<T, int> ||
                                          std::is_same_v<T, unsigned int> || std::is_same_v<T, float> ||
                                          std::is_same_v<T, std::string>;

    template <class T>
    static std::string text_of(const T& value, bool existing);

    // Node names are held one "/"-separated part per tree entry, so nested names share their
    // beginnings: a file nested n deep costs n parts, not n names of up to n parts each.
    struct Entry {
        std::string part;
        std::size_t parent = 0;
        Attributes attributes;  // empty: only a step on longer names
        std::map<std::string, std::size_t, std::less<>> children;
    };
    static constexpr std::size_t top = 0;  // the entry above every first part

    // The entry of the part below `parent`; made when missing (`make`), else npos when missing.
    std::size_t child(std::size_t parent, std::string_view part, bool make);
    std::size_t child(std::size_t parent, std::string_view part) const;
    // The entry of `parent` followed by each "/"-separated part of `names` (an empty name is a part
    // too); npos when missing and not made.
    std::size_t descend(std::size_t parent, std::string_view names, bool make);
    std::size_t descend(std::size_t parent, std::string_view names) const;
    const Attribute* find_in(std::size_t entry, std::string_view attribute) const;
    void write_document(std::string& out) const;

    std::vector<fenwix::BasicConfigValue*> m_values;
    std::deque<Entry> m_entries{Entry{}};  // a deque: attribute entries handed out stay in place
    std::string m_path;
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

    // "node/@attribute"; values declared in several places may share one.
    virtual const std::string& key() const = 0;
    // Brings the value in step with its store; true when that changed the store.
    virtual bool load() = 0;
    // For tests only (ConfigStore::reset_for_tests): back to the state before the first load.
    virtual void unload_for_tests() {}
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

// The store's value for the key; a text that does not convert is logged with its key and file
// before the conversion failure goes on.
void log_unreadable_value(const ConfigStore& store, const std::string& key, const std::exception& failure);

template <class T>
T read_value(const ConfigStore& store, const std::string& key, const T& default_value)
{
    try {
        return store.get(key, default_value);
    } catch (const std::exception& failure) {
        log_unreadable_value(store, key, failure);
        throw;
    }
}
} // namespace detail

namespace detail {
// What every config value holds: its store, key and default. It registers with its store.
template <class T>
class StoredConfigValue : public BasicConfigValue {
public:
    const std::string& key() const override { return m_key; }
    const T& default_value() const { return m_default; }

protected:
    StoredConfigValue(ConfigStore& store, const char* key, T default_value)
        : m_store(store), m_default(std::move(default_value)), m_key(key ? key : "")
    {
        m_store.add_value(this);
    }

    bool write_default_() { return write_missing_default(m_store, m_key, m_default); }

    ConfigStore& m_store;
    T m_default;
    std::string m_key;
};

// A value read once at start-up and cached. Until then it is in its zero state (false, 0, empty),
// not the default. A user-store value always counts its loading as a change.
template <class T, bool user_store>
class CachedConfigValue : public StoredConfigValue<T> {
public:
    bool load() override
    {
        const bool written = this->write_default_();
        m_value = read_value(this->m_store, this->m_key, this->m_default);
        return user_store || written;
    }

    T value() const { return m_value; }

    void unload_for_tests() override { m_value = T{}; }

protected:
    using StoredConfigValue<T>::StoredConfigValue;

private:
    T m_value{};
};
} // namespace detail

// A setting of the application store, read once at start-up.
template <class T>
class ConfigValueReadOnly : public detail::CachedConfigValue<T, false> {
public:
    ConfigValueReadOnly(const char* key, T default_value)
        : detail::CachedConfigValue<T, false>(app_config(), key, std::move(default_value))
    {
    }
};

// A setting of the user store, read once at start-up.
template <class T>
class UserConfigValueReadOnly : public detail::CachedConfigValue<T, true> {
public:
    UserConfigValueReadOnly(const char* key, T default_value)
        : detail::CachedConfigValue<T, true>(user_config(), key, std::move(default_value))
    {
    }
};

// A setting of the user store that code reads and writes through user_config() with its key; the
// value only makes sure the key exists.
template <class T>
class UserConfigValue : public detail::StoredConfigValue<T> {
public:
    UserConfigValue(const char* key, T default_value)
        : detail::StoredConfigValue<T>(user_config(), key, std::move(default_value))
    {
    }

    bool load() override
    {
        this->write_default_();
        return true;
    }
};

} // namespace velko::fenwix
