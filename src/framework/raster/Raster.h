#pragma once
// The software triangle rasterizer: the clipper, the fixed-point records the fill routines read, the
// 128-slot table of fill routines and the front end that draws triangle strips through it. The float
// vertex callers hand in is TriVertex (display/Image.h).
#include <cstdint>

#include "framework/display/Image.h"

namespace Zest {

class MemoryImage;

// A vertex as the fill routines read it: eight signed 32-bit fields in this order.
struct RasterVertex {
    std::int32_t x = 0; // 16.16 destination column
    std::int32_t y = 0; // 16.16 destination row
    std::int32_t a = 0; // 8.16 vertex alpha
    std::int32_t r = 0; // 8.16 vertex red
    std::int32_t g = 0; // 8.16 vertex green
    std::int32_t b = 0; // 8.16 vertex blue
    std::int32_t u = 0; // 16.16 texture column in texels
    std::int32_t v = 0; // 16.16 texture row in texels
};

// The texture of one draw: ARGB texels, rows of width pixels back to back.
struct RasterTexture {
    const std::uint32_t* bits = nullptr;
    std::int32_t shift = 0;      // 16 - floor(log2(width))
    std::int32_t uMax = 0;       // (width - 1) << 16
    std::int32_t vMax = 0;       // (height - 1) << 16
    std::int32_t width = 0;
    std::int32_t pixelCount = 0; // width * height
    std::int32_t height = 0;
};

// The modulating colour, each channel 0..255.
struct RasterColor {
    std::int32_t alpha = 255;
    std::int32_t red = 255;
    std::int32_t green = 255;
    std::int32_t blue = 255;
};

// One member of the fill family: draws the triangle of the three records side by side (never
// writing them) into bits (column 0, row 0) with the given pitch in bytes.
using TriangleFill = void (*)(const RasterVertex* vertices, void* bits, std::int32_t pitch,
                              const RasterTexture* texture, const RasterColor* color);

// Index = group * 32 + textured * 16 + blend * 8 + vertexColours * 4 + modulate * 2 + filter;
// group 0 for 0x8888 (and any other code), 1 for 0x888, 2 for 0x565, 3 for 0x555.
inline constexpr int kTriangleFillSlots = 128;
extern TriangleFill gTriangleFills[kTriangleFillSlots];

// The group of a destination pixel-format code.
constexpr int TriangleFillGroup(int formatCode)
{
    return formatCode == 0x888 ? 1 : formatCode == 0x565 ? 2 : formatCode == 0x555 ? 3 : 0;
}

// Fills all 128 slots (again on every call, with the same values).
void InitTriangleRasterizers();

// Draws nothing.
void EmptyTriangleFill(const RasterVertex* vertices, void* bits, std::int32_t pitch,
                       const RasterTexture* texture, const RasterColor* color);

// ---- Clipper. Cut points come from a per-thread pool of 64 records, valid until the next
// ClipTriangle on the same thread. Bounds are inclusive. ----
inline constexpr int kClipListSize = 64;
// triangle: three pointers; result: kClipListSize pointers, null-terminated. Returns 0 or 3..7.
int ClipTriangle(TriVertex* const triangle[3], TriVertex** result, float left, float right,
                 float top, float bottom);
int ClipPolygonLeft(TriVertex** result, TriVertex* const* polygon, float bound);
int ClipPolygonRight(TriVertex** result, TriVertex* const* polygon, float bound);
int ClipPolygonTop(TriVertex** result, TriVertex* const* polygon, float bound);
int ClipPolygonBottom(TriVertex** result, TriVertex* const* polygon, float bound);
void CutAtX(const TriVertex& outside, const TriVertex& inside, float bound, TriVertex& cut);
void CutAtY(const TriVertex& outside, const TriVertex& inside, float bound, TriVertex& cut);
// Records of the pool the current triangle has used on this thread.
int ClipVertexCount();

// Draws vertices as a triangle strip through the table. drawMode is not read. smooth selects
// bilinear sampling; vertexColors interpolates the vertex colours.
void RasterizeTriangles(const TriVertex* vertices, int count, MemoryImage* texture,
                        const Color& color, int drawMode, const Rect& clip, void* bits,
                        std::int32_t pitch, int formatCode, bool smooth, bool vertexColors);

} // namespace Zest
