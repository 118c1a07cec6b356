// The application's picture services: loading a file into a display image, shared images loaded on
// first use, copies of images, and the fatal-error box.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/ZestAppBase.h"
#include "framework/display/DDImage.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Rect.h"
#include "framework/imagelib/ImageLib.h"
#include "platform/MessageBox.h"
#include "support/TempFolders.h"

namespace Zest {
namespace { namespace SEEKSCAPE_UNITY_ID {

class ZestAppImageTest : public test_support::TempFolderTest {
protected:
    // A PNG of width x height with pixel (x, y) = base + y * width + x, written by our writer.
    std::string WritePng(const std::string& relative, int width, int height, std::uint32_t base)
    {
        // EXPECT rather than ASSERT, since gtest's fatal assertions cannot be used in a function
        // that returns a value.
        ImageLib::Image picture;
        EXPECT_TRUE(picture.Create(width, height));
        // Row-major fill: pixel (x, y) is index y * width + x.
        for (int i = 0; i < width * height; ++i)
            picture.GetBits()[i] = base + static_cast<std::uint32_t>(i);
        const std::string path = work_path(relative);
        EXPECT_TRUE(ImageLib::WritePNGImage(path, &picture));
        return path;
    }

    static std::vector<std::uint32_t> Pixels(MemoryImage& image)
    {
        const std::uint32_t* bits = image.GetBits();
        // A picture with no bits compares as an empty vector.
        if (bits == nullptr)
            return {};
        return {bits, bits + image.PixelCount()};
    }

    // The values WritePng writes for the same base, in the same order.
    static std::vector<std::uint32_t> Counting(std::uint32_t base, int count)
    {
        std::vector<std::uint32_t> out;
        for (int i = 0; i < count; ++i)
            out.push_back(base + static_cast<std::uint32_t>(i));
        return out;
    }

    ZestAppBase mApp;
};

TEST_F(ZestAppImageTest, LoadDDImageMakesADisplayImageOfThePicture)
{
    const std::string path = WritePng("pic.png", 3, 2, 0x80102030);
    // The caller owns the returned image.
    std::unique_ptr<DDImage> image(mApp.LoadDDImage(path));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->mFilePath, path);
    // Loading ties the image to the app's display interface, which must exist afterwards.
    EXPECT_EQ(image->mDisplay, mApp.mDDInterface);
    ASSERT_NE(mApp.mDDInterface, nullptr);
    EXPECT_EQ(image->GetWidth(), 3);
    EXPECT_EQ(image->GetHeight(), 2);
    EXPECT_EQ(Pixels(*image), Counting(0x80102030, 6));
    // Analysed at once: the picture has partial alpha.
    EXPECT_TRUE(image->mHasAlpha);

    // A file that does not exist yields nullptr.
    EXPECT_EQ(mApp.LoadDDImage(work_path("missing.png")), nullptr);
}

TEST_F(ZestAppImageTest, LoadDDImageMergesTheAlphaFile)
{
    WritePng("door.png", 2, 1, 0xFF000000);
    WritePng("_door.png", 2, 1, 0xFF000070);
    // Given without an extension, the path finds door.png and its underscore-prefixed partner; the
    // partner's low byte becomes the alpha (0x70, 0x71) while the colour comes from door.png,
    // giving 0x70000000 and 0x71000001.
    std::unique_ptr<DDImage> image(mApp.LoadDDImage(work_path("door")));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Pixels(*image), (std::vector<std::uint32_t>{0x70000000, 0x71000001}));
}

TEST_F(ZestAppImageTest, SharedImageIsLoadedOnceOnFirstUse)
{
    const std::string path = WritePng("shared.png", 2, 2, 0xFF000100);
    bool created = false;
    SharedImageHandle first = mApp.AcquireSharedImage(path, "", &created);
    EXPECT_TRUE(created);
    auto* image = dynamic_cast<DDImage*>(first.GetImage());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->mFilePath, path);
    EXPECT_EQ(Pixels(*image), Counting(0xFF000100, 4));

    // The file is not read again: the entry already holds the picture.
    std::filesystem::remove(path);
    std::string upper = path;
    // Replaces exactly the 10 characters of "shared.png": a name differing only in case finds the
    // same entry.
    upper.replace(upper.size() - 10, 10, "SHARED.PNG");
    SharedImageHandle second = mApp.AcquireSharedImage(upper, "", &created);
    EXPECT_FALSE(created);
    EXPECT_EQ(second.GetImage(), image);

    // Another variant is another entry, loaded on its own: the file is gone now.
    SharedImageHandle third = mApp.AcquireSharedImage(path, "small", &created);
    // A variant makes its own entry, which is created even though its load fails and holds no
    // image.
    EXPECT_TRUE(created);
    EXPECT_EQ(third.GetImage(), nullptr);
}

// While a shared picture loads, another thread looks at the display lock and the map; once, it
// acquires the same picture itself, as a second loader racing the first would.
class WatchedLoadApp : public ZestAppBase {
public:
    // Counts each load, then runs a thread and waits for it before loading, so whatever the thread
    // sees is the state during a load.
    DDImage* LoadDDImage(const std::string& path, bool analyse) override
    {
        ++mLoads;
        std::thread([&] {
            LockSection& lock = GetDisplayLock();
            // The lock is taken with TryEnter from another thread; if the loading thread held it,
            // this fails and mLockFree stays false.
            if (!lock.TryEnter())
                return;
            mLockFree = true;
            mEntrySeen = mSharedImageMap.count(MakeSharedImageKey(path, "")) != 0;
            lock.Leave();
            // Cleared before acquiring, so the rival's own call to this load does not race again.
            if (mRaceOnce) {
                mRaceOnce = false;
                mRival = AcquireSharedImage(path, "", &mRivalCreated);
            }
        }).join();
        // The real load runs only after the thread has finished, so the rival's picture is entered
        // first.
        return ZestAppBase::LoadDDImage(path, analyse);
    }

    int mLoads = 0;
    bool mLockFree = false;
    // Starts true, so the test passes only if the thread ran and found no entry.
    bool mEntrySeen = true;
    bool mRaceOnce = false;
    SharedImageHandle mRival;
    bool mRivalCreated = false;
};

class SharedImageLoadTest : public test_support::TempFolderTest {
protected:
    // The rival's reference is given back before the base teardown runs.
    void TearDown() override
    {
        mApp.mRival.Release();
        test_support::TempFolderTest::TearDown();
    }

    WatchedLoadApp mApp;
};

TEST_F(SharedImageLoadTest, PictureLoadsWithoutTheDisplayLockAndItsEntryAppearsWithIt)
{
    ImageLib::Image picture;
    ASSERT_TRUE(picture.Create(2, 1));
    picture.GetBits()[0] = 0xFF102030;
    picture.GetBits()[1] = 0x80405060;
    const std::string path = work_path("watched.png");
    ASSERT_TRUE(ImageLib::WritePNGImage(path, &picture));

    bool created = false;
    SharedImageHandle handle = mApp.AcquireSharedImage(path, "", &created);
    EXPECT_TRUE(created);
    // One load, made without the display lock, and the entry is not in the map while it runs.
    EXPECT_EQ(mApp.mLoads, 1);
    EXPECT_TRUE(mApp.mLockFree);
    EXPECT_FALSE(mApp.mEntrySeen);
    ASSERT_NE(handle.GetImage(), nullptr);
    EXPECT_EQ(handle.GetImage()->GetWidth(), 2);
}

TEST_F(SharedImageLoadTest, ALoaderThatLosesTheRaceTakesTheWinnersPicture)
{
    ImageLib::Image picture;
    ASSERT_TRUE(picture.Create(3, 1));
    const std::string path = work_path("raced.png");
    ASSERT_TRUE(ImageLib::WritePNGImage(path, &picture));

    mApp.mRaceOnce = true;
    // Starts true so that the call must write false.
    bool created = true;
    SharedImageHandle handle = mApp.AcquireSharedImage(path, "", &created);
    // The rival started later but entered its picture first.
    EXPECT_EQ(mApp.mLoads, 2);
    EXPECT_TRUE(mApp.mRivalCreated);
    EXPECT_FALSE(created);
    ASSERT_NE(mApp.mRival.GetImage(), nullptr);
    EXPECT_EQ(handle.GetImage(), mApp.mRival.GetImage());
    EXPECT_EQ(mApp.mSharedImageMap.size(), 1u);
    // Only the winner's picture lives on.
    std::size_t loaded = 0;
    // Counts loaded images of this path still held by the app.
    for (MemoryImage* image : mApp.mMemoryImageSet)
        loaded += image->mFilePath == path ? 1 : 0;
    EXPECT_EQ(loaded, 1u);
}

TEST_F(ZestAppImageTest, CopyImageTakesTheRectangleAndTheCelLayout)
{
    MemoryImage source(&mApp);
    std::vector<std::uint32_t> bits;
    // Every third pixel is opaque with colour i * 0x10203; the rest have alpha 0x80 plus i.
    for (int i = 0; i < 12; ++i)
        bits.push_back(i % 3 == 0 ? 0xFF000000u + static_cast<std::uint32_t>(i) * 0x10203
                                  : 0x80000000u + static_cast<std::uint32_t>(i));
    source.SetBits(bits.data(), 4, 3);
    source.mNumRows = 3;
    source.mNumCols = 2;
    source.mAnimation = new AnimInfo;
    source.mAnimation->mAnimType = 3;
    source.mAnimation->mNumCels = 6;

    struct Case {
        const char* name;
        Rect rect;
        std::vector<int> sourceIndex; // -1: outside the source, 0
    };
    const Case cases[] = {
        {"inside", Rect(1, 1, 2, 2), {5, 6, 9, 10}},
        {"reaching past the right and bottom", Rect(3, 2, 2, 2), {11, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<DDImage> copy(mApp.CopyImageToDDImage(&source, c.rect));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->mDisplay, mApp.mDDInterface);
        // The copy keeps the requested size even where the rectangle reaches past the source.
        ASSERT_EQ(copy->GetWidth(), 2);
        ASSERT_EQ(copy->GetHeight(), 2);
        std::vector<std::uint32_t> expected;
        for (int i : c.sourceIndex)
            expected.push_back(i < 0 ? 0u : bits[static_cast<std::size_t>(i)]);
        EXPECT_EQ(Pixels(*copy), expected);
        EXPECT_EQ(copy->mNumRows, 3);
        EXPECT_EQ(copy->mNumCols, 2);
        ASSERT_NE(copy->mAnimation, nullptr);
        // The copy gets its own animation record with the same values, not the source's pointer.
        EXPECT_NE(copy->mAnimation, source.mAnimation);
        EXPECT_EQ(copy->mAnimation->mAnimType, 3);
        EXPECT_EQ(copy->mAnimation->mNumCels, 6);
    }

    std::unique_ptr<DDImage> whole(mApp.CopyImage(&source));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(Pixels(*whole), bits);
    // A null source gives nullptr.
    EXPECT_EQ(mApp.CopyImageToDDImage(nullptr), nullptr);
}

class FatalErrorBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Records every request and answers Ok, so no box is shown during the test.
        mPrevious = platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
            mShown.push_back(r);
            return platform::MessageAnswer::Ok;
        });
    }
    // Restores the previous handler so later tests see it again.
    void TearDown() override { platform::set_message_box_handler(mPrevious); }

    platform::MessageBoxHandler mPrevious;
    std::vector<platform::MessageBoxRequest> mShown;
    ZestAppBase mApp;
};

TEST_F(FatalErrorBox, ShowsTheTextUnderTheFatalErrorCaption)
{
    // Narrow text is Windows-1251: 0xCE 0xF8 is "Ош".
    mApp.ShowFatalError(std::string("Font \xCE\xF8 failed"));
    ASSERT_EQ(mShown.size(), 1u);
    // The narrow text is expected in UTF-8, under the default caption, with the error icon and a
    // single Ok button.
    EXPECT_EQ(mShown[0].text, "Font \xD0\x9E\xD1\x88 failed");
    EXPECT_EQ(mShown[0].caption, "FATAL ERROR");
    EXPECT_TRUE(mShown[0].error_icon);
    EXPECT_EQ(mShown[0].buttons, platform::MessageButtons::Ok);

    // A stored FATAL_ERROR string replaces the default caption.
    mApp.SetString("FATAL_ERROR", u"\u041E\u0448\u0438\u0431\u043A\u0430");
    mApp.ShowFatalError(std::u16string(u"wide \u2713"));
    ASSERT_EQ(mShown.size(), 2u);
    // Wide text and the stored caption both reach the box as UTF-8.
    EXPECT_EQ(mShown[1].text, "wide \xE2\x9C\x93");
    EXPECT_EQ(mShown[1].caption, "\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0");
}

} } // namespace
} // namespace Zest
