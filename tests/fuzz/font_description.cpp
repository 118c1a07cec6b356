// The image font over one description file, or (first byte odd, as "S") over one glyph strip's widths
// file; the rest of the input is the file ("D" leads the seeds of descriptions). A font that loads is measured and draws text, both forms, at a
// few sizes and scales. Beside a description lies its layer picture "glyphs.png", 256 x 320 (as
// large as the demo's font pictures); a strip is 256 x 16.
#include <memory>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/text/FontData.h"
#include "framework/text/ImageFont.h"

namespace {

constexpr int sheet_width = 256;
constexpr int sheet_height = 320;
constexpr int strip_height = 16;

// The layer picture's bytes, made once: white glyph cells on transparent gaps.
const std::string& sheet_png()
{
    static const std::string bytes = [] {
        Zest::ImageLib::Image image;
        image.Create(sheet_width, sheet_height);
        for (int i = 0; i < sheet_width * sheet_height; ++i)
            image.GetBits()[i] = (i % sheet_width) % 8 == 7 ? 0 : 0xFFFFFFFFu;
        std::string png;
        Zest::ImageLib::EncodePNGImage(&image, png);
        return png;
    }();
    return bytes;
}

void use_font(Zest::ImageFont& font)
{
    const std::u16string wide = u"Aa Vx,\u0416\u00C0\u2116\t0";
    const std::string narrow = "Aa Vx,\xC6\xC0\xB9\t0";
    Zest::MemoryImage target(Zest::gZestAppBase);
    const std::vector<std::uint32_t> black(std::size_t(64) * 32, 0xFF000000u);
    target.SetBits(black.data(), 64, 32);
    Zest::Graphics g(&target);
    for (const int point_size : {0, 7, 40}) {
        for (const double scale : {1.0, 0.5, 3.0}) {
            font.SetPointSize(point_size);
            font.SetScale(scale);
            (void)font.GetStringWidth(wide);
            (void)font.GetStringWidthNarrow(narrow);
            (void)font.GetAscent();
            (void)font.GetHeight();
            (void)font.GetLineSpacing();
            font.DrawString(&g, 3, 20, wide, Zest::Color(10, 200, 30), Zest::Rect());
            font.DrawStringNarrow(&g, -5, 12, narrow, Zest::Color(255, 255, 255, 128), Zest::Rect());
        }
    }
    font.AddTag("shadow");
    std::unique_ptr<Zest::Font> clone(font.Clone());
    clone->DrawString(&g, 0, 8, wide, Zest::Color(0, 0, 0), Zest::Rect());
}

fuzz::Outcome read_font(fuzz::Input input)
{
    if (input.size == 0)
        return fuzz::Outcome::refused;
    const bool strip = (input.data[0] & 1) != 0;
    const std::string_view file = input.view().substr(1);
    // One application for the process: its picture cache keeps the layer picture, which every input
    // names by the same path with the same bytes.
    static Zest::ZestAppBase& app = *new Zest::ZestAppBase();

    std::unique_ptr<Zest::ImageFont> font;
    std::unique_ptr<Zest::MemoryImage> strip_image;
    if (strip) {
        const std::string path = fuzz::write_file("strip.txt", file);
        strip_image = std::make_unique<Zest::MemoryImage>(&app);
        const std::vector<std::uint32_t> white(std::size_t(sheet_width) * strip_height, 0xFFFFFFFFu);
        strip_image->SetBits(white.data(), sheet_width, strip_height);
        font = std::make_unique<Zest::ImageFont>(strip_image.get(), path);
    } else {
        fuzz::write_file("glyphs.png", sheet_png());
        const std::string path = fuzz::write_file("font.txt", file);
        font = std::make_unique<Zest::ImageFont>(&app, path);
    }
    if (!font->mFontData->mInitialized)
        return fuzz::Outcome::refused;
    use_font(*font);
    return fuzz::Outcome::read;
}

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources& from)
{
    const std::string own =
        "# glyphs of two layers\n"
        "Define Chars ('A', 'V', 'x', 'a', '\xC6');\n"
        "CreateHorzSpanRectList Boxes (0, 0, 0, 16) (6, 7, 5, 6, 7);\n"
        "SetDefaultPointSize 12;\n"
        "CreateLayer Main; LayerSetImage Main 'glyphs.png';\n"
        "LayerSetImageMap Main Chars Boxes; LayerSetCharWidths Main Chars (6, 7, 5, 6, 8); LayerSetAscent Main 12;\n"
        "LayerSetKerningPairs Main ('AV', 'Vx') (-1, 2); LayerSetCharOffsets Main ('A') ((1, -1));\n"
        "CreateLayerFrom Shadow Main; LayerRequireTags Shadow ('SHADOW'); LayerSetOffset Shadow (1, 1);\n"
        "LayerSetColorMult Shadow (0, 0, 0, 128); LayerSetDrawMode Shadow 0; LayerSetBaseOrder Shadow -1;\n"
        "LayerPointRange Main 8 30; LayerSetSpacing Main 1; LayerSetLineSpacingOffset Main 2;\n";
    std::string demo = fuzz::file_seed("main_16.txt", from.demo + "data/fonts/main_16.txt").bytes;
    // The demo's description names its own picture; here the layer picture is "glyphs.png".
    for (std::size_t at = demo.find("main_16.png"); at != std::string::npos; at = demo.find("main_16.png", at))
        demo.replace(at, 11, "glyphs.png");
    return {{"own.txt", 'D' + own},
            {"main_16.txt", 'D' + demo},
            {"small_12.txt", 'S' + fuzz::file_seed("small_12.txt", from.demo + "data/fonts/small_12.txt").bytes}};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_font)
SEEKSCAPE_FUZZ_SEEDS(seeds)
