#pragma once
// The abstract picture: every draw of the framework targets one and every blit reads from one.
// It holds what all images share (origin path, size, cel grid, animation record) and declares the
// seventeen drawing operations that the drawing context calls; the base draws nothing except the
// outline and the spans, which it builds on FillRect. Rectangles and lines arrive already
// translated and clipped by the drawing context.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/graphics/Color.h"
#include "framework/graphics/Matrix.h"
#include "framework/graphics/Rect.h"

namespace Zest {

// One horizontal run of pixels. The order y, x, width is part of the contract: span arrays are
// built and read positionally.
struct Span {
    std::int32_t mY = 0;
    std::int32_t mX = 0;
    std::int32_t mWidth = 0;
};

// A vertex of textured triangles and of the software rasterizer: destination pixels, texture
// fractions 0..1 of the source's width and height, and a packed ARGB colour.
struct TriVertex {
    float mX = 0.0f;
    float mY = 0.0f;
    float mU = 0.0f;
    float mV = 0.0f;
    std::uint32_t mColor = 0;
};

// A polygon corner for FillPolygon.
struct PolygonPoint {
    std::int32_t mX = 0;
    std::int32_t mY = 0;
};

// The animation record of an image: owned by the image, copied deeply with it.
struct AnimInfo {
    std::int32_t mAnimType = 0;       // 0 none, 1 once, 2 ping-pong, 3 loop
    std::int32_t mFrameDelay = 1;     // delay of a frame without an entry of its own
    std::int32_t mNumCels = 1;        // number of frames
    std::vector<std::int32_t> mPerFrameDelay; // empty: every frame uses mFrameDelay
    std::vector<std::int32_t> mFrameMap;      // empty: frame n shows cel n
    std::int32_t mTotalAnimTime = 0;  // sum of the frame delays

    // Completes the record once type, delays and frame map are set: numCels cels (at least 1),
    // the ping-pong frame map, the first and last delays when positive, and the total time.
    void Compute(int numCels, int beginFrameTime = 0, int endFrameTime = 0);
};
using ImageAnimation = AnimInfo;

class Image {
public:
    Image();
    // Copies path, size and grid and deep-copies the animation; mUsedAsSource starts false.
    Image(const Image& other);
    // Images are copied by construction only; assignment would have to merge two derived stores.
    Image& operator=(const Image&) = delete;
    virtual ~Image();

    // Draws nothing and returns false; true only where an implementation filled the polygon.
    // The last argument belongs to the caller; no image reads it.
    virtual bool FillPolygon(const PolygonPoint* points, int count, const Rect* clip,
                             const Color& color, int drawMode, int offsetX, int offsetY,
                             int callerData);
    virtual void FillRect(const Rect& rect, const Color& color, int drawMode);
    // Outline covering width + 1 by height + 1 pixels through four FillRect calls.
    virtual void DrawRect(const Rect& rect, const Color& color, int drawMode);
    virtual void ClearRect(const Rect& rect);
    virtual void DrawLine(double x1, double y1, double x2, double y2, const Color& color,
                          int drawMode);
    virtual void DrawAntiAliasedLine(double x1, double y1, double x2, double y2,
                                     const Color& color, int drawMode);
    // One FillRect {x, y, width, 1} per span, in array order.
    virtual void FillSpans(const Span* spans, int count, const Color& color, int drawMode);
    // coverage holds one byte per pixel; (coverX, coverY) is the image position of its first
    // byte and coverStride the bytes per coverage row. The last argument is the caller's.
    virtual void FillSpansCoverage(const Span* spans, int count, const Color& color, int drawMode,
                                   const std::uint8_t* coverage, int coverX, int coverY,
                                   int coverStride, int callerData);
    virtual void BlitImage(Image* source, int x, int y, const Rect& sourceRect, const Color& color,
                           int drawMode);
    virtual void BlitImageF(Image* source, float x, float y, const Rect& sourceRect,
                            const Rect& clip, const Color& color, int drawMode);
    // The centre is relative to the source rectangle's top-left corner, which lands at (x, y).
    virtual void BlitImageRotated(Image* source, float x, float y, const Rect& sourceRect,
                                  const Rect& clip, const Color& color, int drawMode, double angle,
                                  float centerX, float centerY);
    virtual void BlitImageStretched(Image* source, const Rect& destRect, const Rect& sourceRect,
                                    const Rect& clip, const Color& color, int drawMode,
                                    bool nearest);
    virtual void BlitImageMatrix(Image* source, float x, float y, const Matrix3& matrix,
                                 const Rect& clip, const Color& color, int drawMode,
                                 const Rect& sourceRect, bool linearFilter);
    // triangles holds 3 * count vertices, one triple per triangle.
    virtual void BlitTrianglesTextured(Image* source, const TriVertex* triangles, int count,
                                       const Rect& clip, const Color& color, int drawMode,
                                       float offsetX, float offsetY, bool linearFilter);
    virtual void BlitImageMirrored(Image* source, int x, int y, const Rect& sourceRect,
                                   const Color& color, int drawMode);
    virtual void BlitImageStretchedMirrored(Image* source, const Rect& destRect,
                                            const Rect& sourceRect, const Rect& clip,
                                            const Color& color, int drawMode, bool nearest);

    std::int32_t GetWidth() const { return mWidth; }
    std::int32_t GetHeight() const { return mHeight; }
    std::int32_t GetCelWidth() const;
    std::int32_t GetCelHeight() const;
    // Cels are numbered row by row from the top left.
    Rect GetCelRect(std::int32_t cel) const;
    Rect GetCelRect(std::int32_t column, std::int32_t row) const;
    // Takes the other image's grid and a copy of its animation; size and path stay.
    void CopyCelLayout(const Image& other);

    bool mUsedAsSource = false;
    std::string mFilePath;
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    std::int32_t mNumRows = 1;
    std::int32_t mNumCols = 1;
    AnimInfo* mAnimation = nullptr; // owned, may be null
};

// The image a drawing context on no image draws into: 0 x 0, draws nothing.
extern Image gEmptyImage;

} // namespace Zest
