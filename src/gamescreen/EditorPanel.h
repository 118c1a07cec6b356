#pragma once
// The places editor's parameter dialog, drawn with the wrapper's own controls on the editor control:
// the mode buttons, the planes, reload and save, delete, raise and lower (of places and of a dynamic
// object's states), the levels, objects, shadows and dynamic objects lists, the flags, flips and
// tint, the number and name fields and the brush size. Each change writes the callbacks block, then
// calls the matching slot; the editor's call of slot 39 shows the block's values again.
//
// Number fields take finite values only, when Enter is pressed or the field loses the focus; a
// refused entry shows the value it had. Name fields take only characters Windows-1251 holds and
// narrow through it; names from the data show widened byte for byte.
//
// Skin (resources skin), below "menu/editor-interface": "background" (the panel's area and @color),
// the buttons "mode_places", "mode_corners", "mode_mask_paint", "mode_mask_cut", "mode_select",
// "next_plane", "previous_plane", "reload_objects", "save", "delete", "raise", "lower",
// "raise_state", "lower_state"; the checks "position_flag", "first_flag", "second_flag",
// "third_flag", "flip_x", "flip_y", "tint"; the fields "point_x", "point_y", "presentation_name",
// "dyn_obj_name", "place_integer", "brightness", "contrast", "saturation", "hue", "alpha", "angle",
// "scale", "shadow_alpha", "shadow_angle", "shadow_scale", "brush_size", "state_index" (each a row
// with its box at "/box", whose "/font" is the captions' font when not given); the lists "levels",
// "objects", "shadows", "dyn_objs" (a list needs its "/font"; one without is left out, logged). Every
// control shows its @caption. Captions are drawn in the font "menu/editor-interface/font", else
// "DebugFont".
//
// Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "gamescreen/EditorDialogLibrary.h"

namespace velko::fenwix {
class Control;
class EditBox;
class ListBox;
} // namespace velko::fenwix

namespace velko::game::gui {

struct EditorCallbacks;

class EditorPanel : public EditorDialog {
public:
    // The controls go on the host (hidden until shown); a null host makes a dialog that is never
    // ready.
    explicit EditorPanel(fenwix::Control* host);
    ~EditorPanel() override;

    void init(EditorCallbacks* callbacks) override;
    void show() override;
    void hide() override;
    bool inited() override;

    // The block's values shown again (slot 39).
    void read_block();

    // For the tests: a control of the panel by its skin name (the last part of its path); null when
    // there is none.
    fenwix::Control* control(const std::string& name) const;
    // A field's edit box and a list by name; null when there is none.
    fenwix::EditBox* field(const std::string& name) const;
    fenwix::ListBox* list(const std::string& name) const;

    struct Impl_;

private:
    std::unique_ptr<Impl_> m_impl;
};

// The maker registered with the game: the panel on the editor control.
std::unique_ptr<EditorDialog> make_editor_panel(fenwix::Control* host);

} // namespace velko::game::gui
