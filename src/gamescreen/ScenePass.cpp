#include "gamescreen/ScenePass.h"

#include <algorithm>
#include <cstddef>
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

} // namespace

void ScenePass::sort_entries()
{
    // The index keeps equal keys in the list's order, so the plain sort gives the stable result
    // without a buffer; small records with one number to compare sort fast.
    m_keys.clear();
    for (const SceneSortEntry& entry : m_sorted_from)
        m_keys.push_back({sort_key(entry), entry.index});
    const auto before = [](const Key& a, const Key& b) { return a.key < b.key || (a.key == b.key && a.index < b.index); };
    if (!std::is_sorted(m_keys.begin(), m_keys.end(), before))
        std::sort(m_keys.begin(), m_keys.end(), before);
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

    if (!same_entries(m_listed, m_sorted_from)) {
        m_sorted_from.swap(m_listed);
        sort_entries();
    }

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
