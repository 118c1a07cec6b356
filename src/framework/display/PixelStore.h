#pragma once
// The derived stores of pictures (native copies, run-length maps) are taken from and given back to one
// process-wide keep of freed blocks. A picture's first draw builds both; in pages the process has never
// touched, the first touch of each page costs far more than the conversion itself (some 10 to 40 ms for
// the 4 MB of a 1024 x 768 picture on a virtual machine, against well under 1 ms of work), while a block
// another picture gave back is already mapped. Blocks below kSmallestKept bytes go straight to the
// allocator; at most kKeptBytes are kept, the longest kept let go first. Any thread may take and give.
#include <algorithm>
#include <cstddef>
#include <memory>

namespace Zest::pixel_store {

inline constexpr std::size_t kSmallestKept = 64 * 1024;
inline constexpr std::size_t kKeptBytes = 32 * 1024 * 1024;

// A block of at least bytes bytes (its whole size in capacity), aligned for any pixel type; its
// contents are whatever it last held. Throws std::bad_alloc.
void* Take(std::size_t bytes, std::size_t& capacity);
// Gives back a block from Take with its capacity.
void Give(void* block, std::size_t capacity) noexcept;
// The bytes kept for reuse now.
std::size_t KeptBytes();
// Lets every kept block go.
void Clear();

struct Giver {
    std::size_t mCapacity = 0;
    void operator()(void* block) const noexcept { Give(block, mCapacity); }
};

template <class T>
using Buffer = std::unique_ptr<T[], Giver>;

// Room for count values (at least one), not initialised.
template <class T>
Buffer<T> Make(std::size_t count)
{
    std::size_t capacity = 0;
    void* block = Take(std::max<std::size_t>(count, 1) * sizeof(T), capacity);
    return Buffer<T>(static_cast<T*>(block), Giver{capacity});
}

} // namespace Zest::pixel_store
