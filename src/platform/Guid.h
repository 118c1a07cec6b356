#pragma once
// New globally unique ids: 16 random bytes from the kernel's generator (getrandom(2)). Kept apart
// from crt_rand, whose sequence level generation and replays depend on. Replaceable, so that tests
// get fixed ids.
#include <array>
#include <cstdint>
#include <functional>

namespace platform {

using Guid = std::array<std::uint8_t, 16>;
using GuidSource = std::function<Guid()>;

// A new id from the installed source, else from the kernel.
Guid new_guid();

// Installs a replacement; an empty one restores the kernel's. Returns the previous one.
GuidSource set_guid_source(GuidSource source);

} // namespace platform
