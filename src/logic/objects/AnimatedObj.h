#pragma once
// A material object that plays the animation of its current state when clicked. When the
// animation has run its time the state may leave a new object on the scene, placed relative to
// this one, and the object moves on to its next state, cyclically. A state creates its object at
// most once in the object's life.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logic/catalogue/AnimatedObjData.h"
#include "logic/objects/MaterialObj.h"

namespace velko::game::logic {

class AnimatedObj : public MaterialObj {
public:
    static constexpr unsigned char version = 0;

    // What one state has created: the object (while it lives) and how many (0 or 1).
    struct Created {
        std::weak_ptr<MaterialObj> obj;
        std::int32_t count = 0;
    };

    AnimatedObj() = default;
    AnimatedObj(const AnimatedObj&) = default;

    // The material object's form, a version byte, the presentation, the states, one entry per state
    // of what it created (a shared reference and the count), the running flag, the end time and the
    // limitation. Reading throws an error naming the object when the state index names no state
    // or the created entries are not one per state.
    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;

    // The light-source step, then the animation when it can play (action_animation).
    bool on_click() override;
    // Ends the animation once the level time reaches its end: creates the state's object when
    // due and enters the next state. Asks for the "lock_open" cursor while it can play.
    void update(float dt) override;
    // Takes the shape, then shows the current state's presentation.
    void on_attached() override;

    // Empty while an animation plays.
    std::string presentation_name() const override { return m_presentation; }
    // The position alone, or the owner positions when the object belongs to a dynamic object.
    std::vector<Position> positions() const override;

    // Copies the states and the current index, with nothing created yet.
    void set_animation(const AnimatedObjData& data);
    // The current state has an animation, and under "disable_parent" the object that the
    // previous state created is gone.
    bool can_animate() const;

    const AnimatedObjData::States& animation() const { return m_animation; }
    const std::vector<Created>& created() const { return m_created; }
    bool animating() const { return m_animating; }
    float end_time() const { return m_end_time; }
    std::int32_t limitation() const { return m_limitation; }

private:
    // Null when the index names no state (only a detached object set up by hand can be so).
    const AnimatedObjData::State* current_state_() const;
    // Puts the state's object on the scene, relative to this one.
    void create_new_obj_(const AnimatedObjData::State& state, Created& created);

    std::string m_presentation;
    AnimatedObjData::States m_animation;
    std::vector<Created> m_created;
    bool m_animating = false;
    float m_end_time = 0.0f;
    std::int32_t m_limitation = AnimatedObjData::limitation_none;
};

} // namespace velko::game::logic
