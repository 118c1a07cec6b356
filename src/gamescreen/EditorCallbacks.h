#pragma once
// The block the level places editor shares with its parameter dialog: 40 argument-less slots, then
// the dialog's parameters and lists. The editor fills slots 0 to 38 (each runs one editing
// operation); the dialog fills slot 39 (editor_apply_params: read the parameters again) before the
// editor is entered. The dialog writes the parameters before it calls the matching slot and reads
// them again when editor_apply_params is called. Every call happens on the main thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace velko::game::gui {

struct EditorCallbacks {
    using Slot = std::function<void()>;

    // The slots, by index.
    enum SlotIndex : std::size_t {
        load_level = 0,
        set_edit_mode_0,
        set_edit_mode_1,
        set_edit_mode_2,
        set_edit_mode_3,
        set_edit_mode_4,
        unused_6,
        next_plane,
        previous_plane,
        reload_objects,
        save_marking,
        apply_object,
        apply_dyn_obj_tie,
        apply_point,
        apply_presentation_name,
        apply_position_flag,
        apply_first_flag,
        apply_second_flag,
        apply_third_flag,
        apply_place_integer,
        raise_place,
        lower_place,
        delete_place,
        apply_flip_x,
        apply_flip_y,
        apply_tint,
        apply_brightness,
        apply_contrast,
        apply_saturation,
        apply_hue,
        apply_alpha,
        apply_angle,
        apply_scale,
        apply_shadow_alpha,
        apply_shadow_angle,
        apply_shadow_scale,
        apply_shadow,
        raise_dyn_state,
        lower_dyn_state,
        editor_apply_params,
        slot_count
    };

    std::array<Slot, slot_count> slots;

    float point_x = 0.0f;
    float point_y = 0.0f;
    std::string presentation_name;
    std::string dyn_obj_name;
    bool second_flag = false;
    bool third_flag = false;
    bool position_flag = false;
    bool first_flag = false;
    bool flip_x = false;
    bool flip_y = false;
    bool tint = false;
    std::int32_t place_integer = 0;
    float brightness = 0.0f;
    float contrast = 0.0f;
    float saturation = 0.0f;
    float hue = 0.0f;
    float alpha = 0.0f;
    float angle = 0.0f;
    float scale = 0.0f;
    float shadow_alpha = 0.0f;
    float shadow_angle = 0.0f;
    float shadow_scale = 0.0f;
    float brush_size = 0.0f;
    std::vector<std::string> levels;
    std::int32_t levels_selection = -1;
    std::vector<std::string> shadows;
    std::int32_t shadows_selection = -1;
    // (group, object name); "<empty>" first, as both, means no object.
    std::vector<std::pair<std::string, std::string>> objects;
    std::int32_t objects_selection = -1;
    // (name, number of states)
    std::vector<std::pair<std::string, std::int32_t>> dyn_objs;
    std::string ordering_dyn_obj_name;
    std::int32_t state_index = 0;
};

static_assert(EditorCallbacks::slot_count == 40);

} // namespace velko::game::gui
