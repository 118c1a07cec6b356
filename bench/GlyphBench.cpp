// Text onto a 1024 x 768 XRGB8888 display image, one core: 2,000 glyphs (40 lines of 50) of
// - the demo's 16-pixel image font (its face layer alone: the tag "flat" leaves the shadow out),
//   drawn line by line with DrawStringNarrow;
// - the same text in the system font at 16 pixels (DejaVu Sans by file), line by line;
// each against pixman_composite_glyphs (OVER, a8 masks, a solid source) of the same masks at the
// same places in the same colour: the image font's masks are the alpha of its glyph picture cut
// at its rectangles, the system font's are FreeType's grey renders of the face at the same size.
// Every case reports glyphs per second; the ratio is ours over pixman's. Target: >= 1.0x.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <pixman.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchImages.h"
#include "base/Encoding.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/text/FontData.h"
#include "framework/text/ImageFont.h"
#include "framework/text/SysFont.h"
#include "platform/Surfaces.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kLines = 40;
constexpr int kGlyphsPerLine = 50;
constexpr int kGlyphs = kLines * kGlyphsPerLine;
constexpr int kLeft = 8;
constexpr int kLineStep = 19;
constexpr int kPixels = 16;
const char* const kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const Zest::Color kColour(255, 220, 0);
const pixman_color_t kPixmanColour{0xFFFF, 0xDCDC, 0x0000, 0xFFFF};

std::string DemoFile(const std::string& relative)
{
    return (std::filesystem::path(SEEKSCAPE_DEMO_DIR) / "data" / relative).string();
}

// 8-bit lines of Latin and Cyrillic words, each with kGlyphsPerLine glyphs besides its spaces.
std::vector<std::string> TextLines()
{
    const std::string words =
        "The quick brown fox jumps over the lazy dog \xD1\xFA\xE5\xF8\xFC \xE6\xE5 \xE5\xF9\xB8 "
        "\xFD\xF2\xE8\xF5 \xEC\xFF\xE3\xEA\xE8\xF5 \xF4\xF0\xE0\xED\xF6\xF3\xE7\xF1\xEA\xE8\xF5 "
        "\xE1\xF3\xEB\xEE\xEA, \xE4\xE0 \xE2\xFB\xEF\xE5\xE9 \xF7\xE0\xFE. Pack my box with five dozen jugs! ";
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (int l = 0; l < kLines; ++l) {
        std::string line;
        int glyphs = 0;
        while (glyphs < kGlyphsPerLine) {
            const char c = words[at++ % words.size()];
            if (line.empty() && c == ' ')
                continue;
            line += c;
            glyphs += c != ' ';
        }
        lines.push_back(line);
    }
    return lines;
}

int Baseline(int line)
{
    return 16 + line * kLineStep;
}

// ---- Our side: a display of the layout and a display image's surface ----

class Screen : public bench::DisplayScreen {
public:
    Screen()
        : DisplayScreen(platform::PixelFormat::Xrgb8888(), kWidth, kHeight,
                        std::vector<std::uint32_t>(std::size_t(kWidth) * kHeight, 0xFF203040u))
    {
    }
};

void Count(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kGlyphs);
}

std::unique_ptr<Zest::ImageFont> DemoFont(Zest::ZestAppBase& app)
{
    auto font = std::make_unique<Zest::ImageFont>(&app, DemoFile("fonts/main_16.txt"));
    if (!font->mFontData->mInitialized)
        throw std::runtime_error("the demo font did not load (is demo_assets built?)");
    font->AddTag("flat");
    font->EnsureActiveLayers();
    if (font->mActiveLayers.size() != 1)
        throw std::runtime_error("the demo font has more than its face layer");
    return font;
}

void BM_ImageFont_DrawStringNarrow(benchmark::State& state)
{
    Screen screen;
    auto font = DemoFont(screen.App());
    const std::vector<std::string> lines = TextLines();
    Zest::Graphics g(&screen.Image());
    for (auto _ : state)
        for (int l = 0; l < kLines; ++l)
            font->DrawStringNarrow(&g, kLeft, Baseline(l), lines[std::size_t(l)], kColour, Zest::Rect());
    if (!screen.Changed())
        state.SkipWithError("nothing was drawn");
    Count(state);
}

void BM_SysFont_DrawStringNarrow(benchmark::State& state)
{
    Screen screen;
    Zest::SysFont font(Zest::SysFont::FontFile{kFace}, 12);
    if (font.GetPixelSize() != kPixels)
        throw std::runtime_error("the system font is not 16 pixels high");
    const std::vector<std::string> lines = TextLines();
    Zest::Graphics g(&screen.Image());
    const Zest::Rect clip(0, 0, kWidth, kHeight);
    for (auto _ : state)
        for (int l = 0; l < kLines; ++l)
            font.DrawStringNarrow(&g, kLeft, Baseline(l), lines[std::size_t(l)], kColour, clip);
    if (!screen.Changed())
        state.SkipWithError("nothing was drawn");
    Count(state);
}

// ---- pixman ----

// An a8 mask image owning its pixels; pixman's a8 rows are 4-byte aligned.
class Mask {
public:
    Mask(int width, int height) : mStride((width + 3) & ~3), mBytes(std::size_t(mStride) * std::size_t(height))
    {
        mImage = pixman_image_create_bits(PIXMAN_a8, width, height, reinterpret_cast<std::uint32_t*>(mBytes.data()),
                                          mStride);
    }
    ~Mask() { pixman_image_unref(mImage); }
    Mask(const Mask&) = delete;
    Mask& operator=(const Mask&) = delete;

    std::uint8_t* Row(int y) { return mBytes.data() + std::size_t(y) * std::size_t(mStride); }
    pixman_image_t* Get() const { return mImage; }

private:
    int mStride;
    std::vector<std::uint8_t> mBytes;
    pixman_image_t* mImage = nullptr;
};

// The glyph cache and the glyph list of the whole text.
class PixmanText {
public:
    PixmanText() : mPixels(std::size_t(kWidth) * kHeight, 0xFF203040u)
    {
        mDest = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, mPixels.data(), kWidth * 4);
        mSource = pixman_image_create_solid_fill(&kPixmanColour);
        mCache = pixman_glyph_cache_create();
    }
    ~PixmanText()
    {
        pixman_glyph_cache_destroy(mCache);
        pixman_image_unref(mSource);
        pixman_image_unref(mDest);
    }
    PixmanText(const PixmanText&) = delete;
    PixmanText& operator=(const PixmanText&) = delete;

    // A glyph of the key, its mask's top-left at (x, y); the mask is made once per key.
    template <typename MakeMask>
    void Add(int key, int x, int y, MakeMask make)
    {
        const void* glyph = pixman_glyph_cache_lookup(mCache, reinterpret_cast<void*>(std::intptr_t(key + 1)), nullptr);
        if (glyph == nullptr) {
            std::unique_ptr<Mask> mask = make();
            if (mask == nullptr)
                return;
            pixman_glyph_cache_freeze(mCache);
            glyph = pixman_glyph_cache_insert(mCache, reinterpret_cast<void*>(std::intptr_t(key + 1)), nullptr, 0, 0,
                                              mask->Get());
            pixman_glyph_cache_thaw(mCache);
            mMasks.push_back(std::move(mask));
        }
        mGlyphs.push_back({x, y, glyph});
    }

    // Through a temporary a8 mask of the glyphs' extents, as a vector library calls it.
    void Draw()
    {
        pixman_box32_t box;
        pixman_glyph_get_extents(mCache, int(mGlyphs.size()), mGlyphs.data(), &box);
        pixman_composite_glyphs(PIXMAN_OP_OVER, mSource, mDest, PIXMAN_a8, box.x1, box.y1, box.x1, box.y1, box.x1,
                                box.y1, box.x2 - box.x1, box.y2 - box.y1, mCache, int(mGlyphs.size()),
                                mGlyphs.data());
    }

    // Each glyph straight onto the destination.
    void DrawNoMask()
    {
        pixman_composite_glyphs_no_mask(PIXMAN_OP_OVER, mSource, mDest, 0, 0, 0, 0, mCache, int(mGlyphs.size()),
                                        mGlyphs.data());
    }

    bool Changed() const
    {
        for (std::uint32_t p : mPixels)
            if (p != 0xFF203040u)
                return true;
        return false;
    }

    std::size_t Count() const { return mGlyphs.size(); }

private:
    std::vector<std::uint32_t> mPixels;
    pixman_image_t* mDest = nullptr;
    pixman_image_t* mSource = nullptr;
    pixman_glyph_cache_t* mCache = nullptr;
    std::vector<std::unique_ptr<Mask>> mMasks;
    std::vector<pixman_glyph_t> mGlyphs;
};

void RunPixman(benchmark::State& state, PixmanText& text)
{
    const bool noMask = state.range(0) != 0;
    for (auto _ : state) {
        if (noMask)
            text.DrawNoMask();
        else
            text.Draw();
    }
    if (!text.Changed())
        state.SkipWithError("nothing was drawn");
    state.counters["glyph_masks"] = double(text.Count());
    Count(state);
}

// A recording target: where the image font places each glyph of a line.
class PlacementImage : public Zest::Image {
public:
    PlacementImage()
    {
        mWidth = kWidth;
        mHeight = kHeight;
    }
    void BlitImage(Zest::Image*, int x, int y, const Zest::Rect& src, const Zest::Color&, int) override
    {
        mPlaced.push_back({x, y, src});
    }
    struct Placed {
        int x;
        int y;
        Zest::Rect src;
    };
    std::vector<Placed> mPlaced;
};

void BM_Pixman_ImageFontMasks(benchmark::State& state)
{
    Zest::ZestAppBase app;
    auto font = DemoFont(app);
    std::unique_ptr<Zest::ImageLib::Image> sheet(Zest::ImageLib::LoadImageFile(DemoFile("fonts/main_16.png"), false));
    if (sheet == nullptr)
        throw std::runtime_error("the demo font's glyph picture did not load");
    PixmanText text;
    const std::vector<std::string> lines = TextLines();
    for (int l = 0; l < kLines; ++l) {
        PlacementImage placement;
        Zest::Graphics g(&placement);
        font->DrawStringNarrow(&g, kLeft, Baseline(l), lines[std::size_t(l)], kColour, Zest::Rect());
        for (const PlacementImage::Placed& p : placement.mPlaced) {
            if (p.src.mWidth <= 0 || p.src.mHeight <= 0)
                continue;
            // The rectangle names the glyph.
            const int key = p.src.mY * 4096 + p.src.mX;
            text.Add(key, p.x, p.y, [&] {
                auto mask = std::make_unique<Mask>(p.src.mWidth, p.src.mHeight);
                for (int y = 0; y < p.src.mHeight; ++y)
                    for (int x = 0; x < p.src.mWidth; ++x)
                        mask->Row(y)[x] = std::uint8_t(
                            sheet->GetBits()[std::size_t(p.src.mY + y) * std::size_t(sheet->GetWidth()) +
                                             std::size_t(p.src.mX + x)] >> 24);
                return mask;
            });
        }
    }
    RunPixman(state, text);
}

void BM_Pixman_SysFontMasks(benchmark::State& state)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kFace, 0, &face) != 0 ||
        FT_Set_Pixel_Sizes(face, 0, kPixels) != 0)
        throw std::runtime_error(std::string(kFace) + ": cannot be opened");
    {
        PixmanText text;
        const std::vector<std::string> lines = TextLines();
        for (int l = 0; l < kLines; ++l) {
            int pen = kLeft;
            // The system font's baseline row is y.
            const int baseline = Baseline(l) + 1;
            for (char c : lines[std::size_t(l)]) {
                const unsigned char byte = static_cast<unsigned char>(c);
                if (FT_Load_Glyph(face, FT_Get_Char_Index(face, velko::cp1251_char_to_utf16(byte)), FT_LOAD_DEFAULT) != 0 ||
                    FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
                    throw std::runtime_error("a glyph did not render");
                const FT_GlyphSlot slot = face->glyph;
                const FT_Bitmap& bitmap = slot->bitmap;
                const int x = pen + slot->bitmap_left, y = baseline - slot->bitmap_top;
                text.Add(byte, x, y, [&]() -> std::unique_ptr<Mask> {
                    if (bitmap.width == 0 || bitmap.rows == 0)
                        return nullptr;
                    auto mask = std::make_unique<Mask>(int(bitmap.width), int(bitmap.rows));
                    for (unsigned row = 0; row < bitmap.rows; ++row)
                        std::memcpy(mask->Row(int(row)), bitmap.buffer + std::ptrdiff_t(row) * bitmap.pitch, bitmap.width);
                    return mask;
                });
                pen += int((slot->advance.x + 32) >> 6);
            }
        }
        RunPixman(state, text);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

BENCHMARK(BM_ImageFont_DrawStringNarrow)->Unit(benchmark::kMicrosecond);
// Argument 0: pixman_composite_glyphs (the reference); 1: pixman_composite_glyphs_no_mask, shown
// for comparison.
BENCHMARK(BM_Pixman_ImageFontMasks)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SysFont_DrawStringNarrow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pixman_SysFontMasks)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
