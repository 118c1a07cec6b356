// The brush reveal effect: the brush profile, what a stamp does to the working copy in either
// mode, the playback's speed and end, and the brush data files (bytes, round trip, adapting to
// another picture size, damaged and missing files).
#include "gamescreen/BrushEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/FreshLogTest.h"
#include "framework/VectorBuilds.h"
#include "framework/display/MemoryImage.h"
#include "gamescreen/BrushAlpha.h"
#include "logic/objects/Movement.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = velko::game::gui;
namespace logic = velko::game::logic;
using velko::math::Vector2;

gui::BrushParams brush(float size, float alpha_max, float smooth_len)
{
    gui::BrushParams params;
    params.size = size;
    params.alpha_max = alpha_max;
    params.smooth_len = smooth_len;
    return params;
}

// A picture of the size, every pixel the colour.
std::shared_ptr<Zest::MemoryImage> picture(int width, int height, std::uint32_t argb = 0xFF336699u)
{
    auto image = std::make_shared<Zest::MemoryImage>();
    image->Create(width, height);
    std::uint32_t* bits = image->GetBits();
    for (int i = 0; i < width * height; ++i)
        bits[i] = argb;
    image->BitsChanged();
    return image;
}

std::uint32_t pixel(const gui::BrushEffect& effect, int x, int y)
{
    Zest::MemoryImage& image = *effect.image();
    return image.GetBits()[y * image.GetWidth() + x];
}

int alpha_at(const gui::BrushEffect& effect, int x, int y)
{
    return static_cast<int>(pixel(effect, x, y) >> 24);
}

std::vector<std::uint32_t> pixels(const gui::BrushEffect& effect)
{
    Zest::MemoryImage& image = *effect.image();
    const std::uint32_t* bits = image.GetBits();
    return {bits, bits + image.GetWidth() * image.GetHeight()};
}

// The distance of a pixel to a segment, straight from its definition.
float segment_distance(float px, float py, float ax, float ay, float bx, float by)
{
    const float vx = bx - ax, vy = by - ay, wx = px - ax, wy = py - ay;
    const float dot = vx * wx + vy * wy;
    const float vv = vx * vx + vy * vy;
    if (vv == 0.0f || dot < 0.0f)
        return std::sqrt(wx * wx + wy * wy);
    if (vv < dot)
        return std::sqrt((px - bx) * (px - bx) + (py - by) * (py - by));
    return std::abs(vx * wy - vy * wx) / std::sqrt(vv);
}

TEST(BrushAlpha, FullInsideFallingOffOverTheBandNothingBeyond)
{
    const struct {
        const char* name;
        float distance;
        gui::BrushParams params;
        float alpha;
    } cases[] = {
        {"centre", 0.0f, brush(10, 200, 2), 200.0f},
        {"inner edge: radius - band", 3.0f, brush(10, 200, 2), 200.0f},
        {"middle of the band", 4.0f, brush(10, 200, 2), 150.0f},
        {"rim", 5.0f, brush(10, 200, 2), 0.0f},
        {"beyond the radius", 5.5f, brush(10, 200, 2), 0.0f},
        {"band 0: full up to the rim", 5.0f, brush(10, 200, 0), 200.0f},
        {"band 0: nothing past it", 5.001f, brush(10, 200, 0), 0.0f},
        {"band as wide as the radius", 2.5f, brush(10, 100, 5), 75.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(gui::brush_alpha(c.distance, c.params), c.alpha) << c.name;
}

class BrushEffectTest : public test_support::FreshLogTest {
protected:
    // Every error line written since the test began.
    std::string errors() const { return log_text(); }

    // A stroke from the point, then through the points, one key per 10 ms.
    static void record(gui::BrushEffect& effect, Vector2 first, const std::vector<Vector2>& then,
                       const gui::BrushParams& params)
    {
        effect.start_record(first, params);
        for (const Vector2& point : then)
            effect.add_record_point(0.01f, point);
    }
};

// ---- Stamps ----------------------------------------------------------------------------------

TEST_F(BrushEffectTest, ARevealStampNeverMakesAPixelMoreOpaqueThanThePicture)
{
    auto image = picture(9, 9);
    image->GetBits()[4 * 9 + 4] = 0x64ABCDEFu;  // alpha 100
    image->BitsChanged();
    gui::BrushEffect effect;
    effect.set_image(image);
    record(effect, {4, 4}, {{4, 4}}, brush(5, 255, 0));
    EXPECT_EQ(pixel(effect, 4, 4), 0x64ABCDEFu);
    EXPECT_EQ(pixel(effect, 3, 4), 0xFF336699u);
    // The picture itself is only read.
    EXPECT_EQ(image->GetBits()[4 * 9 + 3], 0xFF336699u);
}

TEST_F(BrushEffectTest, AnEraseStampLowersTheAlphaToWhatTheBrushLeaves)
{
    auto image = picture(9, 9);
    image->GetBits()[4 * 9 + 5] = 0x96123456u;  // alpha 150
    image->BitsChanged();
    gui::BrushEffect effect;
    effect.set_image(image);
    // A still brush of alpha 55 over 1 s, played back in erase mode.
    record(effect, {4, 4}, {{4, 4}}, brush(3, 55, 0));
    ASSERT_FLOAT_EQ(effect.path_duration(), 0.01f);
    effect.start_play(gui::BrushEffect::erase, 1.0f);
    EXPECT_EQ(alpha_at(effect, 4, 4), 255);  // the copy starts as the picture
    effect.update_play(0.5f);
    EXPECT_EQ(pixel(effect, 4, 4), 0xC8336699u);  // 255 - 55 = 200
    EXPECT_EQ(pixel(effect, 5, 4), 0x96123456u);  // 150 is below 200 already
    EXPECT_EQ(alpha_at(effect, 6, 4), 255);       // outside the brush
}

// Over a picture whose alpha changes from pixel to pixel, a brush with a wide solid core, or soft all
// the way to its centre, leaves each pixel what one stamp at its distance leaves, its colour kept:
// recording a stroke reveals the cleared copy up to the brush's alpha, never above the picture's; a
// still brush played back to erase lowers the picture's alpha to 255 less the brush's. In every
// build of the stamping loop.
TEST_F(BrushEffectTest, EachModeStampsEachPixelOfAVariedPictureByItsDistance)
{
    auto image = picture(40, 30);
    std::uint32_t* bits = image->GetBits();
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            bits[y * 40 + x] = static_cast<std::uint32_t>((x * 37 + y * 91) & 0xFF) << 24 | 0x336699u;
    image->BitsChanged();
    // A wide solid core, and a brush soft all the way to its centre.
    for (const gui::BrushParams& params : {brush(23, 240, 2), brush(23, 240, 11.5f)}) {
        SCOPED_TRACE(params.smooth_len);
        Zest::testing::ForEachVectorBuild([&] {
            for (const int mode : {gui::BrushEffect::reveal, gui::BrushEffect::erase}) {
                SCOPED_TRACE(mode);
                const bool reveal = mode == gui::BrushEffect::reveal;
                const Vector2 a = reveal ? Vector2{17, 12} : Vector2{20, 15};
                const Vector2 b = reveal ? Vector2{24, 17} : a;
                gui::BrushEffect effect;
                effect.set_image(image);
                record(effect, a, {b}, params);
                if (!reveal) {
                    effect.start_play(mode, 1.0f);
                    effect.update_play(0.5f);
                }
                for (int y = 0; y < 30; ++y) {
                    for (int x = 0; x < 40; ++x) {
                        const float d =
                            segment_distance(static_cast<float>(x), static_cast<float>(y), a.x, a.y, b.x, b.y);
                        const int stamp = static_cast<int>(gui::brush_alpha(d, params));
                        const int original = static_cast<int>(bits[y * 40 + x] >> 24);
                        const int expected = reveal ? std::min(stamp, original) : std::min(original, 255 - stamp);
                        ASSERT_EQ(alpha_at(effect, x, y), expected) << "at " << x << ", " << y;
                        ASSERT_EQ(pixel(effect, x, y) & 0x00FFFFFFu, 0x336699u) << "at " << x << ", " << y;
                    }
                }
            }
        });
    }
}

TEST_F(BrushEffectTest, TwoStampsGiveTheSameResultInEitherOrder)
{
    // A picture of varying alpha, and a soft brush.
    auto image = picture(40, 30);
    for (int i = 0; i < 40 * 30; ++i)
        image->GetBits()[i] = (static_cast<std::uint32_t>((i * 37) % 256) << 24) | 0x00445566u;
    image->BitsChanged();
    const Vector2 p{8, 9}, q{20, 15}, r{31, 12};
    gui::BrushEffect forward, backward;
    forward.set_image(image);
    backward.set_image(image);
    record(forward, p, {q, r}, brush(13, 230, 4));
    record(backward, r, {q, p}, brush(13, 230, 4));
    EXPECT_EQ(pixels(forward), pixels(backward));
}

// Every pixel within the radius of a segment gets the profile's alpha at its distance, every other
// pixel none: also across the picture's edges, for ends that coincide, along every direction, and
// in every build of the stamping loop.
TEST_F(BrushEffectTest, ASegmentStampsEveryPixelWithinTheRadiusByItsDistance)
{
    const struct {
        const char* name;
        Vector2 a, b;
        gui::BrushParams params;
    } cases[] = {
        {"ends that coincide: a full disc", {20, 15}, {20, 15}, brush(11, 255, 3)},
        {"ends that coincide, hard edge", {20, 15}, {20, 15}, brush(12, 180, 0)},
        {"along a row", {6, 10}, {33, 10}, brush(9, 255, 4)},
        {"down a column", {25, 2}, {25, 27}, brush(7, 255, 2)},
        {"diagonal", {3, 4}, {34, 26}, brush(10, 255, 5)},
        {"steep, right to left", {30, 1}, {24, 28}, brush(8, 200, 3)},
        {"shallow, upwards", {2, 20}, {37, 14}, brush(6, 255, 3)},
        {"crossing the edges", {-5, -3}, {44, 35}, brush(15, 255, 6)},
        {"wider than the picture", {20, 15}, {21, 15}, brush(90, 255, 30)},
        // A solid core much wider than the soft band: most pixels lie inside the core.
        {"a wide core, up and to the left", {35, 26}, {8, 5}, brush(21, 255, 2)},
        {"a wide core, shallow, down and to the left", {37, 6}, {3, 14}, brush(19, 230, 1)},
        {"a wide core, one pixel on", {12, 12}, {13, 13}, brush(25, 255, 1)},
        // Soft all the way to the centre: nearly every pixel has an alpha of its own.
        {"soft to the centre, along a row", {9, 14}, {29, 14}, brush(20, 255, 10)},
        {"soft to the centre, diagonal", {8, 6}, {27, 21}, brush(18, 250, 9)},
        {"soft to the centre, a still disc", {19, 16}, {19, 16}, brush(27, 255, 13.5f)},
        // Discs and bands cut by the picture's edges on either side.
        {"along a row, cut by the top and left edges", {-4, 2}, {14, 2}, brush(16, 255, 8)},
        {"along a row, cut by the bottom and right edges", {30, 27}, {43, 27}, brush(14, 255, 7)},
        {"diagonal, cut by the right and bottom edges", {31, 20}, {38, 29}, brush(17, 255, 8.5f)},
        // Rows of the capsule wholly beside the picture, and rows reaching into it.
        {"beside the left edge, its rim reaching in", {-9, -3}, {-9, 20}, brush(20, 255, 10)},
        // Brushes whose discs are too wide to keep row by row, and too wide for the tables.
        {"a disc too wide for its rows", {20, 15}, {24, 18}, brush(1060, 255, 1040)},
        {"a disc too wide for the tables", {20, 15}, {23, 15}, brush(2100, 255, 2070)},
    };
    Zest::testing::ForEachVectorBuild([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            gui::BrushEffect effect;
            effect.set_image(picture(40, 30));
            effect.start_record(c.a, c.params);
            effect.add_record_point(0.01f, c.b);
            int stamped = 0;
            for (int y = 0; y < 30; ++y) {
                for (int x = 0; x < 40; ++x) {
                    const float d =
                        segment_distance(static_cast<float>(x), static_cast<float>(y), c.a.x, c.a.y, c.b.x, c.b.y);
                    const int expected = static_cast<int>(gui::brush_alpha(d, c.params));
                    ASSERT_EQ(alpha_at(effect, x, y), expected) << "at " << x << ", " << y;
                    stamped += expected > 0;
                }
            }
            EXPECT_GT(stamped, 0);
        }
    });
    EXPECT_EQ(errors().find("EXPECT"), std::string::npos) << errors();
}

TEST_F(BrushEffectTest, AnAlphaOutsideTheByteIsReportedAndHeldInside)
{
    gui::BrushEffect effect;
    effect.set_image(picture(9, 9));
    record(effect, {4, 4}, {{4, 4}}, brush(5, 300, 0));
    EXPECT_EQ(alpha_at(effect, 4, 4), 255);
    EXPECT_NE(errors().find("EXPECT: 0 <= brush_alpha_ && brush_alpha_ <= 255"), std::string::npos) << errors();
}

// ---- Playback --------------------------------------------------------------------------------

// A stroke across a picture, recorded over 4 s: 400 steps of 10 ms.
void record_four_seconds(gui::BrushEffect& effect)
{
    effect.set_image(picture(420, 20));
    std::vector<Vector2> points;
    for (int i = 1; i <= 400; ++i)
        points.push_back({10.0f + static_cast<float>(i), 10.0f});
    effect.start_record({10, 10}, brush(6, 255, 2));
    for (const Vector2& point : points)
        effect.add_record_point(0.01f, point);
}

TEST_F(BrushEffectTest, APathRecordedOverFourSecondsPlayedInOneEndsAfterAboutOneSecond)
{
    gui::BrushEffect effect;
    record_four_seconds(effect);
    ASSERT_NEAR(effect.path_duration(), 4.0f, 1e-3f);
    effect.start_play(gui::BrushEffect::reveal, 1.0f);
    EXPECT_EQ(alpha_at(effect, 10, 10), 0);  // reveal starts transparent
    int updates = 0;
    while (!effect.is_finished() && updates < 1000) {
        effect.update_play(0.01f);
        ++updates;
        if (updates == 50) {
            // Seconds of playback, not of the path.
            EXPECT_NEAR(effect.elapsed_play_time(), 0.5f, 1e-3f);
            EXPECT_NEAR(effect.current_position().x, 210.0f, 2.0f);
        }
    }
    EXPECT_GE(updates, 100);
    EXPECT_LE(updates, 102);
    EXPECT_EQ(alpha_at(effect, 10, 10), 255);
    EXPECT_EQ(alpha_at(effect, 410, 10), 255);
}

TEST_F(BrushEffectTest, AfterThePathsEndFurtherUpdatesChangeNothing)
{
    gui::BrushEffect effect;
    record_four_seconds(effect);
    effect.start_play(gui::BrushEffect::erase, 2.0f);
    while (!effect.is_finished())
        effect.update_play(0.01f);
    const std::vector<std::uint32_t> at_end = pixels(effect);
    const Vector2 where = effect.current_position();
    for (int i = 0; i < 20; ++i)
        effect.update_play(0.01f);
    EXPECT_EQ(pixels(effect), at_end);
    EXPECT_EQ(effect.current_position(), where);
    EXPECT_TRUE(effect.is_finished());
}

// Without the mend a path spanning no time never moves the brush and never finishes, and a
// duration of 0 makes the playback's factor and progress infinite or not a number.
TEST_F(BrushEffectTest, APathSpanningNoTimeOrADurationNotAbove0FinishesAtOnce)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        int keys;
        float duration;
    } cases[] = {
        {"a single key", 1, 1.0f},
        {"no keys", 0, 1.0f},
        {"duration 0", 3, 0.0f},
        {"negative duration", 3, -1.0f},
        {"duration not a number", 3, nan},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gui::BrushEffect effect;
        effect.set_image(picture(20, 20));
        if (c.keys > 0) {
            effect.start_record({5, 5}, brush(4, 255, 1));
            for (int i = 1; i < c.keys; ++i)
                effect.add_record_point(0.5f, {5.0f + 3.0f * static_cast<float>(i), 5});
        }
        effect.start_play(gui::BrushEffect::erase, c.duration);
        EXPECT_TRUE(effect.is_finished());
        const std::vector<std::uint32_t> before = pixels(effect);
        effect.update_play(0.01f);
        EXPECT_TRUE(effect.is_finished());
        EXPECT_EQ(pixels(effect), before);
        const float elapsed = effect.elapsed_play_time();
        EXPECT_TRUE(std::isfinite(elapsed));
        EXPECT_EQ(elapsed, c.duration > 0.0f ? c.duration : 0.0f);
    }
}

TEST_F(BrushEffectTest, ARecordPointOutsideRecordingIsIgnored)
{
    gui::BrushEffect effect;
    effect.set_image(picture(20, 20));
    effect.add_record_point(0.01f, {5, 5});  // idle
    EXPECT_TRUE(effect.path().positions.empty());
    EXPECT_EQ(alpha_at(effect, 5, 5), 255);

    record(effect, {2, 2}, {{8, 8}}, brush(4, 255, 1));
    effect.start_play(gui::BrushEffect::erase, 1.0f);
    const std::vector<std::uint32_t> before = pixels(effect);
    effect.add_record_point(0.01f, {15, 15});  // playing
    EXPECT_EQ(effect.path().positions.size(), 2u);
    EXPECT_EQ(pixels(effect), before);

    effect.stop();
    effect.add_record_point(0.01f, {15, 15});  // stopped
    EXPECT_EQ(effect.path().positions.size(), 2u);
    EXPECT_EQ(effect.state(), gui::BrushEffect::idle);
}

// ---- Brush data files ------------------------------------------------------------------------

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// Three keys on an 8 x 6 picture with the brush (4, 200, 1).
void record_three_keys(gui::BrushEffect& effect)
{
    effect.set_image(picture(8, 6));
    effect.start_record({1, 2}, brush(4, 200, 1));
    effect.add_record_point(0.5f, {3, 4});
    effect.add_record_point(0.25f, {5, 5});
}

TEST_F(BrushEffectTest, AStrokeIsWrittenFieldByFieldAfterTheStreamHeader)
{
    gui::BrushEffect effect;
    record_three_keys(effect);
    const std::string path = work_path("stroke.dat");
    ASSERT_TRUE(effect.save(path));
    const std::string expected =
        // "velko::io::Stream" and the flags word 2
        "76656c6b6f3a3a696f3a3a53747265616d" "02000000"
        // version 0, width 8, height 6
        "00" "08000000" "06000000"
        // brush: version 2, size 4, alpha 200, band 1
        "02" "00008040" "00004843" "0000803f"
        // path: version 0, three keys (byte 0, time, x, y)
        "00" "03000000"
        "00" "00000000" "0000803f" "00000040"
        "00" "0000003f" "00004040" "00008040"
        "00" "0000403f" "0000a040" "0000a040"
        // two empty tracks
        "00000000" "00000000";
    EXPECT_EQ(hex(read_file(path)), expected);
}

TEST_F(BrushEffectTest, AStrokeReadsBackAsWritten)
{
    gui::BrushEffect effect;
    record_three_keys(effect);
    const std::string path = work_path("stroke.dat");
    ASSERT_TRUE(effect.save(path));
    gui::BrushEffect again;
    again.set_image(picture(8, 6));
    ASSERT_TRUE(again.load(path));
    EXPECT_EQ(again.path(), effect.path());
    EXPECT_EQ(again.params().size, 4.0f);
    EXPECT_EQ(again.params().alpha_max, 200.0f);
    EXPECT_EQ(again.params().smooth_len, 1.0f);
    EXPECT_FLOAT_EQ(again.path_duration(), 0.75f);
}

TEST_F(BrushEffectTest, AStrokeIsAdaptedToThePictureItIsLoadedFor)
{
    // Recorded on 800 x 600 with the brush (40, 255, 10), through (100, 60) and (700, 500).
    gui::BrushEffect recorded;
    recorded.set_image(picture(800, 600));
    recorded.start_record({100, 60}, brush(40, 255, 10));
    recorded.add_record_point(1.0f, {700, 500});
    const std::string path = work_path("stroke.dat");
    ASSERT_TRUE(recorded.save(path));

    const struct {
        const char* name;
        int width, height;
        Vector2 first, last;
        float size, band;
    } cases[] = {
        {"half the size", 400, 300, {50, 30}, {350, 250}, 20.0f, 5.0f},
        {"half as wide: x halved, the brush as it was", 400, 600, {50, 60}, {350, 500}, 40.0f, 10.0f},
        {"the same size", 800, 600, {100, 60}, {700, 500}, 40.0f, 10.0f},
        {"twice the size", 1600, 1200, {200, 120}, {1400, 1000}, 80.0f, 20.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gui::BrushEffect effect;
        effect.set_image(picture(c.width, c.height));
        ASSERT_TRUE(effect.load(path));
        ASSERT_EQ(effect.path().positions.size(), 2u);
        EXPECT_EQ(effect.path().positions.front().value, c.first);
        EXPECT_EQ(effect.path().positions.back().value, c.last);
        EXPECT_EQ(effect.params().size, c.size);
        EXPECT_EQ(effect.params().smooth_len, c.band);
        EXPECT_EQ(effect.params().alpha_max, 255.0f);
    }
}

// Without the mend a missing or damaged file raised out of the drawing that loaded it.
TEST_F(BrushEffectTest, AMissingCutShortOrDamagedFileAnswersFalseAndChangesNothing)
{
    gui::BrushEffect source;
    record_three_keys(source);
    const std::string good_path = work_path("good.dat");
    ASSERT_TRUE(source.save(good_path));
    const std::string good = read_file(good_path);

    // The byte offsets of fields: width at 22, size at 31, band at 39, the first key's x at 53.
    const auto with_float = [](std::string bytes, std::size_t at, float value) {
        std::memcpy(bytes.data() + at, &value, sizeof value);
        return bytes;
    };
    // Recorded on a picture one pixel wide: loaded on 8 x 6, x and the brush grow eightfold.
    std::string narrow = good;
    narrow.replace(22, 4, std::string("\x01\0\0\0", 4));
    {
        const std::string path = work_path("narrow.dat");
        write_file(path, narrow);
        gui::BrushEffect effect;
        effect.set_image(picture(8, 6));
        ASSERT_TRUE(effect.load(path));
        ASSERT_EQ(effect.params().size, 32.0f);
    }
    std::vector<std::pair<std::string, std::string>> files;
    for (std::size_t length = 0; length < good.size(); ++length)
        files.emplace_back("cut to " + std::to_string(length) + " bytes", good.substr(0, length));
    std::string zero_width = good;
    zero_width.replace(22, 4, std::string(4, '\0'));
    files.emplace_back("width 0", zero_width);
    files.emplace_back("size not a number", with_float(good, 31, std::numeric_limits<float>::quiet_NaN()));
    files.emplace_back("negative size", with_float(good, 31, -4.0f));
    files.emplace_back("size infinite", with_float(good, 31, std::numeric_limits<float>::infinity()));
    files.emplace_back("key not a number", with_float(good, 53, std::numeric_limits<float>::quiet_NaN()));
    // Without the mend these loaded with infinite values, saved as files that no longer read.
    const float near_max = std::numeric_limits<float>::max() / 2;
    files.emplace_back("size infinite once fitted", with_float(narrow, 31, near_max));
    files.emplace_back("band infinite once fitted", with_float(narrow, 39, near_max));
    files.emplace_back("key infinite once fitted", with_float(narrow, 53, near_max));

    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const std::string path = work_path("damaged.dat");
        write_file(path, bytes);
        gui::BrushEffect effect;
        effect.set_image(picture(8, 6));
        effect.start_record({2, 2}, brush(3, 100, 1));
        effect.add_record_point(0.1f, {4, 2});
        const logic::Movement kept = effect.path();
        const std::size_t mark = errors().size();
        EXPECT_FALSE(effect.load(path));
        EXPECT_EQ(effect.path(), kept);
        EXPECT_EQ(effect.params().size, 3.0f);
        EXPECT_NE(errors().find(path, mark), std::string::npos);
    }

    gui::BrushEffect effect;
    effect.set_image(picture(8, 6));
    const std::string missing = work_path("missing.dat");
    EXPECT_FALSE(effect.load(missing));
    EXPECT_NE(errors().find(missing), std::string::npos);
    // A failed load leaves an empty path, which plays as finished at once.
    effect.start_play(gui::BrushEffect::erase, 1.0f);
    EXPECT_TRUE(effect.is_finished());
}

TEST_F(BrushEffectTest, SavingWithoutAPictureWritesNothing)
{
    gui::BrushEffect effect;
    const std::string path = work_path("none.dat");
    EXPECT_FALSE(effect.save(path));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_NE(errors().find("EXPECT: m->image_orig"), std::string::npos);
}

}} // namespace
