#pragma once
// A translate / rotate / scale object that stays in a simple form (a first translation, one rotation
// or one scale, a last translation) while it can, so that the drawing context can draw it with the
// plain image operations, and folds itself into a matrix only when it must (GetMatrix, or an
// operation the simple form cannot hold, after which it is "complex" for good).
#include "framework/graphics/Matrix.h"

namespace Zest {

class Transform2D {
public:
    // The combined transform; valid when no recompute is pending.
    mutable Matrix3 mMatrix;
    mutable bool mRecomputePending = true;
    // Gave up the simple form: every further operation goes straight into the matrix.
    bool mComplex = false;
    // Never both set: rotation with scale always goes complex.
    bool mHasRotation = false;
    bool mHasScale = false;
    // Applied before the rotation or scale.
    float mFirstTransX = 0.0f;
    float mFirstTransY = 0.0f;
    // Applied after it.
    float mLastTransX = 0.0f;
    float mLastTransY = 0.0f;
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    // Radians.
    float mAngle = 0.0f;

    Transform2D() = default;

    void Translate(float tx, float ty);
    void Rotate(float angle);
    // The simple form keeps only non-negative factors and a horizontal mirror of exactly -1.
    void Scale(float sx, float sy);
    // The up-to-date matrix.
    const Matrix3& GetMatrix() const;

private:
    void RebuildMatrix() const;
};

} // namespace Zest
