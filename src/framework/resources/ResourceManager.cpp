/*
 * Reads an XML manifest of resource groups into image, sound and font records, loads a group's
 * records one at a time, hands out the loaded objects by id, and frees their data again. Parsing
 * walks a temporary XMLParser element by element, and each resource element becomes a record owned
 * by one per-kind id map and also listed, in manifest order, under its group. Loading walks a
 * group's list with an iterator kept between calls, skipping records already loaded or marked
 * "!program". Fail keeps only the first error for the whole manager, and StartLoadResources clears
 * it. The manifest must be parsed before any group is loaded, and freeing keeps the records so a
 * group can be loaded again.
 */
#include "framework/resources/ResourceManager.h"

#include "framework/app/PathUtils.h"
#include "base/TextConversion.h"
#include "framework/app/TextFormat.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/DDImage.h"
#include "framework/display/MemoryImage.h"
#include "framework/imagelib/ImageLib.h"
#include "base/XMLParser.h"
#include "framework/sound/SoundManager.h"
#include "framework/text/FontData.h"
#include "framework/text/ImageFont.h"
#include "framework/text/SysFont.h"

#include "base/Log.h"
#include "base/StringUtils.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

namespace Zest {

namespace {

// Warnings that do not stop parsing, such as a rows or cols value replaced by 1, go to this
// logger.
velko::Logger s_log_warning("Zest.Resources", velko::Logger::warning_flag);

using Attributes = std::map<std::u16string, std::u16string>;

// A walk in key order rather than a find: an element has a handful of attributes, and a find
// would build a key string for every name asked about (most are flags, and absent).
const std::u16string* FindAttribute(const Attributes& attributes, std::u16string_view name)
{
    // std::map keeps its keys sorted, so the walk can stop at the first key that sorts after the
    // name. Example: keys "id", "path", "rows" and name "nopal": "id" sorts before it, "path"
    // after it, so the loop ends there and returns null.
    for (const auto& [key, value] : attributes) {
        const int order = std::u16string_view(key).compare(name);
        if (order == 0)
            return &value;
        if (order > 0)
            break;
    }
    return nullptr;
}

// Only presence counts, so an attribute with an empty value still counts as present.
bool HasAttribute(const Attributes& attributes, std::u16string_view name)
{
    return FindAttribute(attributes, name) != nullptr;
}

// Empty when the attribute is missing.
std::string NarrowAttribute(const Attributes& attributes, std::u16string_view name)
{
    const std::u16string* value = FindAttribute(attributes, name);
    // A present but empty attribute also gives an empty string, so callers cannot tell the two
    // apart.
    return value != nullptr ? WStringToString(*value) : std::string();
}

// The leading ASCII part of a wide value: every character a number can hold, and the first one
// that ends it.
std::string NumberText(const std::u16string& value)
{
    // Example: u"0.5" gives "0.5". The text stops at the first character of 0x80 or above, and
    // each kept character fits a char unchanged.
    std::string text;
    for (const char16_t c : value) {
        if (c >= 0x80)
            break;
        text += static_cast<char>(c);
    }
    return text;
}

// Lenient decimal: blanks, a sign, digits; 0 when missing or without digits.
int IntAttribute(const Attributes& attributes, std::u16string_view name, int defaultValue)
{
    const std::u16string* value = FindAttribute(attributes, name);
    // The default is used only when the attribute is absent; a present value is always parsed,
    // even when it is empty.
    return value != nullptr ? velko::int_from_str(std::u16string_view(*value)) : defaultValue;
}

// A font path beginning with this mark names a system font; ParseFontResource removes the mark and
// requires a size.
constexpr std::string_view kSysFontMark = "!sys:";
// A font path beginning with this mark names the id of another font, and LoadFontRes clones that
// font. Both marks begin with '!', so ParseCommonResAttributes does not prefix them with the
// default path.
constexpr std::string_view kRefFontMark = "!ref:";

// The thread's colour for alpha-only pictures, for one load.
class AlphaOnlyColorScope {
public:
    // Saves the current colour before setting the new one, so the destructor can put it back
    // however the scope ends.
    explicit AlphaOnlyColorScope(std::uint32_t color) : mSaved(ImageLib::gAlphaOnlyColor)
    {
        ImageLib::gAlphaOnlyColor = color;
    }
    ~AlphaOnlyColorScope() { ImageLib::gAlphaOnlyColor = mSaved; }
    // Copying is deleted so the saved colour is restored by exactly one destructor.
    AlphaOnlyColorScope(const AlphaOnlyColorScope&) = delete;
    AlphaOnlyColorScope& operator=(const AlphaOnlyColorScope&) = delete;

private:
    std::uint32_t mSaved;
};

} // namespace

// ---- Exception and records ------------------------------------------------------------------

ResourceManagerException::ResourceManagerException(std::string message) : mMessage(std::move(message)) {}
ResourceManagerException::~ResourceManagerException() = default;
// The text stays valid for as long as the exception object lives, since the exception owns it.
const char* ResourceManagerException::what() const noexcept { return mMessage.c_str(); }

ResourceManager::BaseRes::~BaseRes() = default;
// Records with nothing to free use this empty version; the destructor of ResourceManager calls it
// on every record before deleting it.
void ResourceManager::BaseRes::DeleteResource() {}

ResourceManager::ImageRes::ImageRes() { mType = ResType_Image; }
// Releasing the handle leaves GetImage() null, which LoadNextResource and GetImageAutoLoad read as
// "not loaded".
void ResourceManager::ImageRes::DeleteResource() { mImage.Release(); }

ResourceManager::SoundRes::SoundRes() { mType = ResType_Sound; }
void ResourceManager::SoundRes::DeleteResource()
{
    // A sound is handed back only if it was loaded and the app and its sound manager are still
    // there to take it.
    if (mSoundId >= 0 && mApp != nullptr && mApp->mSoundManager != nullptr)
        mApp->mSoundManager->ReleaseSound(mSoundId);
    // Resetting to -1 makes a second call harmless and marks the record as not loaded, so a later
    // load of its group loads it again.
    mSoundId = -1;
}

ResourceManager::FontRes::FontRes() { mType = ResType_Font; }
// The font and picture are freed on destruction as well, so deleting a record without calling
// DeleteResource still releases them.
ResourceManager::FontRes::~FontRes() { FontRes::DeleteResource(); }
void ResourceManager::FontRes::DeleteResource()
{
    // The font first: an image font draws from the picture.
    delete mFont;
    // Both pointers are set to null, so a repeated call does not delete twice and LoadNextResource
    // sees the font as not loaded.
    mFont = nullptr;
    delete mImage;
    mImage = nullptr;
}

void ParseIntList(const std::string& text, std::vector<std::int32_t>* values)
{
    // Pushes one value per comma-separated field, so n commas give n+1 values. Example: "2,4,6"
    // parses from positions 0, 2 and 4. An empty text still yields one value, and "1," yields two,
    // the second parsed from empty text.
    values->clear();
    std::size_t pos = 0;
    for (;;) {
        values->push_back(velko::int_from_str(std::string_view(text).substr(pos)));
        const auto comma = text.find(',', pos);
        if (comma == std::string::npos)
            break;
        pos = comma + 1;
    }
}

// ---- Construction ---------------------------------------------------------------------------

ResourceManager::ResourceManager(ZestAppBase* app) : mApp(app) {}

ResourceManager::~ResourceManager()
{
    // Only the maps own records; the group lists hold the same pointers, so the lists are just
    // cleared afterwards and never deleted from.
    for (ResMap* map : {&mImageMap, &mSoundMap, &mFontMap}) {
        for (auto& [id, res] : *map) {
            res->DeleteResource();
            delete res;
        }
        map->clear();
    }
    mResGroupMap.clear();
    // Nulled so that any LoadNextResource call after this point returns false instead of walking a
    // cleared list.
    mCurResGroupList = nullptr;
    delete mXMLParser;
}

bool ResourceManager::Fail(const std::string& error)
{
    // Only the first error is kept. Fail returns false in every case, so callers can write "return
    // Fail(...)".
    if (mHasFailed)
        return false;
    mHasFailed = true;
    mError = error;
    if (mXMLParser != nullptr) {
        // The parser's position is added only while a parser is open, which is during
        // ParseResourcesFile.
        const int line = mXMLParser->GetCurrentLineNum();
        if (line > 0)
            mError += " on Line " + std::to_string(line);
        const std::string file = mXMLParser->GetFileName();
        if (!file.empty())
            mError += " in File '" + file + "'";
    }
    return false;
}

// ---- Reading a manifest ---------------------------------------------------------------------

bool ResourceManager::ParseResourcesFile(const std::string& fileName)
{
    // The parser must exist before DoParseResources runs, because it and every Fail during parsing
    // read it through mXMLParser.
    mXMLParser = new XMLParser();
    if (!mXMLParser->OpenFile(fileName))
        Fail("Resource file not found: " + fileName);
    else
        DoParseResources();

    // The parser's own error is recorded before the parser is deleted, so Fail can still add its
    // line and file.
    if (mXMLParser->HasFailed())
        Fail(velko::narrow_string(mXMLParser->GetErrorText()));
    delete mXMLParser;
    mXMLParser = nullptr;
    return !mHasFailed;
}

bool ResourceManager::DoParseResources()
{
    XMLItem item;
    bool foundRoot = false;
    // Everything ahead of the first element, such as text or declarations, is skipped.
    while (mXMLParser->NextItem(&item)) {
        if (item.mKind == XMLItem::Start) {
            foundRoot = true;
            break;
        }
    }
    if (!foundRoot) {
        // A parser error is recorded by the caller; otherwise the input simply held no element.
        return mXMLParser->HasFailed() ? false : Fail("Expecting ResourceManifest tag");
    }
    // Recorded, but the groups are read all the same.
    if (item.mValue != u"ResourceManifest")
        Fail("Expecting ResourceManifest tag");

    // Each top-level element must be a Resources group. Its end tag is consumed by ParseResources,
    // so this loop then sees the next group or the end of the manifest.
    while (mXMLParser->NextItem(&item)) {
        if (item.mKind == XMLItem::Start) {
            if (item.mValue != u"Resources")
                return Fail("Invalid Section '" + WStringToString(item.mValue) + "'");
            const std::string group = NarrowAttribute(item.mAttributes, u"id");
            if (group.empty())
                return Fail("No id specified.");
            mCurResGroup = group;
            // operator[] creates an empty list for the group if it has none. Example: <Resources
            // id="menu"/> gives a group "menu" with no records, which still loads without error.
            mResGroupMap[group]; // the group exists from its first element on, even when empty
            if (!ParseResources())
                return false;
        } else if (item.mKind == XMLItem::Text) {
            return Fail("Element Not Expected '" + WStringToString(item.mValue) + "'");
        }
    }
    return true;
}

bool ResourceManager::ParseResources()
{
    XMLItem item;
    for (;;) {
        // Running out of items before the group's end tag returns false without a message of its
        // own; any parser error is recorded by ParseResourcesFile.
        if (!mXMLParser->NextItem(&item))
            return false;
        if (item.mKind == XMLItem::End)
            return true;
        if (item.mKind == XMLItem::Text)
            return Fail("Element Not Expected '" + WStringToString(item.mValue) + "'");
        // Other item kinds, such as comments, are skipped.
        if (item.mKind != XMLItem::Start)
            continue;

        bool handled = false;
        if (item.mValue == u"Image")
            handled = ParseImageResource(&item);
        else if (item.mValue == u"Sound")
            handled = ParseSoundResource(&item);
        else if (item.mValue == u"Font")
            handled = ParseFontResource(&item);
        else if (item.mValue == u"SetDefaults")
            handled = ParseSetDefaults(&item);
        else
            return Fail("Invalid Section '" + WStringToString(item.mValue) + "'");
        // The element handlers have already recorded their error by the time they return false.
        if (!handled)
            return false;

        // The element must be closed at once: self-closing, or its end tag right after it.
        if (!mXMLParser->NextItem(&item))
            return false;
        // Any child element or text inside a resource element is refused here.
        if (item.mKind != XMLItem::End)
            return Fail("Unexpected element found.");
    }
}

bool ResourceManager::ParseCommonResAttributes(XMLItem* item, BaseRes* res, ResMap* map)
{
    // Holding the record in a unique_ptr frees it on every early return below; it is released only
    // after the map has taken it.
    std::unique_ptr<BaseRes> owned(res);
    const std::string path = NarrowAttribute(item->mAttributes, u"path");
    if (path.empty())
        return Fail("No path specified.");

    // The item is read over next; the record keeps its attributes, and the kinds read them there.
    res->mXMLAttributes = std::move(item->mAttributes);
    const Attributes& attributes = res->mXMLAttributes;
    // Paths beginning with '!' are kept as written, so marks like "!sys:", "!ref:" and "!program"
    // are not prefixed. Any other path gets the default path set by SetDefaults, for example
    // "images/" + "hero.png".
    res->mPath = path[0] == '!' ? path : mDefaultPath + path;
    res->mFromProgram = path == "!program";
    if (HasAttribute(attributes, u"id"))
        res->mId = mDefaultIdPrefix + NarrowAttribute(attributes, u"id");
    else
        res->mId = mDefaultIdPrefix + GetFileName(res->mPath, true);
    res->mResGroup = mCurResGroup;

    // try_emplace never replaces an entry: a duplicate id in the same kind fails, and the new
    // record is freed by owned. Images, sounds and fonts have separate maps, so one id may be used
    // once in each.
    const auto [entry, inserted] = map->try_emplace(res->mId, res);
    if (!inserted)
        return Fail("Resource already defined.");
    owned.release();
    // The record is listed under its group only after the map owns it, so the group lists hold
    // only records that a map will free.
    mResGroupMap[mCurResGroup].push_back(res);
    return true;
}

bool ResourceManager::ParseSoundResource(XMLItem* item)
{
    auto* res = new SoundRes();
    if (!ParseCommonResAttributes(item, res, &mSoundMap))
        return false;
    const Attributes& attributes = res->mXMLAttributes;

    // The volume is set only when present. LoadSoundRes applies it only when it is 0 or more, so a
    // negative value leaves the sound's own volume.
    if (const std::u16string* volume = FindAttribute(attributes, u"volume"))
        velko::double_from_str(NumberText(*volume), res->mVolume);
    // A pan of 0 is treated by LoadSoundRes as not set.
    res->mPanning = IntAttribute(attributes, u"pan", 0);
    return true;
}

bool ResourceManager::ParseImageResource(XMLItem* item)
{
    auto* res = new ImageRes();
    if (!ParseCommonResAttributes(item, res, &mImageMap))
        return false;
    const Attributes& attributes = res->mXMLAttributes;

    // Alpha paths always get the default path, even when they begin with '!', unlike the main
    // path.
    if (HasAttribute(attributes, u"alphaimage"))
        res->mAlphaImage = mDefaultPath + NarrowAttribute(attributes, u"alphaimage");
    if (HasAttribute(attributes, u"alphagrid"))
        res->mAlphaGridImage = mDefaultPath + NarrowAttribute(attributes, u"alphagrid");
    if (const std::u16string* color = FindAttribute(attributes, u"alphacolor"))
        velko::hex_from_str(NumberText(*color), res->mAlphaColor);
    res->mVariant = NarrowAttribute(attributes, u"variant");

    // Cel sizes divide by the grid, so a grid below 1 is taken as 1. A cel is at least one pixel,
    // so a grid finer than the largest picture is a damaged value: refused, before the animation
    // record makes a frame (and a frame-map entry) of each cel.
    for (auto [name, field] : {std::pair{u"rows", &res->mRows}, std::pair{u"cols", &res->mCols}}) {
        *field = IntAttribute(attributes, name, 1);
        // Example: rows="0" logs a warning and becomes 1, while rows="-3" or rows="abc" end up
        // here the same way.
        if (*field < 1) {
            s_log_warning << "resource '" << res->mId << "': " << WStringToString(name) << " \""
                          << NarrowAttribute(attributes, name) << "\" taken as 1" << std::endl;
            *field = 1;
        } else if (*field > ImageLib::kMaxImageSide) {
            // A failure here frees nothing further: the record is already in the maps and its
            // group list, and stays there.
            return Fail("Image '" + res->mId + "': " + WStringToString(name) + " \"" +
                        NarrowAttribute(attributes, name) + "\" is more than a picture's " +
                        std::to_string(ImageLib::kMaxImageSide) + " pixels.");
        }
    }

    // Flags count by presence, whatever their value: one pass over the attributes.
    const bool is3D = mApp != nullptr && mApp->Is3DAccelerated();
    // One pass serves all flags; nobits3d applies only with 3D acceleration and nobits2d only
    // without it.
    for (const auto& [name, value] : attributes) {
        if (name == u"nopal")
            res->mPalletize = false;
        else if (name == u"nobits" || (is3D && name == u"nobits3d") || (!is3D && name == u"nobits2d"))
            res->mPurgeBits = true;
        else if (name == u"ddsurface")
            res->mDDSurface = true;
        else if (name == u"a4r4g4b4")
            res->mA4R4G4B4 = true;
        else if (name == u"a8r8g8b8")
            res->mA8R8G8B8 = true;
        else if (name == u"minsubdivide")
            res->mMinimizeSubdivisions = true;
    }

    const std::u16string* anim = FindAttribute(attributes, u"anim");
    if (anim == nullptr)
        return true;
    // The type is compared in upper case, so "loop", "Loop" and "LOOP" are all accepted.
    const std::u16string type = WStringToUpper(*anim);
    AnimInfo& info = res->mAnimInfo;
    if (type == u"NONE")
        info.mAnimType = 0;
    else if (type == u"ONCE")
        info.mAnimType = 1;
    else if (type == u"PINGPONG")
        info.mAnimType = 2;
    else if (type == u"LOOP")
        info.mAnimType = 3;
    else
        return Fail("Invalid animation type.");
    // A type of NONE keeps no animation data, and LoadImageRes then attaches no animation.
    if (info.mAnimType == 0)
        return true;

    info.mFrameDelay = IntAttribute(attributes, u"framedelay", 1);
    const int beginDelay = IntAttribute(attributes, u"begindelay", 0);
    const int endDelay = IntAttribute(attributes, u"enddelay", 0);
    if (HasAttribute(attributes, u"perframedelay"))
        ParseIntList(NarrowAttribute(attributes, u"perframedelay"), &info.mPerFrameDelay);
    if (HasAttribute(attributes, u"framemap"))
        ParseIntList(NarrowAttribute(attributes, u"framemap"), &info.mFrameMap);
    // The larger of rows and cols is passed. The checks above keep it between 1 and
    // ImageLib::kMaxImageSide.
    info.Compute(std::max(res->mRows, res->mCols), beginDelay, endDelay);
    return true;
}

bool ResourceManager::ParseFontResource(XMLItem* item)
{
    auto* res = new FontRes();
    if (!ParseCommonResAttributes(item, res, &mFontMap))
        return false;
    const Attributes& attributes = res->mXMLAttributes;

    res->mImagePath = NarrowAttribute(attributes, u"image");
    res->mTags = NarrowAttribute(attributes, u"tags");
    // A size of 0 is kept for image fonts; only system fonts require a positive size.
    res->mSize = IntAttribute(attributes, u"size", 0);
    res->mBold = HasAttribute(attributes, u"bold");
    res->mItalic = HasAttribute(attributes, u"italic");
    res->mUnderline = HasAttribute(attributes, u"underline");
    if (res->mPath.starts_with(kSysFontMark)) {
        res->mSysFont = true;
        // After the mark is removed, the path holds the system font's name, which LoadFontRes
        // passes to SysFont.
        res->mPath.erase(0, kSysFontMark.size());
        if (res->mSize <= 0)
            return Fail("SysFont needs point size");
    }
    return true;
}

bool ResourceManager::ParseSetDefaults(XMLItem* item)
{
    if (HasAttribute(item->mAttributes, u"path"))
        mDefaultPath = RemoveTrailingSlash(NarrowAttribute(item->mAttributes, u"path")) + "/";
    if (HasAttribute(item->mAttributes, u"idprefix"))
        mDefaultIdPrefix = RemoveTrailingSlash(NarrowAttribute(item->mAttributes, u"idprefix"));
    return true;
}

// ---- Loading --------------------------------------------------------------------------------

void ResourceManager::StartLoadResources(const std::string& group)
{
    mError.clear();
    mHasFailed = false;
    mCurResGroup = group;
    // operator[] creates an empty list for an unknown group, so loading a group the manifest never
    // named loads nothing and succeeds.
    mCurResGroupList = &mResGroupMap[group];
    mCurResGroupListItr = mCurResGroupList->begin();
}

bool ResourceManager::LoadNextResource()
{
    if (mHasFailed || mCurResGroupList == nullptr)
        return false;
    while (mCurResGroupListItr != mCurResGroupList->end()) {
        // Post-increment moves the iterator before the load, so the next call resumes after this
        // record whether its load succeeded or not.
        BaseRes* res = *mCurResGroupListItr++;
        if (res->mFromProgram)
            continue;
        switch (res->mType) {
        case ResType_Image: {
            auto* image = static_cast<ImageRes*>(res);
            if (image->mImage.GetImage() == nullptr)
                return LoadImageRes(image);
            break;
        }
        case ResType_Sound: {
            auto* sound = static_cast<SoundRes*>(res);
            if (sound->mSoundId == -1)
                return LoadSoundRes(sound);
            break;
        }
        case ResType_Font: {
            auto* font = static_cast<FontRes*>(res);
            if (font->mFont == nullptr)
                return LoadFontRes(font);
            break;
        }
        }
    }
    // False means either that the list is done or that a load failed; callers tell the two apart
    // through mHasFailed.
    return false;
}

bool ResourceManager::LoadResources(const std::string& group)
{
    StartLoadResources(group);  // clears the error
    while (LoadNextResource()) {
    }
    // LoadNextResource returns false both at the end and on failure, so mHasFailed decides success
    // here.
    if (mHasFailed)
        return false;
    mLoadedGroups.insert(group);
    return true;
}

void ResourceManager::ResourceLoadedHook(BaseRes*) {}

bool ResourceManager::LoadImageRes(ImageRes* res)
{
    bool created = false;
    SharedImageHandle handle;
    if (mApp != nullptr) {
        // The colour set here is in force only while the shared image is acquired, and the earlier
        // colour returns at the closing brace.
        AlphaOnlyColorScope alphaOnly(res->mAlphaColor);
        handle = mApp->AcquireSharedImage(res->mPath, res->mVariant, &created);
    }
    // The image is null when there is no app, when acquiring failed, or when the image is not a
    // MemoryImage.
    auto* image = dynamic_cast<MemoryImage*>(handle.GetImage());
    if (image == nullptr)
        return Fail(StrFormat("Failed to load image: %s", res->mPath.c_str()));

    // Only the load that made the shared image applies the alpha pictures: any other finds it done.
    if (created && ((!res->mAlphaImage.empty() && !LoadAlphaImage(res, handle))
                    || (!res->mAlphaGridImage.empty() && !LoadAlphaGridImage(res, handle)))) {
        // Unfinished, it must not stay shared, or the next load would take it as it is.
        handle.Release();
        mApp->PurgeSharedImages();
        return false;
    }

    // Bits are analysed before anything below reads mHasAlpha or purges the bits.
    image->AnalyseBits();
    res->mImage = handle;
    image->mWantPurge = res->mPurgeBits;

    auto* ddImage = dynamic_cast<DDImage*>(image);
    if (res->mDDSurface) {
        image->AnalyseBits();
        // Only pictures without alpha get a surface and have their bits purged.
        if (!image->mHasAlpha) {
            if (ddImage != nullptr)
                ddImage->mWantSurface = true;
            image->mWantPurge = true;
        }
    }

    if (res->mPalletize) {
        // With no surface yet the picture is palettized at once; with a surface the work is left
        // to the image through mWantPalette.
        if (ddImage == nullptr || ddImage->mSurface == nullptr)
            image->Palettize();
        else
            image->mWantPalette = true;
    }

    if (res->mA4R4G4B4)
        image->mTextureHints |= 4;
    if (res->mA8R8G8B8)
        image->mTextureHints |= 8;
    if (res->mMinimizeSubdivisions)
        image->mTextureHints |= 1;

    if (res->mAnimInfo.mAnimType != 0) {
        // The image is shared, so any animation from an earlier load is replaced by a copy of this
        // record's.
        delete image->mAnimation;
        image->mAnimation = new AnimInfo(res->mAnimInfo);
    }
    image->mNumRows = res->mRows;
    image->mNumCols = res->mCols;

    // The purge comes last because AnalyseBits and Palettize above both read the bits.
    if (image->mWantPurge)
        image->PurgeBits();
    // The hook runs only after a successful load; each failure path returns before it.
    ResourceLoadedHook(res);
    return true;
}

bool ResourceManager::LoadAlphaImage(ImageRes* res, const SharedImageHandle& handle)
{
    // The caller has already checked that this handle holds a MemoryImage.
    auto* image = static_cast<MemoryImage*>(handle.GetImage());
    const std::unique_ptr<ImageLib::Image> alpha(ImageLib::LoadImageFile(res->mAlphaImage, true));
    if (!alpha)
        return Fail(StrFormat("Failed to load image: %s", res->mAlphaImage.c_str()));
    // The sizes must match exactly so that pixel i of the alpha picture lines up with pixel i of
    // the image.
    if (alpha->GetWidth() != image->mWidth || alpha->GetHeight() != image->mHeight) {
        return Fail(StrFormat("AlphaImage size mismatch between %s and %s", res->mPath.c_str(),
                              res->mAlphaImage.c_str()));
    }

    std::uint32_t* bits = image->GetBits();
    const std::uint32_t* from = alpha->GetBits();
    if (bits != nullptr && from != nullptr) {
        const std::size_t count = image->PixelCount();
        for (std::size_t i = 0; i < count; ++i)
            bits[i] = (bits[i] & 0x00FFFFFF) | (from[i] & 0xFF) << 24;
        image->BitsChanged();
    }
    return true;
}

bool ResourceManager::LoadAlphaGridImage(ImageRes* res, const SharedImageHandle& handle)
{
    auto* image = static_cast<MemoryImage*>(handle.GetImage());
    const std::unique_ptr<ImageLib::Image> grid(ImageLib::LoadImageFile(res->mAlphaGridImage, true));
    if (!grid)
        return Fail(StrFormat("Failed to load image: %s", res->mAlphaGridImage.c_str()));
    // Integer division: a width of 100 with 3 cols gives cels 33 wide, and column 99 keeps its
    // alpha. The grid picture must be exactly one cel in size.
    const int celWidth = image->mWidth / res->mCols;
    const int celHeight = image->mHeight / res->mRows;
    if (grid->GetWidth() != celWidth || grid->GetHeight() != celHeight) {
        return Fail(StrFormat("GridAlphaImage size mismatch between %s and %s", res->mPath.c_str(),
                              res->mAlphaGridImage.c_str()));
    }

    std::uint32_t* bits = image->GetBits();
    const std::uint32_t* from = grid->GetBits();
    if (bits != nullptr && from != nullptr) {
        for (int row = 0; row < res->mRows; ++row) {
            for (int col = 0; col < res->mCols; ++col) {
                for (int y = 0; y < celHeight; ++y) {
                    // The row start in the image is (row*celHeight + y)*width + col*celWidth.
                    // Example: row 1, col 2, celHeight 20, y 0, width 100, celWidth 33 gives 2000
                    // + 66 = 2066. The size_t casts keep the product out of int range.
                    std::uint32_t* to = bits + (static_cast<std::size_t>(row) * celHeight + y) * image->mWidth +
                                        static_cast<std::size_t>(col) * celWidth;
                    // Every cel reads the same line of the grid picture, so one alpha pattern
                    // repeats over all cels.
                    const std::uint32_t* source = from + static_cast<std::size_t>(y) * celWidth;
                    for (int x = 0; x < celWidth; ++x)
                        to[x] = (to[x] & 0x00FFFFFF) | (source[x] & 0xFF) << 24;
                }
            }
        }
        image->BitsChanged();
    }
    return true;
}

bool ResourceManager::LoadSoundRes(SoundRes* res)
{
    SoundManager* sounds = mApp != nullptr ? mApp->mSoundManager : nullptr;
    if (sounds == nullptr)
        return Fail(StrFormat("Failed to load sound: %s", res->mPath.c_str()));
    const int id = sounds->GetFreeSoundId();
    if (id < 0)
        return Fail("Out of free sound ids");
    if (!sounds->LoadSound(id, res->mPath))
        return Fail(StrFormat("Failed to load sound: %s", res->mPath.c_str()));
    if (res->mVolume >= 0.0)
        sounds->SetBaseVolume(id, res->mVolume);
    if (res->mPanning != 0)
        sounds->SetBasePan(id, res->mPanning);
    // The app is stored so DeleteResource can later hand the sound back. The id is set only after
    // every step succeeds, so a failed load leaves -1 and can be retried.
    res->mApp = mApp;
    res->mSoundId = id;
    ResourceLoadedHook(res);
    return true;
}

bool ResourceManager::LoadFontRes(FontRes* res)
{
    std::unique_ptr<Font> font;
    // There are four sources: a system font, a font drawn from a picture path, an image font built
    // from the path, or a clone of another font named after "!ref:".
    if (res->mSysFont) {
        font = std::make_unique<SysFont>(res->mPath, res->mSize, res->mBold, res->mItalic, res->mUnderline);
    } else if (!res->mImagePath.empty()) {
        DDImage* picture = mApp != nullptr ? mApp->LoadDDImage(res->mImagePath) : nullptr;
        if (picture == nullptr)
            return Fail(StrFormat("Failed to load image: %s", res->mImagePath.c_str()));
        // Any picture from an earlier load of this record is freed before the new one replaces it.
        delete res->mImage;
        res->mImage = picture;
        font = std::make_unique<ImageFont>(picture, res->mPath);
    } else if (!res->mPath.starts_with(kRefFontMark)) {
        font = std::make_unique<ImageFont>(mApp, res->mPath);
    } else {
        const std::string refId = res->mPath.substr(kRefFontMark.size());
        const auto found = mFontMap.find(refId);
        // The referenced font must already be loaded; a font listed before its reference in the
        // group, or not loaded, fails here.
        Font* ref = found != mFontMap.end() ? static_cast<FontRes*>(found->second)->mFont : nullptr;
        if (ref == nullptr)
            return Fail("Ref font not found: " + refId);
        font.reset(ref->Clone());
    }

    auto* imageFont = dynamic_cast<ImageFont*>(font.get());
    // System and cloned fonts are not ImageFonts, so this check applies only to image fonts.
    if (imageFont != nullptr && (imageFont->mFontData == nullptr || !imageFont->mFontData->mInitialized)) {
        font.reset();
        // The picture goes with the font, or the next try would make another one.
        delete res->mImage;
        res->mImage = nullptr;
        return Fail(StrFormat("Failed to load font: %s", res->mPath.c_str()));
    }

    if (imageFont != nullptr && !res->mTags.empty()) {
        std::size_t pos = 0;
        // Tags are split on commas and whitespace. Example: "bold, shadow" gives "bold" then
        // "shadow". At the last tag, find_first_of returns npos, so substr takes the rest and pos
        // = npos ends the loop.
        while ((pos = res->mTags.find_first_not_of(", \r\n\t", pos)) != std::string::npos) {
            const std::size_t end = res->mTags.find_first_of(", \r\n\t", pos);
            imageFont->AddTag(res->mTags.substr(pos, end - pos));
            pos = end;
        }
        imageFont->EnsureActiveLayers();
    }

    // The record takes ownership only now, after every check has passed.
    res->mFont = font.release();
    ResourceLoadedHook(res);
    return true;
}

// ---- Lookups --------------------------------------------------------------------------------

bool ResourceManager::IsGroupLoaded(const std::string& group) const
{
    // Only a successful LoadResources adds a group, and DeleteResources removes it again.
    return mLoadedGroups.count(group) != 0;
}

int ResourceManager::GetNumResources(const std::string& group) const
{
    // An empty name counts every record, "!program" ones included, while a named group leaves
    // those out.
    if (group.empty())
        return static_cast<int>(mImageMap.size() + mSoundMap.size() + mFontMap.size());
    const auto found = mResGroupMap.find(group);
    if (found == mResGroupMap.end())
        return 0;
    return static_cast<int>(std::count_if(found->second.begin(), found->second.end(),
                                          [](const BaseRes* res) { return !res->mFromProgram; }));
}

SharedImageHandle ResourceManager::GetImageById(const std::string& id) const
{
    const auto found = mImageMap.find(id);
    // The result is empty both for an unknown id and for a known one not yet loaded.
    return found != mImageMap.end() ? static_cast<ImageRes*>(found->second)->mImage : SharedImageHandle();
}

Font* ResourceManager::GetFontById(const std::string& id) const
{
    const auto found = mFontMap.find(id);
    return found != mFontMap.end() ? static_cast<FontRes*>(found->second)->mFont : nullptr;
}

SharedImageHandle ResourceManager::GetImageAutoLoad(const std::string& id)
{
    const auto found = mImageMap.find(id);
    if (found == mImageMap.end())
        return {};
    auto* res = static_cast<ImageRes*>(found->second);
    // Loads on first use. A failed load records the error through Fail, and the empty handle is
    // returned.
    if (res->mImage.GetImage() == nullptr && !res->mFromProgram)
        LoadImageRes(res);
    return res->mImage;
}

Font* ResourceManager::GetFontAutoLoad(const std::string& id)
{
    const auto found = mFontMap.find(id);
    if (found == mFontMap.end())
        return nullptr;
    auto* res = static_cast<FontRes*>(found->second);
    // Loads on first use. Ref fonts still need their referenced font loaded first.
    if (res->mFont == nullptr && !res->mFromProgram)
        LoadFontRes(res);
    return res->mFont;
}

SharedImageHandle ResourceManager::GetImageThrow(const std::string& id)
{
    const auto found = mImageMap.find(id);
    if (found != mImageMap.end()) {
        auto* res = static_cast<ImageRes*>(found->second);
        if (res->mImage.GetImage() != nullptr)
            return res->mImage;
    }
    // Fail keeps only the first error, so after an earlier failure the exception carries that
    // earlier message.
    Fail(StrFormat("Image resource not found: %s", id.c_str()));
    throw ResourceManagerException(mError);
}

int ResourceManager::GetSoundThrow(const std::string& id)
{
    const auto found = mSoundMap.find(id);
    if (found != mSoundMap.end()) {
        auto* res = static_cast<SoundRes*>(found->second);
        if (res->mSoundId != -1)
            return res->mSoundId;
    }
    Fail(StrFormat("Sound resource not found: %s", id.c_str()));
    throw ResourceManagerException(mError);
}

Font* ResourceManager::GetFontThrow(const std::string& id)
{
    const auto found = mFontMap.find(id);
    if (found != mFontMap.end()) {
        auto* res = static_cast<FontRes*>(found->second);
        if (res->mFont != nullptr)
            return res->mFont;
    }
    Fail(StrFormat("Font resource not found: %s", id.c_str()));
    throw ResourceManagerException(mError);
}

// ---- Freeing --------------------------------------------------------------------------------

void ResourceManager::DeleteMap(ResMap* map, const std::string& group)
{
    for (auto& [id, res] : *map) {
        // Only the loaded data is freed; the records stay in the maps and group lists, so the
        // group can be loaded again.
        if (group.empty() || res->mResGroup == group)
            res->DeleteResource();
    }
}

void ResourceManager::DeleteResources(const std::string& group)
{
    DeleteMap(&mImageMap, group);
    DeleteMap(&mSoundMap, group);
    DeleteMap(&mFontMap, group);
    // Freeing every group leaves none loaded, or a skin would take a freed group for loaded.
    if (group.empty())
        mLoadedGroups.clear();
    else
        mLoadedGroups.erase(group);
}

} // namespace Zest
