#pragma once
// A value from 0 to 1 chosen by dragging a thumb image along a track image of three cells.
#include <cstdint>

#include "framework/widgets/Widget.h"

namespace Zest {

class SliderListener {
public:
    virtual ~SliderListener() = default;
    virtual void OnSliderChanged(int id, double value) { (void)id; (void)value; }
};

class Slider : public Widget {
public:
    // The images are not owned; the listener is required.
    Slider(Image* trackImage, Image* thumbImage, int id, SliderListener* listener);

    void Draw(Graphics* g) override;
    void OnMouseLeave() override;
    void OnMouseMove(int x, int y) override;
    void OnMouseDownCode(int x, int y, int clickCode) override;
    void OnMouseUpAt(int x, int y) override;
    void OnMouseDrag(int x, int y) override;

    // Clamped to 0..1; not reported.
    virtual void SetValue(double value);

    SliderListener* mListener;
    double mValue = 0.0;
    std::int32_t mId;
    Image* mTrackImage;
    Image* mThumbImage;
    bool mDragging = false;
    // The mouse's offset inside the thumb.
    std::int32_t mRelX = 0;
    std::int32_t mRelY = 0;
    bool mHorizontal = true;

private:
    int ThumbWidth() const;
    int ThumbHeight() const;
    // The thumb's left (horizontal) or top (vertical) edge.
    int ThumbPosition() const;
    // The point's coordinate along the slider lies on the thumb.
    bool OnThumb(int x, int y) const;
};

} // namespace Zest
