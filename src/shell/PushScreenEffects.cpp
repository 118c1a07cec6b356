/*
 * Implements three push transitions (a waving fade, a plain fade and a brush reveal) and the
 * factory that picks one from skin keys. Each effect keeps the same cycle. start takes a snapshot
 * of the pushed screen. update advances a progress value by a fixed time step and returns true
 * while it should keep running. on_draw lays black over the whole screen at the pushed screen's
 * shade scaled by progress, then draws the snapshot in its own way. finish drops the images. The
 * time step is read once, at construction, from the application's fixed step.
 */
#include "shell/PushScreenEffects.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/ConfigStore.h"
#include "base/Encoding.h"
#include "base/Error.h"
#include "base/Profiler.h"
#include "fenwix/App.h"
#include "fenwix/PropertyHolders.h"
#include "fenwix/SoundPlayer.h"
#include "fenwix/gui/BasicScreen.h"
#include "fenwix/gui/Skin.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/IntConversion.h"
#include "framework/graphics/Rect.h"
#include "shell/GuiDrawing.h"
#include "shell/ModalScreenWithText.h"

namespace velko::game::gui {

namespace {

// Skin nodes and resource paths the effects and the factory read.
constexpr const char* wave_skin_path = "menu/wave_push_screen_effect";
constexpr const char* brush_skin_path = "menu/BrushPushScreenEffect";
constexpr const char* brush_picture = "data/Gui/Effects/BrushPushScreenEffect/brush";
constexpr const char* brush_start_sound = "data/sound/game/BrushPushScreenEffect/start";

// Debug switches from the config store: one turns off the brush, the other outlines its painted
// area.
fenwix::ConfigValueReadOnly<bool> s_brush_disabled("debug/@BrushPushScreenEffect_disable", false);
fenwix::ConfigValueReadOnly<bool> s_draw_control_rect("debug/@draw_control_rect", false);

// The fixed step of the application in seconds; the wrapper's step before one is running.
float step_seconds(const fenwix::App* app = nullptr)
{
    // Used when no fenwix::App is running; 10 ms gives a step of 0.01 s.
    constexpr std::uint64_t default_step_ms = 10;
    if (app == nullptr)
        app = dynamic_cast<const fenwix::App*>(Zest::gZestAppBase);
    const std::uint64_t ms = app != nullptr ? app->step_ms() : default_step_ms;
    return static_cast<float>(ms) * 0.001f;
}

// 1 / the time; a time not above 0 (or not a number) ends a transition at its first update
// rather than never.
float speed_for(float time)
{
    // For example, a fade time of 0.25 gives 4 per second; at a step of 0.01 s that is 0.04 per
    // update, so the fade takes 25 updates.
    return time > 0.0f ? 1.0f / time : std::numeric_limits<float>::max();
}

// The configured screen, or the application's size before one is configured.
math::Dimensions2<int> screen_dimensions()
{
    math::Dimensions2<std::int32_t> size = fenwix::screen_size();
    // A dimension that is not positive means no screen size is configured yet.
    if ((size.width <= 0 || size.height <= 0) && Zest::gZestAppBase != nullptr)
        size = {Zest::gZestAppBase->mWidth, Zest::gZestAppBase->mHeight};
    return {size.width, size.height};
}

bool acceleration_3d()
{
    // Read from the user config on each call; it defaults to false.
    return user_config().get<bool>("screen/@acceleration_3d", false);
}

int alpha_of(float fraction)
{
    // Rounds to the nearest value, so 0.5 gives 128 and 1 gives 255; fractions outside 0 to 1 are
    // not clamped.
    return static_cast<int>(fraction * 255.0f + 0.5f);
}

// Black over the whole screen, up to the pushed screen's shade; the Graphics' colour is kept.
void darken_below(Zest::Graphics* g, const fenwix::BasicScreen* screen, float progress)
{
    // The caller's colour is restored afterwards.
    const Zest::Color kept = g->GetColor();
    const math::Dimensions2<int> size = screen_dimensions();
    g->SetColor(Zest::Color(0, 0, 0, darkening_alpha(screen->shade(), progress)));
    g->FillRect(0, 0, size.width, size.height);
    g->SetColor(kept);
}

} // namespace

int darkening_alpha(float shade, float progress)
{
    // For example, shade 0.5 at progress 0.5 gives 0.25 x 255 + 0.5 = 64.25, truncated to 64.
    return alpha_of(shade * progress);
}

// ---- WavePushScreenEffect ----------------------------------------------------------------------

WavePushScreenEffect::WavePushScreenEffect(fenwix::BasicScreen* screen)
    : fenwix::PushScreenEffect(screen), m_dt(step_seconds())
{
    fenwix::Skin* common = fenwix::common_skin();
    // The wave cannot run without its settings, so a missing common skin is a logic error.
    if (common == nullptr)
        throw_logic_error(VELKO_HERE, "WavePushScreenEffect: there is no common skin.");
    // A fade_time that is not positive makes the effect end at its first update.
    m_speed = speed_for(common->float_value(wave_skin_path, "fade_time"));
    // Read as a float and truncated; a value past the int range is held at its end.
    m_segment_height = common->int_value(wave_skin_path, "segment_height");
    m_wave_speed = common->float_value(wave_skin_path, "wave_speed");
    m_wave_amplitude_max = common->float_value(wave_skin_path, "wave_amplitude_max");
    m_wave_stretching = common->float_value(wave_skin_path, "wave_stretching");
}

WavePushScreenEffect::~WavePushScreenEffect() = default;

void WavePushScreenEffect::start()
{
    // State is reset on each start, so one effect object can play again.
    m_progress = 0.0f;
    m_phase = 0.0f;
    m_amplitude = m_wave_amplitude_max;
    // The snapshot is taken at start, not at construction, so it shows the screen as it is when
    // pushed.
    m_screen_image.reset(fenwix::create_screen_image(screen()));
    // The software path shows the screen at once.
    if (!acceleration_3d())
        m_progress = 1.0f;
}

bool WavePushScreenEffect::update()
{
    // The phase grows by wave_speed per second; for example, 6 with a step of 0.01 s adds 0.06 per
    // update.
    m_phase += m_wave_speed * m_dt;
    // Uses the progress from before this step, so the amplitude shrinks linearly to zero as the
    // fade completes; a maximum of 20 at progress 0.25 gives 15.
    m_amplitude = (1.0f - m_progress) * m_wave_amplitude_max;
    m_progress = std::min(m_progress + m_dt * m_speed, 1.0f);
    // Returns false once progress reaches 1, which ends the transition.
    return m_progress < 1.0f;
}

void WavePushScreenEffect::finish()
{
    m_screen_image.reset();
}

void WavePushScreenEffect::on_draw(Zest::Graphics* g)
{
    ProfileScope scope("WavePushScreenEffect::on_draw");
    // The darkening is drawn even when there is no snapshot.
    darken_below(g, screen(), m_progress);
    Zest::MemoryImage* picture = m_screen_image.get();
    if (picture == nullptr)
        return;
    const int width = picture->GetWidth();
    const int height = picture->GetHeight();
    const math::Dimensions2<int> size = screen_dimensions();
    // Centres the snapshot; a screen 1024 wide and a picture 800 wide give x0 = 512 - 400 = 112.
    const int x0 = size.width / 2 - width / 2;
    const int y0 = size.height / 2 - height / 2;
    // A band height below one row would never reach the bottom.
    const int band = std::max(m_segment_height, 1);
    // Without 3D the bands overlap by a row and a column, so no seam shows between them.
    const int overlap = acceleration_3d() ? 0 : 1;

    const Zest::Color kept_color = g->GetColor();
    const bool kept_colorize = g->GetColorizeImages();
    const int kept_mode = g->GetDrawMode();
    // White at the progress alpha, with image colourising on, fades the snapshot in; the caller's
    // colour, colourising and draw mode are restored after the loop.
    g->SetColor(Zest::Color(255, 255, 255, alpha_of(m_progress)));
    g->SetColorizeImages(true);
    g->SetDrawMode(0);
    // The picture is cut into bands; for example, height 100 with band 30 gives bands at 0, 30, 60
    // and 90, the last only 10 rows tall.
    for (int e = 0; e < height; e += band) {
        const int rows = std::min(band, height - e);
        // The last band gets no overlap because no band follows it.
        const bool last = e + rows >= height;
        const int extra = last ? 0 : overlap;
        // The blitter draws nothing for a source reaching past the picture: the extra column and
        // row are kept inside it.
        const Zest::Rect source(0, e, std::min(width + extra, width), std::min(rows + extra, height - e));
        // Each band moves only sideways by amplitude x sin(phase + stretching x the band's top
        // row), so neighbouring bands sway out of step.
        const float x = static_cast<float>(x0) + m_amplitude * std::sin(m_phase + m_wave_stretching * static_cast<float>(e));
        g->DrawImageF(picture, x, static_cast<float>(y0 + e), source);
    }
    g->SetDrawMode(kept_mode);
    g->SetColorizeImages(kept_colorize);
    g->SetColor(kept_color);
}

} // namespace velko::game::gui

// ---- FaderPushScreenEffect ---------------------------------------------------------------------

namespace velko::dusk_grove {

// Unlike the other two effects, the fade time is given by the caller and the step is taken from
// the given application.
FaderPushScreenEffect::FaderPushScreenEffect(fenwix::BasicScreen* screen, fenwix::App* app, float fade_time)
    : fenwix::PushScreenEffect(screen), m_app(app), m_dt(game::gui::step_seconds(app)),
      m_speed(game::gui::speed_for(fade_time))
{
}

FaderPushScreenEffect::~FaderPushScreenEffect() = default;

void FaderPushScreenEffect::start()
{
    m_progress = 0.0f;
    m_screen_image.reset(fenwix::create_screen_image(screen()));
}

bool FaderPushScreenEffect::update()
{
    // The same linear progress as the wave: it goes up by speed x step and is clamped at 1.
    m_progress = std::min(m_progress + m_speed * m_dt, 1.0f);
    return m_progress < 1.0f;
}

void FaderPushScreenEffect::finish()
{
    m_screen_image.reset();
}

void FaderPushScreenEffect::on_draw(Zest::Graphics* g)
{
    ProfileScope scope("FaderPushScreenEffect::on_draw");
    game::gui::darken_below(g, screen(), m_progress);
    Zest::MemoryImage* picture = m_screen_image.get();
    if (picture == nullptr)
        return;
    const math::Dimensions2<int> size = game::gui::screen_dimensions();
    // Centres the snapshot on the screen like the wave does, without bands.
    const int x = size.width / 2 - picture->GetWidth() / 2;
    const int y = size.height / 2 - picture->GetHeight() / 2;
    // The snapshot is drawn with its alpha tied to progress, so it fades in as the darkening
    // deepens.
    game::gui::draw_image_modulated(*g, picture, static_cast<float>(x), static_cast<float>(y), game::gui::alpha_of(m_progress));
}

} // namespace velko::dusk_grove

namespace velko::game::gui {

// ---- BrushPushScreenEffect --------------------------------------------------------------------

BrushPushScreenEffect::BrushPushScreenEffect(fenwix::BasicScreen* screen, std::string skin_path)
    : fenwix::PushScreenEffect(screen), m_skin_path(std::move(skin_path)), m_dt(step_seconds())
{
}

BrushPushScreenEffect::~BrushPushScreenEffect() = default;

bool BrushPushScreenEffect::disabled() const
{
    // Read on every call, so start, update and on_draw each check the switch.
    return s_brush_disabled.value();
}

float BrushPushScreenEffect::progress() const
{
    // A stroke that failed to load or has played out counts as full progress, so the darkening
    // reaches the full shade.
    if (m_stroke_missing || m_brush_effect.is_finished())
        return 1.0f;
    const float duration = m_brush_effect.play_duration();
    // For example, 0.6 s into a stroke of 1.5 s gives 0.4; a duration of zero counts as done.
    return duration > 0.0f ? std::min(m_brush_effect.elapsed_play_time() / duration, 1.0f) : 1.0f;
}

void BrushPushScreenEffect::start()
{
    if (disabled())
        return;
    std::shared_ptr<Zest::MemoryImage> screen_image(fenwix::create_screen_image(screen()));
    EXPECT(screen_image);
    // The background belongs to the root control; it is drawn under the painted part.
    m_screen_background_image = screen()->control()->background();
    EXPECT(m_screen_background_image);

    fenwix::Skin* common = fenwix::common_skin();
    const std::string box_path = m_skin_path + "/box_for_brush";
    std::shared_ptr<Zest::MemoryImage> picture = screen_image;
    m_box_for_brush = {};
    // Without a "position" on box_for_brush, the whole snapshot is painted and the box stays zero.
    if (common != nullptr && common->value_exist_at(box_path, "position")) {
        const math::Point2<std::int32_t> at = common->position(box_path);
        const math::Dimensions2<std::int32_t> size = common->dimensions(box_path);
        // Stored as left, top, right, bottom: position (100, 50) with size 300 x 200 gives right
        // 400 and bottom 250.
        m_box_for_brush = {at.x, at.y, at.x + size.width, at.y + size.height};
        if (screen_image) {
            EXPECT(m_box_for_brush.right <= screen_image->GetWidth());
            EXPECT(m_box_for_brush.bottom <= screen_image->GetHeight());
        }
        // Only the box region is kept: the snapshot is drawn into a picture the size of the box,
        // shifted by minus the box position; negative sizes become 0.
        picture = std::make_shared<Zest::MemoryImage>();
        picture->Create(std::max(size.width, 0), std::max(size.height, 0));
        picture->Clear();
        if (screen_image) {
            Zest::Graphics g(picture.get());
            g.DrawImage(screen_image.get(), -at.x, -at.y);
        }
    }
    m_brush_shift = fenwix::common_skin_vector2i(brush_skin_path, "brush_shift");
    m_brush_effect.set_image(picture);
    const std::string stroke = common != nullptr ? common->string(m_skin_path, "brush_data_fname") : std::string();
    // A failed load makes update end the effect and on_draw draw nothing.
    m_stroke_missing = !m_brush_effect.load(stroke);
    // The stroke time defaults to 0 when the key or the common skin is missing.
    const float time = common != nullptr ? common->float_value(m_skin_path, "time", 0.0f) : 0.0f;
    m_brush_effect.start_play(BrushEffect::reveal, time);
    fenwix::play_sound(brush_start_sound);
}

bool BrushPushScreenEffect::update()
{
    // A stroke that did not load has nothing to paint: the screen shows at once.
    if (disabled() || m_stroke_missing)
        return false;
    // The stroke advances only while it is playing.
    if (m_brush_effect.state() == BrushEffect::playing)
        m_brush_effect.update_play(m_dt);
    return !m_brush_effect.is_finished();
}

void BrushPushScreenEffect::finish()
{
    // Dropping the painted image also ends the painted part's drawing in on_draw.
    m_brush_effect.set_image(nullptr);
    m_screen_background_image = nullptr;
    m_images.clear();
}

void BrushPushScreenEffect::on_draw(Zest::Graphics* g)
{
    if (disabled() || m_stroke_missing)
        return;
    ProfileScope scope("BrushPushScreenEffect::on_draw");
    {
        // The profiler label is converted once and kept in a static for the rest of the process.
        static const std::string darkening = utf8_to_cp1251("затемнение нижних");
        ProfileScope darkening_scope(darkening.c_str());
        darken_below(g, screen(), progress());
    }
    const math::Dimensions2<int> size = screen_dimensions();
    const int background_width = m_screen_background_image ? m_screen_background_image->GetCelWidth() : 0;
    const int background_height = m_screen_background_image ? m_screen_background_image->GetCelHeight() : 0;
    // The background is centred on the screen; for example, an 800-wide background on a 1024-wide
    // screen starts at x 112.
    const int bx = (size.width - background_width) / 2;
    const int by = (size.height - background_height) / 2;
    if (m_screen_background_image) {
        ProfileScope background_scope("m_screen_background_image");
        g->DrawImage(m_screen_background_image, bx, by);
    }
    // The painted picture sits at the box's offset within the centred background, matching where
    // the box lies on the screen.
    const int x = bx + m_box_for_brush.left;
    const int y = by + m_box_for_brush.top;
    if (Zest::MemoryImage* painted = m_brush_effect.image().get()) {
        ProfileScope image_scope("m_brush_effect.image");
        g->DrawImage(painted, x, y);
        // A debug aid that outlines the painted area in red and then restores the colour.
        if (s_draw_control_rect.value()) {
            const Zest::Color kept = g->GetColor();
            g->SetColor(Zest::Color(255, 0, 0));
            g->DrawRect(x, y, painted->GetWidth(), painted->GetHeight());
            g->SetColor(kept);
        }
    }
    // The brush picture follows the stroke only while the stroke is playing.
    if (m_brush_effect.state() == BrushEffect::playing) {
        ProfileScope brush_scope("brush");
        // The cache supplies the brush picture; when it gives none, only the brush is skipped.
        if (Zest::Image* brush = m_images.image(brush_picture, true).GetImage()) {
            const math::Vector2 at = m_brush_effect.current_position();
            // The stroke position is truncated to whole pixels and moved by brush_shift.
            g->DrawImage(brush, x + Zest::TruncToInt(at.x) + m_brush_shift.x, y + Zest::TruncToInt(at.y) + m_brush_shift.y);
        }
    }
}

// ---- The factory -------------------------------------------------------------------------------

std::unique_ptr<fenwix::PushScreenEffect> create_push_screen_effect(fenwix::BasicScreen* screen,
                                                                   const std::string& skin_path)
{
    fenwix::Skin* common = fenwix::common_skin();
    fenwix::Skin* resources = fenwix::skin();
    const std::string key = "push_screen_effect_type";
    std::string effect_type;
    std::string effect_path = skin_path;
    // The screen's own key wins; the dialog style is consulted only when that key is missing or
    // empty.
    if (common != nullptr && common->value_exist_at(skin_path, key))
        effect_type = common->string(skin_path, key);
    // The fallback applies only when the resources skin gives the screen a "type", and only if a
    // style path comes back.
    if (effect_type.empty() && resources != nullptr && resources->value_exist_at(skin_path, "type")) {
        const std::string style_path = dialog_skin_base(skin_path);
        if (!style_path.empty()) {
            // From here on the style's node stands for the screen's node, even when the style has
            // no effect type of its own.
            effect_path = style_path;
            if (common != nullptr && common->value_exist_at(style_path, key))
                effect_type = common->string(style_path, key);
        }
    }
    if (effect_type == "WavePushScreenEffect")
        return std::make_unique<WavePushScreenEffect>(screen);
    if (effect_type == "BrushPushScreenEffect") {
        const std::string own_path_key = "BrushPushScreenEffect_skin_path";
        // The brush reads its settings at the node's own path when one is given, else at the
        // shared brush node.
        const std::string brush_path = common != nullptr && common->value_exist_at(effect_path, own_path_key)
                                           ? common->string(effect_path, own_path_key)
                                           : std::string(brush_skin_path);
        return std::make_unique<BrushPushScreenEffect>(screen, brush_path);
    }
    // An unknown type is logged through EXPECT; an empty type passes silently, and both return no
    // effect.
    EXPECT(effect_type.empty());
    return nullptr;
}

} // namespace velko::game::gui
