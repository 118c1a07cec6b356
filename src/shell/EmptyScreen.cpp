#include "shell/EmptyScreen.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <utility>

#include "base/Log.h"
#include "fenwix/gui/Control.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "gamescreen/Tutor.h"
#include "gamescreen/TutorTooltip.h"
#include "shell/GameScreenSystem.h"

namespace velko::game::gui {

namespace {

Logger s_log_info("game.tutor", Logger::info_flag);

// Black at alpha 128.
constexpr std::uint32_t kDark = 0x80000000u;

// How long, in milliseconds of the screen system's steps, a bubble takes no press once the screen is
// up: less than a player needs to see the bubble, read it and aim at its OK.
constexpr std::int64_t kPressHoldMs = 500;

// The picture's opacity cut out of the layer with the picture's top-left corner at (x, y).
void cut_out(Zest::MemoryImage& layer, Zest::Image& picture, std::int32_t x, std::int32_t y)
{
    const std::int32_t width = picture.GetWidth();
    const std::int32_t height = picture.GetHeight();
    if (width <= 0 || height <= 0)
        return;
    Zest::MemoryImage drawn;
    drawn.Create(width, height);
    drawn.Clear();
    {
        Zest::Graphics g(&drawn);
        g.DrawImage(&picture, 0, 0);
    }
    const std::uint32_t* source = drawn.GetBits();
    std::uint32_t* bits = layer.GetBits();
    if (source == nullptr || bits == nullptr)
        return;
    const std::int32_t layer_width = layer.GetWidth();
    const std::int32_t layer_height = layer.GetHeight();
    for (std::int32_t i = 0; i < height; ++i) {
        const std::int32_t ly = y + i;
        if (ly < 0 || ly >= layer_height)
            continue;
        for (std::int32_t j = 0; j < width; ++j) {
            const std::int32_t lx = x + j;
            if (lx < 0 || lx >= layer_width)
                continue;
            std::uint32_t& pixel = bits[static_cast<std::size_t>(ly) * static_cast<std::size_t>(layer_width) +
                                        static_cast<std::size_t>(lx)];
            const std::uint32_t p = source[static_cast<std::size_t>(i) * static_cast<std::size_t>(width) +
                                           static_cast<std::size_t>(j)] >> 24;
            const std::uint32_t a = pixel >> 24;
            pixel = (((a * (255u - p) + 127u) / 255u) << 24) | (pixel & 0x00FFFFFFu);
        }
    }
    layer.BitsChanged();
}

} // namespace

EmptyScreen::EmptyScreen(ScreenSystem* system, Tutor& tutor)
    : BasicScreen(system, kSkinPath), m_tutor(tutor.link())
{
    set_shade(0.0f);
    fenwix::ScreenControl* root = control();
    if (root->dimensions().width == 0 && root->dimensions().height == 0) {
        const math::Dimensions2<std::int32_t> screen = fenwix::screen_size();
        root->set_dimensions({screen.width, screen.height});
    }
    const math::Dimensions2<std::int32_t> size = root->dimensions();
    m_dark_layer = std::make_unique<Zest::MemoryImage>();
    m_dark_layer->Create(std::max(size.width, 1), std::max(size.height, 1));
    std::fill_n(m_dark_layer->GetBits(), m_dark_layer->PixelCount(), kDark);
    m_dark_layer->BitsChanged();
}

EmptyScreen::~EmptyScreen() = default;

void EmptyScreen::add_control(std::shared_ptr<fenwix::Control> control)
{
    if (!control)
        return;
    this->control()->add_child(control.get());
    if (auto* tooltip = dynamic_cast<TutorTooltip*>(control.get())) {
        tooltip->set_holds_presses(true);
        // Added on a screen already up, the bubble is first shown at this step's frame; before, at the
        // frame of the step the screen comes up in (on_activated starts its count then).
        m_holds.push_back({control, m_up ? -screen_system().time_ms() : 0});
        const TutorHighlight& highlight = tooltip->highlight();
        if (highlight.image)
            cut_out(*m_dark_layer, *highlight.image, highlight.x, highlight.y);
    }
    m_controls.push_back(std::move(control));
    this->control()->mark_dirty();
}

void EmptyScreen::on_screen_control_draw(Zest::Graphics* g)
{
    g->DrawImage(m_dark_layer.get(), 0, 0);
}

void EmptyScreen::on_activated()
{
    BasicScreen::on_activated();
    if (!m_up) {
        m_up = true;
        // This step's frame is the first that shows the bubbles: they have been seen from the next.
        m_seen_ms = -screen_system().time_ms();
        for (Hold& hold : m_holds)
            hold.seen_ms = -screen_system().time_ms();
    }
}

void EmptyScreen::on_disabled()
{
    BasicScreen::on_disabled();
    if (m_finished)
        return;
    // Taken off the stack before its bubbles were closed (it stepped aside for a screen pushed in its
    // first moment): the lesson was not read. Its bubbles go without what closing them does.
    m_finished = true;
    for (const std::shared_ptr<fenwix::Control>& control : m_controls) {
        if (auto* tooltip = dynamic_cast<TutorTooltip*>(control.get())) {
            tooltip->withdraw();
        } else {
            control->disable();
            control->hide();
        }
    }
    if (const std::shared_ptr<Tutor> tutor = m_tutor.lock())
        tutor->finish();
}

bool EmptyScreen::steps_aside() const
{
    return !m_finished && !m_takes_input;
}

void EmptyScreen::on_calculate()
{
    BasicScreen::on_calculate();
    if (m_finished)
        return;
    if (m_up && !m_takes_input && is_top()) {
        m_seen_ms += screen_system().time_ms();
        if (m_seen_ms >= kPressHoldMs) {
            m_takes_input = true;
            if (const std::shared_ptr<Tutor> tutor = m_tutor.lock())
                tutor->lesson_screen_up();
        }
    }
    if (m_up) {
        // Each bubble counts its own time seen: one added late is not ready the moment it shows.
        const std::int64_t step_ms = screen_system().time_ms();
        std::erase_if(m_holds, [step_ms](Hold& hold) {
            const std::shared_ptr<fenwix::Control> bubble = hold.bubble.lock();
            if (!bubble)
                return true;
            hold.seen_ms += step_ms;
            if (hold.seen_ms < kPressHoldMs)
                return false;
            static_cast<TutorTooltip&>(*bubble).set_holds_presses(false);
            return true;
        });
    }
    for (const std::shared_ptr<fenwix::Control>& control : m_controls)
        if (control->is_enabled())
            return;
    m_finished = true;
    screen_system().pop_screen();
    if (const std::shared_ptr<Tutor> tutor = m_tutor.lock())
        tutor->finish();
    else
        s_log_info << "EmptyScreen: the lesson's tutor is gone; nothing to resume" << std::endl;
}

} // namespace velko::game::gui
