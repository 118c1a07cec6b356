#pragma once
// A spatial hash of boxes: entries keyed by (row of the box's top, left edge) in an ordered
// multiset, so that a query walks only the rows and columns its box and the largest filed box can
// reach. Items are values (the game files weak handles to its objects).
//
// A query walks the multiset row by row, jumping over what lies left or right of its box. After
// compact(), a flat copy of the entries in key order serves queries instead: the rows a query needs
// are then one contiguous slice, read without stepping through tree nodes. Both offer the same
// entries in the same order; filing anew makes the copy stale until the next compact().
#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>
#include <vector>

#include "logic/hit/Shape.h"

namespace velko::game::logic::hashranger {

template <class T, class Item>
class HashRanger {
public:
    struct Key {
        std::int32_t row = 0;
        T left{};
        bool operator<(const Key& other) const
        {
            return row < other.row || (row == other.row && left < other.left);
        }
    };
    struct Value {
        Item item;
        Box2<T> box;
    };
    using Entries = std::multimap<Key, Value>;
    // Stable until the entry is erased. Read-only: a filed box changes only by erasing and filing
    // anew, which keeps the flat copy honest.
    using Handle = typename Entries::const_iterator;

    // The cell size must be positive (std::invalid_argument otherwise).
    explicit HashRanger(T cell_size);
    // The flat copy points into its own hash's entries: a copy builds its own (moves copy too).
    HashRanger(const HashRanger& other);
    HashRanger& operator=(const HashRanger& other);

    // Files the entry after every entry of an equal key; the largest width and height grow. A box
    // whose top or left is NaN cannot be ordered and raises std::invalid_argument.
    Handle insert(const Box2<T>& box, const Item& item);
    void erase(Handle handle);
    // Offers every entry whose box overlaps the query box to visitor(const Item&, const Box2<T>&),
    // in key order. The visitor must not change the hash.
    template <class Visitor>
    void visit(const Box2<T>& query, Visitor&& visitor) const;
    // Empties the hash; the largest width and height start again from 0.
    void clear();

    T cell_size() const { return m_cell_size; }
    T max_width() const { return m_max_width; }
    T max_height() const { return m_max_height; }
    std::size_t size() const { return m_entries.size(); }

    // The row of a coordinate already divided by the cell size: truncated toward zero, held within
    // the int32 range (NaN gives row 0).
    static std::int32_t row_of(T scaled);

    // Brings the flat copy up to date (once per batch of changes: it costs a walk of every entry).
    void compact();
    bool compacted() const { return m_flat_current; }

private:
    struct FlatEntry {
        std::int32_t row;
        Box2<T> box;
        const Value* value;
    };

    template <class Visitor>
    void visit_flat_(const Box2<T>& query, std::int32_t row_min, std::int32_t row_max, T x_min,
                     Visitor& visitor) const;
    template <class Visitor>
    void visit_tree_(const Box2<T>& query, std::int32_t row_min, std::int32_t row_max, T x_min,
                     Visitor& visitor) const;
    // The first entry not less than the target, which lies at or after from.
    typename Entries::const_iterator seek_(typename Entries::const_iterator from, const Key& target) const;

    T m_cell_size;
    T m_max_width{};
    T m_max_height{};
    Entries m_entries;
    // The entries in key order while m_flat_current.
    std::vector<FlatEntry> m_flat;
    bool m_flat_current = true;
};

template <class T, class Item>
HashRanger<T, Item>::HashRanger(T cell_size) : m_cell_size(cell_size)
{
    if (!(cell_size > T(0)))
        throw std::invalid_argument("HashRanger: the cell size must be positive");
}

template <class T, class Item>
HashRanger<T, Item>::HashRanger(const HashRanger& other)
    : m_cell_size(other.m_cell_size), m_max_width(other.m_max_width), m_max_height(other.m_max_height),
      m_entries(other.m_entries), m_flat_current(false)
{
    if (other.m_flat_current)
        compact();
}

template <class T, class Item>
HashRanger<T, Item>& HashRanger<T, Item>::operator=(const HashRanger& other)
{
    if (this == &other)
        return *this;
    // Stale first: should the copy of the entries fail, queries walk the tree.
    m_flat.clear();
    m_flat_current = false;
    m_entries = other.m_entries;
    m_cell_size = other.m_cell_size;
    m_max_width = other.m_max_width;
    m_max_height = other.m_max_height;
    if (other.m_flat_current)
        compact();
    return *this;
}

template <class T, class Item>
std::int32_t HashRanger<T, Item>::row_of(T scaled)
{
    using Limits = std::numeric_limits<std::int32_t>;
    if (scaled != scaled)
        return 0;
    // Compared in T: the int32 limits may round outward there, so the casts below stay in range.
    if (scaled >= static_cast<T>(Limits::max()))
        return Limits::max();
    if (scaled <= static_cast<T>(Limits::min()))
        return Limits::min();
    return static_cast<std::int32_t>(scaled);
}

template <class T, class Item>
typename HashRanger<T, Item>::Handle HashRanger<T, Item>::insert(const Box2<T>& box, const Item& item)
{
    // A NaN key would break the ordering of every entry.
    if (box.top != box.top || box.left != box.left)
        throw std::invalid_argument("HashRanger: a box with a NaN corner cannot be filed");
    if (box.width() > m_max_width)
        m_max_width = box.width();
    if (box.height() > m_max_height)
        m_max_height = box.height();
    // A multimap inserts after the entries of an equal key.
    const Handle handle = m_entries.insert({Key{row_of(box.top / m_cell_size), box.left}, Value{item, box}});
    m_flat_current = false;
    return handle;
}

template <class T, class Item>
void HashRanger<T, Item>::erase(Handle handle)
{
    m_entries.erase(handle);
    m_flat_current = false;
}

template <class T, class Item>
void HashRanger<T, Item>::compact()
{
    if (m_flat_current)
        return;
    m_flat.clear();
    m_flat.reserve(m_entries.size());
    for (const auto& [key, value] : m_entries)
        m_flat.push_back(FlatEntry{key.row, value.box, &value});
    m_flat_current = true;
}

template <class T, class Item>
template <class Visitor>
void HashRanger<T, Item>::visit(const Box2<T>& query, Visitor&& visitor) const
{
    if (m_entries.empty())
        return;
    const T inverse = T(1) / m_cell_size;
    // A box overlapping the query has its top after query.top - max height and its left after
    // query.left - max width: rows and columns outside these bounds are never walked.
    const std::int32_t row_min = row_of((query.top - m_max_height) * inverse);
    const std::int32_t row_max = row_of(query.bottom * inverse);
    const T x_min = query.left - m_max_width;
    if (x_min != x_min || query.right != query.right)
        return;  // a NaN query overlaps nothing

    if (m_flat_current)
        visit_flat_(query, row_min, row_max, x_min, visitor);
    else
        visit_tree_(query, row_min, row_max, x_min, visitor);
}

template <class T, class Item>
template <class Visitor>
void HashRanger<T, Item>::visit_flat_(const Box2<T>& query, std::int32_t row_min, std::int32_t row_max, T x_min,
                                      Visitor& visitor) const
{
    const T x_max = query.right;
    auto entry = std::lower_bound(m_flat.begin(), m_flat.end(), row_min,
                                  [](const FlatEntry& e, std::int32_t row) { return e.row < row; });
    const auto end = std::upper_bound(entry, m_flat.end(), row_max,
                                      [](std::int32_t row, const FlatEntry& e) { return row < e.row; });
    // The walk's entries: within the rows, left in [x_min, x_max), overlapping. Tested without
    // early exits, which keeps the branches predictable.
    for (; entry != end; ++entry) {
        const Box2<T>& box = entry->box;
        const bool hit = !(box.left < x_min) & (box.left < x_max) & (box.right > query.left) &
                         (box.bottom > query.top) & (box.top < query.bottom);
        if (hit)
            visitor(entry->value->item, entry->value->box);
    }
}

template <class T, class Item>
template <class Visitor>
void HashRanger<T, Item>::visit_tree_(const Box2<T>& query, std::int32_t row_min, std::int32_t row_max, T x_min,
                                      Visitor& visitor) const
{
    const T x_max = query.right;
    auto entry = m_entries.lower_bound(Key{row_min, x_min});
    while (entry != m_entries.end()) {
        const Key& key = entry->first;
        if (key.row > row_max)
            break;
        if (key.left < x_min) {
            entry = seek_(entry, Key{key.row, x_min});
            continue;
        }
        if (!(key.left < x_max)) {
            if (key.row == std::numeric_limits<std::int32_t>::max())
                break;
            entry = seek_(entry, Key{key.row + 1, x_min});
            continue;
        }
        const auto current = entry++;
        const Box2<T>& box = current->second.box;
        if (box.right > query.left && box.bottom > query.top && box.top < query.bottom)
            visitor(current->second.item, box);
    }
}

template <class T, class Item>
typename HashRanger<T, Item>::Entries::const_iterator
HashRanger<T, Item>::seek_(typename Entries::const_iterator from, const Key& target) const
{
    // Rows hold few entries: stepping on is cheaper than a search from the root, which is kept for
    // crowded rows.
    for (int steps = 0; steps < 8; ++steps) {
        if (from == m_entries.end() || !(from->first < target))
            return from;
        ++from;
    }
    return m_entries.lower_bound(target);
}

template <class T, class Item>
void HashRanger<T, Item>::clear()
{
    m_entries.clear();
    m_flat.clear();
    m_flat_current = true;
    m_max_width = T{};
    m_max_height = T{};
}

} // namespace velko::game::logic::hashranger
