// String drawing of image fonts: every glyph of every active layer is queued into one of 256 order
// buckets, then the buckets are drawn from the lowest order up. The record pool and the buckets
// are shared by all image fonts, hence the lock; drawing a string allocates nothing.
#include <algorithm>
#include <mutex>

#include "framework/display/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/text/FontData.h"
#include "framework/text/ImageFont.h"

namespace Zest {

LockSection gFontDrawLock;

namespace {

using image_font::KerningOf;
using image_font::LayerScale;
using image_font::TruncToInt;

struct GlyphDrawRecord {
    Image* mImage = nullptr;
    int mDestX = 0;
    int mDestY = 0;
    Rect mSrc;
    int mDrawMode = -1;
    Color mColor{0, 0, 0, 255};
    GlyphDrawRecord* mNext = nullptr;
};

constexpr int kRecordCount = 4096;
constexpr int kBucketCount = 256;

struct GlyphQueue {
    GlyphDrawRecord mRecords[kRecordCount];
    GlyphDrawRecord* mHeads[kBucketCount] = {};
    GlyphDrawRecord* mTails[kBucketCount] = {};
};

GlyphQueue gGlyphQueue;

// mult x text / 255 + add, at most 255; at least 0, since the blits take channels as unsigned.
std::int32_t GlyphChannel(std::int32_t mult, std::int32_t text, std::int32_t add)
{
    const std::int64_t v = std::int64_t(mult) * text / 255 + add;
    return std::int32_t(std::clamp<std::int64_t>(v, 0, 255));
}

// Holds the lock of a display image's surface for a whole string, so that each glyph's blit only
// counts a nested lock. Taken only where the glyphs' blits would lock that surface themselves:
// an existing surface (none is made here) that the image draws into, not into its memory
// pixels. The glyphs' own locks still count as draws, so the memory stores go as they did.
class StringSurfaceLock {
public:
    explicit StringSurfaceLock(Image* dest)
    {
        auto* image = dynamic_cast<DDImage*>(dest);
        if (image == nullptr || image->mSurface == nullptr || image->mSkipSoftware ||
            (image->mNeedsAnalysis && !image->mForced) || image->DrawsInSoftware())
            return;
        if (image->LockSurface())
            mImage = image;
    }
    ~StringSurfaceLock()
    {
        if (mImage != nullptr)
            mImage->UnlockSurface();
    }
    StringSurfaceLock(const StringSurfaceLock&) = delete;
    StringSurfaceLock& operator=(const StringSurfaceLock&) = delete;

private:
    DDImage* mImage = nullptr;
};

} // namespace

void ImageFont::RenderMapped(Graphics* g, int x, int y, const char16_t* wide, const char* narrow,
                             std::size_t count, const Color& color, std::vector<Rect>* areas, int* width)
{
    // Mapped on the fly: drawing allocates nothing.
    const auto charAt = [this, wide, narrow](std::size_t i) {
        return narrow != nullptr ? char16_t(mFontData->mCharMap[static_cast<unsigned char>(narrow[i])])
                                 : MapChar(wide[i]);
    };
    std::lock_guard<LockSection> lock(gFontDrawLock);
    GlyphQueue& queue = gGlyphQueue;
    std::fill(std::begin(queue.mHeads), std::end(queue.mHeads), nullptr);
    std::fill(std::begin(queue.mTails), std::end(queue.mTails), nullptr);
    if (areas != nullptr)
        areas->clear();
    if (!mFontData->mInitialized) {
        if (width != nullptr)
            *width = 0;
        return;
    }
    EnsureActiveLayers();
    const bool colorize = g->GetColorizeImages();
    g->SetColorizeImages(true);

    // What a layer gives each of its glyphs: the scale and the colour. Worked out once per string
    // for the first few layers (fonts have one to three), for any further layer per glyph.
    struct LayerDraw {
        LayerScale mScale;
        Color mColor;
    };
    const auto layerDraw = [&](const FontLayer& layer) {
        return LayerDraw{LayerScale::For(layer, mPointSize, mScale),
                         Color(GlyphChannel(layer.mColorMult.mRed, color.mRed, layer.mColorAdd.mRed),
                               GlyphChannel(layer.mColorMult.mGreen, color.mGreen, layer.mColorAdd.mGreen),
                               GlyphChannel(layer.mColorMult.mBlue, color.mBlue, layer.mColorAdd.mBlue),
                               GlyphChannel(layer.mColorMult.mAlpha, color.mAlpha, layer.mColorAdd.mAlpha))};
    };
    constexpr std::size_t kPrepared = 4;
    LayerDraw prepared[kPrepared];
    std::size_t preparedCount = 0;
    for (const ActiveFontLayer& active : mActiveLayers) {
        if (preparedCount == kPrepared)
            break;
        prepared[preparedCount++] = layerDraw(*active.mBaseLayer);
    }

    std::int64_t pen = x;
    int used = 0;
    bool full = false;
    for (std::size_t i = 0; i < count && !full; ++i) {
        const char16_t c = charAt(i);
        const char16_t next = i + 1 < count ? charAt(i + 1) : char16_t(0);
        std::int64_t advance = pen;
        std::size_t layerIndex = 0;
        for (const ActiveFontLayer& active : mActiveLayers) {
            if (used == kRecordCount) {
                full = true;
                break;
            }
            const FontLayer& layer = *active.mBaseLayer;
            const LayerDraw draw = layerIndex < preparedCount ? prepared[layerIndex] : layerDraw(layer);
            ++layerIndex;
            const LayerScale& f = draw.mScale;
            const CharData* data = layer.FindCharData(c);
            // Neither the character's block nor block 0: no glyph, but the gap after it counts as
            // the widths count it, so that the drawn width is the measured one.
            if (data == nullptr) {
                if (next != 0)
                    advance = std::max<std::int64_t>(advance, pen + f.Apply(layer.mSpacing));
                continue;
            }
            const std::int64_t glyphX = pen + f.Apply(std::int64_t(layer.mOffsetX) + data->mOffsetX);
            const std::int64_t glyphY =
                y - std::int64_t(f.Apply(std::int64_t(layer.mAscent) - (std::int64_t(data->mOffsetY) + layer.mOffsetY)));
            const int w = f.Apply(data->mWidth);
            const int k = next != 0 ? f.Apply(std::int64_t(layer.mSpacing) + KerningOf(data, next)) : 0;

            GlyphDrawRecord& record = queue.mRecords[used++];
            record.mImage = active.mImage;
            record.mDestX = TruncToInt(double(glyphX));
            record.mDestY = TruncToInt(double(glyphY));
            const Rect* src = active.FindRect(c);
            record.mSrc = src != nullptr ? *src : Rect();
            record.mDrawMode = layer.mDrawMode;
            record.mColor = draw.mColor;
            record.mNext = nullptr;

            const int bucket =
                int(std::clamp<std::int64_t>(std::int64_t(layer.mBaseOrder) + data->mOrder + 128, 0, kBucketCount - 1));
            if (queue.mTails[bucket] != nullptr)
                queue.mTails[bucket]->mNext = &record;
            else
                queue.mHeads[bucket] = &record;
            queue.mTails[bucket] = &record;

            if (areas != nullptr)
                areas->push_back(Rect(record.mDestX, record.mDestY, record.mSrc.mWidth, record.mSrc.mHeight));
            advance = std::max<std::int64_t>(advance, pen + w + k);
        }
        pen = advance;
    }
    if (width != nullptr)
        *width = TruncToInt(double(pen - x));

    const Color contextColor = g->GetColor();
    const StringSurfaceLock surfaceLock(used > 0 ? g->GetDestImage() : nullptr);
    for (GlyphDrawRecord* head : queue.mHeads) {
        for (GlyphDrawRecord* record = head; record != nullptr; record = record->mNext) {
            const int mode = g->GetDrawMode();
            if (record->mDrawMode != -1)
                g->SetDrawMode(record->mDrawMode);
            g->SetColor(record->mColor);
            // An empty rectangle (a space) draws nothing.
            if (record->mImage != nullptr && record->mSrc.mWidth > 0 && record->mSrc.mHeight > 0)
                g->DrawImage(record->mImage, record->mDestX, record->mDestY, record->mSrc);
            g->SetDrawMode(mode);
        }
    }
    g->SetColor(contextColor);
    g->SetColorizeImages(colorize);
}

void ImageFont::RenderString(Graphics* g, int x, int y, const std::u16string& text, const Color& color,
                             const Rect& /*clip*/, std::vector<Rect>* areas, int* width)
{
    RenderMapped(g, x, y, text.data(), nullptr, text.size(), color, areas, width);
}

void ImageFont::RenderStringNarrow(Graphics* g, int x, int y, const std::string& text, const Color& color,
                                   const Rect& /*clip*/, std::vector<Rect>* areas, int* width)
{
    RenderMapped(g, x, y, nullptr, text.data(), text.size(), color, areas, width);
}

void ImageFont::DrawString(Graphics* g, int x, int y, const std::u16string& text, const Color& color,
                           const Rect& clip)
{
    RenderString(g, x, y, text, color, clip, nullptr, nullptr);
}

void ImageFont::DrawStringNarrow(Graphics* g, int x, int y, const std::string& text, const Color& color,
                                 const Rect& clip)
{
    RenderStringNarrow(g, x, y, text, color, clip, nullptr, nullptr);
}

} // namespace Zest
