#pragma once
// What the hand-vectorised pixel loops share. Such a loop is written once over the compiler's
// generic vectors and built for the x86-64 baseline and for processors with AVX2 (the busiest also
// for AVX-512); the caller picks the build by asking the processor once per process.
#include <atomic>
#include <cstring>

// Whether this compiler and target can build an AVX2 copy of a loop.
#if defined(__x86_64__) && defined(__GNUC__)
#define ZEST_VECTOR_AVX2 1
#else
#define ZEST_VECTOR_AVX2 0
#endif

// The intrinsics of the x86-64 builds (movemask, gathers).
#if ZEST_VECTOR_AVX2
#include <immintrin.h>
#endif

// Everything a loop calls is inlined into each of its builds, so each is compiled for its own
// instruction set.
#define ZEST_VECTOR_KERNEL inline __attribute__((always_inline))

// On a helper that uses AVX2 instructions and that a loop calls in its AVX2 build only. It must be
// compiled for AVX2 itself, so it cannot be forced inline into the loop's template, which is
// compiled for both builds; the compilers inline it once the template is inlined into its AVX2
// build.
#define ZEST_VECTOR_AVX2_STEP inline __attribute__((target("avx2")))

// The instruction sets of the AVX-512 builds, and the same as ZEST_VECTOR_AVX2_STEP for their
// helpers. (Built wherever the AVX2 builds are.)
#define ZEST_VECTOR_AVX512_TARGET __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl")))
#define ZEST_VECTOR_AVX512_STEP inline ZEST_VECTOR_AVX512_TARGET

// On a build's own function (what the dispatch calls): it starts on a cache line, so that where
// the linker happens to put it does not move its loops across fetch boundaries and change its
// speed.
#define ZEST_VECTOR_BUILD __attribute__((aligned(64)))

namespace Zest::vector_kernels {

// A vector from memory of any alignment.
template <class V, class T>
ZEST_VECTOR_KERNEL void Load(V& v, const T* p)
{
    std::memcpy(&v, p, sizeof v);
}

// A vector to memory of any alignment.
template <class T, class V>
ZEST_VECTOR_KERNEL void Store(T* p, const V& v)
{
    std::memcpy(p, &v, sizeof v);
}

// The builds of a loop, narrowest first.
enum class Build { kBaseline, kAvx2, kAvx512 };

// The widest build the loops may take: the processor's own unless held narrower.
inline std::atomic<Build> gBuildLimit{Build::kAvx512};

// Holds the loops to builds no wider than build, so that tests can check that every build draws
// the same pixels, and benchmarks measure the narrower ones.
inline void LimitBuild(Build build)
{
    gBuildLimit.store(build, std::memory_order_relaxed);
}

// Whether the loops take their AVX2 builds: the processor has AVX2 (asked once per process) and
// the builds are not held narrower.
inline bool HasAvx2()
{
#if ZEST_VECTOR_AVX2
    static const bool has = __builtin_cpu_supports("avx2");
    return has && gBuildLimit.load(std::memory_order_relaxed) >= Build::kAvx2;
#else
    return false;
#endif
}

// The same for the AVX-512 builds (which also use its byte and word, doubleword and 256-bit forms).
inline bool HasAvx512()
{
#if ZEST_VECTOR_AVX2
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
    return has && gBuildLimit.load(std::memory_order_relaxed) >= Build::kAvx512;
#else
    return false;
#endif
}

#if ZEST_VECTOR_AVX2
// LaneBits of eight 32-bit lanes, for the AVX2 builds.
ZEST_VECTOR_AVX2_STEP int LaneBitsAvx2(const __m256i& mask)
{
    return _mm256_movemask_ps(_mm256_castsi256_ps(mask));
}

// The same of sixteen lanes, for the AVX-512 builds.
ZEST_VECTOR_AVX512_STEP int LaneBitsAvx512(const __m512i& mask)
{
    return _mm512_movepi32_mask(mask);
}
#endif

// One bit per lane of a comparison's result on 32-bit lanes (Ints, of the compiler's generic
// vectors; sixteen lanes in the AVX-512 builds only), lane 0 in bit 0.
template <class Ints>
ZEST_VECTOR_KERNEL int LaneBits(const Ints& mask)
{
    constexpr int kLanes = int(sizeof(Ints) / 4);
#if ZEST_VECTOR_AVX2
    if constexpr (kLanes == 16)
        return LaneBitsAvx512(__m512i(mask));
    else if constexpr (kLanes == 8)
        return LaneBitsAvx2(__m256i(mask));
    else if constexpr (kLanes == 4)
        return _mm_movemask_ps(_mm_castsi128_ps(__m128i(mask)));
#endif
    int bits = 0;
    for (int lane = 0; lane < kLanes; ++lane)
        bits |= (mask[lane] != 0 ? 1 : 0) << lane;
    return bits;
}

} // namespace Zest::vector_kernels
