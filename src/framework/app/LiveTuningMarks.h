#pragma once
// The use site of marked constants: M(literal), or M1(literal)..M9(literal) where a second name is
// wanted, is the literal until Alt+R has read it again from this source file, then the value read.
// A string literal gives the record's text, valid until the next reparse.
//
// Include it last, and only in a file that marks constants: the short macro names must reach no
// other code. Each use leaves a block in the section "zestmodval" naming __FILE__, its ordinal
// (__COUNTER__, so two on one line keep their order) and __LINE__.
#include <limits>
#include <type_traits>

#include "framework/app/LiveTuning.h"

namespace Zest {

// The record's value of the literal's own type; the literal while nothing was read. A number read
// as an integer or as a floating value serves both kinds (the other field stays 0).
template <std::size_t N, typename T>
T ReadMarkedConstant(MarkerBlock<N>& block, T literal)
{
    TunedValue* const record = __atomic_load_n(&block.mUnregistered, __ATOMIC_ACQUIRE)
                                   ? RegisterMarkedConstant(&block)
                                   : __atomic_load_n(&block.mRecord, __ATOMIC_RELAXED);
    if (!record || !record->mHasValue)
        return literal;
    if constexpr (std::is_same_v<T, const char*>) {
        return record->mString.c_str();
    } else {
        if (record->mDouble == 0.0)
            return static_cast<T>(record->mInt);
        // A number the literal's type cannot hold keeps the literal.
        if constexpr (std::is_integral_v<T>) {
            if (!(record->mDouble >= double(std::numeric_limits<T>::min()) &&
                  record->mDouble < double(std::numeric_limits<T>::max()) + 1.0))
                return literal;
        }
        return static_cast<T>(record->mDouble);
    }
}

} // namespace Zest

#define ZEST_MARK_TEXT_(x) #x
#define ZEST_MARK_TEXT(x) ZEST_MARK_TEXT_(x)
// text is expanded once, so both of its uses see the same __COUNTER__.
#define ZEST_MARKED_WITH_TEXT(literal, text)                                                              \
    ([]() {                                                                                               \
        __attribute__((section("zestmodval"), used)) static ::Zest::MarkerBlock<sizeof(text)> zestBlock = \
            {1, nullptr, {'Z', 'E', 'S', 'T', 'M', 'O', 'D', 'V', 'A', 'L'}, text};                       \
        return ::Zest::ReadMarkedConstant(zestBlock, literal);                                            \
    }())
#define ZEST_MARKED(literal) \
    ZEST_MARKED_WITH_TEXT(literal, __FILE__ ZEST_MARK_TEXT(__COUNTER__) "," ZEST_MARK_TEXT(__LINE__))

#define M(literal) ZEST_MARKED(literal)
#define M1(literal) ZEST_MARKED(literal)
#define M2(literal) ZEST_MARKED(literal)
#define M3(literal) ZEST_MARKED(literal)
#define M4(literal) ZEST_MARKED(literal)
#define M5(literal) ZEST_MARKED(literal)
#define M6(literal) ZEST_MARKED(literal)
#define M7(literal) ZEST_MARKED(literal)
#define M8(literal) ZEST_MARKED(literal)
#define M9(literal) ZEST_MARKED(literal)
