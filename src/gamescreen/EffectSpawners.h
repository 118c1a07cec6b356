#pragma once
// The builders of the star effects (EffectRenderers.h) and of the pop-up score: they read the
// effect's configuration, choose the stars' places, motions, lives and start times, and create the
// effect with them. The caller adds the result to its renderer list; an empty result (logged) is
// never added.
//
// Outline stars run along the outline of the object's visible pixels (ObjContour): the interval
// between stars is the larger of the effect's "stars_interval" and the outline's length divided by
// its "stars_num_max"; every row of the outline gets a star at its start, then one per interval.
//
// Configuration (application store): "effect_tip/@..." ("stars_interval" 1, "star_life_time" 1,
// "stars_num_max" 200), "effect_take_obj/@..." (the same, also for trophies), "effect_open_obj/@..."
// ("stars_interval" 1, "star_life_time" 1 and its "_dispersion" 0.1, "star_scale_dispersion" 0.1,
// "stars_num_max" 200, "star_speed" 50 and "speed_dispersion" 0.4, "friction" 0, "gravitation" 0,
// "stars_inside_rate" 0.01 per pixel of the cel, "stars_inside_time_creation" 0,
// "star_inside_life_time" 1 and its "_dispersion" 0.1, "star_inside_scale_dispersion" 0.1,
// "stars_contour_time_creation" 0). Star pictures are the resources skin's image resources
// "effect_take_obj", "effect_tip_star", "effect_open_obj__star_moving" and
// "effect_open_obj__star_inside"; one that is missing is logged and its stars are not made.
//
// Random draws come from the process-wide generator, in the order each builder gives. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/Point2.h"
#include "base/StringUtils.h"
#include "campaign/Trophy.h"
#include "framework/display/SharedImage.h"
#include "gamescreen/EffectRenderers.h"
#include "logic/catalogue/ObjDrawingParams.h"

namespace velko::game::gui {

class TextRenderer;

// a + rand() * (b - a) / 32767, in float.
float random_between(float a, float b);
// rand() * 2 pi / 32767.
float random_angle();
// A star spot: additive, not looped, always drawn, depth 5000, living and playing for life seconds.
std::shared_ptr<SpotRenderer> make_star(const Zest::SharedImageHandle& image, math::Vector2 centre, float rotation,
                                        math::Vector2 velocity, math::Vector2 acceleration, float life);

// The taken object's fading image under stars along its outline; empty (logged) when the renderer's
// drawer has drawn nothing yet.
std::shared_ptr<TakeObjRenderer> spawn_take_obj_effect(ObjRenderer& obj_renderer, GameDesktop* desktop,
                                                       const MemoryImagePtr& image, math::Vector2 start,
                                                       const logic::Position& params);
// Stars rising from the outline of the whole image, and stars twinkling inside its cel.
std::shared_ptr<OpenObjRenderer> spawn_open_obj_effect(GameDesktop* control, const MemoryImagePtr& image,
                                                       math::Vector2 start, const logic::Position& params,
                                                       std::function<void()> on_done);
std::shared_ptr<ExplosionRenderer> spawn_explosion(GameDesktop* desktop, math::Vector2 centre, const std::string& node);
// The trophy fading in from alpha 0 under stars along its outline.
std::shared_ptr<TrophyAppearRenderer> spawn_trophy_appear_effect(core::Session& session, const core::Trophy& trophy,
                                                                 const Zest::SharedImageHandle& image,
                                                                 math::Point2<std::int32_t> position,
                                                                 std::int32_t depth);
// Stars spreading outward from the object's outline; empty (logged) when the renderer is gone or has
// drawn nothing yet.
std::shared_ptr<EffectTipRenderer> spawn_tip_effect(GameDesktop* control, const MemoryImagePtr& image,
                                                    const logic::ObjDrawingParams& params,
                                                    const std::weak_ptr<ObjRenderer>& obj_renderer);
// "+<score>!" in the common skin's font "pop_up_score" and colour "menu/game/text_colors/pop_up_score".
std::shared_ptr<TextRenderer> spawn_pop_up_score(GameDesktop* control, std::int32_t score,
                                                 math::Point2<std::int32_t> position);

} // namespace velko::game::gui
