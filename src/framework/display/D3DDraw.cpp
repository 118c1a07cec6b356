// The 3D back-end's drawing: fills, lines, polygons, blits through an image's texture pieces and
// textured triangle lists, as triangles on the device. Vertices are worked out with a pixel's centre
// at integers (the clipper's space) and shifted by half a pixel only when handed to the device.
#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/app/ZestAppBase.h"
#include "framework/display/D3DClip.h"
#include "framework/display/D3DInterface.h"
#include "framework/display/D3DTextures.h"
#include "framework/display/DDInterface.h"
#include "framework/display/Image.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Color.h"
#include "framework/graphics/Matrix.h"
#include "framework/graphics/Rect.h"

namespace Zest {
namespace {

enum class Shape { Strip, Fan, List };

// The device samples a pixel's centre at +0.5.
constexpr float kDeviceShift = 0.5f;
constexpr std::int32_t kTrianglesPerBatch = 100;

// Scratch kept between draws (main thread only), so a draw allocates nothing once warm.
std::vector<platform::RenderVertex>& DeviceVertices()
{
    static std::vector<platform::RenderVertex> vertices;
    return vertices;
}
std::vector<std::int32_t>& DeviceIndices()
{
    static std::vector<std::int32_t> indices;
    return indices;
}

// Strips and fans go to the device as index lists; a list goes as it is.
void DrawShape(platform::RenderDevice& device, platform::RenderTexture* texture, platform::BlendMode blend,
               const D3DVertex* vertices, std::int32_t count, Shape shape, const char* operation)
{
    if (count < 3)
        return;
    std::vector<platform::RenderVertex>& out = DeviceVertices();
    out.resize(std::size_t(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const D3DVertex& v = vertices[i];
        out[std::size_t(i)] = {v.sx + kDeviceShift, v.sy + kDeviceShift, v.color, v.tu, v.tv};
    }
    std::vector<std::int32_t>& indices = DeviceIndices();
    bool ok = false;
    if (shape == Shape::List) {
        ok = device.draw_triangles(texture, blend, out.data(), count - count % 3, nullptr, 0);
    } else {
        if (shape == Shape::Strip)
            StripToTriangles(count, indices);
        else
            FanToTriangles(count, indices);
        ok = device.draw_triangles(texture, blend, out.data(), count, indices.data(), std::int32_t(indices.size()));
    }
    CheckDXError(ok, operation, device.error());
}

// The rectangle's pixel area in one colour: corners at the pixel positions - 0.5.
void FillArea(platform::RenderDevice& device, const Rect& rect, std::uint32_t argb, platform::BlendMode blend,
              const char* operation)
{
    const float x0 = float(rect.mX) - 0.5f;
    const float y0 = float(rect.mY) - 0.5f;
    const float x1 = x0 + float(rect.mWidth);
    const float y1 = y0 + float(rect.mHeight);
    const D3DVertex vertices[4] = {MakeD3DVertex(x0, y0, argb), MakeD3DVertex(x0, y1, argb),
                                   MakeD3DVertex(x1, y0, argb), MakeD3DVertex(x1, y1, argb)};
    DrawShape(device, nullptr, blend, vertices, 4, Shape::Strip, operation);
}

// The piece holding the texture GetTexture answered.
TexturePiece* PieceOf(TextureData& data, const platform::RenderTexture* texture)
{
    for (TexturePiece& piece : data.mPieces)
        if (piece.mTexture == texture)
            return &piece;
    return nullptr;
}

// The piece's sampling as asked, set only when it differs from what the piece has (the device
// flushes what is queued before a change, since the change would reach queued draws too).
void ApplyFilter(platform::RenderDevice& device, TexturePiece& piece, bool linear)
{
    if (piece.mLinear == linear)
        return;
    const bool ok = device.set_texture_linear(piece.mTexture, linear);
    if (!CheckDXError(ok, linear ? "SetTextureStageState LINEAR" : "SetTextureStageState Point", device.error()))
        piece.mLinear = linear;
}

// Whether the rectangle is non-empty and lies within the image: the piece walk finds pieces by
// dividing source positions, so anything else would draw texels that are not the image's.
bool SourceWithin(const MemoryImage& image, const Rect& source)
{
    return source.mWidth > 0 && source.mHeight > 0 && source.mX >= 0 && source.mY >= 0 &&
           std::int64_t(source.mX) + source.mWidth <= image.GetWidth() &&
           std::int64_t(source.mY) + source.mHeight <= image.GetHeight();
}

// Walks the pieces the source rectangle covers, row by row, calling
// visit(piece, dx, dy, w, h, uLeft, vTop, uRight, vBottom) with (dx, dy) the piece's offset from the
// rectangle's top left.
template <class Visit>
void ForEachPiece(TextureData& data, const Rect& source, Visit&& visit)
{
    std::int32_t sy = source.mY;
    std::int32_t dy = 0;
    while (dy < source.mHeight) {
        std::int32_t sx = source.mX;
        std::int32_t dx = 0;
        std::int32_t rowHeight = 0;
        while (dx < source.mWidth) {
            std::int32_t w = source.mWidth - dx;
            std::int32_t h = source.mHeight - dy;
            float uL = 0, vT = 0, uR = 0, vB = 0;
            platform::RenderTexture* texture = data.GetTexture(sx, sy, w, h, uL, vT, uR, vB);
            TexturePiece* piece = PieceOf(data, texture);
            if (texture == nullptr || piece == nullptr || w <= 0 || h <= 0)
                return; // nothing of the grid there: the walk could not advance
            visit(*piece, dx, dy, w, h, uL, vT, uR, vB);
            sx += w;
            dx += w;
            rowHeight = h;
        }
        if (rowHeight <= 0)
            return; // an empty rectangle: no row to advance by
        sy += rowHeight;
        dy += rowHeight;
    }
}

} // namespace

bool D3DInterface::PreDraw()
{
    if (gZestAppBase != nullptr && gZestAppBase->mMinimized)
        return false;
    if (mInScene)
        return true;
    if (mDevice == nullptr)
        return false;
    if (!mDevice->set_target(mDrawTarget)) {
        gD3DDevice.mDrawingFailed = true;
        gD3DDrawingFailed = true;
        return false;
    }
    gD3DDevice.mDrawingFailed = false;
    gD3DDrawingFailed = false;
    // Textures of images freed on other threads go before the scene that could have drawn them.
    DestroyQueuedTextures();
    mInScene = true;
    gD3DDevice.mLinearFilter = false;
    return true;
}

void D3DInterface::SetupDrawMode(std::int32_t drawMode)
{
    switch (drawMode) {
    case 0: mBlend = platform::BlendMode::Blend; break;
    case 1: mBlend = platform::BlendMode::Add; break;
    case 2: mBlend = platform::BlendMode::Modulate; break;
    default: break; // another mode keeps the last blend
    }
}

void D3DInterface::SetLinearFilter(bool linear)
{
    // Sampling belongs to each texture here: the textured draws that follow apply it to theirs.
    gD3DDevice.mLinearFilter = linear;
}

void D3DInterface::FillRect(const Rect& rect, const Color& color, std::int32_t drawMode)
{
    if (!PreDraw())
        return;
    SetupDrawMode(drawMode);
    FillArea(*mDevice, rect, color.ToARGB(), mBlend, "DrawPrimitive (Rect)");
}

void D3DInterface::ClearRect(const Rect& rect)
{
    if (PreDraw())
        FillArea(*mDevice, rect, 0, platform::BlendMode::None, "DrawPrimitive (Clear)");
}

void D3DInterface::DrawLine(double x1, double y1, double x2, double y2, const Color& color, std::int32_t drawMode)
{
    if (!PreDraw())
        return;
    SetupDrawMode(drawMode);
    // The third point carries the line half a pixel past its end, so the end pixel is drawn.
    const float points[6] = {float(x1) + kDeviceShift,        float(y1) + kDeviceShift,
                             float(x2) + kDeviceShift,        float(y2) + kDeviceShift,
                             float(x2 + 0.5) + kDeviceShift, float(y2 + 0.5) + kDeviceShift};
    const bool ok = mDevice->draw_lines(mBlend, color.ToARGB(), points, 3);
    CheckDXError(ok, "DrawPrimitive (Line)", mDevice->error());
}

void D3DInterface::FillPoly(const std::int32_t* points, std::int32_t count, const Rect* clip, const Color& color,
                            std::int32_t drawMode, std::int32_t tx, std::int32_t ty)
{
    if (points == nullptr || count < 3 || !PreDraw())
        return;
    SetupDrawMode(drawMode);
    const std::uint32_t argb = color.ToARGB();
    VertexList polygon;
    polygon.Reserve(count);
    for (std::int32_t i = 0; i < count; ++i)
        polygon.Append(MakeD3DVertex(float(tx + points[2 * i]), float(ty + points[2 * i + 1]), argb));
    if (clip != nullptr)
        DrawPolygonClipped(polygon, *clip, nullptr);
    else
        DrawShape(*mDevice, nullptr, mBlend, polygon.Data(), polygon.Count(), Shape::Fan, "DrawPrimitive (FillPoly)");
}

void D3DInterface::DrawPolygonClipped(const VertexList& polygon, const Rect& clip, platform::RenderTexture* texture)
{
    VertexList clipped;
    if (ClipPolygonToRect(polygon, clip, clipped))
        DrawShape(*mDevice, texture, mBlend, clipped.Data(), clipped.Count(), Shape::Fan, "DrawPrimitive (Tri) 2");
}

void D3DInterface::Blt(MemoryImage* image, float x, float y, const Rect& source, const Color& color,
                       std::int32_t drawMode, bool linear)
{
    if (!PreDraw() || image == nullptr || !SourceWithin(*image, source) || !CreateImageTexture(image))
        return;
    SetupDrawMode(drawMode);
    SetLinearFilter(linear);
    const std::uint32_t argb = color.ToARGB();
    const float left = x - 0.5f;
    const float top = y - 0.5f;
    ForEachPiece(*image->mTextureData, source,
                 [&](TexturePiece& piece, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h, float uL,
                     float vT, float uR, float vB) {
                     const float x0 = left + float(dx);
                     const float y0 = top + float(dy);
                     const D3DVertex vertices[4] = {
                         MakeD3DVertex(x0, y0, argb, uL, vT), MakeD3DVertex(x0, y0 + float(h), argb, uL, vB),
                         MakeD3DVertex(x0 + float(w), y0, argb, uR, vT),
                         MakeD3DVertex(x0 + float(w), y0 + float(h), argb, uR, vB)};
                     ApplyFilter(*mDevice, piece, gD3DDevice.mLinearFilter);
                     DrawShape(*mDevice, piece.mTexture, mBlend, vertices, 4, Shape::Strip, "DrawPrimitive (Tri) 1");
                 });
}

void D3DInterface::BltTransformed(MemoryImage* image, const Rect* clip, const Color& color, std::int32_t drawMode,
                                  const Rect& source, const Matrix3& matrix, bool linear, float x, float y,
                                  bool centred)
{
    if (!PreDraw() || image == nullptr || !SourceWithin(*image, source) || !CreateImageTexture(image))
        return;
    SetupDrawMode(drawMode);
    SetLinearFilter(linear);
    const std::uint32_t argb = color.ToARGB();
    // A centred blit is placed about (x, y) as it is; the others put pixel areas' corners at -0.5.
    const float offset = centred ? 0.0f : 0.5f;
    const float startX = centred ? -float(source.mWidth) / 2.0f : 0.0f;
    const float startY = centred ? -float(source.mHeight) / 2.0f : 0.0f;
    const float shiftX = x - offset;
    const float shiftY = y - offset;
    ForEachPiece(*image->mTextureData, source,
                 [&](TexturePiece& piece, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h, float uL,
                     float vT, float uR, float vB) {
                     const float lx = startX + float(dx);
                     const float ty = startY + float(dy);
                     auto corner = [&](float cx, float cy, float u, float v) {
                         const Vector2 p = matrix.TransformPoint(Vector2{cx, cy});
                         return MakeD3DVertex(p.x + shiftX, p.y + shiftY, argb, u, v);
                     };
                     const D3DVertex vertices[4] = {corner(lx, ty, uL, vT), corner(lx, ty + float(h), uL, vB),
                                                    corner(lx + float(w), ty, uR, vT),
                                                    corner(lx + float(w), ty + float(h), uR, vB)};
                     ApplyFilter(*mDevice, piece, gD3DDevice.mLinearFilter);
                     if (clip == nullptr || VerticesInside(vertices, 4, *clip)) {
                         DrawShape(*mDevice, piece.mTexture, mBlend, vertices, 4, Shape::Strip,
                                   "DrawPrimitive (Tri) 3");
                         return;
                     }
                     VertexList polygon; // the strip's corners in polygon order
                     polygon.Append(vertices[0]);
                     polygon.Append(vertices[1]);
                     polygon.Append(vertices[3]);
                     polygon.Append(vertices[2]);
                     DrawPolygonClipped(polygon, *clip, piece.mTexture);
                 });
}

void D3DInterface::BltF(MemoryImage* image, float x, float y, const Rect& source, const Rect& clip, const Color& color,
                        std::int32_t drawMode)
{
    Matrix3 matrix;
    matrix.Translate(x, y);
    BltTransformed(image, &clip, color, drawMode, source, matrix, true, 0, 0, false);
}

void D3DInterface::BltMirror(MemoryImage* image, float x, float y, const Rect& source, const Color& color,
                             std::int32_t drawMode, bool linear)
{
    Matrix3 matrix;
    matrix.Translate(-float(source.mWidth), 0);
    matrix.Scale(-1, 1);
    matrix.Translate(x, y);
    BltTransformed(image, nullptr, color, drawMode, source, matrix, linear, 0, 0, false);
}

void D3DInterface::StretchBlt(MemoryImage* image, const Rect& dest, const Rect& source, const Rect& clip,
                              const Color& color, std::int32_t drawMode, bool nearest, bool mirrored)
{
    if (source.mWidth <= 0 || source.mHeight <= 0)
        return;
    const float scaleX = float(dest.mWidth) / float(source.mWidth);
    const float scaleY = float(dest.mHeight) / float(source.mHeight);
    Matrix3 matrix;
    if (mirrored)
        matrix.Translate(-float(source.mWidth), 0);
    matrix.Scale(mirrored ? -scaleX : scaleX, scaleY);
    matrix.Translate(float(dest.mX), float(dest.mY));
    BltTransformed(image, &clip, color, drawMode, source, matrix, !nearest, 0, 0, false);
}

void D3DInterface::BltRotated(MemoryImage* image, float x, float y, const Rect& clip, const Color& color,
                              std::int32_t drawMode, double angle, float centreX, float centreY, const Rect& source)
{
    Matrix3 matrix;
    matrix.Translate(-centreX, -centreY);
    matrix.Rotate(float(angle));
    matrix.Translate(centreX + x, centreY + y);
    BltTransformed(image, &clip, color, drawMode, source, matrix, true, 0, 0, false);
}

void D3DInterface::DrawTrianglesTex(const TriVertex* triangles, std::int32_t triangleCount, const Color& color,
                                    std::int32_t drawMode, MemoryImage* image, float tx, float ty, bool linear)
{
    if (!PreDraw() || triangles == nullptr || triangleCount <= 0 || image == nullptr || !CreateImageTexture(image))
        return;
    SetupDrawMode(drawMode);
    SetLinearFilter(linear);
    TextureData& data = *image->mTextureData;
    if (data.mPieces.empty())
        return;
    const std::uint32_t argb = color.ToARGB();
    auto vertexOf = [&](const TriVertex& t) {
        // u and v run 0..1 over the image; the vertex's coordinates count regular pieces.
        return MakeD3DVertex(t.mX + tx, t.mY + ty, t.mColor != 0 ? t.mColor : argb, t.mU * data.mMaxU,
                          t.mV * data.mMaxV);
    };

    if (data.mMaxU <= 1.0f && data.mMaxV <= 1.0f) {
        TexturePiece& piece = data.mPieces.front();
        ApplyFilter(*mDevice, piece, gD3DDevice.mLinearFilter);
        D3DVertex batch[3 * kTrianglesPerBatch];
        for (std::int32_t first = 0; first < triangleCount; first += kTrianglesPerBatch) {
            const std::int32_t n = std::min(kTrianglesPerBatch, triangleCount - first);
            for (std::int32_t i = 0; i < 3 * n; ++i)
                batch[i] = vertexOf(triangles[3 * first + i]);
            DrawShape(*mDevice, piece.mTexture, mBlend, batch, 3 * n, Shape::List, "DrawPrimitive (TriList)");
        }
        return;
    }

    VertexList polygon;
    for (std::int32_t i = 0; i < triangleCount; ++i) {
        const D3DVertex corners[3] = {vertexOf(triangles[3 * i]), vertexOf(triangles[3 * i + 1]),
                                      vertexOf(triangles[3 * i + 2])};
        const float minU = std::min({data.mMaxU, corners[0].tu, corners[1].tu, corners[2].tu});
        const float minV = std::min({data.mMaxV, corners[0].tv, corners[1].tv, corners[2].tv});
        const float maxU = std::max({0.0f, corners[0].tu, corners[1].tu, corners[2].tu});
        const float maxV = std::max({0.0f, corners[0].tv, corners[1].tv, corners[2].tv});
        const std::int32_t firstColumn = std::max(0, std::int32_t(std::floor(minU)));
        const std::int32_t lastColumn = std::min(data.mCountX, std::int32_t(std::ceil(maxU))) - 1;
        const std::int32_t firstRow = std::max(0, std::int32_t(std::floor(minV)));
        const std::int32_t lastRow = std::min(data.mCountY, std::int32_t(std::ceil(maxV))) - 1;
        for (std::int32_t row = firstRow; row <= lastRow; ++row) {
            for (std::int32_t column = firstColumn; column <= lastColumn; ++column) {
                TexturePiece& piece = data.mPieces[std::size_t(row) * std::size_t(data.mCountX) + std::size_t(column)];
                // Coordinates in this texture's units (the last row and column may be smaller pieces).
                const float toU = float(data.mPieceWidth) / float(piece.mWidth);
                const float toV = float(data.mPieceHeight) / float(piece.mHeight);
                polygon.Clear();
                for (D3DVertex corner : corners) {
                    corner.tu = (corner.tu - float(column)) * toU;
                    corner.tv = (corner.tv - float(row)) * toV;
                    polygon.Append(corner);
                }
                ClipToUnitTexCoords(polygon);
                if (polygon.Count() <= 2)
                    continue;
                ApplyFilter(*mDevice, piece, gD3DDevice.mLinearFilter);
                DrawShape(*mDevice, piece.mTexture, mBlend, polygon.Data(), polygon.Count(), Shape::Fan,
                          "DrawPrimitive (Tri) 4");
            }
        }
    }
}

} // namespace Zest
