#pragma once
// A count of the changes of the two configuration stores, so that a setting asked for on every draw
// is read from its store only after a change: whatever is set, inserted, loaded or cleared in either
// store (any entry handed out for writing) counts it up.
#include <cstdint>
#include <string>
#include <utility>

#include "base/ConfigStore.h"

namespace velko {

// Starts at 1 and only grows.
std::uint64_t config_changes();

// A setting read through its store's get and kept until either store changes. For one thread:
// declare it thread_local where several may ask.
template <class T>
class SettingBetweenChanges {
public:
    SettingBetweenChanges(ConfigStore& (*store)(), std::string key, T default_value)
        : m_store(store), m_key(std::move(key)), m_default(std::move(default_value))
    {
    }

    // As m_store().get<T>(key, default), a conversion error included.
    const T& get()
    {
        const std::uint64_t now = config_changes();
        if (now != m_seen) {
            m_value = m_store().template get<T>(m_key, m_default);
            m_seen = now;
        }
        return m_value;
    }

private:
    ConfigStore& (*m_store)();
    std::string m_key;
    T m_default;
    T m_value{};
    std::uint64_t m_seen = 0;
};

} // namespace velko
