#pragma once
// The developer's brush stroke recorder ("menu/BrushEffectEditor"): a black canvas on white on which
// a stroke is painted with the mouse and recorded by a BrushEffect, replayed, and kept in the brush
// data file "brush_data.dat" beside the program (written into the user's overlay of the program
// folder, and read back from there). The main menu opens it with "B" under
// "debug/@brush_effect_editing".
//
// "data/properties.xml": "BrushEffectEditor/@dimensions" (the canvas, "width;height") and
// "BrushEffectEditor/BrushParams" (@size, @alpha_max, @smooth_len). Keys (virtual-key codes): R (or
// the button held) records from the mouse, S (or the button let go) stops, P replays the stroke over
// its own duration, F2 saves, F3 loads; Esc closes. Every step while recording adds a key, also when
// the mouse stands still. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "base/Point2.h"
#include "gamescreen/BrushEffect.h"
#include "gamescreen/BrushMask.h"
#include "shell/BasicScreen.h"

namespace Zest {
class Graphics;
class MemoryImage;
} // namespace Zest

namespace velko::game::gui {

class InputControl;

class BrushEffectEditor : public BasicScreen {
public:
    enum Key : int { key_play = 80, key_record = 82, key_stop = 83, key_save = 113, key_load = 114 };

    explicit BrushEffectEditor(ScreenSystem* system);
    ~BrushEffectEditor() override;

    // Recording: a key at the mouse; playing: the playback's step; always: the mouse remembered.
    void on_calculate() override;
    // Pops the editor.
    void on_back() override;
    void on_screen_control_draw(Zest::Graphics* g) override;
    void on_key(int key);

    static constexpr const char* data_file = "brush_data.dat";

    float time_step() const { return m_dt; }
    math::Dimensions2<std::int32_t> canvas_size() const { return m_canvas_size; }
    const BrushParams& params() const { return m_params; }
    const BrushMask& mask() const { return *m_mask; }
    const BrushEffect& effect() const { return m_effect; }

private:
    // The mouse in the canvas's pixels.
    math::Vector2 canvas_point(math::Point2<int> mouse) const;

    float m_dt = 0.0f;
    math::Dimensions2<std::int32_t> m_canvas_size;
    BrushParams m_params;
    std::shared_ptr<BrushMask> m_mask;
    std::shared_ptr<Zest::MemoryImage> m_canvas;
    math::Point2<int> m_mouse;
    std::unique_ptr<InputControl> m_input;
    BrushEffect m_effect;
};

std::shared_ptr<BrushEffectEditor> create_brush_effect_editor(ScreenSystem& system);

} // namespace velko::game::gui
