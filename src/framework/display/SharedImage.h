#pragma once
// Pictures loaded once and drawn by many users. The application keeps one SharedImage entry per
// (path, variant); users hold SharedImageHandles that count references on it. The last handle to
// let go only tells the application that a purge is due: the application deletes unreferenced
// entries itself, under the display lock, so an entry never vanishes under a thread that is
// acquiring it.
#include <atomic>
#include <cstdint>
#include <memory>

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
    // Same entry, same private image, but a copy never owns the private image (a kept one it
    // shares).
    SharedImageHandle(const SharedImageHandle& other);
    // Assign: the other's entry, not its private image, unless that one is kept (shared then).
    SharedImageHandle& operator=(const SharedImageHandle& other);
    ~SharedImageHandle();

    // Deletes an owned private image, drops the entry's reference and, when it was the last one,
    // tells the application that shared images can be purged. The owns flag keeps its value.
    void Release();
    // Releases, then refers to the other handle's entry; its private image is taken only when kept.
    void Assign(const SharedImageHandle& other);
    // Releases, then refers to the entry, which must not be null.
    void Assign(SharedImage* entry);
    // Releases, then holds the image as the private image, owned when mOwnsUnshared is set.
    void SetImage(Image* image);
    void SetPrivateImage(Image* image) { SetImage(image); }
    // Releases, then holds the image as a kept private image: every copy and assignment shares its
    // ownership, so it lives while any of them (on any thread) holds it, whatever its maker does
    // with its own reference meanwhile.
    void SetKeptImage(std::shared_ptr<Image> image);

    // The entry's image; null without an entry.
    Image* GetSharedImage() const;
    // The private image when set, else the entry's image, else null.
    Image* GetImage() const;

    SharedImage* mSharedImage = nullptr;
    Image* mUnsharedImage = nullptr;
    bool mOwnsUnshared = false;
    // The shared owner of a kept private image (mUnsharedImage then points at it); else null.
    std::shared_ptr<Image> mKeptImage;
};

} // namespace Zest
