#include "logic/game/ClickError.h"

#include <cmath>

#include "base/ConfigStore.h"
#include "base/Stream.h"

namespace velko::game::logic {

namespace {

fenwix::ConfigValueReadOnly<float> s_click_error("bad_clicks/@click_error", 2.0f);
fenwix::ConfigValueReadOnly<float> s_error_for_foul("bad_clicks/@error_for_foul", 5.0f);
fenwix::ConfigValueReadOnly<float> s_error_fall_speed("bad_clicks/@error_fall_speed", 1.0f);

} // namespace

bool ClickError::add(bool reset)
{
    m_error += s_click_error.value();
    if (m_error < s_error_for_foul.value())
        return false;
    // Without reset the level stays at the threshold: every further counted bad click is a foul
    // until time lowers it.
    if (reset)
        m_error = 0.0f;
    return true;
}

void ClickError::fall(float dt)
{
    m_error -= s_error_fall_speed.value() * dt;
    if (m_error < 0.0f)
        m_error = 0.0f;
}

void ClickError::write(io::OStream& out) const
{
    out << version;
    out << m_error;
}

void ClickError::read(io::IStream& in)
{
    unsigned char stored_version = 0;
    float error = 0.0f;
    in >> stored_version;
    in >> error;
    if (!in.usable())
        return;
    // A damaged save must not leave a level that never falls (NaN) or never fouls (negative).
    m_error = std::isfinite(error) && error > 0.0f ? error : 0.0f;
}

} // namespace velko::game::logic
