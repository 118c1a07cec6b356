/*
 * Builds the star effects. It reads tuning values from configuration and star pictures from the
 * skin, lays stars along an object's outline (ObjContour) or inside its cel, and hands the spot
 * list to the matching renderer. walk_outline and star_interval are shared by the take, open, tip
 * and trophy spawns, so a long outline spreads its stars further apart instead of going over a
 * cap. Random values come from platform::crt_rand scaled by kRandMax. The explosion spawn only
 * forwards to its renderer, and the pop-up score builds a text renderer from the common skin's
 * font and colour.
 */
#include "gamescreen/EffectSpawners.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <utility>
#include <vector>

#include "base/ConfigStore.h"
#include "base/Error.h"
#include "base/Log.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/Image.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Color.h"
#include "gamescreen/ObjContour.h"
#include "gamescreen/ObjRenderer.h"
#include "gamescreen/TextRenderer.h"
#include "platform/CrtRandom.h"

namespace velko::game::gui {

namespace {

// Error log for missing image and font resources.
Logger s_log_error("effects", Logger::error_flag);

using Float = fenwix::ConfigValueReadOnly<float>;
using Unsigned = fenwix::ConfigValueReadOnly<unsigned int>;

// Tip tuning: the smallest outline distance between stars, each star's life in seconds, and the
// star cap used for spacing.
Float s_tip_interval("effect_tip/@stars_interval", 1.0f);
Float s_tip_life("effect_tip/@star_life_time", 1.0f);
Float s_tip_speed("effect_tip/@star_speed", 50.0f);
Float s_tip_dispersion("effect_tip/@speed_dispersion", 0.4f);
Unsigned s_tip_max("effect_tip/@stars_num_max", 200u);

// Take and trophy outline tuning: spacing, star life and star cap.
Float s_take_interval("effect_take_obj/@stars_interval", 1.0f);
Float s_take_life("effect_take_obj/@star_life_time", 1.0f);
Unsigned s_take_max("effect_take_obj/@stars_num_max", 200u);
Float s_take_alpha_speed("effect_take_obj/@alpha_speed", 255.0f);

// Open-effect outline stars: spacing, life with its dispersion, scale dispersion, cap, speed with
// its dispersion, and the friction and gravitation that form their acceleration.
Float s_open_interval("effect_open_obj/@stars_interval", 1.0f);
Float s_open_life("effect_open_obj/@star_life_time", 1.0f);
Float s_open_life_dispersion("effect_open_obj/@star_life_time_dispersion", 0.1f);
Float s_open_scale_dispersion("effect_open_obj/@star_scale_dispersion", 0.1f);
Unsigned s_open_max("effect_open_obj/@stars_num_max", 200u);
Float s_open_speed("effect_open_obj/@star_speed", 50.0f);
Float s_open_speed_dispersion("effect_open_obj/@speed_dispersion", 0.4f);
Float s_open_friction("effect_open_obj/@friction", 0.0f);
Float s_open_gravitation("effect_open_obj/@gravitation", 0.0f);
// Open-effect inside stars: stars per cel pixel, the latest start delay, and life and scale with
// their dispersions.
Float s_inside_rate("effect_open_obj/@stars_inside_rate", 0.01f);
Float s_inside_time_creation("effect_open_obj/@stars_inside_time_creation", 0.0f);
Float s_inside_life("effect_open_obj/@star_inside_life_time", 1.0f);
Float s_inside_life_dispersion("effect_open_obj/@star_inside_life_time_dispersion", 0.1f);
Float s_inside_scale_dispersion("effect_open_obj/@star_inside_scale_dispersion", 0.1f);
// The latest start delay for outline stars, reached at the middle of a row.
Float s_contour_time_creation("effect_open_obj/@stars_contour_time_creation", 0.0f);

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
// Raw crt_rand values are divided by this, treating them as lying in 0..32767.
constexpr float kRandMax = 32767.0f;
// Depth given to every star spot.
constexpr std::int32_t kStarDepth = 5000;

float next_rand()
{
    return static_cast<float>(platform::crt_rand());
}

// The resources skin's image resource, not owned by the handle; empty (logged) when missing.
Zest::SharedImageHandle star_image(const char* id)
{
    Zest::SharedImageHandle handle;
    const fenwix::Skin* skin = fenwix::skin();
    // Looks in fenwix::skin, not in the common skin that the explosion and the pop-up score use.
    Zest::Image* image = skin != nullptr ? skin->find_image(id) : nullptr;
    if (image == nullptr) {
        s_log_error << "Image resource not found: " << id << std::endl;
        return handle;
    }
    handle.SetImage(image);
    return handle;
}

// Fields in the order offset x, offset y, left, top, right, bottom, as taken from the placement.
ContourImageArea area_of(const FramePlacement& placement)
{
    return {placement.offset_x, placement.offset_y, placement.left, placement.top, placement.right, placement.bottom};
}

// The full image with zero offset.
ContourImageArea whole_area(const Zest::Image& image)
{
    return {0, 0, 0, 0, image.GetWidth(), image.GetHeight()};
}

// Sum of every row's length.
float total_length(const ObjContour& contour)
{
    float total = 0.0f;
    for (std::size_t row = 0; row < contour.rows.size(); ++row)
        total += contour.row_length(row);
    return total;
}

// Spacing is the configured interval unless the outline is long enough to need more than max_stars
// stars: a length of 500 with interval 1 and a cap of 200 gives a spacing of 2.5.
float star_interval(const ObjContour& contour, float interval, unsigned int max_stars)
{
    return std::max(interval, total_length(contour) / static_cast<float>(max_stars));
}

// Every row of positive length from distance 0, then one star per interval while the row goes on.
template <class Make>
void walk_outline(const ObjContour& contour, float interval, Make make)
{
    // A row of length 5 with interval 2 yields stars at 0, 2 and 4. A row of length 4 yields 0 and
    // 2, because the loop stops once d reaches the length.
    for (std::size_t row = 0; row < contour.rows.size(); ++row) {
        const float length = contour.row_length(row);
        // The negated test also skips NaN lengths.
        if (!(length > 0.0f))
            continue;
        float d = 0.0f;
        do {
            make(row, d, length);
            d += interval;
        } while (length > d);
    }
}

// Still stars of one life along the outline, each turned at random (take and trophy effects).
void still_outline_stars(SpotList& stars, const ObjContour& contour, const Zest::SharedImageHandle& image,
                         math::Vector2 start)
{
    // Still stars: no velocity or acceleration, all starting at time 0.
    const float life = s_take_life.value();
    walk_outline(contour, star_interval(contour, s_take_interval.value(), s_take_max.value()),
                 [&](std::size_t row, float d, float) {
                     // Contour points are relative and are shifted by start.
                     const math::Vector2 centre = contour.point_at(row, d) + start;
                     stars.push_back({0.0f, make_star(image, centre, random_angle(), {}, {}, life)});
                 });
}

} // namespace

// Uniform between a and b: with a 40, b 60 and a raw value of 16383, it gives about 50.
float random_between(float a, float b)
{
    return a + next_rand() * (b - a) / kRandMax;
}

float random_angle()
{
    // An angle between 0 and 2π radians.
    return next_rand() * kTwoPi / kRandMax;
}

std::shared_ptr<SpotRenderer> make_star(const Zest::SharedImageHandle& image, math::Vector2 centre, float rotation,
                                        math::Vector2 velocity, math::Vector2 acceleration, float life)
{
    // The life is passed for two of SpotRenderer's arguments, and every star gets kStarDepth; the
    // other literal arguments are the same for all stars.
    return std::make_shared<SpotRenderer>(image, centre, rotation, velocity, acceleration, 0.0f, life, life, true,
                                          kStarDepth, false, true);
}

std::shared_ptr<TakeObjRenderer> spawn_take_obj_effect(ObjRenderer& obj_renderer, GameDesktop* desktop,
                                                       const MemoryImagePtr& image, math::Vector2 start,
                                                       const logic::Position& params)
{
    // Without current presentation data there is no frame placement, so no effect is made.
    const ObjDrawer::PresentationCache* current = obj_renderer.drawer().presentation_curr_data();
    if (current == nullptr) {
        expect_failed("obj_renderer.drawer().presentation_curr_data()");
        return nullptr;
    }
    const FramePlacement placement = current->current_frame_placement();
    SpotList stars;
    const Zest::SharedImageHandle star = star_image("effect_take_obj");
    // Without the object image or the star picture, the renderer is still made with no stars, so
    // only the fade runs.
    if (image && star.GetImage() != nullptr) {
        // The outline is taken from the current frame's area of the image.
        const ObjContour contour(*image, params.draw_params(0).render_values[4], area_of(placement));
        still_outline_stars(stars, contour, star, start);
    }
    return std::make_shared<TakeObjRenderer>(desktop, stars, image, placement, start, params, 5200);
}

std::shared_ptr<OpenObjRenderer> spawn_open_obj_effect(GameDesktop* control, const MemoryImagePtr& image,
                                                       math::Vector2 start, const logic::Position& params,
                                                       std::function<void()> on_done)
{
    SpotList stars;
    const Zest::SharedImageHandle moving = star_image("effect_open_obj__star_moving");
    const Zest::SharedImageHandle inside = star_image("effect_open_obj__star_inside");
    if (image && moving.GetImage() != nullptr) {
        const ObjContour contour(*image, params.draw_params(0).render_values[4], whole_area(*image));
        const float speed = s_open_speed.value();
        const float speed_dispersion = s_open_speed_dispersion.value();
        const float life = s_open_life.value();
        const float life_dispersion = s_open_life_dispersion.value();
        const float scale_dispersion = s_open_scale_dispersion.value();
        const float creation = s_contour_time_creation.value();
        const float friction = s_open_friction.value();
        const float gravitation = s_open_gravitation.value();
        walk_outline(contour, star_interval(contour, s_open_interval.value(), s_open_max.value()),
                     [&](std::size_t row, float d, float length) {
                         // The start delay grows toward the middle of the row: with length 10 and
                         // creation 0.5, stars at d 2 and d 8 start at 0.2 and the one at d 5
                         // starts at 0.5, each plus 0.01.
                         const float half = length / 2.0f;
                         const float edge = half > d ? d : length - d;
                         const float start_time = creation * edge / half;
                         const math::Vector2 centre = contour.point_at(row, d) + start;
                         const float rotation = random_angle();
                         // b lies in [-π, 0], so its sine is never positive and each star's
                         // velocity y is zero or negative.
                         const float b = -next_rand() * kPi / kRandMax;
                         const math::Vector2 direction{std::cos(b), std::sin(b)};
                         const float v = random_between((1.0f - speed_dispersion) * speed,
                                                        (1.0f + speed_dispersion) * speed);
                         const float star_life =
                             random_between((1.0f - life_dispersion) * life, (1.0f + life_dispersion) * life);
                         const float scale = random_between(1.0f - scale_dispersion, 1.0f + scale_dispersion);
                         // Friction acts against the heading, and gravitation is added to y only.
                         auto star = make_star(moving, centre, rotation, {v * direction.x, v * direction.y},
                                               {-friction * direction.x, gravitation - friction * direction.y},
                                               star_life);
                         star->set_scale(scale);
                         // Every outline star is delayed by at least 0.01.
                         stars.push_back({start_time + 0.01f, std::move(star)});
                     });
    }
    if (image && inside.GetImage() != nullptr) {
        const auto cel_width = static_cast<float>(image->GetCelWidth());
        const auto cel_height = static_cast<float>(image->GetCelHeight());
        // Count is the rate times the cel area, truncated: 0.01 over a 40×30 cel gives 12 stars.
        const auto count = static_cast<std::int64_t>(std::trunc(s_inside_rate.value() * cel_height * cel_width));
        const float creation = s_inside_time_creation.value();
        const float life = s_inside_life.value();
        const float life_dispersion = s_inside_life_dispersion.value();
        const float scale_dispersion = s_inside_scale_dispersion.value();
        for (std::int64_t i = 0; i < count; ++i) {
            // Each inside star starts at a random time up to creation and at a random point within
            // one cel from start.
            const float start_time = random_between(0.0f, creation);
            const float dy = random_between(0.0f, cel_height);
            const float dx = random_between(0.0f, cel_width);
            const float rotation = random_angle();
            const float star_life = random_between((1.0f - life_dispersion) * life, (1.0f + life_dispersion) * life);
            const float scale = random_between(1.0f - scale_dispersion, 1.0f + scale_dispersion);
            auto star = make_star(inside, {start.x + dx, start.y + dy}, rotation, {}, {}, star_life);
            star->set_scale(scale);
            stars.push_back({start_time, std::move(star)});
        }
    }
    return std::make_shared<OpenObjRenderer>(control, stars, start, params, std::move(on_done), 5300);
}

std::shared_ptr<ExplosionRenderer> spawn_explosion(GameDesktop* desktop, math::Vector2 centre, const std::string& node)
{
    // No callback is passed, so the explosion's destructor calls nothing.
    return std::make_shared<ExplosionRenderer>(desktop, centre, node, 5000, nullptr);
}

std::shared_ptr<TrophyAppearRenderer> spawn_trophy_appear_effect(core::Session& session, const core::Trophy& trophy,
                                                                 const Zest::SharedImageHandle& image,
                                                                 math::Point2<std::int32_t> position,
                                                                 std::int32_t depth)
{
    SpotList stars;
    const Zest::SharedImageHandle star = star_image("effect_take_obj");
    // Only a memory image gets outline stars; any other picture gets none.
    auto* picture = dynamic_cast<Zest::MemoryImage*>(image.GetImage());
    if (picture != nullptr && star.GetImage() != nullptr) {
        // A default drawing record: the outline's visibility bias is its alpha, 0.
        const logic::ObjDrawingParams params;
        const ObjContour contour(*picture, params.render_values[4], whole_area(*picture));
        still_outline_stars(stars, contour, star,
                            {static_cast<float>(position.x), static_cast<float>(position.y)});
    }
    // The trophy starts fully transparent and fades in through update.
    return std::make_shared<TrophyAppearRenderer>(session, trophy, stars, image, position, depth, 0.0f);
}

std::shared_ptr<EffectTipRenderer> spawn_tip_effect(GameDesktop* control, const MemoryImagePtr& image,
                                                    const logic::ObjDrawingParams& params,
                                                    const std::weak_ptr<ObjRenderer>& obj_renderer)
{
    // A renderer that is already gone, or one without presentation data, gives no effect.
    const std::shared_ptr<ObjRenderer> renderer = obj_renderer.lock();
    if (!renderer) {
        expect_failed("!obj_renderer.expired()");
        return nullptr;
    }
    const ObjDrawer::PresentationCache* current = renderer->drawer().presentation_curr_data();
    if (current == nullptr) {
        expect_failed("obj_renderer.lock()->drawer().presentation_curr_data()");
        return nullptr;
    }
    const FramePlacement placement = current->current_frame_placement();
    // The frame's offset and size, used to push each star's target away from the frame.
    const math::Vector2 offset{static_cast<float>(placement.offset_x), static_cast<float>(placement.offset_y)};
    const math::Vector2 size{static_cast<float>(placement.right - placement.left),
                             static_cast<float>(placement.bottom - placement.top)};
    const math::Vector2 at = renderer->drawer().position();
    SpotList stars;
    const Zest::SharedImageHandle star = star_image("effect_tip_star");
    if (image && star.GetImage() != nullptr) {
        const ObjContour contour(*image, params.render_values[4], area_of(placement));
        const float life = s_tip_life.value();
        walk_outline(contour, star_interval(contour, s_tip_interval.value(), s_tip_max.value()),
                     [&](std::size_t row, float d, float) {
                         const math::Vector2 p = contour.point_at(row, d);
                         const math::Vector2 from = at + p;
                         // Relative to the frame offset, each target is the point scaled by 1.75
                         // and moved back by 0.375 of the frame size. With offset 0 and width 100,
                         // x 0 goes to -37.5, x 100 goes to 137.5, and the centre 50 stays put.
                         const math::Vector2 target{at.x + offset.x + 1.75f * (p.x - offset.x) - 0.375f * size.x,
                                                    at.y + offset.y + 1.75f * (p.y - offset.y) - 0.375f * size.y};
                         // A constant velocity that reaches the target exactly when the star's
                         // life ends.
                         const math::Vector2 velocity{(target.x - from.x) / life, (target.y - from.y) / life};
                         // Tip stars have no rotation and no acceleration; EffectTipRenderer then
                         // moves them with the object.
                         stars.push_back({0.0f, make_star(star, from, 0.0f, velocity, {}, life)});
                     });
    }
    return std::make_shared<EffectTipRenderer>(control, stars, obj_renderer, 5100);
}

std::shared_ptr<TextRenderer> spawn_pop_up_score(GameDesktop* control, std::int32_t score,
                                                 math::Point2<std::int32_t> position)
{
    // A score of 15 gives the text "+15!".
    const std::u16string text = u"+" + wide_string(std::to_string(score)) + u"!";
    const fenwix::Skin* skin = fenwix::common_skin();
    Zest::Font* font = nullptr;
    Zest::Color color(0, 0, 0);
    // Without a skin the text uses no font and black. A missing font is logged, and a missing
    // colour key is reported, but the colour is still read.
    if (skin != nullptr) {
        font = skin->find_font("pop_up_score");
        if (font == nullptr)
            s_log_error << "Font resource not found: pop_up_score" << std::endl;
        const char* key = "menu/game/text_colors/pop_up_score";
        if (!skin->value_exist_at(key, "color"))
            expect_failed("menu/game/text_colors/pop_up_score/@color");
        color = skin->color(key);
    }
    return std::make_shared<TextRenderer>(control, std::vector<std::u16string>{text},
                                          math::Vector2{static_cast<float>(position.x), static_cast<float>(position.y)},
                                          font, color);
}

} // namespace velko::game::gui
