/*
 * Implements the row-major Matrix3 operations. Translate, Rotate and Scale each build an
 * elementary matrix and pre-multiply it into this through Multiply, so the newest operation
 * applies to a point last.
 */
#include "framework/graphics/Matrix.h"

#include <cmath>

namespace Zest {

void Matrix3::LoadIdentity() { *this = Matrix3(); }

void Matrix3::Multiply(const Matrix3& other, Matrix3& dest) const
{
    // Built in a temporary and copied at the end, because dest may be this or other, which would
    // otherwise be read after being partly overwritten.
    Matrix3 result;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Summed in index order, so the float result is the same everywhere.
            float sum = m[r][0] * other.m[0][c];
            sum += m[r][1] * other.m[1][c];
            sum += m[r][2] * other.m[2][c];
            result.m[r][c] = sum;
        }
    dest = result;
}

void Matrix3::Translate(float tx, float ty)
{
    Matrix3 t;
    t.m[0][2] = tx;
    t.m[1][2] = ty;
    // Example: Translate(5, 0) then Scale(2, 1) maps (1, 0) first to (6, 0), then to (12, 0).
    t.Multiply(*this, *this);
}

void Matrix3::Rotate(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix3 r;
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    r.Multiply(*this, *this);
}

void Matrix3::Scale(float sx, float sy)
{
    Matrix3 s;
    s.m[0][0] = sx;
    s.m[1][1] = sy;
    s.Multiply(*this, *this);
}

Vector2 Matrix3::TransformPoint(const Vector2& p) const
{
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2], m[1][0] * p.x + m[1][1] * p.y + m[1][2]};
}

Vector3 Matrix3::TransformVector(const Vector3& v) const
{
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

} // namespace Zest
