#include "framework/display/PixelStore.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <list>
#include <mutex>
#include <new>

namespace Zest::pixel_store {

namespace {

struct Block {
    void* mAddress;
    std::size_t mCapacity;
};

struct Keep {
    std::mutex mLock;
    std::list<Block> mBlocks; // the most recently given first
    std::size_t mBytes = 0;
};

// Never destroyed: pictures may still give their stores back while the process ends.
Keep& TheKeep()
{
    static Keep* keep = new Keep;
    return *keep;
}

constexpr std::size_t kPage = 4096;
constexpr std::size_t kHugePage = 2 * 1024 * 1024;

constexpr std::size_t RoundUp(std::size_t value, std::size_t step)
{
    return (value + step - 1) / step * step;
}

// A mapping of capacity bytes (whole 4 KiB pages) of its own; from 2 MiB on it starts on a 2 MiB
// boundary and asks for huge pages, so that its whole 2 MiB pages can each come in one fault.
void* Map(std::size_t capacity)
{
    const bool huge = capacity >= kHugePage;
    const std::size_t span = huge ? capacity + kHugePage - kPage : capacity;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    if (!huge)
        return raw;
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t start = RoundUp(first, kHugePage);
    const std::size_t head = start - first;
    const std::size_t tail = span - head - capacity;
    if (head > 0)
        munmap(raw, head);
    if (tail > 0)
        munmap(reinterpret_cast<void*>(start + capacity), tail);
    void* block = reinterpret_cast<void*>(start);
    // Without huge pages on request the block is still whole, only slower to fill the first time.
    madvise(block, capacity, MADV_HUGEPAGE);
    return block;
}

// Lets a block from Take go for good.
void Release(void* block, std::size_t capacity) noexcept
{
    if (capacity >= kMappedFrom)
        munmap(block, capacity);
    else
        ::operator delete(block);
}

} // namespace

std::size_t CapacityFor(std::size_t bytes)
{
    if (bytes < kMappedFrom)
        return bytes;
    const std::size_t whole = RoundUp(bytes, kHugePage);
    if (whole - bytes <= bytes / 2)
        return whole;
    return RoundUp(bytes, kPage);
}

void* Take(std::size_t bytes, std::size_t& capacity)
{
    if (bytes >= kSmallestKept) {
        Keep& keep = TheKeep();
        const std::lock_guard<std::mutex> lock(keep.mLock);
        // The closest fit that wastes at most a quarter of the block, or no more than a fresh block
        // for the store would.
        const std::size_t freshWaste = CapacityFor(bytes) - bytes;
        auto best = keep.mBlocks.end();
        for (auto it = keep.mBlocks.begin(); it != keep.mBlocks.end(); ++it) {
            if (it->mCapacity >= bytes && it->mCapacity - bytes <= std::max(it->mCapacity / 4, freshWaste) &&
                (best == keep.mBlocks.end() || it->mCapacity < best->mCapacity))
                best = it;
        }
        if (best != keep.mBlocks.end()) {
            void* block = best->mAddress;
            capacity = best->mCapacity;
            keep.mBytes -= best->mCapacity;
            keep.mBlocks.erase(best);
            return block;
        }
    }
    capacity = CapacityFor(bytes);
    if (capacity >= kMappedFrom)
        return Map(capacity);
    return ::operator new(bytes);
}

void Give(void* block, std::size_t capacity) noexcept
{
    if (block == nullptr)
        return;
    if (capacity < kSmallestKept || capacity > kKeptBytes) {
        Release(block, capacity);
        return;
    }
    std::list<Block> dropped;
    {
        Keep& keep = TheKeep();
        const std::lock_guard<std::mutex> lock(keep.mLock);
        try {
            keep.mBlocks.push_front({block, capacity});
        } catch (...) {
            Release(block, capacity);
            return;
        }
        keep.mBytes += capacity;
        while (keep.mBytes > kKeptBytes) {
            keep.mBytes -= keep.mBlocks.back().mCapacity;
            dropped.splice(dropped.begin(), keep.mBlocks, std::prev(keep.mBlocks.end()));
        }
    }
    // Freed outside the lock.
    for (const Block& old : dropped)
        Release(old.mAddress, old.mCapacity);
}

std::size_t KeptBytes()
{
    Keep& keep = TheKeep();
    const std::lock_guard<std::mutex> lock(keep.mLock);
    return keep.mBytes;
}

void Clear()
{
    std::list<Block> dropped;
    {
        Keep& keep = TheKeep();
        const std::lock_guard<std::mutex> lock(keep.mLock);
        dropped.swap(keep.mBlocks);
        keep.mBytes = 0;
    }
    for (const Block& old : dropped)
        Release(old.mAddress, old.mCapacity);
}

} // namespace Zest::pixel_store

namespace Zest::pixel_store {

void Leave(Shared* shared) noexcept
{
    if (shared == nullptr || shared->mUsers.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    Give(shared->mBlock, shared->mCapacity);
    delete shared;
}

} // namespace Zest::pixel_store
