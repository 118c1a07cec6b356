#pragma once
// One gear of the gears game: a toothed wheel of one of the settings' kinds that the player drags,
// drops onto an axis point (it flies there, accelerating and braking), lifts off again, and that turns
// when a turning neighbour drives it. The game owns the gears and the axis points; a gear reaches its
// neighbours through the game's points and remembers them by weak pointers only.
//
// Meshing: a neighbour's teeth are first "engaged": while its link is not meshed, each turn of the
// driver moves the place where the driver's nearest tooth wants the follower's gap, and once that
// target passes the follower's actual gap the link is meshed and the follower snaps its gap onto the
// target (with the "gears_connected" sound). From then on it turns by the teeth ratio, the other way.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/StringUtils.h"
#include "framework/display/SharedImage.h"

namespace Zest {
class Graphics;
class Image;
class MemoryImage;
} // namespace Zest

namespace velko::gears {

class Gear;
class Gears;

// pi in float: an angle no wrapped target takes, marking a link without recorded targets.
inline constexpr float kPi = 3.14159265f;
inline constexpr float kTwoPi = 6.28318531f;

struct GearLink {
    bool meshed = false;
    bool sweep = false;
    std::weak_ptr<Gear> neighbour;
    // Where the neighbour stood when the link was made: a neighbour that moved is another one.
    math::Vector2 neighbour_position;
    // The driver's targets of the last test (pi: none yet).
    float last_before = kPi;
    float last_after = kPi;
};

// A gear's links to its neighbours, unordered.
class GearLinks {
public:
    // The link to the neighbour; null when there is none.
    GearLink* find(const Gear& neighbour);
    const GearLink* find(const Gear& neighbour) const;
    // The link to the neighbour, made when missing.
    GearLink& get(const std::shared_ptr<Gear>& neighbour);
    // The engagement test: m the follower's gap offset towards the driver, f and g the targets before
    // and after the driver's turn. Marks the link meshed once the target has reached or swept past m.
    void update(const std::shared_ptr<Gear>& neighbour, float m, float f, float g);
    // Drops the links whose neighbour is gone or has moved.
    void prune();
    void clear() { m_links.clear(); }
    const std::vector<GearLink>& links() const { return m_links; }

private:
    std::vector<GearLink> m_links;
};

class Gear {
public:
    enum State : std::int32_t { loose = 0, flying = 1, attached = 2, lifting = 3 };

    // Its picture is "<images folder>/<kind's image>", its shadow the same with "_shadow"; without a
    // shadow picture one is drawn (a black disc of alpha 150 the size of the tips' circle).
    Gear(Gears& game, std::int32_t kind);
    ~Gear();
    Gear(const Gear&) = delete;
    Gear& operator=(const Gear&) = delete;

    // ---- The player ----
    // An attached gear leaves its point (unless it is an end of the chain) and lifts; a loose one is
    // caught where the cursor holds it. Flying and lifting gears are left alone.
    void take();
    // A caught loose gear flies to the point that accepts it, if any; a lifting one finishes its lift.
    // A gear that would come to rest over a gear on the board goes back to its place instead: where
    // it was caught, or its place in the column when it was lifted off a point. So a drag ends
    // soundly whenever its release comes (also one that waited behind a pause).
    void drop();

    // ---- The game ----
    void start_flight(math::Vector2 point);
    // Lifts off towards the loose gears' shadow offset, caught; every link is dropped.
    void start_lift();
    // Attached at the point at once.
    void place(math::Vector2 point);
    void move_to(math::Vector2 point) { m_position = point; }
    // Its place in the column of loose gears, where it goes back when it can rest nowhere else.
    void set_home(math::Vector2 point) { m_home = point; }
    math::Vector2 home() const { return m_home; }
    // One step of dt seconds: the drag, the flight or lift, the landing's turn of its neighbours, the
    // links, the cursor and the alpha.
    void update(float dt);

    // ---- Turning ----
    // The start gear's drive: turns by angle and drives the meshed neighbours.
    void rotate(float angle);
    // Makes every attached neighbour but the excluded one follow this gear's turn from old_angle.
    void propagate(float old_angle, const Gear* excluded);
    // This gear follows the driver's turn from its old angle.
    void follow(Gear& driver, float driver_old_angle);
    // How far this gear's gap nearest to the direction of point is turned from that direction, in
    // [-pi, pi).
    float gap_offset(math::Vector2 point) const;
    // The gap offset the follower must have so that this gear's nearest tooth, were it at position
    // and angle, enters the follower's nearest gap; in [-pi, pi).
    float target_offset(math::Vector2 position, float angle, const Gear& follower) const;

    // ---- Look ----
    // On the picture's opaque pixels (alpha 250 or more), turned with the gear; without a picture,
    // within the pitch circle.
    bool hit(math::Vector2 point) const;
    math::Vector2 shadow_position() const;
    void draw(Zest::Graphics& g);
    void draw_shadow(Zest::Graphics& g);
    // The tooth outline (a square mark at the centre, feet, tips and gaps), made on first use.
    Zest::MemoryImage& outline_image();

    std::int32_t kind() const { return m_kind; }
    math::Vector2 position() const { return m_position; }
    float angle() const { return m_angle; }
    void set_angle(float angle) { m_angle = angle; }
    bool caught() const { return m_caught; }
    State state() const { return m_state; }
    bool is_attached() const { return m_state == attached; }
    float progress() const { return m_t; }
    float speed() const { return m_v; }
    float alpha() const { return m_alpha; }
    const GearLinks& links() const { return m_links; }
    Zest::Image* image() const { return m_image.GetImage(); }
    Zest::Image* shadow_image() const { return m_shadow.GetImage(); }

private:
    void step_flight(float dt);
    // A loose gear at rest over a gear on the board goes back to where its drag began.
    void settle();
    void land_neighbours(float dt);
    void update_alpha();
    void draw_turned(Zest::Graphics& g, Zest::Image* picture, math::Vector2 top_left, float alpha);

    Gears& m_game;
    std::int32_t m_kind;
    Zest::SharedImageHandle m_image;
    Zest::SharedImageHandle m_shadow;
    std::shared_ptr<Zest::MemoryImage> m_outline;
    math::Vector2 m_position;
    float m_angle = 0.0f;
    bool m_caught = false;
    math::Vector2 m_grab_offset;
    math::Vector2 m_home;
    // Where a loose gear goes back to when its drag ends over the board: where it was caught, or its
    // home for a gear lifted off a point.
    math::Vector2 m_return;
    State m_state = loose;
    float m_t = 0.0f;
    float m_v = 0.0f;
    math::Vector2 m_from;
    math::Vector2 m_to;
    GearLinks m_links;
    float m_alpha = 255.0f;
};

} // namespace velko::gears
