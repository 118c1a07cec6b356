#pragma once
// Readable colours and rectangles in test failure messages (found by GoogleTest through the
// argument's namespace). One definition for every test program.
#include <ostream>

#include "framework/graphics/Color.h"
#include "framework/graphics/Rect.h"

namespace Zest {

inline void PrintTo(const Rect& r, std::ostream* out)
{
    *out << "Rect(" << r.mX << ", " << r.mY << ", " << r.mWidth << ", " << r.mHeight << ")";
}

inline void PrintTo(const Color& c, std::ostream* out)
{
    *out << "Color(" << c.mRed << ", " << c.mGreen << ", " << c.mBlue << ", " << c.mAlpha << ")";
}

} // namespace Zest
