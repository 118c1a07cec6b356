#pragma once
// The brush that paints a broken line's picture back in. It keeps the picture and a working copy whose
// pixels start transparent; each step's stroke, from the previous pointer position to the new one,
// reveals the picture within the brush's radius, each pixel scaled by sqrt(1 - (d / r)^2) of the
// closest pass of the brush's centre (so the result does not depend on the order of strokes). A stroke
// that touches a pixel of the picture with alpha 0, or reaches past the picture's edge, is reported,
// so that the game can cancel the trace.
//
// The stroke visits a band of pixels around the segment, row by row; the band follows the segment
// but is not always as wide as every pixel within the radius, and pixels it misses are neither
// painted nor tested. Off the picture only the pixels of the band nearest the segment are tested, so
// a stroke costs at most the picture's width a row however far its band reaches. Main thread only.
#include <memory>

#include "base/StringUtils.h"
#include "gamescreen/BrushMask.h"

namespace Zest {
class MemoryImage;
} // namespace Zest

namespace velko::board_recovery {

class RecoveryBrush {
public:
    RecoveryBrush();
    ~RecoveryBrush();
    RecoveryBrush(const RecoveryBrush&) = delete;
    RecoveryBrush& operator=(const RecoveryBrush&) = delete;

    // The picture (only read) and a new working copy of it; inactive.
    void init(std::shared_ptr<Zest::MemoryImage> picture);
    // A new trace: the working copy turns transparent (colours kept), everything painted before is
    // forgotten, and the next update strokes from the position. Only size is read of the brush for
    // the reach (r = size / 2); alpha_max and smooth_len shape brush_alpha, which gates the pixels.
    void start(math::Vector2 position, const game::gui::BrushParams& params);
    // While active: the stroke from the previous position to this one (both truncated to whole
    // pixels); true when it touched a transparent pixel of the picture or left it. dt is not used.
    // A brush without a size above 0 paints and reports nothing.
    bool update(float dt, math::Vector2 position);
    void stop();
    bool active() const;

    // The working copy, drawn where the picture belongs; null before init.
    const std::shared_ptr<Zest::MemoryImage>& image() const;
    const std::shared_ptr<Zest::MemoryImage>& original() const;

private:
    struct Impl_;
    std::unique_ptr<Impl_> m;
};

} // namespace velko::board_recovery
