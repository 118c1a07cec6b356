#include "gamescreen/Interface.h"

#include <cstdint>
#include <string>

#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/Image.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "gamescreen/GameDesktop.h"
#include "logic/game/Game.h"
#include "shell/GameScreenSystem.h"
#include "shell/ImagesCache.h"

namespace velko::game::gui {

namespace {

const std::string kRoot = "menu/game/interface";

} // namespace

struct Interface::Impl_ {
    Impl_(GameDesktop& desktop, core::Session& session)
        : desktop(desktop), session(session), menu(&desktop, kRoot + "/menu"), campaign(&desktop, kRoot + "/campaign"),
          restart(&desktop, kRoot + "/restart"), tip(&desktop, kRoot + "/tip"),
          close(&desktop, kRoot + "/close_dyn_obj")
    {
        menu.set_on_click([this] { on_menu(); });
        campaign.set_on_click([this] { on_campaign(); });
        close.hide();
        load_skin();
    }

    void load_skin()
    {
        if (const fenwix::Skin* skin = fenwix::skin()) {
            position = skin->position(kRoot);
            const std::string background_name = skin->string(kRoot, "background");
            if (!background_name.empty())
                background = images.image(background_name, true);
        }
        overlay = images.image("data/Gui/backgrounds/interface1", false);
    }

    void on_menu()
    {
        if (on_break)
            on_break();
    }

    void on_campaign()
    {
        if (!desktop.screen_system().is_idle() || !desktop.is_on_top_screen())
            return;
        if (on_leave_level)
            on_leave_level();
    }

    void hide_buttons()
    {
        menu.hide();
        campaign.hide();
        restart.hide();
        tip.hide();
        close.hide();
    }

    GameDesktop& desktop;
    core::Session& session;
    fenwix::ImageTextPushButton menu;
    fenwix::ImageTextPushButton campaign;
    fenwix::ImageTextPushButton restart;
    fenwix::ImageTextPushButton tip;
    fenwix::ImageTextPushButton close;
    Callback on_break;
    Callback on_leave_level;
    math::Point2<std::int32_t> position;
    ImagesCache images;
    ImagesCache::ImagePtr background;
    ImagesCache::ImagePtr overlay;
};

Interface::Interface(GameDesktop& desktop, core::Session& session)
    : m_impl(std::make_unique<Impl_>(desktop, session))
{
}

Interface::~Interface() = default;

void Interface::draw(Zest::Graphics& g, float /*game_dt*/, float /*step*/)
{
    Impl_& impl = *m_impl;
    if (!impl.desktop.is_enabled() || impl.desktop.game().editor_mode() != 0 || !impl.desktop.has_level_id()) {
        impl.hide_buttons();
        return;
    }
    if (Zest::Image* background = impl.background.GetImage())
        g.DrawImage(background, impl.position.x, impl.position.y);
    if (Zest::Image* overlay = impl.overlay.GetImage())
        g.DrawImage(overlay, impl.position.x, impl.position.y);
}

void Interface::set_on_break(Callback callback)
{
    m_impl->on_break = std::move(callback);
}

void Interface::set_on_leave_level(Callback callback)
{
    m_impl->on_leave_level = std::move(callback);
}

const Interface::Callback& Interface::on_break() const
{
    return m_impl->on_break;
}

const Interface::Callback& Interface::on_leave_level() const
{
    return m_impl->on_leave_level;
}

void Interface::hide_buttons()
{
    m_impl->hide_buttons();
}

void Interface::reset()
{
    // The tasks list view and the bonus task, which a reset empties, come with their panels.
}

bool Interface::covers(int x, int y) const
{
    const Impl_& impl = *m_impl;
    auto* background = dynamic_cast<Zest::MemoryImage*>(impl.background.GetImage());
    if (background == nullptr)
        return false;
    // As unsigned, a point left of or above the panel is outside as well.
    const auto dx = static_cast<std::uint32_t>(x - impl.position.x);
    const auto dy = static_cast<std::uint32_t>(y - impl.position.y);
    const auto width = static_cast<std::uint32_t>(background->GetWidth());
    const auto height = static_cast<std::uint32_t>(background->GetHeight());
    if (dx >= width || dy >= height)
        return false;
    const std::uint32_t* bits = background->GetBits();
    return bits != nullptr && (bits[dy * width + dx] >> 24) != 0;
}

fenwix::IntRect Interface::rect() const
{
    const Impl_& impl = *m_impl;
    const Zest::Image* background = impl.background.GetImage();
    const int width = background != nullptr ? background->GetWidth() : 0;
    const int height = background != nullptr ? background->GetHeight() : 0;
    return {impl.position.x, impl.position.y, impl.position.x + width, impl.position.y + height};
}

fenwix::ImageTextPushButton& Interface::menu_button() const
{
    return m_impl->menu;
}

fenwix::ImageTextPushButton& Interface::campaign_button() const
{
    return m_impl->campaign;
}

fenwix::ImageTextPushButton& Interface::restart_button() const
{
    return m_impl->restart;
}

fenwix::ImageTextPushButton& Interface::tip_button() const
{
    return m_impl->tip;
}

fenwix::ImageTextPushButton& Interface::close_button() const
{
    return m_impl->close;
}

} // namespace velko::game::gui
