#pragma once
// 3 x 3 float matrix for 2-D affine work, row-major: m[r][c] is element m<r><c>. A point (x, y) maps
// to (m00 x + m01 y + m02, m10 x + m11 y + m12); the third row matters only for 3-component vectors.
// Translate, Rotate and Scale pre-multiply, so operations apply to a point in the order called.

namespace Zest {

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;
};

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

class Matrix3 {
public:
    float m[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

    // Identity.
    Matrix3() = default;

    void LoadIdentity();
    void Assign(const Matrix3& other) { *this = other; }
    // dest = this x other; dest may be either operand.
    void Multiply(const Matrix3& other, Matrix3& dest) const;
    // this = T x this, T the translation by (tx, ty).
    void Translate(float tx, float ty);
    // this = R x this, R = [cos a, sin a, 0; -sin a, cos a, 0; 0, 0, 1]: with y down, a positive
    // angle turns counter-clockwise on screen.
    void Rotate(float angle);
    // this = S x this, S = diag(sx, sy, 1).
    void Scale(float sx, float sy);

    Vector2 TransformPoint(const Vector2& p) const;
    Vector3 TransformVector(const Vector3& v) const;

    friend bool operator==(const Matrix3& a, const Matrix3& b) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (a.m[r][c] != b.m[r][c]) return false;
        return true;
    }
};

} // namespace Zest
