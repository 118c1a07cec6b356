// Shared image handles and the application's image services: reference counting, private images,
// the shared-image map with its purge, and the application's tables and pointers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/ZestAppBase.h"
#include "framework/display/DDInterface.h"
#include "framework/display/Image.h"
#include "framework/display/MemoryImage.h"
#include "framework/display/SharedImage.h"

namespace Zest {
namespace { namespace SEEKSCAPE_UNITY_ID {

// An image that reports its destruction.
class TrackedImage : public Image {
public:
    // The counter lives outside the image, so a deletion can be checked after the image is gone.
    explicit TrackedImage(int* deletions) : mDeletions(deletions) {}
    ~TrackedImage() override { ++*mDeletions; }

private:
    int* mDeletions;
};

class SharedImageHandles : public ::testing::Test {
protected:
    // The entry of (path, ""), given a tracked image on creation.
    SharedImageHandle Acquire(const std::string& path)
    {
        bool created = false;
        // Only the call that creates the entry gives it a tracked image; later calls for the same
        // path keep the image already there.
        SharedImageHandle handle = mApp.AcquireSharedImage(path, "", &created);
        if (created)
            handle.mSharedImage->mImage = new TrackedImage(&mEntryDeletions);
        return handle;
    }

    // The flag is atomic, so it is read with load.
    bool CleanupFlag() const { return mApp.mCleanupSharedImages.load(); }

    // Before the application, which deletes the tracked images when it goes.
    int mEntryDeletions = 0;
    ZestAppBase mApp;
};

TEST_F(SharedImageHandles, LastReleaseOfTwoSetsTheCleanupFlag)
{
    SharedImageHandle first = Acquire("a.png");
    // Copying a handle to an entry adds one to the entry's count; both handles point at the same
    // entry.
    SharedImageHandle second(first);
    SharedImage* entry = first.mSharedImage;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(second.mSharedImage, entry);
    EXPECT_EQ(entry->mRefCount.load(), 2);

    // Release clears the handle's pointer and drops the count; the flag stays off while any handle
    // holds the entry.
    first.Release();
    EXPECT_EQ(first.mSharedImage, nullptr);
    EXPECT_EQ(entry->mRefCount.load(), 1);
    EXPECT_FALSE(CleanupFlag());

    second.Release();
    EXPECT_EQ(entry->mRefCount.load(), 0);
    EXPECT_TRUE(CleanupFlag());
    // Only flagged: the entry and its image live until the purge.
    EXPECT_EQ(mEntryDeletions, 0);
    // The entry is still in the map, counted at 0, waiting for PurgeSharedImages.
    EXPECT_EQ(mApp.mSharedImageMap.size(), 1u);
}

TEST_F(SharedImageHandles, EmptyReleaseChangesNothing)
{
    SharedImageHandle handle;
    // On a handle holding nothing, Release changes no field, not even the ownership flag.
    handle.mOwnsUnshared = true;
    handle.Release();
    EXPECT_EQ(handle.GetImage(), nullptr);
    EXPECT_EQ(handle.GetSharedImage(), nullptr);
    EXPECT_TRUE(handle.mOwnsUnshared);
    EXPECT_FALSE(CleanupFlag());
}

TEST_F(SharedImageHandles, CopyOfAnOwningHandleNeverOwns)
{
    int deletions = 0;
    auto* image = new TrackedImage(&deletions);
    SharedImageHandle owner;
    owner.mOwnsUnshared = true;
    owner.SetImage(image);

    {
        // The copy shares the private image but never takes ownership, so only the original can
        // delete it.
        SharedImageHandle copy(owner);
        EXPECT_EQ(copy.GetImage(), image);
        EXPECT_FALSE(copy.mOwnsUnshared);
        copy.Release();
        EXPECT_EQ(copy.GetImage(), nullptr);
    }
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(owner.GetImage(), image);

    // Releasing the owner deletes the image once and leaves mOwnsUnshared set for the handle's
    // next image.
    owner.Release();
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(owner.GetImage(), nullptr);
    EXPECT_TRUE(owner.mOwnsUnshared);
}

TEST_F(SharedImageHandles, AssigningAnEntryDeletesAnOwnedPrivateImage)
{
    SharedImageHandle source = Acquire("b.png");
    SharedImage* entry = source.mSharedImage;

    struct Case {
        const char* name;
        bool owns;
        bool byHandle;
        int expectedDeletions;
    };
    // An owned private image is deleted when the handle takes an entry, whether given the entry or
    // a handle to it; an unowned one is left to its owner.
    const Case cases[] = {
        {"owned, entry", true, false, 1},
        {"owned, handle", true, true, 1},
        {"not owned, entry", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int deletions = 0;
        TrackedImage* image = new TrackedImage(&deletions);
        {
            SharedImageHandle handle;
            handle.mOwnsUnshared = c.owns;
            handle.SetImage(image);
            if (c.byHandle)
                handle.Assign(source);
            else
                handle.Assign(entry);
            EXPECT_EQ(deletions, c.expectedDeletions);
            EXPECT_EQ(handle.mUnsharedImage, nullptr);
            EXPECT_EQ(handle.mSharedImage, entry);
            EXPECT_EQ(handle.GetImage(), entry->mImage);
            // Two references while the inner handle lives: source's and this handle's; its
            // destruction brings the count back to 1.
            EXPECT_EQ(entry->mRefCount.load(), 2);
        }
        EXPECT_EQ(entry->mRefCount.load(), 1);
        if (c.expectedDeletions == 0)
            delete image;
    }
    EXPECT_FALSE(CleanupFlag());
}

TEST_F(SharedImageHandles, KeptImageLivesWhileAnyCopyOrAssignmentHoldsIt)
{
    // The skin's cache keeps pictures this way; the level-loading worker holds handles after the
    // cache lets go of its own reference.
    int deletions = 0;
    auto image = std::shared_ptr<Image>(new TrackedImage(&deletions));
    Image* raw = image.get();
    SharedImageHandle first;
    first.SetKeptImage(image);
    SharedImageHandle copied(first);
    SharedImageHandle assigned = Acquire("kept.png");
    SharedImage* entry = assigned.mSharedImage;
    // Assigning the kept image over a handle to an entry gives up that handle's reference,
    // dropping the entry to 0.
    assigned = first;
    EXPECT_EQ(assigned.mSharedImage, nullptr);
    EXPECT_EQ(entry->mRefCount.load(), 0);

    // After the test's own shared_ptr and first's hold are gone, copied and assigned still keep
    // the image alive between them.
    image.reset();
    first.Release();
    EXPECT_EQ(first.GetImage(), nullptr);
    EXPECT_EQ(copied.GetImage(), raw);
    EXPECT_EQ(assigned.GetImage(), raw);
    copied.Release();
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(assigned.GetImage(), raw);
    // Only the last holder's release destroys the image: one deletion, after two releases that
    // caused none.
    assigned.Release();
    EXPECT_EQ(deletions, 1);

    // An owning flag never makes a handle delete a kept image under the others.
    int more = 0;
    auto second = std::shared_ptr<Image>(new TrackedImage(&more));
    SharedImageHandle owning;
    owning.mOwnsUnshared = true;
    owning.SetKeptImage(second);
    // The kept image survives an owning handle's release; it goes only when the last shared_ptr,
    // second, is reset.
    owning.Release();
    EXPECT_EQ(more, 0);
    second.reset();
    EXPECT_EQ(more, 1);
}

TEST_F(SharedImageHandles, PrivateImageComesFirst)
{
    SharedImageHandle handle = Acquire("c.png");
    Image* shared = handle.GetSharedImage();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(handle.GetImage(), shared);

    // The private image needs no entry; a handle holding both answers with the private one.
    Image privateImage;
    // A private image is set straight on the field, with the entry kept; GetImage prefers it while
    // GetSharedImage still gives the entry's image.
    handle.mUnsharedImage = &privateImage;
    EXPECT_EQ(handle.GetImage(), &privateImage);
    EXPECT_EQ(handle.GetSharedImage(), shared);
    // Cleared before the handle goes out of scope, so its destruction deals only with the entry
    // and not the stack image.
    handle.mUnsharedImage = nullptr;
}

TEST_F(SharedImageHandles, SettingTheSameOwnedImageAgainKeepsIt)
{
    int deletions = 0;
    auto* image = new TrackedImage(&deletions);
    SharedImageHandle handle;
    handle.mOwnsUnshared = true;
    handle.SetImage(image);
    // Setting the image it already owns must not delete it first.
    handle.SetImage(image);
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(handle.GetImage(), image);
}

TEST_F(SharedImageHandles, SelfAssignmentKeepsTheReference)
{
    SharedImageHandle handle = Acquire("d.png");
    SharedImage* entry = handle.mSharedImage;
    SharedImageHandle& alias = handle;
    // Self-assignment through a reference keeps the entry and its count of 1.
    handle = alias;
    EXPECT_EQ(handle.mSharedImage, entry);
    EXPECT_EQ(entry->mRefCount.load(), 1);

    // Re-assigning an entry's only handle to that entry never lets the count reach 0.
    handle.Assign(entry);
    EXPECT_EQ(entry->mRefCount.load(), 1);
    EXPECT_FALSE(CleanupFlag());
}

TEST_F(SharedImageHandles, CountsHoldUnderConcurrentCopies)
{
    // Renderers copy and drop handles on the loading worker while the main thread does the same.
    const SharedImageHandle origin = Acquire("busy.png");
    std::vector<std::thread> threads;
    // 4 threads each make and drop 20000 copies, 80000 pairs in all, while origin keeps the entry
    // above 0 throughout.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&origin] {
            for (int i = 0; i < 20000; ++i) {
                SharedImageHandle copy(origin);
                copy.Release();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Every increment was matched by a decrement, leaving only origin's reference; the count never
    // reached 0, so no cleanup was flagged.
    EXPECT_EQ(origin.mSharedImage->mRefCount.load(), 1);
    EXPECT_FALSE(CleanupFlag());
}

// ---- The application's shared-image map --------------------------------------------------------

TEST_F(SharedImageHandles, PurgeDeletesOnlyUnreferencedEntries)
{
    SharedImageHandle kept = Acquire("kept.png");
    SharedImageHandle dropped = Acquire("dropped.png");
    SharedImageHandle again = Acquire("again.png");
    ASSERT_EQ(mApp.mSharedImageMap.size(), 3u);

    // Without the flag nothing is purged, even an entry at count 0.
    again.Release();
    // again.Release set the flag; clearing it shows that the purge acts only when the flag is set.
    mApp.mCleanupSharedImages = false;
    mApp.PurgeSharedImages();
    EXPECT_EQ(mApp.mSharedImageMap.size(), 3u);
    EXPECT_EQ(mEntryDeletions, 0);

    // "again" went back above 0 before the purge: it stays.
    again = Acquire("again.png");
    dropped.Release();
    ASSERT_TRUE(CleanupFlag());
    mApp.PurgeSharedImages();
    EXPECT_FALSE(CleanupFlag());
    // Only dropped's entry was at 0, so exactly one tracked image is deleted and two entries
    // remain.
    EXPECT_EQ(mEntryDeletions, 1);
    EXPECT_EQ(mApp.mSharedImageMap.size(), 2u);
    EXPECT_EQ(mApp.mSharedImageMap.count(ZestAppBase::MakeSharedImageKey("dropped.png", "")), 0u);
    EXPECT_NE(kept.GetImage(), nullptr);
    EXPECT_NE(again.GetImage(), nullptr);

    // A purged picture asked for again makes a new entry.
    bool created = false;
    // The purge removed the entry from the map, so acquiring the path again creates a fresh one.
    SharedImageHandle fresh = mApp.AcquireSharedImage("dropped.png", "", &created);
    EXPECT_TRUE(created);
}

TEST(SharedImageMap, KeysIgnoreAsciiLetterCaseOnly)
{
    struct Case {
        const char* name;
        std::string path1, variant1, path2, variant2;
        bool same;
    };
    const Case cases[] = {
        {"path case", "Data/Images/Clock.png", "", "DATA/images/clock.PNG", "", true},
        {"variant case", "a.png", "night", "a.png", "NIGHT", true},
        {"other variant", "a.png", "night", "a.png", "day", false},
        {"other path", "a.png", "", "b.png", "", false},
        // Windows-1251 letters are bytes, not ASCII letters: no case folding for them.
        {"cyrillic", "\xE0.png", "", "\xC0.png", "", false},
        // Path and variant stay apart: ("ab", "") is not ("a", "b").
        {"split", "ab", "", "a", "b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh application per case, so each map starts empty.
        ZestAppBase app;
        bool created1 = false;
        bool created2 = false;
        SharedImageHandle first = app.AcquireSharedImage(c.path1, c.variant1, &created1);
        SharedImageHandle second = app.AcquireSharedImage(c.path2, c.variant2, &created2);
        EXPECT_TRUE(created1);
        EXPECT_EQ(created2, !c.same);
        EXPECT_EQ(first.mSharedImage == second.mSharedImage, c.same);
        EXPECT_EQ(app.mSharedImageMap.size(), c.same ? 1u : 2u);
        // When the two keys match, the second acquire finds the first's entry and raises its count
        // to 2.
        EXPECT_EQ(first.mSharedImage->mRefCount.load(), c.same ? 2 : 1);
    }
}

TEST(SharedImageMap, EntriesAndTheirImagesDieWithTheApplication)
{
    int deletions = 0;
    {
        ZestAppBase app;
        bool created = false;
        SharedImageHandle handle = app.AcquireSharedImage("x.png", "", &created);
        handle.mSharedImage->mImage = new TrackedImage(&deletions);
        // The entry is at 0 with no purge run; the application's destruction still deletes its
        // image.
        handle.Release();
    }
    EXPECT_EQ(deletions, 1);
}

// ---- Application pointers, tables and display ---------------------------------------------------

TEST(ZestAppBaseImages, PointersFollowTheApplicationsLife)
{
    {
        ZestAppBase app;
        // Both globals point at the application while it lives and go back to null when it is
        // destroyed.
        EXPECT_EQ(gZestAppBase, &app);
        EXPECT_EQ(gImageApp, &app);
    }
    EXPECT_EQ(gZestAppBase, nullptr);
    EXPECT_EQ(gImageApp, nullptr);
}

TEST(ZestAppBaseImages, AddSaturationTableIsMinOf255)
{
    const ZestAppBase app;
    // 512 entries cover any sum of two 0-255 values, whose largest is 510; for example 200 + 100
    // looks up entry 300 and gets 255.
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(app.AddSaturationTable[i], i < 256 ? i : 255) << "entry " << i;
}

TEST(ZestAppBaseImages, DisplayIsMadeOnceAndDecides3D)
{
    ZestAppBase app;
    // Before CreateMainWindow there is no display and no 3D.
    EXPECT_EQ(app.mDDInterface, nullptr);
    EXPECT_FALSE(app.Is3DAccelerated());

    app.CreateMainWindow();
    DDInterface* display = app.mDDInterface;
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->mOwnerApp, &app);
    EXPECT_EQ(&app.GetDisplayLock(), &display->mDisplayLock);
    // A second call keeps the display made by the first.
    app.CreateMainWindow();
    EXPECT_EQ(app.mDDInterface, display);

    EXPECT_FALSE(app.Is3DAccelerated());
    // Is3DAccelerated follows the display's mUse3D flag.
    display->mUse3D = true;
    EXPECT_TRUE(app.Is3DAccelerated());
}

// Counts the operations that the application's walks run on every registered image.
class CountingImage : public MemoryImage {
public:
    using MemoryImage::MemoryImage;
    // Each override only counts its calls, so the test can see which image each walk reached.
    void Reinit() override { ++mReinits; }
    void DropNativeData() override { ++mNativeDrops; }
    void DropAllCopies() override { ++mAllDrops; }

    int mReinits = 0;
    int mNativeDrops = 0;
    int mAllDrops = 0;
};

TEST(ZestAppBaseImages, MemoryImagesRegisterAndTheWalksReachEach)
{
    for (const bool withDisplay : {false, true}) {
        SCOPED_TRACE(withDisplay ? "with display" : "before the display");
        ZestAppBase app;
        if (withDisplay)
            app.CreateMainWindow();

        // Images built without an argument register with the application; the one given nullptr is
        // not in its set.
        CountingImage first;
        auto* second = new CountingImage;
        CountingImage outsider(nullptr);
        EXPECT_EQ(app.mMemoryImageSet.size(), 2u);
        EXPECT_EQ(app.mMemoryImageSet.count(&first), 1u);
        EXPECT_EQ(app.mMemoryImageSet.count(second), 1u);

        app.ReinitAllImages();
        app.DropAllNativeImageData();
        // Called twice, so each registered image must count two native drops.
        app.DropAllNativeImageData();
        // DropAllImageDeviceData reaches each image through DropAllCopies.
        app.DropAllImageDeviceData();
        const CountingImage* registered[] = {&first, second};
        for (const CountingImage* image : registered) {
            EXPECT_EQ(image->mReinits, 1);
            EXPECT_EQ(image->mNativeDrops, 2);
            EXPECT_EQ(image->mAllDrops, 1);
        }
        EXPECT_EQ(outsider.mReinits + outsider.mNativeDrops + outsider.mAllDrops, 0);

        // Deleting an image removes it from the set, so the walk after it reaches only first.
        delete second;
        EXPECT_EQ(app.mMemoryImageSet.size(), 1u);
        EXPECT_EQ(app.mMemoryImageSet.count(&first), 1u);
        // Not registered: nothing happens.
        app.UnregisterMemoryImage(&outsider);
        EXPECT_EQ(app.mMemoryImageSet.size(), 1u);
        app.ReinitAllImages();
        EXPECT_EQ(first.mReinits, 2);
    }
}

} } // namespace
} // namespace Zest
