#pragma once
// Spots that show text in a font (not owned):
// - StringSpot: one line, rendered once into a cached image with a margin of 10 pixels on each
//   side and drawn from it, clipped to the spot's width, optionally centred on its position;
// - OrientedString: the same line drawn rotated about its centre;
// - TextSpot: text word-wrapped for the spot's width, each line optionally centred, with a typing
//   mode in which only the first characters are drawn and the next ones fade in.
#include <memory>
#include <string>
#include <vector>

#include "fenwix/gui/Spots.h"
#include "framework/graphics/Color.h"

namespace Zest {
class Font;
class MemoryImage;
} // namespace Zest

namespace velko::fenwix {

// One line of text in a font, rendered once into a cached image with a margin of 10 pixels on
// each side; the single-line spots draw from it. Any change of text, font or colour drops the image.
class CachedLine {
public:
    CachedLine();
    ~CachedLine();

    // False when the text or font is unchanged (the image is kept).
    bool set_text(const std::u16string& text);
    bool set_font(Zest::Font* font);
    void set_color(const Zest::Color& color);
    // Measures again and drops the image. An empty text measures (0, 0) when empty_is_zero.
    void measure(bool empty_is_zero);
    // Nothing to draw without text or font.
    bool drawable() const { return !m_text.empty() && m_font; }
    const std::u16string& text() const { return m_text; }
    // The image, rendered when missing (only when drawable).
    Zest::MemoryImage* image();
    math::Dimensions2<int> size() const { return {m_width, m_height}; }

private:
    std::u16string m_text;
    Zest::Font* m_font = nullptr;  // not owned
    Zest::Color m_color{0, 0, 0, 255};
    std::unique_ptr<Zest::MemoryImage> m_image;
    int m_width = 0;
    int m_height = 0;
};

class StringSpot : public BasicSpot {
public:
    StringSpot();
    ~StringSpot() override;

    void draw(Zest::Graphics* g) override;

    // An unchanged text or font keeps the cached image.
    void set_text(const std::u16string& text);
    const std::u16string& text() const { return m_line.text(); }
    void set_font(Zest::Font* font);
    // Always rebuilds the cached image.
    void set_color(const Zest::Color& color);
    // Turns centring on: the visible part is centred on the spot's position.
    void set_option();
    // The cached image's size: the text's width + 20 by the font's height; (0, 0) without a font
    // or text.
    math::Dimensions2<int> size() const { return m_line.size(); }

private:
    CachedLine m_line;
    bool m_centered = false;
};

class OrientedString : public BasicSpot {
public:
    OrientedString();
    ~OrientedString() override;

    // Drawn about its centre, rotated by the angle (as the drawing context takes it).
    void draw(Zest::Graphics* g) override;

    // An unchanged value keeps the cached image.
    void set_text(const std::u16string& text);
    void set_font(Zest::Font* font);
    void set_angle(float angle);
    void set_color(const Zest::Color& color);
    // The text's width + 20 by the font's height; (0, 0) without a font.
    math::Dimensions2<int> size() const { return m_line.size(); }

private:
    CachedLine m_line;
    float m_angle = 0.0f;
};

class TextSpot : public BasicSpot {
public:
    TextSpot();
    ~TextSpot() override;

    void draw(Zest::Graphics* g) override;
    // A new width wraps the text again on its next use.
    void on_resized() override;

    // The two characters backslash and "n" (as skin texts hold them) become a line feed, backslash
    // and "t" one space. Every character is visible afterwards.
    void set_text(const std::u16string& text);
    // The converted text.
    const std::u16string& text() const { return m_text; }
    void set_font(Zest::Font* font);
    void set_color(const Zest::Color& color) { m_color = color; }
    void set_centered(bool centered) { m_centered = centered; }
    // Whether a word wider than the spot is cut where it overflows (else it runs past the width).
    void set_text_option(bool break_long_words);
    // Characters drawn in the colour, from the start.
    void set_visible_count(int count) { m_visible_count = count; }
    // Characters after the visible ones drawn with the colour's alpha times the factor.
    void set_fade(int count, float alpha_factor);
    // Sizes the spot to the wrapped text.
    void fit();
    // The wrapped lines, wrapped for the spot's width first when there are none.
    const std::vector<std::u16string>& lines();

private:
    void wrap();
    int line_x(const std::u16string& line) const;

    std::u16string m_text;
    Zest::Font* m_font = nullptr;  // not owned
    Zest::Color m_color{0, 0, 0, 255};
    bool m_centered = false;
    int m_visible_count = 0;
    int m_fade_count = 0;
    float m_fade_alpha = 0.5f;
    int m_block_width = 0;
    int m_block_height = 0;
    bool m_break_long_words = true;
    std::vector<std::u16string> m_lines;
};

} // namespace velko::fenwix
