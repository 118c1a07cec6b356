#include "framework/display/PixelStore.h"

#include <list>
#include <mutex>
#include <iterator>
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

} // namespace

void* Take(std::size_t bytes, std::size_t& capacity)
{
    if (bytes >= kSmallestKept) {
        Keep& keep = TheKeep();
        const std::lock_guard<std::mutex> lock(keep.mLock);
        // The closest fit that wastes at most a quarter of the block.
        auto best = keep.mBlocks.end();
        for (auto it = keep.mBlocks.begin(); it != keep.mBlocks.end(); ++it) {
            if (it->mCapacity >= bytes && it->mCapacity - bytes <= it->mCapacity / 4 &&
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
    void* block = ::operator new(bytes);
    capacity = bytes;
    return block;
}

void Give(void* block, std::size_t capacity) noexcept
{
    if (block == nullptr)
        return;
    if (capacity < kSmallestKept || capacity > kKeptBytes) {
        ::operator delete(block);
        return;
    }
    std::list<Block> dropped;
    {
        Keep& keep = TheKeep();
        const std::lock_guard<std::mutex> lock(keep.mLock);
        try {
            keep.mBlocks.push_front({block, capacity});
        } catch (...) {
            ::operator delete(block);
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
        ::operator delete(old.mAddress);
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
        ::operator delete(old.mAddress);
}

} // namespace Zest::pixel_store
