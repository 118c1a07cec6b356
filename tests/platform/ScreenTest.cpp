// The presenter on SDL's software renderer (the dummy driver has no other), read back after
// presenting.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/FrameScaler.h"
#include "platform/Screen.h"
#include "platform/Window.h"
#include "platform/WindowInternal.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace platform;

constexpr std::int32_t kWidth = 64;
constexpr std::int32_t kHeight = 48;

std::int32_t ignore_messages(WindowHandle, std::uint32_t, std::uint32_t, std::uint32_t)
{
    return 0;
}

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(video_init(error)) << error;
        WindowRequest request;
        request.client_width = kWidth;
        request.client_height = kHeight;
        request.shown = true;
        m_window = create_window(request, &ignore_messages);
        ASSERT_NE(m_window, 0u) << error_text();
    }
    void TearDown() override { video_quit(); }

    std::unique_ptr<Screen> open(const PixelFormat& format)
    {
        std::string error;
        Result result = -1;
        std::unique_ptr<Screen> screen = Screen::open(m_window, kWidth, kHeight, format, false, error, result);
        EXPECT_NE(screen, nullptr) << error;
        EXPECT_EQ(result, kResultOk);
        return screen;
    }

    static std::vector<std::uint32_t> read(Screen& screen)
    {
        std::vector<std::uint32_t> pixels;
        std::int32_t width = 0;
        std::int32_t height = 0;
        EXPECT_TRUE(screen.read_pixels(pixels, width, height)) << error_text();
        EXPECT_EQ(width, kWidth);
        EXPECT_EQ(height, kHeight);
        return pixels;
    }

    WindowHandle m_window = 0;
};

// A frame in the given format whose pixel at (x, y) is colour(x, y), raw.
template <typename Pixel, typename Colour>
void fill(Surface& frame, Colour colour)
{
    for (std::int32_t y = 0; y < frame.GetHeight(); ++y) {
        auto* row = reinterpret_cast<Pixel*>(frame.Pixels() + static_cast<std::ptrdiff_t>(y) * frame.GetPitch());
        for (std::int32_t x = 0; x < frame.GetWidth(); ++x)
            row[x] = static_cast<Pixel>(colour(x, y));
    }
}

// Whether a shown XRGB8888 pixel is the frame's pixel at (x, y). A 16-bit pixel is widened by the
// renderer's own rounding: its channels must keep their top bits.
bool shows(const Surface& frame, std::int32_t x, std::int32_t y, std::uint32_t shown)
{
    const std::uint8_t* row = frame.Pixels() + static_cast<std::ptrdiff_t>(y) * frame.GetPitch();
    if (frame.GetFormat().mBitCount == 32) {
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, row + x * 4, 4);
        return (shown & 0x00FFFFFFu) == (pixel & 0x00FFFFFFu);
    }
    std::uint16_t pixel = 0;
    std::memcpy(&pixel, row + x * 2, 2);
    // Each shown 8-bit channel narrowed to its field of the frame's format (565 or 555); a bit
    // outside the fields is not shown.
    const PixelFormat& format = frame.GetFormat();
    std::uint32_t narrowed = 0;
    const std::uint32_t masks[] = {format.mRMask, format.mGMask, format.mBMask};
    for (int c = 0; c < 3; ++c) {
        const std::uint32_t mask = masks[c];
        int shift = 0;
        while (((mask >> shift) & 1u) == 0)
            ++shift;
        int width = 0;
        while (((mask >> (shift + width)) & 1u) != 0)
            ++width;
        const std::uint32_t channel = (shown >> (16 - 8 * c)) & 0xFFu;
        narrowed |= (channel >> (8 - width)) << shift;
    }
    return narrowed == (pixel & (format.mRMask | format.mGMask | format.mBMask));
}

// How many shown pixels differ from the frame's from column left on (the first few are reported).
int differences(const Surface& frame, std::int32_t left, const std::vector<std::uint32_t>& shown)
{
    int count = 0;
    for (std::int32_t y = 0; y < kHeight; ++y) {
        for (std::int32_t x = 0; x < kWidth; ++x) {
            if (!shows(frame, x + left, y, shown[y * kWidth + x]) && count++ < 5)
                ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << shown[y * kWidth + x];
        }
    }
    return count;
}

TEST_F(ScreenTest, PresentsTheSourceOfAFrameInEitherFormatAsItIs)
{
    // The frame is wider than the screen (a widened buffer): its source rectangle is what shows.
    constexpr std::int32_t kMargin = 8;
    const PixelFormat formats[] = {PixelFormat::Xrgb8888(), PixelFormat::Rgb565(), PixelFormat::Rgb555()};
    for (const PixelFormat& format : formats) {
        SCOPED_TRACE(format.mBitCount);
        std::unique_ptr<Screen> screen = open(format);
        ASSERT_NE(screen, nullptr);
        Surface frame(kWidth + 2 * kMargin, kHeight, format, kCapsSystemMemory);
        if (format.mBitCount == 32) {
            // The unused top byte holds junk: the frame is opaque whatever it says.
            fill<std::uint32_t>(frame,
                                [](int x, int y) { return 0x5A000000u | (x * 4u) << 16 | (y * 5u) << 8 | (x ^ y); });
        } else {
            fill<std::uint16_t>(frame, [](int x, int y) { return (x % 32) << 11 | (y % 64) << 5 | ((x + y) % 32); });
        }
        const SurfaceRect source{kMargin, 0, kMargin + kWidth, kHeight};
        ASSERT_TRUE(screen->present(frame, source, {0, 0, kWidth, kHeight}, nullptr)) << error_text();
        EXPECT_EQ(differences(frame, kMargin, read(*screen)), 0);
        screen.reset();
    }
}

// The frame surface draws into the texture itself: what it holds is what shows, a presentation of
// another surface leaves it alone, and it keeps its pixels when the screen goes.
TEST_F(ScreenTest, FrameSurfaceIsPresentedAsDrawnAndOutlivesTheScreen)
{
    const PixelFormat formats[] = {PixelFormat::Xrgb8888(), PixelFormat::Rgb565()};
    for (const PixelFormat& format : formats) {
        SCOPED_TRACE(format.mBitCount);
        std::unique_ptr<Screen> screen = open(format);
        ASSERT_NE(screen, nullptr);
        SurfacePtr frame = screen->frame_surface(kWidth, kHeight, kCapsSystemMemory);
        ASSERT_NE(frame, nullptr) << error_text(); // the dummy driver's renderer is software
        EXPECT_FALSE(frame->OwnsPixels());
        EXPECT_EQ(frame->GetFormat(), format);
        const auto pattern = [](int x, int y) { return (x * 4u) << 11 | (y * 5u) << 5 | ((x ^ y) & 31); };
        if (format.mBitCount == 32)
            fill<std::uint32_t>(*frame, pattern);
        else
            fill<std::uint16_t>(*frame, pattern);
        const SurfaceRect whole{0, 0, kWidth, kHeight};
        ASSERT_TRUE(screen->present(*frame, whole, whole, nullptr)) << error_text();
        EXPECT_EQ(differences(*frame, 0, read(*screen)), 0);

        // Another surface of the same size goes through the texture: the frame surface takes its
        // pixels along first, and still presents as drawn.
        Surface other(kWidth, kHeight, format, kCapsSystemMemory);
        ASSERT_TRUE(screen->present(other, whole, whole, nullptr)) << error_text();
        EXPECT_TRUE(frame->OwnsPixels());
        ASSERT_TRUE(screen->present(*frame, whole, whole, nullptr)) << error_text();
        EXPECT_EQ(differences(*frame, 0, read(*screen)), 0);

        SurfacePtr second = screen->frame_surface(kWidth, kHeight, kCapsSystemMemory);
        ASSERT_NE(second, nullptr);
        std::vector<std::uint8_t> drawn(second->Pixels(), second->Pixels() + second->GetPitch() * kHeight);
        EXPECT_EQ(std::count(drawn.begin(), drawn.end(), 0), static_cast<std::ptrdiff_t>(drawn.size()));
        std::fill(drawn.begin(), drawn.end(), std::uint8_t(0x6B));
        std::memcpy(second->Pixels(), drawn.data(), drawn.size());
        screen.reset();
        ASSERT_TRUE(second->OwnsPixels());
        EXPECT_EQ(std::memcmp(second->Pixels(), drawn.data(), drawn.size()), 0);
        EXPECT_EQ(second->Blt(nullptr, frame.get(), nullptr, 0), kResultOk); // drawing goes on
    }
}

TEST_F(ScreenTest, DrawsTheCursorOnTopAndMovesItWithoutTouchingTheFrame)
{
    std::unique_ptr<Screen> screen = open(PixelFormat::Xrgb8888());
    ASSERT_NE(screen, nullptr);
    Surface frame(kWidth, kHeight, PixelFormat::Xrgb8888(), kCapsSystemMemory);
    fill<std::uint32_t>(frame, [](int, int) { return 0x00204060u; });

    // A 4x4 cursor: opaque white with a transparent corner pixel.
    std::uint32_t picture[16];
    std::fill(std::begin(picture), std::end(picture), 0xFFFFFFFFu);
    picture[0] = 0x00FF0000u;
    CursorPicture cursor{picture, 4, 4, {0, 0, 4, 4}, {10, 12, 14, 16}, 1};
    ASSERT_TRUE(screen->present(frame, {0, 0, kWidth, kHeight}, {0, 0, kWidth, kHeight}, &cursor)) << error_text();
    std::vector<std::uint32_t> shown = read(*screen);
    const auto at = [&shown](int x, int y) { return shown[y * kWidth + x] & 0x00FFFFFFu; };
    EXPECT_EQ(at(10, 12), 0x204060u); // transparent
    EXPECT_EQ(at(11, 12), 0xFFFFFFu);
    EXPECT_EQ(at(13, 15), 0xFFFFFFu);
    EXPECT_EQ(at(14, 15), 0x204060u);

    // Elsewhere, cut to its right half, in another colour: the old place shows the frame again.
    std::fill(std::begin(picture), std::end(picture), 0xFF00FF00u);
    cursor.version = 2;
    cursor.source = {2, 0, 4, 4};
    cursor.target = {30, 20, 32, 24};
    ASSERT_TRUE(screen->represent(&cursor)) << error_text();
    shown = read(*screen);
    EXPECT_EQ(at(11, 12), 0x204060u);
    EXPECT_EQ(at(30, 20), 0x00FF00u);
    EXPECT_EQ(at(31, 23), 0x00FF00u);
    EXPECT_EQ(at(32, 20), 0x204060u);

    ASSERT_TRUE(screen->represent(nullptr));
    shown = read(*screen);
    EXPECT_EQ(at(30, 20), 0x204060u);
}

// An idle screen redrawn each update costs no presentation: a frame reaches the window only when
// what it would show differs, or when the window lost what it showed.
TEST_F(ScreenTest, PresentsAFrameOnlyWhenWhatItShowsChangesOrTheWindowNeedsItAgain)
{
    std::unique_ptr<Screen> screen = open(PixelFormat::Xrgb8888());
    ASSERT_NE(screen, nullptr);
    Surface frame(kWidth, kHeight, PixelFormat::Xrgb8888(), kCapsSystemMemory);
    fill<std::uint32_t>(frame, [](int x, int y) { return 0x00100000u | (x * 3u) << 8 | (y * 5u); });
    const SurfaceRect whole{0, 0, kWidth, kHeight};
    std::uint32_t picture[16];
    std::fill(std::begin(picture), std::end(picture), 0xFFFFFFFFu);
    CursorPicture cursor{picture, 4, 4, {0, 0, 4, 4}, {10, 12, 14, 16}, 1};
    const auto expose = [this] {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = SDL_WINDOWEVENT_EXPOSED;
        event.window.windowID = SDL_GetWindowID(detail::sdl_window(m_window));
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        pump_messages();
    };

    struct Step {
        const char* what;
        std::function<void()> change;
        const CursorPicture* cursor;
        SurfaceRect target;
        bool presents;
    };
    // A pixel is written through the pointer the surface hands out then (which tells the surface
    // it was written).
    const auto row = [&frame] { return reinterpret_cast<std::uint32_t*>(frame.Pixels() + 20 * frame.GetPitch()); };
    const Step steps[] = {
        {"the first frame", [] {}, nullptr, whole, true},
        {"the same after the first", [] {}, nullptr, whole, true},
        {"the same again", [] {}, nullptr, whole, false},
        {"a pixel changed", [&] { row()[7] ^= 0x00FF0000u; }, nullptr, whole, true},
        {"the same again", [] {}, nullptr, whole, false},
        {"a cursor came", [] {}, &cursor, whole, true},
        {"the same cursor", [] {}, &cursor, whole, false},
        {"the cursor moved", [&] { cursor.target = {11, 12, 15, 16}; }, &cursor, whole, true},
        {"the cursor's picture changed", [&] { ++cursor.version; }, &cursor, whole, true},
        {"the same cursor", [] {}, &cursor, whole, false},
        {"the window was exposed", expose, &cursor, whole, true},
        // A window's picture after it was shown, exposed or resized may miss (SDL's software
        // renderer on X): the frame after it goes up too, as after the first frame.
        {"the same after it", [] {}, &cursor, whole, true},
        {"the same again after that", [] {}, &cursor, whole, false},
        {"another target", [] {}, &cursor, {0, 0, kWidth / 2, kHeight / 2}, true},
        {"the cursor went", [] {}, nullptr, {0, 0, kWidth / 2, kHeight / 2}, true},
    };
    for (const Step& step : steps) {
        step.change();
        const std::uint64_t before = screen->presented();
        ASSERT_TRUE(screen->present(frame, whole, step.target, step.cursor)) << step.what << ": " << error_text();
        EXPECT_EQ(screen->presented() - before, step.presents ? 1u : 0u) << step.what;
    }
    // What shows is the frame as changed.
    ASSERT_TRUE(screen->present(frame, whole, whole, nullptr));
    EXPECT_EQ(differences(frame, 0, read(*screen)), 0);
}

// Only the rows a frame's surface was written in since its last presentation are compared: a copy
// onto one rectangle compares (and presents) its rows, a frame nothing was written into compares
// nothing and is not presented again, a lock or the writable pointer count as the whole frame, and
// another surface, a new frame surface (after a mode switch) or a new source compare the whole.
TEST_F(ScreenTest, ComparesOnlyTheRowsWrittenSinceTheLastPresentation)
{
    std::unique_ptr<Screen> screen = open(PixelFormat::Xrgb8888());
    ASSERT_NE(screen, nullptr);
    Surface frame(kWidth, kHeight, PixelFormat::Xrgb8888(), kCapsSystemMemory);
    fill<std::uint32_t>(frame, [](int x, int y) { return 0x00200000u | (x * 3u) << 8 | (y * 5u); });
    Surface patch(10, 6, PixelFormat::Xrgb8888(), kCapsSystemMemory);
    fill<std::uint32_t>(patch, [](int x, int y) { return 0x00C00000u | (x * 7u) << 8 | (y * 11u); });
    Surface other(kWidth, kHeight, PixelFormat::Xrgb8888(), kCapsSystemMemory);
    SurfacePtr drawn;
    const SurfaceRect whole{0, 0, kWidth, kHeight};
    const SurfaceRect half{0, 0, kWidth, kHeight / 2};
    const SurfaceRect patch_at{5, 20, 15, 26};
    const auto copy_patch = [&] { ASSERT_EQ(frame.Blt(&patch_at, &patch, nullptr, 0), kResultOk); };

    struct Step {
        const char* what;
        std::function<void()> change;
        Surface* (*shown)(Surface&, Surface&, SurfacePtr&);
        SurfaceRect source;
        std::uint64_t rows;
        int presents; // -1: either (a window's first pictures go up twice)
    };
    const auto framed = [](Surface& f, Surface&, SurfacePtr&) { return &f; };
    const auto the_other = [](Surface&, Surface& o, SurfacePtr&) { return &o; };
    const auto the_drawn = [](Surface&, Surface&, SurfacePtr& d) { return d.get(); };
    const Step steps[] = {
        {"the first frame", [] {}, framed, whole, kHeight, 1},
        {"the same after the first", [] {}, framed, whole, 0, -1},
        {"nothing written", [] {}, framed, whole, 0, 0},
        {"a rectangle copied in", copy_patch, framed, whole, 6, 1},
        {"nothing written", [] {}, framed, whole, 0, 0},
        {"the same rectangle copied again", copy_patch, framed, whole, 6, 0},
        {"locked and unlocked", [&] {
             SurfaceDesc desc;
             ASSERT_EQ(frame.Lock(desc), kResultOk);
             ASSERT_EQ(frame.Unlock(), kResultOk);
         }, framed, whole, kHeight, 0},
        {"another surface of the same pixels",
         [&] { std::memcpy(other.Pixels(), frame.Pixels(), std::size_t(frame.GetPitch()) * kHeight); }, the_other,
         whole, kHeight, 0},
        {"the first surface again", [] {}, framed, whole, kHeight, 0},
        {"another source", [] {}, framed, half, kHeight / 2, 1},
        {"the whole again, nothing written", [] {}, framed, whole, kHeight, 1},
        {"a new frame surface, as after a mode switch",
         [&] {
             drawn = screen->frame_surface(kWidth, kHeight, kCapsSystemMemory);
             ASSERT_NE(drawn, nullptr);
             std::memcpy(drawn->Pixels(), frame.Pixels(), std::size_t(frame.GetPitch()) * kHeight);
         },
         the_drawn, whole, kHeight, -1},
        {"the frame surface, nothing written", [] {}, the_drawn, whole, 0, -1},
        {"the frame surface, nothing written again", [] {}, the_drawn, whole, 0, 0},
        {"the frame's top rows copied into the frame surface",
         [&] {
             const SurfaceRect band{0, 40, kWidth, 44};
             fill<std::uint32_t>(other, [](int x, int y) { return 0x00005000u | std::uint32_t(x + y); });
             ASSERT_EQ(drawn->Blt(&band, &other, &band, 0), kResultOk);
         },
         the_drawn, whole, 4, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        Surface* shown = step.shown(frame, other, drawn);
        ASSERT_NE(shown, nullptr);
        const std::uint64_t rows = screen->rows_compared();
        const std::uint64_t presents = screen->presented();
        ASSERT_TRUE(screen->present(*shown, step.source, whole, nullptr)) << error_text();
        EXPECT_EQ(screen->rows_compared() - rows, step.rows);
        if (step.presents >= 0) {
            EXPECT_EQ(screen->presented() - presents, std::uint64_t(step.presents));
        }
        if (step.source.mBottom == kHeight) {
            EXPECT_EQ(differences(*shown, 0, read(*screen)), 0);
        }
    }
}

// Of a changed frame only its changed rows go up; the texture still ends up holding the whole frame,
// also after frame surface memory was drawn into past its presentation.
TEST_F(ScreenTest, AChangedFrameShowsWholeWhateverWasPresentedBefore)
{
    const PixelFormat formats[] = {PixelFormat::Xrgb8888(), PixelFormat::Rgb565()};
    for (const PixelFormat& format : formats) {
        SCOPED_TRACE(format.mBitCount);
        std::unique_ptr<Screen> screen = open(format);
        ASSERT_NE(screen, nullptr);
        const auto paint = [&format](Surface& surface, std::uint32_t seed, int from_row) {
            for (std::int32_t y = from_row; y < surface.GetHeight(); ++y) {
                std::uint8_t* row = surface.Pixels() + static_cast<std::ptrdiff_t>(y) * surface.GetPitch();
                for (std::int32_t x = 0; x < surface.GetWidth(); ++x) {
                    const std::uint32_t value = (seed * 2654435761u) ^ (x * 40503u + y * 977u);
                    if (format.mBitCount == 32)
                        std::memcpy(row + 4 * x, &value, 4);
                    else
                        std::memcpy(row + 2 * x, &value, 2);
                }
            }
        };
        const SurfaceRect whole{0, 0, kWidth, kHeight};
        Surface first(kWidth, kHeight, format, kCapsSystemMemory);
        Surface second(kWidth, kHeight, format, kCapsSystemMemory);
        paint(first, 1, 0);
        std::memcpy(second.Pixels(), first.Pixels(), static_cast<std::size_t>(first.GetPitch()) * kHeight);
        paint(second, 2, kHeight - 5); // the last rows differ
        ASSERT_TRUE(screen->present(first, whole, whole, nullptr));
        ASSERT_TRUE(screen->present(second, whole, whole, nullptr));
        EXPECT_EQ(differences(second, 0, read(*screen)), 0);
        ASSERT_TRUE(screen->present(first, whole, whole, nullptr));
        EXPECT_EQ(differences(first, 0, read(*screen)), 0);

        // The frame surface is presented, then drawn into: the texture holds the new drawing. A
        // surface equal to what was presented must still show as itself.
        SurfacePtr drawn = screen->frame_surface(kWidth, kHeight, kCapsSystemMemory);
        ASSERT_NE(drawn, nullptr);
        std::memcpy(drawn->Pixels(), first.Pixels(), static_cast<std::size_t>(first.GetPitch()) * kHeight);
        ASSERT_TRUE(screen->present(*drawn, whole, whole, nullptr));
        paint(*drawn, 3, 0);
        ASSERT_TRUE(screen->present(first, whole, whole, nullptr));
        EXPECT_EQ(differences(first, 0, read(*screen)), 0);
    }
}

TEST_F(ScreenTest, ShowsBlackWhereASmallerTargetLeavesTheOutputUncovered)
{
    std::unique_ptr<Screen> screen = open(PixelFormat::Xrgb8888());
    ASSERT_NE(screen, nullptr);
    Surface frame(kWidth, kHeight, PixelFormat::Xrgb8888(), kCapsSystemMemory);
    fill<std::uint32_t>(frame, [](int, int) { return 0x00204060u; });
    const SurfaceRect whole{0, 0, kWidth, kHeight};
    ASSERT_TRUE(screen->present(frame, whole, whole, nullptr)) << error_text();

    // The same frame into the middle only: around it, nothing of the earlier whole frame stays.
    const SurfaceRect middle{16, 12, 48, 36};
    ASSERT_TRUE(screen->present(frame, {0, 0, 32, 24}, middle, nullptr)) << error_text();
    const std::vector<std::uint32_t> shown = read(*screen);
    int wrong = 0;
    for (std::int32_t y = 0; y < kHeight; ++y) {
        for (std::int32_t x = 0; x < kWidth; ++x) {
            const bool inside = x >= middle.mLeft && x < middle.mRight && y >= middle.mTop && y < middle.mBottom;
            const std::uint32_t expected = inside ? 0x204060u : 0;
            if ((shown[y * kWidth + x] & 0x00FFFFFFu) != expected && wrong++ < 5)
                ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << shown[y * kWidth + x];
        }
    }
    EXPECT_EQ(wrong, 0);
}

// The window's whole picture as the software renderer left it (after a presentation), XRGB8888.
std::vector<std::uint32_t> window_picture(WindowHandle window, int& width, int& height)
{
    SDL_Surface* surface = SDL_GetWindowSurface(detail::sdl_window(window));
    std::vector<std::uint32_t> pixels;
    if (surface == nullptr)
        return pixels;
    width = surface->w;
    height = surface->h;
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    if (SDL_ConvertPixels(width, height, surface->format->format, surface->pixels, surface->pitch,
                          SDL_PIXELFORMAT_RGB888, pixels.data(), width * 4) != 0)
        pixels.clear();
    for (std::uint32_t& pixel : pixels)
        pixel &= 0x00FFFFFFu;
    return pixels;
}

// What SDL's software renderer shows of the frame's source at the target with the screen's
// logical size on an output of width x height, the frame scaled by SDL itself (linear), on black.
std::vector<std::uint32_t> sdl_picture(const Surface& frame, const SurfaceRect& source, const SurfaceRect& target,
                                       int width, int height)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    SDL_Surface* output = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4,
                                                             SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = output == nullptr ? nullptr : SDL_CreateSoftwareRenderer(output);
    const Uint32 format = frame.GetFormat().mBitCount == 32 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGB565;
    SDL_Texture* texture = renderer == nullptr ? nullptr
                                               : SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STATIC,
                                                                   frame.GetWidth(), frame.GetHeight());
    const SDL_Rect from{source.mLeft, source.mTop, source.mRight - source.mLeft, source.mBottom - source.mTop};
    const SDL_Rect to{target.mLeft, target.mTop, target.mRight - target.mLeft, target.mBottom - target.mTop};
    const bool drawn = texture != nullptr && SDL_RenderSetLogicalSize(renderer, kWidth, kHeight) == 0 &&
                       SDL_UpdateTexture(texture, nullptr, frame.Pixels(), frame.GetPitch()) == 0 &&
                       SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE) == 0 &&
                       SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear) == 0 &&
                       SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255) == 0 && SDL_RenderClear(renderer) == 0 &&
                       SDL_RenderCopy(renderer, texture, &from, &to) == 0 && SDL_RenderFlush(renderer) == 0;
    EXPECT_TRUE(drawn) << SDL_GetError();
    if (texture != nullptr)
        SDL_DestroyTexture(texture);
    if (renderer != nullptr)
        SDL_DestroyRenderer(renderer);
    if (output != nullptr)
        SDL_FreeSurface(output);
    for (std::uint32_t& pixel : pixels)
        pixel &= 0x00FFFFFFu;
    return pixels;
}

// The box of the pixels that are not black; empty when all are.
SDL_Rect lit_box(const std::vector<std::uint32_t>& pixels, int width, int height)
{
    int left = width, top = height, right = 0, bottom = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pixels[static_cast<std::size_t>(y) * width + x] != 0) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
    return right > left ? SDL_Rect{left, top, right - left, bottom - top} : SDL_Rect{0, 0, 0, 0};
}

// The source scaled whole by the screen's scaler to the place, on black, as the window should show it.
std::vector<std::uint32_t> scaled_picture(const Surface& frame, const SurfaceRect& source, const SDL_Rect& place,
                                          int width, int height)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    FrameScaler scaler;
    scaler.plan(source.mRight - source.mLeft, source.mBottom - source.mTop, place.w, place.h);
    const std::uint8_t* first = frame.Pixels() + static_cast<std::ptrdiff_t>(source.mTop) * frame.GetPitch() +
                                source.mLeft * (frame.GetFormat().mBitCount / 8);
    EXPECT_TRUE(scaler.scale_rows(first, frame.GetPitch(), frame.GetFormat(),
                                  reinterpret_cast<std::uint8_t*>(pixels.data() + place.y * width + place.x),
                                  static_cast<std::ptrdiff_t>(width) * 4, 0, place.h));
    for (std::uint32_t& pixel : pixels)
        pixel &= 0x00FFFFFFu;
    return pixels;
}

int count_differences(const std::vector<std::uint32_t>& shown, const std::vector<std::uint32_t>& expected, int width)
{
    if (shown.size() != expected.size()) {
        ADD_FAILURE() << "pictures of " << shown.size() << " and " << expected.size() << " pixels";
        return -1;
    }
    int count = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] != expected[i] && count++ < 5)
            ADD_FAILURE() << "at " << i % width << "," << i / width << ": " << std::hex << shown[i] << ", not "
                          << expected[i];
    }
    return count;
}

// Resizes the window (as a switch to full screen does) and lets the renderer hear of it.
void resize(WindowHandle window, int width, int height)
{
    SDL_SetWindowSize(detail::sdl_window(window), width, height);
    pump_messages();
}

// Where the window is larger or smaller than the logical size (as in full screen), the frame shows
// scaled smoothly by the screen's scaler, placed (letter- or pillar-boxed, centred, a smaller target
// within) exactly where SDL's renderer would put it, black around; where SDL would scale it alike,
// within a few levels of SDL's own linear scaling.
TEST_F(ScreenTest, ScalesAFrameForALargerOrSmallerWindowWhereSdlWouldPlaceIt)
{
    const struct {
        int width, height;
    } windows[] = {{80, 60}, {80, 70}, {100, 60}, {128, 96}, {97, 61}, {50, 40}, {40, 45}, {200, 150}};
    const SurfaceRect targets[] = {{0, 0, kWidth, kHeight}, {5, 3, 45, 33}};
    const PixelFormat formats[] = {PixelFormat::Xrgb8888(), PixelFormat::Rgb565()};
    for (const PixelFormat& format : formats) {
        std::unique_ptr<Screen> screen = open(format);
        ASSERT_NE(screen, nullptr);
        Surface flat(kWidth, kHeight, format, kCapsSystemMemory);
        Surface smooth(kWidth, kHeight, format, kCapsSystemMemory);
        if (format.mBitCount == 32) {
            fill<std::uint32_t>(flat, [](int, int) { return 0x00336699u; });
            fill<std::uint32_t>(smooth, [](int x, int y) { return (x * 3u + 20) << 16 | (y * 4u + 10) << 8 | 0x80u; });
        } else {
            fill<std::uint16_t>(flat, [](int, int) { return 0x3333u; });
            fill<std::uint16_t>(smooth, [](int x, int y) { return (x / 3 + 2) << 11 | (y + 4) << 5 | 16; });
        }
        for (const auto& window : windows) {
            resize(m_window, window.width, window.height);
            for (const SurfaceRect& target : targets) {
                SCOPED_TRACE(std::to_string(format.mBitCount) + " bits, window " + std::to_string(window.width) + "x" +
                             std::to_string(window.height) + ", target from " + std::to_string(target.mLeft) + "," +
                             std::to_string(target.mTop));
                const SurfaceRect source{0, 0, target.mRight - target.mLeft, target.mBottom - target.mTop};
                const std::uint64_t scaled = screen->rows_scaled();
                ASSERT_TRUE(screen->present(flat, source, target, nullptr)) << error_text();
                int width = 0;
                int height = 0;
                const std::vector<std::uint32_t> shown = window_picture(m_window, width, height);
                ASSERT_EQ(width, window.width);
                ASSERT_EQ(height, window.height);
                const std::vector<std::uint32_t> sdl = sdl_picture(flat, source, target, width, height);
                EXPECT_EQ(count_differences(shown, sdl, width), 0) << "placed elsewhere than SDL places it";
                const SDL_Rect place = lit_box(sdl, width, height);
                ASSERT_GT(place.w, 0);
                EXPECT_EQ(screen->rows_scaled() - scaled, static_cast<std::uint64_t>(place.h));

                ASSERT_TRUE(screen->present(smooth, source, target, nullptr)) << error_text();
                const std::vector<std::uint32_t> picture = window_picture(m_window, width, height);
                EXPECT_EQ(count_differences(picture, scaled_picture(smooth, source, place, width, height), width), 0);
                // SDL's linear scaling of part of a 16-bit frame reads its rows at half the pace
                // (this version of SDL): no reference there.
                if (format.mBitCount == 16 && target.mLeft != 0)
                    continue;
                const std::vector<std::uint32_t> sdl_smooth = sdl_picture(smooth, source, target, width, height);
                int largest = 0;
                for (std::size_t i = 0; i < picture.size(); ++i)
                    for (int shift = 0; shift < 24; shift += 8)
                        largest = std::max(largest, std::abs(static_cast<int>((picture[i] >> shift) & 0xFFu) -
                                                             static_cast<int>((sdl_smooth[i] >> shift) & 0xFFu)));
                EXPECT_LE(largest, 8) << "the largest difference from SDL's linear scaling";
            }
        }
        // The window of the logical size again: the frame shows as it is, nothing scaled.
        resize(m_window, kWidth, kHeight);
        const std::uint64_t scaled = screen->rows_scaled();
        ASSERT_TRUE(screen->present(smooth, {0, 0, kWidth, kHeight}, {0, 0, kWidth, kHeight}, nullptr));
        EXPECT_EQ(differences(smooth, 0, read(*screen)), 0);
        EXPECT_EQ(screen->rows_scaled(), scaled);
    }
}

// In a larger window, a change scales again only the rows it reaches (at the top and bottom edges,
// one row, a band) and the window shows the whole frame scaled; the cursor drawn over the scaled
// frame moves without leaving a trace, and a new window size scales the whole frame again.
TEST_F(ScreenTest, ScalesOnlyTheRowsAChangeReachesAndShowsTheWholeFrameScaled)
{
    const PixelFormat formats[] = {PixelFormat::Xrgb8888(), PixelFormat::Rgb565()};
    for (const PixelFormat& format : formats) {
        SCOPED_TRACE(format.mBitCount);
        resize(m_window, 80, 70);
        std::unique_ptr<Screen> screen = open(format);
        ASSERT_NE(screen, nullptr);
        SurfacePtr frame = screen->frame_surface(kWidth, kHeight, kCapsSystemMemory);
        ASSERT_NE(frame, nullptr);
        if (format.mBitCount == 32)
            fill<std::uint32_t>(*frame, [](int x, int y) { return (x * 3u) << 16 | (y * 5u) << 8 | ((x ^ y) & 0xFFu); });
        else
            fill<std::uint16_t>(*frame, [](int x, int y) { return (x / 2) << 11 | y << 5 | ((x ^ y) & 31); });
        const SurfaceRect whole{0, 0, kWidth, kHeight};
        // 64 x 48 on 80 x 70: 80 x 60 from row 5.
        const SDL_Rect place{0, 5, 80, 60};
        ASSERT_TRUE(screen->present(*frame, whole, whole, nullptr)) << error_text();
        EXPECT_EQ(screen->rows_scaled(), 60u);
        // A window's first picture goes up twice; the window keeps the second.
        ASSERT_TRUE(screen->present(*frame, whole, whole, nullptr)) << error_text();
        EXPECT_EQ(screen->rows_scaled(), 60u);
        EXPECT_EQ(screen->rows_copied(), 120u);
        FrameScaler scaler;
        scaler.plan(kWidth, kHeight, place.w, place.h);
        Surface patch(kWidth, kHeight, format, kCapsSystemMemory);
        std::uint32_t seed = 0x00A0F0E0u;
        // A patch of pixels each unlike the last patch's there.
        const auto next_patch = [&] {
            ++seed;
            const auto pattern = [&](int x, int y) { return (seed * 2654435761u) ^ (x * 977u + y * 40503u); };
            if (format.mBitCount == 32)
                fill<std::uint32_t>(patch, pattern);
            else
                fill<std::uint16_t>(patch, pattern);
        };
        next_patch();
        // Runs of changed rows; apart, each is scaled alone (the rows between are not); close, the
        // rows they both reach are scaled once.
        struct Run {
            int top, bottom;
        };
        const std::vector<Run> changes[] = {{{0, 1}},  {{kHeight - 1, kHeight}}, {{20, 21}}, {{0, kHeight / 2}},
                                            {{30, kHeight}}, {{10, 14}}, {{0, 2}, {kHeight - 2, kHeight}},
                                            {{5, 6}, {8, 9}, {24, 30}}, {{12, 13}, {14, 15}}};
        for (const std::vector<Run>& runs : changes) {
            std::string rows_text;
            std::uint64_t expected = 0;
            int reached_until = 0;
            for (const Run& run : runs) {
                rows_text += " " + std::to_string(run.top) + "-" + std::to_string(run.bottom);
                const SurfaceRect rows{0, run.top, kWidth, run.bottom};
                ASSERT_EQ(frame->Blt(&rows, &patch, &rows, 0), kResultOk);
                const auto [first, last] = scaler.rows_reached(run.top, run.bottom);
                expected += static_cast<std::uint64_t>(last - std::max(first, reached_until));
                reached_until = last;
            }
            SCOPED_TRACE("rows" + rows_text);
            const std::uint64_t scaled = screen->rows_scaled();
            const std::uint64_t copied = screen->rows_copied();
            ASSERT_TRUE(screen->present(*frame, whole, whole, nullptr)) << error_text();
            EXPECT_EQ(screen->rows_scaled() - scaled, expected);
            // The window keeps the rest: only these rows are copied to it.
            EXPECT_EQ(screen->rows_copied() - copied, expected);
            int width = 0;
            int height = 0;
            const std::vector<std::uint32_t> shown = window_picture(m_window, width, height);
            EXPECT_EQ(count_differences(shown, scaled_picture(*frame, whole, place, width, height), width), 0);
            next_patch();
        }
        // Nothing written: nothing scaled, nothing presented.
        std::uint64_t scaled = screen->rows_scaled();
        const std::uint64_t presented = screen->presented();
        ASSERT_TRUE(screen->present(*frame, whole, whole, nullptr));
        EXPECT_EQ(screen->rows_scaled(), scaled);
        EXPECT_EQ(screen->presented(), presented);

        // The cursor over the scaled frame, then elsewhere: where it was, the frame shows again.
        int width = 0;
        int height = 0;
        const std::vector<std::uint32_t> bare = window_picture(m_window, width, height);
        std::uint32_t picture[16];
        std::fill(std::begin(picture), std::end(picture), 0xFFFFFFFFu);
        CursorPicture cursor{picture, 4, 4, {0, 0, 4, 4}, {10, 12, 14, 16}, 1};
        std::uint64_t copied = screen->rows_copied();
        ASSERT_TRUE(screen->represent(&cursor)) << error_text();
        EXPECT_EQ(screen->rows_copied(), copied); // nothing under it yet
        std::vector<std::uint32_t> shown = window_picture(m_window, width, height);
        EXPECT_EQ(shown[static_cast<std::size_t>(5 + 16) * width + 15], 0xFFFFFFu); // (12, 16) x 1.25, below row 5
        cursor.target = {40, 30, 44, 34};
        copied = screen->rows_copied();
        ASSERT_TRUE(screen->represent(&cursor)) << error_text();
        // The rows the cursor covered (15 to 20), a row more above and two below.
        EXPECT_EQ(screen->rows_copied() - copied, 8u);
        shown = window_picture(m_window, width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool under = x >= 50 && x < 55 && y >= 5 + 37 && y < 5 + 43;
                if (!under) {
                    ASSERT_EQ(shown[static_cast<std::size_t>(y) * width + x], bare[static_cast<std::size_t>(y) * width + x])
                        << x << "," << y;
                }
            }
        ASSERT_TRUE(screen->represent(nullptr));
        EXPECT_EQ(count_differences(window_picture(m_window, width, height), bare, width), 0);

        // Another window size, nothing written: the whole frame is scaled for it.
        resize(m_window, 128, 96);
        scaled = screen->rows_scaled();
        ASSERT_TRUE(screen->present(*frame, whole, whole, nullptr));
        EXPECT_EQ(screen->rows_scaled() - scaled, 96u);
        shown = window_picture(m_window, width, height);
        EXPECT_EQ(count_differences(shown, scaled_picture(*frame, whole, {0, 0, 128, 96}, width, height), width), 0);
        frame.reset();
        screen.reset();
    }
}

TEST_F(ScreenTest, IsLostOnARenderResetOrWhenItsWindowGoes)
{
    std::string error;
    Result result = kResultOk;
    EXPECT_EQ(Screen::open(m_window, kWidth, kHeight, PixelFormat::Rgb888(), false, error, result), nullptr);
    EXPECT_EQ(result, kErrInvalidPixelFormat);

    std::unique_ptr<Screen> screen = open(PixelFormat::Rgb565());
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->represent(nullptr)); // nothing presented yet
    EXPECT_EQ(Screen::open(m_window, kWidth, kHeight, PixelFormat::Rgb565(), false, error, result), nullptr);
    EXPECT_EQ(result, kErrNoRenderer);

    Surface frame(kWidth, kHeight, PixelFormat::Rgb565(), kCapsSystemMemory);
    const SurfaceRect whole{0, 0, kWidth, kHeight};
    EXPECT_FALSE(screen->present(frame, {0, 0, kWidth + 1, kHeight}, whole, nullptr));
    ASSERT_TRUE(screen->present(frame, whole, whole, nullptr)) << error_text();
    EXPECT_FALSE(screen->lost());

    const Uint32 resets[] = {SDL_RENDER_TARGETS_RESET, SDL_RENDER_DEVICE_RESET};
    for (const Uint32 reset : resets) {
        SDL_Event event{};
        event.type = reset;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        pump_messages();
        EXPECT_TRUE(screen->lost());
        EXPECT_FALSE(screen->present(frame, whole, whole, nullptr));
        EXPECT_FALSE(screen->represent(nullptr));
        // Opened again, the window presents.
        screen.reset();
        screen = open(PixelFormat::Rgb565());
        ASSERT_NE(screen, nullptr);
        EXPECT_TRUE(screen->present(frame, whole, whole, nullptr)) << error_text();
    }

    destroy_window(m_window);
    EXPECT_TRUE(screen->lost());
    EXPECT_FALSE(screen->present(frame, whole, whole, nullptr));
    screen.reset(); // after its window: nothing of SDL's is freed twice
}

} } // namespace
