#pragma once
// One roller of the combination lock: a drum animation at the roller's place and a ring of
// characters drawn on a cylinder behind it. Angle 0 is the cylinder's top, pi/2 faces the player,
// pi is its bottom; a point at angle a is drawn at centre y - radius * cos a, and a character of
// height h covers the arc from its angle to its angle + h / radius.
#include <cstdint>
#include <memory>
#include <vector>

#include "fenwix/IntRect.h"
#include "fenwix/gui/Spots.h"
#include "framework/display/SharedImage.h"

namespace Zest {
class Graphics;
class Image;
} // namespace Zest

namespace velko::combination_lock {

class CombinationLock;
class CombinationLockSettings;

class CombinationLockRoller {
public:
    // Roller number index of the settings: its drum, its characters (rendered in the settings'
    // font) and the first character centred on the front, at rest.
    CombinationLockRoller(CombinationLock& lock, const CombinationLockSettings& settings, std::int32_t index);
    ~CombinationLockRoller();
    CombinationLockRoller(const CombinationLockRoller&) = delete;
    CombinationLockRoller& operator=(const CombinationLockRoller&) = delete;

    // 0 at rest, 1 turning.
    std::int32_t state() const { return m_state; }
    // The character in front; -1 for a roller without characters.
    std::int32_t char_index() const { return m_char_index; }
    // Where the front character's top edge stands on the cylinder, in [0, 2pi).
    float angle() const { return m_angle; }
    std::size_t character_count() const { return m_char_images.size(); }

    // The drum's current frame at its place.
    fenwix::IntRect roller_rect() const;
    // The arc of the cylinder that shows through the roller rectangle; not a number when the
    // rectangle is taller than the cylinder's diameter.
    float roller_visible_dangle() const;

    // Starts a turn by one character; nothing while turning or without characters.
    void press();
    // Turning: the drum plays on and the characters scroll down; at the drum's end the next
    // character stands in front.
    void update(float dt);
    void draw(Zest::Graphics* g);

private:
    // The character image on the cylinder at the angle, in 20 slices clipped to the visible arc.
    void draw_character(Zest::Graphics* g, Zest::Image* image, float angle) const;
    // The angle that centres the character on the front.
    float front_angle(std::int32_t index) const;
    std::int32_t next_index() const;

    CombinationLock* m_lock;
    std::int32_t m_state = 0;
    std::vector<std::shared_ptr<Zest::Image>> m_char_images;
    // Held here as well, so that the drum outlives the lock's release of its pictures.
    Zest::SharedImageHandle m_drum;
    fenwix::AnimationSpot m_roller_drawer;
    std::int32_t m_char_index = -1;
    float m_angle = 0.0f;
    float m_roller_radius = 0.0f;
    // Seconds of one turn, kept from the settings (the rollers outlive a release).
    float m_rotation_time = 0.0f;
};

} // namespace velko::combination_lock
