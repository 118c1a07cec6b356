// The game's resource manager: paths mapped into the language's data folder when a file is there,
// and groups loaded step by step with counters.
#include "SoundWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "base/SkinLanguage.h"
#include "fenwix/ResourceManager.h"
#include "framework/display/MemoryImage.h"
#include "framework/imagelib/ImageLib.h"

namespace fenwix = velko::fenwix;

namespace { namespace SEEKSCAPE_UNITY_ID {

// Gives the sound world's application a fresh fenwix ResourceManager and sets English as skin
// language, so language folders resolve under data/en. The earlier language is put back in
// TearDown.
class GameResourceManagerTest : public sound_world::SoundWorld {
protected:
    void SetUp() override
    {
        SoundWorld::SetUp();
        mSavedLanguage = fenwix::skin_language();
        fenwix::set_skin_language("en");
        // From here the application owns the manager, so the fixture never deletes it.
        mManager = new fenwix::ResourceManager(mApp.get());
        mApp->SetResourceManager(mManager);
    }

    void TearDown() override
    {
        fenwix::set_skin_language(mSavedLanguage.c_str());
        SoundWorld::TearDown();
    }

    // A 1 x 1 PNG below the working folder.
    void WritePng(const std::string& relative, std::uint32_t pixel)
    {
        // The folders are made first, since the PNG writer is given only the relative path.
        std::filesystem::create_directories(std::filesystem::path(work_path(relative)).parent_path());
        Zest::ImageLib::Image picture;
        ASSERT_TRUE(picture.Create(1, 1));
        picture.GetBits()[0] = pixel;
        ASSERT_TRUE(Zest::ImageLib::WritePNGImage(relative, &picture));
    }

    void Parse(const std::string& body)
    {
        // The body is wrapped in the manifest root element and written as resources.xml. A parse
        // failure ends the test and shows the manager's error text.
        write_file(work_path("resources.xml"), "<ResourceManifest>" + body + "</ResourceManifest>");
        ASSERT_TRUE(mManager->ParseResourcesFile("resources.xml")) << mManager->GetErrorText();
    }

    std::string PathOf(const std::string& id)
    {
        // at throws for an id that was never declared, so a wrong id fails the test instead of
        // reading a null entry.
        return mManager->mImageMap.at(id)->mPath;
    }

    std::uint32_t PixelOf(const std::string& id)
    {
        // Answers 0 when the image is not a memory image or has no pixels, so a failed load shows
        // up as a pixel mismatch.
        auto* image = dynamic_cast<Zest::MemoryImage*>(mManager->GetImageById(id).GetImage());
        return image != nullptr && image->GetBits() != nullptr ? image->GetBits()[0] : 0;
    }

    std::string mSavedLanguage;
    fenwix::ResourceManager* mManager = nullptr;  // owned by the application
};

TEST_F(GameResourceManagerTest, StepLoadingCountsTheResourcesItLoads)
{
    WritePng("data/images/a.png", 0xFF000001);
    WritePng("data/images/b.png", 0xFF000002);
    WritePng("data/images/c.png", 0xFF000003);
    // The ids come from the file names without extension, giving a, b and c. The !program entry is
    // a further image in the same group.
    Parse("<Resources id=\"g\"><SetDefaults path=\"data/images\"/>"
          "<Image path=\"a.png\"/><Image path=\"!program\"/><Image path=\"b.png\"/><Image path=\"c.png\"/></Resources>");
    // b is loaded ahead of the group. After the count from start_loading, only two load_next calls
    // load something: the third returns false with the group complete and loaded_count at 2.
    ASSERT_NE(mManager->GetImageAutoLoad("b").GetImage(), nullptr);

    // start_loading only counts and resets the counters. load_next loads one resource per call and
    // returns false once the group is finished.
    EXPECT_EQ(mManager->start_loading("g"), 3);
    EXPECT_EQ(mManager->loaded_count(), 0);
    EXPECT_TRUE(mManager->load_next());
    EXPECT_EQ(mManager->loaded_count(), 1);
    EXPECT_FALSE(mManager->IsGroupLoaded("g"));
    EXPECT_TRUE(mManager->load_next());
    EXPECT_FALSE(mManager->load_next());
    EXPECT_EQ(mManager->loaded_count(), 2);
    EXPECT_TRUE(mManager->IsGroupLoaded("g"));
    // c is the last image of the group and carries its own pixel, which shows that the steps
    // loaded the right file.
    EXPECT_EQ(PixelOf("c"), 0xFF000003u);
}

TEST_F(GameResourceManagerTest, PathsMoveIntoTheLanguageFolderWhereAFileIsThere)
{
    WritePng("data/images/sky.png", 0xFF0000AA);
    WritePng("data/en/images/sky.png", 0xFF0000BB);
    WritePng("data/images/sea.png", 0xFF0000CC);
    // No extension: a file of that name with any extension counts; the loader finds the extension.
    WritePng("data/en/images/logo.png", 0xFF0000DD);
    // Sky.png has a copy under data/en and moves there, lower-cased up to the file. sea.png has no
    // copy there. logo has no extension and matches logo.png in the language folder.
    Parse("<Resources id=\"g\"><SetDefaults path=\"Data\\Images\\\"/>"
          "<Image path=\"Sky.png\"/><Image path=\"sea.png\"/><Image path=\"logo\"/></Resources>");
    ASSERT_TRUE(mManager->LoadResources("g")) << mManager->GetErrorText();
    // Lower case, the separators as written; the file layer opens both.
    EXPECT_EQ(PathOf("Sky"), "data/en\\images/sky.png");
    EXPECT_EQ(PixelOf("Sky"), 0xFF0000BBu);
    // With no language copy, the path is left exactly as written, capitals and backslashes
    // included.
    EXPECT_EQ(PathOf("sea"), "Data\\Images/sea.png");
    EXPECT_EQ(PixelOf("sea"), 0xFF0000CCu);
    EXPECT_EQ(PathOf("logo"), "data/en\\images/logo");
    EXPECT_EQ(PixelOf("logo"), 0xFF0000DDu);

    // The free function maps a path into data/en only when a language file is there. sky.jpg stays
    // because only sky.png exists there, and paths outside data are never touched.
    EXPECT_EQ(fenwix::data_folder_resource_path("data/images/logo"), "data/en/images/logo");
    EXPECT_EQ(fenwix::data_folder_resource_path("data/images/sky.jpg"), "data/images/sky.jpg");
    EXPECT_EQ(fenwix::data_folder_resource_path("elsewhere/sky.png"), "elsewhere/sky.png");
}

TEST_F(GameResourceManagerTest, AnUndeclaredGroupIsCompleteAtOnce)
{
    // Before any start there is no group to complete.
    EXPECT_FALSE(mManager->load_next());
    // An undeclared group has nothing to load, so the count is 0, the first step already reports
    // the end, and the group is recorded as loaded, once.
    EXPECT_EQ(mManager->start_loading("Nowhere"), 0);
    EXPECT_FALSE(mManager->load_next());
    EXPECT_TRUE(mManager->IsGroupLoaded("Nowhere"));
    EXPECT_EQ(mManager->mLoadedGroups.size(), 1u);
}

TEST_F(GameResourceManagerTest, AFailingStepRaisesAndTheErrorTextNamesTheResource)
{
    // Only click exists, so the second entry fails and the third is never reached.
    Put("sounds/click.wav", sound_test::WavFile16(1, 22050, {100, -100, 50}));
    Parse("<Resources id=\"g\"><Sound path=\"sounds/click\"/><Sound path=\"sounds/none\"/><Sound path=\"sounds/click2\"/>"
          "</Resources>");
    EXPECT_EQ(mManager->start_loading("g"), 3);
    EXPECT_TRUE(mManager->load_next());
    try {
        // The failing step throws a generic runtime_error; the name of the resource goes into the
        // error text instead.
        mManager->load_next();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Can't load resources");
    }
    EXPECT_EQ(mManager->GetErrorText(), "Failed to load sound: sounds/none");
    EXPECT_FALSE(mManager->IsGroupLoaded("g"));
    // The one sound loaded before the failure still counts, and the group stays incomplete.
    EXPECT_EQ(mManager->loaded_count(), 1);

    // A new start clears the error.
    mManager->start_loading("other");
    EXPECT_FALSE(mManager->HadError());
}

} } // namespace
