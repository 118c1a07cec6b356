/*
 * Measures text and prepares the active layers of an image font whose loaded FontData is shared,
 * by reference count, among the font and its clones. Construction loads the data and builds the
 * active layers once. The point size, scale and tag setters only mark the layers stale, and each
 * width query calls EnsureActiveLayers first, so the rebuild happens on next use.
 * BuildActiveLayers picks the layers whose point range and tags fit, gives each either the layer's
 * own image and rectangles or a scaled strip it owns, and derives the font metrics from the picked
 * layers. A width is the largest, over active layers, of the scaled advance plus kerning and
 * spacing.
 */
#include "framework/text/ImageFont.h"

#include <algorithm>
#include <cmath>

#include "base/Encoding.h"
#include "base/TextConversion.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/text/FontData.h"

namespace Zest {

namespace {

// Larger scaled glyph images than this (in pixels) are not made: the layer then draws nothing.
constexpr std::int64_t kMaxScaledPixels = std::int64_t(1) << 26;

// The advances of a text, each after the character before it, summed in 64 bits.
template <typename Char, typename WidthAfter>
int SumOfWidths(const std::basic_string<Char>& text, WidthAfter widthAfter)
{
    // The first character is passed previous 0, so it gets no kerning or spacing; "AB" sums
    // widthAfter('A', 0) and widthAfter('B', 'A').
    std::int64_t width = 0;
    Char previous = 0;
    for (Char c : text) {
        width += widthAfter(c, previous);
        previous = c;
    }
    return image_font::TruncToInt(double(width));
}

} // namespace

namespace image_font {

LayerScale LayerScale::For(const FontLayer& layer, int pointSize, double scale)
{
    LayerScale f{scale, 1.0};
    // Example: point size 24, scale 1.5 and a layer drawn at 16 give 36 / 16, so Apply(10) is
    // trunc(360 / 16) = 22; a layer without a point size keeps scale / 1.
    if (layer.mPointSize != 0)
        f = LayerScale{double(pointSize) * scale, double(layer.mPointSize)};
    // The denominator is whole; with |numerator| < 2^21, v x numerator (|v| < 2^31) is exact and
    // dividing it by the same number gives v back exactly.
    f.mWhole = f.mNumerator == f.mDenominator && f.mNumerator != 0.0 && std::fabs(f.mNumerator) < 2097152.0;
    return f;
}

int KerningOf(const CharData* data, char16_t next)
{
    // Kerning is stored as int8, so a result lies in -128..127.
    if (data == nullptr || data->mKerning.empty())
        return 0;
    const auto found = data->mKerning.find(next);
    return found != data->mKerning.end() ? found->second : 0;
}

} // namespace image_font

using image_font::LayerScale;
using image_font::TruncToInt;
using image_font::KerningOf;

// ---- ActiveFontLayer ----------------------------------------------------------------------

ActiveFontLayer::ActiveFontLayer(const ActiveFontLayer& other)
    : mBaseLayer(other.mBaseLayer), mImage(other.mImage), mOwnsImage(other.mOwnsImage)
{
    // Only BuildActiveLayers sets mOwnsImage, and it always creates the owned image as a
    // MemoryImage, which makes this cast hold; the copy gets its own image so that each destructor
    // deletes only its own.
    if (mOwnsImage && mImage != nullptr)
        mImage = new MemoryImage(*static_cast<MemoryImage*>(other.mImage));
    CopyCodeBlocks(other.mRectBlocks, mRectBlocks);
}

ActiveFontLayer::~ActiveFontLayer()
{
    if (mOwnsImage)
        delete mImage;
}

const Rect* ActiveFontLayer::FindRect(char16_t c) const
{
    return FindInCodeBlocks(mRectBlocks, c);
}

// ---- ImageFont ----------------------------------------------------------------------------

ImageFont::ImageFont(ZestAppBase* app, const std::string& path) : mFontData(new FontData())
{
    // The count starts at 1 for this font; a failed load still leaves a usable font whose data has
    // mInitialized false.
    mFontData->mRefCount = 1;
    mFontData->LoadDescription(app, path);
    FinishLoad();
}

ImageFont::ImageFont(Image* image, const std::string& widthsPath) : mFontData(new FontData())
{
    mFontData->mRefCount = 1;
    mFontData->LoadFromImage(image, widthsPath);
    FinishLoad();
}

void ImageFont::FinishLoad()
{
    mPointSize = mFontData->mDefaultPointSize;
    BuildActiveLayers();
    mWhitenScaledImages = false;
    mActiveLayersValid = true;
}

ImageFont::ImageFont(const ImageFont& other)
    : Font(other), mFontData(other.mFontData), mPointSize(other.mPointSize), mTags(other.mTags),
      mActiveLayersValid(other.mActiveLayersValid), mScale(other.mScale),
      mWhitenScaledImages(other.mWhitenScaledImages)
{
    // Active layers are copied only when valid; otherwise the list stays empty and the copied
    // false flag makes the next use rebuild.
    ++mFontData->mRefCount;
    if (other.mActiveLayersValid) {
        for (const ActiveFontLayer& active : other.mActiveLayers)
            mActiveLayers.emplace_back(active);
    }
}

ImageFont::~ImageFont()
{
    // Active layers point into the font data: they go first.
    mActiveLayers.clear();
    // The font that drops the last reference deletes the shared data.
    if (--mFontData->mRefCount <= 0)
        delete mFontData;
}

Font* ImageFont::Clone()
{
    return new ImageFont(*this);
}

void ImageFont::BuildActiveLayers()
{
    // Uninitialized data keeps the layers and metrics untouched; the constructors never have built
    // any.
    if (!mFontData->mInitialized)
        return;
    mActiveLayers.clear();
    mAscent = 0;
    mAscentPadding = 0;
    mHeight = 0;
    mLineSpacingOffset = 0;
    bool first = true;

    for (FontLayer& layer : mFontData->mLayers) {
        // A minimum of -1 admits any size; example: at size 12, a layer with minimum 14 is
        // skipped.
        if (mPointSize < layer.mMinPointSize || (layer.mMaxPointSize != -1 && layer.mMaxPointSize < mPointSize))
            continue;
        const auto hasTag = [this](const std::u16string& tag) {
            return std::find(mTags.begin(), mTags.end(), tag) != mTags.end();
        };
        // A layer is used only when every required tag is set and no excluded tag is; both sides
        // are upper-cased, so the comparison ignores case.
        if (!std::all_of(layer.mRequiredTags.begin(), layer.mRequiredTags.end(), hasTag) ||
            std::any_of(layer.mExcludedTags.begin(), layer.mExcludedTags.end(), hasTag))
            continue;

        ActiveFontLayer& active = mActiveLayers.emplace_back();
        active.mBaseLayer = &layer;
        double s = 1.0;
        double d = 1.0;
        // A scaled copy is needed when the font scale is not 1 or the layer was drawn at another
        // point size; example: layer size 16, font size 24, scale 1 gives s = 24, d = 16.
        if (mScale != 1.0 || (layer.mPointSize != 0 && layer.mPointSize != mPointSize)) {
            if (layer.mPointSize != 0) {
                s = double(mPointSize) * mScale;
                d = layer.mPointSize;
            } else {
                s = mScale;
            }
            // Without an application in the font data, the global one is used.
            ZestAppBase* app = mFontData->mApp != nullptr ? mFontData->mApp : gZestAppBase;
            auto* image = new MemoryImage(app);
            active.mImage = image;
            active.mOwnsImage = true;

            // One row of glyphs, side by side, every character of an existing block included.
            std::int64_t penX = 0;
            std::int64_t rowHeight = 0;
            for (int b = 0; b < FontLayer::kBlockCount; ++b) {
                if (!layer.mCharBlocks[b])
                    continue;
                active.mRectBlocks[b] = std::make_unique<Rect[]>(FontLayer::kBlockSize);
                // All 256 entries of an existing block get a rectangle, zero-size ones included;
                // scaled widths 10 and 7 place two glyphs at x 0 and x 10.
                for (int i = 0; i < FontLayer::kBlockSize; ++i) {
                    const Rect& source = layer.mCharBlocks[b][i].mImageRect;
                    // A negative scale gives no glyph rather than a negative extent.
                    const int w = std::max(0, TruncToInt(double(source.mWidth) * s * (1.0 / d)));
                    const int h = std::max(0, TruncToInt(double(source.mHeight) * s * (1.0 / d)));
                    active.mRectBlocks[b][i] = Rect(TruncToInt(double(penX)), 0, w, h);
                    penX += w;
                    rowHeight = std::max<std::int64_t>(rowHeight, h);
                }
            }
            // When the strip is too large for int or over 2^26 pixels, the image is left uncreated
            // while the rectangles stay set.
            if (penX <= INT32_MAX && rowHeight <= INT32_MAX && penX * rowHeight <= kMaxScaledPixels) {
                image->Create(std::int32_t(penX), std::int32_t(rowHeight));
                if (Image* source = layer.mImage.GetImage()) {
                    Graphics g(image);
                    for (int b = 0; b < FontLayer::kBlockCount; ++b) {
                        if (!layer.mCharBlocks[b])
                            continue;
                        for (int i = 0; i < FontLayer::kBlockSize; ++i) {
                            const Rect& from = layer.mCharBlocks[b][i].mImageRect;
                            const Rect& to = active.mRectBlocks[b][i];
                            // Glyphs with an empty source or target rectangle are not drawn.
                            if (from.mWidth > 0 && from.mHeight > 0 && to.mWidth > 0 && to.mHeight > 0)
                                g.DrawImageScaled(source, to, from);
                        }
                    }
                }
                if (mWhitenScaledImages) {
                    if (std::uint32_t* bits = image->GetBits()) {
                        for (std::size_t p = 0, n = image->PixelCount(); p < n; ++p)
                            bits[p] |= 0x00FFFFFFu;
                        image->BitsChanged();
                    }
                }
                image->Palettize();
            }
        } else {
            // The layer's image is referred to, not owned, and may be null; the rectangles are its
            // own, unscaled.
            active.mImage = layer.mImage.GetImage();
            active.mOwnsImage = false;
            for (int b = 0; b < FontLayer::kBlockCount; ++b) {
                if (!layer.mCharBlocks[b])
                    continue;
                active.mRectBlocks[b] = std::make_unique<Rect[]>(FontLayer::kBlockSize);
                for (int i = 0; i < FontLayer::kBlockSize; ++i)
                    active.mRectBlocks[b][i] = layer.mCharBlocks[b][i].mImageRect;
            }
        }

        // Metrics use the same factor as the glyphs; unscaled layers have s = d = 1. Ascent and
        // height take the largest over layers, starting from 0; padding takes the smallest and
        // line spacing the largest, both seeded by the first layer, so negative values survive.
        const auto metric = [s, d](std::int32_t v) { return TruncToInt(double(v) * s / d); };
        mAscent = std::max(mAscent, metric(layer.mAscent));
        mHeight = std::max(mHeight, metric(layer.mHeight != 0 ? layer.mHeight : layer.mDefaultHeight));
        const int padding = metric(layer.mAscentPadding);
        mAscentPadding = first ? padding : std::min(mAscentPadding, padding);
        const int spacing = metric(layer.mLineSpacingOffset);
        mLineSpacingOffset = first ? spacing : std::max(mLineSpacingOffset, spacing);
        first = false;
    }
}

void ImageFont::EnsureActiveLayers()
{
    if (mActiveLayersValid)
        return;
    BuildActiveLayers();
    mActiveLayersValid = true;
}

char16_t ImageFont::MapChar(char16_t c) const
{
    if (c >= 256) {
        // Typed or converted text holds true UTF-16 (Cyrillic at U+0410...), while the glyphs of an
        // 8-bit font sit at their Windows-1251 bytes: such a code takes its byte's glyph, unless an
        // active layer has glyphs of the code's own block.
        char byte = 0;
        if (!velko::utf16_char_to_cp1251(c, byte))
            return c;
        for (const ActiveFontLayer& active : mActiveLayers) {
            // Any active layer holding the code's own block keeps the code as it is.
            if (active.mBaseLayer->mCharBlocks[c >> 8])
                return c;
        }
        c = static_cast<unsigned char>(byte);
    }
    // Here c is below 256, so the index is always inside the map.
    return char16_t(mFontData->mCharMap[c]);
}

int ImageFont::WidthAfterMapped(char16_t c, char16_t previous)
{
    // Summed in 64 bits: a width and a gap near the int limits must not wrap.
    std::int64_t result = 0;
    // The result starts at 0, so negative sums give 0 and a font without active layers measures 0.
    // Example: width 10, kerning -2, spacing 1 and factor 1.5 give w = 15 and a = trunc(-1.5) =
    // -1, so 14.
    for (const ActiveFontLayer& active : mActiveLayers) {
        const FontLayer& layer = *active.mBaseLayer;
        const LayerScale f = LayerScale::For(layer, mPointSize, mScale);
        const CharData* data = layer.FindCharData(c);
        const std::int64_t w = data != nullptr ? f.Apply(data->mWidth) : 0;
        std::int64_t a = 0;
        // Previous 0 means no character before, so no kerning or spacing is added.
        if (previous != 0) {
            const CharData* before = layer.FindCharData(previous);
            a = f.Apply(std::int64_t(KerningOf(before, c)) + layer.mSpacing);
        }
        result = std::max(result, w + a);
    }
    return TruncToInt(double(result));
}

int ImageFont::GetCharWidthAfter(char16_t c, char16_t previous)
{
    EnsureActiveLayers();
    // A previous of 0 is kept as 0 rather than mapped, so it still means no character before.
    return WidthAfterMapped(MapChar(c), previous != 0 ? MapChar(previous) : char16_t(0));
}

int ImageFont::GetCharWidth(char16_t c)
{
    return GetCharWidthAfter(c, 0);
}

int ImageFont::GetStringWidth(const std::u16string& text)
{
    return SumOfWidths(text, [this](char16_t c, char16_t previous) { return GetCharWidthAfter(c, previous); });
}

int ImageFont::GetCharWidthAfterNarrow(char c, char previous)
{
    EnsureActiveLayers();
    // Bytes go straight through the character map as unsigned codes, without the Windows-1251 step
    // of MapChar.
    const auto map = [this](char b) { return char16_t(mFontData->mCharMap[static_cast<unsigned char>(b)]); };
    return WidthAfterMapped(map(c), previous != 0 ? map(previous) : char16_t(0));
}

int ImageFont::GetCharWidthNarrow(char c)
{
    return GetCharWidthAfterNarrow(c, 0);
}

int ImageFont::GetStringWidthNarrow(const std::string& text)
{
    return SumOfWidths(text, [this](char c, char previous) { return GetCharWidthAfterNarrow(c, previous); });
}

void ImageFont::SetPointSize(int pointSize)
{
    mPointSize = pointSize;
    // The layers are rebuilt by the next EnsureActiveLayers, not here.
    mActiveLayersValid = false;
}

int ImageFont::GetPointSize()
{
    return mPointSize;
}

void ImageFont::SetScale(double scale)
{
    mScale = scale;
    mActiveLayersValid = false;
}

int ImageFont::GetDefaultPointSize()
{
    return mFontData->mDefaultPointSize;
}

bool ImageFont::AddTag(const std::string& tag)
{
    // The check keeps each tag at most once in mTags.
    if (HasTag(tag))
        return false;
    // Stored upper-cased to match the layers' upper-cased tag lists.
    mTags.push_back(WStringToUpper(WidenString(tag)));
    mActiveLayersValid = false;
    return true;
}

bool ImageFont::RemoveTag(const std::string& tag)
{
    const auto found = std::find(mTags.begin(), mTags.end(), WStringToUpper(WidenString(tag)));
    if (found == mTags.end())
        return false;
    mTags.erase(found);
    mActiveLayersValid = false;
    return true;
}

bool ImageFont::HasTag(const std::string& tag)
{
    return std::find(mTags.begin(), mTags.end(), WStringToUpper(WidenString(tag))) != mTags.end();
}

std::u16string ImageFont::GetDefineText(const std::string& name)
{
    const DataElement* value = mFontData->FindDefine(WidenString(name));
    return value != nullptr ? DescParserW::ElementToText(*value) : std::u16string();
}

} // namespace Zest
