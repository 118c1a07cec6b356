#include "framework/display/SharedImage.h"

#include "framework/app/ZestAppBase.h"
#include "framework/display/Image.h"

namespace Zest {

namespace {

void AddReference(SharedImage* entry)
{
    if (entry != nullptr)
        entry->mRefCount.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

SharedImage::~SharedImage()
{
    delete mImage;
}

SharedImageHandle::SharedImageHandle(SharedImage* entry) : mSharedImage(entry)
{
    AddReference(entry);
}

SharedImageHandle::SharedImageHandle(const SharedImageHandle& other)
    : mSharedImage(other.mSharedImage), mUnsharedImage(other.mUnsharedImage)
{
    AddReference(mSharedImage);
}

SharedImageHandle& SharedImageHandle::operator=(const SharedImageHandle& other)
{
    if (&other != this)
        Assign(other);
    return *this;
}

SharedImageHandle::~SharedImageHandle()
{
    Release();
}

void SharedImageHandle::Release()
{
    if (mOwnsUnshared)
        delete mUnsharedImage;
    mUnsharedImage = nullptr;
    if (mSharedImage != nullptr) {
        // The last reference only flags the purge; the application deletes the entry later, after
        // checking the count again under the display lock.
        if (mSharedImage->mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1 &&
            gImageApp != nullptr)
            gImageApp->mCleanupSharedImages.store(true);
        mSharedImage = nullptr;
    }
}

// The new reference is taken before the old one is dropped, so re-assigning an entry's only handle
// to that entry never lets its count touch 0.
void SharedImageHandle::Assign(const SharedImageHandle& other)
{
    SharedImage* entry = other.mSharedImage;
    AddReference(entry);
    Release();
    mSharedImage = entry;
}

void SharedImageHandle::Assign(SharedImage* entry)
{
    AddReference(entry);
    Release();
    mSharedImage = entry;
}

void SharedImageHandle::SetImage(Image* image)
{
    if (image == mUnsharedImage && mSharedImage == nullptr)
        return;
    Release();
    mUnsharedImage = image;
}

Image* SharedImageHandle::GetSharedImage() const
{
    return mSharedImage != nullptr ? mSharedImage->mImage : nullptr;
}

Image* SharedImageHandle::GetImage() const
{
    if (mUnsharedImage != nullptr)
        return mUnsharedImage;
    return GetSharedImage();
}

} // namespace Zest
