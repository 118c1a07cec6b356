#include "framework/app/Ratio.h"

namespace Zest {

void Ratio::Set(std::int32_t numerator, std::int32_t denominator)
{
    // 64 bits, so that INT_MIN with -1 neither traps nor overflows.
    std::int64_t a = numerator;
    std::int64_t b = denominator;
    while (b != 0) {
        const std::int64_t r = a % b;
        a = b;
        b = r;
    }
    const std::int64_t reduced_numerator = a == 0 ? numerator : numerator / a;
    const std::int64_t reduced_denominator = a == 0 ? denominator : denominator / a;
    // INT_MIN / -1 has no 32-bit value: such a fraction is kept as given.
    if (reduced_numerator > INT32_MAX || reduced_denominator > INT32_MAX) {
        mNumerator = numerator;
        mDenominator = denominator;
        return;
    }
    mNumerator = static_cast<std::int32_t>(reduced_numerator);
    mDenominator = static_cast<std::int32_t>(reduced_denominator);
}

} // namespace Zest
