#pragma once
// A font double for layout tests: every character advances by the same width (unless given its
// own), the metrics are set by the test, and DrawString only records what it was asked to draw.
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "framework/text/Font.h"

namespace Zest::test {

// One DrawString call.
struct DrawnRun {
    int x = 0;
    int y = 0;
    std::u16string text;
    Color color;
    Rect clip;
    // The context's translation at the call.
    float transX = 0.0f;
    float transY = 0.0f;
    // The context's target image.
    Image* target = nullptr;
};

class FixedWidthFont : public Font {
public:
    explicit FixedWidthFont(int advance = 10, int ascent = 12, int ascentPadding = 2, int height = 16,
                            int lineSpacingOffset = 2)
        : mAdvance(advance)
    {
        mAscent = ascent;
        mAscentPadding = ascentPadding;
        mHeight = height;
        mLineSpacingOffset = lineSpacingOffset;
    }

    int GetStringWidth(const std::u16string& text) override
    {
        int width = 0;
        for (char16_t c : text)
            width += CharAdvance(c);
        return width;
    }

    void DrawString(Graphics* g, int x, int y, const std::u16string& text, const Color& color,
                    const Rect& clip) override
    {
        mDrawn.push_back({x, y, text, color, clip, g->mTransX, g->mTransY, g->GetDestImage()});
    }

    Font* Clone() override { return new FixedWidthFont(*this); }

    int CharAdvance(char16_t c) const
    {
        auto it = mWidths.find(c);
        return it == mWidths.end() ? mAdvance : it->second;
    }

    // The texts drawn, in order.
    std::vector<std::u16string> DrawnTexts() const
    {
        std::vector<std::u16string> texts;
        for (const auto& run : mDrawn)
            texts.push_back(run.text);
        return texts;
    }

    int mAdvance;
    // Characters with their own advance.
    std::map<char16_t, int> mWidths;
    std::vector<DrawnRun> mDrawn;
};

} // namespace Zest::test
