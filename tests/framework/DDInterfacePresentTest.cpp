// Presentation on SDL's software renderer, read back: the frame as the buffer holds it, the
// cursor on top by the area rule, the screen image untouched, and a lost display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "DisplayOnWindow.h"
#include "DisplayTestWorld.h"
#include "GoldenPng.h"
#include "framework/display/DDImage.h"
#include "framework/display/MemoryImage.h"
#include "platform/Screen.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace Zest;
using Zest::testing::DisplayOnWindow;
using Zest::testing::ScrambledWord;

constexpr std::uint32_t kBackground = 0x00405060;

// A cursor picture whose every pixel is opaque and tells its position.
std::unique_ptr<MemoryImage> MakeCursor(int width, int height)
{
    std::vector<std::uint32_t> argb(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            argb[std::size_t(y * width + x)] = 0xFF000000u | std::uint32_t(x + 1) << 16 |
                                               std::uint32_t(y + 1) << 8 | 0xC3u;
    return Zest::testing::MakeMemoryImage(argb, width, height);
}

// Every pixel of a surface of the frame format set to value(x, y).
template <typename Value>
void FillFrame(platform::Surface& surface, Value value)
{
    const int bytes = surface.GetFormat().mBitCount / 8;
    for (int y = 0; y < surface.GetHeight(); ++y) {
        std::uint8_t* row = surface.Pixels() + std::size_t(y) * std::size_t(surface.GetPitch());
        for (int x = 0; x < surface.GetWidth(); ++x)
            Zest::testing::StorePixel(row + x * bytes, bytes, value(x, y));
    }
}

std::vector<std::uint8_t> SurfaceBytes(const platform::Surface& surface)
{
    const std::uint8_t* pixels = surface.Pixels();
    return {pixels, pixels + std::size_t(surface.GetPitch()) * std::size_t(surface.GetHeight())};
}

class DisplayPresent : public DisplayOnWindow {
protected:
    // A window of the size whose display presents a buffer of the size at the depth.
    void Open(std::int32_t width, std::int32_t height, std::int32_t depth = 32)
    {
        app.mWidth = width;
        app.mHeight = height;
        app.mColorDepth = depth;
        OpenWindow(width, height);
        ASSERT_EQ(InitDisplay(), DDInterface::RESULT_OK) << Display().mLastError;
    }

    // The read-back picture; on a mismatch the caller writes it out to look at.
    std::vector<std::uint32_t> Presented()
    {
        std::vector<std::uint32_t> pixels = ReadBack(mWidth, mHeight);
        for (std::uint32_t& pixel : pixels)
            pixel |= 0xFF000000u; // the output has no alpha of its own
        return pixels;
    }

    // Writes the picture into the test output folder for a look when a comparison failed.
    void Keep(const std::vector<std::uint32_t>& pixels, const char* name)
    {
        if (!HasFailure())
            return;
        const auto path = Zest::testing::TestOutputFolder() / name;
        Zest::testing::WriteRgbaPng(path, pixels, std::uint32_t(mWidth), std::uint32_t(mHeight));
        ADD_FAILURE() << "presented picture: " << path;
    }

    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
};

TEST_F(DisplayPresent, FrameEqualsTheBufferInBothFormats)
{
    for (const std::int32_t depth : {32, 16}) {
        SCOPED_TRACE(depth);
        Open(320, 240, depth);
        platform::Surface& frame = *Display().mDrawSurface;
        // On the software renderer the buffer is the frame texture's memory: nothing is uploaded.
        EXPECT_FALSE(frame.OwnsPixels());
        FillFrame(frame, [](int x, int y) { return ScrambledWord(x, y); });
        ASSERT_TRUE(Display().Redraw()) << Display().mLastError;

        const std::vector<std::uint32_t> pixels = Presented();
        ASSERT_EQ(mWidth, 320);
        ASSERT_EQ(mHeight, 240);
        int wrong = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const std::uint32_t word = ScrambledWord(x, y);
                const std::uint32_t out = pixels[std::size_t(y * 320 + x)];
                bool same;
                if (depth == 32) {
                    same = (out & 0xFFFFFF) == (word & 0xFFFFFF);
                } else {
                    // Each 565 field shows as the top bits of its 8-bit channel.
                    same = ((out >> 19) & 0x1F) == ((word >> 11) & 0x1F) &&
                           ((out >> 10) & 0x3F) == ((word >> 5) & 0x3F) &&
                           ((out >> 3) & 0x1F) == (word & 0x1F);
                }
                if (!same && ++wrong <= 3)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") shows " << std::hex << out
                                  << " for " << word;
            }
        Keep(pixels, depth == 32 ? "present-frame-32.png" : "present-frame-16.png");
        Display().Cleanup();
        platform::destroy_window(window);
        window = 0;
    }
}

TEST_F(DisplayPresent, CursorByTheAreaRule)
{
    const struct {
        const char* what;
        int width, height; // of the cursor picture
        int x, y;          // the mouse
        Rect shown;        // on the screen
        int sourceX, sourceY;
    } cases[] = {
        {"centred", 8, 8, 100, 100, {96, 96, 8, 8}, 0, 0},
        {"odd sizes centre by truncation", 7, 5, 100, 100, {96, 97, 7, 5}, 0, 0},
        {"clipped at the top left", 8, 8, 2, 3, {0, 0, 6, 7}, 2, 1},
        {"clipped at the bottom right", 8, 8, 318, 238, {314, 234, 6, 6}, 0, 0},
        {"cut at the 64 x 64 area", 100, 90, 100, 100, {68, 68, 64, 64}, 18, 13},
    };
    Open(320, 240);
    platform::Surface& frame = *Display().mDrawSurface;
    FillFrame(frame, [](int, int) { return kBackground; });
    const std::vector<std::uint8_t> frameBytes = SurfaceBytes(frame);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<MemoryImage> cursor = MakeCursor(c.width, c.height);
        Display().ChangeCursorImage(cursor.get());
        Display().UpdateCursorPos(c.x, c.y);
        ASSERT_TRUE(Display().Redraw()) << Display().mLastError;
        EXPECT_TRUE(Display().mCursorShown);

        const std::vector<std::uint32_t> pixels = Presented();
        int wrong = 0;
        for (int y = 0; y < mHeight; ++y)
            for (int x = 0; x < mWidth; ++x) {
                std::uint32_t expected = 0xFF000000u | kBackground;
                if (c.shown.Contains(x, y)) {
                    const int sx = x - c.shown.mX + c.sourceX;
                    const int sy = y - c.shown.mY + c.sourceY;
                    expected = cursor->mBits[std::size_t(sy * c.width + sx)];
                }
                const std::uint32_t out = pixels[std::size_t(y * mWidth + x)];
                if (out != expected && ++wrong <= 3)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") shows " << std::hex << out
                                  << ", expected " << expected;
            }
        Keep(pixels, "present-cursor.png");
        // The cursor is drawn over the frame, never into it.
        EXPECT_TRUE(SurfaceBytes(frame) == frameBytes);
        Display().ChangeCursorImage(nullptr);
    }
}

TEST_F(DisplayPresent, CursorMovesBetweenFramesToTheLatestPosition)
{
    Open(320, 240);
    FillFrame(*Display().mDrawSurface, [](int, int) { return kBackground; });
    std::unique_ptr<MemoryImage> cursor = MakeCursor(4, 4);
    Display().ChangeCursorImage(cursor.get());
    Display().UpdateCursorPos(50, 50);
    ASSERT_TRUE(Display().Redraw());

    const auto at = [&](const std::vector<std::uint32_t>& pixels, int x, int y) {
        return pixels[std::size_t(y * mWidth + x)];
    };
    // The picture's top-left pixel sits at the mouse less 2 (4 x 4 centred in the area).
    const std::uint32_t corner = cursor->mBits[0];
    const std::uint32_t background = 0xFF000000u | kBackground;

    // Between frames the last frame is shown again with the cursor at its new place.
    Display().UpdateCursorPos(200, 120);
    std::vector<std::uint32_t> pixels = Presented();
    EXPECT_EQ(at(pixels, 198, 118), corner);
    EXPECT_EQ(at(pixels, 48, 48), background);
    EXPECT_EQ(Display().mCursorAreaX, 200);

    // During a presentation a move is only recorded; the next frame draws the cursor there.
    Display().mPresenting = true;
    Display().UpdateCursorPos(20, 30);
    Display().mPresenting = false;
    pixels = Presented();
    EXPECT_EQ(at(pixels, 198, 118), corner);
    EXPECT_EQ(at(pixels, 18, 28), background);
    ASSERT_TRUE(Display().Redraw());
    pixels = Presented();
    EXPECT_EQ(at(pixels, 18, 28), corner);
    EXPECT_EQ(at(pixels, 198, 118), background);

    // Taking the cursor away shows the bare frame.
    Display().ChangeCursorImage(nullptr);
    Display().UpdateCursorPos(21, 30);
    EXPECT_FALSE(Display().mCursorShown);
    pixels = Presented();
    EXPECT_EQ(at(pixels, 18, 28), background);
    Keep(pixels, "present-cursor-moves.png");
}

TEST_F(DisplayPresent, AspectBarsStayBlackAndTheCursorStaysInTheTarget)
{
    app.mUseWindowAspect = true;
    app.mWindowAspect = Ratio(16, 9);
    Open(400, 300);
    ASSERT_EQ(Display().mTargetRect, Rect(66, 0, 400, 300));
    FillFrame(*Display().mDrawSurface, [](int, int) { return kBackground; });
    std::unique_ptr<MemoryImage> cursor = MakeCursor(16, 16);
    Display().ChangeCursorImage(cursor.get());
    // The picture would cover x 56..71; what lies left of the target is cut off.
    Display().UpdateCursorPos(64, 100);
    ASSERT_TRUE(Display().Redraw());

    const std::vector<std::uint32_t> pixels = Presented();
    ASSERT_EQ(mWidth, 533);
    ASSERT_EQ(mHeight, 300);
    const Rect shown(66, 92, 6, 16);
    int wrong = 0;
    for (int y = 0; y < mHeight; ++y)
        for (int x = 0; x < mWidth; ++x) {
            std::uint32_t expected = 0xFF000000u;
            if (shown.Contains(x, y))
                expected = cursor->mBits[std::size_t((y - 92) * 16 + (x - 56))];
            else if (Display().mTargetRect.Contains(x, y))
                expected |= kBackground;
            const std::uint32_t out = pixels[std::size_t(y * mWidth + x)];
            if (out != expected && ++wrong <= 3)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") shows " << std::hex << out
                              << ", expected " << expected;
        }
    Keep(pixels, "present-aspect.png");
}

TEST_F(DisplayPresent, ResetLosesTheDisplayUntilItIsInitialisedAgain)
{
    Open(320, 240);
    ASSERT_TRUE(Display().Redraw());

    SDL_Event event{};
    event.type = SDL_RENDER_TARGETS_RESET;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    platform::pump_messages();
    EXPECT_FALSE(Display().Redraw());
    EXPECT_EQ(Display().mLastError, "Redraw Windowed: DDERR_SURFACELOST");
    EXPECT_FALSE(Display().Redraw());

    ASSERT_EQ(InitDisplay(), DDInterface::RESULT_OK) << Display().mLastError;
    EXPECT_TRUE(Display().Redraw()) << Display().mLastError;
}

TEST_F(DisplayPresent, NothingIsPresentedBeforeInitialisation)
{
    OpenWindow(320, 240);
    EXPECT_FALSE(Display().Redraw());
    // A cursor move without a presenter is only recorded.
    Display().UpdateCursorPos(7, 9);
    EXPECT_EQ(Display().mMouseX, 7);
    EXPECT_EQ(Display().mMouseY, 9);
}

} } // namespace
