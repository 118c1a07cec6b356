// The video-card tester: its verdict from the scenes, the cached record under "Test3D", the card
// lists, the colour tolerance and read-back, and playback taking the recorded verdict. The scenes run
// on a small device of the test's own that draws the tester's axis-aligned quads in software.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DemoFixtures.h"
#include "ProcessRandomGuard.h"
#include "framework/app/SettingsStore.h"
#include "framework/display/D3DTester.h"
#include "platform/RenderDevice.h"
#include "support/TempFolders.h"

namespace Zest::test {
namespace { namespace SEEKSCAPE_UNITY_ID {

using platform::BlendMode;
using platform::RenderTexture;
using platform::RenderVertex;
using platform::TextureFormat;

// Settings key handed to TesterApp and used by the helpers below; the tester's values sit under it
// with names prefixed "Test3D\".
constexpr const char* kKey = "Tests\\Tester";

// Draws textured quads whose texels land 1:1 on pixels (all the tester draws), point sampled, with
// the vertex colour modulating and the device's blend modes; a blend mode can be made to draw as
// another, and a call can be made to fail.
class QuadDevice : public platform::RenderDevice {
public:
    // Pixels are row-major ARGB words, width times height of them; the handle given out is this
    // object's own address cast to RenderTexture*.
    struct Texture {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::vector<std::uint32_t> pixels;
    };

    // The name is what caps() reports as the card. A record made under one name is stale under
    // another (the OtherCard case), and a software renderer's name draws a warning.
    explicit QuadDevice(std::string name = "NVIDIA quad device") : m_name(std::move(name)) {}
    // Frees whatever the tester left behind, so a test can check live_textures() for leaks before
    // this runs.
    ~QuadDevice() override
    {
        for (auto& [handle, texture] : m_textures)
            delete texture;
    }

    // Only the name varies between devices; acceleration, render targets and the 4096 limit are
    // fixed.
    platform::RenderCaps caps() const override
    {
        platform::RenderCaps caps;
        caps.name = m_name;
        caps.accelerated = true;
        caps.target_textures = true;
        caps.max_texture_width = caps.max_texture_height = 4096;
        return caps;
    }
    const std::string& error() const override { return m_error; }

    // Format and the last flag are ignored. The buffer starts zeroed, and the handle is registered
    // so later calls can find it with at().
    RenderTexture* create_texture(std::int32_t width, std::int32_t height, TextureFormat, bool) override
    {
        if (failing("create_texture"))
            return nullptr;
        auto* texture = new Texture{width, height, std::vector<std::uint32_t>(std::size_t(width) * height)};
        auto* handle = reinterpret_cast<RenderTexture*>(texture);
        m_textures[handle] = texture;
        ++created;
        return handle;
    }
    // The count goes up before the lookup, so it counts calls rather than successful frees.
    void destroy_texture(RenderTexture* handle) override
    {
        ++destroyed;
        delete m_textures.at(handle);
        m_textures.erase(handle);
    }
    // Pitch is in bytes, so source rows may be wider than the texture. Each row copies exactly
    // width*4 bytes, and the whole texture is always replaced.
    bool update_texture(RenderTexture* handle, const void* pixels, std::int32_t pitch) override
    {
        if (failing("update_texture"))
            return false;
        Texture& t = *m_textures.at(handle);
        for (std::int32_t y = 0; y < t.height; ++y)
            std::memcpy(&t.pixels[std::size_t(y) * t.width], static_cast<const char*>(pixels) + y * pitch,
                        std::size_t(t.width) * 4);
        return true;
    }
    // Nothing is switched; sampling stays point sampling. Only an injected failure changes the
    // result.
    bool set_texture_linear(RenderTexture*, bool) override { return !failing("set_texture_linear"); }
    // A null target means the window, which is what the tests expect to see after the tester
    // cleans up.
    bool set_target(RenderTexture* target) override
    {
        if (failing("set_target"))
            return false;
        m_target = target;
        return true;
    }
    RenderTexture* target() const override { return m_target; }
    // Fills whatever target_texture() currently resolves to, including the shared 1x1 window when
    // no texture is set.
    bool clear(std::uint32_t argb) override
    {
        if (failing("clear"))
            return false;
        std::fill(target_texture().pixels.begin(), target_texture().pixels.end(), argb);
        return true;
    }
    // Indices and index count are ignored. The quad is the vertices' bounding box, and only vertex
    // 0's colour modulates it. For example, x 10..42 and y 5..37 copies 32x32 texels onto pixels
    // 10..41 by 5..36.
    bool draw_triangles(RenderTexture* handle, BlendMode blend, const RenderVertex* vertices, std::int32_t count,
                        const std::int32_t*, std::int32_t) override
    {
        if (failing("draw_triangles"))
            return false;
        ++draws;
        const auto [left, right] = std::minmax_element(vertices, vertices + count,
                                                       [](auto& a, auto& b) { return a.x < b.x; });
        const auto [top, bottom] = std::minmax_element(vertices, vertices + count,
                                                       [](auto& a, auto& b) { return a.y < b.y; });
        const Texture& source = *m_textures.at(handle);
        Texture& target = target_texture();
        // Truncated corners. A box starting at negative x begins the loop at 0 and reads texel
        // column -x0, keeping texels 1:1 with pixels.
        const int x0 = int(left->x), y0 = int(top->y);
        // Substitution happens after the draw is counted, so a miswired blend still counts as a
        // draw.
        const auto substitute = m_substitutes.find(blend);
        if (substitute != m_substitutes.end())
            blend = substitute->second;
        // Clipped to the target on all four sides; the right and bottom edges are exclusive.
        for (int y = std::max(0, y0); y < std::min(target.height, int(bottom->y)); ++y) {
            for (int x = std::max(0, x0); x < std::min(target.width, int(right->x)); ++x) {
                const std::uint32_t texel = source.pixels[std::size_t(y - y0) * source.width + (x - x0)];
                std::uint32_t& pixel = target.pixels[std::size_t(y) * target.width + x];
                // The texel is first scaled by the vertex colour, then combined with what the
                // target already holds.
                pixel = Blend(Modulate(texel, vertices[0].argb), pixel, blend);
            }
        }
        return true;
    }
    // Always reports failure without drawing anything.
    bool draw_lines(BlendMode, std::uint32_t, const float*, std::int32_t) override { return false; }
    bool flush() override { return true; }
    // The output pitch is in bytes and is divided by 4 to step rows. The source is the current
    // target, offset by x and y. Each successful call is counted, and a good card makes five, one
    // per scene.
    bool read_pixels(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::uint32_t* argb,
                     std::int32_t pitch) override
    {
        if (failing("read_pixels"))
            return false;
        ++reads;
        const Texture& target = target_texture();
        for (std::int32_t row = 0; row < height; ++row)
            for (std::int32_t col = 0; col < width; ++col)
                argb[std::size_t(row) * (pitch / 4) + col] =
                    target.pixels[std::size_t(y + row) * target.width + x + col] ^ (noise && row == 9 ? 1 : 0);
        return true;
    }

    // Draws in the first mode as in the second.
    void substitute(BlendMode asked, BlendMode drawn) { m_substitutes[asked] = drawn; }
    // Only one call name can fail at a time, and a later call replaces it. m_failing starts empty,
    // which matches none of the call names used.
    void fail(const std::string& call) { m_failing = call; }
    // Textures created and not yet destroyed.
    std::size_t live_textures() const { return m_textures.size(); }

    // These counters let tests tell a run that reused the record (no creates, no draws) from one
    // that ran every scene (five reads).
    int created = 0;
    int destroyed = 0;
    int draws = 0;
    int reads = 0;
    // Row 9 reads back off by one in blue: within the tolerance, but not uniform.
    bool noise = false;

private:
    // On a match it leaves "<call> refused" in m_error. The tester folds that text into its
    // failure reason.
    bool failing(const std::string& call)
    {
        if (call != m_failing)
            return false;
        m_error = call + " refused";
        return true;
    }
    Texture& target_texture()
    {
        // Static, so every QuadDevice shares the same 1x1 window, and draws aimed at it clip to
        // one pixel.
        static Texture window{1, 1, std::vector<std::uint32_t>(1)};
        return m_target != nullptr ? *m_textures.at(m_target) : window;
    }
    static std::uint32_t Channel(std::uint32_t c, int shift) { return (c >> shift) & 0xFF; }
    // Multiplies each of the four channels and divides by 255. For example, texel 0xFF808080 under
    // vertex colour 0x80FFFFFF gives 0x80808080.
    static std::uint32_t Modulate(std::uint32_t a, std::uint32_t b)
    {
        std::uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8)
            out |= (Channel(a, shift) * Channel(b, shift) / 255) << shift;
        return out;
    }
    // Output alpha is always 0xFF and the destination's alpha is ignored. Blend mixes by source
    // alpha: s=0xFF, a=0x80, d=0 gives 128. Add adds the alpha-scaled source and caps at 255.
    // Modulate multiplies. Any other mode copies the source colour.
    static std::uint32_t Blend(std::uint32_t src, std::uint32_t dst, BlendMode mode)
    {
        const std::uint32_t alpha = src >> 24;
        std::uint32_t out = 0xFF000000;
        for (int shift = 0; shift < 24; shift += 8) {
            const std::uint32_t s = Channel(src, shift), d = Channel(dst, shift);
            std::uint32_t c = s;
            if (mode == BlendMode::Blend)
                c = (s * alpha + d * (255 - alpha)) / 255;
            else if (mode == BlendMode::Add)
                c = std::min<std::uint32_t>(255, d + s * alpha / 255);
            else if (mode == BlendMode::Modulate)
                c = s * d / 255;
            out |= c << shift;
        }
        return out;
    }

    std::string m_name;
    // Keeps the last refusal text; a later successful call does not clear it.
    std::string m_error;
    std::string m_failing;
    std::map<RenderTexture*, Texture*> m_textures;
    // Consulted on every draw; see substitute().
    std::map<BlendMode, BlendMode> m_substitutes;
    RenderTexture* m_target = nullptr;
};

// Only the settings key differs from DemoApp. An empty key sends the record to the tester's own
// "Test3D" store.
class TesterApp : public DemoApp {
public:
    explicit TesterApp(const std::string& key = kKey) { mRegistryKey = key; }
};

// A fresh settings folder, the working folder (where the card lists are read) one of its own.
class Tester : public test_support::TempFolderTest {
protected:
    // Each test starts with empty folders, so no record carries over from another test.
    Tester() : TempFolderTest("", UserFolders::made) {}
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // The card list cases write vhw.dat and vhwb.dat to work_path, so it must be the working
        // directory before any tester reads them. The demo file is written there too.
        std::filesystem::current_path(work_path(""));
    }

    // One whole test on the device, with the application's default thresholds.
    std::unique_ptr<D3DTester> run(QuadDevice* device, ZestAppBase& app)
    {
        auto tester = std::make_unique<D3DTester>(&app);
        tester->mMinVidMemory = app.mMinVidMemory;
        tester->mRecVidMemory = app.mRecVidMemory;
        tester->RunTest(device);
        return tester;
    }

    // The result of Read is ignored. A missing value comes back default-constructed, with empty
    // data.
    static SettingsValue stored(const std::string& name, const std::string& key = kKey)
    {
        SettingsValue value;
        SettingsStore(key).Read(name, value);
        return value;
    }
    // Returns the raw bytes including any terminating zero, hence the WithZero comparisons.
    static std::string stored_text(const std::string& name, const std::string& key = kKey)
    {
        const SettingsValue value = stored(name, key);
        return std::string(value.mData.begin(), value.mData.end());
    }
    // With withZero false it writes a record without a terminator. The tester still reads such a
    // record and writes it back with the zero.
    static void store_text(const std::string& name, const std::string& text, bool withZero = true)
    {
        SettingsValue value;
        value.mType = kSettingsString;
        value.mData.assign(text.begin(), text.end());
        if (withZero)
            value.mData.push_back(0);
        ASSERT_TRUE(SettingsStore(kKey).Write(name, value));
    }
    // Little-endian in four bytes: 2 becomes {2,0,0,0}, the form the Version checks compare
    // against.
    static void store_number(const std::string& name, std::uint32_t number)
    {
        SettingsValue value;
        value.mType = kSettingsDword;
        for (int i = 0; i < 4; ++i)
            value.mData.push_back(std::uint8_t(number >> (8 * i)));
        ASSERT_TRUE(SettingsStore(kKey).Write(name, value));
    }

    TesterApp app;
};

// Text plus one zero byte, the form the tester writes its strings in.
std::string WithZero(const std::string& text) { return text + std::string(1, '\0'); }

// ---- Verdicts of the scenes -------------------------------------------------------------------

TEST_F(Tester, AGoodCardPassesFreshAndTheRecordHoldsItsVerdict)
{
    QuadDevice device;
    auto tester = run(&device, app);

    EXPECT_EQ(tester->mFailureReason, "");
    EXPECT_EQ(tester->mWarning, "");
    EXPECT_TRUE(tester->mNewResult);
    // One read per scene, so five reads means every scene ran.
    EXPECT_EQ(device.reads, 5);
    // The window is the target again and nothing of the test is left on the card.
    EXPECT_EQ(device.target(), nullptr);
    EXPECT_EQ(device.live_textures(), 0u);

    // Version 2, followed by the application's default thresholds of 6 and 14.
    EXPECT_EQ(stored("Test3D\\Version").mData, (std::vector<std::uint8_t>{2, 0, 0, 0}));
    EXPECT_EQ(stored("Test3D\\MinVidMemory").mData, (std::vector<std::uint8_t>{6, 0, 0, 0}));
    EXPECT_EQ(stored("Test3D\\RecVidMemory").mData, (std::vector<std::uint8_t>{14, 0, 0, 0}));
    const SettingsValue guid = stored("Test3D\\DisplayGUID");
    EXPECT_EQ(guid.mType, kSettingsBinary);
    // The display GUID is stored as 16 binary bytes equal to the tester's own copy.
    EXPECT_TRUE(std::equal(guid.mData.begin(), guid.mData.end(), tester->mDisplayGuid, tester->mDisplayGuid + 16));
    EXPECT_EQ(stored_text("Test3D\\FailureReason"), WithZero(""));
    EXPECT_EQ(stored_text("Test3D\\Warning"), WithZero(""));
}

// One miswiring of the quad device's blend and the verdict it must cause.
struct BrokenCard {
    const char* label;
    BlendMode asked;
    BlendMode drawn;
    const char* failure;
    int reads;  // scenes run up to the failing one
};

void PrintTo(const BrokenCard& card, std::ostream* out) { *out << card.label; }

class TesterBrokenBlend : public Tester, public ::testing::WithParamInterface<BrokenCard> {};

TEST_P(TesterBrokenBlend, TheFirstWrongSceneFailsTheCardAndEndsTheTest)
{
    QuadDevice device;
    // Every draw asked in `asked` is drawn as `drawn`.
    device.substitute(GetParam().asked, GetParam().drawn);
    auto tester = run(&device, app);
    EXPECT_EQ(tester->mFailureReason, GetParam().failure);
    EXPECT_EQ(device.reads, GetParam().reads);
    EXPECT_EQ(stored_text("Test3D\\FailureReason"), WithZero(GetParam().failure));
    EXPECT_EQ(device.live_textures(), 0u);
}

// Drawing Blend as None fails the first scene after one read, and Add as None fails the second
// after two. The scenes run in that order and stop at the first failure.
INSTANTIATE_TEST_SUITE_P(, TesterBrokenBlend, ::testing::Values(
    BrokenCard{"BlendIgnoresAlpha", BlendMode::Blend, BlendMode::None, "Alpha blend Not Supported", 1},
    BrokenCard{"AddReplaces", BlendMode::Add, BlendMode::None, "Additive blend not supported.", 2}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Tester, AReadBackWithinTheToleranceButNotUniformWarns)
{
    QuadDevice device;
    // Row 9's blue is off by one in every read, so no scene's picture is uniform.
    device.noise = true;
    auto tester = run(&device, app);
    EXPECT_EQ(tester->mFailureReason, "");
    // Each scene replaces the warning; the clipping scene's stripes are still within the tolerance.
    EXPECT_EQ(tester->mWarning, "AlphaModulated blend test not uniform.");
}

// The reason takes the form "DXError - <operation>: <device error>". Failing at texture creation
// stops before any read.
TEST_F(Tester, AFailedDeviceCallFailsWithItsOperationAndTheDevicesText)
{
    QuadDevice device;
    device.fail("create_texture");
    auto tester = run(&device, app);
    EXPECT_EQ(tester->mFailureReason, "DXError - CreateSurface (Primary): create_texture refused");
    EXPECT_EQ(device.reads, 0);

    // A fresh device, since fail() holds one call name at a time. Even when reading fails, cleanup
    // restores the window target and frees every texture.
    QuadDevice reading;
    reading.fail("read_pixels");
    tester = run(&reading, app);
    EXPECT_EQ(tester->mFailureReason, "DXError - CopyPrimary Lock: read_pixels refused");
    EXPECT_EQ(reading.target(), nullptr);
    EXPECT_EQ(reading.live_textures(), 0u);
}

TEST_F(Tester, WithoutADeviceTheCardFailsAndOnlyTheFirstSuchVerdictIsFresh)
{
    // A null device fails at once. The first such verdict is new because no record exists yet.
    auto tester = run(nullptr, app);
    EXPECT_EQ(tester->mFailureReason, "No DirectDrawCreateEx");
    EXPECT_TRUE(tester->mNewResult);
    EXPECT_EQ(stored_text("Test3D\\FailureReason"), WithZero("No DirectDrawCreateEx"));

    // The record now holds this same failure, so the repeat is not new.
    tester = run(nullptr, app);
    EXPECT_EQ(tester->mFailureReason, "No DirectDrawCreateEx");
    EXPECT_FALSE(tester->mNewResult);
}

// ---- The cached record ------------------------------------------------------------------------

TEST_F(Tester, ACachedPassSkipsTheScenesAndRewritesTheRecord)
{
    QuadDevice first;
    // Leaves a passing record for the current card and thresholds.
    run(&first, app);
    // A record as another writer left it: the texts without their zero.
    store_text("Test3D\\Warning", "kept", false);
    store_text("Test3D\\FailureReason", "", false);

    QuadDevice device;
    auto tester = run(&device, app);
    // No draws and no textures: a stored pass is trusted without running any scene.
    EXPECT_EQ(device.draws, 0);
    EXPECT_EQ(device.created, 0);
    EXPECT_EQ(tester->mFailureReason, "");
    // The warning is taken from the record, then written back with its terminator.
    EXPECT_EQ(tester->mWarning, "kept");
    EXPECT_FALSE(tester->mNewResult);
    EXPECT_EQ(stored_text("Test3D\\Warning"), WithZero("kept"));
    EXPECT_EQ(stored_text("Test3D\\FailureReason"), WithZero(""));
}

TEST_F(Tester, AStoredFailureIsTestedAgainAndIsNotFresh)
{
    QuadDevice first;
    // A stored failure is not trusted. The scenes run again (five reads), yet mNewResult stays
    // false even though the verdict changed to a pass.
    run(&first, app);
    store_text("Test3D\\FailureReason", "Alpha blend Not Supported");

    QuadDevice device;
    auto tester = run(&device, app);
    EXPECT_EQ(device.reads, 5);
    EXPECT_EQ(tester->mFailureReason, "");
    EXPECT_FALSE(tester->mNewResult);
    EXPECT_EQ(stored_text("Test3D\\FailureReason"), WithZero(""));
}

// One changed input against a record left by a run with the defaults.
struct ChangedRecord {
    const char* label;
    std::uint32_t minVidMemory;
    std::uint32_t recVidMemory;
    const char* cardName;
    std::uint32_t version;
};

void PrintTo(const ChangedRecord& change, std::ostream* out) { *out << change.label; }

class TesterChangedRecord : public Tester, public ::testing::WithParamInterface<ChangedRecord> {};

TEST_P(TesterChangedRecord, TestsAgainWithAFreshVerdict)
{
    QuadDevice first;
    run(&first, app);
    // Stored before the second run, so the OldVersion case finds version 1 while the others find
    // 2.
    store_number("Test3D\\Version", GetParam().version);

    const ChangedRecord& change = GetParam();
    app.mMinVidMemory = change.minVidMemory;
    app.mRecVidMemory = change.recVidMemory;
    QuadDevice device(change.cardName);
    auto tester = run(&device, app);
    EXPECT_EQ(device.reads, 5);
    EXPECT_TRUE(tester->mNewResult);
    // Only the first byte is checked, enough for these small little-endian values.
    EXPECT_EQ(stored("Test3D\\MinVidMemory").mData[0], change.minVidMemory);
    EXPECT_EQ(stored("Test3D\\Version").mData[0], 2);
}

// Each case changes exactly one thing from the first run: a threshold, the card name, or the
// stored version.
INSTANTIATE_TEST_SUITE_P(, TesterChangedRecord, ::testing::Values(
    ChangedRecord{"MinVidMemory", 7, 14, "NVIDIA quad device", 2},
    ChangedRecord{"RecVidMemory", 6, 32, "NVIDIA quad device", 2},
    ChangedRecord{"OtherCard", 6, 14, "NVIDIA other device", 2},
    ChangedRecord{"OldVersion", 6, 14, "NVIDIA quad device", 1}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Tester, TheRecordLivesUnderTheApplicationsKeyOrItsOwnStoreWithoutOne)
{
    // A trailing slash is dropped, so the key opens the same store as "Maker\Game". Names inside
    // it are prefixed "Test3D\".
    const auto keyed = D3DTester::OpenResultsKey("Maker\\Game/");
    ASSERT_TRUE(keyed.has_value());
    EXPECT_EQ(keyed->mStore.GetPath(), SettingsStore("Maker\\Game").GetPath());
    EXPECT_EQ(keyed->mPrefix, "Test3D\\");

    // Without an application key the record goes to a store named "Test3D" itself, with unprefixed
    // names such as "Version".
    TesterApp keyless("");
    QuadDevice device;
    run(&device, keyless);
    SettingsValue version;
    ASSERT_TRUE(SettingsStore("Test3D").Read("Version", version));
    EXPECT_EQ(version.mData, (std::vector<std::uint8_t>{2, 0, 0, 0}));

    // A key no store can stand for keeps no record: every run is fresh.
    EXPECT_FALSE(D3DTester::OpenResultsKey("Maker\\..\\Game").has_value());
}

// ---- Card lists -------------------------------------------------------------------------------

struct CardCase {
    // What the working folder holds, the driver year, the card name and the expected verdict.
    const char* label;
    const char* blocked;    // "vhwb.dat", null: none
    const char* supported;  // "vhw.dat", null: none
    // The driver file's year; 0 stands for no known year in the no-list cases.
    std::int32_t driverYear;
    const char* card;
    bool expected;
};

void PrintTo(const CardCase& c, std::ostream* out) { *out << c.label; }

class TesterCardLists : public Tester, public ::testing::WithParamInterface<CardCase> {};

// IsSupportedCard is called directly, without a device or the record, after setting the driver
// year by hand.
TEST_P(TesterCardLists, DecideWhetherTheCardIsSupported)
{
    const CardCase& c = GetParam();
    if (c.blocked != nullptr)
        write_file(work_path("vhwb.dat"), c.blocked);
    if (c.supported != nullptr)
        write_file(work_path("vhw.dat"), c.supported);
    D3DTester tester(&app);
    tester.mDriverFileYear = c.driverYear;
    EXPECT_EQ(tester.IsSupportedCard(c.card), c.expected);
}

// Matching ignores case and surrounding spaces, tabs and CRs. The blocked list wins over the
// supported one. A supported list, even an empty one, rejects every card it does not name. With no
// list naming the card, a driver year of 2002 or later passes and 2001 fails. With year 0, names
// containing nvidia, radeon or "ati " pass, so "Compatible" alone does not.
INSTANTIATE_TEST_SUITE_P(, TesterCardLists, ::testing::Values(
    CardCase{"BlockedEvenWhenListed", "llvmpipe\n", "LLVMpipe\n", 2020, "Mesa llvmpipe (LLVM 15)", false},
    CardCase{"ListedSupported", "swrast\n", "  geforce \r\n\n", 0, "NVIDIA GeForce GTX", true},
    CardCase{"SupportedListRejectsOthers", nullptr, "GeForce\n", 2020, "AMD Radeon RX", false},
    CardCase{"EmptyListRejectsAll", nullptr, "", 2020, "AMD Radeon RX", false},
    CardCase{"NoListsRecentDriver", nullptr, nullptr, 2002, "Unknown Card", true},
    CardCase{"NoListsOldDriver", nullptr, nullptr, 2001, "Unknown Card", false},
    CardCase{"NoListsNoDriverNvidia", nullptr, nullptr, 0, "nVidia Riva", true},
    CardCase{"NoListsNoDriverRadeon", nullptr, nullptr, 0, "RADEON 7000", true},
    CardCase{"NoListsNoDriverAtiWithSpace", nullptr, nullptr, 0, "ATI Rage", true},
    CardCase{"NoListsNoDriverAtiWithoutSpace", nullptr, nullptr, 0, "Compatible Display", false},
    CardCase{"BlockListWithoutTheCard", "swrast\n", nullptr, 0, "ATI Rage", true}),
    [](const auto& info) { return std::string(info.param.label); });

// A list entry matches when it appears inside the card name. Lines longer than 3999 characters are
// cut into pieces of 3999, each matched on its own. Here the second piece is exactly "GeForce".
TEST(TesterCardList, LongLinesAreMatchedInPiecesOf3999)
{
    const std::string padding(3999, 'x');
    EXPECT_TRUE(D3DTester::MatchCardList(padding + "GeForce\n", "NVIDIA GeForce"));
    // The first piece of a long line is matched as it stands, padding and all.
    EXPECT_FALSE(D3DTester::MatchCardList("GeForce" + std::string(3992 + 10, 'x') + "\n", "NVIDIA GeForce"));
    // Lines of only whitespace match nothing.
    EXPECT_FALSE(D3DTester::MatchCardList("\n \t\n", "NVIDIA GeForce"));
    // A last line without a newline still counts, and "force" is found inside "GeForce".
    EXPECT_TRUE(D3DTester::MatchCardList("Radeon\nforce", "NVIDIA GeForce"));
}

TEST_F(Tester, ABlockedCardWarnsWithItsNameAndStillPasses)
{
    // The card is on both lists, so the blocked list decides.
    write_file(work_path("vhwb.dat"), "quad\n");
    write_file(work_path("vhw.dat"), "quad\n");
    QuadDevice device;
    auto tester = run(&device, app);
    EXPECT_EQ(tester->mFailureReason, "");
    // In a full run an unsupported card only warns, naming the card, and the verdict stays a pass.
    EXPECT_EQ(tester->mWarning, "Unsupported video card: NVIDIA quad device");
}

// ---- Software renderers -----------------------------------------------------------------------

TEST(TesterSoftwareRendererNames, TellTheRenderersThatDrawOnTheProcessor)
{
    // Names count as software by the known processor renderers they contain. "software" matches
    // only as the whole trimmed name, and Mesa alone (the Intel cases) is not enough.
    const struct {
        const char* name;
        bool software;
    } cases[] = {
        {"Mesa llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"Mesa/X.org llvmpipe (LLVM 17.0.6, 256 bits)", true},
        {"Mesa softpipe", true},
        {"Mesa DRI swrast", true},
        {"Mesa Project Software Rasterizer", true},
        {"Microsoft Corporation GDI Generic", true},
        {"Google Inc. Google SwiftShader", true},
        {"software", true},   // SDL's own renderer
        {" Software ", true},
        {"NVIDIA Corporation NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"AMD AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},
        {"Intel Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"Mesa Mesa Intel(R) Xe Graphics (TGL GT2)", false},
        {"opengl", false},
        {"software-ish accelerator", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(D3DTester::IsSoftwareRenderer(c.name), c.software) << c.name;
}

TEST_F(Tester, ASoftwareRendererPassesWithAWarningSoThreeDIsNotRecommended)
{
    QuadDevice device("Mesa llvmpipe (LLVM 15.0.6, 256 bits)");
    auto tester = run(&device, app);
    // The scenes still run in full, and the pass is recorded together with the warning.
    EXPECT_EQ(device.reads, 5);
    EXPECT_EQ(tester->mFailureReason, "");
    EXPECT_EQ(tester->mWarning, "Software renderer: Mesa llvmpipe (LLVM 15.0.6, 256 bits)");
    EXPECT_TRUE(tester->mNewResult);
    EXPECT_EQ(stored_text("Test3D\\Warning"), WithZero(tester->mWarning));

    // The next start takes the record as it stands.
    QuadDevice again("Mesa llvmpipe (LLVM 15.0.6, 256 bits)");
    auto next = run(&again, app);
    // The recorded warning is enough for the cached pass to be reused.
    EXPECT_EQ(again.draws, 0);
    EXPECT_EQ(next->mWarning, tester->mWarning);
    EXPECT_FALSE(next->mNewResult);
}

TEST_F(Tester, ASoftwareRenderersPassRecordedWithoutItsWarningIsTestedAgainFresh)
{
    QuadDevice first("Mesa llvmpipe (LLVM 15.0.6, 256 bits)");
    run(&first, app);
    // As a record from before software renderers were told apart: a plain pass.
    store_text("Test3D\\Warning", "");

    QuadDevice device("Mesa llvmpipe (LLVM 15.0.6, 256 bits)");
    auto tester = run(&device, app);
    // Run again in full and counted as a new result, with the warning restored.
    EXPECT_EQ(device.reads, 5);
    EXPECT_TRUE(tester->mNewResult);
    EXPECT_EQ(tester->mFailureReason, "");
    EXPECT_EQ(tester->mWarning, "Software renderer: Mesa llvmpipe (LLVM 15.0.6, 256 bits)");
}

TEST(TesterDemoFolder, ListsTheSoftwareRasterisersAsUnsupported)
{
    // The shipped block list must name the software rasterisers and not a hardware card.
    std::ifstream in(std::string(SEEKSCAPE_DEMO_DIR) + "/vhwb.dat");
    ASSERT_TRUE(in) << "vhwb.dat missing from the demo folder";
    const std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* card : {"Mesa llvmpipe (LLVM 15.0.6, 256 bits)", "Mesa softpipe", "Mesa DRI swrast"})
        EXPECT_TRUE(D3DTester::MatchCardList(list, card)) << card;
    EXPECT_FALSE(D3DTester::MatchCardList(list, "NVIDIA GeForce RTX 3060"));
    // There is no supported list, so every other card falls to the no-list rules.
    EXPECT_FALSE(std::ifstream(std::string(SEEKSCAPE_DEMO_DIR) + "/vhw.dat").good());
}

// ---- Colours ----------------------------------------------------------------------------------

TEST(TesterColors, SixteenOffInEachChannelMatchesSeventeenDoesNot)
{
    struct Case {
        std::uint32_t pixel;
        bool matches;
    };
    // Each case changes one pixel of a uniform 0x808080 picture. Blue alone may be off by 27 and
    // still match, but 28 fails.
    const Case cases[] = {
        {0xFF909090, true}, {0xFF707070, true}, {0xFF919191, false}, {0xFF6F6F6F, false},
        // alpha is not compared
        {0x00808080, true},
        {0xFF808080 + 27, true}, {0xFF808080 + 28, false},
    };
    // Every case clears uniform, even those that match and the one differing only in alpha.
    for (const Case& c : cases) {
        D3DTestImage picture;
        picture.Create(10, 10);
        picture.Fill(0xFF808080);
        // Index 55 is row 5, column 5 of the 10x10 picture.
        picture.mBits[55] = c.pixel;
        bool uniform = true;
        EXPECT_EQ(picture.CheckColor(0x808080, 10, 10, uniform), c.matches) << std::hex << c.pixel;
        EXPECT_FALSE(uniform);
    }
}

TEST(TesterColors, ReadBackPutsEachChannelAtTheTopOfItsByte)
{
    D3DTestImage picture;
    picture.Create(2, 2);
    // RGB565 with a pitch wider than the row.
    const std::uint16_t pixels16[6] = {0xFFFF, 0xF800, 0xBEEF, 0x07E0, 0x001F, 0xBEEF};
    // The pitch is 6 bytes, three 16-bit words, so each 0xBEEF is padding and is never read.
    // 0xF800 gives red 0xF8, and green's six bits give 0xFC. White becomes 0xFFF8FCF8, with alpha
    // set to 0xFF.
    picture.CopyFrom16(pixels16, 6, 0xF800, 0x07E0, 0x001F);
    EXPECT_EQ(picture.mBits, (std::vector<std::uint32_t>{0xFFF8FCF8, 0xFFF80000, 0xFF00FC00, 0xFF0000F8}));

    // 32-bit blue-green-red with the top byte ignored.
    const std::uint32_t pixels32[4] = {0x00112233, 0x44FF0000, 0x0000FF00, 0x000000FF};
    // The pitch is 8 bytes, two pixels. The masks place red in the low byte, so 0x00112233 becomes
    // 0xFF332211, and the 0x44 in the top byte is dropped.
    picture.CopyFrom32(pixels32, 8, 0x000000FF, 0x0000FF00, 0x00FF0000);
    EXPECT_EQ(picture.mBits, (std::vector<std::uint32_t>{0xFF332211, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000}));
}

TEST(TesterColors, StripesCountThePixelsOffTheirColumnsColour)
{
    D3DTestImage picture;
    // CheckStripes counts, within the given block, the pixels that differ from their column's
    // colour.
    picture.Create(64, 64);
    picture.FillStripes();
    EXPECT_EQ(picture.CheckStripes(62, 62), 0);
    picture.mBits[3 * 64 + 4] = 0xFFFFFFFF;   // an even column turned white
    picture.mBits[63 * 64 + 63] = 0xFF000000;  // outside the block
    EXPECT_EQ(picture.CheckStripes(62, 62), 1);
}

// ---- Demo playback ----------------------------------------------------------------------------

TEST_F(Tester, PlaybackTakesTheRecordedVerdictAndRendersNothing)
{
    // Reading the demo file seeds the process's generator.
    Zest::testing::ProcessRandomGuard random;
    // Recording a failing run stores its verdict for the demo file.
    TesterApp recorder;
    recorder.mRecordingDemo = true;
    QuadDevice failing;
    failing.substitute(BlendMode::Add, BlendMode::None);
    auto recorded = run(&failing, recorder);
    ASSERT_EQ(recorded->mFailureReason, "Additive blend not supported.");
    recorder.mDemoFileName = work_path("tester.dmo");
    ASSERT_TRUE(recorder.WriteDemoFile());
    // Kept to show that playback does not rewrite the record.
    const std::vector<std::uint8_t> record = stored("Test3D\\FailureReason").mData;

    TesterApp player;
    player.mDemoFileName = recorder.mDemoFileName;
    std::string error;
    ASSERT_TRUE(player.ReadDemoFile(error)) << error;
    // Playing back, the tester takes the verdict from the demo. It creates, draws and reads
    // nothing, yet reports the verdict as new.
    player.mPlayingDemo = true;
    QuadDevice device;
    auto played = run(&device, player);
    EXPECT_EQ(played->mFailureReason, "Additive blend not supported.");
    EXPECT_TRUE(played->mNewResult);
    EXPECT_EQ(device.created + device.draws + device.reads, 0);
    // The stored record stays as the recording left it.
    EXPECT_EQ(stored("Test3D\\FailureReason").mData, record);
}

// ---- On SDL's software renderer ---------------------------------------------------------------

TEST(TesterSoftwareRenderer, TheFiveScenesPass)
{
    std::string error;
    // A real 100x100 software renderer. The test is skipped where none can be made.
    auto device = platform::software_render_device(100, 100, error);
    if (device == nullptr)
        GTEST_SKIP() << "no software renderer: " << error;
    // There is no application, and Init and RunBlendTests are called directly, so neither the
    // record nor the card lists are involved.
    D3DTester tester(nullptr);
    ASSERT_TRUE(tester.Init(device.get())) << tester.mFailureReason;
    EXPECT_TRUE(tester.RunBlendTests()) << tester.mFailureReason;
    EXPECT_EQ(tester.mFailureReason, "");
    EXPECT_EQ(tester.mCardName, "software");
    // Cleanup must hand the target back to the window.
    tester.Cleanup();
    EXPECT_EQ(device->target(), nullptr);
}

} } // namespace
} // namespace Zest::test
