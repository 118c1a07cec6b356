// The render devices: the software one drawn and read back, the screen's, and the recording double.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/RenderDevice.h"
#include "platform/Screen.h"
#include "platform/Window.h"
#include "support/RecordingRenderDevice.h"
#include "support/Sanitizers.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using platform::BlendMode;
using platform::RenderDevice;
using platform::RenderTexture;
using platform::RenderVertex;
using platform::TextureFormat;
using test_support::RecordingRenderDevice;

constexpr std::int32_t kSize = 16;

std::unique_ptr<RenderDevice> software(std::int32_t width = kSize, std::int32_t height = kSize)
{
    std::string error;
    std::unique_ptr<RenderDevice> device = platform::software_render_device(width, height, error);
    EXPECT_NE(device, nullptr) << error;
    return device;
}

// A rectangle as two triangles (x0, y0)-(x1, y1), the texture's whole 0..1 over it.
void quad(RenderDevice& device, RenderTexture* texture, BlendMode blend, float x0, float y0, float x1, float y1,
    std::uint32_t argb = 0xFFFFFFFF)
{
    const RenderVertex vertices[4]
        = {{x0, y0, argb, 0, 0}, {x1, y0, argb, 1, 0}, {x0, y1, argb, 0, 1}, {x1, y1, argb, 1, 1}};
    const std::int32_t indices[6] = {0, 1, 2, 1, 3, 2};
    ASSERT_TRUE(device.draw_triangles(texture, blend, vertices, 4, indices, 6)) << device.error();
}

std::vector<std::uint32_t> read(
    RenderDevice& device, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height));
    EXPECT_TRUE(device.read_pixels(x, y, width, height, pixels.data(), width * 4)) << device.error();
    return pixels;
}

std::uint32_t read_one(RenderDevice& device, std::int32_t x, std::int32_t y)
{
    return read(device, x, y, 1, 1)[0];
}

// The largest difference of the red, green and blue channels.
int distance(std::uint32_t a, std::uint32_t b)
{
    int most = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return most;
}

RenderTexture* texture_of(RenderDevice& device, std::int32_t width, std::int32_t height, TextureFormat format,
    const void* pixels, std::int32_t pitch)
{
    RenderTexture* texture = device.create_texture(width, height, format);
    EXPECT_NE(texture, nullptr) << device.error();
    if (texture != nullptr) {
        EXPECT_TRUE(device.update_texture(texture, pixels, pitch)) << device.error();
    }
    return texture;
}

TEST(SoftwareRenderDevice, ReportsItsCaps)
{
    std::unique_ptr<RenderDevice> device = software();
    ASSERT_NE(device, nullptr);
    const platform::RenderCaps caps = device->caps();
    EXPECT_EQ(caps.name, "software");
    EXPECT_FALSE(caps.accelerated);
    EXPECT_TRUE(caps.target_textures);
}

// Texel 0x80C08040 (half alpha) over 0xFF204060, by each blend; textured and, with the colour as the vertex
// colour, untextured (the draw's own blend then).
TEST(SoftwareRenderDevice, BlendsTexturedAndColouredTrianglesByMode)
{
    constexpr std::uint32_t kBackground = 0xFF204060;
    constexpr std::uint32_t kSource = 0x80C08040;
    struct Case {
        BlendMode blend;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {BlendMode::Blend, 0xFF70604F}, // src * a + dst * (1 - a)
        {BlendMode::Add, 0xFF808080}, // dst + src * a
        {BlendMode::Modulate, 0xFF182018}, // dst * src
        {BlendMode::None, 0x80C08040}, // src as it is
    };
    for (const Case& test : cases) {
        for (const bool textured : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "blend " << int(test.blend) << (textured ? " textured" : " coloured"));
            std::unique_ptr<RenderDevice> device = software();
            ASSERT_NE(device, nullptr);
            ASSERT_TRUE(device->clear(kBackground));
            if (textured) {
                const std::uint32_t texels[4] = {kSource, kSource, kSource, kSource};
                RenderTexture* texture = texture_of(*device, 2, 2, TextureFormat::ARGB8888, texels, 8);
                quad(*device, texture, test.blend, 4, 4, 12, 12);
            } else {
                quad(*device, nullptr, test.blend, 4, 4, 12, 12, kSource);
            }
            ASSERT_TRUE(device->flush());
            EXPECT_LE(distance(read_one(*device, 8, 8), test.expected), 3)
                << std::hex << read_one(*device, 8, 8) << " expected " << test.expected;
            EXPECT_EQ(read_one(*device, 1, 1), kBackground); // outside the quad
        }
    }
}

TEST(SoftwareRenderDevice, VertexColourModulatesTheTexture)
{
    std::unique_ptr<RenderDevice> device = software();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->clear(0xFF000000));
    const std::uint32_t texels[1] = {0xFFFFFFFF};
    RenderTexture* texture = texture_of(*device, 1, 1, TextureFormat::ARGB8888, texels, 4);
    quad(*device, texture, BlendMode::Blend, 0, 0, kSize, kSize, 0xFF40FF80);
    EXPECT_LE(distance(read_one(*device, 5, 5), 0xFF40FF80), 2) << std::hex << read_one(*device, 5, 5);
}

// 16-bit layouts uploaded with a pitch wider than the row, drawn unblended 1:1 and read back as ARGB. The
// software renderer's triangles sample up to a texel off, so each half of the texture is one colour and the
// pixels read lie away from the seams: the top half is A then B, the bottom half B then A.
TEST(SoftwareRenderDevice, UploadsSixteenBitLayoutsRowByRow)
{
    struct Case {
        TextureFormat format;
        std::uint16_t a, b;
        std::uint32_t expected_a, expected_b;
    };
    const Case cases[] = {
        {TextureFormat::ARGB4444, 0xF00F, 0x8421, 0xFF0000FF, 0x88442211},
        {TextureFormat::RGB565, 0xF800, 0x07E0, 0xFFFF0000, 0xFF00FF00},
        {TextureFormat::RGB565, 0xFFFF, 0x001F, 0xFFFFFFFF, 0xFF0000FF},
    };
    constexpr std::int32_t kWide = 16;
    constexpr std::int32_t kHigh = 8;
    constexpr std::int32_t kPitch = (kWide + 4) * 2; // four texels of padding a row
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << test.a << " " << test.b);
        std::vector<std::uint16_t> texels(static_cast<std::size_t>(kPitch / 2 * kHigh), 0xDEAD);
        for (std::int32_t y = 0; y < kHigh; ++y)
            for (std::int32_t x = 0; x < kWide; ++x)
                texels[static_cast<std::size_t>(y * kPitch / 2 + x)]
                    = ((x < kWide / 2) == (y < kHigh / 2)) ? test.a : test.b;
        std::unique_ptr<RenderDevice> device = software(kWide, kHigh);
        ASSERT_NE(device, nullptr);
        RenderTexture* texture = texture_of(*device, kWide, kHigh, test.format, texels.data(), kPitch);
        quad(*device, texture, BlendMode::None, 0, 0, kWide, kHigh);
        EXPECT_EQ(read_one(*device, 2, 1), test.expected_a);
        EXPECT_EQ(read_one(*device, 13, 1), test.expected_b);
        EXPECT_EQ(read_one(*device, 2, 6), test.expected_b);
        EXPECT_EQ(read_one(*device, 13, 6), test.expected_a);
    }
}

TEST(SoftwareRenderDevice, DrawsIntoATargetTextureAndBack)
{
    std::unique_ptr<RenderDevice> device = software();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->clear(0xFF0000FF));
    RenderTexture* target = device->create_texture(8, 8, TextureFormat::ARGB8888, true);
    ASSERT_NE(target, nullptr) << device->error();
    ASSERT_TRUE(device->set_target(target)) << device->error();
    EXPECT_EQ(device->target(), target);
    ASSERT_TRUE(device->clear(0xFF00FF00));
    quad(*device, nullptr, BlendMode::None, 4, 0, 8, 8, 0xFFFF0000);
    EXPECT_EQ(read_one(*device, 1, 1), 0xFF00FF00u);
    EXPECT_EQ(read_one(*device, 6, 6), 0xFFFF0000u);

    // Back on the device's own surface, untouched; the target drawn there as a texture.
    ASSERT_TRUE(device->set_target(nullptr)) << device->error();
    EXPECT_EQ(device->target(), nullptr);
    EXPECT_EQ(read_one(*device, 6, 6), 0xFF0000FFu);
    quad(*device, target, BlendMode::None, 8, 8, 16, 16);
    EXPECT_EQ(read_one(*device, 9, 9), 0xFF00FF00u);
    EXPECT_EQ(read_one(*device, 14, 14), 0xFFFF0000u);

    // A target destroyed while set leaves the device on its surface.
    ASSERT_TRUE(device->set_target(target));
    device->destroy_texture(target);
    EXPECT_EQ(device->target(), nullptr);
    EXPECT_EQ(read_one(*device, 1, 1), 0xFF0000FFu);
}

TEST(SoftwareRenderDevice, DrawsAPolylineInOneColour)
{
    std::unique_ptr<RenderDevice> device = software();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->clear(0xFF000000));
    // Along row 2, then down column 12.
    const float points[6] = {2.5f, 2.5f, 12.5f, 2.5f, 12.5f, 10.5f};
    ASSERT_TRUE(device->draw_lines(BlendMode::Blend, 0xFFFFFF00, points, 3)) << device->error();
    const std::vector<std::uint32_t> pixels = read(*device, 0, 0, kSize, kSize);
    for (std::int32_t x = 3; x <= 11; ++x) {
        EXPECT_EQ(pixels[2 * kSize + x], 0xFFFFFF00u) << x;
        EXPECT_EQ(pixels[1 * kSize + x], 0xFF000000u) << x;
        EXPECT_EQ(pixels[3 * kSize + x], 0xFF000000u) << x;
    }
    for (std::int32_t y = 3; y <= 9; ++y)
        EXPECT_EQ(pixels[y * kSize + 12], 0xFFFFFF00u) << y;
    EXPECT_EQ(pixels[8 * kSize + 5], 0xFF000000u);
}

TEST(SoftwareRenderDevice, RefusesWhatItCannotDoWithSdlsText)
{
    std::unique_ptr<RenderDevice> device = software();
    std::unique_ptr<RenderDevice> other = software();
    ASSERT_NE(device, nullptr);
    ASSERT_NE(other, nullptr);

    EXPECT_EQ(device->create_texture(0x40000000, 1, TextureFormat::ARGB8888), nullptr);
    EXPECT_NE(device->error().find("SDL_CreateTexture"), std::string::npos) << device->error();
    EXPECT_NE(device->error().find("memory"), std::string::npos) << device->error();
    EXPECT_EQ(device->create_texture(0, 4, TextureFormat::RGB565), nullptr);
    EXPECT_NE(device->error().find("can't be 0"), std::string::npos) << device->error();

    RenderTexture* plain = device->create_texture(4, 4, TextureFormat::ARGB8888);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(device->set_target(plain));
    EXPECT_NE(device->error().find("not a render target"), std::string::npos) << device->error();
    EXPECT_EQ(device->target(), nullptr);

    // Another device's texture is none of this one's.
    RenderTexture* foreign = other->create_texture(4, 4, TextureFormat::ARGB8888);
    ASSERT_NE(foreign, nullptr);
    const std::uint32_t texels[16] = {};
    EXPECT_FALSE(device->update_texture(foreign, texels, 16));
    EXPECT_NE(device->error().find("not a texture of this device"), std::string::npos) << device->error();
    device->destroy_texture(foreign); // ignored
    EXPECT_TRUE(other->update_texture(foreign, texels, 16)) << other->error();

    std::uint32_t pixel = 0;
    EXPECT_FALSE(device->read_pixels(0, 0, 2, 1, &pixel, 4)); // no room for two
    EXPECT_FALSE(device->update_texture(plain, texels, 12));     // rows of 16 bytes
    EXPECT_NE(device->error().find("pitch shorter than a row"), std::string::npos) << device->error();

    const RenderVertex vertices[3] = {{0, 0, 0xFFFFFFFF}, {4, 0, 0xFFFFFFFF}, {0, 4, 0xFFFFFFFF}};
    const std::int32_t indices[3] = {0, 1, 3};
    EXPECT_FALSE(device->draw_triangles(nullptr, BlendMode::Blend, vertices, 3, indices, 3));
    EXPECT_NE(device->error().find("SDL_RenderGeometry: "), std::string::npos) << device->error();
    EXPECT_GT(device->error().size(), std::string("SDL_RenderGeometry: ").size()) << "SDL's text kept";
}

// Without indices every three vertices are a triangle.
TEST(SoftwareRenderDevice, DrawsTrianglesWithoutIndices)
{
    std::unique_ptr<RenderDevice> device = software();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->clear(0xFF000000));
    const std::uint32_t red = 0xFFFF0000;
    const RenderVertex vertices[6] = {{0, 0, red}, {16, 0, red}, {0, 8, red}, {0, 8, red}, {16, 0, red}, {16, 8, red}};
    ASSERT_TRUE(device->draw_triangles(nullptr, BlendMode::Blend, vertices, 6, nullptr, 0)) << device->error();
    for (const auto& [x, y] : {std::pair{1, 1}, std::pair{14, 6}, std::pair{8, 4}})
        EXPECT_EQ(read_one(*device, x, y), red) << x << "," << y;
    EXPECT_EQ(read_one(*device, 8, 12), 0xFF000000u);
}

class ScreenRenderDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(platform::video_init(error)) << error;
        platform::WindowRequest request;
        request.client_width = kSize;
        request.client_height = kSize;
        request.shown = true;
        m_window = platform::create_window(request,
            [](platform::WindowHandle, std::uint32_t, std::uint32_t, std::uint32_t) -> std::int32_t { return 0; });
        ASSERT_NE(m_window, 0u);
        platform::Result result = 0;
        m_screen
            = platform::Screen::open(m_window, kSize, kSize, platform::PixelFormat::Xrgb8888(), false, error, result);
        ASSERT_NE(m_screen, nullptr) << error;
    }
    void TearDown() override
    {
        m_screen.reset();
        platform::video_quit();
    }

    platform::WindowHandle m_window = 0;
    std::unique_ptr<platform::Screen> m_screen;
};

// The device draws through the screen's renderer and leaves it to the screen; once the window (and so the
// renderer) or the screen is gone every call fails with a text, and nothing is freed twice.
TEST_F(ScreenRenderDevice, DrawsOnTheScreensRendererUntilItGoes)
{
    for (const bool window_goes : {true, false}) {
        SCOPED_TRACE(window_goes ? "window goes" : "screen goes");
        if (m_screen == nullptr)
            SetUp();
        std::unique_ptr<RenderDevice> device = platform::screen_render_device(*m_screen);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->caps().accelerated, m_screen->accelerated());
        EXPECT_FALSE(device->caps().name.empty());

        RenderTexture* target = device->create_texture(8, 8, TextureFormat::ARGB8888, true);
        ASSERT_NE(target, nullptr) << device->error();
        ASSERT_TRUE(device->set_target(target)) << device->error();
        ASSERT_TRUE(device->clear(0xFF336699));
        EXPECT_EQ(read_one(*device, 3, 3), 0xFF336699u);
        ASSERT_TRUE(device->set_target(nullptr));

        // The screen still presents.
        platform::Surface frame(kSize, kSize, platform::PixelFormat::Xrgb8888(), platform::kCapsSystemMemory);
        const platform::SurfaceRect whole{0, 0, kSize, kSize};
        EXPECT_TRUE(m_screen->present(frame, whole, whole, nullptr)) << platform::error_text();

        if (window_goes)
            platform::destroy_window(m_window);
        else
            m_screen.reset();
        EXPECT_FALSE(device->set_target(target));
        EXPECT_NE(device->error().find("renderer is gone"), std::string::npos) << device->error();
        EXPECT_EQ(device->create_texture(4, 4, TextureFormat::ARGB8888), nullptr);
        EXPECT_EQ(device->caps().name, "");
        EXPECT_FALSE(device->clear(0));
        if (window_goes)
            device->destroy_texture(target);
        device.reset(); // frees what is left without touching SDL
        m_screen.reset();
    }
}

// A device's texture presented in place of the frame shows until a frame is presented again: the
// frame then shows, not the texture (which its device may free at any time after).
TEST_F(ScreenRenderDevice, PresentsATextureThenAFrameAgain)
{
    std::unique_ptr<RenderDevice> device = platform::screen_render_device(*m_screen);
    ASSERT_NE(device, nullptr);
    RenderTexture* target = device->create_texture(kSize, kSize, TextureFormat::ARGB8888, true);
    ASSERT_NE(target, nullptr) << device->error();
    ASSERT_TRUE(device->set_target(target)) << device->error();
    ASSERT_TRUE(device->clear(0xFFFF0000));
    ASSERT_TRUE(device->set_target(nullptr)) << device->error();

    const platform::SurfaceRect whole{0, 0, kSize, kSize};
    std::vector<std::uint32_t> shown;
    std::int32_t width = 0;
    std::int32_t height = 0;
    ASSERT_TRUE(m_screen->present_texture(target, whole, whole, nullptr)) << platform::error_text();
    ASSERT_TRUE(m_screen->read_pixels(shown, width, height)) << platform::error_text();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[shown.size() / 2] & 0xFFFFFFu, 0xFF0000u);

    platform::Surface frame(kSize, kSize, platform::PixelFormat::Xrgb8888(), platform::kCapsSystemMemory);
    for (std::int32_t y = 0; y < kSize; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(frame.Pixels() + std::ptrdiff_t(y) * frame.GetPitch());
        for (std::int32_t x = 0; x < kSize; ++x)
            row[x] = 0x0000FFu;
    }
    ASSERT_TRUE(m_screen->present(frame, whole, whole, nullptr)) << platform::error_text();
    device->destroy_texture(target);
    ASSERT_TRUE(m_screen->read_pixels(shown, width, height)) << platform::error_text();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[shown.size() / 2] & 0xFFFFFFu, 0x0000FFu);
}

// The device's frame is presented only when it changed since its last presentation: it is read
// back and compared, whatever was drawn into it in between.
TEST_F(ScreenRenderDevice, PresentsADeviceFrameOnlyWhenItsPixelsChanged)
{
    std::unique_ptr<RenderDevice> device = platform::screen_render_device(*m_screen);
    ASSERT_NE(device, nullptr);
    RenderTexture* target = device->create_texture(kSize, kSize, TextureFormat::ARGB8888, true);
    ASSERT_NE(target, nullptr) << device->error();
    const platform::SurfaceRect whole{0, 0, kSize, kSize};
    struct Step {
        const char* what;
        std::uint32_t clear; // 0: nothing drawn
        bool presents;
    };
    const Step steps[] = {
        {"the first frame", 0xFF102030, true},
        // The window's first picture may miss (it was just shown): the frame after it goes up too.
        {"nothing drawn", 0, true},
        {"nothing drawn again", 0, false},
        {"drawn the same", 0xFF102030, false},
        {"drawn anew", 0xFF405060, true},
        {"drawn the same", 0xFF405060, false},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(device->set_target(target)) << device->error();
        if (step.clear != 0) {
            ASSERT_TRUE(device->clear(step.clear));
        }
        const std::uint64_t before = m_screen->presented();
        ASSERT_TRUE(m_screen->present_texture(target, whole, whole, nullptr)) << platform::error_text();
        EXPECT_EQ(m_screen->presented() - before, step.presents ? 1u : 0u) << step.what;
        EXPECT_EQ(device->target(), target) << step.what; // the device finds its target as it left it
    }
    std::vector<std::uint32_t> shown;
    std::int32_t width = 0;
    std::int32_t height = 0;
    ASSERT_TRUE(m_screen->read_pixels(shown, width, height)) << platform::error_text();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[shown.size() / 2] & 0xFFFFFFu, 0x405060u);
    device->destroy_texture(target);
}

// Of a device frame presented before, only the rows drawn into since are read back to compare
// them: none when nothing was drawn, the drawing's rows (and a row round them) otherwise.
TEST_F(ScreenRenderDevice, ReadsBackOnlyTheRowsDrawnIntoSinceTheLastPresentation)
{
    std::unique_ptr<RenderDevice> device = platform::screen_render_device(*m_screen);
    ASSERT_NE(device, nullptr);
    RenderTexture* target = device->create_texture(kSize, kSize, TextureFormat::ARGB8888, true);
    ASSERT_NE(target, nullptr) << device->error();
    const platform::SurfaceRect whole{0, 0, kSize, kSize};
    ASSERT_TRUE(device->set_target(target)) << device->error();
    ASSERT_TRUE(device->clear(0xFF102030)) << device->error();

    struct Step {
        const char* what;
        float top; // a red band from this row to 2 rows below; < 0: nothing drawn
        std::uint64_t rows;
        bool presents;
    };
    const Step steps[] = {
        {"the first frame, read whole", -1, kSize, true},
        {"nothing drawn, nothing read (the window's follow-up presents)", -1, 0, true},
        {"nothing drawn again", -1, 0, false},
        {"a band drawn", 4, 4, true},
        {"the same band drawn the same", 4, 4, false},
        {"a band at the bottom", 14, 3, true},
    };
    for (const Step& step : steps) {
        if (step.top >= 0)
            quad(*device, nullptr, BlendMode::None, 2, step.top, 10, step.top + 2, 0xFFFF0000);
        const std::uint64_t presented = m_screen->presented();
        const std::uint64_t rows = m_screen->rows_read_back();
        ASSERT_TRUE(m_screen->present_texture(target, whole, whole, nullptr)) << platform::error_text();
        EXPECT_EQ(m_screen->rows_read_back() - rows, step.rows) << step.what;
        EXPECT_EQ(m_screen->presented() - presented, step.presents ? 1u : 0u) << step.what;
    }
    std::vector<std::uint32_t> shown;
    std::int32_t width = 0;
    std::int32_t height = 0;
    ASSERT_TRUE(m_screen->read_pixels(shown, width, height)) << platform::error_text();
    ASSERT_EQ(width, kSize);
    EXPECT_EQ(shown[5 * kSize + 5] & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(shown[15 * kSize + 5] & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(shown[9 * kSize + 5] & 0xFFFFFFu, 0x102030u);
    device->destroy_texture(target);
}

// Presents the device's frame once, cleared to a colour first (0: nothing drawn), for the tests of
// which frames are read back: whether it reached the window, and how many rows were read back.
struct DevicePresent {
    bool presented = false;
    std::uint64_t rows = 0;
};

DevicePresent present_cleared(platform::Screen& screen, RenderDevice& device, RenderTexture* target,
                              std::uint32_t colour)
{
    const platform::SurfaceRect whole{0, 0, kSize, kSize};
    EXPECT_TRUE(device.set_target(target)) << device.error();
    if (colour != 0) {
        EXPECT_TRUE(device.clear(colour));
    }
    const std::uint64_t presented = screen.presented();
    const std::uint64_t rows = screen.rows_read_back();
    EXPECT_TRUE(screen.present_texture(target, whole, whole, nullptr)) << platform::error_text();
    return {screen.presented() != presented, screen.rows_read_back() - rows};
}

// A frame that changes at every presentation (a live room) is presented each time, but mostly
// without reading it back: a few of its frames are still compared.
TEST_F(ScreenRenderDevice, ReadsBackFewRowsOfAFrameThatChangesAtEveryPresentation)
{
    std::unique_ptr<RenderDevice> device = platform::screen_render_device(*m_screen);
    ASSERT_NE(device, nullptr);
    RenderTexture* target = device->create_texture(kSize, kSize, TextureFormat::ARGB8888, true);
    ASSERT_NE(target, nullptr) << device->error();
    constexpr int kPresents = 200;
    std::uint64_t rows = 0;
    int presented = 0;
    for (int i = 0; i < kPresents; ++i) {
        const DevicePresent shown = present_cleared(*m_screen, *device, target, 0xFF000000u + 0x010203u * (i + 1));
        rows += shown.rows;
        presented += shown.presented ? 1 : 0;
    }
    EXPECT_EQ(presented, kPresents);
    EXPECT_LT(rows, std::uint64_t{kPresents} * kSize / 8) << "rows read back of " << kPresents << " frames";
    EXPECT_GT(rows, 0u); // still compared now and then
    device->destroy_texture(target);
}

// Whatever the pattern of changes, a frame that differs from the one presented last reaches the
// window, and one that does not differ stops reaching it within a bounded number of presentations
// (after a live spell the frame is compared again soon). Frames drawn at random from a small set
// of colours, whole or one half of them, in spells that change at each presentation and spells
// that draw the same again, so that a frame compared after going up unread often equals in some
// rows the one compared before.
TEST_F(ScreenRenderDevice, PresentsEveryChangedDeviceFrameAndFindsAStillOneSoon)
{
    std::unique_ptr<RenderDevice> device = platform::screen_render_device(*m_screen);
    ASSERT_NE(device, nullptr);
    RenderTexture* target = device->create_texture(kSize, kSize, TextureFormat::ARGB8888, true);
    ASSERT_NE(target, nullptr) << device->error();
    constexpr int kStillWithin = 40; // presentations of a still frame that may still reach the window
    constexpr std::int32_t kHalf = kSize / 2;
    const std::uint32_t colours[] = {0xFF102030, 0xFF405060, 0xFF708090};
    std::uint32_t random = 12345;
    const auto next = [&random](std::uint32_t below) {
        random = random * 1103515245u + 12345u;
        return (random >> 16) % below;
    };
    // The colours of the frame's halves (top, bottom), as drawn and as last presented.
    using Halves = std::array<std::uint32_t, 2>;
    Halves drawn{colours[0], colours[0]};
    ASSERT_TRUE(present_cleared(*m_screen, *device, target, colours[0]).presented);
    ASSERT_TRUE(present_cleared(*m_screen, *device, target, 0).presented); // the window's follow-up
    Halves shown = drawn;
    // Draws the halves (a half of 0 is left as it is) and presents: whether the frame reached the window.
    const auto present = [&](const Halves& halves) {
        EXPECT_TRUE(device->set_target(target)) << device->error();
        for (std::size_t half = 0; half < 2; ++half) {
            if (halves[half] == 0)
                continue;
            const float top = half == 0 ? 0.0f : float(kHalf);
            quad(*device, nullptr, BlendMode::None, 0, top, kSize, top + kHalf, halves[half]);
            drawn[half] = halves[half];
        }
        const DevicePresent step = present_cleared(*m_screen, *device, target, 0);
        const bool changed = drawn != shown;
        shown = drawn;
        return std::pair<bool, bool>{step.presented, changed};
    };
    for (int spell = 0; spell < 32; ++spell) {
        // A live spell of 3 to 80 presentations, each frame drawn anew with some change: one half
        // or both.
        const std::uint32_t live = 3 + next(78);
        for (std::uint32_t i = 0; i < live; ++i) {
            Halves halves{0, 0};
            const std::uint32_t which = next(3); // 0: the top half, 1: the bottom half, 2: both
            while (halves == Halves{0, 0} || (which == 2 && halves == drawn) ||
                   (which < 2 && halves[which] == drawn[which])) {
                halves = {colours[next(3)], colours[next(3)]};
                if (which < 2)
                    halves[1 - which] = 0;
            }
            const auto [presented, changed] = present(halves);
            ASSERT_TRUE(changed);
            ASSERT_TRUE(presented) << "spell " << spell << ", live frame " << i;
        }
        // A still spell: perhaps another picture at its first frame, then the same drawn again (a
        // half or both) or nothing drawn.
        Halves still{colours[next(3)], colours[next(3)]};
        int last_presented = -1;
        for (int i = 0; i < kStillWithin + 20; ++i) {
            Halves halves = still;
            const std::uint32_t which = i == 0 ? 2 : next(4); // 0, 1: one half, 2: both, 3: nothing
            if (which == 3)
                halves = {0, 0};
            else if (which < 2)
                halves[1 - which] = 0;
            const auto [presented, changed] = present(halves);
            if (changed) {
                ASSERT_TRUE(presented) << "spell " << spell << ", still frame " << i
                                       << ": a changed frame not presented";
            }
            if (presented)
                last_presented = i;
        }
        EXPECT_LT(last_presented, kStillWithin) << "spell " << spell << ": a still frame presented again and again";
    }
    device->destroy_texture(target);
}

// The modules loaded into the process, by path.
std::set<std::string> loaded_modules()
{
    std::set<std::string> paths;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            if (info->dlpi_name != nullptr && *info->dlpi_name != '\0')
                static_cast<std::set<std::string>*>(data)->insert(info->dlpi_name);
            return 0;
        },
        &paths);
    return paths;
}

// The graphics driver's modules stay loaded when video quits. Unloaded, the memory they hold until
// the process ends would show as leaks under the sanitizers that no suppression can name: the
// module they came from is gone.
void keep_loaded_since(const std::set<std::string>& before)
{
    for (const std::string& path : loaded_modules())
        if (before.count(path) == 0)
            ::dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

// The screen's renderer on a card (through SDL's offscreen driver, where the system offers one); skipped
// where there is none.
class AcceleratedRenderDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (SEEKSCAPE_SANITIZED)
            m_modules_before = loaded_modules();
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string error;
        if (!platform::video_init(error))
            GTEST_SKIP() << "no offscreen video: " << error;
        platform::WindowRequest request;
        request.client_width = kSize;
        request.client_height = kSize;
        m_window = platform::create_window(request,
            [](platform::WindowHandle, std::uint32_t, std::uint32_t, std::uint32_t) -> std::int32_t { return 0; });
        if (m_window == 0)
            GTEST_SKIP() << "no offscreen window: " << platform::error_text();
        platform::Result result = 0;
        m_screen
            = platform::Screen::open(m_window, kSize, kSize, platform::PixelFormat::Xrgb8888(), false, error, result);
        if (m_screen == nullptr || !m_screen->accelerated())
            GTEST_SKIP() << "no accelerated renderer " << error;
        m_device = platform::screen_render_device(*m_screen);
        ASSERT_NE(m_device, nullptr);
    }
    void TearDown() override
    {
        m_device.reset();
        m_screen.reset();
        if (SEEKSCAPE_SANITIZED)
            keep_loaded_since(m_modules_before);
        platform::video_quit();
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    }

    std::set<std::string> m_modules_before;
    platform::WindowHandle m_window = 0;
    std::unique_ptr<platform::Screen> m_screen;
    std::unique_ptr<RenderDevice> m_device;
};

// A black and a white texel stretched over 16 pixels: point sampling gives only the two, linear the shades
// between. The renderer queues draws and applies a texture's sampling when it draws the queue, so the row
// drawn before the switch must keep point sampling.
TEST_F(AcceleratedRenderDevice, SamplesByPointUntilAskedForLinear)
{
    RenderDevice& device = *m_device;
    const platform::RenderCaps caps = device.caps();
    EXPECT_TRUE(caps.target_textures);
    EXPECT_GT(caps.max_texture_width, 0);

    RenderTexture* target = device.create_texture(kSize, 2, TextureFormat::ARGB8888, true);
    ASSERT_NE(target, nullptr) << device.error();
    ASSERT_TRUE(device.set_target(target)) << device.error();
    const std::uint32_t texels[2] = {0xFF000000, 0xFFFFFFFF};
    RenderTexture* texture = texture_of(device, 2, 1, TextureFormat::ARGB8888, texels, 8);
    quad(device, texture, BlendMode::None, 0, 0, kSize, 1);
    ASSERT_TRUE(device.set_texture_linear(texture, true)) << device.error();
    quad(device, texture, BlendMode::None, 0, 1, kSize, 2);
    ASSERT_TRUE(device.flush());

    const std::vector<std::uint32_t> point = read(device, 0, 0, kSize, 1);
    const std::vector<std::uint32_t> linear = read(device, 0, 1, kSize, 1);
    int point_between = 0;
    int linear_between = 0;
    for (std::int32_t x = 0; x < kSize; ++x) {
        const std::uint32_t red_point = (point[x] >> 16) & 0xFF;
        const std::uint32_t red_linear = (linear[x] >> 16) & 0xFF;
        point_between += red_point != 0 && red_point != 255;
        linear_between += red_linear > 16 && red_linear < 239;
    }
    EXPECT_EQ(point_between, 0);
    EXPECT_GE(linear_between, kSize / 4);
    EXPECT_EQ(point[0], 0xFF000000u);
    EXPECT_EQ(point[kSize - 1], 0xFFFFFFFFu);
    ASSERT_TRUE(device.set_target(nullptr));
}

// The blend modes on the card give what the software renderer gives.
TEST_F(AcceleratedRenderDevice, BlendsAsTheSoftwareRendererDoes)
{
    std::unique_ptr<RenderDevice> software_device = software(8, 8);
    ASSERT_NE(software_device, nullptr);
    RenderTexture* target = m_device->create_texture(8, 8, TextureFormat::ARGB8888, true);
    ASSERT_NE(target, nullptr) << m_device->error();
    ASSERT_TRUE(m_device->set_target(target));
    for (const BlendMode blend : {BlendMode::Blend, BlendMode::Add, BlendMode::Modulate}) {
        SCOPED_TRACE(int(blend));
        std::uint32_t results[2] = {};
        RenderDevice* devices[2] = {m_device.get(), software_device.get()};
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(devices[i]->clear(0xFF204060));
            const std::uint32_t texels[4] = {0x80C08040, 0x80C08040, 0x80C08040, 0x80C08040};
            RenderTexture* texture = texture_of(*devices[i], 2, 2, TextureFormat::ARGB8888, texels, 8);
            quad(*devices[i], texture, blend, 0, 0, 8, 8, 0xFFFFFFFF);
            results[i] = read_one(*devices[i], 4, 4);
            devices[i]->destroy_texture(texture);
        }
        EXPECT_LE(distance(results[0], results[1]), 3) << std::hex << results[0] << " " << results[1];
    }
    ASSERT_TRUE(m_device->set_target(nullptr));
}

// What the drawing code relies on of any device, the recording double's as much as SDL's: textures are their
// own device's, only targets are targets, a target destroyed while set leaves the window as the target, and a
// cleared target reads back its colour.
class RenderDeviceContract : public ::testing::TestWithParam<bool> {
protected:
    std::unique_ptr<RenderDevice> make()
    {
        if (GetParam())
            return std::make_unique<RecordingRenderDevice>();
        return software();
    }
};

TEST_P(RenderDeviceContract, KeepsTexturesAndTargetsApart)
{
    std::unique_ptr<RenderDevice> device = make();
    std::unique_ptr<RenderDevice> other = make();
    ASSERT_NE(device, nullptr);
    ASSERT_NE(other, nullptr);
    RenderTexture* plain = device->create_texture(4, 4, TextureFormat::ARGB4444);
    RenderTexture* target = device->create_texture(4, 4, TextureFormat::ARGB8888, true);
    RenderTexture* foreign = other->create_texture(4, 4, TextureFormat::ARGB8888, true);
    ASSERT_NE(plain, nullptr) << device->error();
    ASSERT_NE(target, nullptr) << device->error();
    ASSERT_NE(foreign, nullptr) << other->error();

    EXPECT_FALSE(device->set_target(plain));
    EXPECT_FALSE(device->error().empty());
    EXPECT_FALSE(device->set_target(foreign));
    EXPECT_EQ(device->target(), nullptr);

    ASSERT_TRUE(device->set_target(target)) << device->error();
    ASSERT_TRUE(device->clear(0xFF123456));
    std::uint32_t pixels[4] = {};
    ASSERT_TRUE(device->read_pixels(1, 1, 2, 2, pixels, 8)) << device->error();
    EXPECT_EQ(pixels[0], 0xFF123456u);
    EXPECT_EQ(pixels[3], 0xFF123456u);
    device->destroy_texture(target);
    EXPECT_EQ(device->target(), nullptr);
    EXPECT_FALSE(device->set_target(target)); // gone
    device->destroy_texture(target);          // a second time: ignored
    device->destroy_texture(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Devices, RenderDeviceContract, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Recording" : "Software"; });

TEST(RecordingRenderDevice, RecordsAndFailsAsAsked)
{
    RecordingRenderDevice device;
    platform::RenderTexture* texture = device.create_texture(4, 2, platform::TextureFormat::RGB565);
    ASSERT_NE(texture, nullptr);
    device.fail(RecordingRenderDevice::Kind::UpdateTexture, "lost");
    std::uint16_t texels[8] = {};
    EXPECT_FALSE(device.update_texture(texture, texels, 8));
    EXPECT_EQ(device.error(), "lost");
    EXPECT_TRUE(device.update_texture(texture, texels, 8));
    EXPECT_EQ(device.count(RecordingRenderDevice::Kind::UpdateTexture), 2u);
    EXPECT_EQ(device.texture(texture)->uploads, 1);
}

} } // namespace
