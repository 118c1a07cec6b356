#pragma once
// A reduced fraction (aspect ratios of the display).
#include <cstdint>

namespace Zest {

// A fraction kept reduced; 1/1 when new.
class Ratio {
public:
    Ratio() = default;
    Ratio(std::int32_t numerator, std::int32_t denominator) { Set(numerator, denominator); }

    // Divides both by their greatest common divisor (Euclid with the C remainder on the values as
    // given, so the signs follow it: 4/-6 gives -2/3). 5/0 gives 1/0; both 0 (and INT_MIN/-1) are kept
    // as given.
    void Set(std::int32_t numerator, std::int32_t denominator);

    bool operator==(const Ratio& other) const
    {
        return mNumerator == other.mNumerator && mDenominator == other.mDenominator;
    }
    bool operator!=(const Ratio& other) const { return !(*this == other); }

    std::int32_t mNumerator = 1;
    std::int32_t mDenominator = 1;
};

} // namespace Zest
