#include "fenwix/gui/Statics.h"

#include <memory>
#include <utility>

#include "fenwix/gui/PushScreenEffect.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/Image.h"
#include "framework/display/SharedImage.h"

namespace velko::fenwix {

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
