// The clipper of the software rasterizer: a triangle is cut against the four inclusive bounds of
// the clip rectangle, one bound at a time, so that the fills never write outside it.
#include <cstdint>

#include "framework/raster/Raster.h"

namespace Zest {

namespace {

inline constexpr int kClipPoolSize = 64;

// Cut points of the current triangle. Per thread, as renderers may draw on a worker thread. A
// triangle makes at most 8; even a pass fed a pathological polygon at most doubles its list
// (3, 6, 12, 24, 48 vertices) and adds at most one cut per vertex read (45 in all), so neither the
// lists nor the pool can run over.
thread_local TriVertex gClipVertexPool[kClipPoolSize];
thread_local int gClipVertexCount = 0;

TriVertex* NextPoolRecord()
{
    return &gClipVertexPool[gClipVertexCount++];
}

// Each channel of the cut colour, from the outside vertex towards the inside one, truncated.
std::uint32_t CutColor(std::uint32_t outside, std::uint32_t inside, float t)
{
    std::uint32_t packed = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const int from = int((outside >> shift) & 0xFF);
        const int to = int((inside >> shift) & 0xFF);
        float value = float(from) + t * float(to - from);
        // t lies in (0, 1] for finite vertices; anything else must not reach the conversion.
        if (!(value >= 0.0f))
            value = 0.0f;
        else if (value > 255.0f)
            value = 255.0f;
        packed |= std::uint32_t(int(value)) << shift;
    }
    return packed;
}

void Interpolate(const TriVertex& outside, const TriVertex& inside, float t, TriVertex& cut)
{
    cut.mX = outside.mX + (inside.mX - outside.mX) * t;
    cut.mY = outside.mY + (inside.mY - outside.mY) * t;
    cut.mU = outside.mU + (inside.mU - outside.mU) * t;
    cut.mV = outside.mV + (inside.mV - outside.mV) * t;
    cut.mColor = CutColor(outside.mColor, inside.mColor, t);
}

// One pass of the polygon against one bound. The cut point always runs from the outside vertex to
// the inside one, so that an edge shared by two triangles gives the same point in both.
template <typename IsOutside, typename Cut>
int ClipAgainst(TriVertex** result, TriVertex* const* polygon, float bound, IsOutside isOutside,
                Cut cut)
{
    int count = 0;
    while (polygon[count] != nullptr)
        ++count;
    int written = 0;
    for (int i = 0; i < count; ++i) {
        TriVertex* s = polygon[i];
        TriVertex* p = polygon[i + 1 < count ? i + 1 : 0];
        const bool sOut = isOutside(*s, bound);
        const bool pOut = isOutside(*p, bound);
        if (!sOut) {
            result[written++] = s;
            if (pOut) {
                TriVertex* point = NextPoolRecord();
                cut(*p, *s, bound, *point);
                result[written++] = point;
            }
        } else if (!pOut) {
            TriVertex* point = NextPoolRecord();
            cut(*s, *p, bound, *point);
            result[written++] = point;
        }
    }
    result[written] = nullptr;
    return written;
}

} // namespace

void CutAtX(const TriVertex& outside, const TriVertex& inside, float bound, TriVertex& cut)
{
    const float t = (bound - outside.mX) / (inside.mX - outside.mX);
    Interpolate(outside, inside, t, cut);
}

void CutAtY(const TriVertex& outside, const TriVertex& inside, float bound, TriVertex& cut)
{
    const float t = (bound - outside.mY) / (inside.mY - outside.mY);
    Interpolate(outside, inside, t, cut);
}

// The strict comparisons make a coordinate that is not a number count as inside; the front end
// drops such triangles before they get here.
int ClipPolygonLeft(TriVertex** result, TriVertex* const* polygon, float bound)
{
    return ClipAgainst(result, polygon, bound,
                       [](const TriVertex& v, float b) { return v.mX < b; }, CutAtX);
}

int ClipPolygonRight(TriVertex** result, TriVertex* const* polygon, float bound)
{
    return ClipAgainst(result, polygon, bound,
                       [](const TriVertex& v, float b) { return v.mX > b; }, CutAtX);
}

int ClipPolygonTop(TriVertex** result, TriVertex* const* polygon, float bound)
{
    return ClipAgainst(result, polygon, bound,
                       [](const TriVertex& v, float b) { return v.mY < b; }, CutAtY);
}

int ClipPolygonBottom(TriVertex** result, TriVertex* const* polygon, float bound)
{
    return ClipAgainst(result, polygon, bound,
                       [](const TriVertex& v, float b) { return v.mY > b; }, CutAtY);
}

int ClipTriangle(TriVertex* const triangle[3], TriVertex** result, float left, float right,
                 float top, float bottom)
{
    gClipVertexCount = 0;
    TriVertex* input[4] = {triangle[0], triangle[1], triangle[2], nullptr};
    TriVertex* scratch[kClipListSize];
    if (ClipPolygonLeft(scratch, input, left) < 3)
        return 0;
    if (ClipPolygonRight(result, scratch, right) < 3)
        return 0;
    if (ClipPolygonTop(scratch, result, top) < 3)
        return 0;
    return ClipPolygonBottom(result, scratch, bottom);
}

int ClipVertexCount()
{
    return gClipVertexCount;
}

void EmptyTriangleFill(const RasterVertex*, void*, std::int32_t, const RasterTexture*,
                       const RasterColor*)
{
}

} // namespace Zest
