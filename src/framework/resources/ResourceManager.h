#pragma once
// Every image, sound and font that a resource manifest declares, kept under its id and sorted into
// named groups. Manifests are read into records (nothing loads then); a group loads all at once or
// one resource at a time (for loading screens) and is freed again by group. Failures are recorded
// as text, the first one winning until loading starts again; only the lookups that must succeed
// throw.
#include <cstdint>
#include <exception>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/display/Image.h"
#include "framework/display/SharedImage.h"

namespace Zest {

class Font;
class XMLItem;
class XMLParser;
class ZestAppBase;

class ResourceManagerException : public std::exception {
public:
    explicit ResourceManagerException(std::string message);
    ~ResourceManagerException() override;
    const char* what() const noexcept override;

    std::string mMessage;
};

// The comma list of a manifest: the integer at the start, then the one after every ",";
// "" gives the single entry 0. Integers are read leniently (blanks, sign, digits).
void ParseIntList(const std::string& text, std::vector<std::int32_t>* values);

class ResourceManager {
public:
    enum ResType { ResType_Image = 0, ResType_Sound = 1, ResType_Font = 2 };

    struct BaseRes {
        BaseRes() = default;
        BaseRes(const BaseRes&) = delete;
        BaseRes& operator=(const BaseRes&) = delete;
        virtual ~BaseRes();
        // Frees what loading made; the record stays and can be loaded again.
        virtual void DeleteResource();

        ResType mType = ResType_Image;
        std::string mId;
        std::string mResGroup;
        std::string mPath;
        std::map<std::u16string, std::u16string> mXMLAttributes;
        // "!program": the program supplies it; loading passes over it.
        bool mFromProgram = false;
    };

    struct ImageRes : public BaseRes {
        ImageRes();
        void DeleteResource() override;

        SharedImageHandle mImage;
        std::string mAlphaImage;
        std::string mAlphaGridImage;
        std::string mVariant;
        bool mPalletize = true;
        bool mA4R4G4B4 = false;
        bool mA8R8G8B8 = false;
        bool mDDSurface = false;
        bool mPurgeBits = false;
        bool mMinimizeSubdivisions = false;
        std::int32_t mRows = 1;
        std::int32_t mCols = 1;
        std::uint32_t mAlphaColor = 0x00FFFFFF;
        AnimInfo mAnimInfo;
    };

    struct SoundRes : public BaseRes {
        SoundRes();
        void DeleteResource() override;

        std::int32_t mSoundId = -1;
        double mVolume = -1.0;  // below 0: keep the sound's own
        std::int32_t mPanning = 0;
        // Where the id is released: the application whose sound manager gave it.
        ZestAppBase* mApp = nullptr;
    };

    struct FontRes : public BaseRes {
        FontRes();
        ~FontRes() override;
        void DeleteResource() override;

        Font* mFont = nullptr;    // owned
        Image* mImage = nullptr;  // owned: the picture of a font built from "image"
        std::string mImagePath;
        std::string mTags;
        bool mSysFont = false;
        bool mBold = false;
        bool mItalic = false;
        bool mUnderline = false;
        std::int32_t mSize = 0;
    };

    // Every table owns its records; one type for the three so that DeleteMap serves them all.
    using ResMap = std::map<std::string, BaseRes*>;
    // The records of a group in manifest order; not owned.
    using ResList = std::list<BaseRes*>;
    using ResGroupMap = std::map<std::string, ResList>;

    explicit ResourceManager(ZestAppBase* app);
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

protected:
    // Manifest element handlers and the group's resource loop; the derived manager may replace them.
    // Takes the record: entered in the table and the current group, or deleted when it fails. The
    // item's attributes move into the record, where the kinds read them.
    virtual bool ParseCommonResAttributes(XMLItem* item, BaseRes* res, ResMap* map);
    virtual bool ParseSoundResource(XMLItem* item);
    virtual bool ParseImageResource(XMLItem* item);
    virtual bool ParseFontResource(XMLItem* item);
    virtual bool ParseSetDefaults(XMLItem* item);
    virtual bool ParseResources();

public:
    // Frees the loaded data of the group ("" : of every group); the records stay.
    virtual void DeleteResources(const std::string& group);
    // On every record of the table whose group is the given one ("": on every record).
    virtual void DeleteMap(ResMap* map, const std::string& group);

protected:
    virtual bool LoadImageRes(ImageRes* res);
    virtual bool LoadFontRes(FontRes* res);
    virtual bool LoadSoundRes(SoundRes* res);

public:
    virtual ~ResourceManager();

    // Loads the next unloaded resource of the group started last. False at the end of the group,
    // when no group is started, and once an error is recorded (until loading starts again).
    virtual bool LoadNextResource();
    // Called after each successful load; nothing here.
    virtual void ResourceLoadedHook(BaseRes* res);
    // Clears the error and makes the group current (an undeclared group gets an empty list).
    virtual void StartLoadResources(const std::string& group);
    // Clears the error and loads the whole group; the group counts as loaded when nothing failed.
    virtual bool LoadResources(const std::string& group);
    // These three record "... resource not found: id" when the id is undeclared or not loaded, and
    // throw ResourceManagerException with the error text (the first error since the last reset).
    virtual SharedImageHandle GetImageThrow(const std::string& id);
    virtual int GetSoundThrow(const std::string& id);
    virtual Font* GetFontThrow(const std::string& id);

    // Reads a manifest into records; true when no error is recorded afterwards. The error is not
    // cleared first: after an earlier error the records are still read, but the result is false.
    bool ParseResourcesFile(const std::string& fileName);
    std::string GetErrorText() const { return mError; }
    bool HadError() const { return mHasFailed; }
    bool IsGroupLoaded(const std::string& group) const;
    // Records of the group over the three tables, those from the program not counted; "" counts
    // every record.
    int GetNumResources(const std::string& group) const;
    // Never load: empty handle or null when undeclared or not loaded.
    SharedImageHandle GetImageById(const std::string& id) const;
    Font* GetFontById(const std::string& id) const;
    // Load a declared resource first when it is not loaded yet.
    SharedImageHandle GetImageAutoLoad(const std::string& id);
    Font* GetFontAutoLoad(const std::string& id);
    // Records the error unless one is already recorded; adds the line and file while a manifest is
    // read. Always false, for callers to return.
    bool Fail(const std::string& error);

    std::set<std::string> mLoadedGroups;
    ResMap mImageMap;
    ResMap mSoundMap;
    ResMap mFontMap;
    XMLParser* mXMLParser = nullptr;  // owned; only while a manifest is read
    std::string mError;
    bool mHasFailed = false;
    ZestAppBase* mApp = nullptr;
    std::string mCurResGroup;
    std::string mDefaultPath;
    std::string mDefaultIdPrefix;
    ResGroupMap mResGroupMap;
    ResList* mCurResGroupList = nullptr;
    ResList::iterator mCurResGroupListItr;

protected:
    // The group-level loop of a manifest.
    bool DoParseResources();
    bool LoadAlphaImage(ImageRes* res, const SharedImageHandle& image);
    bool LoadAlphaGridImage(ImageRes* res, const SharedImageHandle& image);
};

} // namespace Zest
