// The front end of the software rasterizer: reads a triangle strip, clips each triangle to the
// clip rectangle, converts what is left to fixed point and draws it as a fan through the fill
// chosen once per call from the 128-slot table.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "framework/display/MemoryImage.h"
#include "framework/raster/Raster.h"

namespace Zest {

namespace {

inline constexpr int kMaxPolygon = 64;

// Largest float below 2^31 and the smallest float: a float outside them has no int32 value.
inline constexpr float kFixedMax = 2147483520.0f;
inline constexpr float kFixedMin = -2147483648.0f;

// Truncation toward zero of an already scaled value, clamped first so that the conversion is
// always defined (a cut point of extreme vertices can even come out as not a number: 0).
std::int32_t ToFixed(double scaled)
{
    if (std::isnan(scaled))
        return 0;
    return std::int32_t(std::clamp(scaled, double(kFixedMin), double(kFixedMax)));
}

// value within [low, high]; not a number gives low.
float ClampCoordinate(float value, float low, float high)
{
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}

bool IsFinite(const TriVertex& v, bool textured)
{
    if (!std::isfinite(v.mX) || !std::isfinite(v.mY))
        return false;
    return !textured || (std::isfinite(v.mU) && std::isfinite(v.mV));
}

} // namespace

void RasterizeTriangles(const TriVertex* vertices, int count, MemoryImage* texture,
                        const Color& color, int /*drawMode*/, const Rect& clip, void* bits,
                        std::int32_t pitch, int formatCode, bool smooth, bool vertexColors)
{
    // Inclusive bounds: the clip rectangle's last column and row are never reached.
    const float left = float(clip.mX);
    const float top = float(clip.mY);
    const float right = float(std::int64_t(clip.mX) + clip.mWidth - 1);
    const float bottom = float(std::int64_t(clip.mY) + clip.mHeight - 1);

    RasterColor rasterColor;
    rasterColor.alpha = color.mAlpha;
    rasterColor.red = color.mRed;
    rasterColor.green = color.mGreen;
    rasterColor.blue = color.mBlue;
    const bool modulate = color != Color::White;

    bool textured = false;
    bool blend = false;
    RasterTexture rasterTexture;
    if (texture != nullptr) {
        // Before the vertex count is looked at: the flags are brought up to date on every call.
        texture->AnalyseBits();
        blend = texture->mHasTrans || texture->mHasAlpha || smooth;
        textured = true;
    }

    if (count < 3 || vertices == nullptr)
        return;

    float width = 0.0f;
    float height = 0.0f;
    if (textured) {
        const std::int32_t w = texture->GetWidth();
        const std::int32_t h = texture->GetHeight();
        const std::uint32_t* texels = texture->GetBits();
        // A texture without pixels has nothing to sample; the fills would read past it.
        if (texels == nullptr || w <= 0 || h <= 0)
            return;
        rasterTexture.bits = texels;
        rasterTexture.shift = 16 - (std::bit_width(std::uint32_t(w)) - 1); // 16 - floor(log2(w))
        rasterTexture.uMax = std::int32_t(std::uint32_t(w - 1) << 16);
        rasterTexture.vMax = std::int32_t(std::uint32_t(h - 1) << 16);
        rasterTexture.width = w;
        rasterTexture.height = h;
        rasterTexture.pixelCount = std::int32_t(std::int64_t(w) * h);
        width = float(w);
        height = float(h);
    }

    const int index = TriangleFillGroup(formatCode) * 32 + (textured ? 16 : 0) + (blend ? 8 : 0) +
                      (vertexColors ? 4 : 0) + (modulate ? 2 : 0) + (smooth ? 1 : 0);
    const TriangleFill fill = gTriangleFills[index];

    TriVertex* clipped[kMaxPolygon];
    RasterVertex records[kMaxPolygon];
    for (int k = 0; k + 2 < count; ++k) {
        // Odd triangles swap their last two vertices, so the winding stays the same along the strip.
        const TriVertex* second = &vertices[k + ((k & 1) ? 2 : 1)];
        const TriVertex* third = &vertices[k + ((k & 1) ? 1 : 2)];
        TriVertex* triangle[3] = {const_cast<TriVertex*>(&vertices[k]),
                                  const_cast<TriVertex*>(second), const_cast<TriVertex*>(third)};
        // A coordinate that is not a number passes every bound: such a triangle is not drawn.
        if (!IsFinite(*triangle[0], textured) || !IsFinite(*triangle[1], textured) ||
            !IsFinite(*triangle[2], textured))
            continue;
        const int n = ClipTriangle(triangle, clipped, left, right, top, bottom);
        if (n < 3)
            continue;

        for (int i = 0; i < n; ++i) {
            const TriVertex& v = *clipped[i];
            RasterVertex& r = records[i];
            // A cut point misses its bound by a rounding error, which the fill rule absorbs; with
            // huge coordinates it can land anywhere (cutting from x = 1e30 gives 0 in float). Such
            // points are pulled back to half a pixel beyond the bounds, where the fill rule still
            // draws inside the clip; ordinary ones are left exactly as they are.
            const float x = ClampCoordinate(v.mX, left - 0.5f, right + 0.5f);
            const float y = ClampCoordinate(v.mY, top - 0.5f, bottom + 0.5f);
            r.x = ToFixed(double(x) * 65536.0);
            r.y = ToFixed(double(y) * 65536.0);
            if (textured) {
                r.u = ToFixed(double(v.mU * width) * 65536.0);
                r.v = ToFixed(double(v.mV * height) * 65536.0);
            }
            if (vertexColors) {
                r.a = std::int32_t((v.mColor >> 24) & 0xFF) << 16;
                r.r = std::int32_t((v.mColor >> 16) & 0xFF) << 16;
                r.g = std::int32_t((v.mColor >> 8) & 0xFF) << 16;
                r.b = std::int32_t(v.mColor & 0xFF) << 16;
            }
        }

        if (fill == nullptr)
            continue;
        fill(records, bits, pitch, &rasterTexture, &rasterColor);
        // A fan around record 0: the later vertices move into slots 1 and 2 one by one.
        for (int j = 1; j <= n - 3; ++j) {
            records[1] = records[j + 1];
            records[2] = records[j + 2];
            fill(records, bits, pitch, &rasterTexture, &rasterColor);
        }
    }
}

} // namespace Zest
