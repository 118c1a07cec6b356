#pragma once
// The radial profile of a soft round brush: full alpha in the middle, falling off quadratically over
// the soft band at the rim, nothing beyond the rim. The brush reveal effects, the main menu's
// painter and the board-recovery brush of the mini-games all stamp by it.
#include "gamescreen/BrushMask.h"

namespace velko::game::gui {

// With r = size x 0.5: 0 when the distance is above r; alpha_max when it is at most
// r - smooth_len; otherwise alpha_max x (1 - t^2), t = (distance - (r - smooth_len)) / smooth_len.
// A band of 0 gives alpha_max up to r inclusive and never divides.
inline float brush_alpha(float distance, const BrushParams& params)
{
    const float radius = params.size * 0.5f;
    if (distance > radius)
        return 0.0f;
    const float inner = radius - params.smooth_len;
    if (distance <= inner)
        return params.alpha_max;
    const float t = (distance - inner) / params.smooth_len;
    return params.alpha_max * (1.0f - t * t);
}

} // namespace velko::game::gui
