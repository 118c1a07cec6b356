#pragma once
// The transitions the shell's screens play when pushed, and the factory that picks one from the
// skins. Every effect darkens the screens below up to the pushed screen's shade while it runs.
//
// create_push_screen_effect reads the common skin's "push_screen_effect_type" at the screen's skin
// path; without one, a dialog takes the type of its style ("menu/dialogs/" + the resources skin's
// "type" at the path), and the style's node stands for the screen's from there. "WavePushScreenEffect"
// builds the wave; "BrushPushScreenEffect" the brush, skinned at that node's
// "BrushPushScreenEffect_skin_path" or else at "menu/BrushPushScreenEffect"; an empty type gives no
// transition; any other type gives none and logs "EXPECT: effect_type.empty()".
#include <memory>
#include <string>

#include "fenwix/IntRect.h"
#include "fenwix/gui/PushScreenEffect.h"
#include "gamescreen/BrushEffect.h"
#include "shell/ImagesCache.h"

namespace Zest {
class Graphics;
class MemoryImage;
} // namespace Zest

namespace velko::fenwix {
class App;
class BasicScreen;
} // namespace velko::fenwix

namespace velko::game::gui {

// The alpha of the black laid over the screens below: trunc(shade x progress x 255 + 0.5).
int darkening_alpha(float shade, float progress);

// The screen's snapshot fades in while waving sideways in horizontal bands that calm down. Its five
// settings come from the common skin's "menu/wave_push_screen_effect" ("fade_time",
// "segment_height", "wave_speed", "wave_amplitude_max", "wave_stretching"); a missing one raises
// the skin's missing-value error here. Without 3D acceleration ("screen/@acceleration_3d") the
// effect ends at its first update.
class WavePushScreenEffect : public fenwix::PushScreenEffect {
public:
    explicit WavePushScreenEffect(fenwix::BasicScreen* screen);
    ~WavePushScreenEffect() override;

    void start() override;
    bool update() override;
    void on_draw(Zest::Graphics* g) override;
    // The snapshot goes.
    void finish() override;

    float progress() const { return m_progress; }
    float phase() const { return m_phase; }
    float amplitude() const { return m_amplitude; }
    // Seconds one update advances.
    float time_step() const { return m_dt; }
    // Null before the first start and once finished.
    Zest::MemoryImage* screen_image() const { return m_screen_image.get(); }

private:
    float m_dt = 0.0f;
    std::unique_ptr<Zest::MemoryImage> m_screen_image;
    float m_progress = 0.0f;
    float m_speed = 0.0f;
    int m_segment_height = 0;
    float m_phase = 0.0f;
    float m_amplitude = 0.0f;
    float m_wave_speed = 0.0f;
    float m_wave_amplitude_max = 0.0f;
    float m_wave_stretching = 0.0f;
};

} // namespace velko::game::gui

namespace velko::dusk_grove {

// The screen's snapshot simply fades in, centred on the screen, over the fade time (a time not
// above 0 ends it at its first update). The quest dialogs build it with 0.25 seconds.
class FaderPushScreenEffect : public fenwix::PushScreenEffect {
public:
    // dt is the application's fixed step (the wrapper's 10 ms without an application).
    FaderPushScreenEffect(fenwix::BasicScreen* screen, fenwix::App* app, float fade_time);
    ~FaderPushScreenEffect() override;

    void start() override;
    bool update() override;
    void on_draw(Zest::Graphics* g) override;
    // The snapshot goes.
    void finish() override;

    float progress() const { return m_progress; }
    float time_step() const { return m_dt; }
    // Null before the first start and once finished.
    Zest::MemoryImage* screen_image() const { return m_screen_image.get(); }

private:
    fenwix::App* m_app;
    float m_dt = 0.0f;
    std::unique_ptr<Zest::MemoryImage> m_screen_image;
    float m_progress = 0.0f;
    float m_speed = 0.0f;
};

} // namespace velko::dusk_grove

namespace velko::game::gui {

// The screen is painted in along a recorded brush stroke over its background, while a brush picture
// ("data/Gui/Effects/BrushPushScreenEffect/brush", offset by the common skin's
// "menu/BrushPushScreenEffect/@brush_shift") follows the stroke. Common skin at its skin path:
// "brush_data_fname" (the brush data file), "time" (seconds the stroke takes) and, optionally, the
// part of the screen painted, "box_for_brush" (@position, @dimensions); without it the whole
// screen. Sound "data/sound/game/BrushPushScreenEffect/start" at the start. With
// "debug/@BrushPushScreenEffect_disable" it ends at once and draws nothing; a brush data file that
// does not load ends it at once too. "debug/@draw_control_rect" outlines the painted part in red.
class BrushPushScreenEffect : public fenwix::PushScreenEffect {
public:
    BrushPushScreenEffect(fenwix::BasicScreen* screen, std::string skin_path);
    ~BrushPushScreenEffect() override;

    void start() override;
    bool update() override;
    void on_draw(Zest::Graphics* g) override;
    // The snapshot, its painted copy and the brush picture go.
    void finish() override;

    const std::string& skin_path() const { return m_skin_path; }
    float time_step() const { return m_dt; }
    // The played part of the stroke, 0 to 1.
    float progress() const;
    const BrushEffect& brush_effect() const { return m_brush_effect; }
    // Zero without "box_for_brush".
    const fenwix::IntRect& box() const { return m_box_for_brush; }

private:
    bool disabled() const;

    std::string m_skin_path;
    float m_dt = 0.0f;
    Zest::Image* m_screen_background_image = nullptr;  // the root control's, not owned
    BrushEffect m_brush_effect;
    ImagesCache m_images;
    fenwix::IntRect m_box_for_brush;
    math::Point2<int> m_brush_shift;
    bool m_stroke_missing = false;
};

// The transition for the screen skinned at the path; null when there is none.
std::unique_ptr<fenwix::PushScreenEffect> create_push_screen_effect(fenwix::BasicScreen* screen,
                                                                   const std::string& skin_path);

} // namespace velko::game::gui
