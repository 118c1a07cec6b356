// Wide text reaches the fonts in two forms: 8-bit text widened byte for byte (Windows-1251 bytes as
// U+0080-U+00FF) and true UTF-16 (typed, or widened through Windows-1251). Every font draws both
// forms of one text with the same glyphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "DisplayTestWorld.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/text/ImageFont.h"
#include "framework/text/SysFont.h"
#include "support/TempFolders.h"

namespace Zest {
namespace { namespace SEEKSCAPE_UNITY_ID {

using testing::DisplayTestWorld;

constexpr int kWidth = 64;
constexpr int kHeight = 24;

// A font with whatever it draws from, which must outlive it.
struct LoadedFont {
    std::unique_ptr<MemoryImage> mStrip;
    std::unique_ptr<Font> mFont;
};

// An 8-bit glyph strip: 'A', '?', the bytes of Й (0xC9) and о (0xEE), each a cell of its own width
// and colour, so that any other glyph, order or placement draws other pixels.
LoadedFont GlyphStripFont(const std::string& workFolder, ZestAppBase& app)
{
    const int widths[] = {4, 5, 6, 7};
    const std::uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};
    const int height = 12;
    std::vector<std::uint32_t> pixels(std::size_t(22) * height, 0u);
    for (int cell = 0, x0 = 0; cell < 4; x0 += widths[cell++]) {
        // The cell's top rows stay clear, one more for each cell.
        for (int y = cell + 1; y < height; ++y)
            std::fill_n(pixels.begin() + y * 22 + x0, widths[cell], colours[cell]);
    }
    const std::string widthsPath = workFolder + "strip.txt";
    std::ofstream(widthsPath, std::ios::binary) << "3 10\nA 4\n? 5\n\xC9 6\n\xEE 7\n";
    LoadedFont loaded;
    loaded.mStrip = std::make_unique<MemoryImage>(&app);
    loaded.mStrip->SetBits(pixels.data(), 22, height);
    loaded.mFont = std::make_unique<ImageFont>(loaded.mStrip.get(), widthsPath);
    return loaded;
}

LoadedFont DejaVuFont(const std::string&, ZestAppBase&)
{
    const SysFont::FontFile file{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
    return {nullptr, std::make_unique<SysFont>(file, 12)};
}

struct FontCase {
    const char* mName;
    // Given a folder for its files (ending in a separator) and the application.
    std::function<LoadedFont(const std::string& workFolder, ZestAppBase& app)> mMake;
    // What a code without a Windows-1251 byte draws as, as it always has: an image font takes
    // block 0's glyph of its low byte, a system font narrows it to '?'.
    std::u16string mNoByteDrawnAs;
};

void PrintTo(const FontCase& fontCase, std::ostream* out)
{
    *out << fontCase.mName;
}

const FontCase kFontCases[] = {
    {"ImageFont", GlyphStripFont, u"A"},
    {"SysFont", DejaVuFont, u"?"},
};

class WideTextFontTest : public test_support::TempFolderTest, public ::testing::WithParamInterface<FontCase> {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        mLoaded = GetParam().mMake(work_path(""), mWorld.app);
    }

    // The text in white on black, baseline 16, on a fresh display image.
    std::vector<std::uint32_t> Drawn(const std::u16string& text)
    {
        std::unique_ptr<DDImage> image = mWorld.MakeFilledImage(0xFF000000u, kWidth, kHeight);
        EXPECT_TRUE(image->EnsureSurface());
        Graphics g(image.get());
        mLoaded.mFont->DrawString(&g, 2, 16, text, Color(255, 255, 255), Rect(0, 0, kWidth, kHeight));
        std::vector<std::uint32_t> words = testing::SurfaceWords(*image);
        for (std::uint32_t& word : words)
            word &= 0x00FFFFFFu;
        return words;
    }

    Font& TheFont() { return *mLoaded.mFont; }

    DisplayTestWorld mWorld{platform::PixelFormat::Xrgb8888()};
    LoadedFont mLoaded;
};

TEST_P(WideTextFontTest, TypedAndByteWidenedTextDrawTheSameGlyphs)
{
    const std::u16string typed = u"\u0419\u043E";   // Йо
    const std::u16string widened = u"\u00C9\u00EE"; // its Windows-1251 bytes, widened
    EXPECT_GT(TheFont().GetStringWidth(typed), 0);
    EXPECT_EQ(TheFont().GetStringWidth(typed), TheFont().GetStringWidth(widened));
    EXPECT_EQ(TheFont().GetCharWidth(u'\u0419'), TheFont().GetCharWidth(u'\u00C9'));

    const std::vector<std::uint32_t> drawn = Drawn(typed);
    EXPECT_NE(drawn, Drawn(u""));
    EXPECT_EQ(drawn, Drawn(widened));
    // The letters are told apart: swapped, they draw otherwise.
    EXPECT_NE(drawn, Drawn(u"\u043E\u0419"));
}

TEST_P(WideTextFontTest, CodeWithoutAWindows1251ByteDrawsAsBefore)
{
    const std::u16string noByte = u"\u0541";
    const std::u16string drawnAs = GetParam().mNoByteDrawnAs;
    EXPECT_EQ(TheFont().GetStringWidth(noByte), TheFont().GetStringWidth(drawnAs));
    const std::vector<std::uint32_t> drawn = Drawn(noByte);
    EXPECT_NE(drawn, Drawn(u""));
    EXPECT_EQ(drawn, Drawn(drawnAs));
}

INSTANTIATE_TEST_SUITE_P(Fonts, WideTextFontTest, ::testing::ValuesIn(kFontCases),
                         [](const ::testing::TestParamInfo<FontCase>& info) { return std::string(info.param.mName); });

} } // namespace
} // namespace Zest
