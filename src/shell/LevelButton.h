#pragma once
// The button of one level on the campaign map: the level's picture, normal and hovered, faded in and
// out, with state sounds of its own. The map draws it (the widget tree does not) and sets its click.
//
// Skin: "<skin path>/@image" names the pictures "data/Gui/Buttons/Levels/<image>-normal" and
// "...-normal-active" (loaded uncached); the button's size becomes the picture's frame size, and a
// picture of several frames shows its first only. Without the attribute or the pictures (logged)
// the button is a 50 x 50 outline, green, red under the cursor.
// Its sounds are "data/gui/sound/level_button_<state>.ogg"; hovering and pressing sound only once it
// is shown and fully opaque.
#include <string>

#include "fenwix/gui/Buttons.h"
#include "framework/display/SharedImage.h"
#include "shell/PictureFrame.h"

namespace Zest {
class Graphics;
}

namespace velko::game::gui {

class LevelButton : public fenwix::BasicButton {
public:
    // The map passes its root control, "menu/campaign/level-button/" + the button id, and the id.
    LevelButton(fenwix::Control* parent, const std::string& skin_path, const std::string& button_id);
    ~LevelButton() override;

    const std::string& button_id() const { return m_button_id; }
    bool is_shown() const { return m_shown; }
    // Marks the control dirty when it changes.
    void set_shown(bool shown);
    // 0 (transparent) to 255 (opaque).
    float alpha() const { return m_alpha; }
    // Fades by dt x 255 a second towards opaque while shown, towards transparent while not.
    void update_fade(float dt);
    // The map's drawing of the button at its position.
    void draw_button(Zest::Graphics& g);

    Zest::Image* normal_image() const { return m_normal.GetImage(); }
    Zest::Image* active_image() const { return m_active.GetImage(); }

    // The widget tree draws nothing: the map does.
    void draw(Zest::Graphics* g) override;
    // Pressing and hovering pass (with their sounds) only when shown and opaque; their ends when shown.
    void on_selected() override;
    void on_deselected() override;
    void on_activated() override;
    void on_deactivated() override;

private:
    std::string m_button_id;
    Zest::SharedImageHandle m_normal;
    Zest::SharedImageHandle m_active;
    PictureFrame m_normal_frame;
    PictureFrame m_active_frame;
    bool m_shown = false;
    float m_alpha = 0.0f;
};

} // namespace velko::game::gui
