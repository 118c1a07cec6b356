/*
 * Reads the picture's elements from the skin once, then on each frame turns the stopwatch time
 * into a phase for each element and draws it. The constructor reads the elements and starts the
 * first one. set_progress, called every frame, updates the time share and the minimum-time flag
 * that percentage_text reads. draw works out dt from its previous call, starts elements whose play
 * span has come, and draws the elements by level. It then draws the text in two fonts, split at a
 * column that a wiping element can move.
 */
#include "shell/HiddenArtLoading.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "base/ConfigStore.h"
#include "base/Error.h"
#include "base/StringUtils.h"
#include "fenwix/AnimationData.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/Spots.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/Image.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Color.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Rect.h"
#include "framework/text/Font.h"
#include "shell/GuiDrawing.h"
#include "shell/ImagesCache.h"

namespace velko::game::gui {

namespace {

// The texts are laid out on the fixed 1024 x 768 screen of the skin.
constexpr int kLayoutWidth = 1024;
constexpr int kLayoutHeight = 768;

const char* const kPicturePrefix = "data/Gui/Screens/Loading/animation";

// The integer part of a value known to lie in a small range; anything outside (or NaN) is clamped
// first, so that the conversion is always defined.
int clamped_int(float value, int low, int high)
{
    // The negated test catches NaN as well as values below low: NaN compares false, so it gives
    // low.
    if (!(value >= static_cast<float>(low)))
        return low;
    if (value >= static_cast<float>(high))
        return high;
    return static_cast<int>(value);
}

// Every method that reads the skin goes through here, so a missing skin throws instead of being
// dereferenced.
fenwix::Skin& the_skin()
{
    fenwix::Skin* resources = fenwix::skin();
    if (resources == nullptr)
        throw std::runtime_error("HiddenArtLoading: no resources skin");
    return *resources;
}

// Draws the frame's rectangle of the image at (x, y), tinted by colour.
void draw_frame(Zest::Graphics* g, Zest::Image* image, const fenwix::AnimationFrame& frame, int x, int y,
                const Zest::Rect& source, int alpha)
{
    // The tint goes on a copy, so the caller's context keeps its colour and colorize flag. At
    // alpha 255 colorizing is off and the frame is drawn untinted.
    Zest::Graphics copy(*g);
    copy.SetColorizeImages(alpha < 255);
    copy.SetColor(Zest::Color(255, 255, 255, alpha));
    copy.DrawImage(image, x + frame.offset_x, y + frame.offset_y, source);
}

Zest::Rect frame_source(const fenwix::AnimationFrame& frame)
{
    // Frame edges become an origin and a size: left 10 and right 50 give a width of 40.
    return Zest::Rect(frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top);
}

} // namespace

HiddenArtLoading::HiddenArtLoading(std::string skin_key)
    : m_skin_key(std::move(skin_key)), m_images(std::make_unique<ImagesCache>())
{
    fenwix::Skin& resources = the_skin();
    m_min_time = resources.float_value(m_skin_key, "loading_time_min");
    m_elements.reserve(10);
    // Nodes are probed in order, and the first one without a position ends the list, so a gap in
    // the numbering hides every later node. An element that read_element drops leaves no entry, so
    // indices in m_elements can differ from skin indices.
    for (int i = 0;; ++i) {
        const std::string node = m_skin_key + "/animation" + std::to_string(i);
        if (!resources.value_exist_at(node, "position"))
            break;
        read_element(i, node);
    }
    // The first element is started here, whatever its start time, rather than by draw's activation
    // pass.
    if (!m_elements.empty()) {
        m_elements.front().animation->play();
        m_elements.front().active = true;
    }
}

HiddenArtLoading::~HiddenArtLoading() = default;

void HiddenArtLoading::read_element(int index, const std::string& node)
{
    fenwix::Skin& resources = the_skin();
    ImagesCache::ImagePtr picture;
    if (resources.has_text(node)) {
        Zest::Font* font = resources.font_by_id(node + "/font");
        EXPECT(font);
        if (font == nullptr)
            return;
        std::shared_ptr<Zest::MemoryImage> rendered = render_text_image(font, resources.text(node), resources.color(node));
        // The rendered text's path is set to the node name so that add can key it in the cache by
        // that name.
        rendered->mFilePath = node;
        picture.SetKeptImage(rendered);
        m_images->add(picture);
    } else {
        // The picture file is numbered by the skin index i, not by the element's place in
        // m_elements.
        picture = m_images->image(kPicturePrefix + std::to_string(index), false);
        Zest::Image* image = picture.GetImage();
        EXPECT(image);
    }
    Zest::Image* image = picture.GetImage();
    if (image == nullptr)
        return;
    // A num_rows below 1 is raised to 1.
    if (resources.value_exist_at(node, "num_rows"))
        image->mNumRows = std::max(1, resources.int_value(node, "num_rows"));

    Element element;
    element.animation = std::make_shared<fenwix::AnimationSpot>();
    fenwix::AnimationSpot& spot = *element.animation;
    spot.set_animation(image);
    // The same play_time sets the spot's duration and, below, the element's play phase.
    spot.set_duration(resources.float_value(node, "play_time"));
    spot.set_hide_when_stopped(false);
    const math::Point2<std::int32_t> at = resources.position(node);
    spot.set_position(at.x, at.y);
    spot.set_looped(resources.boolean(node, "looped"));

    element.level = resources.int_value(node, "level");
    element.start_time = resources.float_value(node, "start_time");
    element.play_time = resources.float_value(node, "play_time");
    element.alpha_dec_time = resources.float_value(node, "alpha_dec_time", 0.0f);
    element.appear_time = resources.float_value(node, "appear_time", 0.0f);
    // An absent hide_at_end means the last frame is not kept once the element's time is over.
    element.hide_at_end =
        resources.value_exist_at(node, "hide_at_end") ? resources.boolean(node, "hide_at_end") : true;
    // An empty appear_type leaves none. Any other unknown string fails the expectation and also
    // leaves none.
    const std::string appear = resources.string(node, "appear_type");
    if (appear == "by_alpha") {
        element.appear_type = AppearType::by_alpha;
    } else if (appear == "left_to_right") {
        element.appear_type = AppearType::left_to_right;
    } else {
        const std::string& appear_type_str = appear;
        EXPECT(appear_type_str.empty());
    }
    m_elements.push_back(std::move(element));
}

void HiddenArtLoading::set_progress(float fraction)
{
    m_progress = fraction;
    const double t = static_cast<double>(m_stopwatch.elapsed_ms());
    const double minimum_ms = static_cast<double>(m_min_time) * 1000.0;
    // A minimum of 0 or less has passed at once (no 0 / 0 below).
    bool passed = minimum_ms <= t;
    // The decision is handed to the app's DemoSyncBool, when there is an app, before the flag is
    // set.
    if (Zest::gZestAppBase != nullptr)
        Zest::gZestAppBase->DemoSyncBool(passed);
    if (passed)
        m_min_time_passed = true;
    // Example: a minimum of 3 s with 1500 ms elapsed gives 0.5. The share stops at 1 once the
    // minimum is reached.
    m_time_fraction = minimum_ms <= 0.0 ? 1.0f : static_cast<float>(std::min(t / minimum_ms, 1.0));
}

std::u16string HiddenArtLoading::percentage_text() const
{
    // The smaller of the time share and the loaded fraction is shown. Time 0.4 and progress 0.9
    // give 40, so the number cannot run ahead of the minimum time.
    const int value = clamped_int(100.0f * std::min(m_time_fraction, m_progress), 0, 100);
    const std::string digits = std::to_string(value);
    return the_skin().text_with("menu/loading_value",
                                {{u"%value%", std::u16string(digits.begin(), digits.end())}});
}

void HiddenArtLoading::draw(Zest::Graphics* g)
{
    fenwix::Skin& resources = the_skin();
    {
        // Black fills the configured screen size, which defaults to the layout size, through a
        // copy so that g keeps its colour.
        Zest::Graphics black(*g);
        black.SetColor(Zest::Color(0, 0, 0, 255));
        black.FillRect(0, 0, app_config().get<int>("screen/@lx", kLayoutWidth),
                       app_config().get<int>("screen/@ly", kLayoutHeight));
    }

    const std::uint64_t now_ms = m_stopwatch.elapsed_ms();
    const float now = static_cast<float>(static_cast<double>(now_ms) * 0.001);
    // On the first draw the previous time is set to now, so the first dt is 0.
    if (m_first_draw) {
        m_first_draw = false;
        m_previous_draw_ms = now_ms;
    }
    const float dt = static_cast<float>(static_cast<double>(now_ms - m_previous_draw_ms) * 0.001);
    m_previous_draw_ms = now_ms;

    const std::u16string percentage = percentage_text();
    const std::u16string loading_line = resources.text("menu/loading");
    Zest::Font* first_font = resources.font("menu/loading/font");
    Zest::Font* second_font = resources.font("menu/loading_progress/font");

    const std::string text_node = m_skin_key + "/loading_progress_text";
    // The text place and x_max are reread on each draw and kept as the bounds for draw_element's
    // wipe.
    m_text_place = resources.position(text_node);
    m_x_max = resources.int_value(text_node, "x_max");
    // The percentage is right-aligned at x_max, using its width in the first font.
    const int percentage_x = m_x_max - first_font->GetStringWidth(percentage);

    // Before the minimum time the split is -1, so the right part covers the screen and all text is
    // in the first font. After it, 1024 leaves only the left part and the second font. A wiping
    // element overrides this below.
    int split_x = now >= m_min_time ? kLayoutWidth : -1;

    for (Element& element : m_elements) {
        const float play_from = element.start_time + element.appear_time;
        // An element starts once its play span has begun and before it ends. active is never
        // cleared, so this path starts each element only once.
        if (!element.animation->is_playing() && !element.active && play_from <= now &&
            now < play_from + element.play_time) {
            element.animation->play();
            element.active = true;
        }
    }
    for (Element& element : m_elements)
        element.animation->update(dt);

    std::vector<Element*> order;
    order.reserve(m_elements.size());
    for (Element& element : m_elements)
        order.push_back(&element);
    // Pointers are sorted so that m_elements keeps its skin order. Lower levels draw first, under
    // higher ones, and stable_sort keeps skin order among equal levels.
    std::stable_sort(order.begin(), order.end(),
                     [](const Element* a, const Element* b) { return a->level < b->level; });
    for (Element* element : order)
        draw_element(g, *element, now, split_x);

    const Zest::Color white(255, 255, 255, 255);
    const Zest::Rect right_part(split_x, 0, kLayoutWidth - split_x, kLayoutHeight);
    const Zest::Rect left_part(0, 0, split_x, kLayoutHeight);
    // Each line is drawn twice, clipped to complementary parts, so text left of the split shows in
    // the second font and text right of it in the first.
    draw_string_clipped(*g, loading_line, m_text_place.x, m_text_place.y, first_font, white, right_part);
    draw_string_clipped(*g, percentage, percentage_x, m_text_place.y, first_font, white, right_part);
    draw_string_clipped(*g, loading_line, m_text_place.x, m_text_place.y, second_font, white, left_part);
    draw_string_clipped(*g, percentage, percentage_x, m_text_place.y, second_font, white, left_part);
}

void HiddenArtLoading::draw_element(Zest::Graphics* g, Element& element, float now, int& split_x)
{
    fenwix::AnimationSpot& spot = *element.animation;
    const fenwix::AnimationData* frames = spot.animation_data();
    Zest::Image* image = spot.animation();
    // With no data, no picture or no frames there is nothing to draw.
    if (frames == nullptr || image == nullptr || frames->frame_count() == 0)
        return;
    const fenwix::AnimationFrame& first = frames->frame(0);
    const fenwix::AnimationFrame& last = frames->frame(static_cast<std::uint32_t>(frames->frame_count() - 1));
    const math::Point2<int> at = spot.position();

    // The phases follow each other. With start 1, appear 0.5, play 2 and fade 1, the element
    // appears from 1 to 1.5, plays until 3.5, fades until 4.5, and then loops or holds its last
    // frame.
    const float start = element.start_time;
    const float appear_end = start + element.appear_time;
    const float play_end = appear_end + element.play_time;
    const float fade_end = play_end + element.alpha_dec_time;

    if (now < start)
        return;
    if (now < appear_end) {
        switch (element.appear_type) {
        // An element with no appear type but a nonzero appear time draws nothing during that span.
        case AppearType::none:
            EXPECT(false);
            return;
        case AppearType::by_alpha: {
            const Element& animation_data = element;
            EXPECT(animation_data.appear_time > 0);
            // Example: an appear time of 0.5 at 0.25 s in gives alpha 127.
            const int alpha = clamped_int((now - start) / element.appear_time * 255.0f, 0, 255);
            draw_frame(g, image, first, at.x, at.y, frame_source(first), alpha);
            return;
        }
        case AppearType::left_to_right: {
            const int x0 = at.x + first.offset_x;
            const int y0 = at.y + first.offset_y;
            const int w = first.right - first.left;
            // The wipe runs from the leftmost of the text start and the picture to the rightmost
            // of the picture end and x_max, so the text split moves across both.
            const int left = std::min(m_text_place.x, x0);
            const int right = std::max(x0 + w, m_x_max);
            // An element that starts at or after the minimum time is wiped in whole at once.
            const float span = m_min_time - start;
            const float f = span > 0.0f ? std::min((now - start) / span, 1.0f) : 1.0f;
            // Example: text at 300, picture x0 at 400 with width 200, x_max 700, start 1, minimum
            // 5, now 3. f is 0.5, so the split is at 500 and 100 columns of the first frame are
            // shown.
            split_x = clamped_int(static_cast<float>(left) + f * static_cast<float>(right - left), left, right);
            const int shown = std::min(split_x - x0, w);
            if (shown < 1)
                return;
            Zest::Graphics copy(*g);
            copy.DrawImage(image, x0, y0, Zest::Rect(first.left, first.top, shown, first.bottom - first.top));
            return;
        }
        }
        return;
    }
    if (now < play_end) {
        spot.draw(g);
        // A spot that stopped before its play span ends holds its last frame.
        if (!spot.is_playing())
            draw_frame(g, image, last, at.x, at.y, frame_source(last), 255);
        return;
    }
    if (now < fade_end) {
        const Element& animation_data = element;
        EXPECT(animation_data.alpha_dec_time > 0);
        // The fade runs from 255 at the end of play down to 0 at fade_end.
        const int alpha = clamped_int((fade_end - now) / element.alpha_dec_time * 255.0f, 0, 255);
        draw_frame(g, image, last, at.x, at.y, frame_source(last), alpha);
        return;
    }
    // After the fade, a looped spot is restarted whenever it stops.
    if (spot.is_looped()) {
        if (!spot.is_playing())
            spot.play();
        spot.draw(g);
        return;
    }
    // Otherwise the last frame stays only when hide_at_end is off; by default it is hidden.
    if (!element.hide_at_end)
        draw_frame(g, image, last, at.x, at.y, frame_source(last), 255);
}

} // namespace velko::game::gui
