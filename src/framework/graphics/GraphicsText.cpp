// Text with inline colour tags, and word wrapping into a rectangle.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "base/TextConversion.h"
#include "framework/graphics/Graphics.h"
#include "framework/text/Font.h"

namespace Zest {

namespace {

// A tag is '^', six more characters and one skipped character.
constexpr int TagLength = 8;

// The colour a tag starting at text[at] (the '^') names, packed 0x..RRGGBB.
std::uint32_t TagColor(const std::u16string& text, std::size_t at, std::uint32_t oldColor)
{
    if (text.compare(at + 1, 6, u"oldclr") == 0)
        return oldColor;
    if (text[at + 1] == u'o')
        return 0;
    std::uint32_t rgb = 0;
    // Anything else in a digit position counts as 0.
    for (std::size_t i = 1; i <= 6; ++i)
        rgb = (rgb << 4) | std::uint32_t(std::max(HexDigitValue(text[at + i]), 0));
    return rgb;
}

int TruncToInt(float value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483648.0f)
        return std::numeric_limits<int>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

} // namespace

int Graphics::DrawTaggedString(const std::u16string& text, int x, int y, int width, int justification,
                               bool draw, int start, int length, int oldColor)
{
    if (mFont == nullptr)
        return 0;
    if (oldColor == -1)
        oldColor = static_cast<int>(mColor.ToARGB());

    if (draw && (justification == 0 || justification == 1)) {
        const int measured = DrawTaggedString(text, x, y, width, -1, false, start, length, oldColor);
        x += justification == 0 ? (width - measured) / 2 : width - measured;
    }

    const std::int64_t size = static_cast<std::int64_t>(text.size());
    const std::int64_t first = std::clamp<std::int64_t>(start, 0, size);
    std::int64_t end = size;
    if (length >= 0 && first + length < size)
        end = first + length;

    std::u16string segment;
    int advance = 0;
    auto flush = [&]() {
        if (draw && !segment.empty())
            mFont->DrawString(this, x + advance, y, segment, mColor, mClipRect);
        advance += mFont->GetStringWidth(segment);
        segment.clear();
    };

    std::int64_t i = first;
    while (i < end) {
        const char16_t c = text[static_cast<std::size_t>(i)];
        if (c != u'^' || !mColorTags) {
            segment.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < end && text[static_cast<std::size_t>(i + 1)] == u'^') {
            segment.push_back(u'^');
            i += 2;
            continue;
        }
        if (end - i < TagLength)
            break;
        const std::uint32_t rgb = TagColor(text, static_cast<std::size_t>(i), static_cast<std::uint32_t>(oldColor));
        flush();
        if (draw) {
            mColor.mRed = static_cast<std::int32_t>((rgb >> 16) & 0xFF);
            mColor.mGreen = static_cast<std::int32_t>((rgb >> 8) & 0xFF);
            mColor.mBlue = static_cast<std::int32_t>(rgb & 0xFF);
        }
        i += TagLength;
    }
    flush();
    return advance;
}

int Graphics::DrawWrappedText(const Rect& rect, const std::u16string& text, int lineSpacing,
                              int justification, int* widest, int length, int* lineWidth)
{
    if (mFont == nullptr)
        return 0;

    const Color savedColor = mColor;
    // Cleared alpha keeps opaque white (0xFFFFFFFF) apart from the -1 that means "current colour".
    std::uint32_t packed = mColor.ToARGB();
    if (mColor.mAlpha == 255)
        packed &= 0x00FFFFFFu;
    const int oldColor = static_cast<int>(packed);

    int baseline = mFont->GetAscent() - mFont->GetAscentPadding();
    if (lineSpacing == -1)
        lineSpacing = mFont->GetLineSpacing();

    const int size = static_cast<int>(std::min<std::size_t>(text.size(), std::numeric_limits<int>::max()));
    const int limit = length < 0 ? size : std::min(length, size);

    int indent = lineWidth != nullptr ? *lineWidth : 0;
    // Wide enough for a width of INT_MAX plus the forced break of a newline.
    std::int64_t x = indent;
    int lineStart = 0;
    int lastBreak = -1;
    char16_t previous = 0;
    int widestSoFar = 0;
    bool stopped = false;

    // Draws (or measures) text[from, to) as one line, cut at the length limit. False when nothing
    // of it lies within the limit.
    auto drawLine = [&](int from, int to, bool drawIt, int& result) {
        const int count = std::min(to, limit) - from;
        if (count <= 0)
            return false;
        result = DrawTaggedString(text, rect.mX + indent, rect.mY + baseline, rect.mWidth, justification,
                                  drawIt, from, count, oldColor);
        return true;
    };

    int j = 0;
    while (j < size) {
        const int charStart = j;
        char16_t ch = text[j];
        if (ch == u' ') {
            lastBreak = j;
        } else if (ch == u'\n') {
            lastBreak = j;
            x = std::int64_t(rect.mWidth) + 1;
        } else if (ch == u'^' && mColorTags && j + 1 < size) {
            if (text[j + 1] != u'^') {
                j += TagLength;
                continue;
            }
            ++j;
            ch = text[j];
        }

        x += mFont->GetCharWidthAfter(ch, previous);
        previous = ch;
        if (x <= rect.mWidth) {
            ++j;
            continue;
        }

        if (lastBreak < 0) {
            // A word longer than the line breaks before the character that overflowed; the line
            // takes at least one character, and a "^^" pair is never split (its second half would
            // start a tag).
            int breakAt = std::max(charStart, lineStart + 1);
            if (breakAt == charStart + 1 && j > charStart)
                breakAt = charStart + 2;
            j = breakAt;
            int result = 0;
            if (!drawLine(lineStart, j, true, result) || result < 0) {
                stopped = true;
                break;
            }
            if (widest != nullptr)
                *widest = std::max(*widest, result);
            if (lineWidth != nullptr)
                *lineWidth = result;
            widestSoFar = std::max(widestSoFar, result);
        } else {
            const int lineTop = TruncToInt(static_cast<float>(rect.mY + baseline) + mTransY);
            const bool visible = lineTop >= mClipRect.mY &&
                                 std::int64_t(lineTop) < std::int64_t(mClipRect.mY) + mClipRect.mHeight + lineSpacing;
            // The line's own width (the running x already holds the character that overflowed), so
            // the widest line is a real one also when the line is not drawn.
            // A hidden line is measured only for the widest-line output.
            int result = 0;
            if ((visible || widest != nullptr) && drawLine(lineStart, lastBreak, visible, result))
                widestSoFar = std::max(widestSoFar, indent + result);
            const bool atSpace = text[lastBreak] == u' ';
            j = lastBreak + 1;
            if (atSpace) {
                while (j < size && text[j] == u' ')
                    ++j;
            }
        }

        baseline += lineSpacing;
        indent = 0;
        x = 0;
        previous = 0;
        lineStart = j;
        lastBreak = -1;
    }

    if (!stopped) {
        if (lineStart < size) {
            int result = 0;
            if (drawLine(lineStart, size, true, result) && result >= 0) {
                widestSoFar = std::max(widestSoFar, result);
                if (widest != nullptr)
                    *widest = std::max(*widest, result);
                if (lineWidth != nullptr)
                    *lineWidth = result;
                baseline += lineSpacing;
            }
        } else if (size > 0 && text[size - 1] == u'\n') {
            baseline += lineSpacing;
            if (lineWidth != nullptr)
                *lineWidth = 0;
        }
    }

    mColor = savedColor;
    if (widest != nullptr)
        *widest = widestSoFar;
    return baseline + mFont->GetDescent() - lineSpacing;
}

int Graphics::MeasureWrappedText(int width, const std::u16string& text, int lineSpacing, int* widest)
{
    Graphics measure(nullptr);
    measure.SetFont(mFont);
    // Tags must be read as the drawing will read them, or the heights differ.
    measure.SetColorTags(mColorTags);
    return measure.DrawWrappedText(Rect(0, 0, width, 0), text, lineSpacing, -1, widest, -1, nullptr);
}

} // namespace Zest
