// The resource manager: manifests read into records (paths, ids, attributes, every failure with its
// line and file), groups loaded at once or step by step, lookups, freeing, the animation record, and
// what loading does to images, fonts and sounds.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SoundFixtures.h"
#include "base/FreshLogTest.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/DDImage.h"
#include "framework/display/MemoryImage.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/resources/ResourceManager.h"
#include "framework/sound/DSoundInstance.h"
#include "framework/sound/DSoundManager.h"
#include "framework/text/ImageFont.h"
#include "framework/text/SysFont.h"

namespace Zest {
namespace { namespace SEEKSCAPE_UNITY_ID {

using Res = ResourceManager;

// Font description errors would open a box.
class ResourceTestApp : public ZestAppBase {
public:
    using ZestAppBase::ShowFatalError;
    // Replaces the app's fatal-error display with a list of messages. The using-declaration keeps
    // the base's other ShowFatalError overloads visible. EveryFontKindLoads checks that the list
    // is still empty after fonts load and are freed.
    void ShowFatalError(const std::string& text) override { mErrors.push_back(text); }
    std::vector<std::string> mErrors;
};

// Counts the loads through the hook.
class CountingManager : public ResourceManager {
public:
    using ResourceManager::ResourceManager;
    // Runs once for each record the manager actually loads and appends its id in load order. The
    // group tests compare this list to show that program records and a second load of a loaded
    // group add nothing.
    void ResourceLoadedHook(BaseRes* res) override { mLoaded.push_back(res->mId); }
    std::vector<std::string> mLoaded;
};

// Remembers what the loads ask of the sound manager.
class RecordingSounds : public DSoundManager {
public:
    using DSoundManager::DSoundManager;
    // Records each (sound id, volume) pair, then forwards to the base so the volume still takes
    // effect. SoundsLoadWithTheirBaseVolumeAndPan expects only the sound whose manifest gives a
    // volume to appear here.
    bool SetBaseVolume(int id, double volume) override
    {
        mVolumes.emplace_back(id, volume);
        return DSoundManager::SetBaseVolume(id, volume);
    }
    std::vector<std::pair<int, double>> mVolumes;
};

// Each test starts with a fresh log and a new CountingManager installed in the application. Tests
// that need audio call MakeSounds, and TearDown undoes both.
class ResourceManagerTest : public test_support::FreshLogTest {
protected:
    void SetUp() override
    {
        FreshLogTest::SetUp();
        // Manifests name files by relative paths such as a.png, so the working folder is moved to
        // the folder the helpers write into. WritePng also writes relative to it.
        std::filesystem::current_path(work_path(""));
        mManager = new CountingManager(&mApp);
        // Tests reach the manager both through mManager, for the counting hook and the maps, and
        // through the app, whose shared images the loaded pictures turn out to be.
        mApp.SetResourceManager(mManager);
    }

    void TearDown() override
    {
        // The manager is detached first. The sound manager installed by MakeSounds is then deleted
        // and its pointer cleared, so the app keeps no pointer to it. The offline audio device is
        // released only after the sound manager built on it is gone.
        mApp.SetResourceManager(nullptr);
        delete mApp.mSoundManager;
        mApp.mSoundManager = nullptr;
        // Only MakeSounds sets mAudio, and it also sets the app data folder, so a non-null device
        // means the folder has to be reset.
        if (mAudio != nullptr)
            Zest::SetAppDataFolder("");
        mAudio.reset();
        FreshLogTest::TearDown();
    }

    // The manifest body inside the root element, as work/<name>.
    std::string Manifest(const std::string& body, const std::string& name = "resources.xml")
    {
        write_file(work_path(name), "<?xml version=\"1.0\"?>\n<ResourceManifest>\n" + body + "</ResourceManifest>\n");
        return work_path(name);
    }

    // Parses into the fixture's manager, so its records, error text and counting hook carry over
    // to later calls in the same test.
    bool Parse(const std::string& body) { return mManager->ParseResourcesFile(Manifest(body)); }

    // A PNG below the working folder; its folders are made.
    static void WritePng(const std::string& relative, int width, int height, const std::vector<std::uint32_t>& pixels)
    {
        // A bare file name has an empty parent path, which create_directories would reject, so the
        // current folder is named instead.
        std::filesystem::create_directories(std::filesystem::path(relative).parent_path().empty()
                                                ? std::filesystem::path(".")
                                                : std::filesystem::path(relative).parent_path());
        ImageLib::Image picture;
        // An ASSERT inside a void helper only returns from the helper. The calling test goes on
        // and fails later on the missing file.
        ASSERT_TRUE(picture.Create(width, height));
        // The caller supplies width × height pixels. Every call in this file passes exactly that
        // many.
        std::copy(pixels.begin(), pixels.end(), picture.GetBits());
        ASSERT_TRUE(ImageLib::WritePNGImage(relative, &picture));
    }

    static void WriteSolidPng(const std::string& relative, int width, int height, std::uint32_t pixel)
    {
        // The count is computed in size_t, so width × height is not multiplied in int.
        WritePng(relative, width, height, std::vector<std::uint32_t>(std::size_t(width) * height, pixel));
    }

    // Looks up the parsed record, not the loaded image. nullptr means the id was never declared,
    // which lets tests ASSERT_NE before dereferencing. The maps hold base records, hence the
    // static_cast.
    Res::ImageRes* ImageRecord(const std::string& id)
    {
        const auto found = mManager->mImageMap.find(id);
        return found != mManager->mImageMap.end() ? static_cast<Res::ImageRes*>(found->second) : nullptr;
    }
    Res::FontRes* FontRecord(const std::string& id)
    {
        const auto found = mManager->mFontMap.find(id);
        return found != mManager->mFontMap.end() ? static_cast<Res::FontRes*>(found->second) : nullptr;
    }
    Res::SoundRes* Sound(const std::string& id)
    {
        const auto found = mManager->mSoundMap.find(id);
        return found != mManager->mSoundMap.end() ? static_cast<Res::SoundRes*>(found->second) : nullptr;
    }

    // Lists the group's record ids in the order the group holds them. The merge and error tests
    // compare that order with file order.
    std::vector<std::string> GroupIds(const std::string& group)
    {
        std::vector<std::string> ids;
        for (const Res::BaseRes* res : mManager->mResGroupMap[group])
            ids.push_back(res->mId);
        return ids;
    }

    MemoryImage* LoadedImage(const std::string& id)
    {
        // Gives nullptr when the record has no loaded image or its image is not a MemoryImage.
        // Checks on an image that has not loaded then fail as assertions instead of crashing.
        return dynamic_cast<MemoryImage*>(mManager->GetImageById(id).GetImage());
    }

    static std::vector<std::uint32_t> Pixels(MemoryImage* image)
    {
        // Copies PixelCount() values from the image's bits. An image without bits gives an empty
        // vector, which compares unequal to any expected pixel list.
        const std::uint32_t* bits = image->GetBits();
        return bits != nullptr ? std::vector<std::uint32_t>(bits, bits + image->PixelCount())
                               : std::vector<std::uint32_t>();
    }

    // An offline audio device with a sound manager on it.
    RecordingSounds* MakeSounds()
    {
        // The app data folder is set before the offline device and the sound manager exist, and
        // TearDown puts it back.
        Zest::SetAppDataFolder(at("appdata/"));
        mAudio = std::make_unique<test_support::OfflineAudio>();
        // The sound manager gets the address of the fixture's mWindow. It is installed as the
        // app's sound manager, which the sound loads go through, and TearDown deletes it.
        auto* sounds = new RecordingSounds(&mWindow, false);
        mApp.mSoundManager = sounds;
        return sounds;
    }

    std::string Where(int line, const std::string& name = "resources.xml")
    {
        return " on Line " + std::to_string(line) + " in File '" + work_path(name) + "'";
    }

    ResourceTestApp mApp;
    CountingManager* mManager = nullptr;  // owned by the application
    // Only its address is used, when it is handed to the sound manager in MakeSounds.
    int mWindow = 0;
    // Only MakeSounds sets it. TearDown uses it to tell that the app data folder was changed.
    std::unique_ptr<test_support::OfflineAudio> mAudio;
};

// ---- Reading a manifest -----------------------------------------------------------------------

TEST_F(ResourceManagerTest, SetDefaultsComposesPathsAndIds)
{
    // The default path has its backslash turned into a slash and is joined to the element path.
    // The id is the prefix plus the file name without its folder or extension, so sky.png becomes
    // IMAGE_sky and sounds/click becomes IMAGE_click. An explicit id still takes the prefix, so
    // SEA becomes IMAGE_SEA. A path starting with ! is not joined, but its id still gets the
    // prefix. The second group's first SetDefaults changes only the prefix, so images/ stays.
    ASSERT_TRUE(Parse("<Resources id=\"Init\">\n"
                      "  <SetDefaults path=\"images\\\" idprefix=\"IMAGE_\"/>\n"
                      "  <Image path=\"sky.png\" alphaimage=\"sky_a.png\"/>\n"
                      "  <Image id=\"SEA\" path=\"deep/sea.jpg\"/>\n"
                      "  <Image path=\"!program\"/>\n"
                      "  <Sound path=\"sounds/click\"/>\n"
                      "</Resources>\n"
                      "<Resources id=\"Later\">\n"
                      "  <SetDefaults idprefix=\"menu/\"/>\n"
                      "  <Image path=\"a.b/noext\"/>\n"
                      "  <SetDefaults path=\"\"/>\n"
                      "  <Image path=\"root.png\"/>\n"
                      "</Resources>\n"));
    struct Expected {
        std::string id, path;
    };
    // In a.b/noext the dot is in the folder name, so nothing is cut off as an extension and the id
    // is menunoext. The empty default path still leaves a leading slash, as in /root.png.
    for (const Expected& e : {Expected{"IMAGE_sky", "images/sky.png"}, Expected{"IMAGE_SEA", "images/deep/sea.jpg"},
                              Expected{"IMAGE_!program", "!program"}, Expected{"menunoext", "images/a.b/noext"},
                              Expected{"menuroot", "/root.png"}}) {
        SCOPED_TRACE(e.id);
        ASSERT_NE(ImageRecord(e.id), nullptr);
        EXPECT_EQ(ImageRecord(e.id)->mPath, e.path);
    }
    // The alpha picture's path is joined with the same default path as the main image.
    EXPECT_EQ(ImageRecord("IMAGE_sky")->mAlphaImage, "images/sky_a.png");
    EXPECT_EQ(ImageRecord("IMAGE_sky")->mResGroup, "Init");
    // The ! path marks the record as one the program supplies. The load tests show it is never
    // loaded.
    EXPECT_TRUE(ImageRecord("IMAGE_!program")->mFromProgram);
    ASSERT_NE(Sound("IMAGE_click"), nullptr);
    EXPECT_EQ(Sound("IMAGE_click")->mPath, "images/sounds/click");
    // The defaults carry over into a second manifest read by the same manager.
    ASSERT_TRUE(mManager->ParseResourcesFile(Manifest("<Resources id=\"More\"><Image path=\"x.png\"/></Resources>\n", "more.xml")));
    // more.xml declares no SetDefaults, yet the menu prefix and the empty default path set in
    // resources.xml still apply.
    EXPECT_EQ(ImageRecord("menux")->mPath, "/x.png");

    // Group order is file order, and it includes the program record and the sound.
    EXPECT_EQ(GroupIds("Init"), (std::vector<std::string>{"IMAGE_sky", "IMAGE_SEA", "IMAGE_!program", "IMAGE_click"}));
    // Records from the program count only in the total.
    EXPECT_EQ(mManager->GetNumResources("Init"), 3);
    // 7 is Init's 4 plus Later's 2 plus More's 1. The total therefore counts the program record,
    // while the group count of 3 leaves it out.
    EXPECT_EQ(mManager->GetNumResources(""), 7);
    // A group that was never declared counts 0 rather than failing.
    EXPECT_EQ(mManager->GetNumResources("Nowhere"), 0);
}

TEST_F(ResourceManagerTest, ElementsReadTheirAttributes)
{
    // Flags such as nopal, nobits and ddsurface are set by their presence alone, with an empty
    // value. Numbers are read leniently: rows " 2" skips the space and cols "3x" stops at the x,
    // which gives 2 and 3.
    ASSERT_TRUE(Parse("<Resources id=\"g\">\n"
                      "  <Image path=\"a.png\" variant=\"dark\" alphagrid=\"g.png\" alphacolor=\"0xff8000\" nopal=\"\"\n"
                      "         nobits=\"\" ddsurface=\"\" a4r4g4b4=\"\" a8r8g8b8=\"\" minsubdivide=\"\" rows=\" 2\" cols=\"3x\"/>\n"
                      "  <Image path=\"b.png\" alphacolor=\"zz\" rows=\"0\" cols=\"-4\"/>\n"
                      "  <Image path=\"c.png\" nobits2d=\"\" nobits3d=\"\"/>\n"
                      "  <Sound path=\"s1\" volume=\" 0.25e0\" pan=\"-3000\"/>\n"
                      "  <Sound path=\"s2\" volume=\"loud\"/>\n"
                      "  <Font path=\"!sys:DejaVu Sans\" size=\"12\" bold=\"\" underline=\"no\"/>\n"
                      "  <Font id=\"strip\" path=\"fonts/w.txt\" image=\"fonts/strip.png\" tags=\"bold, shadow\"/>\n"
                      "</Resources>\n"));
    const Res::ImageRes* a = ImageRecord("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->mVariant, "dark");
    EXPECT_EQ(a->mAlphaGridImage, "g.png");
    // alphacolor is read as hex. AlphaColorColoursAnAlphaOnlyPictureForThisLoadOnly writes it
    // without the 0x.
    EXPECT_EQ(a->mAlphaColor, 0xFF8000u);
    // nopal turns palettizing off. Image b has no nopal and keeps the default of true.
    EXPECT_FALSE(a->mPalletize);
    EXPECT_TRUE(a->mPurgeBits && a->mDDSurface && a->mA4R4G4B4 && a->mA8R8G8B8 && a->mMinimizeSubdivisions);
    EXPECT_EQ(a->mRows, 2);
    EXPECT_EQ(a->mCols, 3);
    // Every attribute is also kept as written, as UTF-16 text, including ones the record reads
    // into fields.
    EXPECT_EQ(a->mXMLAttributes.at(u"variant"), u"dark");

    // A grid below 1 is taken as 1, with a warning naming the resource.
    const Res::ImageRes* b = ImageRecord("b");
    // Hex that fails to read, such as zz, leaves the colour at 0x00FFFFFF. That is the same value
    // the global alpha-only colour is reset to in
    // AlphaColorColoursAnAlphaOnlyPictureForThisLoadOnly.
    EXPECT_EQ(b->mAlphaColor, 0x00FFFFFFu);
    EXPECT_EQ(b->mRows, 1);
    EXPECT_EQ(b->mCols, 1);
    EXPECT_TRUE(b->mPalletize);
    EXPECT_FALSE(b->mPurgeBits);
    // The warning quotes the attribute text as written and names the resource id.
    EXPECT_NE(log_text().find("resource 'b': rows \"0\" taken as 1"), std::string::npos) << log_text();
    EXPECT_NE(log_text().find("resource 'b': cols \"-4\" taken as 1"), std::string::npos);

    // The display runs no 3D here.
    EXPECT_TRUE(ImageRecord("c")->mPurgeBits);

    // The leading space and the exponent form both read, giving exactly 0.25.
    EXPECT_EQ(Sound("s1")->mVolume, 0.25);
    EXPECT_EQ(Sound("s1")->mPanning, -3000);
    // A record holds no sound id until it loads, and freeing it puts the id back to -1.
    EXPECT_EQ(Sound("s1")->mSoundId, -1);
    // Text that is not a number leaves the volume at -1.0.
    EXPECT_EQ(Sound("s2")->mVolume, -1.0);

    // Without an id attribute the id is the whole path, prefix included. mPath keeps only the text
    // after !sys:.
    const Res::FontRes* sys = FontRecord("!sys:DejaVu Sans");
    ASSERT_NE(sys, nullptr);
    EXPECT_TRUE(sys->mSysFont);
    EXPECT_EQ(sys->mPath, "DejaVu Sans");
    EXPECT_EQ(sys->mSize, 12);
    // underline="no" still sets the flag, because presence counts and not the value. italic is
    // absent and stays false.
    EXPECT_TRUE(sys->mBold && sys->mUnderline);
    EXPECT_FALSE(sys->mItalic);
    const Res::FontRes* strip = FontRecord("strip");
    ASSERT_NE(strip, nullptr);
    // The picture is named as written; the widths file takes the default path.
    EXPECT_EQ(strip->mImagePath, "fonts/strip.png");
    // Tags are kept as raw text in the record. Splitting and upper-casing happen when the font
    // loads, as LongTagListsSplitWhole shows.
    EXPECT_EQ(strip->mTags, "bold, shadow");
}

TEST_F(ResourceManagerTest, ResourcesOfOneGroupIdMergeInFileOrder)
{
    // An element written as an empty open/close pair is accepted like a self-closing one. The
    // third group's records append to g after the first group's records, and h stays separate. The
    // font path three.txt gives the id three.
    ASSERT_TRUE(Parse("<Resources id=\"g\"><Image path=\"one.png\"></Image><Sound path=\"two\"/></Resources>\n"
                      "<Resources id=\"h\"><Image path=\"other.png\"/></Resources>\n"
                      "<Resources id=\"g\"><Font path=\"three.txt\"/><Image path=\"four.png\"/></Resources>\n"));
    EXPECT_EQ(GroupIds("g"), (std::vector<std::string>{"one", "two", "three", "four"}));
    EXPECT_EQ(GroupIds("h"), (std::vector<std::string>{"other"}));
}

TEST_F(ResourceManagerTest, AnimationAttributesCompleteTheRecord)
{
    // Animation type names match regardless of case: once, PingPong, Loop, loop and NONE are all
    // accepted.
    ASSERT_TRUE(Parse("<Resources id=\"g\">\n"
                      "  <Image path=\"walk.png\" rows=\"2\" cols=\"4\" anim=\"once\"/>\n"
                      "  <Image path=\"swing.png\" cols=\"4\" anim=\"PingPong\"/>\n"
                      "  <Image path=\"timed.png\" cols=\"3\" anim=\"Loop\" framedelay=\"5\" perframedelay=\"100,,50\"/>\n"
                      "  <Image path=\"ends.png\" cols=\"3\" anim=\"loop\" framedelay=\"2\" begindelay=\"10\" enddelay=\"20\"/>\n"
                      "  <Image path=\"mapped.png\" cols=\"3\" anim=\"once\" framemap=\"0,2,1,2\"/>\n"
                      "  <Image path=\"still.png\" anim=\"NONE\" framedelay=\"9\"/>\n"
                      "</Resources>\n"));
    const AnimInfo& walk = ImageRecord("walk")->mAnimInfo;
    // once reads as type 1, pingpong as 2, loop as 3 and none as 0. With rows 2 and cols 4 the
    // record counts 4 cels. Without framedelay each frame takes 1, so the total is 4 × 1.
    EXPECT_EQ(walk.mAnimType, 1);
    EXPECT_EQ(walk.mNumCels, 4);
    EXPECT_EQ(walk.mFrameDelay, 1);
    EXPECT_EQ(walk.mTotalAnimTime, 4);

    const AnimInfo& swing = ImageRecord("swing")->mAnimInfo;
    EXPECT_EQ(swing.mAnimType, 2);
    // Ping-pong walks up and back without repeating the ends, so 4 cels give 0,1,2,3,2,1. That
    // map's length becomes the cel count.
    EXPECT_EQ(swing.mFrameMap, (std::vector<std::int32_t>{0, 1, 2, 3, 2, 1}));
    EXPECT_EQ(swing.mNumCels, 6);

    const AnimInfo& timed = ImageRecord("timed")->mAnimInfo;
    EXPECT_EQ(timed.mAnimType, 3);
    // The empty entry in 100,,50 reads as 0, and being below 1 it takes the frame delay 5. The
    // total is 100 + 5 + 50 = 155.
    EXPECT_EQ(timed.mPerFrameDelay, (std::vector<std::int32_t>{100, 5, 50}));
    EXPECT_EQ(timed.mTotalAnimTime, 155);

    // begindelay and enddelay set the first and last delays even without a perframedelay list. The
    // middle frame takes framedelay 2.
    EXPECT_EQ(ImageRecord("ends")->mAnimInfo.mPerFrameDelay, (std::vector<std::int32_t>{10, 2, 20}));
    // A frame map sets the cel count to its length, 4, even though cols is 3.
    EXPECT_EQ(ImageRecord("mapped")->mAnimInfo.mNumCels, 4);

    // "none" reads no timing.
    EXPECT_EQ(ImageRecord("still")->mAnimInfo.mAnimType, 0);
    // The frame delay stays at its default of 1 even though framedelay="9" is given.
    EXPECT_EQ(ImageRecord("still")->mAnimInfo.mFrameDelay, 1);
}

TEST_F(ResourceManagerTest, IntListsReadAnEntryAfterEveryComma)
{
    struct Case {
        std::string text;
        std::vector<std::int32_t> values;
    };
    // Each comma starts a new entry, so empty and trailing entries read as 0 and an empty string
    // gives a single 0. Unreadable text such as x reads as 0, and a value past int range saturates
    // to INT_MAX.
    for (const Case& c : {Case{"100,,50", {100, 0, 50}}, Case{"", {0}}, Case{" 7, -3,x", {7, -3, 0}},
                          Case{"5", {5}}, Case{"1,2,", {1, 2, 0}}, Case{"99999999999", {INT_MAX}}}) {
        SCOPED_TRACE(c.text);
        // The list starts non-empty to show that ParseIntList replaces the contents instead of
        // appending.
        std::vector<std::int32_t> values{42};
        ParseIntList(c.text, &values);
        EXPECT_EQ(values, c.values);
    }
}

TEST_F(ResourceManagerTest, AnimationRecordCompletion)
{
    struct Case {
        const char* name;
        int type, frameDelay;
        std::vector<std::int32_t> perFrame, frameMap;
        int cels, begin, end;
        // expected
        int numCels, delay;
        std::vector<std::int32_t> delays, map;
        int total;
    };
    // Without per-frame delays the total is cels × delay, as in 6 × 3 = 18 for PingPongOfFour.
    // With delays the total is their sum: {7, -1} is padded to 3 cels with the -1 replaced by 4,
    // giving 15, and {5,6,7,8} is cut to 2 cels, giving 11. A frame map overrides the cel count:
    // {3,1} gives 2 cels and 2 × 2 = 4. An end delay of 0 leaves the last frame alone, and sums
    // past INT_MAX saturate.
    const Case cases[] = {
        {"OnceOfFourCels", 1, 1, {}, {}, 4, 0, 0, 4, 1, {}, {}, 4},
        {"PingPongOfFour", 2, 3, {}, {}, 4, 0, 0, 6, 3, {}, {0, 1, 2, 3, 2, 1}, 18},
        {"PingPongOfOneCelHasNoMap", 2, 1, {}, {}, 1, 0, 0, 1, 1, {}, {}, 1},
        {"CelCountAndDelayAtLeastOne", 3, 0, {}, {}, 0, 0, 0, 1, 1, {}, {}, 1},
        {"FrameMapSetsTheCelCount", 3, 2, {}, {3, 1}, 5, 0, 0, 2, 2, {}, {3, 1}, 4},
        {"DelaysPaddedAndBelowOneTakeTheFrameDelay", 1, 4, {7, -1}, {}, 3, 0, 0, 3, 4, {7, 4, 4}, {}, 15},
        {"DelaysCut", 1, 1, {5, 6, 7, 8}, {}, 2, 0, 0, 2, 1, {5, 6}, {}, 11},
        {"FirstAndLastDelays", 3, 2, {}, {}, 3, 10, 20, 3, 2, {10, 2, 20}, {}, 32},
        {"FirstDelayOnly", 3, 2, {}, {}, 3, 10, 0, 3, 2, {10, 2, 2}, {}, 14},
        {"HugeTotalSaturates", 3, 2000000000, {}, {}, 2, 0, 0, 2, 2000000000, {}, {}, INT_MAX},
        {"HugeDelaysSaturate", 3, 1, {2000000000, 2000000000}, {}, 2, 0, 0, 2, 1, {2000000000, 2000000000}, {}, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnimInfo info;
        info.mAnimType = c.type;
        info.mFrameDelay = c.frameDelay;
        info.mPerFrameDelay = c.perFrame;
        info.mFrameMap = c.frameMap;
        // Compute takes the cel count and the begin and end delays as arguments. It reads the
        // type, delay, per-frame list and map from the record and rewrites them in place.
        info.Compute(c.cels, c.begin, c.end);
        EXPECT_EQ(info.mNumCels, c.numCels);
        EXPECT_EQ(info.mFrameDelay, c.delay);
        EXPECT_EQ(info.mPerFrameDelay, c.delays);
        EXPECT_EQ(info.mFrameMap, c.map);
        EXPECT_EQ(info.mTotalAnimTime, c.total);
    }
}

TEST_F(ResourceManagerTest, ManifestFailuresRecordTheFirstErrorWithLineAndFile)
{
    struct Case {
        const char* name;
        std::string body;
        std::string error;  // without the place
        int line;
    };
    const Case cases[] = {
        {"WrongSection", "<Resources id=\"g\"/>\n<Group id=\"a\"/>\n", "Invalid Section 'Group'", 4},
        // A text runs up to the next tag, past its line's end.
        {"TextAtGroupLevel", "hello\n<Resources id=\"g\"/>\n", "Element Not Expected 'hello'", 4},
        {"MissingGroupId", "<Resources>\n</Resources>\n", "No id specified.", 3},
        {"EmptyGroupId", "<Resources id=\"\"/>\n", "No id specified.", 3},
        {"WrongElementInGroup", "<Resources id=\"g\">\n<Music path=\"m.ogg\"/>\n</Resources>\n", "Invalid Section 'Music'", 4},
        {"TextInGroup", "<Resources id=\"g\">\nwords\n<Image path=\"a.png\"/></Resources>\n", "Element Not Expected 'words'", 5},
        {"ElementNotClosedAtOnce", "<Resources id=\"g\">\n<Image path=\"a.png\">inside</Image>\n</Resources>\n",
         "Unexpected element found.", 4},
        {"ChildElement", "<Resources id=\"g\">\n<SetDefaults path=\"x\"><Image path=\"a.png\"/></SetDefaults>\n</Resources>\n",
         "Unexpected element found.", 4},
        {"NoPath", "<Resources id=\"g\">\n<Sound id=\"s\"/>\n</Resources>\n", "No path specified.", 4},
        {"EmptyPath", "<Resources id=\"g\">\n<Font path=\"\"/>\n</Resources>\n", "No path specified.", 4},
        {"DuplicateId", "<Resources id=\"g\">\n<Image path=\"a.png\"/>\n<Image id=\"a\" path=\"b.png\"/>\n</Resources>\n",
         "Resource already defined.", 5},
        {"InvalidAnim", "<Resources id=\"g\">\n<Image path=\"a.png\" anim=\"bounce\"/>\n</Resources>\n", "Invalid animation type.", 4},
        {"SysFontWithoutSize", "<Resources id=\"g\">\n<Font path=\"!sys:DejaVu Sans\" bold=\"\"/>\n</Resources>\n",
         "SysFont needs point size", 4},
        {"SysFontOfSizeZero", "<Resources id=\"g\">\n<Font path=\"!sys:Serif\" size=\"0\"/>\n</Resources>\n",
         "SysFont needs point size", 4},
        {"ParserError", "<Resources id=\"g\">\n<Image path=\"a.png\"/>\n</Wrong>\n", "End 'Wrong' Doesn't Match Start 'Resources'", 5},
        // A grid finer than any picture: each cel would be an animation frame.
        {"RowsPastAnyPicture", "<Resources id=\"g\">\n<Image path=\"a.png\" rows=\"32768\" anim=\"pingpong\"/>\n</Resources>\n",
         "Image 'a': rows \"32768\" is more than a picture's 32767 pixels.", 4},
        {"ColsPastAnyPicture", "<Resources id=\"g\">\n<Image path=\"a.png\" rows=\"2\" cols=\"2147483647\"/>\n</Resources>\n",
         "Image 'a': cols \"2147483647\" is more than a picture's 32767 pixels.", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own manager, because a manager keeps its first error across later
        // parses.
        ResourceManager manager(&mApp);
        EXPECT_FALSE(manager.ParseResourcesFile(Manifest(c.body)));
        EXPECT_TRUE(manager.HadError());
        EXPECT_EQ(manager.GetErrorText(), c.error + Where(c.line));
    }
}

TEST_F(ResourceManagerTest, ManifestWithoutTheRightRoot)
{
    struct Case {
        const char* name;
        std::string text;
        std::string error;
        std::size_t images;
    };
    const Case cases[] = {
        // The groups inside another root are read all the same; the first error stays.
        {"OtherRoot",
         "<?xml version=\"1.0\"?>\n<Manifest>\n<Resources id=\"g\"><Image path=\"a.png\"/></Resources>\n"
         "<Resources id=\"h\"><Image path=\"b.png\"/><Bad/></Resources>\n</Manifest>\n",
         "Expecting ResourceManifest tag" + Where(2), 2},
        {"NoElementAtAll", "<?xml version=\"1.0\"?>\n<!-- nothing here -->\n", "Expecting ResourceManifest tag" + Where(3), 0},
        {"Empty", "", "Expecting ResourceManifest tag" + Where(1), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResourceManager manager(&mApp);
        write_file(work_path("resources.xml"), c.text);
        EXPECT_FALSE(manager.ParseResourcesFile(work_path("resources.xml")));
        EXPECT_EQ(manager.GetErrorText(), c.error);
        EXPECT_EQ(manager.mImageMap.size(), c.images);
    }

    ResourceManager manager(&mApp);
    const std::string missing = work_path("missing.xml");
    EXPECT_FALSE(manager.ParseResourcesFile(missing));
    // A missing file is reported with its path both in the message and as the place, with no line.
    EXPECT_EQ(manager.GetErrorText(), "Resource file not found: " + missing + " in File '" + missing + "'");
}

TEST_F(ResourceManagerTest, AnErrorKeepsTheRecordsBeforeItAndOnlyTheFirstMessage)
{
    EXPECT_FALSE(Parse("<Resources id=\"g\">\n"
                       "  <Image path=\"one.png\"/>\n"
                       "  <Image path=\"two.png\" anim=\"sideways\"/>\n"
                       "  <Image path=\"three.png\"/>\n"
                       "</Resources>\n"));
    EXPECT_EQ(mManager->GetErrorText(), "Invalid animation type." + Where(5));
    // The failing element was entered before its animation was read.
    EXPECT_EQ(GroupIds("g"), (std::vector<std::string>{"one", "two"}));

    // A later manifest still reads, but the first error stays and the result is false.
    EXPECT_FALSE(mManager->ParseResourcesFile(Manifest("<Resources id=\"h\"><Image path=\"x.png\"/><Bad/></Resources>\n", "second.xml")));
    EXPECT_EQ(mManager->GetErrorText(), "Invalid animation type." + Where(5));
    // Records that come before the second file's error are still entered.
    EXPECT_NE(ImageRecord("x"), nullptr);

    // A duplicate leaves the first record as it was.
    ResourceManager manager(&mApp);
    // The second element with id a is refused, so the map keeps first.png and the group holds one
    // record.
    EXPECT_FALSE(manager.ParseResourcesFile(
        Manifest("<Resources id=\"g\"><Image id=\"a\" path=\"first.png\"/><Image id=\"a\" path=\"second.png\"/></Resources>\n")));
    EXPECT_EQ(static_cast<Res::ImageRes*>(manager.mImageMap.at("a"))->mPath, "first.png");
    EXPECT_EQ(manager.mResGroupMap["g"].size(), 1u);
}

TEST_F(ResourceManagerTest, LongTagListsSplitWhole)
{
    // 300 tags are joined by a mix of commas, CRLF, spaces and tabs, so the split is checked on
    // text longer than 1024 characters.
    std::string tags;
    for (int i = 0; i < 300; ++i)
        tags += (i % 3 == 0 ? ",\r\n" : i % 3 == 1 ? " \t" : ", ") + ("tag" + std::to_string(i));
    ASSERT_GT(tags.size(), 1024u);
    // A font given image= needs both its picture and its widths file to load.
    WriteSolidPng("fonts/strip.png", 6, 4, 0xFFFFFFFF);
    write_file(work_path("fonts/w.txt"), "2 3\nA 3\nB 3\n");
    ASSERT_TRUE(Parse("<Resources id=\"g\"><Font id=\"f\" path=\"fonts/w.txt\" image=\"fonts/strip.png\" tags=\"" + tags +
                      "\"/></Resources>\n"));
    ASSERT_TRUE(mManager->LoadResources("g")) << mManager->GetErrorText();
    auto* font = dynamic_cast<ImageFont*>(mManager->GetFontById("f"));
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(font->mTags.size(), 300u);
    // Tags are upper-cased when the font loads.
    EXPECT_EQ(font->mTags.front(), u"TAG0");
    EXPECT_EQ(font->mTags.back(), u"TAG299");
}

// ---- Loading groups -------------------------------------------------------------------------

TEST_F(ResourceManagerTest, LoadingAGroupTwiceLoadsNothingTheSecondTime)
{
    WriteSolidPng("img/a.png", 2, 2, 0xFF102030);
    WriteSolidPng("img/b.png", 2, 2, 0xFF405060);
    // SetDefaults path img has no trailing slash and is still joined as img/a.png. The program
    // record sits between two files to show that loading skips it.
    ASSERT_TRUE(Parse("<Resources id=\"g\"><SetDefaults path=\"img\"/><Image path=\"a.png\"/><Image path=\"!program\"/>"
                      "<Image path=\"b.png\"/></Resources>\n"));
    EXPECT_FALSE(mManager->IsGroupLoaded("g"));
    ASSERT_TRUE(mManager->LoadResources("g")) << mManager->GetErrorText();
    EXPECT_TRUE(mManager->IsGroupLoaded("g"));
    // The hook saw only a and b.
    EXPECT_EQ(mManager->mLoaded, (std::vector<std::string>{"a", "b"}));
    Image* first = mManager->GetImageById("a").GetImage();
    ASSERT_NE(first, nullptr);

    // A loaded group is not walked again: the hook count stays 2 and the image pointer is
    // unchanged.
    EXPECT_TRUE(mManager->LoadResources("g"));
    EXPECT_EQ(mManager->mLoaded.size(), 2u);
    EXPECT_EQ(mManager->GetImageById("a").GetImage(), first);
    // The program's record is never loaded.
    EXPECT_EQ(mManager->GetImageById("!program").GetImage(), nullptr);
}

TEST_F(ResourceManagerTest, AfterAFailedLoadNothingMoreLoadsUntilTheNextStart)
{
    WriteSolidPng("b.png", 1, 1, 0xFF000000);
    ASSERT_TRUE(Parse("<Resources id=\"g\"><Image path=\"a.png\"/><Image path=\"b.png\"/></Resources>\n"));
    // a.png was never written, so the first step fails. After that, stepping stays false and b is
    // never tried.
    mManager->StartLoadResources("g");
    EXPECT_FALSE(mManager->LoadNextResource());
    EXPECT_EQ(mManager->GetErrorText(), "Failed to load image: a.png");
    EXPECT_FALSE(mManager->LoadNextResource());
    EXPECT_EQ(mManager->GetImageById("b").GetImage(), nullptr);
    EXPECT_FALSE(mManager->IsGroupLoaded("g"));

    // A lookup failing now raises with the older message.
    try {
        // Once the error text is cleared, an unknown sound id raises its own not-found text, as
        // LookupsThatMustSucceedRaiseWithTheErrorText shows. While the earlier error is held, the
        // exception carries that older text instead.
        mManager->GetSoundThrow("nothing");
        ADD_FAILURE() << "no exception";
    } catch (const ResourceManagerException& e) {
        EXPECT_STREQ(e.what(), "Failed to load image: a.png");
    }

    // A new start clears the error; the failed record is tried again.
    EXPECT_FALSE(mManager->LoadResources("g"));
    // LoadResources restarts the group, tries a.png again and fails with the same text.
    EXPECT_EQ(mManager->GetErrorText(), "Failed to load image: a.png");
    mManager->StartLoadResources("g");
    EXPECT_FALSE(mManager->HadError());
    EXPECT_EQ(mManager->GetErrorText(), "");
}

TEST_F(ResourceManagerTest, StepLoadingWalksTheGroupOnce)
{
    WriteSolidPng("a.png", 1, 1, 0xFF000000);
    WriteSolidPng("b.png", 1, 1, 0xFF000001);
    ASSERT_TRUE(Parse("<Resources id=\"g\"><Image path=\"a.png\"/><Image path=\"b.png\"/></Resources>\n"));
    // Nothing is current before a start.
    EXPECT_FALSE(mManager->LoadNextResource());
    // Start only chooses the group to walk. Each LoadNextResource loads one record and returns
    // true, and the third call, past the end, returns false without setting an error.
    mManager->StartLoadResources("g");
    EXPECT_TRUE(mManager->LoadNextResource());
    EXPECT_TRUE(mManager->LoadNextResource());
    EXPECT_FALSE(mManager->LoadNextResource());
    EXPECT_FALSE(mManager->HadError());
    // Only LoadResources marks the group loaded.
    EXPECT_FALSE(mManager->IsGroupLoaded("g"));
}

TEST_F(ResourceManagerTest, UndeclaredGroupLoadsNothingAndSucceeds)
{
    // A name no manifest declared loads nothing, succeeds, and is marked loaded all the same.
    EXPECT_TRUE(mManager->LoadResources("Nowhere"));
    EXPECT_TRUE(mManager->IsGroupLoaded("Nowhere"));
    EXPECT_EQ(mManager->GetNumResources("Nowhere"), 0);
    EXPECT_TRUE(mManager->mLoaded.empty());
}

TEST_F(ResourceManagerTest, DeleteResourcesFreesAGroupOrAll)
{
    WriteSolidPng("a.png", 1, 1, 0xFF000000);
    WriteSolidPng("b.png", 1, 1, 0xFF000001);
    WriteSolidPng("c.png", 1, 1, 0xFF000002);
    ASSERT_TRUE(Parse("<Resources id=\"g\"><Image path=\"a.png\"/></Resources>\n"
                      "<Resources id=\"h\"><Image path=\"b.png\"/></Resources>\n"
                      "<Resources id=\"k\"><Image path=\"c.png\"/></Resources>\n"));
    for (const char* group : {"g", "h", "k"})
        ASSERT_TRUE(mManager->LoadResources(group));

    // Freeing g drops only its image and its loaded mark.
    mManager->DeleteResources("g");
    EXPECT_EQ(mManager->GetImageById("a").GetImage(), nullptr);
    EXPECT_NE(mManager->GetImageById("b").GetImage(), nullptr);
    EXPECT_FALSE(mManager->IsGroupLoaded("g"));
    EXPECT_TRUE(mManager->IsGroupLoaded("h"));

    // Every group: none stays marked loaded, or its resources would never come back.
    mManager->DeleteResources("");
    for (const char* id : {"a", "b", "c"})
        EXPECT_EQ(mManager->GetImageById(id).GetImage(), nullptr) << id;
    EXPECT_FALSE(mManager->IsGroupLoaded("h"));
    EXPECT_FALSE(mManager->IsGroupLoaded("k"));
    // Freeing keeps the records, so all three declarations remain and can load again.
    EXPECT_EQ(mManager->mImageMap.size(), 3u);

    // The records load again; the freed pictures went with their last handle.
    mApp.PurgeSharedImages();
    // PurgeSharedImages finds no shared picture still held, because freeing released the manager's
    // handles.
    EXPECT_TRUE(mApp.mSharedImageMap.empty());
    // The full delete unmarked h, so loading it reads b.png anew.
    ASSERT_TRUE(mManager->LoadResources("h"));
    EXPECT_NE(mManager->GetImageById("b").GetImage(), nullptr);
}

// ---- Lookups --------------------------------------------------------------------------------

TEST_F(ResourceManagerTest, LookupsThatMustSucceedRaiseWithTheErrorText)
{
    // Nothing is loaded, so a declared but unloaded record raises just as an undeclared id does.
    ASSERT_TRUE(Parse("<Resources id=\"g\"><Image path=\"a.png\"/><Sound path=\"s\"/><Font path=\"f.txt\"/></Resources>\n"));
    struct Case {
        const char* name;
        std::function<void()> lookup;
        std::string message;
    };
    const Case cases[] = {
        {"DeclaredImage", [&] { mManager->GetImageThrow("a"); }, "Image resource not found: a"},
        {"UndeclaredImage", [&] { mManager->GetImageThrow("zz"); }, "Image resource not found: zz"},
        {"Sound", [&] { mManager->GetSoundThrow("s"); }, "Sound resource not found: s"},
        {"Font", [&] { mManager->GetFontThrow("f"); }, "Font resource not found: f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mManager->StartLoadResources("other");  // clears the error
        try {
            // Each lookup must throw. Reaching the next line means it returned normally.
            c.lookup();
            ADD_FAILURE() << "no exception";
        } catch (const ResourceManagerException& e) {
            EXPECT_EQ(e.mMessage, c.message);
            EXPECT_STREQ(e.what(), c.message.c_str());
        }
        // The same message is the exception's mMessage and what(), and the manager keeps it as its
        // error text.
        EXPECT_EQ(mManager->GetErrorText(), c.message);
    }
}

TEST_F(ResourceManagerTest, AutoLoadLoadsOnFirstUseAndByIdNever)
{
    WriteSolidPng("a.png", 2, 1, 0xFF000000);
    // missing.png is declared but never written.
    ASSERT_TRUE(Parse("<Resources id=\"g\"><Image path=\"a.png\"/><Image path=\"missing.png\"/></Resources>\n"));
    // ById looks up without loading, so the declared image a is still nullptr.
    EXPECT_EQ(mManager->GetImageById("a").GetImage(), nullptr);
    EXPECT_EQ(mManager->GetImageById("undeclared").GetImage(), nullptr);
    // AutoLoad loads the record on first use. Later lookups of every kind return that same image.
    Image* image = mManager->GetImageAutoLoad("a").GetImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(mManager->GetImageById("a").GetImage(), image);
    EXPECT_EQ(mManager->GetImageThrow("a").GetImage(), image);
    // An undeclared id gives nullptr, and there is nothing to load.
    EXPECT_EQ(mManager->GetImageAutoLoad("undeclared").GetImage(), nullptr);
    EXPECT_EQ(mManager->GetImageAutoLoad("missing").GetImage(), nullptr);
    // A failed automatic load returns nullptr and leaves its message as the error text.
    EXPECT_EQ(mManager->GetErrorText(), "Failed to load image: missing.png");
    EXPECT_EQ(mManager->GetFontAutoLoad("undeclared"), nullptr);
}

// ---- Images ---------------------------------------------------------------------------------

TEST_F(ResourceManagerTest, AlphaImageAndAlphaGridSetTheAlpha)
{
    // The alpha picture's blue byte becomes the image's alpha. 0x40 and 0xC0 turn 0xFF112233 into
    // 0x40112233 and 0xFF445566 into 0xC0445566.
    WritePng("img/door.png", 2, 1, {0xFF112233, 0xFF445566});
    WritePng("img/door_a.png", 2, 1, {0xFF000040, 0xFF0000C0});
    // A 4 × 2 strip with cols 2 has cels of 2 × 2, the size of cel.png.
    WritePng("img/strip.png", 4, 2, std::vector<std::uint32_t>(8, 0xFF808080));
    // One cel of 2 x 2: its blue bytes.
    WritePng("img/cel.png", 2, 2, {0xFF000010, 0xFF000020, 0xFF000030, 0xFF000040});
    ASSERT_TRUE(Parse("<Resources id=\"g\"><SetDefaults path=\"img\"/>\n"
                      "<Image path=\"door.png\" alphaimage=\"door_a.png\" nopal=\"\"/>\n"
                      "<Image path=\"strip.png\" alphagrid=\"cel.png\" cols=\"2\" nopal=\"\"/>\n"
                      "</Resources>\n"));
    ASSERT_TRUE(mManager->LoadResources("g")) << mManager->GetErrorText();
    MemoryImage* door = LoadedImage("door");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(Pixels(door), (std::vector<std::uint32_t>{0x40112233, 0xC0445566}));
    EXPECT_TRUE(door->mHasAlpha);
    MemoryImage* strip = LoadedImage("strip");
    ASSERT_NE(strip, nullptr);
    // The cel's alphas repeat in both cels: pixel (x, y) takes the alpha at (x mod 2, y). The rows
    // therefore read 10,20,10,20 and 30,40,30,40 as alphas over the grey.
    EXPECT_EQ(Pixels(strip), (std::vector<std::uint32_t>{0x10808080, 0x20808080, 0x10808080, 0x20808080,
                                                         0x30808080, 0x40808080, 0x30808080, 0x40808080}));
    EXPECT_EQ(strip->mNumCols, 2);
}

TEST_F(ResourceManagerTest, AlphaPicturesOfTheWrongSizeFail)
{
    WriteSolidPng("door.png", 2, 1, 0xFF112233);
    WriteSolidPng("wide.png", 3, 1, 0xFF000040);
    struct Case {
        const char* name;
        std::string element;
        std::string error;
    };
    // door.png is 2 × 1 and wide.png is 3 × 1. With cols 2 each grid cel of door is 1 × 1, so both
    // the alpha image and the alpha grid mismatch.
    const Case cases[] = {
        {"AlphaImage", "<Image path=\"door.png\" alphaimage=\"wide.png\"/>",
         "AlphaImage size mismatch between door.png and wide.png"},
        {"AlphaGrid", "<Image path=\"door.png\" alphagrid=\"wide.png\" cols=\"2\"/>",
         "GridAlphaImage size mismatch between door.png and wide.png"},
        {"MissingAlphaImage", "<Image path=\"door.png\" alphaimage=\"none.png\"/>", "Failed to load image: none.png"},
        {"MissingGrid", "<Image path=\"door.png\" alphagrid=\"none.png\"/>", "Failed to load image: none.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResourceManager manager(&mApp);
        ASSERT_TRUE(manager.ParseResourcesFile(Manifest("<Resources id=\"g\">" + c.element + "</Resources>\n")));
        EXPECT_FALSE(manager.LoadResources("g"));
        EXPECT_EQ(manager.GetErrorText(), c.error);
        // A failed alpha picture leaves the record without an image and the group unmarked.
        EXPECT_FALSE(manager.IsGroupLoaded("g"));
        EXPECT_EQ(manager.GetImageById("door").GetImage(), nullptr);
        // Purging drops door.png's shared image between cases. An image already shared takes no
        // alpha picture (see AlphaPicturesApplyOnlyWhenThisLoadMadeTheSharedImage), so the next
        // case could not fail otherwise.
        mApp.PurgeSharedImages();
    }
}

TEST_F(ResourceManagerTest, AFailedAlphaPictureLeavesNoImageWithoutItsAlphaBehind)
{
    WritePng("door.png", 2, 1, {0xFF112233, 0xFF445566});
    // door_a.png is first written 3 × 1, one pixel too wide.
    WriteSolidPng("door_a.png", 3, 1, 0xFF000040);
    ASSERT_TRUE(Parse("<Resources id=\"g\"><Image path=\"door.png\" alphaimage=\"door_a.png\" nopal=\"\"/></Resources>\n"));
    EXPECT_FALSE(mManager->LoadResources("g"));

    // Mended, the alpha picture reaches a new load of the image.
    WritePng("door_a.png", 2, 1, {0xFF000040, 0xFF0000C0});
    // A door.png shared image left behind without alpha would be reused here and the alpha picture
    // skipped. The pixels below show the alpha applied.
    ASSERT_TRUE(mManager->LoadResources("g")) << mManager->GetErrorText();
    EXPECT_EQ(Pixels(LoadedImage("door")), (std::vector<std::uint32_t>{0x40112233, 0xC0445566}));
    // The record's image is the app's shared image for path door.png with no variant.
    EXPECT_EQ(mManager->GetImageById("door").GetImage(), mApp.AcquireSharedImage("door.png", "").GetImage());
}

TEST_F(ResourceManagerTest, AlphaPicturesApplyOnlyWhenThisLoadMadeTheSharedImage)
{
    WritePng("door.png", 2, 1, {0xFF112233, 0xFF445566});
    WriteSolidPng("wide.png", 3, 1, 0xFF000040);
    WriteSolidPng("fits.png", 2, 1, 0xFF000040);
    // The handle makes door.png's shared image exist before the load. It was acquired with an
    // upper-case path, yet the manager's door.png finds it, so the lookup ignores case.
    const SharedImageHandle held = mApp.AcquireSharedImage("DOOR.PNG", "");
    ASSERT_NE(held.GetImage(), nullptr);
    // Neither the wrong size nor the fitting picture matters: the image was there already.
    ASSERT_TRUE(Parse("<Resources id=\"g\"><Image path=\"door.png\" alphaimage=\"wide.png\" nopal=\"\"/>"
                      "<Image id=\"again\" path=\"door.png\" alphaimage=\"fits.png\" nopal=\"\"/></Resources>\n"));
    // Loading succeeds even though wide.png is the wrong size, because no alpha picture is read
    // for an image this load did not create.
    ASSERT_TRUE(mManager->LoadResources("g")) << mManager->GetErrorText();
    EXPECT_EQ(LoadedImage("door"), held.GetImage());
    EXPECT_EQ(LoadedImage("again"), held.GetImage());
    // The pixels stay opaque, untouched by either alpha picture.
    EXPECT_EQ(Pixels(LoadedImage("door")), (std::vector<std::uint32_t>{0xFF112233, 0xFF445566}));
}

TEST_F(ResourceManagerTest, VariantsMakeSeparateSharedImages)
{
    WriteSolidPng("a.png", 1, 1, 0xFF000000);
    // Variant d gives a separate shared image of the same file. A.PNG without a variant matches
    // a.png.
    ASSERT_TRUE(Parse("<Resources id=\"g\"><Image id=\"plain\" path=\"a.png\"/><Image id=\"dark\" path=\"a.png\" variant=\"d\"/>"
                      "<Image id=\"same\" path=\"A.PNG\"/></Resources>\n"));
    ASSERT_TRUE(mManager->LoadResources("g"));
    EXPECT_NE(LoadedImage("plain"), LoadedImage("dark"));
    EXPECT_EQ(LoadedImage("plain"), LoadedImage("same"));
}

TEST_F(ResourceManagerTest, AlphaColorColoursAnAlphaOnlyPictureForThisLoadOnly)
{
    // The manifest names ghost while the file is written as _ghost.png, and the load finds it. The
    // blue byte becomes alpha and the colour comes from alphacolor, so 0xFF000080 becomes
    // 0x80FF0000.
    WritePng("_ghost.png", 2, 1, {0xFF000080, 0xFF0000FF});
    ASSERT_TRUE(Parse("<Resources id=\"g\"><Image path=\"ghost\" alphacolor=\"FF0000\" nopal=\"\"/></Resources>\n"));
    // A marker colour is set beforehand, so the check after loading shows the load restored the
    // previous value.
    ImageLib::gAlphaOnlyColor = 0x00123456;
    ASSERT_TRUE(mManager->LoadResources("g")) << mManager->GetErrorText();
    EXPECT_EQ(ImageLib::gAlphaOnlyColor, 0x00123456u);
    // The global is reset to 0x00FFFFFF before the pixel check, so later tests see that value.
    ImageLib::gAlphaOnlyColor = 0x00FFFFFF;
    EXPECT_EQ(Pixels(LoadedImage("ghost")), (std::vector<std::uint32_t>{0x80FF0000, 0xFFFF0000}));
}

TEST_F(ResourceManagerTest, ImageFlagsReachTheImage)
{
    WriteSolidPng("opaque.png", 2, 2, 0xFF203040);
    WritePng("soft.png", 2, 1, {0x80203040, 0xFF203040});
    WritePng("anim.png", 4, 2, std::vector<std::uint32_t>(8, 0xFF000000));
    // Distinct variants give each flag set its own shared image of opaque.png. With a single
    // shared image, later loads would reuse the first one instead of applying their own flags.
    ASSERT_TRUE(Parse("<Resources id=\"g\">\n"
                      "<Image id=\"pal\" path=\"opaque.png\" variant=\"1\"/>\n"
                      "<Image id=\"nopal\" path=\"opaque.png\" variant=\"2\" nopal=\"\"/>\n"
                      "<Image id=\"nobits\" path=\"opaque.png\" variant=\"3\" nobits=\"\" nopal=\"\"/>\n"
                      "<Image id=\"surface\" path=\"opaque.png\" variant=\"4\" ddsurface=\"\" nopal=\"\"/>\n"
                      "<Image id=\"softsurface\" path=\"soft.png\" ddsurface=\"\" nopal=\"\"/>\n"
                      "<Image id=\"hints\" path=\"opaque.png\" variant=\"5\" a4r4g4b4=\"\" minsubdivide=\"\"/>\n"
                      "<Image id=\"anim\" path=\"anim.png\" rows=\"2\" cols=\"2\" anim=\"pingpong\" framedelay=\"3\"/>\n"
                      "</Resources>\n"));
    ASSERT_TRUE(mManager->LoadResources("g")) << mManager->GetErrorText();

    // Palettizing is on by default, so the image without nopal has a palette.
    EXPECT_NE(LoadedImage("pal")->mPalette, nullptr);
    EXPECT_EQ(LoadedImage("nopal")->mPalette, nullptr);
    EXPECT_FALSE(LoadedImage("nopal")->mWantPurge);
    // Without nobits the image keeps its pixels and is not marked for purging.
    ASSERT_NE(LoadedImage("nopal")->mBits, nullptr);

    MemoryImage* purged = LoadedImage("nobits");
    // Marked, so that every display change purges again; without a screen format the pixels stay.
    EXPECT_TRUE(purged->mWantPurge);
    // All four pixels are still the written colour.
    EXPECT_EQ(Pixels(purged), std::vector<std::uint32_t>(4, 0xFF203040));

    // ddsurface yields a DDImage that wants a surface and is marked for purging.
    auto* surface = dynamic_cast<DDImage*>(LoadedImage("surface"));
    ASSERT_NE(surface, nullptr);
    EXPECT_TRUE(surface->mWantSurface);
    EXPECT_TRUE(surface->mWantPurge);
    auto* soft = dynamic_cast<DDImage*>(LoadedImage("softsurface"));
    // soft.png has a half-transparent pixel. With it, the same flags leave neither mark set.
    EXPECT_FALSE(soft->mWantSurface);
    EXPECT_FALSE(soft->mWantPurge);

    // a4r4g4b4 and minsubdivide together give hints of 5, and an image with neither has 0.
    EXPECT_EQ(LoadedImage("hints")->mTextureHints, 5u);
    EXPECT_EQ(LoadedImage("pal")->mTextureHints, 0u);

    MemoryImage* anim = LoadedImage("anim");
    EXPECT_EQ(anim->mNumRows, 2);
    EXPECT_EQ(anim->mNumCols, 2);
    ASSERT_NE(anim->mAnimation, nullptr);
    // rows 2, cols 2 and pingpong give 2 cels. Their ping-pong map is just 0,1 with no ends to
    // repeat, so the total is 2 × framedelay 3 = 6.
    EXPECT_EQ(anim->mAnimation->mFrameMap, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(anim->mAnimation->mTotalAnimTime, 6);
    // An image without anim carries no animation record.
    EXPECT_EQ(LoadedImage("pal")->mAnimation, nullptr);
}

// ---- Fonts ----------------------------------------------------------------------------------

class ResourceFontTest : public ResourceManagerTest {
protected:
    void SetUp() override
    {
        ResourceManagerTest::SetUp();
        WriteSolidPng("fonts/glyphs.png", 6, 4, 0xFFFFFFFF);
        // The description declares chars A and B, boxes over glyphs.png, and widths 3 and 4. It
        // names glyphs.png with no folder while the picture sits in fonts/, and it still loads.
        write_file(work_path("fonts/desc.txt"), "Define Chars ('A', 'B');\n"
                                                "CreateHorzSpanRectList Boxes (0, 0, 0, 4) (3, 3);\n"
                                                "CreateLayer Main; LayerSetImage Main 'glyphs.png';\n"
                                                "LayerSetImageMap Main Chars Boxes; LayerSetCharWidths Main Chars (3, 4);\n");
        write_file(work_path("fonts/widths.txt"), "2 3\nA 3\nB 3\n");
        WriteSolidPng("fonts/strip.png", 6, 4, 0xFFFFFFFF);
    }
};

TEST_F(ResourceFontTest, EveryFontKindLoads)
{
    // One font of each kind: a description file, a widths file with image=, a system font, and a
    // !ref: that names an earlier font.
    ASSERT_TRUE(Parse("<Resources id=\"g\">\n"
                      "<Font id=\"desc\" path=\"fonts/desc.txt\" tags=\"shadow\"/>\n"
                      "<Font id=\"strip\" path=\"fonts/widths.txt\" image=\"fonts/strip.png\"/>\n"
                      "<Font id=\"sys\" path=\"!sys:DejaVu Sans\" size=\"12\" bold=\"\"/>\n"
                      "<Font id=\"copy\" path=\"!ref:desc\"/>\n"
                      "</Resources>\n"));
    ASSERT_TRUE(mManager->LoadResources("g")) << mManager->GetErrorText();

    auto* desc = dynamic_cast<ImageFont*>(mManager->GetFontThrow("desc"));
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->GetCharWidth(u'B'), 4);
    // The tag from the manifest is upper-cased on load.
    EXPECT_EQ(desc->mTags, (std::vector<std::u16string>{u"SHADOW"}));
    EXPECT_TRUE(desc->mActiveLayersValid);

    auto* strip = dynamic_cast<ImageFont*>(mManager->GetFontById("strip"));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->GetCharWidth(u'A'), 3);
    // The strip font's picture is kept on the record.
    EXPECT_NE(FontRecord("strip")->mImage, nullptr);

    auto* sys = dynamic_cast<SysFont*>(mManager->GetFontById("sys"));
    ASSERT_NE(sys, nullptr);
    EXPECT_GT(sys->GetHeight(), 0);

    auto* copy = dynamic_cast<ImageFont*>(mManager->GetFontById("copy"));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, desc);
    // The copy is a separate object that shares the original's font data.
    EXPECT_EQ(copy->mFontData, desc->mFontData);

    mManager->DeleteResources("g");
    EXPECT_EQ(mManager->GetFontById("desc"), nullptr);
    // Freeing drops the fonts and the strip font's picture.
    EXPECT_EQ(FontRecord("strip")->mImage, nullptr);
    EXPECT_TRUE(mApp.mErrors.empty());
}

TEST_F(ResourceFontTest, FontFailures)
{
    struct Case {
        const char* name;
        std::string elements;
        std::string error;
    };
    // A !ref: must name a font that loads before it in the group. After any failure, no font
    // record keeps a font or a picture, even where the picture exists, as in MissingWidths.
    const Case cases[] = {
        {"RefBeforeTheFontItNames", "<Font id=\"copy\" path=\"!ref:desc\"/><Font id=\"desc\" path=\"fonts/desc.txt\"/>",
         "Ref font not found: desc"},
        {"RefToNothing", "<Font id=\"copy\" path=\"!ref:nothing\"/>", "Ref font not found: nothing"},
        {"MissingDescription", "<Font id=\"f\" path=\"fonts/none.txt\"/>", "Failed to load font: fonts/none.txt"},
        {"MissingPicture", "<Font id=\"f\" path=\"fonts/widths.txt\" image=\"fonts/none.png\"/>",
         "Failed to load image: fonts/none.png"},
        {"MissingWidths", "<Font id=\"f\" path=\"fonts/none.txt\" image=\"fonts/strip.png\"/>",
         "Failed to load font: fonts/none.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResourceManager manager(&mApp);
        ASSERT_TRUE(manager.ParseResourcesFile(Manifest("<Resources id=\"g\">" + c.elements + "</Resources>\n")));
        EXPECT_FALSE(manager.LoadResources("g"));
        EXPECT_EQ(manager.GetErrorText(), c.error);
        for (const auto& [id, res] : manager.mFontMap) {
            EXPECT_EQ(static_cast<Res::FontRes*>(res)->mFont, nullptr) << id;
            EXPECT_EQ(static_cast<Res::FontRes*>(res)->mImage, nullptr) << id;
        }
    }
    // Named after the font it copies, the copy loads.
    ASSERT_TRUE(Parse("<Resources id=\"g\"><Font id=\"desc\" path=\"fonts/desc.txt\"/><Font id=\"copy\" path=\"!ref:desc\"/></Resources>\n"));
    // With the named font loading first, the copy resolves.
    EXPECT_TRUE(mManager->LoadResources("g")) << mManager->GetErrorText();
}

// ---- Sounds ---------------------------------------------------------------------------------

TEST_F(ResourceManagerTest, SoundsLoadWithTheirBaseVolumeAndPan)
{
    // MakeSounds installs the recording sound manager on an offline device.
    RecordingSounds* sounds = MakeSounds();
    write_file(work_path("click.wav"), sound_test::WavFile16(1, 22050, {100, -100, 200, -200}));
    write_file(work_path("plain.wav"), sound_test::WavFile16(1, 22050, {1, 2, 3, 4}));
    // The manifest names click and plain without an extension, and the .wav files written above
    // load.
    ASSERT_TRUE(Parse("<Resources id=\"g\"><Sound path=\"click\" volume=\"0.5\" pan=\"-3000\"/>"
                      "<Sound path=\"plain\"/></Resources>\n"));
    ASSERT_TRUE(mManager->LoadResources("g")) << mManager->GetErrorText();
    const int click = mManager->GetSoundThrow("click");
    const int plain = mManager->GetSoundThrow("plain");
    EXPECT_NE(click, plain);
    // Only click, which gives a volume, reaches SetBaseVolume.
    EXPECT_EQ(sounds->mVolumes, (std::vector<std::pair<int, double>>{{click, 0.5}}));
    auto* instance = static_cast<DSoundInstance*>(sounds->AcquireSoundInstance(click));
    ASSERT_NE(instance, nullptr);
    // The pan from the manifest reaches a new instance's voice. plain gives no pan and plays at 0.
    EXPECT_EQ(instance->GetVoice()->pan(), -3000);
    instance->Release();
    auto* other = static_cast<DSoundInstance*>(sounds->AcquireSoundInstance(plain));
    EXPECT_EQ(other->GetVoice()->pan(), 0);
    other->Release();

    // Freed, the ids are given back.
    mManager->DeleteResources("g");
    // Freeing resets the record's id, removes the buffer from the sound manager and leaves it with
    // no sounds.
    EXPECT_EQ(Sound("click")->mSoundId, -1);
    EXPECT_EQ(sounds->GetSoundBuffer(click), nullptr);
    EXPECT_EQ(sounds->GetNumSounds(), 0);
}

TEST_F(ResourceManagerTest, SoundFailures)
{
    RecordingSounds* sounds = MakeSounds();
    write_file(work_path("click.wav"), sound_test::WavFile16(1, 22050, {100, -100}));
    ASSERT_TRUE(Parse("<Resources id=\"missing\"><Sound path=\"none\"/></Resources>\n"
                      "<Resources id=\"full\"><Sound path=\"click\"/></Resources>\n"));
    EXPECT_FALSE(mManager->LoadResources("missing"));
    // A missing file fails, and the record keeps no id.
    EXPECT_EQ(mManager->GetErrorText(), "Failed to load sound: none");
    EXPECT_EQ(Sound("none")->mSoundId, -1);

    // Every id below SoundIdCount is taken directly through the sound manager, so the resource
    // load finds none free.
    for (int id = 0; id < SoundIdCount; ++id)
        ASSERT_TRUE(sounds->LoadSound(id, "click"));
    EXPECT_FALSE(mManager->LoadResources("full"));
    EXPECT_EQ(mManager->GetErrorText(), "Out of free sound ids");
}

} } // namespace
} // namespace Zest
