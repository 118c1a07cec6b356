#pragma once
// The animated ghost of the ghost foul. The interface keeps one small ghost per ghost the player
// still has, drifting inside its panel region; a ghost foul hands the last one to a ghost renderer,
// which gives it the big picture: the same ghost grows to it, roams the game view on smooth random
// paths, waves when drawn with 3D acceleration and fades out once clicked to death.
//
// Motion: a path of random points of the ghost's area, timed by its arc length, followed at the
// speed; at its end either a rest of a random length (between the wait minimum and maximum, in game
// time) or at once the next path from where the ghost stands. Agitation (the game's error level)
// speeds it up and cancels the rests. A new picture starts at the old picture's area and grows or
// shrinks to its own size in the scale time; action 13 is sent when it has fully grown.
//
// The wave and the fade show only with "screen/@acceleration_3d"; on the plain path the ghost is
// drawn as its animation and simply disappears once its alpha reaches 0.
//
// Configuration: "game/@ghost_disappearing_time" (seconds from alpha 255 to 0, 1.0); the wave from
// the resources skin's "menu/game/interface/fouls/ghost_big/wave" ("segment_height",
// "wave_speed", "wave_amplitude_max", "wave_stretching"). Random draws come from the process-wide
// generator. Main thread only.
#include <cstdint>

#include "base/StringUtils.h"
#include "fenwix/gui/Spots.h"
#include "framework/display/SharedImage.h"
#include "gamescreen/SmoothMovement.h"
#include "logic/catalogue/ObjDrawingParams.h"
#include "logic/hit/Shape.h"

namespace Zest {
class Graphics;
} // namespace Zest

namespace velko::game::gui {

class GameDesktop;

class Ghost {
public:
    // The desktop gives the game time, the fixed step and the action sink; without one (a ghost
    // measured on its own) game time stands at 0 and no action is sent.
    Ghost(GameDesktop* desktop, float scale_time);

    // The area is the parallelogram p0, p1, p2 (and p0 + p2 - p1).
    void set_animation(Zest::SharedImageHandle image, float animation_time, math::Vector2 p0, math::Vector2 p1,
                       math::Vector2 p2);
    // The picture fitted to the rectangle (fit_image), and the rectangle as the area. A rectangle of
    // no size leaves the ghost without a picture: it is gone.
    void set_image_in_rect(const Zest::SharedImageHandle& image, float animation_time, const logic::BoxF& rect);
    // The first picture places the ghost at a random point of the area; the path starts anew.
    void set_image(Zest::SharedImageHandle image, float animation_time, const logic::Parallelogram& area);

    // Path points below 1 count as 1 (the ghost then stays where it is). Each ends a rest.
    void set_motion(float speed, float wait_min, float wait_max, std::int32_t path_points);
    void set_speed(float speed);
    // 0 restores the motion; any other level moves at (level + 1) x the speed without rests.
    void set_agitation(float level);
    // On reads the wave from the skin.
    void set_wave(bool on);
    // Starts fading out.
    void kill();
    // No picture, or faded out.
    bool is_gone() const;

    // dt: seconds of game time.
    void update(float dt);
    void draw(Zest::Graphics& g);

    // A random point of the area for the picture's frame.
    math::Vector2 random_position();
    // The current frame at the current scale: the picture itself when neither applies.
    Zest::SharedImageHandle frame_image();
    // A new path from the current position.
    void build_path();

    math::Vector2 position() const { return m_position; }
    void set_position(math::Vector2 position) { m_position = position; }
    float scale() const { return m_scale; }
    float speed() const { return m_speed; }
    float wait_min() const { return m_wait_min; }
    float wait_max() const { return m_wait_max; }
    float wait_until() const { return m_wait_until; }
    float wait_end() const { return m_wait_end; }
    float alpha() const { return m_alpha; }
    bool dying() const { return m_dying; }
    bool wave() const { return m_wave; }
    std::int32_t segment_height() const { return m_segment_height; }
    float path_time() const { return m_path_time; }
    const Path2& path() const { return m_path; }
    const logic::Parallelogram& area() const { return m_area; }
    const Zest::SharedImageHandle& image() const { return m_image; }
    const fenwix::AnimationSpot& animation() const { return m_animation; }

private:
    float now() const;
    float step_seconds() const;
    math::Dimensions2<float> frame_size() const;

    GameDesktop* m_desktop;
    bool m_position_unset = true;
    logic::Parallelogram m_area;
    Zest::SharedImageHandle m_image;
    fenwix::AnimationSpot m_animation;
    float m_scale = 1.0f;
    math::Vector2 m_position{};
    float m_speed = 0.0f;
    float m_scale_rate = 0.0f;
    float m_scale_time;
    float m_wait_min = 0.0f;
    float m_wait_max = 0.0f;
    float m_wait_until = 0.0f;
    float m_wait_end = 0.0f;
    Path2 m_path;
    float m_path_time = 0.0f;
    std::int32_t m_path_points = 2;
    float m_base_speed = 0.0f;
    float m_base_wait_min = 0.0f;
    float m_base_wait_max = 0.0f;
    float m_agitation = 0.0f;
    bool m_wave = false;
    std::int32_t m_segment_height = 1;
    float m_wave_speed = 0.0f;
    float m_wave_amplitude_max = 0.0f;
    float m_wave_stretching = 0.0f;
    float m_wave_phase = 0.0f;
    bool m_dying = false;
    float m_alpha = 255.0f;
};

// The picture itself when the rectangle is larger than its frame both ways; otherwise a copy scaled
// (every frame, so the frame layout stays) to half the rectangle's size along the tighter direction.
// A rectangle of no width or height, or a copy that would have no pixels, gives no picture.
Zest::SharedImageHandle fit_image(const Zest::SharedImageHandle& image, const logic::BoxF& rect);

} // namespace velko::game::gui
