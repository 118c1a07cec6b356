/*
 * Draws a caption into an existing picture file. caption_picture loads the image and measures the
 * text's width from FreeType glyph advances. It then darkens a rounded band where the text will
 * sit, paints the text twice (an offset dark shadow, then the light letters) and saves the image
 * back. Face owns the FreeType library and face for the call and frees both when it goes out of
 * scope, including when a throw leaves caption_picture. Every pixel write goes through the local
 * blend, and the at lambda skips pixels outside the picture.
 */
#include "DemoCaption.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "DemoGenerator.h"
#include "framework/imagelib/ImageLib.h"

namespace seekscape::demo {

namespace {

namespace fs = std::filesystem;

const fs::path kCaptionFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct Colour {
    float r, g, b;  // 0..255
};

// Source over of the colour at the alpha (0..1) on an opaque or translucent ARGB word.
void blend(std::uint32_t& word, Colour c, float alpha)
{
    // Zero or negative alpha leaves the word as it is.
    if (alpha <= 0.0f)
        return;
    const float a = std::min(alpha, 1.0f);
    const auto mixed = [&](unsigned shift, float value) {
        const float under = float((word >> shift) & 0xffu);
        // A plain lerp, not weighted by the alpha beneath as Canvas::blend is: 100 under 200 at a
        // 0.5 gives 150 whatever the word's opacity.
        return std::uint32_t(std::lround(under + (value - under) * a)) << shift;
    };
    const float under_alpha = float(word >> 24) / 255.0f;
    // An opaque word stays 255; a clear one takes 255·a.
    const std::uint32_t out_alpha = std::uint32_t(std::lround(255.0f * (a + under_alpha * (1.0f - a))));
    word = (out_alpha << 24) | mixed(16, c.r) | mixed(8, c.g) | mixed(0, c.b);
}

class Face {
public:
    explicit Face(int size)
    {
        if (FT_Init_FreeType(&m_library) != 0)
            throw std::runtime_error("the font rasterizer did not start");
        if (FT_New_Face(m_library, kCaptionFace.c_str(), 0, &m_face) != 0 ||
            FT_Set_Pixel_Sizes(m_face, 0, FT_UInt(size)) != 0) {
            // Freed by hand because the destructor does not run when a constructor throws.
            FT_Done_FreeType(m_library);
            throw std::runtime_error(kCaptionFace.string() + " is missing (the DejaVu core fonts are needed)");
        }
    }
    ~Face()
    {
        FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    // Not copyable, so the handles are released exactly once.
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    // The returned slot is overwritten by the next load, so callers read it before loading another
    // letter.
    FT_GlyphSlot load(char c, bool render, const std::string& text)
    {
        // Each byte is taken as its own unsigned character code, so a multi-byte UTF-8 letter is
        // looked up byte by byte.
        if (FT_Load_Char(m_face, FT_ULong(static_cast<unsigned char>(c)), render ? FT_LOAD_RENDER : FT_LOAD_DEFAULT) != 0)
            throw std::runtime_error(kCaptionFace.string() + ": a letter of \"" + text + "\" cannot be drawn");
        return m_face->glyph;
    }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

} // namespace

void caption_picture(const fs::path& target, const std::string& text, int cx, int y, int size)
{
    // The unique_ptr frees the image on every exit path, throws included.
    const std::unique_ptr<Zest::ImageLib::Image> image(Zest::ImageLib::LoadImageFile(target.string(), false));
    if (!image)
        throw std::runtime_error(target.string() + ": cannot be read for its caption");
    const int width = image->GetWidth(), height = image->GetHeight();
    std::uint32_t* words = image->GetBits();
    // Null off the picture, so the band and letters may overhang its edges.
    const auto at = [&](int x, int row) -> std::uint32_t* {
        return x >= 0 && row >= 0 && x < width && row < height ? &words[std::size_t(row) * std::size_t(width) + std::size_t(x)]
                                                             : nullptr;
    };

    Face face(size);
    int text_width = 0;
    for (const char c : text)
        text_width += int(face.load(c, false, text)->advance.x >> 6);

    // The band: rounded ends, dark and two thirds opaque, a line's height and a half.
    const float pad = float(size) * 0.8f;
    // Integer halving matches the letter pass, so band and text share a left reference: text 101
    // wide at cx 200 starts at 150, the band at 150 − pad.
    const float left = float(cx - text_width / 2) - pad, right = float(cx + text_width / 2) + pad;
    const float top = float(y) - float(size) * 1.15f, bottom = float(y) + float(size) * 0.5f;
    // Radius is half the height, so the ends are fully round: size 20 gives top y−23, bottom y+10,
    // radius 16.5.
    const float radius = (bottom - top) * 0.5f;
    for (int row = int(top) - 1; row <= int(bottom) + 1; ++row)
        for (int x = int(left) - 1; x <= int(right) + 1; ++x) {
            std::uint32_t* word = at(x, row);
            if (word == nullptr)
                continue;
            const float px = float(x) + 0.5f, py = float(row) + 0.5f;
            // How far the centre lies beyond the straight middle part; both zero leaves inside at
            // the full radius, so the interior is uniform.
            const float qx = std::max({left + radius - px, px - (right - radius), 0.0f});
            const float qy = std::max({top + radius - py, py - (bottom - radius), 0.0f});
            const float inside = radius - std::hypot(qx, qy);
            blend(*word, {14, 10, 6}, 0.66f * std::clamp(inside + 0.5f, 0.0f, 1.0f));
        }

    // The letters over a soft shadow.
    const struct {
        int dx, dy;
        Colour colour;
        float alpha;
    } layers[] = {{1, 2, {0, 0, 0}, 0.6f}, {0, 0, {252, 236, 196}, 1.0f}};
    for (const auto& layer : layers) {
        int x = cx - text_width / 2 + layer.dx;
        for (const char c : text) {
            // Rendered again per layer because the slot holds only the latest letter.
            const FT_GlyphSlot glyph = face.load(c, true, text);
            const FT_Bitmap& bitmap = glyph->bitmap;
            for (unsigned row = 0; row < bitmap.rows; ++row)
                for (unsigned col = 0; col < bitmap.width; ++col)
                    if (std::uint32_t* word = at(x + glyph->bitmap_left + int(col), y + layer.dy - glyph->bitmap_top + int(row)))
                        blend(*word, layer.colour,
                              layer.alpha * float(bitmap.buffer[std::ptrdiff_t(row) * bitmap.pitch + col]) / 255.0f);
            x += int(glyph->advance.x >> 6);
        }
    }
    // Overwrites the file it read.
    write_picture(target, *image);
}

} // namespace seekscape::demo
