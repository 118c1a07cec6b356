// Images drawn through a 3 x 3 matrix and textured triangle lists, in software: the vertices are
// built here and handed to the triangle rasterizer with the destination's bits, pitch and
// pixel-format code.
#include <cstdint>
#include <optional>

#include "framework/display/DDImage.h"
#include "framework/display/D3DInterface.h"
#include "framework/display/DDInterface.h"
#include "framework/display/MemoryImage.h"
#include "framework/raster/Raster.h"

namespace Zest {

namespace {

// The rasterizer's code for a surface layout: every 32-bit layout is drawn as 0x888; 16-bit
// surfaces only in the two layouts that have fills.
std::optional<int> SurfaceFormatCode(const platform::PixelFormat& format)
{
    if (format.mBitCount == 32)
        return 0x888;
    if (format.mBitCount == 16 && format.mRMask == 0xF800 && format.mGMask == 0x07E0 &&
        format.mBMask == 0x001F)
        return 0x565;
    if (format.mBitCount == 16 && format.mRMask == 0x7C00 && format.mGMask == 0x03E0 &&
        format.mBMask == 0x001F)
        return 0x555;
    return std::nullopt;
}

// Locks the image's surface and runs draw(bits, pitch, code, area) when the layout has a code;
// area is the surface's own rectangle. False when nothing was drawn (no surface, failed lock, or a
// layout without fills).
template <typename Draw>
bool DrawIntoSurface(DDImage& image, Draw draw)
{
    if (!image.LockSurface())
        return false;
    const platform::SurfaceDesc& desc = image.mLockDesc;
    const std::optional<int> code = SurfaceFormatCode(desc.mFormat);
    if (code)
        draw(desc.mPixels, desc.mPitch, *code, Rect(0, 0, desc.mWidth, desc.mHeight));
    image.UnlockSurface();
    return code.has_value();
}

} // namespace

// ---- The quad and the triangle list ---------------------------------------------------------

void MemoryImage::BltMatrixHelper(Image* source, float x, float y, const Matrix3& matrix,
                                  const Rect& clip, const Color& color, int drawMode,
                                  const Rect& sourceRect, void* bits, std::int32_t pitch,
                                  int formatCode, bool linearFilter)
{
    auto* texture = dynamic_cast<MemoryImage*>(source);
    if (texture == nullptr)
        return;

    const float w = float(sourceRect.mWidth);
    const float h = float(sourceRect.mHeight);
    const float imageWidth = float(texture->GetWidth());
    const float imageHeight = float(texture->GetHeight());
    const float u0 = float(sourceRect.mX) / imageWidth;
    const float v0 = float(sourceRect.mY) / imageHeight;
    const float u1 = (float(sourceRect.mX) + w) / imageWidth;
    const float v1 = (float(sourceRect.mY) + h) / imageHeight;

    TriVertex quad[4] = {
        {-w / 2.0f, -h / 2.0f, u0, v0, 0xFFFFFFFFu},
        {w / 2.0f, -h / 2.0f, u1, v0, 0xFFFFFFFFu},
        {-w / 2.0f, h / 2.0f, u0, v1, 0xFFFFFFFFu},
        {w / 2.0f, h / 2.0f, u1, v1, 0xFFFFFFFFu},
    };
    for (TriVertex& vertex : quad) {
        const Vector3 moved = matrix.TransformVector(Vector3{vertex.mX, vertex.mY, 1.0f});
        // The fills cover a pixel when its integer position lies inside; half a pixel less makes
        // that position the pixel's centre.
        vertex.mX = moved.x + x - 0.5f;
        vertex.mY = moved.y + y - 0.5f;
    }
    RasterizeTriangles(quad, 4, texture, color, drawMode, clip, bits, pitch, formatCode,
                       linearFilter, false);
}

void MemoryImage::BltTrianglesTexHelper(Image* source, const TriVertex* triangles, int count,
                                        const Rect& clip, const Color& color, int drawMode,
                                        void* bits, std::int32_t pitch, int formatCode,
                                        float offsetX, float offsetY, bool linearFilter)
{
    auto* texture = dynamic_cast<MemoryImage*>(source);
    if (count <= 0 || triangles == nullptr)
        return;
    for (int t = 0; t < count; ++t) {
        TriVertex triangle[3];
        bool vertexColors = false;
        for (int i = 0; i < 3; ++i) {
            triangle[i] = triangles[3 * t + i];
            triangle[i].mX += offsetX;
            triangle[i].mY += offsetY;
            vertexColors = vertexColors || triangle[i].mColor != 0;
        }
        RasterizeTriangles(triangle, 3, texture, color, drawMode, clip, bits, pitch, formatCode,
                           linearFilter, vertexColors);
    }
}

// ---- Memory image destination ---------------------------------------------------------------

void MemoryImage::BlitImageMatrix(Image* source, float x, float y, const Matrix3& matrix,
                                  const Rect& clip, const Color& color, int drawMode,
                                  const Rect& sourceRect, bool linearFilter)
{
    if (source != nullptr)
        source->mUsedAsSource = true;
    std::uint32_t* bits = GetBits();
    // The fills do not clip: a clip rectangle reaching past the image must not take them there.
    if (bits != nullptr)
        BltMatrixHelper(source, x, y, matrix, clip.Intersection(Rect(0, 0, mWidth, mHeight)),
                        color, drawMode, sourceRect, bits, std::int32_t(std::int64_t(mWidth) * 4),
                        GetPixelFormatCode(), linearFilter);
    BitsChanged();
}

void MemoryImage::BlitTrianglesTextured(Image* source, const TriVertex* triangles, int count,
                                        const Rect& clip, const Color& color, int drawMode,
                                        float offsetX, float offsetY, bool linearFilter)
{
    if (source != nullptr)
        source->mUsedAsSource = true;
    std::uint32_t* bits = GetBits();
    if (bits != nullptr)
        BltTrianglesTexHelper(source, triangles, count,
                              clip.Intersection(Rect(0, 0, mWidth, mHeight)), color, drawMode,
                              bits, std::int32_t(std::int64_t(mWidth) * 4), GetPixelFormatCode(),
                              offsetX, offsetY, linearFilter);
    BitsChanged();
}

// ---- Display image destination --------------------------------------------------------------

void DDImage::BlitImageMatrix(Image* source, float x, float y, const Matrix3& matrix,
                              const Rect& clip, const Color& color, int drawMode,
                              const Rect& sourceRect, bool linearFilter)
{
    if (source != nullptr)
        source->mUsedAsSource = true;
    if (Is3DScreenImage()) {
        D3DInterface* d3d = Target3D();
        if (auto* image = dynamic_cast<MemoryImage*>(source); d3d != nullptr && image != nullptr)
            d3d->BltTransformed(image, &clip, color, drawMode, sourceRect, matrix, linearFilter, x, y, true);
        return;
    }
    // Partial alpha never gets a surface: such a picture is drawn in memory.
    AnalyseBits();
    if (mHasAlpha) {
        MemoryImage::BlitImageMatrix(source, x, y, matrix, clip, color, drawMode, sourceRect, linearFilter);
        return;
    }
    const std::uint32_t before = mRoutineLocks;
    const bool drawn = DrawIntoSurface(*this, [&](void* bits, std::int32_t pitch, int code,
                                                  const Rect& area) {
        BltMatrixHelper(source, x, y, matrix, clip.Intersection(area), color, drawMode,
                        sourceRect, bits, pitch, code, linearFilter);
    });
    if (drawn)
        DiscardIfDrawn(before);
}

void DDImage::BlitTrianglesTextured(Image* source, const TriVertex* triangles, int count,
                                    const Rect& clip, const Color& color, int drawMode,
                                    float offsetX, float offsetY, bool linearFilter)
{
    if (source != nullptr)
        source->mUsedAsSource = true;
    if (Is3DScreenImage()) {
        // The card clips to the target; the clip rectangle is not passed on.
        D3DInterface* d3d = Target3D();
        if (auto* image = dynamic_cast<MemoryImage*>(source); d3d != nullptr && image != nullptr)
            d3d->DrawTrianglesTex(triangles, count, color, drawMode, image, offsetX, offsetY, linearFilter);
        return;
    }
    AnalyseBits();
    if (mHasAlpha) {
        MemoryImage::BlitTrianglesTextured(source, triangles, count, clip, color, drawMode, offsetX, offsetY,
                                           linearFilter);
        return;
    }
    const std::uint32_t before = mRoutineLocks;
    const bool drawn = DrawIntoSurface(*this, [&](void* bits, std::int32_t pitch, int code,
                                                  const Rect& area) {
        BltTrianglesTexHelper(source, triangles, count, clip.Intersection(area), color, drawMode,
                              bits, pitch, code, offsetX, offsetY, linearFilter);
    });
    if (drawn)
        DiscardIfDrawn(before);
}

} // namespace Zest
