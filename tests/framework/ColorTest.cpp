/*
 * Pins down the graphics value types with table-driven checks: Color's constructors, packing and
 * equality, integer and double Rect intersection and containment, Matrix3's operation order and
 * multiplication, and Transform2D's choice between its simple fields and a full matrix. Each table
 * row builds a value and compares it with expected numbers. Symmetric operations such as
 * intersection are checked in both directions. The Transform2D table also compares each
 * transform's GetMatrix result with the same steps applied to a plain Matrix3. So however
 * Transform2D stores its steps, the matrix it hands out must match the one those steps compose.
 */
#include "framework/graphics/Color.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>
#include <vector>

#include "framework/graphics/Matrix.h"
#include "framework/graphics/Rect.h"
#include "framework/graphics/Transform.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace Zest;

::testing::AssertionResult SameChannels(const Color& c, int r, int g, int b, int a)
{
    // Returns an AssertionResult rather than a bool so a failing row prints both the actual and
    // the wanted channels. The channels are compared with plain ints, so out-of-range values such
    // as 300 or -1 must match exactly.
    if (c.mRed == r && c.mGreen == g && c.mBlue == b && c.mAlpha == a) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << c.mRed << "," << c.mGreen << "," << c.mBlue << ","
                                         << c.mAlpha << "), want (" << r << "," << g << "," << b << "," << a << ")";
}

// ---- Color --------------------------------------------------------------------------------

TEST(ColorValue, ConstructorsSetChannels)
{
    // Each row carries a description so a failure inside the loop names the constructor form that
    // broke. The packed rows show the layout 0xAARRGGBB: 0x12345678 gives alpha 0x12, red 0x34,
    // green 0x56 and blue 0x78. A zero top byte reads as alpha 255, while the two-argument form
    // takes alpha only from its second argument.
    const struct {
        const char* what;
        Color color;
        int r, g, b, a;
    } cases[] = {
        {"default is opaque black", Color(), 0, 0, 0, 255},
        {"packed, alpha byte 0 reads opaque", Color(0x00FF0000u), 255, 0, 0, 255},
        {"packed with alpha 128", Color(0x80FF0000u), 255, 0, 0, 128},
        {"packed channel order", Color(0x12345678u), 0x34, 0x56, 0x78, 0x12},
        {"packed with separate alpha 0", Color(0xFF0000u, 0), 255, 0, 0, 0},
        {"separate alpha ignores the top byte", Color(0x80102030u, 77), 0x10, 0x20, 0x30, 77},
        {"three channels", Color(1, 2, 3), 1, 2, 3, 255},
        {"four channels", Color(1, 2, 3, 4), 1, 2, 3, 4},
        {"channel record", Color(ColorRGB{7, 8, 9}), 7, 8, 9, 255},
        {"nothing is clamped", Color(300, -1, 256, -5), 300, -1, 256, -5},
        {"white", Color::White, 255, 255, 255, 255},
    };
    for (const auto& c : cases) EXPECT_TRUE(SameChannels(c.color, c.r, c.g, c.b, c.a)) << c.what;
}

// ToARGB shifts each channel into its byte and combines them without cutting a channel to eight
// bits, so out-of-range channels spill into the bytes above them.
TEST(ColorValue, ToARGBPacksWithoutMasking)
{
    const struct {
        Color color;
        std::uint32_t packed;
    } cases[] = {
        {Color(1, 2, 3, 4), 0x04010203u},
        {Color(255, 255, 255, 255), 0xFFFFFFFFu},
        {Color(0, 0, 0, 0), 0u},
        // Red 300 carries into the alpha byte: alpha 1, red 44.
        {Color(300, 0, 0, 0), 0x012C0000u},
        {Color(0, 0, 256, 0), 0x00000100u},
        // A negative channel wraps over everything above it.
        {Color(0, 0, -1, 0), 0xFFFFFFFFu},
    };
    // std::hex only changes the failure message, which then shows the wanted word in hexadecimal.
    for (const auto& c : cases) EXPECT_EQ(c.color.ToARGB(), c.packed) << std::hex << c.packed;

    // Red 300 is 0x12C; shifted left by 16 it becomes 0x012C0000, so the top byte reads 1 and the
    // red byte reads 0x2C, which is 44.
    const std::uint32_t spilled = Color(300, 0, 0, 0).ToARGB();
    EXPECT_EQ(spilled >> 24, 1u);
    EXPECT_EQ((spilled >> 16) & 0xFF, 44u);

    // Packing and unpacking agree for in-range colours with a non-zero alpha.
    for (const Color& c : {Color(10, 20, 30, 40), Color(255, 0, 128, 1), Color::White})
        EXPECT_EQ(Color(c.ToARGB()), c);
}

// Each colour in the loop differs from base by one in exactly one channel, so every channel must
// take part in both == and !=.
TEST(ColorValue, EqualityComparesEveryChannel)
{
    const Color base(10, 20, 30, 40);
    EXPECT_TRUE(base == Color(10, 20, 30, 40));
    EXPECT_FALSE(base != Color(10, 20, 30, 40));
    for (const Color& other : {Color(11, 20, 30, 40), Color(10, 21, 30, 40), Color(10, 20, 31, 40),
                               Color(10, 20, 30, 41)}) {
        EXPECT_FALSE(base == other);
        EXPECT_TRUE(base != other);
    }
}

// ---- Rectangles ---------------------------------------------------------------------------

TEST(RectValue, IntersectionTable)
{
    // Rect is (x, y, width, height) with exclusive right and bottom edges. Rectangles that only
    // touch give a zero-sized result placed on the shared edge. Disjoint pairs and a negative size
    // give the all-zero Rect. In the last row both right edges exceed INT_MAX. The expected width
    // is min(INT_MAX-5+100, INT_MAX-10+100) minus (INT_MAX-5), which is 95. That value only comes
    // out if the right edges are worked out without wrapping.
    const struct {
        const char* what;
        Rect a, b, expected;
    } cases[] = {
        {"overlap", Rect(0, 0, 10, 10), Rect(5, 3, 10, 10), Rect(5, 3, 5, 7)},
        {"contained", Rect(0, 0, 100, 100), Rect(10, 20, 5, 6), Rect(10, 20, 5, 6)},
        {"touching at the right edge", Rect(0, 0, 10, 10), Rect(10, 2, 5, 5), Rect(10, 2, 0, 5)},
        {"touching at the bottom edge", Rect(0, 0, 10, 10), Rect(3, 10, 4, 4), Rect(3, 10, 4, 0)},
        {"one pixel apart", Rect(0, 0, 10, 10), Rect(11, 0, 5, 5), Rect(0, 0, 0, 0)},
        {"one pixel apart vertically", Rect(0, 0, 10, 10), Rect(0, 11, 5, 5), Rect(0, 0, 0, 0)},
        {"empty but placed inside", Rect(0, 0, 10, 10), Rect(4, 4, 0, 0), Rect(4, 4, 0, 0)},
        {"negative size", Rect(0, 0, 10, 10), Rect(5, 5, -3, 2), Rect(0, 0, 0, 0)},
        {"edges past 32 bits", Rect(INT_MAX - 5, 0, 100, 10), Rect(INT_MAX - 10, 0, 100, 10),
         Rect(INT_MAX - 5, 0, 95, 10)},
    };
    // Each pair is intersected both ways because the result must not depend on which rectangle
    // calls Intersection.
    for (const auto& c : cases) {
        const Rect ab = c.a.Intersection(c.b);
        const Rect ba = c.b.Intersection(c.a);
        EXPECT_EQ(ab, c.expected) << c.what << ": (" << ab.mX << "," << ab.mY << "," << ab.mWidth << ","
                                  << ab.mHeight << ")";
        EXPECT_EQ(ba, c.expected) << c.what << " (reversed)";
    }
}

TEST(RectValue, DoubleIntersectionTable)
{
    EXPECT_EQ(RectD(), RectD(0, 0, 0, 0));
    // First row traced: left 0.5, top 0.25, right min(1.5, 2.5) = 1.5, bottom min(1.5, 2.25) =
    // 1.5, giving width 1.0 and height 1.25. Every value is an exact binary fraction, so EXPECT_EQ
    // can compare the doubles exactly. Touching edges again give a zero width, and a gap gives the
    // default RectD.
    const struct {
        RectD a, b, expected;
    } cases[] = {
        {RectD(0, 0, 1.5, 1.5), RectD(0.5, 0.25, 2, 2), RectD(0.5, 0.25, 1.0, 1.25)},
        {RectD(0, 0, 1.5, 1.5), RectD(1.5, 0.5, 1, 1), RectD(1.5, 0.5, 0.0, 1.0)},
        {RectD(0, 0, 1.5, 1.5), RectD(1.75, 0, 1, 1), RectD()},
    };
    for (const auto& c : cases) EXPECT_EQ(c.a.Intersection(c.b), c.expected);
}

TEST(RectValue, ContainsUsesExclusiveEdges)
{
    // r covers x 10 to 14 and y 20 to 22. The left and top edges are inside, while x = 10 + 5 and
    // y = 20 + 3 are outside. A zero-sized rectangle does not even contain its own origin.
    const Rect r(10, 20, 5, 3);
    EXPECT_TRUE(r.Contains(10, 20));
    EXPECT_TRUE(r.Contains(14, 22));
    EXPECT_FALSE(r.Contains(15, 20));
    EXPECT_FALSE(r.Contains(10, 23));
    EXPECT_FALSE(r.Contains(9, 20));
    EXPECT_FALSE(Rect(0, 0, 0, 0).Contains(0, 0));
}

// ---- Matrix3 ------------------------------------------------------------------------------

void ExpectPoint(const Vector2& p, float x, float y, const char* what)
{
    // The 1e-5 tolerance absorbs float rounding from the rotation tests, where cos(pi/2) is not
    // exactly zero in float.
    EXPECT_NEAR(p.x, x, 1e-5f) << what;
    EXPECT_NEAR(p.y, y, 1e-5f) << what;
}

TEST(Matrix3Value, OperationsApplyInCallOrder)
{
    // A point goes through the operations in call order: (1, 1) moves to (11, 1) and is then
    // scaled to (22, 3).
    Matrix3 translateThenScale;
    translateThenScale.Translate(10, 0);
    translateThenScale.Scale(2, 3);
    ExpectPoint(translateThenScale.TransformPoint({1, 1}), 22, 3, "translate then scale");

    Matrix3 scaleThenTranslate;
    // Here (1, 1) is first scaled to (2, 3) and then moved to (12, 3), so the two orders give
    // different results.
    scaleThenTranslate.Scale(2, 3);
    scaleThenTranslate.Translate(10, 0);
    ExpectPoint(scaleThenTranslate.TransformPoint({1, 1}), 12, 3, "scale then translate");

    // With y down, a positive angle turns +x towards -y: counter-clockwise on screen.
    Matrix3 rotate;
    rotate.Rotate(std::numbers::pi_v<float> / 2);
    ExpectPoint(rotate.TransformPoint({1, 0}), 0, -1, "quarter turn of +x");
    ExpectPoint(rotate.TransformPoint({0, 1}), 1, 0, "quarter turn of +y");

    // After LoadIdentity the matrix must compare equal to a default Matrix3, which is the
    // identity.
    rotate.LoadIdentity();
    EXPECT_EQ(rotate, Matrix3());
}

TEST(Matrix3Value, MultiplyIntoEitherOperand)
{
    Matrix3 a, b;
    // a holds 1 to 9 row by row. b is a permutation of the first two axes with the third axis
    // doubled.
    a.m[0][0] = 1; a.m[0][1] = 2; a.m[0][2] = 3;
    a.m[1][0] = 4; a.m[1][1] = 5; a.m[1][2] = 6;
    a.m[2][0] = 7; a.m[2][1] = 8; a.m[2][2] = 9;
    b.m[0][0] = 0; b.m[0][1] = 1; b.m[0][2] = 0;
    b.m[1][0] = 1; b.m[1][1] = 0; b.m[1][2] = 0;
    b.m[2][0] = 0; b.m[2][1] = 0; b.m[2][2] = 2;
    // a x b swaps a's first two columns and doubles its third.
    const float expected[3][3] = {{2, 1, 6}, {5, 4, 12}, {8, 7, 18}};

    // The three calls write the product into a separate matrix, into the left operand itself, and
    // into the right operand itself. All three must give the same result, so Multiply must not
    // overwrite an operand it is still reading.
    Matrix3 separate;
    a.Multiply(b, separate);
    Matrix3 intoLeft = a;
    intoLeft.Multiply(b, intoLeft);
    Matrix3 intoRight = b;
    a.Multiply(intoRight, intoRight);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(separate.m[r][c], expected[r][c]) << r << "," << c;
            EXPECT_EQ(intoLeft.m[r][c], expected[r][c]) << r << "," << c;
            EXPECT_EQ(intoRight.m[r][c], expected[r][c]) << r << "," << c;
        }

    // TransformVector multiplies the full matrix by the column (1, 0, -1): row 0 gives 1 - 3 = -2,
    // row 1 gives 4 - 6 = -2 and row 2 gives 7 - 9 = -2. The point (1, 0) below gives x = 1 + 3 =
    // 4 and y = 4 + 6 = 10.
    const Vector3 v = a.TransformVector({1, 0, -1});
    EXPECT_EQ(v.x, -2);
    EXPECT_EQ(v.y, -2);
    EXPECT_EQ(v.z, -2);
    // A point ignores the third row and takes the third column as the translation.
    ExpectPoint(a.TransformPoint({1, 0}), 4, 10, "point");
}

// ---- Transform2D --------------------------------------------------------------------------

TEST(Transform2DValue, FreshIsSimpleIdentity)
{
    // A fresh transform starts in its simple form with unit scale and a pending recompute. The
    // first GetMatrix builds the matrix and clears mRecomputePending.
    const Transform2D t;
    EXPECT_FALSE(t.mComplex);
    EXPECT_FALSE(t.mHasRotation);
    EXPECT_FALSE(t.mHasScale);
    EXPECT_TRUE(t.mRecomputePending);
    EXPECT_EQ(t.mScaleX, 1.0f);
    EXPECT_EQ(t.mScaleY, 1.0f);
    EXPECT_EQ(t.GetMatrix(), Matrix3());
    EXPECT_FALSE(t.mRecomputePending);
}

TEST(Transform2DValue, SimpleOrComplexTable)
{
    enum Kind { Translate, Rotate, Scale };
    struct Step {
        Kind kind;
        float a, b;
    };
    // Each row lists operations and the flags expected afterwards. A single x mirror, plain
    // positive scales that multiply, translations after a scale, and rotations that add all stay
    // simple. A second mirror, a y flip, another negative scale, a scale after a first
    // translation, or any mix of rotation and scale switches to the complex form. After the switch
    // the flags keep the values they had, as the rotate-after-scale row shows.
    const struct {
        const char* what;
        std::vector<Step> steps;
        bool complex, rotation, scale;
    } cases[] = {
        {"mirror stays simple", {{Scale, -1, 1}}, false, false, true},
        {"second mirror goes complex", {{Scale, -1, 1}, {Scale, -1, 1}}, true, false, true},
        {"vertical flip goes complex", {{Scale, 1, -1}}, true, false, false},
        {"negative scale other than -1", {{Scale, -2, 1}}, true, false, false},
        {"plain scales multiply", {{Scale, 2, 3}, {Scale, 0.5f, 2}}, false, false, true},
        {"scale after a first translation", {{Translate, 1, 0}, {Scale, 2, 2}}, true, false, false},
        {"translation after scale stays simple", {{Scale, 2, 2}, {Translate, 1, 0}}, false, false, true},
        {"rotate after scale", {{Scale, 2, 2}, {Rotate, 1, 0}}, true, false, true},
        {"scale after rotate", {{Rotate, 1, 0}, {Scale, 2, 2}}, true, true, false},
        {"rotations add", {{Rotate, 0.25f, 0}, {Rotate, 0.5f, 0}}, false, true, false},
    };
    for (const auto& c : cases) {
        Transform2D t;
        for (const Step& s : c.steps) {
            if (s.kind == Translate) t.Translate(s.a, s.b);
            if (s.kind == Rotate) t.Rotate(s.a);
            if (s.kind == Scale) t.Scale(s.a, s.b);
        }
        EXPECT_EQ(t.mComplex, c.complex) << c.what;
        EXPECT_EQ(t.mHasRotation, c.rotation) << c.what;
        EXPECT_EQ(t.mHasScale, c.scale) << c.what;
        // No row ends with both flags set: a step that would mix rotation and scale switches to
        // the complex form first.
        EXPECT_FALSE(t.mHasRotation && t.mHasScale) << c.what;

        // Whatever form it took, the matrix equals the operations applied to a plain matrix.
        Matrix3 direct;
        // The same steps applied to a plain Matrix3 give the reference. However the transform
        // stored its steps, GetMatrix must rebuild exactly this matrix, within 1e-6.
        for (const Step& s : c.steps) {
            if (s.kind == Translate) direct.Translate(s.a, s.b);
            if (s.kind == Rotate) direct.Rotate(s.a);
            if (s.kind == Scale) direct.Scale(s.a, s.b);
        }
        const Matrix3& m = t.GetMatrix();
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col) EXPECT_NEAR(m.m[r][col], direct.m[r][col], 1e-6f) << c.what;
    }
}

TEST(Transform2DValue, SimpleFieldsFollowTheOrder)
{
    Transform2D mirror;
    // A single x mirror is kept as mScaleX = -1 rather than forcing the complex form.
    mirror.Scale(-1, 1);
    EXPECT_EQ(mirror.mScaleX, -1.0f);
    EXPECT_EQ(mirror.mScaleY, 1.0f);

    Transform2D translateRotate;
    // A translation before the rotation is stored in the first translation fields and one after it
    // in the last ones. This lets the simple form hold translate, rotate, translate.
    translateRotate.Translate(5, 6);
    translateRotate.Rotate(0.5f);
    EXPECT_EQ(translateRotate.mFirstTransX, 5.0f);
    EXPECT_EQ(translateRotate.mFirstTransY, 6.0f);
    EXPECT_EQ(translateRotate.mLastTransX, 0.0f);
    EXPECT_EQ(translateRotate.mAngle, 0.5f);

    Transform2D rotateTranslate;
    rotateTranslate.Rotate(0.5f);
    rotateTranslate.Translate(5, 6);
    EXPECT_EQ(rotateTranslate.mFirstTransX, 0.0f);
    EXPECT_EQ(rotateTranslate.mLastTransX, 5.0f);
    EXPECT_EQ(rotateTranslate.mLastTransY, 6.0f);

    // First (5, 0), a quarter turn, then (0, 3): the origin lands at (0, -5) + (0, 3).
    Transform2D t;
    t.Translate(5, 0);
    t.Rotate(std::numbers::pi_v<float> / 2);
    t.Translate(0, 3);
    ExpectPoint(t.GetMatrix().TransformPoint({0, 0}), 0, -2, "translate, rotate, translate");
}

TEST(Transform2DValue, ComplexFoldsTheSimpleStateFirst)
{
    // Rotate after Scale: the scale is applied first, then the rotation.
    Transform2D t;
    // Scale(2, 1) then a quarter turn: (1, 0) is stretched to (2, 0) and then turned to (0, -2).
    t.Scale(2, 1);
    t.Rotate(std::numbers::pi_v<float> / 2);
    // ASSERT stops here because the checks that follow assume the complex form.
    ASSERT_TRUE(t.mComplex);
    ExpectPoint(t.GetMatrix().TransformPoint({1, 0}), 0, -2, "scale then rotate");
    // Further operations go straight into the matrix.
    t.Translate(1, 1);
    // In the complex form Translate goes into the matrix and not into the last translation fields,
    // so mLastTransX stays 0. The earlier result (0, -2) is moved by (1, 1) to (1, -1).
    EXPECT_EQ(t.mLastTransX, 0.0f);
    ExpectPoint(t.GetMatrix().TransformPoint({1, 0}), 1, -1, "then translate");
}

} } // namespace
