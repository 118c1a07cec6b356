#include "fenwix/gui/Statics.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>

#include "fenwix/gui/PushScreenEffect.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/Image.h"
#include "framework/display/SharedImage.h"

namespace velko::fenwix {

namespace {

// a + b, kept inside the int range.
int add_clamped(int a, double b)
{
    const double sum = static_cast<double>(a) + b;
    if (!(sum == sum))
        return a;
    if (sum >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (sum <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(sum);
}

} // namespace

StaticText::StaticText() = default;

StaticText::StaticText(Control* parent, const std::string& path) : BasicStatic(parent, path)
{
    if (!path.empty())
        load_skin(path);
}

StaticText::~StaticText() = default;

void StaticText::load_skin(const std::string& path)
{
    Skin* resources = skin();
    if (!resources)
        return;
    const math::Dimensions2<std::int32_t> size = resources->dimensions(path);
    set_dimensions({size.width, size.height});
    const math::Dimensions2<int> given = dimensions();
    m_spot.set_dimensions(given.width, given.height);
    m_spot.set_text(resources->text(path));
    try {
        Zest::Font* font = resources->font_by_id(path + "/font");
        if (!font)
            font = resources->find_font(path + "/font");
        m_spot.set_font(font);
    } catch (const std::exception&) {
        // A font named but not loaded: the text stays without one and draws nothing until set.
    }
    m_spot.set_color(resources->color(path));
}

void StaticText::set_text(const std::u16string& text)
{
    m_spot.set_text(text);
    if (m_typing)
        restart_typing();
    mark_dirty();
}

void StaticText::set_font(Zest::Font* font)
{
    m_spot.set_font(font);
    mark_dirty();
}

void StaticText::set_color(const Zest::Color& color)
{
    m_spot.set_color(color);
    mark_dirty();
}

void StaticText::fit_text()
{
    const math::Dimensions2<int> size = dimensions();
    m_spot.set_dimensions(size.width, size.height);
    m_spot.fit();
    const math::Dimensions2<int> fitted = m_spot.dimensions();
    set_dimensions({fitted.width, fitted.height});
}

void StaticText::set_typing(int step, float interval)
{
    // Only a positive interval ever counts down; any other would type forever.
    m_typing = interval > 0.0f;
    m_step = step;
    m_interval = m_typing ? interval : 0.0f;
    if (m_typing)
        restart_typing();
}

void StaticText::restart_typing()
{
    m_elapsed = 0.0f;
    m_fade_fraction = 0.0f;
    m_shown = 0;
    m_fade_count = m_step;
    m_spot.set_fade(m_step, 0.0f);
    m_spot.set_visible_count(0);
    mark_dirty();
}

void StaticText::update_typing(float seconds)
{
    if (!m_typing)
        return;
    const int shown_before = m_shown;
    const float fade_before = m_fade_fraction;
    m_elapsed += seconds;
    while (m_elapsed > m_interval) {
        const float rest = m_elapsed - m_interval;
        if (!(rest < m_elapsed)) {
            // Too much time for the interval to count down from: the whole steps at once.
            const double steps = std::floor(static_cast<double>(m_elapsed) / m_interval);
            m_shown = add_clamped(m_shown, steps * m_step);
            m_elapsed = std::fmod(m_elapsed, m_interval);
            break;
        }
        m_elapsed = rest;
        m_shown = add_clamped(m_shown, m_step);
    }
    m_fade_fraction = m_elapsed / m_interval;
    m_spot.set_visible_count(m_shown);
    m_spot.set_fade(m_fade_count, m_fade_fraction);
    // Drawn again only when more letters show or the fading one changed; once every letter was
    // fully shown the counting goes on unseen.
    const bool all_shown_before = static_cast<std::size_t>(std::max(shown_before, 0)) >= m_spot.text().size();
    if (!all_shown_before && (m_shown != shown_before || m_fade_fraction != fade_before))
        mark_dirty();
}

void StaticText::draw(Zest::Graphics* g)
{
    m_spot.draw_visible(g);
}

void StaticText::on_resize(math::Dimensions2<int>& size)
{
    m_spot.set_dimensions(size.width, size.height);
}

// A picture file is shared through the skin's cache; the handle keeps it alive for the spot even
// when the cache lets it go.
struct StaticImage::Picture {
    Zest::SharedImageHandle handle;
};

StaticImage::StaticImage(const std::string& path) : BasicStatic(path), m_path(path)
{
    load_image();
}

StaticImage::StaticImage(Control* parent, const std::string& path) : BasicStatic(parent, path), m_path(path)
{
    load_image();
}

StaticImage::~StaticImage() = default;

void StaticImage::load_image()
{
    if (m_path.empty())
        return;
    Zest::Image* image = nullptr;
    if (Skin* resources = skin()) {
        // Only a path value names a file; without one there is nothing to load.
        if (resources->value_exist(m_path + "/@path")) {
            auto picture = std::make_unique<Picture>();
            picture->handle = resources->path_image(m_path, false);
            image = picture->handle.GetImage();
            if (image)
                m_picture = std::move(picture);
        }
        if (!image)
            image = resources->find_image(m_path);
    }
    m_spot.set_image(image);
    // The control keeps the size the skin gave it; the image is clipped to that.
    const math::Dimensions2<int> size = dimensions();
    m_spot.set_dimensions(size.width, size.height);
}

void StaticImage::set_image(Zest::Image* image)
{
    m_spot.set_image(image);
    mark_dirty();
    if (image)
        set_dimensions({image->GetWidth(), image->GetHeight()});
}

math::Dimensions2<int> StaticImage::image_dimensions() const
{
    return m_spot.image_dimensions();
}

void StaticImage::draw(Zest::Graphics* g)
{
    m_spot.draw_visible(g);
}

void StaticImage::on_resized()
{
    const math::Dimensions2<int> size = dimensions();
    m_spot.set_dimensions(size.width, size.height);
}

void PushScreenEffectControl::set_effect(PushScreenEffect* effect)
{
    m_effect = effect;
    m_drawn = false;
}

// Shown over the whole screen while an effect plays: nothing below may react meanwhile.
EventResult PushScreenEffectControl::accept_event(events::Event* /*event*/)
{
    return EventResult(true);
}

EventResult PushScreenEffectControl::handle_event(events::Event* /*event*/)
{
    return EventResult(true);
}

void PushScreenEffectControl::draw(Zest::Graphics* g)
{
    if (!m_effect)
        return;
    m_drawn = true;
    m_effect->on_draw(g);
}

} // namespace velko::fenwix
