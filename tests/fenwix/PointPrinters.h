#pragma once
// How failing expectations print the interface's points and sizes.
#include <ostream>

#include "base/Point2.h"

namespace velko::math {

template <class T>
void PrintTo(const Point2<T>& p, std::ostream* out)
{
    *out << "(" << p.x << ", " << p.y << ")";
}

template <class T>
void PrintTo(const Dimensions2<T>& d, std::ostream* out)
{
    *out << d.width << " x " << d.height;
}

} // namespace velko::math
