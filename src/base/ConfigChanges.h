#pragma once
// A count of the changes of the two configuration stores, so that a setting asked for on every draw
// is read from its store only after a change: whatever is set, inserted, loaded or cleared in either
// store (any entry handed out for writing) counts it up.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/ConfigStore.h"

namespace velko {

namespace detail {
extern std::atomic<std::uint64_t> g_config_changes;
} // namespace detail

// Starts at 1 and only grows. Inline: asked on every draw.
inline std::uint64_t config_changes() { return detail::g_config_changes.load(std::memory_order_relaxed); }

// A setting read through its store's get and kept until either store changes. For one thread:
// declare it thread_local where several may ask (constinit, with a literal key: no guard to pass).
template <class T>
class SettingBetweenChanges {
public:
    // The key is kept as given: a literal, or a text that outlives the setting.
    constexpr SettingBetweenChanges(ConfigStore& (*store)(), std::string_view key, T default_value)
        : m_store(store), m_key(key), m_default(std::move(default_value))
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

    // Whether get would answer the value without reading the store again (neither store changed
    // since it read the value).
    bool current_is(const T& value) const { return config_changes() == m_seen && m_value == value; }

private:
    ConfigStore& (*m_store)();
    std::string_view m_key;
    T m_default;
    T m_value{};
    std::uint64_t m_seen = 0;
};

} // namespace velko
