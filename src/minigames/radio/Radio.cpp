#include "minigames/radio/Radio.h"

#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "base/Profiler.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/Image.h"
#include "framework/display/SharedImage.h"
#include "framework/graphics/Graphics.h"
#include "minigames/AcceleratedMotion.h"
#include "minigames/PictureCache.h"
#include "minigames/radio/RadioSettings.h"

namespace velko::radio {

namespace {

constexpr float two_pi = 6.2831855f;
// The player's wavelength changes by this much per click.
constexpr float length_step = 5.0f;

struct Wave {
    WaveParams params;
    // Radians in [0, 2pi).
    float phase = 0.0f;

    void advance(float dt)
    {
        phase = wrap_to_range(phase + params.speed / params.length * dt * two_pi, 0.0f, two_pi);
    }

    // The box outlined in the context's colour, then the samples of every pixel column joined in
    // the wave's colour, straight on the target image: the wave is not clipped to the box.
    void draw(Zest::Graphics* g) const
    {
        g->DrawRect(params.x0, params.y0, params.x1 - params.x0, params.y1 - params.y0);
        const float mid = static_cast<float>((params.y0 + params.y1) / 2);
        Zest::Image* target = g->GetDestImage();
        const int mode = g->GetDrawMode();
        float previous_x = 0.0f;
        float previous_y = 0.0f;
        bool first = true;
        // Counted in integers: a float column would stop advancing past 2^24.
        for (std::int64_t column = params.x0; column < params.x1; ++column) {
            const float x = static_cast<float>(column);
            const float y = std::sin((x - static_cast<float>(params.x0)) / params.length * two_pi + phase) *
                                params.amplitude * 0.5f +
                            mid;
            if (!first)
                target->DrawLine(previous_x + g->mTransX, previous_y + g->mTransY, x + g->mTransX, y + g->mTransY,
                                 params.color, mode);
            previous_x = x;
            previous_y = y;
            first = false;
        }
    }
};

} // namespace

struct Radio::Impl_ {
    explicit Impl_(Radio* owner_game) : owner(owner_game) {}

    Zest::Image* picture(const std::string& path) { return pictures.picture(path); }

    Radio* owner;
    minigames::PictureCache pictures;
    std::shared_ptr<RadioSettings> settings;
    Wave wave_dst;
    Wave wave_user;
};

Radio::Radio() : m_impl(std::make_unique<Impl_>(this)) {}

Radio::~Radio() = default;

void Radio::create(std::shared_ptr<fenwix::MiniGameSettingsBase> settings)
{
    release();
    m_impl->settings = std::static_pointer_cast<RadioSettings>(std::move(settings));
    m_impl->wave_dst.params = m_impl->settings->wave_dst;
    m_impl->wave_user.params = m_impl->settings->wave_user;
}

void Radio::release()
{
    m_impl->settings.reset();
}

void Radio::on_select_press()
{
    m_impl->wave_user.params.length += length_step;
}

void Radio::on_context_press()
{
    // A length of 0 or less would divide the wave's phase and samples by nothing.
    if (m_impl->wave_user.params.length - length_step > 0.0f)
        m_impl->wave_user.params.length -= length_step;
}

void Radio::on_update(float dt)
{
    ProfileScope scope("Radio::on_update()");
    m_impl->wave_dst.advance(dt);
    m_impl->wave_user.advance(dt);
}

void Radio::draw(Zest::Graphics* g)
{
    if (m_impl->settings) {
        if (Zest::Image* background = m_impl->picture(m_impl->settings->background_path()))
            g->DrawImage(background, 0, 0);
    }
    m_impl->wave_dst.draw(g);
    m_impl->wave_user.draw(g);
}

const WaveParams& Radio::wave_dst() const
{
    return m_impl->wave_dst.params;
}

const WaveParams& Radio::wave_user() const
{
    return m_impl->wave_user.params;
}

float Radio::phase_dst() const
{
    return m_impl->wave_dst.phase;
}

float Radio::phase_user() const
{
    return m_impl->wave_user.phase;
}

} // namespace velko::radio
