#pragma once
// The loaded content of an image font, shared by an ImageFont and its clones: layers of glyph
// images with per-character data, the character map, the default point size and the defines of the
// description file. Filled once, from a description file (commands of the description language)
// or from a glyph strip with a widths file, and never changed afterwards.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/display/SharedImage.h"
#include "framework/graphics/Color.h"
#include "framework/text/DescParserW.h"

namespace Zest {

class FontData;
class Image;
class ZestAppBase;

// What one layer knows of one character.
class CharData {
public:
    virtual ~CharData() = default;

    // The glyph's rectangle in the layer image.
    Rect mImageRect;
    // Where the rectangle goes: x from the pen position, y from the layer's top line.
    std::int32_t mOffsetX = 0;
    std::int32_t mOffsetY = 0;
    // Extra advance when the keyed character follows this one.
    std::map<char16_t, std::int8_t> mKerning;
    // Advance width.
    std::int32_t mWidth = 0;
    // Added to the layer's base order.
    std::int32_t mOrder = 0;
};

// One layer of glyphs: an image, its characters and how they are coloured, placed and ordered.
class FontLayer {
public:
    static constexpr int kBlockCount = 256;
    static constexpr int kBlockSize = 256;

    explicit FontLayer(FontData* fontData) : mFontData(fontData) {}
    // Deep copy of tags and character blocks; the image handle refers to the same image (a private
    // image is referred to, never owned, by the copy).
    FontLayer(const FontLayer& other);
    FontLayer& operator=(const FontLayer&) = delete;
    virtual ~FontLayer() = default;

    // The data of c: entry c mod 256 of block c / 256, or of block 0 when that block does not exist;
    // null when neither exists.
    const CharData* FindCharData(char16_t c) const;
    // The data of c in its own block, made (all zero) when missing.
    CharData& EnsureCharData(char16_t c);

    FontData* mFontData;
    // Upper-cased.
    std::vector<std::u16string> mRequiredTags;
    std::vector<std::u16string> mExcludedTags;
    // Block b holds the codes b * 256 to b * 256 + 255; null until something is stored in it.
    std::array<std::unique_ptr<CharData[]>, kBlockCount> mCharBlocks;
    Color mColorMult{255, 255, 255, 255};
    Color mColorAdd{0, 0, 0, 0};
    SharedImageHandle mImage;
    // -1 keeps the context's mode; 0 normal; 1 additive.
    std::int32_t mDrawMode = -1;
    std::int32_t mOffsetX = 0;
    std::int32_t mOffsetY = 0;
    std::int32_t mSpacing = 0;
    std::int32_t mMinPointSize = -1;
    // -1: no upper limit.
    std::int32_t mMaxPointSize = -1;
    // The size the glyph image was drawn at; 0: not scaled by point size.
    std::int32_t mPointSize = 0;
    std::int32_t mAscent = 0;
    std::int32_t mAscentPadding = 0;
    // Explicit line height, used instead of mDefaultHeight when not 0.
    std::int32_t mHeight = 0;
    std::int32_t mDefaultHeight = 0;
    std::int32_t mLineSpacingOffset = 0;
    std::int32_t mBaseOrder = 0;
};

// Tables keyed by UTF-16 code, as FontLayer::mCharBlocks: entry c mod 256 of block c / 256, or of
// block 0 when that block does not exist; null when neither exists.
template <typename T, std::size_t N>
const T* FindInCodeBlocks(const std::array<std::unique_ptr<T[]>, N>& blocks, char16_t c)
{
    static_assert(N == FontLayer::kBlockCount, "one block per high byte of a code");
    if (const auto& block = blocks[c >> 8])
        return &block[c & 0xFF];
    if (const auto& block = blocks[0])
        return &block[c & 0xFF];
    return nullptr;
}

// A deep copy of the blocks that exist in from; the others stay as they are in to.
template <typename T, std::size_t N>
void CopyCodeBlocks(const std::array<std::unique_ptr<T[]>, N>& from, std::array<std::unique_ptr<T[]>, N>& to)
{
    static_assert(N == FontLayer::kBlockCount, "one block per high byte of a code");
    for (std::size_t b = 0; b < N; ++b) {
        if (!from[b])
            continue;
        to[b] = std::make_unique<T[]>(FontLayer::kBlockSize);
        std::copy(from[b].get(), from[b].get() + FontLayer::kBlockSize, to[b].get());
    }
}

class FontData : public DescParserW {
public:
    // Empty: no layers, identity character map, no application.
    FontData();
    ~FontData() override;

    // False, doing nothing, when already loaded; else true, and mInitialized tells whether the file
    // loaded. Errors are shown through the application; a file that cannot be opened shows nothing.
    bool LoadDescription(ZestAppBase* app, const std::string& path);
    // One layer drawn from the strip (not owned), its glyphs side by side in the order of the widths
    // file. False when already loaded or when the widths file cannot be opened.
    bool LoadFromImage(Image* image, const std::string& widthsPath);

    // The layer named by a token (any case); an unknown name reports "Undefined Layer". A list
    // names nothing (no message).
    bool FindLayer(const DataElement& value, FontLayer*& layer);
    bool RunCommand(ListDataElement& params) override;
    // Shows the message with the file, the command's line and text in the application's fatal-error
    // box; always false. Without an application nothing is shown.
    bool ReportError(const std::u16string& message) override;
    // The first character is a digit, '+', '-' or a quote.
    static bool IsValueStart(const std::u16string& text);

    bool mInitialized = false;
    std::int32_t mRefCount = 0;
    // Not owned.
    ZestAppBase* mApp = nullptr;
    std::int32_t mDefaultPointSize = 0;
    // Applied to codes 0-255 before lookup.
    std::array<std::uint8_t, 256> mCharMap;
    // One handle per resolved path.
    std::map<std::string, SharedImageHandle> mImageCache;
    // In creation order; a list, so that the pointers in mLayerMap stay valid.
    std::list<FontLayer> mLayers;
    // Upper-cased names.
    std::map<std::u16string, FontLayer*> mLayerMap;
    std::string mSourceFile;
    std::string mErrorHeader;

private:
    // The command handlers; each returns the command's result. params[0] is the name.
    bool CmdDefine(ListDataElement& params);
    bool CmdCreateHorzSpanRectList(ListDataElement& params);
    bool CmdSetDefaultPointSize(ListDataElement& params);
    bool CmdSetCharMap(ListDataElement& params);
    bool CmdCreateLayer(ListDataElement& params);
    bool CmdCreateLayerFrom(ListDataElement& params);
    bool CmdLayerTags(ListDataElement& params, bool required);
    bool CmdLayerPointRange(ListDataElement& params);
    bool CmdLayerSetNumber(ListDataElement& params, std::int32_t FontLayer::*field);
    bool CmdLayerSetImage(ListDataElement& params);
    bool CmdLayerSetDrawMode(ListDataElement& params);
    bool CmdLayerSetColor(ListDataElement& params, Color FontLayer::*field);
    bool CmdLayerSetOffset(ListDataElement& params);
    bool CmdLayerSetCharInts(ListDataElement& params, std::int32_t CharData::*field);
    bool CmdLayerSetImageMap(ListDataElement& params);
    bool CmdLayerSetCharOffsets(ListDataElement& params);
    bool CmdLayerSetKerningPairs(ListDataElement& params);

    // Registers a new layer under the name; a taken name reports "Layer Already Exists" and
    // leaves the layer unnamed.
    void NameLayer(const DataElement& name, FontLayer& layer);
    // A layer argument: FindLayer, then "Invalid Paramater Type" when it failed.
    bool LayerArgument(const DataElement& value, FontLayer*& layer);
    // A plain number token, neither unquoted nor resolved.
    static bool NumberArgument(const DataElement& value, std::int32_t& out);
    // Each item of a list of lists converted to ints.
    bool ListOfIntLists(const DataElement& value, std::vector<std::vector<int>>& out);
    bool InvalidParameter();
};

} // namespace Zest
