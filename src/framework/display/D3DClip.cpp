/*
 * Implements a growable vertex list with 100 in-place slots and a polygon clipper in the
 * Sutherland–Hodgman style. Each pass walks a closed polygon's edges against one bound on one
 * coordinate and appends the kept and crossing vertices to a second list. Rectangle and
 * unit-texture clipping chain four such passes, alternating between two lists so each pass reads
 * the previous pass's output. The index builders turn strip, fan and list vertex counts into
 * triangle indices.
 */
#include "framework/display/D3DClip.h"

#include <algorithm>

#include "framework/graphics/Rect.h"

namespace Zest {

VertexList::VertexList(const VertexList& other)
{
    *this = other;
}

VertexList& VertexList::operator=(const VertexList& other)
{
    if (this == &other)
        return *this;
    // Zeroing the count first means a Reserve that grows the buffer copies none of the old
    // vertices, which are about to be overwritten anyway.
    mCount = 0;
    Reserve(other.mCount);
    std::copy(other.mData, other.mData + other.mCount, mData);
    mCount = other.mCount;
    return *this;
}

VertexList::~VertexList()
{
    if (mData != mInPlace)
        delete[] mData;
}

void VertexList::Append(const D3DVertex& vertex)
{
    // Capacity starts at kInPlace and only grows, so doubling never starts from zero: 100 becomes
    // 200, then 400.
    if (mCount == mCapacity)
        Reserve(mCapacity * 2);
    mData[mCount++] = vertex;
}

void VertexList::Reserve(std::int32_t n)
{
    // Reserve never shrinks the buffer, and it deletes only heap buffers, never the in-place
    // array.
    if (mCapacity >= n)
        return;
    auto* data = new D3DVertex[std::size_t(n)];
    std::copy(mData, mData + mCount, data);
    if (mData != mInPlace)
        delete[] mData;
    mData = data;
    mCapacity = n;
}

float GetVertexCoord(const D3DVertex& vertex, std::int32_t coord)
{
    switch (coord) {
    case D3DCoordX: return vertex.sx;
    case D3DCoordY: return vertex.sy;
    case D3DCoordZ: return vertex.sz;
    case D3DCoordU: return vertex.tu;
    case D3DCoordV: return vertex.tv;
    default: return 0;
    }
}

D3DVertex InterpolateVertex(const D3DVertex& a, const D3DVertex& b, float t)
{
    D3DVertex v = a;
    v.sx = a.sx + t * (b.sx - a.sx);
    v.sy = a.sy + t * (b.sy - a.sy);
    v.tu = a.tu + t * (b.tu - a.tu);
    v.tv = a.tv + t * (b.tv - a.tv);
    // Equal colours skip the blend. Each of the four bytes is interpolated on its own: a channel
    // going from 0x00 to 0xFF at t = 0.5 gives int(127.5) = 127.
    if (a.color != b.color) {
        std::uint32_t color = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const int ca = int((a.color >> shift) & 0xFF);
            const int cb = int((b.color >> shift) & 0xFF);
            const int c = std::clamp(int(float(ca) + t * float(cb - ca)), 0, 255);
            color |= std::uint32_t(c) << shift;
        }
        v.color = color;
    }
    return v;
}

namespace {

template <bool kMin>
void ClipEdge(std::int32_t coord, float bound, const D3DVertex& a, const D3DVertex& b, VertexList& out)
{
    const float ka = GetVertexCoord(a, coord);
    const float kb = GetVertexCoord(b, coord);
    const bool aIn = kMin ? ka >= bound : ka < bound;
    const bool bIn = kMin ? kb >= bound : kb < bound;
    // Different sides imply ka != kb, so the division is never by zero. For example, ka = -2, kb =
    // 6 and bound = 0 give t = 0.25.
    if (aIn != bIn)
        out.Append(InterpolateVertex(a, b, (bound - ka) / (kb - ka)));
    if (bIn)
        out.Append(b);
}

template <bool kMin>
void ClipPolygon(std::int32_t coord, float bound, const VertexList& in, VertexList& out)
{
    out.Clear();
    const std::int32_t n = in.Count();
    if (n < 2)
        return;
    // The closing edge, from the last vertex to the first, goes first so the output keeps the
    // input's order. Each edge appends at most two vertices, so out holds at most 2n.
    ClipEdge<kMin>(coord, bound, in[n - 1], in[0], out);
    for (std::int32_t i = 0; i + 1 < n; ++i)
        ClipEdge<kMin>(coord, bound, in[i], in[i + 1], out);
}

} // namespace

void ClipEdgeMin(std::int32_t coord, float bound, const D3DVertex& a, const D3DVertex& b, VertexList& out)
{
    ClipEdge<true>(coord, bound, a, b, out);
}

void ClipEdgeMax(std::int32_t coord, float bound, const D3DVertex& a, const D3DVertex& b, VertexList& out)
{
    ClipEdge<false>(coord, bound, a, b, out);
}

void ClipPolygonMin(std::int32_t coord, float bound, const VertexList& in, VertexList& out)
{
    ClipPolygon<true>(coord, bound, in, out);
}

void ClipPolygonMax(std::int32_t coord, float bound, const VertexList& in, VertexList& out)
{
    ClipPolygon<false>(coord, bound, in, out);
}

bool VerticesInside(const D3DVertex* vertices, std::int32_t count, const Rect& clip)
{
    const float left = float(clip.mX);
    const float top = float(clip.mY);
    // The sum is taken in 64 bits so a large position plus width cannot overflow before it becomes
    // a float.
    const float right = float(std::int64_t(clip.mX) + clip.mWidth);
    const float bottom = float(std::int64_t(clip.mY) + clip.mHeight);
    return std::all_of(vertices, vertices + count, [&](const D3DVertex& v) {
        return v.sx >= left && v.sx < right && v.sy >= top && v.sy < bottom;
    });
}

bool ClipPolygonToRect(const VertexList& polygon, const Rect& clip, VertexList& out)
{
    const float left = float(clip.mX);
    const float top = float(clip.mY);
    const float right = float(std::int64_t(clip.mX) + clip.mWidth);
    const float bottom = float(std::int64_t(clip.mY) + clip.mHeight);
    VertexList work;
    // The passes alternate between out and work, so no pass reads the list it writes. The last
    // pass fills work, which is then copied to out.
    ClipPolygonMin(D3DCoordX, left, polygon, out);
    ClipPolygonMin(D3DCoordY, top, out, work);
    ClipPolygonMax(D3DCoordX, right, work, out);
    ClipPolygonMax(D3DCoordY, bottom, out, work);
    out = work;
    return out.Count() > 2;
}

void ClipToUnitTexCoords(VertexList& polygon)
{
    VertexList work;
    // The passes alternate between work and polygon, so the fourth pass leaves the result in
    // polygon.
    ClipPolygonMin(D3DCoordU, 0.0f, polygon, work);
    ClipPolygonMin(D3DCoordV, 0.0f, work, polygon);
    ClipPolygonMax(D3DCoordU, 1.0f, polygon, work);
    ClipPolygonMax(D3DCoordV, 1.0f, work, polygon);
}

void StripToTriangles(std::int32_t count, std::vector<std::int32_t>& out)
{
    out.clear();
    // A count of 5 gives (0,1,2), (2,1,3), (2,3,4).
    for (std::int32_t i = 0; i + 2 < count; ++i) {
        // Every other triangle swapped back, so all keep the strip's winding.
        if ((i & 1) == 0)
            out.insert(out.end(), {i, i + 1, i + 2});
        else
            out.insert(out.end(), {i + 1, i, i + 2});
    }
}

void FanToTriangles(std::int32_t count, std::vector<std::int32_t>& out)
{
    out.clear();
    // A count of 5 gives (0,1,2), (0,2,3), (0,3,4).
    for (std::int32_t i = 1; i + 1 < count; ++i)
        out.insert(out.end(), {0, i, i + 1});
}

void ListToTriangles(std::int32_t count, std::vector<std::int32_t>& out)
{
    out.clear();
    // Vertices past the last full triple are dropped: a count of 7 gives two triangles.
    for (std::int32_t i = 0; i + 2 < count; i += 3)
        out.insert(out.end(), {i, i + 1, i + 2});
}

} // namespace Zest
