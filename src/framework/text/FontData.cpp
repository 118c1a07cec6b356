/*
 * Builds a layered bitmap font, either from a description file or from one image plus a widths
 * file. LoadDescription runs the file through the DescParserW machinery, which hands each command
 * to RunCommand; RunCommand checks the name and argument count against a table and calls one Cmd
 * handler, which converts the arguments and fills either FontData state (defines, char map,
 * default point size) or a FontLayer found by name in mLayerMap. Per-character data sits in blocks
 * picked by the high byte of the code and allocated when first touched. Layers naming the same
 * image path share it through mImageCache. Every failure goes through ReportError, which returns
 * false and so stops loading.
 */
#include "framework/text/FontData.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

#include "base/Encoding.h"
#include "base/StringUtils.h"
#include "framework/app/CommonUtils.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/Image.h"
#include "framework/display/MemoryImage.h"
#include "platform/FileSystem.h"

namespace Zest {

namespace {

// Message texts as the font tools know them (the misspelling included).
const char16_t* const kInvalidParameterType = u"Invalid Paramater Type";
const char16_t* const kListSizeMismatch = u"List Size Mismatch";

// Wide text in the code page of narrow strings; characters it lacks show as '?'.
std::string ToNarrow(const std::u16string& text)
{
    // The whole string is converted first; when that yields nothing for non-empty text, each
    // character is converted alone, so one unmappable character does not blank the whole message.
    std::string narrow = velko::narrow_string(text);
    if (!narrow.empty() || text.empty())
        return narrow;
    narrow.reserve(text.size());
    for (char16_t c : text) {
        const std::string one = velko::narrow_string(std::u16string(1, c));
        narrow += one.empty() ? std::string("?") : one;
    }
    return narrow;
}

// value x 255 toward zero, kept inside the int range.
std::int32_t ColorChannel(double fraction)
{
    // Truncation, not rounding: 0.5 gives trunc(127.5) = 127, 1.0 gives 255, -0.3 gives -76. The
    // first test is negated so that NaN, which compares false, also lands on the minimum.
    const double v = std::trunc(fraction * 255.0);
    if (!(v > double(std::numeric_limits<std::int32_t>::min())))
        return std::numeric_limits<std::int32_t>::min();
    if (v > double(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return std::int32_t(v);
}

// The whole file, read from disk (not from a pak) through the platform's file layer, so that the
// path may use either separator, any letter case and Windows-1251 letters as every other path does.
bool ReadDiskFile(const std::string& path, std::string& bytes)
{
    namespace fs = platform::fs;
    int error = 0;
    const fs::Handle handle = fs::open(velko::cp1251_to_utf8(path), fs::OpenRequest{}, error);
    if (handle == fs::invalid_handle)
        return false;
    char buffer[4096];
    // A zero or negative count ends the loop; what was read so far stays appended to the caller's
    // string and the result is still true.
    for (;;) {
        const std::int64_t count = fs::read(handle, buffer, sizeof buffer, error);
        if (count <= 0)
            break;
        bytes.append(buffer, std::size_t(count));
    }
    fs::close(handle, error);
    return true;
}

const SingleDataElementW* AsToken(const DataElement& value)
{
    // Every value that is not a list is treated as a SingleDataElementW, the token class of
    // DescParserW.h.
    return value.IsList() ? nullptr : static_cast<const SingleDataElementW*>(&value);
}

} // namespace

// ---- FontLayer ----------------------------------------------------------------------------

FontLayer::FontLayer(const FontLayer& other)
    : mFontData(other.mFontData), mRequiredTags(other.mRequiredTags), mExcludedTags(other.mExcludedTags),
      mColorMult(other.mColorMult), mColorAdd(other.mColorAdd), mImage(other.mImage),
      mDrawMode(other.mDrawMode), mOffsetX(other.mOffsetX), mOffsetY(other.mOffsetY),
      mSpacing(other.mSpacing), mMinPointSize(other.mMinPointSize), mMaxPointSize(other.mMaxPointSize),
      mPointSize(other.mPointSize), mAscent(other.mAscent), mAscentPadding(other.mAscentPadding),
      mHeight(other.mHeight), mDefaultHeight(other.mDefaultHeight),
      mLineSpacingOffset(other.mLineSpacingOffset), mBaseOrder(other.mBaseOrder)
{
    // The character blocks are owned arrays that the member list cannot copy, so CopyCodeBlocks
    // fills this layer's own blocks from the other's.
    CopyCodeBlocks(other.mCharBlocks, mCharBlocks);
}

const CharData* FontLayer::FindCharData(char16_t c) const
{
    return FindInCodeBlocks(mCharBlocks, c);
}

CharData& FontLayer::EnsureCharData(char16_t c)
{
    // The high byte picks the block and the low byte the entry: 0x0141 lands in block 1, entry
    // 0x41. A block is allocated and value-initialized the first time any of its characters is
    // needed.
    auto& block = mCharBlocks[c >> 8];
    if (!block)
        block = std::make_unique<CharData[]>(kBlockSize);
    return block[c & 0xFF];
}

// ---- FontData -----------------------------------------------------------------------------

FontData::FontData()
{
    // Starts as the identity on 0-255; SETCHARMAP and the case fallback of LoadFromImage overwrite
    // single entries.
    for (int i = 0; i < 256; ++i)
        mCharMap[i] = std::uint8_t(i);
}

FontData::~FontData()
{
    // Layers refer to cached images; drop them before the cache.
    mLayerMap.clear();
    mLayers.clear();
    mImageCache.clear();
}

bool FontData::IsValueStart(const std::u16string& text)
{
    // Digits, a sign or a quote start a number or a string, so CmdDefine refuses such names: "-X"
    // or "'A'" cannot be defined, "X1" can.
    if (text.empty())
        return false;
    const char16_t c = text[0];
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'"' || c == u'\'';
}

bool FontData::LoadDescription(ZestAppBase* app, const std::string& path)
{
    // A FontData loads once: a second call returns false without touching it. Otherwise the result
    // is true even when loading failed; success is recorded in mInitialized.
    if (mInitialized)
        return false;
    mApp = app;
    mCurrentLine.clear();
    // Set before LoadFile so that ReportError can prefix every message raised during this load.
    mErrorHeader = "Font Descriptor Error in " + path + "\r\n";
    mSourceFile = path;
    mInitialized = LoadFile(path);
    return true;
}

bool FontData::ReportError(const std::u16string& message)
{
    mErrorText = message;
    if (mApp == nullptr)
        return false;
    std::string text = mErrorHeader + ToNarrow(message);
    if (!mCurrentLine.empty())
        text += " on Line " + StrFormat("%d:\r\n\r\n", mCurrentLineNumber) + ToNarrow(mCurrentLine);
    mApp->ShowFatalError(text);
    return false;
}

bool FontData::FindLayer(const DataElement& value, FontLayer*& layer)
{
    // A list argument fails with no message; an unknown name reports "Undefined Layer". Names are
    // matched upper-cased, as NameLayer stores them.
    layer = nullptr;
    const SingleDataElementW* token = AsToken(value);
    if (token == nullptr)
        return false;
    const auto found = mLayerMap.find(WStringToUpper(token->mText));
    if (found == mLayerMap.end()) {
        ReportError(u"Undefined Layer");
        return false;
    }
    layer = found->second;
    return true;
}

bool FontData::InvalidParameter()
{
    ReportError(kInvalidParameterType);
    return false;
}

bool FontData::LayerArgument(const DataElement& value, FontLayer*& layer)
{
    // When FindLayer fails the type message follows, so an undefined layer leaves "Invalid
    // Paramater Type" in mErrorText.
    if (FindLayer(value, layer))
        return true;
    return InvalidParameter();
}

bool FontData::NumberArgument(const DataElement& value, std::int32_t& out)
{
    // Only a raw token is parsed: a name given by DEFINE is not looked up here, and out keeps its
    // value on failure.
    const SingleDataElementW* token = AsToken(value);
    int number = 0;
    if (token == nullptr || !WStringToInt(token->mText, number))
        return false;
    out = number;
    return true;
}

bool FontData::ListOfIntLists(const DataElement& value, std::vector<std::vector<int>>& out)
{
    out.clear();
    // Resolving first replaces defined names, so the outer list may itself be a defined name or
    // contain them.
    ListDataElement resolved;
    if (!ResolveElement(value, resolved))
        return false;
    for (std::size_t i = 0; i < resolved.Size(); ++i) {
        std::vector<int> item;
        // An item that does not convert stays empty: the caller skips it and fails at the end.
        if (!ElementToInts(resolved[i], item))
            item.clear();
        out.push_back(std::move(item));
    }
    return true;
}

void FontData::NameLayer(const DataElement& name, FontLayer& layer)
{
    // Callers have checked that name is no list. A duplicate name is reported, but the new layer
    // stays in mLayers under no name and the creating command still returns true.
    const std::u16string key = WStringToUpper(static_cast<const SingleDataElementW&>(name).mText);
    if (!mLayerMap.emplace(key, &layer).second)
        ReportError(u"Layer Already Exists");
}

bool FontData::RunCommand(ListDataElement& params)
{
    using Handler = bool (*)(FontData&, ListDataElement&);
    struct Command {
        const char16_t* name;
        std::size_t count;
        Handler handler;
    };
    using D = FontData;
    using P = ListDataElement;
    // Looked up in this order.
    static const Command kCommands[] = {
        {u"DEFINE", 2, [](D& d, P& p) { return d.CmdDefine(p); }},
        {u"CREATEHORZSPANRECTLIST", 3, [](D& d, P& p) { return d.CmdCreateHorzSpanRectList(p); }},
        {u"SETDEFAULTPOINTSIZE", 1, [](D& d, P& p) { return d.CmdSetDefaultPointSize(p); }},
        {u"SETCHARMAP", 2, [](D& d, P& p) { return d.CmdSetCharMap(p); }},
        {u"CREATELAYER", 1, [](D& d, P& p) { return d.CmdCreateLayer(p); }},
        {u"CREATELAYERFROM", 2, [](D& d, P& p) { return d.CmdCreateLayerFrom(p); }},
        {u"LAYERREQUIRETAGS", 2, [](D& d, P& p) { return d.CmdLayerTags(p, true); }},
        {u"LAYEREXCLUDETAGS", 2, [](D& d, P& p) { return d.CmdLayerTags(p, false); }},
        {u"LAYERPOINTRANGE", 3, [](D& d, P& p) { return d.CmdLayerPointRange(p); }},
        {u"LAYERSETPOINTSIZE", 2, [](D& d, P& p) { return d.CmdLayerSetNumber(p, &FontLayer::mPointSize); }},
        {u"LAYERSETIMAGE", 2, [](D& d, P& p) { return d.CmdLayerSetImage(p); }},
        {u"LAYERSETDRAWMODE", 2, [](D& d, P& p) { return d.CmdLayerSetDrawMode(p); }},
        {u"LAYERSETCOLORMULT", 2, [](D& d, P& p) { return d.CmdLayerSetColor(p, &FontLayer::mColorMult); }},
        {u"LAYERSETCOLORADD", 2, [](D& d, P& p) { return d.CmdLayerSetColor(p, &FontLayer::mColorAdd); }},
        {u"LAYERSETASCENT", 2, [](D& d, P& p) { return d.CmdLayerSetNumber(p, &FontLayer::mAscent); }},
        {u"LAYERSETASCENTPADDING", 2,
         [](D& d, P& p) { return d.CmdLayerSetNumber(p, &FontLayer::mAscentPadding); }},
        {u"LAYERSETLINESPACINGOFFSET", 2,
         [](D& d, P& p) { return d.CmdLayerSetNumber(p, &FontLayer::mLineSpacingOffset); }},
        {u"LAYERSETOFFSET", 2, [](D& d, P& p) { return d.CmdLayerSetOffset(p); }},
        {u"LAYERSETCHARWIDTHS", 3, [](D& d, P& p) { return d.CmdLayerSetCharInts(p, &CharData::mWidth); }},
        {u"LAYERSETSPACING", 2, [](D& d, P& p) { return d.CmdLayerSetNumber(p, &FontLayer::mSpacing); }},
        {u"LAYERSETIMAGEMAP", 3, [](D& d, P& p) { return d.CmdLayerSetImageMap(p); }},
        {u"LAYERSETCHAROFFSETS", 3, [](D& d, P& p) { return d.CmdLayerSetCharOffsets(p); }},
        {u"LAYERSETKERNINGPAIRS", 3, [](D& d, P& p) { return d.CmdLayerSetKerningPairs(p); }},
        {u"LAYERSETBASEORDER", 2, [](D& d, P& p) { return d.CmdLayerSetNumber(p, &FontLayer::mBaseOrder); }},
        {u"LAYERSETCHARORDERS", 3, [](D& d, P& p) { return d.CmdLayerSetCharInts(p, &CharData::mOrder); }},
    };

    // An empty command or one starting with a list is unknown. Names match case-insensitively and
    // the count excludes the name: "LayerSetOffset Main (2, 3)" gives three params and matches
    // count 2, so each handler may index params[1] to params[count] without checks.
    if (params.Size() == 0 || params[0].IsList())
        return ReportError(u"Unknown Command");
    const std::u16string name = WStringToUpper(static_cast<const SingleDataElementW&>(params[0]).mText);
    for (const Command& command : kCommands) {
        if (name != command.name)
            continue;
        if (params.Size() - 1 != command.count)
            return ReportError(u"Invalid Number of Parameters");
        return command.handler(*this, params);
    }
    return ReportError(u"Unknown Command");
}

bool FontData::CmdDefine(ListDataElement& params)
{
    // The name must be a token that cannot be read as a value (see IsValueStart).
    const SingleDataElementW* name = AsToken(params[1]);
    if (name == nullptr)
        return InvalidParameter();
    const std::u16string key = WStringToUpper(name->mText);
    if (IsValueStart(key))
        return InvalidParameter();
    // Erased before the value is resolved, so the value never sees the old meaning of the same
    // name, and a failing list leaves the name undefined.
    mDefines.erase(key);

    const DataElement& value = params[2];
    std::unique_ptr<DataElement> stored;
    // A list is resolved now, so later redefinitions of the names it used do not change it; a
    // token naming a define copies that value, and any other token is stored as written, quotes
    // included.
    if (value.IsList()) {
        auto list = std::make_unique<ListDataElement>();
        if (!ResolveList(static_cast<const ListDataElement&>(value), *list))
            return false;
        stored = std::move(list);
    } else if (const DataElement* defined = FindDefine(static_cast<const SingleDataElementW&>(value).mText)) {
        stored = defined->Clone();
    } else {
        stored = value.Clone();
    }
    mDefines[key] = std::move(stored);
    return true;
}

bool FontData::CmdCreateHorzSpanRectList(ListDataElement& params)
{
    const SingleDataElementW* name = AsToken(params[1]);
    std::vector<int> rect;
    std::vector<int> widths;
    // The rectangles run left to right from rect's x, keeping its y and height: rect (10, 5, 0,
    // 20) with widths (3, 4) defines ((10, 5, 3, 20), (13, 5, 4, 20)). Any existing define of the
    // name is replaced.
    if (name == nullptr || !ElementToInts(params[2], rect) || rect.size() != 4 || !ElementToInts(params[3], widths))
        return InvalidParameter();

    auto list = std::make_unique<ListDataElement>();
    // Summed in 64 bits and kept in the int range: a long row must not overflow.
    std::int64_t x = rect[0];
    for (int width : widths) {
        auto entry = std::make_unique<ListDataElement>();
        const std::int64_t clamped = std::clamp<std::int64_t>(x, INT32_MIN, INT32_MAX);
        for (int v : {int(clamped), rect[1], width, rect[3]})
            entry->Add(std::make_unique<SingleDataElementW>(WidenString(StrFormat("%d", v))));
        list->Add(std::move(entry));
        x += width;
    }
    mDefines[WStringToUpper(name->mText)] = std::move(list);
    return true;
}

bool FontData::CmdSetDefaultPointSize(ListDataElement& params)
{
    if (!NumberArgument(params[1], mDefaultPointSize))
        return InvalidParameter();
    return true;
}

bool FontData::CmdSetCharMap(ListDataElement& params)
{
    std::vector<std::u16string> from;
    std::vector<std::u16string> to;
    if (!ElementToStrings(params[1], from) || !ElementToStrings(params[2], to))
        return InvalidParameter();
    if (from.size() != to.size())
        return ReportError(kListSizeMismatch);
    bool ok = true;
    for (std::size_t i = 0; i < from.size(); ++i) {
        // Codes map low byte to low byte, so a code above 255 counts by its low 8 bits only.
        // Entries that are not one character long are skipped while the others still apply, and
        // the command then fails.
        if (from[i].size() != 1 || to[i].size() != 1) {
            ok = false;
            continue;
        }
        mCharMap[from[i][0] & 0xFF] = std::uint8_t(to[i][0] & 0xFF);
    }
    return ok || InvalidParameter();
}

bool FontData::CmdCreateLayer(ListDataElement& params)
{
    // A list name is refused before any layer is created, so NameLayer always gets a token.
    if (params[1].IsList())
        return InvalidParameter();
    mLayers.emplace_back(this);
    NameLayer(params[1], mLayers.back());
    return true;
}

bool FontData::CmdCreateLayerFrom(ListDataElement& params)
{
    FontLayer* source = nullptr;
    if (params[1].IsList())
        return InvalidParameter();
    if (!LayerArgument(params[2], source))
        return false;
    // The source is copied as it stands now, through the FontLayer copy constructor, and the copy
    // is then named.
    mLayers.emplace_back(*source);
    NameLayer(params[1], mLayers.back());
    return true;
}

bool FontData::CmdLayerTags(ListDataElement& params, bool required)
{
    FontLayer* layer = nullptr;
    if (!LayerArgument(params[1], layer))
        return false;
    std::vector<std::u16string> tags;
    if (!ElementToStrings(params[2], tags))
        return InvalidParameter();
    // Each call appends, so repeated tag commands add to the list; tags are stored upper-cased.
    auto& target = required ? layer->mRequiredTags : layer->mExcludedTags;
    for (const std::u16string& tag : tags)
        target.push_back(WStringToUpper(tag));
    return true;
}

bool FontData::CmdLayerPointRange(ListDataElement& params)
{
    FontLayer* layer = nullptr;
    if (!LayerArgument(params[1], layer))
        return false;
    std::int32_t low = 0;
    std::int32_t high = 0;
    // Both bounds must parse before either is stored, so a bad high bound leaves the old range in
    // place.
    if (!NumberArgument(params[2], low) || !NumberArgument(params[3], high))
        return InvalidParameter();
    layer->mMinPointSize = low;
    layer->mMaxPointSize = high;
    return true;
}

bool FontData::CmdLayerSetNumber(ListDataElement& params, std::int32_t FontLayer::*field)
{
    FontLayer* layer = nullptr;
    if (!LayerArgument(params[1], layer))
        return false;
    std::int32_t value = 0;
    if (!NumberArgument(params[2], value))
        return InvalidParameter();
    // field selects the member, letting one handler serve point size, ascent, ascent padding, line
    // spacing offset, spacing and base order.
    layer->*field = value;
    return true;
}

bool FontData::CmdLayerSetImage(ListDataElement& params)
{
    FontLayer* layer = nullptr;
    if (!LayerArgument(params[1], layer))
        return false;
    std::u16string file;
    if (!ElementToString(params[2], file))
        return InvalidParameter();
    // The image path is taken relative to the directory of the description file.
    const std::string path = ResolveRelativePath(WStringToString(file), GetFileDir(mSourceFile, false));

    // Layers naming the same resolved path share one handle through mImageCache, so the image is
    // acquired and palettized once per FontData.
    const auto cached = mImageCache.find(path);
    if (cached != mImageCache.end()) {
        layer->mImage.Assign(cached->second);
        return true;
    }
    // Falls back to gZestAppBase when the font was loaded without an app.
    ZestAppBase* app = mApp != nullptr ? mApp : gZestAppBase;
    if (app == nullptr)
        return ReportError(u"Failed to Load Image");
    bool created = false;
    SharedImageHandle handle = app->AcquireSharedImage(path, "", &created);
    Image* image = handle.GetImage();
    if (image == nullptr)
        return ReportError(u"Failed to Load Image");
    // Palettized only when the acquire reports that it created the image; an image that already
    // existed is left as it is.
    if (created) {
        if (auto* memory = dynamic_cast<MemoryImage*>(image))
            memory->Palettize();
    }
    layer->mImage.Assign(handle);
    mImageCache[path].Assign(handle);
    return true;
}

bool FontData::CmdLayerSetDrawMode(ListDataElement& params)
{
    FontLayer* layer = nullptr;
    if (!LayerArgument(params[1], layer))
        return false;
    std::int32_t mode = 0;
    // Only modes 0 and 1 are accepted.
    if (!NumberArgument(params[2], mode) || (mode != 0 && mode != 1))
        return InvalidParameter();
    layer->mDrawMode = mode;
    return true;
}

bool FontData::CmdLayerSetColor(ListDataElement& params, Color FontLayer::*field)
{
    FontLayer* layer = nullptr;
    if (!LayerArgument(params[1], layer))
        return false;
    std::vector<double> values;
    // Four fractions, each through ColorChannel: (1, 0.5, 0, 1) gives 255, 127, 0, 255.
    if (!ElementToDoubles(params[2], values) || values.size() != 4)
        return InvalidParameter();
    layer->*field = Color(ColorChannel(values[0]), ColorChannel(values[1]), ColorChannel(values[2]),
                          ColorChannel(values[3]));
    return true;
}

bool FontData::CmdLayerSetOffset(ListDataElement& params)
{
    FontLayer* layer = nullptr;
    if (!LayerArgument(params[1], layer))
        return false;
    std::vector<int> point;
    if (!ElementToInts(params[2], point) || point.size() != 2)
        return InvalidParameter();
    layer->mOffsetX = point[0];
    layer->mOffsetY = point[1];
    return true;
}

bool FontData::CmdLayerSetCharInts(ListDataElement& params, std::int32_t CharData::*field)
{
    FontLayer* layer = nullptr;
    if (!LayerArgument(params[1], layer))
        return false;
    std::vector<std::u16string> chars;
    std::vector<int> values;
    if (!ElementToStrings(params[2], chars) || !ElementToInts(params[3], values))
        return InvalidParameter();
    if (chars.size() != values.size())
        return ReportError(kListSizeMismatch);
    bool ok = true;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        // Entries that are not one character long are skipped while the rest apply; the command
        // then fails.
        if (chars[i].size() != 1) {
            ok = false;
            continue;
        }
        // field picks mWidth or mOrder; a character's data is created the first time it is named.
        layer->EnsureCharData(chars[i][0]).*field = values[i];
    }
    return ok || InvalidParameter();
}

bool FontData::CmdLayerSetImageMap(ListDataElement& params)
{
    FontLayer* layer = nullptr;
    if (!LayerArgument(params[1], layer))
        return false;
    std::vector<std::u16string> chars;
    std::vector<std::vector<int>> rects;
    if (!ElementToStrings(params[2], chars) || !ListOfIntLists(params[3], rects))
        return InvalidParameter();
    if (chars.size() != rects.size())
        return ReportError(kListSizeMismatch);
    // The layer's image must be set first, because every rectangle is checked against its size.
    const Image* image = layer->mImage.GetImage();
    if (image == nullptr)
        return ReportError(u"Layer image not set");

    bool ok = true;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (chars[i].size() != 1 || rects[i].size() != 4) {
            ok = false;
            continue;
        }
        // Bounds are summed in 64 bits so x plus width cannot wrap: x 2147483000 with width 1000
        // is refused. A bad rectangle stops the command at once, leaving earlier entries of the
        // list stored.
        const std::vector<int>& r = rects[i];
        // A negative size is refused too: the glyph packing and the blits take sizes as extents.
        if (r[0] < 0 || r[1] < 0 || r[2] < 0 || r[3] < 0 || std::int64_t(r[0]) + r[2] > image->GetWidth() ||
            std::int64_t(r[1]) + r[3] > image->GetHeight())
            return ReportError(u"Image rectangle out of bounds");
        layer->EnsureCharData(chars[i][0]).mImageRect = Rect(r[0], r[1], r[2], r[3]);
    }

    // The default height is recomputed over every glyph of the layer, set here or before, as
    // rectangle height plus vertical offset: height 20 with offset 3 counts 23. Offsets set by a
    // later LAYERSETCHAROFFSETS do not change it.
    std::int64_t tallest = 0;
    for (const auto& block : layer->mCharBlocks) {
        if (!block)
            continue;
        for (int i = 0; i < FontLayer::kBlockSize; ++i)
            tallest = std::max<std::int64_t>(tallest, std::int64_t(block[i].mImageRect.mHeight) + block[i].mOffsetY);
    }
    layer->mDefaultHeight = std::int32_t(std::min<std::int64_t>(tallest, INT32_MAX));
    return ok || InvalidParameter();
}

bool FontData::CmdLayerSetCharOffsets(ListDataElement& params)
{
    FontLayer* layer = nullptr;
    if (!LayerArgument(params[1], layer))
        return false;
    std::vector<std::u16string> chars;
    std::vector<std::vector<int>> points;
    if (!ElementToStrings(params[2], chars) || !ListOfIntLists(params[3], points))
        return InvalidParameter();
    if (chars.size() != points.size())
        return ReportError(kListSizeMismatch);
    bool ok = true;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (chars[i].size() != 1 || points[i].size() != 2) {
            ok = false;
            continue;
        }
        // Each point is (x, y) and goes into the glyph's offsets; its y is what LAYERSETIMAGEMAP
        // adds to the rectangle height.
        CharData& data = layer->EnsureCharData(chars[i][0]);
        data.mOffsetX = points[i][0];
        data.mOffsetY = points[i][1];
    }
    return ok || InvalidParameter();
}

bool FontData::CmdLayerSetKerningPairs(ListDataElement& params)
{
    FontLayer* layer = nullptr;
    if (!LayerArgument(params[1], layer))
        return false;
    std::vector<std::u16string> pairs;
    std::vector<int> offsets;
    if (!ElementToStrings(params[2], pairs) || !ElementToInts(params[3], offsets))
        return InvalidParameter();
    if (pairs.size() != offsets.size())
        return ReportError(kListSizeMismatch);
    bool ok = true;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // Each entry is two characters: "AV" with -2 stores -2 under V in the data of A.
        if (pairs[i].size() != 2) {
            ok = false;
            continue;
        }
        auto& block = layer->mCharBlocks[pairs[i][0] >> 8];
        // Kerning only attaches to characters that have data: the rest of the list is dropped.
        if (!block)
            return true;
        // Only the low 8 bits survive, read as a signed byte: -2 stays -2, 300 becomes 44.
        block[pairs[i][0] & 0xFF].mKerning[pairs[i][1]] = std::int8_t(std::uint8_t(offsets[i] & 0xFF));
    }
    return ok || InvalidParameter();
}

bool FontData::LoadFromImage(Image* image, const std::string& widthsPath)
{
    // Builds a single layer with no description file; refused once the font is initialized.
    if (mInitialized)
        return false;
    mLayers.emplace_back(this);
    FontLayer& layer = mLayers.back();
    // The one layer is registered under the empty name.
    mLayerMap.emplace(std::u16string(), &layer);
    layer.mImage.SetPrivateImage(image);
    // A null image gives height 0. Height and ascent start at the image height; the ascent is then
    // replaced by the value read from the file.
    const std::int32_t imageHeight = image != nullptr ? image->GetHeight() : 0;
    layer.mDefaultHeight = imageHeight;
    layer.mAscent = imageHeight;

    std::string bytes;
    if (!ReadDiskFile(widthsPath, bytes))
        return false;
    std::istringstream in(bytes);
    in.imbue(std::locale::classic());
    mSourceFile = widthsPath;

    // The widths file is text: the space width, the ascent, then character and width pairs, e.g.
    // "5 12 A 7 B 6" gives space width 5, ascent 12, A at x 0 width 7 and B at x 7 width 6.
    // Reading a character skips whitespace, so a pair cannot name a blank.
    int spaceWidth = 0;
    in >> spaceWidth;
    layer.EnsureCharData(u' ').mWidth = spaceWidth;
    int ascent = 0;
    in >> ascent;
    layer.mAscent = ascent;

    std::int64_t x = 0;
    while (!in.fail()) {
        char c = 0;
        int width = 0;
        in >> c >> width;
        // A failed extraction leaves c at 0, so the end of the text or a malformed pair ends the
        // loop.
        if (c == 0)
            break;
        CharData& data = layer.EnsureCharData(char16_t(static_cast<unsigned char>(c)));
        // A negative width would give the glyph a negative extent; it has none instead.
        const std::int32_t extent = std::max(width, 0);
        // Glyphs are laid left to right in the image, each starting where the previous extent
        // ended, with x held to the int range.
        data.mImageRect = Rect(std::int32_t(std::min<std::int64_t>(x, INT32_MAX)), 0, extent, imageHeight);
        data.mWidth = width;
        x += extent;
    }

    // Block 0 exists because the space entry created it. A letter with no width in one case
    // borrows the other case: with only 'a' in the file, 'A' maps to 'a'.
    const CharData* block = layer.mCharBlocks[0].get();
    for (char16_t upper = u'A'; upper <= u'Z'; ++upper) {
        const char16_t lower = char16_t(upper + 32);
        if (block[upper].mWidth == 0 && block[lower].mWidth != 0)
            mCharMap[upper] = std::uint8_t(lower);
    }
    for (char16_t lower = u'a'; lower <= u'z'; ++lower) {
        const char16_t upper = char16_t(lower - 32);
        if (block[lower].mWidth == 0 && block[upper].mWidth != 0)
            mCharMap[lower] = std::uint8_t(upper);
    }
    mInitialized = true;
    return true;
}

} // namespace Zest
