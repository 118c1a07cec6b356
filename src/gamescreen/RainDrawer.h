#pragma once
// Rain for a presentation of output type rain: drops fall at random slants and land on the visible
// pixels of the object's own picture (the landing mask, placed where the object was first drawn; the
// object drawer carries the drops along when the object is drawn elsewhere later, as a scene scrolls),
// each pixel taken with a chance that follows its alpha; a splash animation plays where a drop lands.
// The picture itself is not drawn.
//
// The presentation's "/rain_data": drop_image_path and drop_landing_image_path (pictures in the
// objects images folder, "data/@objects_images_folder"), speed_interval and angle_interval (radians
// from the x axis, pi/2 straight down), num_per_sec, acceleration, drop_landing_animation_time and
// drop_landing_animation_center (the splash picture's point that sits on the landing point).
//
// Random numbers come from the process's C runtime generator, as the level seeds it. Main thread only.
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "base/StringUtils.h"
#include "fenwix/gui/Spots.h"
#include "framework/display/SharedImage.h"
#include "logic/catalogue/ObjsDataManager.h"

namespace Zest {
class Graphics;
class MemoryImage;
} // namespace Zest

namespace velko::game::gui {

class GameDesktop;
class ImagesCache;

class RainDrawer {
public:
    struct Drop {
        enum State : std::int32_t { falling = 0, landing = 1 };

        std::int32_t state = falling;
        math::Vector2 start;
        // (cos angle, sin angle).
        math::Vector2 direction;
        float travelled = 0.0f;
        // From the line y = 0 to the landing point, along the slant.
        float distance = 0.0f;
        float speed = 0.0f;
        float angle = 0.0f;
        fenwix::AnimationSpot splash;
    };
    using DropPtr = std::shared_ptr<Drop>;
    struct Point {
        std::int32_t x = 0;
        std::int32_t y = 0;
        bool operator==(const Point&) const = default;
    };
    // Landing points by their running weight: a point is picked with a chance in proportion to
    // its own weight (its alpha).
    using LandingPoints = std::map<std::uint64_t, Point>;

    // The most drops one update makes, and the most a rain holds at once (falling and splashing):
    // a rate the reader lets pass cannot owe more in a frame, but a long pause can.
    static constexpr std::size_t max_drops_per_update = 10000;
    static constexpr std::size_t max_drops = 20000;

    // The largest random number a pick draws: 32767 x 32767 + 32767.
    static constexpr std::uint64_t rand_32_max = 1073709055u;

    // Builds the landing points of the mask at the origin (truncated). images: the drawer's own
    // pictures; a cache of its own when none is given.
    RainDrawer(GameDesktop* control, std::shared_ptr<Zest::MemoryImage> landing_mask, math::Vector2 origin,
               logic::PresentationDataPtr presentation_data, std::unique_ptr<ImagesCache> images = nullptr);
    ~RainDrawer();
    RainDrawer(const RainDrawer&) = delete;
    RainDrawer& operator=(const RainDrawer&) = delete;

    // Spawns the drops owed (within the caps above), then moves every drop; a drop whose splash
    // ended is removed.
    void update(float dt);
    // Falling drops hang from their top centre along their slant; landed ones show their splash.
    void draw(Zest::Graphics& g);

    // Pictures from the objects images folder; empty (and reported) when they do not load.
    Zest::SharedImageHandle drop_image();
    Zest::SharedImageHandle landing_image();

    // Where the landing mask was placed: the drops' coordinates are those of that moment.
    math::Vector2 origin() const { return m_origin; }
    const std::list<DropPtr>& drops() const { return m_drops; }
    const LandingPoints& landing_points() const { return m_landing_points; }
    float emission() const { return m_emission; }
    // The landing point a random number picks: the first entry whose weight passes r32 modulo the
    // total weight.
    Point pick_landing_point(std::uint64_t r32) const;

private:
    const logic::PresentationData::RainData* rain_data() const;
    Zest::SharedImageHandle rain_image(const std::string& name);
    void spawn();

    GameDesktop* m_control;
    std::shared_ptr<Zest::MemoryImage> m_landing_mask;
    math::Vector2 m_origin;
    logic::PresentationDataPtr m_presentation_data;
    std::unique_ptr<ImagesCache> m_images;
    std::list<DropPtr> m_drops;
    float m_emission = 0.0f;
    LandingPoints m_landing_points;
};

// r32 from the process's generator: rand() x 32767 + rand(), the two draws in that order.
std::uint32_t rand_32();

} // namespace velko::game::gui
