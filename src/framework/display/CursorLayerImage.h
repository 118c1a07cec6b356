#pragma once
// The display's cursor layer: a memory image that remembers where it was drawn since it was last
// asked, so that taking the drawing off it looks at that area instead of the whole buffer. Every
// drawing call marks at least what it can write (a clip or a bounding box); pixels written through
// GetBits directly are not seen.
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Rect.h"

namespace Zest {

class CursorLayerImage : public MemoryImage {
public:
    // Not one of the application's images: no display copies are made of it.
    CursorLayerImage() : MemoryImage(nullptr) {}

    // The area drawn since the last call, inside the image (empty when nothing was); forgets it.
    Rect TakeDrawnArea();

    void FillRect(const Rect& rect, const Color& color, int drawMode) override;
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
    void DrawAntiAliasedLine(double x1, double y1, double x2, double y2, const Color& color,
                             int drawMode) override;
    void FillSpansCoverage(const Span* spans, int count, const Color& color, int drawMode,
                           const std::uint8_t* coverage, int coverX, int coverY, int coverStride,
                           int callerData) override;
    void BlitImage(Image* source, int x, int y, const Rect& sourceRect, const Color& color,
                   int drawMode) override;
    void BlitImageF(Image* source, float x, float y, const Rect& sourceRect, const Rect& clip,
                    const Color& color, int drawMode) override;
    void BlitImageRotated(Image* source, float x, float y, const Rect& sourceRect, const Rect& clip,
                          const Color& color, int drawMode, double angle, float centerX,
                          float centerY) override;
    void BlitImageStretched(Image* source, const Rect& destRect, const Rect& sourceRect,
                            const Rect& clip, const Color& color, int drawMode, bool nearest) override;
    void BlitImageMatrix(Image* source, float x, float y, const Matrix3& matrix, const Rect& clip,
                         const Color& color, int drawMode, const Rect& sourceRect,
                         bool linearFilter) override;
    void BlitTrianglesTextured(Image* source, const TriVertex* triangles, int count, const Rect& clip,
                               const Color& color, int drawMode, float offsetX, float offsetY,
                               bool linearFilter) override;
    void SetBits(const std::uint32_t* bits, std::int32_t width, std::int32_t height,
                 bool analyse = true) override;

private:
    void Mark(const Rect& area);
    // The box of the points with a margin of whole pixels around it.
    void MarkBox(double left, double top, double right, double bottom, int margin, const Rect* clip = nullptr);

    // Left, top, right and bottom (exclusive) of what was marked; empty while right <= left.
    std::int32_t mLeft = 0;
    std::int32_t mTop = 0;
    std::int32_t mRight = 0;
    std::int32_t mBottom = 0;
};

} // namespace Zest
