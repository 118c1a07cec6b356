#pragma once
// The transitions the shell's screens play when pushed, and the factory that picks one from the
// skins. Every effect darkens the screens below up to the pushed screen's shade while it runs.
//
// create_push_screen_effect reads the common skin's "push_screen_effect_type" at the screen's skin
// path; without one, a dialog takes the type of its style ("menu/dialogs/" + the resources skin's
// "type" at the path). "WavePushScreenEffect" builds the wave; an empty type gives no transition;
// any other type gives none and logs "EXPECT: effect_type.empty()".
#include <memory>
#include <string>

#include "fenwix/gui/PushScreenEffect.h"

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

    float progress() const { return m_progress; }
    float phase() const { return m_phase; }
    float amplitude() const { return m_amplitude; }
    // Seconds one update advances.
    float time_step() const { return m_dt; }
    // Null before the first start.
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

    float progress() const { return m_progress; }
    float time_step() const { return m_dt; }
    // Null before the first start.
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

// The transition for the screen skinned at the path; null when there is none.
std::unique_ptr<fenwix::PushScreenEffect> create_push_screen_effect(fenwix::BasicScreen* screen,
                                                                   const std::string& skin_path);

} // namespace velko::game::gui
