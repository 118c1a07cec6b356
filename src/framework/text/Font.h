#pragma once
// The abstract text face. Drawing contexts hand every string to Font::DrawString; layout, widgets
// and tooltips ask for metrics and widths. Text is 16-bit codes, one per character, with no
// surrogate pairing. Fonts are owned by their creator (a context only points at one) and copied
// only through Clone.
#include <cstdint>
#include <string>

#include "framework/graphics/Color.h"

namespace Zest {

class Graphics;

class Font {
public:
    Font() = default;
    virtual ~Font() = default;

    virtual int GetAscent();
    virtual int GetAscentPadding();
    // Height minus ascent.
    virtual int GetDescent();
    virtual int GetHeight();
    virtual int GetLineSpacingOffset();
    // Height plus the line spacing offset.
    virtual int GetLineSpacing();
    // 0 here; the concrete fonts measure.
    virtual int GetStringWidth(const std::u16string& text);
    // The width of the one-character string.
    virtual int GetCharWidth(char16_t c);
    // GetCharWidth of c; the previous character (0 for none) is ignored here.
    virtual int GetCharWidthAfter(char16_t c, char16_t previous);
    // y is the baseline, x the left edge of the first character, both before the context's
    // translation (the font adds it). Draws nothing here.
    virtual void DrawString(Graphics* g, int x, int y, const std::u16string& text, const Color& color,
                            const Rect& clip);
    // A new copy owned by the caller.
    virtual Font* Clone() = 0;

    // Pixels. The subclasses fill them.
    std::int32_t mAscent = 0;
    std::int32_t mAscentPadding = 0;
    std::int32_t mHeight = 0;
    std::int32_t mLineSpacingOffset = 0;

protected:
    // Copies are made by Clone only.
    Font(const Font&) = default;
    Font& operator=(const Font&) = default;
};

} // namespace Zest
