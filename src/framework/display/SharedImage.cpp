#include "framework/display/SharedImage.h"

#include <utility>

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
    : mSharedImage(other.mSharedImage), mUnsharedImage(other.mUnsharedImage), mKeptImage(other.mKeptImage)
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
    if (mOwnsUnshared && mKeptImage == nullptr)
        delete mUnsharedImage;
    mUnsharedImage = nullptr;
    mKeptImage.reset();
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
    std::shared_ptr<Image> kept = other.mKeptImage;
    AddReference(entry);
    Release();
    mSharedImage = entry;
    mUnsharedImage = kept.get();
    mKeptImage = std::move(kept);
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

void SharedImageHandle::SetKeptImage(std::shared_ptr<Image> image)
{
    Release();
    mUnsharedImage = image.get();
    mKeptImage = std::move(image);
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
