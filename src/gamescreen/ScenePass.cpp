#include "gamescreen/ScenePass.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>
#include <memory>

namespace velko::game::gui {

namespace {

bool same_key(const SceneSortEntry& a, const SceneSortEntry& b)
{
    return a.order == b.order && a.depth == b.depth;
}

bool same_entries(const std::vector<SceneSortEntry>& a, const std::vector<SceneSortEntry>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].renderer != b[i].renderer || !same_key(a[i], b[i]))
            return false;
    }
    return true;
}

bool shows(BasicGameRenderer& renderer, const logic::Obj* obj)
{
    return renderer.get_obj().lock().get() == obj;
}

// The drawing key as one number that sorts ascending: the order's bits inverted (larger first), then
// the depth's; the sign bits flipped so that the numbers compare as the integers do.
std::uint64_t sort_key(const SceneSortEntry& entry)
{
    const std::uint32_t order = ~(static_cast<std::uint32_t>(entry.order) ^ 0x80000000u);
    const std::uint32_t depth = static_cast<std::uint32_t>(entry.depth) ^ 0x80000000u;
    return (std::uint64_t{order} << 32) | depth;
}

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

bool draws_first(const ScenePass::Key& a, const ScenePass::Key& b)
{
    return a.key < b.key || (a.key == b.key && a.index < b.index);
}

} // namespace

void ScenePass::radix_sort()
{
    // Least significant byte first; each pass is stable, so equal keys stay in the order they came
    // in. Bytes that no two keys differ in are passed over.
    const std::size_t count = m_keys.size();
    if (count < 2)
        return;
    std::uint64_t differing = 0;
    for (const Key& key : m_keys)
        differing |= key.key ^ m_keys.front().key;
    m_scratch.resize(count);
    Key* from = m_keys.data();
    Key* to = m_scratch.data();
    for (unsigned shift = 0; shift < 64; shift += 8) {
        if (((differing >> shift) & 0xFFu) == 0)
            continue;
        std::array<std::uint32_t, 256> offsets{};
        for (std::size_t i = 0; i < count; ++i)
            ++offsets[(from[i].key >> shift) & 0xFFu];
        std::uint32_t sum = 0;
        for (std::uint32_t& offset : offsets)
            sum += std::exchange(offset, sum);
        for (std::size_t i = 0; i < count; ++i)
            to[offsets[(from[i].key >> shift) & 0xFFu]++] = from[i];
        std::swap(from, to);
    }
    if (from != m_keys.data())
        std::copy(from, from + count, m_keys.data());
}

bool ScenePass::ranked_keys()
{
    // Each distinct order gets a slot as it is first met; the slots are then renumbered by rank.
    constexpr std::size_t kMaxOrders = 32;
    m_orders.clear();
    m_keys.clear();
    for (const SceneSortEntry& entry : m_listed) {
        std::size_t slot = 0;
        while (slot < m_orders.size() && m_orders[slot] != entry.order)
            ++slot;
        if (slot == m_orders.size()) {
            if (slot == kMaxOrders)
                return false;
            m_orders.push_back(entry.order);
        }
        m_keys.push_back({(std::uint64_t{slot} << 32) | (static_cast<std::uint32_t>(entry.depth) ^ 0x80000000u),
                          entry.index});
    }
    std::array<std::uint64_t, kMaxOrders> rank_of_slot{};
    for (std::size_t slot = 0; slot < m_orders.size(); ++slot) {
        std::uint64_t rank = 0;
        for (const std::int32_t other : m_orders)
            rank += other > m_orders[slot] ? 1 : 0;
        rank_of_slot[slot] = rank << 32;
    }
    for (Key& key : m_keys)
        key.key = rank_of_slot[key.key >> 32] | (key.key & 0xFFFFFFFFu);
    return true;
}

bool ScenePass::resort_from_last_order()
{
    // m_listed is this frame, m_sorted_from the frame sorted last and m_keys its sorted keys. Renderers
    // leave the list anywhere and come at its end: the kept ones are found in list order, and the
    // rest of this frame's are new.
    if (m_keys.size() != m_sorted_from.size())
        return false;
    m_new_index.assign(m_sorted_from.size(), kNone);
    std::size_t next = 0;
    for (std::size_t old = 0; old < m_sorted_from.size(); ++old) {
        if (next < m_listed.size() && m_listed[next].renderer == m_sorted_from[old].renderer)
            m_new_index[old] = static_cast<std::uint32_t>(next++);
    }
    // The last order with this frame's keys, then the new renderers; insertion sort finishes it in a
    // few moves, or gives up past a budget.
    std::size_t kept = 0;
    for (const Key& key : m_keys) {
        const std::uint32_t index = m_new_index[key.index];
        if (index != kNone)
            m_keys[kept++] = {sort_key(m_listed[index]), index};
    }
    m_keys.resize(kept);
    for (std::size_t index = next; index < m_listed.size(); ++index)
        m_keys.push_back({sort_key(m_listed[index]), static_cast<std::uint32_t>(index)});
    // Many keys out of place: the full sort is quicker.
    std::size_t descents = 0;
    for (std::size_t i = 1; i < m_keys.size(); ++i)
        descents += draws_first(m_keys[i], m_keys[i - 1]) ? 1 : 0;
    if (descents > m_keys.size() / 16 + 2)
        return false;
    std::size_t budget = 4 * m_keys.size() + 8;
    for (std::size_t i = 1; i < m_keys.size(); ++i) {
        const Key moving = m_keys[i];
        std::size_t j = i;
        for (; j > 0 && draws_first(moving, m_keys[j - 1]); --j) {
            if (budget-- == 0)
                return false;
            m_keys[j] = m_keys[j - 1];
        }
        m_keys[j] = moving;
    }
    return true;
}

void ScenePass::sort_frame()
{
    if (!resort_from_last_order()) {
        // From the list's order: the sort is stable, so equal keys keep it. A scene has few orders
        // (its planes and the heads-up layers): their ranks take one byte of the key, not four.
        if (!ranked_keys()) {
            m_keys.clear();
            for (const SceneSortEntry& entry : m_listed)
                m_keys.push_back({sort_key(entry), entry.index});
        }
        radix_sort();
    }
    m_sorted_from.swap(m_listed);
    m_entries.clear();
    for (const Key& key : m_keys)
        m_entries.push_back(m_sorted_from[key.index]);
}

void ScenePass::run(RendererList& renderers, float dt, const SceneFilter& filter, const logic::Obj* close_up,
                    Zest::Graphics& g, SceneLayers& layers, bool with_interface)
{
    m_listed.clear();
    m_listed.reserve(renderers.size());

    for (auto it = renderers.begin(); it != renderers.end();) {
        BasicGameRenderer& renderer = **it;
        if (renderer.is_finished()) {
            it = renderers.erase(it);
            continue;
        }
        renderer.update(dt);
        if (renderer.is_finished()) {
            it = renderers.erase(it);
            continue;
        }
        ++it;
        if (filter.paused && !renderer.visible_when_paused())
            continue;
        if (filter.editor_mode &&
            (!filter.has_editor || static_cast<std::uint32_t>(renderer.order) < filter.editor_plane))
            continue;
        m_listed.push_back({renderer.order, renderer.depth, &renderer, static_cast<std::uint32_t>(m_listed.size())});
    }

    if (!same_entries(m_listed, m_sorted_from))
        sort_frame();

    const std::size_t count = m_entries.size();
    std::size_t at = 0;
    bool lighting_drawn = false;

    // The scene layer, group by group.
    while (at < count && m_entries[at].order >= 0) {
        std::size_t end = at + 1;
        while (end < count && same_key(m_entries[end], m_entries[at]))
            ++end;
        for (std::size_t i = at; i < end; ++i)
            m_entries[i].renderer->draw_under(g);
        for (std::size_t i = at; i < end; ++i) {
            BasicGameRenderer& renderer = *m_entries[i].renderer;
            if (close_up != nullptr && !lighting_drawn && shows(renderer, close_up)) {
                layers.draw_lighting(g);
                layers.draw_veil(g);
                lighting_drawn = true;
            }
            renderer.draw(g);
        }
        at = end;
    }

    if (!lighting_drawn)
        layers.draw_lighting(g);
    if (with_interface)
        layers.draw_interface(g);

    // The heads-up layer.
    while (at < count) {
        std::size_t end = at + 1;
        while (end < count && same_key(m_entries[end], m_entries[at]))
            ++end;
        for (std::size_t i = at; i < end; ++i)
            m_entries[i].renderer->draw_under(g);
        for (std::size_t i = at; i < end; ++i)
            m_entries[i].renderer->draw(g);
        at = end;
    }
}

} // namespace velko::game::gui
