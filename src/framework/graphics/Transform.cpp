/*
 * Transform2D keeps a cheap simple form (a first translation, then a scale or a rotation but never
 * both, then a last translation) and switches to the full matrix (mComplex) once an operation does
 * not fit; after that every call goes straight to mMatrix. Simple calls only set
 * mRecomputePending, and RebuildMatrix turns the simple form into mMatrix when GetMatrix asks.
 */
#include "framework/graphics/Transform.h"

namespace Zest {

void Transform2D::Translate(float tx, float ty)
{
    if (mComplex) {
        mMatrix.Translate(tx, ty);
        return;
    }
    mRecomputePending = true;
    if (mHasRotation || mHasScale) {
        mLastTransX += tx;
        mLastTransY += ty;
    } else {
        mFirstTransX += tx;
        mFirstTransY += ty;
    }
}

void Transform2D::Rotate(float angle)
{
    if (mComplex) {
        mMatrix.Rotate(angle);
        return;
    }
    if (mHasScale) {
        // Fold the simple state in before appending the new operation.
        mComplex = true;
        RebuildMatrix();
        mMatrix.Rotate(angle);
        return;
    }
    mRecomputePending = true;
    mHasRotation = true;
    mAngle += angle;
}

void Transform2D::Scale(float sx, float sy)
{
    if (mComplex) {
        mMatrix.Scale(sx, sy);
        return;
    }
    // A negative x factor stays simple only when it makes the total x scale exactly -1, e.g.
    // Scale(-1, 1) from a scale of 1.
    const bool simple = !mHasRotation && mFirstTransX == 0.0f && mFirstTransY == 0.0f &&
                        (sx >= 0.0f || sx * mScaleX == -1.0f) && sy >= 0.0f;
    if (simple) {
        mRecomputePending = true;
        mHasScale = true;
        mScaleX *= sx;
        mScaleY *= sy;
        return;
    }
    mComplex = true;
    RebuildMatrix();
    mMatrix.Scale(sx, sy);
}

const Matrix3& Transform2D::GetMatrix() const
{
    RebuildMatrix();
    return mMatrix;
}

void Transform2D::RebuildMatrix() const
{
    if (!mRecomputePending) return;
    mRecomputePending = false;
    mMatrix.LoadIdentity();
    mMatrix.m[0][2] = mFirstTransX;
    mMatrix.m[1][2] = mFirstTransY;
    // Writing the diagonal directly is enough, because a scale stays simple only while the first
    // translation is 0.
    if (mHasScale) {
        mMatrix.m[0][0] = mScaleX;
        mMatrix.m[1][1] = mScaleY;
    } else if (mHasRotation) {
        mMatrix.Rotate(mAngle);
    }
    if (mLastTransX != 0.0f || mLastTransY != 0.0f) mMatrix.Translate(mLastTransX, mLastTransY);
}

} // namespace Zest

