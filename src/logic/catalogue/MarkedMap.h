#pragma once
// A map that marks its changes, so that a reader asking the same question every frame may keep its
// answer until the map changes. Every access that may change the map (anything handed out for
// writing: operator[], a non-const find, at or iterator, an insertion, an erasure, an assignment,
// a swap) takes a new mark; reading through a const map leaves the mark alone. Marks come from one
// count shared by every such map and are never given twice, so two looks at a map (found anew
// through its owner each time) that see the same mark saw the same map holding the same entries:
// not a later state of it, nor another map built where a destroyed one stood.
//
// A write through a reference or iterator kept from an earlier access takes no mark of its own:
// write right after the access that handed it out.
//
// Threads: marks are taken atomically; the map itself is no safer than a std::map.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <utility>

namespace velko::game::logic {

// A mark no map has had yet (never 0).
std::uint64_t next_map_mark();

template <class Key, class Value>
class MarkedMap {
public:
    using Map = std::map<Key, Value>;
    using key_type = typename Map::key_type;
    using mapped_type = typename Map::mapped_type;
    using value_type = typename Map::value_type;
    using size_type = typename Map::size_type;
    using iterator = typename Map::iterator;
    using const_iterator = typename Map::const_iterator;

    MarkedMap() = default;
    MarkedMap(std::initializer_list<value_type> entries) : m_map(entries) {}
    MarkedMap(const MarkedMap& other) : m_map(other.m_map) {}
    MarkedMap(MarkedMap&& other) noexcept : m_map(std::move(other.m_map)) { other.changed(); }
    MarkedMap& operator=(const MarkedMap& other)
    {
        changed();
        m_map = other.m_map;
        return *this;
    }
    MarkedMap& operator=(MarkedMap&& other) noexcept
    {
        changed();
        other.changed();
        m_map = std::move(other.m_map);
        return *this;
    }
    ~MarkedMap() = default;

    // The mark of the map's current state.
    std::uint64_t mark() const { return m_mark.load(std::memory_order_relaxed); }

    // ---- Reading ----
    const Map& map() const { return m_map; }
    const_iterator begin() const { return m_map.begin(); }
    const_iterator end() const { return m_map.end(); }
    const_iterator cbegin() const { return m_map.cbegin(); }
    const_iterator cend() const { return m_map.cend(); }
    bool empty() const { return m_map.empty(); }
    size_type size() const { return m_map.size(); }
    const_iterator find(const Key& key) const { return m_map.find(key); }
    size_type count(const Key& key) const { return m_map.count(key); }
    bool contains(const Key& key) const { return m_map.find(key) != m_map.end(); }
    const Value& at(const Key& key) const { return m_map.at(key); }
    const_iterator lower_bound(const Key& key) const { return m_map.lower_bound(key); }
    const_iterator upper_bound(const Key& key) const { return m_map.upper_bound(key); }
    bool operator==(const MarkedMap& other) const { return m_map == other.m_map; }

    // ---- Writing: each access is a change ----
    iterator begin() { return changed(), m_map.begin(); }
    iterator end() { return changed(), m_map.end(); }
    iterator find(const Key& key) { return changed(), m_map.find(key); }
    Value& at(const Key& key) { return changed(), m_map.at(key); }
    iterator lower_bound(const Key& key) { return changed(), m_map.lower_bound(key); }
    iterator upper_bound(const Key& key) { return changed(), m_map.upper_bound(key); }
    Value& operator[](const Key& key) { return changed(), m_map[key]; }
    Value& operator[](Key&& key) { return changed(), m_map[std::move(key)]; }
    template <class... Args>
    std::pair<iterator, bool> emplace(Args&&... args)
    {
        changed();
        return m_map.emplace(std::forward<Args>(args)...);
    }
    template <class K, class... Args>
    std::pair<iterator, bool> try_emplace(K&& key, Args&&... args)
    {
        changed();
        return m_map.try_emplace(std::forward<K>(key), std::forward<Args>(args)...);
    }
    template <class K, class V>
    std::pair<iterator, bool> insert_or_assign(K&& key, V&& value)
    {
        changed();
        return m_map.insert_or_assign(std::forward<K>(key), std::forward<V>(value));
    }
    std::pair<iterator, bool> insert(const value_type& entry) { return changed(), m_map.insert(entry); }
    std::pair<iterator, bool> insert(value_type&& entry) { return changed(), m_map.insert(std::move(entry)); }
    size_type erase(const Key& key) { return changed(), m_map.erase(key); }
    iterator erase(iterator at) { return changed(), m_map.erase(at); }
    iterator erase(const_iterator at) { return changed(), m_map.erase(at); }
    iterator erase(const_iterator first, const_iterator last) { return changed(), m_map.erase(first, last); }
    void clear()
    {
        changed();
        m_map.clear();
    }
    void swap(MarkedMap& other)
    {
        changed();
        other.changed();
        m_map.swap(other.m_map);
    }

private:
    void changed() { m_mark.store(next_map_mark(), std::memory_order_relaxed); }

    Map m_map;
    std::atomic<std::uint64_t> m_mark{next_map_mark()};
};

} // namespace velko::game::logic
