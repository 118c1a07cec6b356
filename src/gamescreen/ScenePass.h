#pragma once
// One frame's pass over a level's renderers: each is advanced by the game time since the previous
// frame, the finished ones leave the list, the others are sorted by their drawing key and drawn in
// layers: the scene (order >= 0), the lighting layer, the interface, then the heads-up renderers
// (order < 0). Within a group of equal (order, depth) every member's draw_under runs before the
// first draw. An object shown in a close-up window is lifted above the rest of the scene: the
// lighting and a black veil are drawn just under it.
//
// The sort entries live in vectors kept between frames, so a frame allocates nothing once the list
// stops growing. A frame whose renderers and keys, in list order, are those of the frame sorted last
// is not sorted again; one where keys changed, renderers left or came at the end starts from the
// order found then. Main thread only.
#include <cstdint>
#include <vector>

#include "gamescreen/BasicRenderer.h"

namespace Zest {
class Graphics;
} // namespace Zest

namespace velko::game::gui {

// Which renderers are hidden this frame (they stay in the list and are still updated).
struct SceneFilter {
    // Renderers not visible while paused are hidden.
    bool paused = false;
    // In editor mode nothing is drawn without an editor, and with one only the renderers whose
    // order, taken as unsigned, reaches the editor's plane (so the heads-up layer always passes).
    bool editor_mode = false;
    bool has_editor = false;
    std::uint32_t editor_plane = 0;
};

// What the pass draws besides the renderers.
class SceneLayers {
public:
    virtual ~SceneLayers() = default;
    virtual void draw_lighting(Zest::Graphics& g) = 0;
    // The veil under the close-up object, drawn right after the lighting.
    virtual void draw_veil(Zest::Graphics& g) = 0;
    virtual void draw_interface(Zest::Graphics& g) = 0;
};

struct SceneSortEntry {
    std::int32_t order;
    std::int32_t depth;
    BasicGameRenderer* renderer;  // the list keeps it alive for the frame
    std::uint32_t index = 0;      // the place in the list: equal keys draw in list order
};

class ScenePass {
public:
    // close_up: the object of the close-up window, null when none. The interface is drawn only with
    // with_interface; the lighting always, exactly once.
    void run(RendererList& renderers, float dt, const SceneFilter& filter, const logic::Obj* close_up,
             Zest::Graphics& g, SceneLayers& layers, bool with_interface);

    // The last frame's sorted entries.
    const std::vector<SceneSortEntry>& entries() const { return m_entries; }

    // A drawing key as one number (order, then depth) and the entry's place in its frame's list.
    struct Key {
        std::uint64_t key;
        std::uint32_t index;
    };

private:
    // m_entries for this frame (m_listed), which becomes the frame sorted last.
    void sort_frame();
    // From the last sorted order, when the list only lost renderers and gained some at its end; false
    // when that would take too many moves.
    bool resort_from_last_order();
    // m_keys from m_listed with each order replaced by its rank among the distinct orders; false when
    // there are too many distinct orders for that.
    bool ranked_keys();
    // m_keys by key, stably.
    void radix_sort();

    // This frame's entries in list order, and the last sorted frame's.
    std::vector<SceneSortEntry> m_listed;
    std::vector<SceneSortEntry> m_sorted_from;
    // The last sorted frame's keys, in order (with room for the sort), and its entries in that order.
    std::vector<Key> m_keys;
    std::vector<Key> m_scratch;
    std::vector<std::int32_t> m_orders;
    std::vector<std::uint32_t> m_new_index;
    std::vector<SceneSortEntry> m_entries;
};

} // namespace velko::game::gui
