#pragma once
// The bitmap font: glyphs are rectangles cut from the layer images of a FontData. For its point
// size, scale and tags the font picks the active layers, prepares for each an image of its glyphs
// (scaled when needed) and sets the metrics. Text is measured with advance widths, kerning and
// spacing, and drawn by queueing one glyph per character and active layer, then drawing the queue
// by draw order, so that every shadow glyph of a string lies under every face glyph.
#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/LockSection.h"
#include "framework/graphics/IntConversion.h"
#include "framework/graphics/Color.h"
#include "framework/text/Font.h"

namespace Zest {

class CharData;
class FontData;
class FontLayer;
class Graphics;
class Image;
class ZestAppBase;

// Serialises the shared glyph queue of all image fonts (string drawing only).
extern LockSection gFontDrawLock;

// Arithmetic shared by measuring and drawing.
namespace image_font {

using Zest::TruncToInt;

// The factor of an active layer: pointSize x scale / layer point size, or scale alone for a layer
// without a point size.
struct LayerScale {
    double mNumerator = 1.0;
    double mDenominator = 1.0;
    // The two are one whole number, small enough that v x numerator is exact for any v of int
    // range: the factor gives v itself, without the division.
    bool mWhole = false;

    static LayerScale For(const FontLayer& layer, int pointSize, double scale);
    // trunc(v x factor), computed as v x numerator / denominator.
    int Apply(std::int64_t v) const
    {
        if (mWhole && v >= INT32_MIN && v <= INT32_MAX)
            return int(v);
        return TruncToInt(double(v) * mNumerator / mDenominator);
    }
};

// The kerning stored in data for next; 0 without data or entry.
int KerningOf(const CharData* data, char16_t next);

} // namespace image_font

// A layer chosen for the current point size, scale and tags, with the image its glyphs are drawn
// from.
class ActiveFontLayer {
public:
    ActiveFontLayer() = default;
    // An owned image is duplicated; a shared one is referred to again.
    ActiveFontLayer(const ActiveFontLayer& other);
    ActiveFontLayer& operator=(const ActiveFontLayer&) = delete;
    virtual ~ActiveFontLayer();

    // The rectangle of c: its own block, else block 0; null when neither exists.
    const Rect* FindRect(char16_t c) const;

    FontLayer* mBaseLayer = nullptr;
    // The layer's image, or a scaled copy owned here; may be null.
    Image* mImage = nullptr;
    bool mOwnsImage = false;
    std::array<std::unique_ptr<Rect[]>, 256> mRectBlocks;
};

class ImageFont : public Font {
public:
    // Loads the description file. A font that failed to load has mFontData->mInitialized false,
    // no layers, metrics 0, widths 0 and draws nothing.
    ImageFont(ZestAppBase* app, const std::string& path);
    // One layer from a glyph strip (not owned) and its widths file.
    ImageFont(Image* image, const std::string& widthsPath);
    // Shares the font data.
    ImageFont(const ImageFont& other);
    ImageFont& operator=(const ImageFont&) = delete;
    ~ImageFont() override;

    int GetStringWidth(const std::u16string& text) override;
    int GetCharWidth(char16_t c) override;
    int GetCharWidthAfter(char16_t c, char16_t previous) override;
    // The clip is not used: glyphs are clipped by the context.
    void DrawString(Graphics* g, int x, int y, const std::u16string& text, const Color& color,
                    const Rect& clip) override;
    Font* Clone() override;

    virtual void BuildActiveLayers();
    // y is the baseline. areas (when given) is emptied and receives the rectangle of every queued
    // glyph; width (when given) the advance of what was queued.
    virtual void RenderString(Graphics* g, int x, int y, const std::u16string& text, const Color& color,
                              const Rect& clip, std::vector<Rect>* areas, int* width);
    // The 8-bit forms: every byte (an unsigned code) goes through the character map, data from
    // block 0.
    virtual void RenderStringNarrow(Graphics* g, int x, int y, const std::string& text, const Color& color,
                                    const Rect& clip, std::vector<Rect>* areas, int* width);
    virtual int GetCharWidthNarrow(char c);
    virtual int GetCharWidthAfterNarrow(char c, char previous);
    virtual int GetStringWidthNarrow(const std::string& text);
    virtual void DrawStringNarrow(Graphics* g, int x, int y, const std::string& text, const Color& color,
                                  const Rect& clip);
    // The setters only mark the active layers stale; the next use rebuilds them.
    virtual void SetPointSize(int pointSize);
    virtual int GetPointSize();
    virtual void SetScale(double scale);
    virtual int GetDefaultPointSize();
    // Tags are stored upper-cased; false when already there.
    virtual bool AddTag(const std::string& tag);
    // False when absent.
    virtual bool RemoveTag(const std::string& tag);
    virtual bool HasTag(const std::string& tag);
    // The text form of a define of the description, empty when not defined.
    virtual std::u16string GetDefineText(const std::string& name);
    virtual void EnsureActiveLayers();

    // Shared with clones; counted in its mRefCount.
    FontData* mFontData = nullptr;
    std::int32_t mPointSize = 0;
    std::vector<std::u16string> mTags;
    bool mActiveLayersValid = false;
    std::list<ActiveFontLayer> mActiveLayers;
    double mScale = 1.0;
    bool mWhitenScaledImages = false;

private:
    // Codes as looked up: the wide forms map codes below 256 through the character map, and a code
    // above with a Windows-1251 byte through that byte first, unless an active layer holds the
    // code's own block; the 8-bit forms map every byte (and look in block 0 only, which a code below
    // 256 does anyway).
    char16_t MapChar(char16_t c) const;
    int WidthAfterMapped(char16_t c, char16_t previous);
    // Draws the wide text, or the 8-bit text when narrow is not null.
    void RenderMapped(Graphics* g, int x, int y, const char16_t* wide, const char* narrow, std::size_t count,
                      const Color& color, std::vector<Rect>* areas, int* width);
    // After the constructor's load.
    void FinishLoad();
};

} // namespace Zest
