#pragma once
// The figures of the walking game. Every figure walks straight towards its target at its top speed
// and turns towards its target angle at its turning speed, the shorter way round; its steps are
// resolved against the walls, so it slides along them and never passes through. The hero follows
// the cursor while the select button is held; an enemy patrols its own copy of a path by moves and
// timed turns. A figure sees a point in its vision sector with a free line of sight.
//
// Angles are radians in [0, 2 pi), from the x axis towards the y axis (screen y grows downwards).
#include <memory>

#include "framework/display/SharedImage.h"
#include "minigames/walk/Geometry.h"
#include "minigames/walk/WalkEnemyPath.h"
#include "minigames/walk/WalkSettings.h"

namespace Zest {
class Graphics;
}

namespace velko::walk {

class Walk;

class WalkPerson {
public:
    WalkPerson() = default;
    WalkPerson(const WalkPerson&) = delete;
    WalkPerson& operator=(const WalkPerson&) = delete;
    virtual ~WalkPerson() = default;

    // One step of dt seconds: towards the target (resolved against the walls), then the turn.
    virtual void on_update(float dt);
    // The picture, unturned, centred on the position.
    virtual void draw(Zest::Graphics* g);
    virtual void on_select_press() {}
    virtual void on_select_release() {}
    virtual void on_context_press() {}
    virtual void on_context_release() {}
    // The picture whose size is the figure's: its collision radius is half the diagonal.
    virtual Zest::SharedImageHandle image() = 0;

    // Stores the game, then lets the figure take its place and speeds from it.
    void set_game(Walk* game);
    // Logged when not set.
    Walk* game() const;

    void set_speed(const SpeedParams& speed) { m_speed = speed; }
    const SpeedParams& speed() const { return m_speed; }
    // Stands at p facing a, target and target angle there too, not turning.
    void place(const Point& p, float a);
    void set_target(const Point& target) { m_target = target; }
    void turn_to(float angle, float speed);
    // The target angle stays.
    void set_angle(float angle);

    Point position() const { return m_position; }
    Point target() const { return m_target; }
    float angle() const { return m_angle; }
    float target_angle() const { return m_target_angle; }
    float rotation_speed() const { return m_rotation_speed; }

    // Whether the point lies in the vision sector (a picture's height as its radius, the picture's
    // top corners on its rim) with no wall between. A missing picture, or one more than twice as
    // wide as it is high, is logged and sees nothing.
    bool sees(const Point& p);
    // The vision picture's height; 0 (logged) without it.
    float vision_range();
    // The cosine of half the sector's angle; +infinity (logged) when the picture is missing or too
    // wide.
    float vision_cos_half();

protected:
    // Called by set_game once the game is stored.
    virtual void on_game_set() {}

private:
    Zest::SharedImageHandle vision_image_();

    Walk* m_game = nullptr;
    SpeedParams m_speed;
    Point m_position;
    Point m_target;
    float m_angle = 0.0f;
    float m_target_angle = 0.0f;
    float m_rotation_speed = 0.0f;
};

class WalkHero : public WalkPerson {
public:
    // Then, in play mode, towards the held cursor, and the developer's keys.
    void on_update(float dt) override;
    void on_select_press() override;
    // Stops where it stands, keeping its angle.
    void on_select_release() override;
    // The developer's teleport to the cursor, in play mode.
    void on_context_press() override;
    Zest::SharedImageHandle image() override;

    bool held() const { return m_held; }

protected:
    // Starts at the settings' start with the hero's speeds.
    void on_game_set() override;

private:
    bool m_held = false;
};

class WalkEnemy;

// What an enemy does next: a move to a point or a timed turn.
class PersonAction {
public:
    explicit PersonAction(WalkEnemy& enemy) : m_enemy(enemy) {}
    virtual ~PersonAction() = default;
    virtual void start() = 0;
    virtual bool finished() const = 0;

protected:
    WalkEnemy& m_enemy;
};

class PersonActionMove final : public PersonAction {
public:
    PersonActionMove(WalkEnemy& enemy, const Point& point) : PersonAction(enemy), m_point(point) {}
    // Heads for the point, turning to face it.
    void start() override;
    // Exactly on the point: a move a wall blocks never finishes.
    bool finished() const override;
    Point point() const { return m_point; }

private:
    Point m_point;
};

class PersonActionRotation final : public PersonAction {
public:
    PersonActionRotation(WalkEnemy& enemy, const Rotation& rotation) : PersonAction(enemy), m_rotation(rotation) {}
    // Turns by dangle in dtime seconds; a dtime not above 0 is logged and turns at once.
    void start() override;
    bool finished() const override;
    const Rotation& rotation() const { return m_rotation; }

private:
    Rotation m_rotation;
};

class WalkEnemy : public WalkPerson {
public:
    // Stands on the path's first point facing the second; an empty path is logged and leaves the
    // enemy standing at the origin, doing nothing.
    explicit WalkEnemy(const WalkEnemyPath& path);

    // Then the next action, started at once, when the current one is finished.
    void on_update(float dt) override;
    Zest::SharedImageHandle image() override;

    // The rotations of the point reached, one by one, then the move to the next point; none for a
    // path of fewer than two points.
    std::shared_ptr<PersonAction> next_action();
    // The point after i: round a circular path, forth and back along an open one.
    int next_point(int i);

    const WalkEnemyPath& path() const { return m_path; }
    const std::shared_ptr<PersonAction>& action() const { return m_action; }
    int point_index() const { return m_point_index; }
    int direction() const { return m_direction; }
    int rotation_index() const { return m_rotation_index; }

protected:
    // Takes the enemies' speeds.
    void on_game_set() override;

private:
    WalkEnemyPath m_path;
    std::shared_ptr<PersonAction> m_action;
    int m_point_index = -1;
    int m_direction = 1;
    int m_rotation_index = -1;
};

} // namespace velko::walk
