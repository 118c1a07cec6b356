/*
 * Plays comics as a run of pages. Each page is a picture read from images_folder + "/imageN" until
 * the first missing N, plus a target rectangle from the common skin and a caption text. A page
 * first shows centred, its picture fading in and caption typing; next starts a fly-in to its
 * target, and the following page shows when the fly-in ends or next is pressed again. Pages
 * already placed stay drawn at their targets under a half-dark veil. After the last page, next
 * calls end, which pops the screen and runs the completion callback once; empty comics or the skip
 * switch end at the push effect.
 */
#include "shell/ComicsScreen.h"

#include <utility>

#include "base/ConfigStore.h"
#include "base/Profiler.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/Statics.h"
#include "framework/display/Image.h"
#include "framework/graphics/Graphics.h"
#include "shell/GameScreenSystem.h"

namespace velko::game::gui {

namespace {

const char* const kNode = "menu/comics";
const char* const kText = "menu/comics/text";

fenwix::ConfigValueReadOnly<bool> s_skip_comics("debug/@skip_comics", false);

} // namespace

ComicsScreen::ComicsScreen(ScreenSystem* system, const std::string& images_folder, const std::string& fragments_path,
                           Callback on_complete)
    : BasicScreen(system, kNode), m_on_complete(std::move(on_complete))
{
    ProfileScope scope("ComicsScreen::ComicsScreen()");
    m_next = std::make_unique<fenwix::ImageTextPushButton>(control(), std::string(kNode) + "/next");
    m_next->set_on_click([this] { on_next(); });
    m_caption = std::make_unique<fenwix::StaticText>(control(), kText);

    const fenwix::Skin& resources = fenwix::existing_skin();
    const fenwix::Skin* common = fenwix::common_skin();
    // Without a common skin the typing period is 0.
    const float period = common != nullptr ? common->float_value(kText, "char_appear_speed", 0.0f) : 0.0f;
    m_caption->set_typing(1, period);
    m_caption->set_centered(true);
    if (common != nullptr)
        m_position_y = common->int_value(kNode, "position_y", 0);

    // Stops at the first missing picture: with image0 to image2 present and image3 absent there
    // are three pages.
    for (unsigned i = 0;; ++i) {
        const std::string number = std::to_string(i);
        Page page;
        page.picture = resources.animation(images_folder + "/image" + number, true);
        if (page.picture.GetImage() == nullptr)
            break;
        const std::string fragment = fragments_path + "/fragment" + number;
        if (common != nullptr) {
            const math::Point2<std::int32_t> at = common->position(fragment);
            const math::Dimensions2<std::int32_t> size = common->dimensions(fragment);
            // Position plus size give the corners: at (100, 50) with size 200×150 the target is
            // {100, 50, 300, 200}.
            page.target = {at.x, at.y, at.x + size.width, at.y + size.height};
        }
        page.caption = resources.text(fragments_path + "/@text" + number);
        m_pages.push_back(std::move(page));
    }
    // Empty comics show no page; start_push_effect ends them.
    if (!m_pages.empty())
        show_page(0);
}

ComicsScreen::~ComicsScreen()
{
    ProfileScope scope("~ComicsScreen()");
}

void ComicsScreen::show_page(unsigned index)
{
    // An index past the last page is ignored, leaving the state as it was.
    if (index >= m_pages.size())
        return;
    m_page = index;
    m_state = showing;
    // Each page fades in from fully transparent.
    m_fade = 0;
    control()->mark_dirty();
    // The caption box is taken from the skin again for every page.
    const math::Dimensions2<std::int32_t> size = fenwix::existing_skin().dimensions(kText);
    m_caption->set_dimensions({size.width, size.height});
    m_caption->set_text(m_pages[index].caption);
}

float ComicsScreen::step_seconds() const
{
    return static_cast<float>(screen_system().time_ms()) * 0.001f;
}

void ComicsScreen::on_calculate()
{
    ProfileScope scope("ComicsScreen::on_calculate()");
    BasicScreen::on_calculate();
    // Drawn anew at every step that moves something: the picture fading in, the fly-in, a new
    // page (the caption's typing marks the caption itself).
    const float dt = step_seconds();
    switch (m_state) {
    case showing:
        m_caption->set_visible(true);
        m_caption->update_typing(dt);
        // Redrawn only while the fade is unfinished; the caption's typing marks itself.
        if (m_fade < 255)
            control()->mark_dirty();
        // Two per step regardless of dt: from 0 the picture is opaque after 128 steps.
        m_fade = std::min(m_fade + 2, 255);
        break;
    case moving:
        control()->mark_dirty();
        m_caption->set_visible(false);
        m_progress = advance(m_progress, dt);
        // When the fly-in's progress reaches 1 the page is placed and the next one shows.
        if (m_progress >= 1.0f)
            page_done();
        break;
    case finished:
        m_caption->set_visible(false);
        break;
    }
}

void ComicsScreen::page_done()
{
    // After the last page m_page stays on it and only the state changes to finished.
    if (m_page + 1 < m_pages.size())
        show_page(m_page + 1);
    else
        m_state = finished;
}

void ComicsScreen::on_next()
{
    control()->mark_dirty();
    switch (m_state) {
    case showing:
        m_state = moving;
        m_progress = 0.0f;
        break;
    case moving:
        // A press during the fly-in skips the rest of it.
        page_done();
        break;
    case finished:
        end();
        break;
    }
}

void ComicsScreen::end()
{
    // The next button may be pressed again before the pop takes effect: the comics end once.
    if (m_ended)
        return;
    m_ended = true;
    reset_profile();
    m_state = finished;
    screen_system().pop_screen();
    if (m_on_complete)
        m_on_complete();
}

void ComicsScreen::start_push_effect()
{
    BasicScreen::start_push_effect();
    // Runs after the base push effect, so even comics that end at once are popped through the
    // usual path.
    if (m_pages.empty() || s_skip_comics.value())
        end();
}

void ComicsScreen::on_screen_control_draw(Zest::Graphics* g)
{
    ProfileScope scope("ComicsScreen::on_screen_control_draw");
    const math::Dimensions2<std::int32_t> screen = fenwix::screen_size();
    g->SetColor(Zest::Color(0, 0, 0));
    g->FillRect(0, 0, screen.width, screen.height);

    // During page k, pages 0 to k−1 are placed; once finished, all are.
    const std::size_t placed = m_state == finished ? m_pages.size() : m_page;
    for (std::size_t i = 0; i < placed && i < m_pages.size(); ++i) {
        const fenwix::IntRect& box = m_pages[i].target;
        g->DrawImageScaled(m_pages[i].picture.GetImage(), box.left, box.top, box.right - box.left,
                           box.bottom - box.top);
    }
    if (m_state == finished || m_page >= m_pages.size())
        return;

    // A half-transparent black veil dims the placed pages under the current one.
    g->SetColor(Zest::Color(0, 0, 0, 128));
    g->FillRect(0, 0, screen.width, screen.height);

    const Page& page = m_pages[m_page];
    Zest::Image* picture = page.picture.GetImage();
    const int width = picture->GetCelWidth();
    const int height = picture->GetCelHeight();
    // Centred across: on a screen 1024 wide, a picture 400 wide starts at x 312.
    const int x0 = (screen.width - width) / 2;
    const int y0 = m_position_y;
    if (m_state == showing) {
        // Colorizing applies m_fade as the picture's alpha.
        g->SetColorizeImages(true);
        g->SetColor(Zest::Color(255, 255, 255, m_fade));
        g->DrawImage(picture, x0, y0);
        g->SetColorizeImages(false);
        return;
    }
    const float t = m_progress;
    const fenwix::IntRect& box = page.target;
    // Linear from the centred spot to the target: at t 0.5 from x0 312 to left 100, x is 206.
    const float x = static_cast<float>(x0) + t * static_cast<float>(box.left - x0);
    const float y = static_cast<float>(y0) + t * static_cast<float>(box.top - y0);
    const float w = static_cast<float>(width) + t * static_cast<float>((box.right - box.left) - width);
    const float h = static_cast<float>(height) + t * static_cast<float>((box.bottom - box.top) - height);
    g->DrawImageScaled(picture, static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h));
}

std::shared_ptr<ComicsScreen> create_comics_screen(ScreenSystem* system, const std::string& images_folder,
                                                   const std::string& fragments_path,
                                                   std::function<void()> on_complete)
{
    return std::make_shared<ComicsScreen>(system, images_folder, fragments_path, std::move(on_complete));
}

} // namespace velko::game::gui
