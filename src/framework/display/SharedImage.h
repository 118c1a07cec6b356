#pragma once
// Pictures loaded once and drawn by many users. The application keeps one SharedImage entry per
// (path, variant); users hold SharedImageHandles that count references on it. The last handle to
// let go only tells the application that a purge is due: the application deletes unreferenced
// entries itself, under the display lock, so an entry never vanishes under a thread that is
// acquiring it.
#include <atomic>
#include <cstdint>

namespace Zest {

class Image;

// An entry of the application's shared-image map; handles hold its address, so the map never moves
// entries. Owns its image.
struct SharedImage {
    SharedImage() = default;
    ~SharedImage();
    SharedImage(const SharedImage&) = delete;
    SharedImage& operator=(const SharedImage&) = delete;

    Image* mImage = nullptr;
    // Handles live on the loading worker as well as on the main thread.
    std::atomic<std::int32_t> mRefCount{0};
};

class SharedImageHandle {
public:
    SharedImageHandle() = default;
    // Refers to the entry (counted when not null).
    explicit SharedImageHandle(SharedImage* entry);
    // Same entry, same private image, but a copy never owns the private image.
    SharedImageHandle(const SharedImageHandle& other);
    // Assign: the other's entry, not its private image.
    SharedImageHandle& operator=(const SharedImageHandle& other);
    ~SharedImageHandle();

    // Deletes an owned private image, drops the entry's reference and, when it was the last one,
    // tells the application that shared images can be purged. The owns flag keeps its value.
    void Release();
    // Releases, then refers to the other handle's entry (its private image is not taken).
    void Assign(const SharedImageHandle& other);
    // Releases, then refers to the entry, which must not be null.
    void Assign(SharedImage* entry);
    // Releases, then holds the image as the private image, owned when mOwnsUnshared is set.
    void SetImage(Image* image);
    void SetPrivateImage(Image* image) { SetImage(image); }

    // The entry's image; null without an entry.
    Image* GetSharedImage() const;
    // The private image when set, else the entry's image, else null.
    Image* GetImage() const;

    SharedImage* mSharedImage = nullptr;
    Image* mUnsharedImage = nullptr;
    bool mOwnsUnshared = false;
};

} // namespace Zest
