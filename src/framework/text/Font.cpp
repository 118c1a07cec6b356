/*
 * Default font behaviour: metrics read the four fields, descent and line spacing derive from them,
 * and widths and drawing do nothing.
 */
#include "framework/text/Font.h"

namespace Zest {

int Font::GetAscent()
{
    return mAscent;
}

int Font::GetAscentPadding()
{
    return mAscentPadding;
}

int Font::GetDescent()
{
    return mHeight - mAscent;
}

int Font::GetHeight()
{
    return mHeight;
}

int Font::GetLineSpacingOffset()
{
    return mLineSpacingOffset;
}

int Font::GetLineSpacing()
{
    return mHeight + mLineSpacingOffset;
}

int Font::GetStringWidth(const std::u16string&)
{
    return 0;
}

int Font::GetCharWidth(char16_t c)
{
    // Goes through the virtual GetStringWidth, so a subclass that overrides only that still gets
    // character widths.
    return GetStringWidth(std::u16string(1, c));
}

int Font::GetCharWidthAfter(char16_t c, char16_t)
{
    return GetCharWidth(c);
}

void Font::DrawString(Graphics*, int, int, const std::u16string&, const Color&, const Rect&)
{
}

} // namespace Zest
