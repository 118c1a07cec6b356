#pragma once
// The derived stores of pictures (native copies, run-length maps) are taken from and given back to one
// process-wide keep of freed blocks. A picture's first draw builds both; in pages the process has never
// touched, the first touch of each page costs far more than the conversion itself (some 10 to 40 ms for
// the 4 MB of a 1024 x 768 picture on a virtual machine, against well under 1 ms of work), while a block
// another picture gave back is already mapped. Blocks below kSmallestKept bytes go straight to the
// allocator; at most kKeptBytes are kept, the longest kept let go first. Any thread may take and give.
//
// Blocks of kMappedFrom bytes and more are mapped by themselves, starting on a 2 MiB boundary and
// asking the system for whole 2 MiB pages (transparent huge pages, where the system has them on
// request): one fault then brings 2 MiB where 4 KiB pages take 512, which is what makes a fresh block
// cheap to fill. Such a block is rounded up to whole 2 MiB pages when that adds at most half the size
// asked (a 1024 x 768 picture's 3 MiB of native words, or its 3.75 MiB of words and run map: 4 MiB),
// else to whole 4 KiB pages; CapacityFor says which. A kept block serves a store when it wastes at
// most a quarter of itself, or no more than a fresh block for the store would.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace Zest::pixel_store {

inline constexpr std::size_t kSmallestKept = 64 * 1024;
inline constexpr std::size_t kKeptBytes = 32 * 1024 * 1024;
inline constexpr std::size_t kMappedFrom = 1024 * 1024;

// The capacity of a fresh block for bytes bytes.
std::size_t CapacityFor(std::size_t bytes);
// A block of at least bytes bytes (its whole size in capacity), aligned for any pixel type; its
// contents are whatever it last held. Throws std::bad_alloc.
void* Take(std::size_t bytes, std::size_t& capacity);
// Gives back a block from Take with its capacity.
void Give(void* block, std::size_t capacity) noexcept;
// The bytes kept for reuse now.
std::size_t KeptBytes();
// Lets every kept block go.
void Clear();

// A block two stores share; it goes back to the keep when the last of them is gone.
struct Shared {
    std::atomic<int> mUsers{0};
    void* mBlock = nullptr;
    std::size_t mCapacity = 0;
};
// One store of a shared block gone.
void Leave(Shared* shared) noexcept;

struct Giver {
    std::size_t mCapacity = 0;
    Shared* mShared = nullptr; // set when the store is part of a shared block
    void operator()(void* block) const noexcept
    {
        if (mShared != nullptr)
            Leave(mShared);
        else
            Give(block, mCapacity);
    }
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

// Where the second store of a pair starts in their block: past the first, on a 64-byte step from the
// block's start.
inline constexpr std::size_t SecondOffset(std::size_t firstBytes)
{
    return (firstBytes + 63) / 64 * 64;
}

// Room for countA values of A and, after them in the same block, countB values of B (each at least
// one), not initialised: one block to fill where two would each start on fresh pages. The block goes
// back when both stores are gone.
template <class A, class B>
std::pair<Buffer<A>, Buffer<B>> MakePair(std::size_t countA, std::size_t countB)
{
    const std::size_t offset = SecondOffset(std::max<std::size_t>(countA, 1) * sizeof(A));
    const std::size_t bytes = offset + std::max<std::size_t>(countB, 1) * sizeof(B);
    std::size_t capacity = 0;
    void* block = Take(bytes, capacity);
    Shared* shared = new (std::nothrow) Shared;
    if (shared == nullptr) {
        Give(block, capacity);
        throw std::bad_alloc();
    }
    shared->mUsers.store(2, std::memory_order_relaxed);
    shared->mBlock = block;
    shared->mCapacity = capacity;
    return {Buffer<A>(static_cast<A*>(block), Giver{capacity, shared}),
            Buffer<B>(reinterpret_cast<B*>(static_cast<unsigned char*>(block) + offset), Giver{capacity, shared})};
}

} // namespace Zest::pixel_store
