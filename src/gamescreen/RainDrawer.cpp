/*
 * Simulates drops falling onto the visible pixels of a landing mask. The constructor turns the
 * mask's alpha into a cumulative weight table. spawn picks a landing pixel by weight, gives the
 * drop a random angle and speed, and backs its start off along its direction. update emits drops
 * at the presentation's rate, accelerates the falling ones and plays each splash on landing until
 * it ends. draw paints falling drops rotated to their direction and landed ones as their splash.
 */
#include "gamescreen/RainDrawer.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "base/Error.h"
#include "campaign/ObjsDataReader.h"
#include "framework/display/Image.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "logic/catalogue/PresentationData.h"
#include "platform/CrtRandom.h"
#include "shell/ImagesCache.h"

namespace velko::game::gui {

namespace {

constexpr float kHalfPi = 1.5707964f;

// A uniform value in [from, to] from one draw of the generator.
float uniform(const logic::PresentationData::FloatRange& range)
{
    // Example: a draw of 0 gives range.from, and a draw of 32767 gives range.to.
    const float r = static_cast<float>(::platform::crt_rand());
    return range.from + r * (range.to - range.from) * (1.0f / 32767.0f);
}

} // namespace

std::uint32_t rand_32()
{
    // Two statements: the first draw is the high part.
    const auto high = static_cast<std::uint32_t>(::platform::crt_rand());
    const auto low = static_cast<std::uint32_t>(::platform::crt_rand());
    return high * 32767u + low;
}

RainDrawer::RainDrawer(GameDesktop* control, std::shared_ptr<Zest::MemoryImage> landing_mask, math::Vector2 origin,
                       logic::PresentationDataPtr presentation_data, std::unique_ptr<ImagesCache> images)
    : m_control(control), m_landing_mask(std::move(landing_mask)), m_origin(origin),
      m_presentation_data(std::move(presentation_data)),
      m_images(images ? std::move(images) : std::make_unique<ImagesCache>())
{
    if (!m_landing_mask) {
        expect_failed("landing_mask");
        return;
    }
    const std::int32_t width = m_landing_mask->GetWidth();
    const std::int32_t height = m_landing_mask->GetHeight();
    // 64 bits: a large mask's total weight does not fit 32 (the weighted pick would break). Picks
    // then reach only the first rand_32_max of the weight, which the expectation reports.
    if (static_cast<std::uint64_t>(std::max(width, 0)) * static_cast<std::uint64_t>(std::max(height, 0)) * 255u >
        rand_32_max)
        expect_failed("landing_mask->GetWidth() * landing_mask->GetHeight() * 255 < rand_32_max()");
    const auto ox = static_cast<std::int32_t>(std::trunc(origin.x));
    const auto oy = static_cast<std::int32_t>(std::trunc(origin.y));
    // An empty mask leaves the table empty, which update then reports on every call.
    const std::uint32_t* bits = m_landing_mask->PixelCount() != 0 ? m_landing_mask->GetBits() : nullptr;
    std::uint64_t total = 0;
    for (std::int32_t x = 0; bits != nullptr && x < width; ++x) {
        for (std::int32_t y = 0; y < height; ++y) {
            const std::uint32_t alpha =
                bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] >>
                24;
            // Transparent pixels can never be picked.
            if (alpha == 0)
                continue;
            total += alpha;
            // Keys are running sums that rise strictly, since every kept alpha is above 0, so the
            // hint at the end is always the right place. Example: alphas 255 and then 128 give
            // keys 255 and 383.
            m_landing_points.emplace_hint(m_landing_points.end(), total, Point{ox + x, oy + y});
        }
    }
    if (m_landing_points.empty())
        expect_failed("!m_landing_points.empty()");
}

RainDrawer::~RainDrawer() = default;

const logic::PresentationData::RainData* RainDrawer::rain_data() const
{
    if (!m_presentation_data) {
        expect_failed("m_presentation_data");
        return nullptr;
    }
    return &m_presentation_data->rain;
}

Zest::SharedImageHandle RainDrawer::rain_image(const std::string& name)
{
    // Paths are relative to the objects' images folder; a missing image is reported and returned
    // empty.
    Zest::SharedImageHandle image = m_images->image(core::ObjsDataReader::objects_images_folder() + "/" + name, true);
    if (image.GetImage() == nullptr)
        expect_failed("image");
    return image;
}

Zest::SharedImageHandle RainDrawer::drop_image()
{
    const logic::PresentationData::RainData* rain = rain_data();
    return rain != nullptr ? rain_image(rain->drop_image_path) : Zest::SharedImageHandle();
}

Zest::SharedImageHandle RainDrawer::landing_image()
{
    const logic::PresentationData::RainData* rain = rain_data();
    return rain != nullptr ? rain_image(rain->drop_landing_image_path) : Zest::SharedImageHandle();
}

RainDrawer::Point RainDrawer::pick_landing_point(std::uint64_t r32) const
{
    if (m_landing_points.empty())
        return {};
    const std::uint64_t total = std::prev(m_landing_points.end())->first;
    // upper_bound finds the first pixel whose running sum exceeds r mod total, so each pixel is
    // chosen in proportion to its alpha. With keys 255 and 383, remainders 0..254 pick the first
    // pixel and 255..382 the second.
    return m_landing_points.upper_bound(r32 % total)->second;
}

void RainDrawer::spawn()
{
    const logic::PresentationData::RainData* rain = rain_data();
    if (rain == nullptr)
        return;
    auto drop = std::make_shared<Drop>();
    const Point landing = pick_landing_point(rand_32());
    const math::Vector2 l{static_cast<float>(landing.x), static_cast<float>(landing.y)};
    drop->state = Drop::falling;
    drop->angle = uniform(rain->angle_interval);
    drop->direction = {std::cos(drop->angle), std::sin(drop->angle)};
    drop->speed = uniform(rain->speed_interval);
    drop->travelled = 0.0f;
    // This is the distance along the direction from y = 0 to the landing point: falling straight
    // down (angle pi/2) onto y = 300 gives 300.
    drop->distance = l.y / std::sin(drop->angle);
    const Zest::SharedImageHandle picture = drop_image();
    const float height = picture.GetImage() != nullptr ? static_cast<float>(picture.GetImage()->GetHeight()) : 0.0f;
    const float back = height + drop->distance;
    // Backing off a picture's height more puts the start at y = -height * sin(angle), above y = 0.
    // In a straight fall, the picture's bottom reaches the landing point exactly when travelled
    // equals distance.
    drop->start = {l.x - back * drop->direction.x, l.y - back * drop->direction.y};
    const Zest::SharedImageHandle splash = landing_image();
    drop->splash.set_animation(splash.GetImage());
    drop->splash.set_duration(rain->drop_landing_animation_time);
    // The presentation's centre offset centres the splash on the landing point.
    drop->splash.set_position(landing.x - rain->drop_landing_animation_center.x,
                              landing.y - rain->drop_landing_animation_center.y);
    m_drops.push_back(std::move(drop));
}

void RainDrawer::update(float dt)
{
    if (m_landing_points.empty()) {
        expect_failed("!m_landing_points.empty()");
    } else if (const logic::PresentationData::RainData* rain = rain_data()) {
        m_emission = m_emission + dt * rain->num_per_sec;
        // A rate that is no number owes nothing.
        if (!std::isfinite(m_emission))
            m_emission = 0.0f;
        const float owed = std::trunc(m_emission);
        if (owed != 0.0f) {
            // Counted whole: a float count stops growing past 2^24. What one update owes beyond
            // its cap, or beyond the drops a rain may hold at once, is not made up later.
            const std::size_t room =
                m_drops.size() < max_drops ? std::min(max_drops - m_drops.size(), max_drops_per_update) : 0;
            const std::size_t count =
                owed > 0.0f ? (owed < static_cast<float>(room) ? static_cast<std::size_t>(owed) : room) : 0;
            for (std::size_t i = 0; i < count; ++i)
                spawn();
            // Example: 30 drops per second and dt 0.05 owe 1.5, so one drop is made and 0.5
            // carries over. A negative rate owes nothing, and the carry stays within [0, 1).
            m_emission = m_emission - std::floor(m_emission);
        }
    }
    // Without presentation data, drops keep falling without acceleration.
    const float acceleration = m_presentation_data ? m_presentation_data->rain.acceleration : 0.0f;
    for (auto it = m_drops.begin(); it != m_drops.end();) {
        Drop& drop = **it;
        if (drop.state == Drop::falling) {
            // Speed grows before the step, so the step already uses the new speed.
            drop.speed = drop.speed + dt * acceleration;
            drop.travelled = drop.travelled + dt * drop.speed;
            if (drop.travelled >= drop.distance) {
                drop.state = Drop::landing;
                // The splash starts here but first advances on the next update.
                drop.splash.play();
            }
        } else {
            drop.splash.update(dt);
            if (!drop.splash.is_playing()) {
                it = m_drops.erase(it);
                continue;
            }
        }
        ++it;
    }
}

void RainDrawer::draw(Zest::Graphics& g)
{
    for (const DropPtr& drop : m_drops) {
        if (drop->state == Drop::falling) {
            // The picture is fetched from the cache for each falling drop in every frame. A
            // missing picture leaves the drop unseen, though it still lands.
            const Zest::SharedImageHandle picture = drop_image();
            Zest::Image* image = picture.GetImage();
            if (image == nullptr)
                continue;
            const float half = static_cast<float>(image->GetWidth()) / 2.0f;
            const float x = drop->start.x + drop->travelled * drop->direction.x;
            const float y = drop->start.y + drop->travelled * drop->direction.y;
            // The drop is drawn about its top centre, the pivot, rotated by pi/2 minus its angle;
            // a straight fall (angle pi/2) needs no rotation.
            g.DrawImageRotatedF(image, x - half, y, kHalfPi - drop->angle, half, 0.0f);
        } else {
            drop->splash.draw_visible(&g);
        }
    }
}

} // namespace velko::game::gui
