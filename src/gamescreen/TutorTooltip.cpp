/*
 * Builds and runs the bubble a lesson speaks in: the constructor reads the text, font and colour
 * from the skin under the given path, and layout() sizes the text, the frame and the OK button
 * from the margins. set_light_point and pause_owner lend the bubble a light on a desktop's
 * lighting and a pause of the tutor's owner, both kept in Impl. Both close paths go through Impl:
 * close gives these back, runs the on-close function and puts the bubble away, while withdraw does
 * the same without the on-close function. Every text or width change lays the bubble out again.
 */
#include "gamescreen/TutorTooltip.h"

#include <algorithm>
#include <utility>

#include "base/Error.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Events.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/Statics.h"
#include "framework/text/SysFont.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/Lighting.h"

namespace velko::game::gui {

namespace {

// The bubble's OK button, which lets a press by while the bubble holds presses: a press made in the
// moment the bubble comes up under the pointer was meant for what the player saw there before.
class OkButton : public fenwix::ImageTextPushButton {
public:
    OkButton(fenwix::Control* parent, const std::string& path) : fenwix::ImageTextPushButton(parent, path) {}

    // While presses are held, a select press is returned unhandled and never reaches the base
    // button; every other event passes through as usual.
    fenwix::EventResult handle_event(events::Event* event) override
    {
        if (holds_presses && dynamic_cast<fenwix::SelectPressEvent*>(event) != nullptr)
            return fenwix::EventResult(false);
        return fenwix::ImageTextPushButton::handle_event(event);
    }

    bool holds_presses = false;
};

} // namespace

// The bubble's state behind the pimpl; owner is the enclosing tooltip, which the OK button takes
// as its parent.
struct TutorTooltip::Impl {
    explicit Impl(TutorTooltip& owner)
        : owner(owner), text(std::make_shared<fenwix::StaticText>()),
          ok_button(&owner, std::string(kPlainPath) + "/ok")
    {
    }

    void close();
    // The light point and the pause given back, once however often.
    void give_back();
    void put_away();
    void layout();

    TutorTooltip& owner;
    std::shared_ptr<fenwix::StaticText> text;
    std::u16string text_value;
    std::unique_ptr<Zest::SysFont> fallback_font;
    Zest::Font* font = nullptr;
    OkButton ok_button;
    std::int32_t text_width = 0;
    // The desktop whose lighting holds the point, while it lives.
    GameDesktop* light_host = nullptr;
    std::weak_ptr<void> light_host_life;
    std::shared_ptr<math::Point2<std::int32_t>> light_point;
    bool holds_pause = false;
    std::weak_ptr<Tutor> tutor;
    std::function<void()> on_close;
    TutorHighlight highlight;
};

// The light and pause go back before on_close runs, and the bubble is put away only after it, so
// the on-close function still finds the bubble attached.
void TutorTooltip::Impl::close()
{
    give_back();
    if (on_close)
        on_close();
    put_away();
}

void TutorTooltip::Impl::give_back()
{
    // The light and the pause are given back once: a second close (the OK button, then the lesson)
    // would put out another bubble's equal point, or let the game run under a lesson.
    if (light_host != nullptr && light_point) {
        // The desktop may already be gone: its expired life skips the lighting, but the point is
        // dropped either way, so a later close does nothing here.
        if (!light_host_life.expired())
            light_host->lighting().remove_light_point(*light_point);
        light_point.reset();
    }
    if (holds_pause) {
        holds_pause = false;
        if (const std::shared_ptr<Tutor> held = tutor.lock())
            held->resume_owner();
    }
}

// Disabled before hidden and detached, so the empty screen can see that none of its bubbles is
// enabled.
void TutorTooltip::Impl::put_away()
{
    owner.disable();
    owner.hide();
    owner.detach();
}

// Example with a screen 1024 wide and no width set: the wrap is 341. With margins of 10, a text of
// 341 by 60 and a button of 80 by 30, the bubble is 361 by 120 and the button sits at (140, 80),
// one bottom margin below the text.
void TutorTooltip::Impl::layout()
{
    const int wrap = text_width != 0 ? text_width : app_screen_size().width / 3;
    text->set_dimensions({wrap, 0});
    text->fit_text();
    owner.set_content(text);
    const int left = owner.margin_left();
    const int top = owner.margin_top();
    const int right = owner.margin_right();
    const int bottom = owner.margin_bottom();
    text->set_position({left, top});

    const math::Dimensions2<int> text_size = text->dimensions();
    const math::Dimensions2<int> button = ok_button.dimensions();
    const int width = left + right + std::max(text_size.width, button.width);
    const int height = top + text_size.height + bottom + button.height + bottom;
    owner.set_dimensions({width, height});
    ok_button.set_position({(width - button.width) / 2, top + text_size.height + bottom});
}

TutorTooltip::TutorTooltip(const std::string& skin_path) : fenwix::Tooltip(skin_path)
{
    m_impl = std::make_unique<Impl>(*this);
    Impl& impl = *m_impl;
    // The click closes through Impl, so the OK button gives back the light and the pause just as a
    // close from the lesson does.
    impl.ok_button.set_on_click([this] { m_impl->close(); });
    impl.text->set_position({margin_left(), margin_top()});

    fenwix::Skin& resources = fenwix::existing_skin();
    impl.text_value = resources.text(skin_path + "/text");
    impl.text->set_text(impl.text_value);
    // Without a skin font, the bubble owns a fallback font, which lives as long as Impl does.
    impl.font = resources.find_font(skin_path + "/font");
    if (impl.font == nullptr) {
        impl.fallback_font = std::make_unique<Zest::SysFont>("SansSerif", 14);
        impl.font = impl.fallback_font.get();
    }
    impl.text->set_font(impl.font);
    impl.text->set_color(resources.color(skin_path + "/text"));
    impl.layout();
}

TutorTooltip::~TutorTooltip()
{
    // The text lets go of the font before the fallback goes.
    m_impl->text->set_font(nullptr);
    m_impl.reset();
}

void TutorTooltip::set_text(const std::u16string& text)
{
    m_impl->text_value = text;
    m_impl->text->set_text(text);
    m_impl->layout();
}

void TutorTooltip::set_text_width(std::int32_t width)
{
    m_impl->text_width = width;
    m_impl->layout();
}

void TutorTooltip::relayout()
{
    m_impl->layout();
}

void TutorTooltip::set_highlight(const TutorHighlight& highlight)
{
    m_impl->highlight = highlight;
}

const TutorHighlight& TutorTooltip::highlight() const
{
    return m_impl->highlight;
}

// The point is kept in its own copy, which give_back removes from the same desktop's lighting.
void TutorTooltip::set_light_point(GameDesktop& desktop, math::Point2<std::int32_t> point)
{
    m_impl->light_host = &desktop;
    m_impl->light_host_life = desktop.life();
    m_impl->light_point = std::make_shared<math::Point2<std::int32_t>>(point);
    desktop.lighting().add_light_point(point);
}

// The tutor is held weakly: if it is gone by the time of the close, nothing is resumed.
void TutorTooltip::pause_owner(Tutor& tutor)
{
    m_impl->holds_pause = true;
    m_impl->tutor = tutor.link();
    tutor.pause_owner();
}

void TutorTooltip::set_on_close(std::function<void()> on_close)
{
    m_impl->on_close = std::move(on_close);
}

void TutorTooltip::close()
{
    m_impl->close();
}

// Unlike close, the on-close function is skipped, so a lesson that teaches or postpones on close
// does neither.
void TutorTooltip::withdraw()
{
    m_impl->give_back();
    m_impl->put_away();
}

const std::u16string& TutorTooltip::text() const
{
    return m_impl->text_value;
}

std::int32_t TutorTooltip::text_width() const
{
    return m_impl->text_width;
}

fenwix::StaticText& TutorTooltip::text_control() const
{
    return *m_impl->text;
}

fenwix::ImageTextPushButton& TutorTooltip::ok_button() const
{
    return m_impl->ok_button;
}

Zest::Font* TutorTooltip::font() const
{
    return m_impl->font;
}

bool TutorTooltip::uses_fallback_font() const
{
    return m_impl->fallback_font != nullptr;
}

// The flag lives on the button, which checks it on every event.
void TutorTooltip::set_holds_presses(bool holds)
{
    m_impl->ok_button.holds_presses = holds;
}

bool TutorTooltip::holds_presses() const
{
    return m_impl->ok_button.holds_presses;
}

bool TutorTooltip::holds_pause() const
{
    return m_impl->holds_pause;
}

} // namespace velko::game::gui
