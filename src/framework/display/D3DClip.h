#pragma once
// The 3D path's vertices and their clipping: polygons cut to a clip rectangle or to a texture's
// unit square, and strips and fans turned into the triangle lists the device draws.
#include <cstdint>
#include <vector>

namespace Zest {

class Rect;

// A vertex in screen pixels (a pixel's centre at integers), already transformed and lit.
struct D3DVertex {
    float sx = 0;
    float sy = 0;
    float sz = 0;
    float rhw = 1.0f;
    std::uint32_t color = 0; // 0xAARRGGBB
    std::uint32_t specular = 0;
    float tu = 0;
    float tv = 0;
};

inline D3DVertex MakeD3DVertex(float x, float y, std::uint32_t color, float u = 0, float v = 0)
{
    D3DVertex vertex;
    vertex.sx = x;
    vertex.sy = y;
    vertex.color = color;
    vertex.tu = u;
    vertex.tv = v;
    return vertex;
}

// A growable list of vertices with room for 100 in place, so ordinary polygons allocate nothing.
class VertexList {
public:
    static constexpr std::int32_t kInPlace = 100;

    VertexList() = default;
    VertexList(const VertexList& other);
    VertexList& operator=(const VertexList& other);
    ~VertexList();

    void Append(const D3DVertex& vertex);
    // Room for n vertices at least.
    void Reserve(std::int32_t n);
    void Clear() { mCount = 0; }

    std::int32_t Count() const { return mCount; }
    D3DVertex* Data() { return mData; }
    const D3DVertex* Data() const { return mData; }
    D3DVertex& operator[](std::int32_t i) { return mData[i]; }
    const D3DVertex& operator[](std::int32_t i) const { return mData[i]; }

private:
    D3DVertex mInPlace[kInPlace];
    D3DVertex* mData = mInPlace;
    std::int32_t mCount = 0;
    std::int32_t mCapacity = kInPlace;
};

// Coordinates the clipper works on.
enum D3DVertexCoord : std::int32_t { D3DCoordX = 0, D3DCoordY = 1, D3DCoordZ = 2, D3DCoordU = 3, D3DCoordV = 4 };

// sx, sy, sz, tu, tv by index; 0 for any other index.
float GetVertexCoord(const D3DVertex& vertex, std::int32_t coord);

// A copy of a with position and texture coordinates at t along a to b; colour channels likewise,
// truncated toward zero, when the colours differ. Depth, rhw and specular stay a's.
D3DVertex InterpolateVertex(const D3DVertex& a, const D3DVertex& b, float t);

// One edge a to b against a bound on a coordinate: appends b when it is inside, the crossing point
// when the edge crosses the bound (then b when b is inside). Min keeps coord >= bound, Max keeps
// coord < bound.
void ClipEdgeMin(std::int32_t coord, float bound, const D3DVertex& a, const D3DVertex& b, VertexList& out);
void ClipEdgeMax(std::int32_t coord, float bound, const D3DVertex& a, const D3DVertex& b, VertexList& out);
// The closed polygon against the bound, into out (emptied first); nothing from fewer than 2
// vertices.
void ClipPolygonMin(std::int32_t coord, float bound, const VertexList& in, VertexList& out);
void ClipPolygonMax(std::int32_t coord, float bound, const VertexList& in, VertexList& out);

// Whether every vertex lies in the rectangle; its right and bottom edges are outside.
bool VerticesInside(const D3DVertex* vertices, std::int32_t count, const Rect& clip);
// The polygon cut to the rectangle (its right and bottom edges outside), into out (not the
// polygon itself); true when something to draw (more than 2 vertices) remains.
bool ClipPolygonToRect(const VertexList& polygon, const Rect& clip, VertexList& out);
// The polygon cut to texture coordinates 0..1 in place.
void ClipToUnitTexCoords(VertexList& polygon);

// Triangle indices (three a triangle) of a strip, a fan or a list of count vertices, into out
// (emptied first). Fewer than 3 vertices give none.
void StripToTriangles(std::int32_t count, std::vector<std::int32_t>& out);
void FanToTriangles(std::int32_t count, std::vector<std::int32_t>& out);
void ListToTriangles(std::int32_t count, std::vector<std::int32_t>& out);

} // namespace Zest
