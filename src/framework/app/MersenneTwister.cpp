/*
 * Defines the global generator and the seeding it starts with; zero selects 4357.
 */
#include "framework/app/MersenneTwister.h"

namespace Zest {

namespace {

constexpr std::uint32_t kDefaultSeed = 4357;

} // namespace

MersenneTwister gMersenneTwister;

void MersenneTwister::Seed(std::uint32_t seed)
{
    mEngine.seed(seed == 0 ? kDefaultSeed : seed);
}

} // namespace Zest
