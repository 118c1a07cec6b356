/*
 * Builds the credits' slide show from the common skin and runs it on the credits screen. The
 * CreditsSlides constructor renders each slide's caption into an in-memory image once, stopping at
 * the first slide whose picture does not load. update raises the fade and counts time on the
 * slide, and draw fades the previous slide out under the current one. CreditsScreen owns the
 * slides, passes them the step time on each calculate, draws them over its background and pops
 * itself through on_back, which the ok button also calls.
 */
#include "shell/CreditsScreen.h"

#include <algorithm>

#include "base/Error.h"
#include "base/Profiler.h"
#include "base/StringUtils.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/TextSpots.h"
#include "framework/display/Image.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "shell/GameScreenSystem.h"
#include "shell/GuiDrawing.h"

namespace velko::game::gui {

namespace {

const std::string k_slides = "menu/credits/slides";

} // namespace

// ---- CreditsSlides ----

CreditsSlides::CreditsSlides()
{
    const fenwix::Skin* common = fenwix::common_skin();
    // Without "slide_time" no text images are made, and update and draw both return at once on the
    // empty list.
    if (common == nullptr || !common->value_exist_at(k_slides, "slide_time"))
        return;
    m_images_dir = common->string(k_slides, "images_dir");
    m_alpha_inc_time = common->float_value(k_slides, "alpha_inc_time");
    m_slide_time = common->float_value(k_slides, "slide_time");
    // Only the box's centre is used later: position (100, 400) with dimensions (600, 80) gives
    // left 100, right 700, top 400, bottom 480, so the centre is (400, 440).
    const auto [ix, iy] = parse_int_pair(common->string(k_slides + "/image", "position"));
    m_image_position = {ix, iy};
    const auto [tx, ty] = parse_int_pair(common->string(k_slides + "/text", "position"));
    const auto [tw, th] = parse_int_pair(common->string(k_slides + "/text", "dimensions"));
    m_left = tx;
    m_top = ty;
    m_right = tx + tw;
    m_bottom = ty + th;

    const Zest::Color color = common->color(k_slides + "/text");
    const std::string font_id = common->string(k_slides + "/text", "id");
    const fenwix::Skin* resources = fenwix::skin();
    // With no resources skin or an empty "id" the font stays null and is passed on to
    // make_text_spot as it is.
    Zest::Font* font = resources != nullptr && !font_id.empty() ? resources->find_font(font_id) : nullptr;
    // Each picture that loads gets exactly one text image, so m_text_images.size() is the slide
    // count, and every index check elsewhere relies on that.
    for (std::uint32_t n = 0;; ++n) {
        if (image(picture_name(n), false).GetImage() == nullptr)
            break;
        const std::string key = k_slides + "/slide" + std::to_string(n);
        // With no resources skin the key itself becomes the visible text.
        const std::u16string text = resources != nullptr ? resources->text(key) : wide_string(key);
        // The caption is wrapped to the text box width tw.
        const std::unique_ptr<fenwix::TextSpot> spot = make_text_spot(text, font, color, tw, false);
        const math::Dimensions2<int> size = spot->dimensions();
        auto picture = std::make_shared<Zest::MemoryImage>();
        picture->Create(size.width, size.height);
        picture->Clear();
        // An empty caption measures 0 wide or high, so nothing is drawn on it. It is still pushed,
        // keeping index n matched to picture n.
        if (size.width > 0 && size.height > 0) {
            Zest::Graphics g(picture.get());
            spot->draw(&g);
        }
        m_text_images.push_back(std::move(picture));
    }
}

CreditsSlides::~CreditsSlides() = default;

std::string CreditsSlides::picture_name(std::uint32_t n) const
{
    return m_images_dir + "/slide" + std::to_string(n);
}

void CreditsSlides::update(float dt)
{
    if (m_text_images.empty())
        return;
    // Alpha goes from 0 to 255 over alpha_inc_time seconds. With 0.5 s it gains 510 per second,
    // about 16.8 per 33 ms step, and is full after about 16 steps. A time of 0 or less shows the
    // slide at full alpha at once.
    if (m_alpha_inc_time > 0.0f)
        m_slide_alpha += 255.0f / m_alpha_inc_time * dt;
    else
        m_slide_alpha = 255.0f;
    m_slide_alpha = std::min(m_slide_alpha, 255.0f);
    m_time_on_slide += dt;
    // The slide changes once its time passes slide_time, wrapping with the modulo: with 3 slides,
    // current 2 becomes 0. The outgoing slide is kept in m_previous so draw can fade it out.
    if (m_time_on_slide > m_slide_time) {
        m_previous = m_current;
        m_current = (m_current + 1) % static_cast<std::uint32_t>(m_text_images.size());
        m_time_on_slide = 0.0f;
        // The fade is expected to have finished by the switch, that is, alpha_inc_time is no
        // longer than slide_time. Alpha restarts from 0 either way.
        if (m_slide_alpha != 255.0f)
            expect_failed("m_slide_alpha == 255");
        m_slide_alpha = 0.0f;
    }
}

void CreditsSlides::draw_slide(Zest::Graphics& g, std::uint32_t n, int alpha)
{
    if (Zest::Image* picture = image(picture_name(n), false).GetImage())
        draw_image_modulated(g, picture, m_image_position.x, m_image_position.y, alpha);
    else
        expect_failed("image_");
    Zest::MemoryImage* text = n < m_text_images.size() ? m_text_images[n].get() : nullptr;
    if (text == nullptr) {
        expect_failed("text_image");
        return;
    }
    // Centres the caption in the box: a box from 100 to 700 and a text 300 wide give x = 400 - 150
    // = 250.
    const int x = (m_left + m_right) / 2 - text->GetWidth() / 2;
    const int y = (m_top + m_bottom) / 2 - text->GetHeight() / 2;
    draw_image_modulated(g, text, x, y, alpha);
}

void CreditsSlides::draw(Zest::Graphics* g)
{
    if (g == nullptr || m_text_images.empty())
        return;
    // m_previous is none until the first switch, so the first slide only fades in. Later the
    // outgoing slide is drawn first with 255 - alpha, and the incoming one over it.
    if (m_previous != none && m_slide_alpha < 255.0f)
        draw_slide(*g, m_previous, static_cast<int>(255.0f - m_slide_alpha));
    draw_slide(*g, m_current, static_cast<int>(m_slide_alpha));
}

// ---- CreditsScreen ----

CreditsScreen::CreditsScreen(ScreenSystem* system) : BasicScreen(system, "menu/credits")
{
    // The click goes through on_back, so the button and the back operation both pop the screen the
    // same way.
    m_ok = std::make_unique<fenwix::ImageTextPushButton>(control(), "menu/credits/ok");
    m_ok->set_on_click([this] { on_back(); });
}

CreditsScreen::~CreditsScreen()
{
    m_ok.reset();
}

void CreditsScreen::on_calculate()
{
    ProfileScope scope("CreditsScreen::on_calculate()");
    BasicScreen::on_calculate();
    // update takes seconds, so time_ms() is scaled: 33 becomes 0.033.
    m_slides.update(static_cast<float>(screen_system().time_ms()) * 0.001f);
}

void CreditsScreen::on_back()
{
    screen_system().pop_screen();
}

void CreditsScreen::on_screen_control_draw(Zest::Graphics* g)
{
    ProfileScope scope("CreditsScreen::on_screen_control_draw");
    if (g == nullptr)
        return;
    // When the background does not load, only the slides are drawn.
    if (Zest::Image* background = m_images.image("data\\Gui\\Backgrounds\\credits-background", false).GetImage())
        g->DrawImage(background, 0, 0);
    m_slides.draw(g);
}

std::unique_ptr<CreditsScreen> create_credits_screen(ScreenSystem* system)
{
    return std::make_unique<CreditsScreen>(system);
}

} // namespace velko::game::gui
