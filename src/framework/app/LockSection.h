#pragma once
// The recursive lock of the framework.
#include <mutex>

namespace Zest {

// A recursive lock, entered and left by its users; also usable with std::lock_guard.
class LockSection {
public:
    LockSection() = default;
    LockSection(const LockSection&) = delete;
    LockSection& operator=(const LockSection&) = delete;

    void Enter() { mMutex.lock(); }
    void Leave() { mMutex.unlock(); }
    bool TryEnter() { return mMutex.try_lock(); }

    void lock() { mMutex.lock(); }
    void unlock() { mMutex.unlock(); }
    bool try_lock() { return mMutex.try_lock(); }

private:
    std::recursive_mutex mMutex;
};

} // namespace Zest
