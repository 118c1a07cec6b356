#pragma once
// Real numbers to ints the way the drawing and layout code wants them: toward zero, saturated to
// the int range, NaN as 0. A plain cast of an out-of-range value is undefined behaviour.
#include <cstdint>

namespace Zest {

inline int TruncToInt(double value)
{
    if (!(value > double(INT32_MIN)))
        return value != value ? 0 : INT32_MIN;
    if (value >= double(INT32_MAX))
        return INT32_MAX;
    return int(value);
}

} // namespace Zest
