/*
 * Draws text in three ways. CachedLine keeps one line's text, font and colour, measures it, and
 * renders it on first request into a memory image that is reused until the colour or a re-measure
 * drops it. StringSpot draws that image cut to the spot's width, optionally centred on its
 * position. OrientedString draws it rotated about its position. TextSpot instead draws with the
 * font on every draw: it wraps its text to the spot's width only when its cached lines were
 * cleared by a change of text, font or size, then draws a visible prefix in full colour followed
 * by a count of characters in a faded colour.
 */
#include "fenwix/gui/TextSpots.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/text/Font.h"

namespace velko::fenwix {

namespace {

// The margin left of and right of the text in a cached line image.
constexpr int line_margin = 10;

// The line rendered once: width and height as measured, the text at the margin on the baseline.
std::unique_ptr<Zest::MemoryImage> render_line(Zest::Font* font, const std::u16string& text, const Zest::Color& color,
                                               int width, int height)
{
    // The size comes from measure and already includes both margins, so text drawn at x = 10 also
    // has 10 pixels free on its right.
    auto image = std::make_unique<Zest::MemoryImage>();
    image->Create(width, height);
    Zest::Graphics g(image.get());
    // Clipped to the image, margins included: a clip of the text's width alone, taken from the
    // left edge, would cut the last margin's worth of a font that honours it.
    font->DrawString(&g, line_margin, font->GetAscent(), text, color, Zest::Rect(0, 0, width, height));
    return image;
}

// trunc(value), kept inside the int range (NaN gives 0).
int to_int_clamped(float value)
{
    // NaN is the only value unequal to itself; the bounds are 2^31 as floats, since INT_MAX is not
    // exactly representable as a float.
    if (!(value == value))
        return 0;
    if (value >= 2147483648.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(value);
}

std::u16string replace_all(std::u16string text, const std::u16string& from, const std::u16string& to)
{
    // Each search resumes after the inserted text, so a replacement containing the searched text
    // is not replaced again.
    for (std::size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

// ---- CachedLine --------------------------------------------------------------------------------

CachedLine::CachedLine() = default;

CachedLine::~CachedLine() = default;

bool CachedLine::set_text(const std::u16string& text)
{
    // Reports whether the text really changed, so callers re-measure, and drop the cached image,
    // only on a change.
    if (text == m_text)
        return false;
    m_text = text;
    return true;
}

bool CachedLine::set_font(Zest::Font* font)
{
    if (font == m_font)
        return false;
    m_font = font;
    return true;
}

void CachedLine::set_color(const Zest::Color& color)
{
    // The measured size stays; only the rendered image goes, and image() redraws it in the new
    // colour.
    m_color = color;
    m_image.reset();
}

void CachedLine::measure(bool empty_is_zero)
{
    m_image.reset();
    // With empty_is_zero, empty text measures 0×0; without it, empty text still measures 2 × 10 =
    // 20 wide and one font height high.
    if (!m_font || (empty_is_zero && m_text.empty())) {
        m_width = 0;
        m_height = 0;
        return;
    }
    // For example, text 80 pixels wide gives a line image 100 pixels wide.
    m_width = m_font->GetStringWidth(m_text) + 2 * line_margin;
    m_height = m_font->GetHeight();
}

Zest::MemoryImage* CachedLine::image()
{
    // Rendered on the first request after a measure or colour change, then reused by every draw.
    if (!m_image)
        m_image = render_line(m_font, m_text, m_color, m_width, m_height);
    return m_image.get();
}

// ---- StringSpot --------------------------------------------------------------------------------

StringSpot::StringSpot() = default;

StringSpot::~StringSpot() = default;

void StringSpot::set_text(const std::u16string& text)
{
    // An empty text gives a 0×0 line here, unlike OrientedString.
    if (m_line.set_text(text))
        m_line.measure(true);
}

void StringSpot::set_font(Zest::Font* font)
{
    if (m_line.set_font(font))
        m_line.measure(true);
}

void StringSpot::set_color(const Zest::Color& color)
{
    m_line.set_color(color);
}

void StringSpot::set_option()
{
    m_centered = true;
}

void StringSpot::draw(Zest::Graphics* g)
{
    if (!m_line.drawable())
        return;
    Zest::MemoryImage* image = m_line.image();
    // The source is the smaller of the spot's and the image's width, cutting the image on the
    // right. For example, a spot 100 wide and an image 140 wide give a source 100 wide, and
    // centring then puts x at position.x − 50.
    const Zest::Rect source(0, 0, std::min(dimensions().width, image->GetWidth()), image->GetHeight());
    const math::Point2<int> at = position();
    const int x = m_centered ? at.x - source.mWidth / 2 : at.x;
    g->DrawImage(image, x, at.y, source);
}

// ---- OrientedString ----------------------------------------------------------------------------

OrientedString::OrientedString() = default;

OrientedString::~OrientedString() = default;

void OrientedString::set_text(const std::u16string& text)
{
    // Empty text is measured at full margin and font height here, not 0×0.
    if (m_line.set_text(text))
        m_line.measure(false);
}

void OrientedString::set_font(Zest::Font* font)
{
    if (m_line.set_font(font))
        m_line.measure(false);
}

void OrientedString::set_angle(float angle)
{
    if (angle == m_angle)
        return;
    m_angle = angle;
    // Re-measuring also drops the cached image, so the next draw renders the line again.
    m_line.measure(false);
}

void OrientedString::set_color(const Zest::Color& color)
{
    m_line.set_color(color);
}

void OrientedString::draw(Zest::Graphics* g)
{
    if (!m_line.drawable())
        return;
    Zest::MemoryImage* image = m_line.image();
    const Zest::Rect source(0, 0, std::min(dimensions().width, image->GetWidth()), image->GetHeight());
    const math::Point2<int> at = position();
    // The position goes straight to the rotated draw, with no centring offset.
    g->DrawImageRotatedAboutCenter(image, at.x, at.y, m_angle, source);
}

// ---- TextSpot ----------------------------------------------------------------------------------

TextSpot::TextSpot() = default;

TextSpot::~TextSpot() = default;

void TextSpot::set_text(const std::u16string& text)
{
    // The two-character sequences backslash-n and backslash-t become a line break and one space;
    // clearing the lines makes the next draw, fit or lines() wrap again.
    m_text = replace_all(replace_all(text, u"\\n", u"\n"), u"\\t", u" ");
    m_lines.clear();
    // All of the text shows (counted as given, before the replacements).
    m_visible_count = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
}

void TextSpot::set_font(Zest::Font* font)
{
    m_font = font;
    m_lines.clear();
}

void TextSpot::set_text_option(bool break_long_words)
{
    m_break_long_words = break_long_words;
}

void TextSpot::set_fade(int count, float alpha_factor)
{
    m_fade_count = count;
    m_fade_alpha = alpha_factor;
}

void TextSpot::on_resized()
{
    // The wrap depends on the width, so any size change clears it.
    m_lines.clear();
}

void TextSpot::fit()
{
    if (m_lines.empty())
        wrap();
    // A changed size calls on_resized, which clears the lines, so the next draw wraps again at the
    // fitted width.
    set_dimensions(m_block_width, m_block_height);
}

const std::vector<std::u16string>& TextSpot::lines()
{
    if (m_lines.empty())
        wrap();
    return m_lines;
}

void TextSpot::wrap()
{
    m_lines.clear();
    m_block_width = 0;
    m_block_height = 0;
    if (!m_font)
        return;
    const int limit = dimensions().width;
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(m_text.size());
    // c: the index before the current line's start.
    std::ptrdiff_t c = -1;
    std::ptrdiff_t last_space = -1;
    // Stays equal to c + 1 until the last character closes a line, when it reaches n; the tail
    // check below uses it as the unfinished line's start.
    std::ptrdiff_t consumed = 0;
    auto piece = [this](std::ptrdiff_t from, std::ptrdiff_t to) {
        return m_text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    };
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const char16_t ch = m_text[static_cast<std::size_t>(i)];
        if (ch == u' ')
            last_space = i;
        if (ch == u'\n') {
            // The newline belongs to no line; text ending in a newline adds no empty line after
            // it.
            m_lines.push_back(piece(c + 1, i));
            last_space = -1;
            consumed += i - c;
            c = i;
            continue;
        }
        const std::u16string candidate = piece(c + 1, i + 1);
        // The overflow check runs once per character. For example, with "ab cd" and room for three
        // characters, "ab c" overflows at i = 3, so "ab" is pushed, c becomes 2, and "cd" is
        // closed by the last character.
        if (m_font->GetStringWidth(candidate) > limit) {
            if (last_space >= 0) {
                // The space itself is dropped.
                m_lines.push_back(piece(c + 1, last_space));
                consumed += last_space - c;
                c = last_space;
                last_space = -1;
            } else if (m_break_long_words) {
                // The overflowing character starts the next line.
                m_lines.push_back(piece(c + 1, i));
                consumed += i - c - 1;
                c = i - 1;
            }
        } else if (i + 1 == n) {
            m_lines.push_back(candidate);
            consumed += static_cast<std::ptrdiff_t>(candidate.size());
        }
    }
    if (consumed < n)
        m_lines.push_back(piece(consumed, n));

    const int spacing = m_font->GetLineSpacingOffset();
    for (const std::u16string& line : m_lines) {
        m_block_width = std::max(m_block_width, m_font->GetStringWidth(line));
        // One spacing per line, minus the last; for example, 3 lines of height 20 with spacing 4
        // give 3 × 24 − 4 = 68.
        m_block_height += m_font->GetHeight() + spacing;
    }
    if (!m_lines.empty())
        m_block_height -= spacing;
}

int TextSpot::line_x(const std::u16string& line) const
{
    const int left = position().x;
    if (!m_centered)
        return left;
    // A line wider than the spot gets a negative offset and starts left of the spot.
    return left + (dimensions().width - m_font->GetStringWidth(line)) / 2;
}

void TextSpot::draw(Zest::Graphics* g)
{
    if (m_text.empty() || !m_font)
        return;
    if (m_lines.empty())
        wrap();
    // y is the first line's baseline, not its top.
    int y = position().y + m_font->GetAscent();
    const Zest::Color color = m_color;
    Zest::Color fading = m_color;
    // The fade factor scales the colour's alpha and truncates; for example, alpha 255 × 0.5 =
    // 127.5 gives 127.
    fading.mAlpha = to_int_clamped(static_cast<float>(m_color.mAlpha) * m_fade_alpha);
    const math::Dimensions2<int> size = dimensions();
    // The clip starts at the Graphics translation and has the spot's size.
    const Zest::Rect clip(to_int_clamped(g->mTransX), to_int_clamped(g->mTransY), size.width, size.height);
    const int step = m_font->GetHeight() + m_font->GetLineSpacingOffset();

    // What is left to draw in each colour, line after line.
    int visible = std::max(m_visible_count, 0);
    int fade = m_fade_count;
    for (const std::u16string& wrapped : m_lines) {
        // Lines with neither visible nor fading characters left are not drawn.
        if (visible <= 0 && fade <= 0)
            break;
        std::u16string line = wrapped;
        std::erase(line, u'\n');
        const int length = static_cast<int>(std::min<std::size_t>(line.size(), INT_MAX));
        int x = line_x(line);
        // Where the fading characters start on this line; the whole line is visible when none remain.
        int fade_from = 0;
        // A fully visible line sets fade_from to its length, so no faded characters are drawn on
        // it.
        if (visible >= length) {
            if (length > 0)
                m_font->DrawString(g, x, y, line, color, clip);
            visible -= length;
            fade_from = length;
        } else if (visible > 0) {
            const std::u16string shown = line.substr(0, static_cast<std::size_t>(visible));
            const char16_t next = line[static_cast<std::size_t>(visible)];
            m_font->DrawString(g, x, y, shown, color, clip);
            // The pair correction of the first character left out.
            x += m_font->GetStringWidth(shown) + m_font->GetCharWidthAfter(next, shown.back()) -
                m_font->GetCharWidth(next);
            fade_from = visible;
            visible = 0;
        }
        // Fading characters left over after this line carry on at the next line's start, since
        // visible is then 0.
        if (fade > 0 && fade_from < length) {
            const int count = std::min(fade, length - fade_from);
            m_font->DrawString(g, x, y, line.substr(static_cast<std::size_t>(fade_from), static_cast<std::size_t>(count)),
                               fading, clip);
            fade -= count;
        }
        y += step;
    }
}

} // namespace velko::fenwix
