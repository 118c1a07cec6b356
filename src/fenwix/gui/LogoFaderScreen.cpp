#include "fenwix/gui/LogoFaderScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <list>
#include <string>

#include "fenwix/gui/ScreenSystem.h"
#include "fenwix/gui/Skin.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Color.h"
#include "framework/graphics/Graphics.h"

namespace velko::fenwix {

namespace {

constexpr std::uint32_t opaque_black = 0xFF000000u;

enum Phase : std::int32_t { idle = 0, fading_in = 1, holding = 2, fading_out = 3 };

// The configured screen, or the application's size before one is configured.
math::Dimensions2<int> application_size()
{
    math::Dimensions2<std::int32_t> size = screen_size();
    if ((size.width <= 0 || size.height <= 0) && Zest::gZestAppBase != nullptr)
        size = {Zest::gZestAppBase->mWidth, Zest::gZestAppBase->mHeight};
    return {size.width, size.height};
}

// The callback is copied first: it may pop and destroy the screen that holds it.
void call(const std::function<void()>& callback)
{
    if (!callback)
        return;
    const std::function<void()> copy = callback;
    copy();
}

} // namespace

// ---- ImageLogoFaderObject ----------------------------------------------------------------------

void ImageLogoFaderObject::draw(Zest::Graphics* g, float fraction)
{
    Zest::Image* destination = g->GetDestImage();
    if (!m_image || destination == nullptr)
        return;
    const int alpha = static_cast<int>(std::lround(std::clamp(fraction, 0.0f, 1.0f) * 255.0f));
    // The blit cuts what reaches past the destination.
    destination->BlitImage(m_image.get(), 0, 0, Zest::Rect(0, 0, m_image->GetWidth(), m_image->GetHeight()),
                           Zest::Color(255, 255, 255, alpha), 0);
}

// ---- CancelControl -----------------------------------------------------------------------------

EventResult CancelControl::accept_event(events::Event* event)
{
    return EventResult(dynamic_cast<SelectPressEvent*>(event) != nullptr ||
                       dynamic_cast<KeyPressEvent*>(event) != nullptr);
}

EventResult CancelControl::handle_event(events::Event* /*event*/)
{
    if (m_on_cancel) {
        const std::function<void()> callback = m_on_cancel;
        callback();
    }
    return EventResult();
}

// ---- LogoFaderScreen ---------------------------------------------------------------------------

struct LogoFaderScreen::Impl {
    explicit Impl(Control* root_control) : root(root_control), cancel([this] { finish(); }) {}

    // Ends a phase whose time is up; runs after every draw that reached a logo.
    void step();
    // Skips what is left of the queue.
    void finish();

    std::list<std::shared_ptr<LogoFaderObject>> logos;
    Zest::MemoryImage background;
    float hold_time = 2.0f;
    float fade_time = 2.0f;
    float timer = 0.0f;
    bool drawn = true;
    std::int32_t phase = idle;
    float time_step = 0.032f;
    std::function<void()> on_finished;
    Control* root;
    CancelControl cancel;
};

void LogoFaderScreen::Impl::step()
{
    if (logos.empty() || timer > 0.0f)
        return;
    switch (phase) {
    case fading_in:
        phase = holding;
        timer = hold_time;
        break;
    case holding:
        phase = fading_out;
        timer = fade_time;
        break;
    case fading_out:
        logos.pop_front();
        if (logos.empty()) {
            phase = idle;
            call(on_finished);
            return;
        }
        phase = fading_in;
        timer = fade_time;
        break;
    default:
        break;
    }
}

void LogoFaderScreen::Impl::finish()
{
    logos.clear();
    // Logos queued later start from the beginning of their fade-in.
    phase = idle;
    call(on_finished);
}

LogoFaderScreen::LogoFaderScreen(ScreenSystem* system)
    : BasicScreen(system, std::string()), m_impl(std::make_unique<Impl>(control()))
{
    const math::Dimensions2<int> size = application_size();
    Zest::MemoryImage& background = m_impl->background;
    background.Create(size.width, size.height);
    if (std::uint32_t* bits = background.GetBits()) {
        std::fill_n(bits, background.PixelCount(), opaque_black);
        background.BitsChanged();
    }
    m_impl->root->add_child(&m_impl->cancel);
    m_impl->root->set_position({0, 0});
    m_impl->root->set_dimensions({size.width, size.height});
}

// The cancel control leaves the root as it goes, before the root does.
LogoFaderScreen::~LogoFaderScreen() = default;

void LogoFaderScreen::add_image_logo(std::shared_ptr<Zest::Image> image)
{
    m_impl->logos.push_back(std::make_shared<ImageLogoFaderObject>(std::move(image)));
}

void LogoFaderScreen::set_on_finished(std::function<void()> on_finished)
{
    m_impl->on_finished = std::move(on_finished);
}

void LogoFaderScreen::set_time_step(float seconds)
{
    m_impl->time_step = seconds;
}

void LogoFaderScreen::on_calculate()
{
    BasicScreen::on_calculate();
    Impl& impl = *m_impl;
    if (impl.logos.empty()) {
        // The owner pops the screen; until then the callback is called again on every step.
        call(impl.on_finished);
        return;
    }
    // Time runs only between draws: a phase lasts a whole number of drawn frames.
    if (!impl.drawn)
        return;
    impl.drawn = false;
    if (impl.phase == idle) {
        impl.phase = fading_in;
        impl.timer = impl.fade_time;
    }
    impl.timer -= impl.time_step;
    impl.root->mark_dirty();
}

void LogoFaderScreen::on_screen_control_draw(Zest::Graphics* g)
{
    Impl& impl = *m_impl;
    impl.drawn = true;
    g->DrawImage(&impl.background, 0, 0);
    if (impl.phase == idle || impl.logos.empty())
        return;
    float fraction = 1.0f;
    const float elapsed = (impl.fade_time - impl.timer) / impl.fade_time;
    if (impl.phase == fading_in)
        fraction = elapsed;
    else if (impl.phase == fading_out)
        fraction = 1.0f - elapsed;
    if (fraction > 1.0f)
        fraction = 1.0f;
    if (fraction > 0.0f)
        impl.logos.front()->draw(g, fraction);
    impl.step();
}

} // namespace velko::fenwix
