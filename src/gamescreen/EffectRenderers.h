#pragma once
// The short-lived glitter effects of a level and of the trophy room. Each owns a sequence of star
// spots, updates and draws it and adds a little behaviour of its own: the tip's stars follow the
// hinted object; the take effect fades the taken object out under its stars; the open effect's
// stars follow the unlocked object and a callback runs when it goes; the explosion grows its
// stars; the trophy effect fades a trophy in. The spawners (EffectSpawners.h) build them.
//
// The take effect and the explosion hold the end of a level while they exist: they answer the
// effects-finished query (game action 27) with "not yet". The desktop's effects are not drawn while
// the game is paused (they are still updated, with dt 0).
//
// Configuration: "effect_take_obj/@alpha_speed" (255 a second: the taken object is gone in one
// second). Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/StringUtils.h"
#include "campaign/Trophy.h"
#include "framework/display/SharedImage.h"
#include "gamescreen/BasicRenderer.h"
#include "gamescreen/ObjDrawer.h"
#include "gamescreen/SpotRenderer.h"
#include "logic/game/GameAction.h"
#include "logic/level/Position.h"

namespace velko::game::core {
class Session;
} // namespace velko::game::core

namespace velko::game::gui {

class ObjRenderer;

using SpotList = SpotSequence::Entries;

// Answers the effects-finished query (action 27) with "not yet".
void answer_busy(const logic::GameAction& action);

// The screen point of a scene position: its plane's, carried through its window.
math::Vector2 screen_point(const GameDesktop& desktop, const logic::Position& params);

class EffectRenderer : public BasicGameRenderer {
public:
    using BasicGameRenderer::BasicGameRenderer;
};

class EffectRendererSimple : public EffectRenderer {
public:
    EffectRendererSimple(GameDesktop* control, const SpotList& spots, std::int32_t depth);
    ~EffectRendererSimple() override;

    bool is_finished() override { return m_spots.empty(); }
    void draw(Zest::Graphics& g) override { m_spots.draw(g); }
    void draw_under(Zest::Graphics& /*g*/) override {}
    void update(float dt) override { m_spots.update(dt); }
    bool visible_when_paused() override { return false; }

    SpotSequence& spots() { return m_spots; }

protected:
    // Every spot, started or not.
    void move_spots(math::Vector2 delta);

    SpotSequence m_spots;
};

// The hint sparkle of one object: its stars follow the object renderer's drawer.
class EffectTipRenderer : public EffectRendererSimple {
public:
    EffectTipRenderer(GameDesktop* control, const SpotList& spots, std::weak_ptr<ObjRenderer> obj_renderer,
                      std::int32_t depth);
    ~EffectTipRenderer() override;

    // Also once the object renderer is gone.
    bool is_finished() override;
    void update(float dt) override;

private:
    std::weak_ptr<ObjRenderer> m_obj_renderer;
    math::Vector2 m_last_position{};
};

// The taken object fading out (drawn in black with a falling alpha) under its stars.
class TakeObjRenderer : public EffectRendererSimple {
public:
    TakeObjRenderer(GameDesktop* control, const SpotList& spots, MemoryImagePtr image, const FramePlacement& placement,
                    math::Vector2 start, const logic::Position& params, std::int32_t depth);
    ~TakeObjRenderer() override;

    // Faded out and no star left.
    bool is_finished() override;
    void draw(Zest::Graphics& g) override;
    void update(float dt) override;

    float alpha() const { return m_alpha; }
    math::Vector2 offset() const { return m_offset; }

private:
    MemoryImagePtr m_image;
    FramePlacement m_placement;
    logic::Position m_params;
    float m_alpha = 255.0f;
    math::Vector2 m_offset{};
    math::Vector2 m_last_position{};
    logic::GamePacketClient m_packet_client;
};

// The stars of an unlocked object; the callback runs when the effect goes (also with the desktop).
class OpenObjRenderer : public EffectRendererSimple {
public:
    OpenObjRenderer(GameDesktop* control, const SpotList& spots, math::Vector2 start, const logic::Position& params,
                    std::function<void()> on_done, std::int32_t depth);
    ~OpenObjRenderer() override;

    void update(float dt) override;

private:
    logic::Position m_params;
    math::Vector2 m_offset{};
    math::Vector2 m_last_position{};
    std::function<void()> m_on_done;
};

// Stars bursting from a point and growing. Read from the common skin under the node: "star_fname"
// (the star picture's file), "num_rows", "play_time", "stars_num", "star_speed_interval" and
// "star_accel_interval" ("min;max"), "scaling_speed", "scaling_accel". Without its star picture, or
// with fewer than one row, it has no stars (logged "star_image", "num_rows > 0").
class ExplosionRenderer : public EffectRendererSimple {
public:
    // The most stars a skin may have burst ("stars_num").
    static constexpr std::int32_t max_stars = 1000;

    ExplosionRenderer(GameDesktop* control, math::Vector2 centre, const std::string& node, std::int32_t depth,
                      std::function<void()> on_done);
    ~ExplosionRenderer() override;

    // The stars' scale never falls below 1.
    void update(float dt) override;

    float scale() const { return m_scale; }
    float scaling_speed() const { return m_scaling_speed; }

private:
    logic::GamePacketClient m_packet_client;
    std::function<void()> m_on_done;
    float m_scale = 1.0f;
    float m_scaling_speed = 0.0f;
    float m_scaling_accel = 0.0f;
    // Keeps the star picture for the spots.
    Zest::SharedImageHandle m_star_image;
};

// A trophy of the trophy room fading in. Trophies of one group stand in one place: the effect of a
// lower trophy gives way to a higher one (action 38, which the effect sends itself on creation), and
// skips one draw when a higher one is placed (action 39). An empty group takes part in neither.
class TrophyAppearRenderer : public BasicRenderer {
public:
    TrophyAppearRenderer(core::Session& session, const core::Trophy& trophy, const SpotList& spots,
                         Zest::SharedImageHandle image, math::Point2<std::int32_t> position, std::int32_t depth,
                         float alpha);
    ~TrophyAppearRenderer() override;

    // The picture was dropped: a higher trophy of its group appears.
    bool is_finished() override;
    void draw(Zest::Graphics& g) override;
    void draw_under(Zest::Graphics& /*g*/) override {}
    void update(float dt) override;

    const core::Trophy& trophy() const { return m_trophy; }
    float alpha() const { return m_alpha; }
    bool skip_draw() const { return m_skip_draw; }
    SpotSequence& spots() { return m_spots; }

private:
    // The other trophy belongs to this one's group (and the group is not empty).
    bool same_group(const core::Trophy& other) const;
    void on_appearing(const logic::GameAction& action);
    void on_placed(const logic::GameAction& action);

    core::Trophy m_trophy;
    Zest::SharedImageHandle m_image;
    float m_alpha;
    math::Point2<std::int32_t> m_position;
    SpotSequence m_spots;
    logic::GamePacketClient m_packet_client;
    bool m_skip_draw = false;
};

} // namespace velko::game::gui
