#include "framework/app/ZestAppBase.h"

#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/display/Image.h"
#include "framework/display/MemoryImage.h"

namespace Zest {

ZestAppBase* gZestAppBase = nullptr;
ZestAppBase* gImageApp = nullptr;

ZestAppBase::ZestAppBase()
{
    gImageApp = this;

    for (int i = 0; i < 512; ++i)
        AddSaturationTable[i] = static_cast<std::uint8_t>(i < 256 ? i : 255);

    gZestAppBase = this;
}

ZestAppBase::~ZestAppBase()
{
    {
        // Deleting an entry deletes its image, which unregisters itself under the same lock.
        CriticalSectionLock lock(GetDisplayLock());
        mSharedImageMap.clear();
    }
    delete mDDInterface;
    mDDInterface = nullptr;

    if (gImageApp == this)
        gImageApp = nullptr;
    if (gZestAppBase == this)
        gZestAppBase = nullptr;
}

void ZestAppBase::CreateMainWindow()
{
    EnsureDisplay();
}

void ZestAppBase::EnsureDisplay()
{
    CriticalSectionLock lock(mEarlyLock);
    if (mDDInterface == nullptr)
        mDDInterface = new DDInterface(this);
}

LockSection& ZestAppBase::GetDisplayLock()
{
    return mDDInterface != nullptr ? mDDInterface->mDisplayLock : mEarlyLock;
}

bool ZestAppBase::Is3DAccelerated() const
{
    return mDDInterface != nullptr && mDDInterface->mUse3D;
}

void ZestAppBase::RegisterMemoryImage(MemoryImage* image)
{
    CriticalSectionLock lock(GetDisplayLock());
    mMemoryImageSet.insert(image);
}

void ZestAppBase::UnregisterMemoryImage(MemoryImage* image)
{
    CriticalSectionLock lock(GetDisplayLock());
    mMemoryImageSet.erase(image);
    if (mDDInterface != nullptr)
        mDDInterface->RemoveImageTexture(image);
}

void ZestAppBase::RemoveImageTexture(MemoryImage* image)
{
    if (mDDInterface != nullptr)
        mDDInterface->RemoveImageTexture(image);
}

// The image set is also changed by the loading worker, so even the walks that only the main thread
// makes hold the lock. The iterator moves on before each call, so an image may leave the set
// during its own operation.
void ZestAppBase::ReinitAllImages()
{
    CriticalSectionLock lock(GetDisplayLock());
    for (auto it = mMemoryImageSet.begin(); it != mMemoryImageSet.end();) {
        MemoryImage* image = *it++;
        image->Reinit();
    }
}

void ZestAppBase::DropAllNativeImageData()
{
    CriticalSectionLock lock(GetDisplayLock());
    for (auto it = mMemoryImageSet.begin(); it != mMemoryImageSet.end();) {
        MemoryImage* image = *it++;
        image->DropNativeData();
    }
}

void ZestAppBase::DropAllImageDeviceData()
{
    CriticalSectionLock lock(GetDisplayLock());
    for (auto it = mMemoryImageSet.begin(); it != mMemoryImageSet.end();) {
        MemoryImage* image = *it++;
        image->DropAllCopies();
    }
}

ZestAppBase::SharedImageKey ZestAppBase::MakeSharedImageKey(const std::string& path,
                                                            const std::string& variant)
{
    return {StringToUpper(path), StringToUpper(variant)};
}

SharedImageHandle ZestAppBase::AcquireSharedImage(const std::string& path,
                                                  const std::string& variant, bool* created)
{
    const bool blank = !path.empty() && path[0] == '!';
    // A blank image is made on the display, which is made first when there is none yet: only the
    // display object, never a window (this may run on the loading thread).
    if (blank)
        EnsureDisplay();

    CriticalSectionLock lock(GetDisplayLock());
    const auto [entry, inserted] = mSharedImageMap.try_emplace(MakeSharedImageKey(path, variant));
    if (created != nullptr)
        *created = inserted;
    // Made under the lock, so that no other thread finds the new entry still without its image.
    if (inserted && blank)
        entry->second.mImage = new DDImage(mDDInterface);
    return SharedImageHandle(&entry->second);
}

void ZestAppBase::PurgeSharedImages()
{
    CriticalSectionLock lock(GetDisplayLock());
    // Cleared first: a handle that lets go on another thread during the walk sets it again for the
    // next purge.
    if (!mCleanupSharedImages.exchange(false))
        return;
    for (auto it = mSharedImageMap.begin(); it != mSharedImageMap.end();) {
        // A count that went back above 0 since the flag was set keeps its entry: handles are only
        // made from an entry under this lock or from a handle that already counts.
        if (it->second.mRefCount.load() == 0)
            it = mSharedImageMap.erase(it);
        else
            ++it;
    }
}

} // namespace Zest
