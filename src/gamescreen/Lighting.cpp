#include "gamescreen/Lighting.h"

#include "base/ConfigStore.h"
#include "base/Error.h"
#include "base/Profiler.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/Image.h"
#include "framework/graphics/Graphics.h"

namespace velko::game::gui {

namespace {

// Draw mode 2 multiplies the scene by the picture.
constexpr int kDrawModeMultiply = 2;

bool accelerated()
{
    return user_config().get<bool>("screen/@acceleration_3d", false);
}

Zest::SharedImageHandle uncached_picture(const std::string& path)
{
    const fenwix::Skin* skin = fenwix::skin();
    return skin != nullptr && !path.empty() ? skin->animation(path, true) : Zest::SharedImageHandle();
}

} // namespace

Lighting::Lighting(GameDesktop& desktop)
    : m_desktop(desktop), m_software(uncached_picture("data//Gui//Images//darkening_software"))
{
}

Lighting::~Lighting() = default;

void Lighting::set_darkening(const std::string& path)
{
    m_darkening_path = path;
    m_hardware = uncached_picture(path);
    const Zest::Image* hardware = m_hardware.GetImage();
    if (hardware == nullptr)
        return;
    const Zest::Image* software = m_software.GetImage();
    if (software == nullptr) {
        expect_failed("m_lighting_original[software]");
        return;
    }
    EXPECT(software->GetWidth() == hardware->GetWidth());
    EXPECT(software->GetHeight() == hardware->GetHeight());
}

bool Lighting::is_on() const
{
    return m_hardware.GetImage() != nullptr;
}

void Lighting::draw(Zest::Graphics& g)
{
    if (!is_on())
        return;
    ProfileScope scope("Lighting::draw");
    if (!accelerated()) {
        if (Zest::Image* software = m_software.GetImage())
            g.DrawImage(software, 0, 0);
        return;
    }
    const int mode = g.GetDrawMode();
    g.SetDrawMode(kDrawModeMultiply);
    g.DrawImage(m_hardware.GetImage(), 0, 0);
    g.SetDrawMode(mode);
}

} // namespace velko::game::gui
