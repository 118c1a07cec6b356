// The main menu's painter on a headless game, its pictures and the players' files in the test's own
// folders: what it reads from the skins, a dab held in place, the eraser's one profile a stroke, the
// board mask, the commit of a release anywhere, each player's picture kept through log-ins, log-outs
// and the exit, a file of another size ignored, the players' folders made safe from their names, and
// a failed save keeping the old file; slanted strokes painting their whole line and nothing past the
// brush's rim.
#include "shell/Painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "campaign/Profile.h"
#include "campaign/ProfilesList.h"
#include "campaign/Session.h"
#include "fenwix/PathManager.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Events.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/imagelib/ImageLib.h"
#include "logic/game/GameAction.h"
#include "shell/BasicScreen.h"
#include "shell/CursorManager.h"
#include "shell/GameScreenSystem.h"
#include "shell/SessionController.h"
#include "HeadlessGame.h"
#include "support/ChildProcess.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = velko::game::gui;
namespace core = velko::game::core;
namespace fenwix = velko::fenwix;
namespace logic = velko::game::logic;
namespace fs = std::filesystem;

// This skin key is used both to construct the painter and to set it up on the screen.
const char* const kKey = "menu/main/Painter";

// The board is 60 x 40 at (20, 30): light inside a dark frame of 4 pixels, with a dark bar over the
// columns 28 to 31.
const char* const kSkin = R"(<menu>
  <board position="0;0" dimensions="400;300"/>
  <main><Painter>
    <button_clear position="300;200" dimensions="40;20"/>
    <ColoursTubes>
      <ColourTube_0 position="300;20" dimensions="20;40"/>
      <ColourTube_1 position="330;20" dimensions="20;40"/>
      <ColourTube_2 position="360;20" dimensions="20;40"/>
    </ColoursTubes>
  </Painter></main>
</menu>
)";

// The box at 20;30 sized 60;40 matches the 60 x 40 mask and light pictures written in Start, so
// the mask lines up with the painter's images pixel for pixel.
const char* const kCommonStart = R"(<menu>
<game score_initial="1000"><fouls type="cursor_hide" value="3"/></game>
<main>
  <Painter position="20;30" dimensions="60;40" board_mask_fname="data/painter/mask"
           surface_lighting_fname="data/painter/light">
)";
// The brush has size 10, so radius 5, soft over its outer 3 pixels, with a peak of 200. The eraser
// has size 12, so radius 6, with a peak of 100 and no soft edge: erasing along row 20 reaches rows
// 14 to 26 but not 27.
const char* const kBrushes = R"(
    <Brush_BrushParams size="10" alpha_max="200" smooth_len="3"/>
    <Eraser_BrushParams size="12" alpha_max="100" smooth_len="0"/>
)";
// Tube 1 has a fourth colour component (128) and a shift without ";". Tube 2 is the eraser with
// the sponge cursor. Tube 3 has no position, so reading stops there and tube 4 is never taken.
const char* const kCommonEnd = R"(
    <ColoursTubes>
      <ColourTube_0 color="200;30;40" position="100;30" tube_mask_fname="data/painter/tube"
                    cursor_image_fname="data/painter/brush" cursor_shift="2;14"/>
      <ColourTube_1 color="20;200;40;128" position="100;60" tube_mask_fname="data/painter/tube"
                    cursor_image_fname="data/painter/brush" cursor_shift="7"/>
      <ColourTube_2 color="0;0;0" position="100;90" eraser="true" tube_mask_fname="data/painter/tube"
                    cursor_image_fname="data/painter/sponge" cursor_shift="5;5"/>
      <ColourTube_3 color="1;2;3"/>
      <ColourTube_4 color="1;2;3" position="0;0"/>
    </ColoursTubes>
  </Painter>
</main></menu>
)";

// Reads the top byte of a packed 32-bit pixel, which the tests treat as alpha.
std::uint32_t Alpha(std::uint32_t pixel)
{
    return pixel >> 24;
}

class PainterTest : public test_support::HeadlessGameTest {
protected:
    void SetUp() override
    {
        // The work folder's appdata is removed and the paths are rebuilt with the Makers/Seekscape
        // postfix before each test, so no picture saved by another test is found.
        CampaignTestBase::SetUp();
        fs::remove_all(work_path("appdata"));
        fenwix::detail::reset_paths_for_tests();
        fenwix::set_path_postfix("Makers/Seekscape");
    }

    void TearDown() override
    {
        // The painter is destroyed before the screen whose control it was built on, and both go
        // before the game stops.
        m_painter.reset();
        m_screen.reset();
        if (m_system)
            StopGame();
        fenwix::detail::reset_paths_for_tests();
        CampaignTestBase::TearDown();
    }

    // The game with the painter's skins (the brush nodes replaceable), and the painter set up on a
    // screen on top.
    void Start(const std::string& brushes = kBrushes)
    {
        // Only the brush nodes vary between tests. They sit between the fixed start and end of the
        // painter's skin.
        const std::string common = std::string(kCommonStart) + brushes + kCommonEnd;
        StartGame({kSkin, "<menu/>", "<ResourceManifest><Resources id=\"Init\"/></ResourceManifest>", common.c_str()},
                  [this] {
                      WritePicture("data/painter/mask.png", 60, 40, [](int x, int y) {
                          // Dark pixels form the 4-pixel frame and columns 28 to 31; the light
                          // pixels are where paint may land.
                          const bool dark = x < 4 || y < 4 || x >= 56 || y >= 36 || (x >= 28 && x < 32);
                          return dark ? 0xFF202020u : 0xFFE0E0E0u;
                      });
                      WritePicture("data/painter/light.png", 60, 40, [](int, int) { return 0xFFF0F0F0u; });
                      WritePicture("data/painter/tube.png", 20, 40, [](int, int) { return 0xFFFFFFFFu; });
                      WritePicture("data/painter/brush.png", 16, 16, [](int, int) { return 0xFF804020u; });
                      WritePicture("data/painter/sponge.png", 12, 12, [](int, int) { return 0xFFE0D040u; });
                  });
        Step();
        Step();
        // The painter sits on a BasicScreen built from the menu/board node. It is pushed, stepped
        // and asserted to be on top so that pointer events reach it.
        m_screen = std::make_shared<gui::BasicScreen>(m_system.get(), "menu/board");
        m_painter = std::make_unique<gui::Painter>(m_screen->control(), kKey);
        m_painter->setup(*m_screen, kKey);
        m_system->push_screen(m_screen.get());
        Step();
        ASSERT_EQ(m_system->top(), m_screen.get());
    }

    template <class Pixel>
    void WritePicture(const std::string& relative, int width, int height, Pixel pixel)
    {
        WritePictureAt(work_path(relative), width, height, pixel);
    }

    template <class Pixel>
    void WritePictureAt(const fs::path& path, int width, int height, Pixel pixel)
    {
        fs::create_directories(path.parent_path());
        Zest::ImageLib::Image picture;
        ASSERT_TRUE(picture.Create(width, height));
        // Pixels are filled row by row at y * width + x, the same layout At reads with width 60.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.GetBits()[y * width + x] = pixel(x, y);
        ASSERT_TRUE(Zest::ImageLib::WritePNGImage(path.string(), &picture));
    }

    // The cursor at a point of the board (relative to its top-left corner).
    void MoveTo(int x, int y) { m_system->input().set_position(20 + x, 30 + y); }
    // Press and Release go through the system's event dispatch, so the painter sees them as it
    // would see real button events.
    void Press()
    {
        fenwix::SelectPressEvent press(&m_system->input());
        m_system->dispatch_event(&press);
    }
    void Release()
    {
        fenwix::SelectReleaseEvent release(&m_system->input());
        m_system->dispatch_event(&release);
    }
    void Click(const fenwix::Control& control)
    {
        // The click lands 5 pixels inside the control's top-left corner, inside even the smallest
        // 20 x 20 tube button.
        const auto at = control.absolute_position();
        m_system->input().set_position(at.x + 5, at.y + 5);
        Press();
        Release();
    }

    static std::vector<std::uint32_t> Pixels(const Zest::MemoryImage& image)
    {
        // const_cast is needed because GetBits is called through a const image. The pixels are
        // copied into a vector, so later painting leaves the snapshot unchanged.
        auto& pixels = const_cast<Zest::MemoryImage&>(image);
        return {pixels.GetBits(), pixels.GetBits() + pixels.PixelCount()};
    }
    // paint_pred holds the committed picture and paint_curr holds the stroke in progress. The
    // tests expect the stroke to be merged into the picture and emptied on release.
    std::vector<std::uint32_t> Picture() const { return Pixels(*m_painter->paint_pred()); }
    std::vector<std::uint32_t> Stroke() const { return Pixels(*m_painter->paint_curr()); }
    static std::uint32_t At(const std::vector<std::uint32_t>& pixels, int x, int y) { return pixels[y * 60 + x]; }

    core::Session& Session() { return m_system->session_controller()->session(); }
    // A missing profile is created first. Changing the current profile then triggers the save of
    // the previous player's picture and the load of the new one that the tests check.
    void LogIn(const std::string& name)
    {
        core::ProfilesList& profiles = m_system->session_controller()->profiles();
        if (!profiles.find(name))
            profiles.add(std::make_shared<core::Profile>(name));
        Session().set_current_profile(profiles.find(name));
    }

    // A dab of the colour tube at the point, committed.
    void Dab(int x, int y)
    {
        // The first update lets the painter see the pointer before the press, and the second
        // paints the dab; the release commits it.
        MoveTo(x, y);
        m_painter->update();
        Press();
        m_painter->update();
        Release();
    }

    std::shared_ptr<gui::BasicScreen> m_screen;
    std::unique_ptr<gui::Painter> m_painter;
};

TEST_F(PainterTest, ItReadsTheBoardTheBrushesAndTheTubesUpToTheFirstIncompleteOne)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const gui::Painter& painter = *m_painter;
    EXPECT_EQ(painter.box().left, 20);
    EXPECT_EQ(painter.box().top, 30);
    EXPECT_EQ(painter.box().lx(), 60);
    EXPECT_EQ(painter.box().ly(), 40);
    EXPECT_EQ(painter.paint_pred()->GetWidth(), 60);
    EXPECT_EQ(painter.paint_curr()->GetHeight(), 40);
    EXPECT_EQ(painter.brush_params().alpha_max, 200.0f);
    EXPECT_EQ(painter.eraser_params().size, 12.0f);
    EXPECT_EQ(painter.eraser_params().smooth_len, 0.0f);
    // Tube 3 has no position: tube 4 is never read.
    ASSERT_EQ(painter.tubes().size(), 3u);
    ASSERT_EQ(painter.tube_buttons().size(), 3u);
    EXPECT_EQ(painter.tubes()[1].green, 200);
    EXPECT_EQ(painter.tubes()[1].alpha, 128);
    EXPECT_FALSE(painter.tubes()[1].eraser);
    EXPECT_TRUE(painter.tubes()[2].eraser);
    EXPECT_EQ(painter.tubes()[0].cursor_shift, (velko::math::Point2<int>{2, 14}));
    // A shift without ";" has y 0.
    EXPECT_EQ(painter.tubes()[1].cursor_shift, (velko::math::Point2<int>{7, 0}));
    EXPECT_NE(painter.tubes()[2].cursor_image.GetImage(), nullptr);
    EXPECT_NE(painter.tubes()[0].tube_mask.GetImage(), nullptr);
    EXPECT_EQ(painter.current_tube(), 0u);
    // An empty expectations() means no EXPECT check inside the game logged a failure while the
    // skins were read.
    EXPECT_EQ(expectations(), "");

    // The tube buttons select their tubes; the clear button empties the picture.
    Click(*painter.tube_buttons()[2]);
    EXPECT_EQ(painter.current_tube(), 2u);
    Click(*painter.tube_buttons()[0]);
    EXPECT_EQ(painter.current_tube(), 0u);
    Dab(15, 20);
    EXPECT_NE(At(Picture(), 15, 20), 0u);
    Click(painter.clear_button());
    EXPECT_EQ(Picture(), std::vector<std::uint32_t>(60 * 40, 0u));
}

TEST_F(PainterTest, AHeldButtonPaintsOneSoftDabThatDoesNotGrow)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    MoveTo(15, 20);
    m_painter->update();
    Press();
    m_painter->update();
    const std::vector<std::uint32_t> one = Stroke();
    // Radius 5, soft over its outer 3 pixels: full at the middle, 200 x (1 - (2/3)²) four pixels
    // off, nothing past the rim; the tube's colour without its own alpha.
    EXPECT_EQ(At(one, 15, 20), 0xC8C81E28u);
    EXPECT_EQ(Alpha(At(one, 19, 20)), 111u);
    EXPECT_EQ(Alpha(At(one, 15, 25)), 0u);
    EXPECT_EQ(Alpha(At(one, 21, 20)), 0u);
    // The picture is untouched while the button is held.
    EXPECT_EQ(Picture(), std::vector<std::uint32_t>(60 * 40, 0u));
    // Further updates at the same point must not add paint: holding the button never strengthens
    // the dab.
    for (int i = 0; i < 5; ++i)
        m_painter->update();
    EXPECT_EQ(Stroke(), one);
    Release();
    EXPECT_EQ(Picture(), one);
    EXPECT_EQ(Stroke(), std::vector<std::uint32_t>(60 * 40, 0u));
    EXPECT_FALSE(m_painter->lbutton_pushed());
}

TEST_F(PainterTest, TheEraserTakesAtMostOneProfileAStrokeAndASecondStrokeMore)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // The whole picture is made opaque with a single colour, so erasing shows up as a drop in
    // alpha alone.
    std::fill_n(m_painter->paint_pred()->GetBits(), 60 * 40, 0xFF336699u);
    m_painter->select_tube(2);
    // Back and forth along row 20 over several steps.
    MoveTo(10, 20);
    m_painter->update();
    Press();
    // The path crosses x 10 to 24 several times. Every pixel within 6 still loses only 100, giving
    // 255 − 100 = 155 (0x9B).
    for (const int x : {10, 20, 12, 24, 10, 20}) {
        MoveTo(x, 20);
        m_painter->update();
    }
    Release();
    const std::vector<std::uint32_t> once = Picture();
    // The eraser's profile is 100 up to its rim: 155 left on the path, the colour kept.
    EXPECT_EQ(At(once, 15, 20), 0x9B336699u);
    EXPECT_EQ(At(once, 15, 26), 0x9B336699u);
    EXPECT_EQ(At(once, 15, 27), 0xFF336699u);
    EXPECT_EQ(At(once, 40, 20), 0xFF336699u);

    MoveTo(15, 20);
    m_painter->update();
    Press();
    m_painter->update();
    Release();
    // A second stroke takes another 100, giving 155 − 100 = 55 (0x37). The point 24,20 is 9 pixels
    // from the dab, so it keeps 0x9B.
    EXPECT_EQ(At(Picture(), 15, 20), 0x37336699u);
    EXPECT_EQ(At(Picture(), 15, 26), 0x37336699u);
    EXPECT_EQ(At(Picture(), 24, 20), 0x9B336699u);
}

TEST_F(PainterTest, SlantedStrokesPaintTheirLineFullyAndNothingPastTheBrushsRim)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct {
        int x0, y0, x1, y1;
    } cases[] = {
        {6, 6, 26, 33},  {26, 6, 6, 33},  {6, 8, 26, 16},  {26, 30, 6, 10},
        {35, 6, 54, 33}, {54, 10, 35, 12}, {40, 33, 41, 6}, {8, 20, 9, 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
        m_painter->clear();
        MoveTo(c.x0, c.y0);
        m_painter->update();
        Press();
        MoveTo(c.x1, c.y1);
        m_painter->update();
        // The stroke is read before the release, because the release merges it into the picture
        // and clears it.
        const std::vector<std::uint32_t> stroke = Stroke();
        Release();
        const float kx = float(c.x1 - c.x0), ky = float(c.y1 - c.y0);
        const float length = std::sqrt(kx * kx + ky * ky);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) {
                // Each pixel is projected onto the segment: t is the dot product of the pixel's
                // offset with the direction, divided by the squared length and clamped to 0..1.
                // The distance is then measured to the nearest point of the segment, not of the
                // infinite line.
                const float t = std::clamp(((x - c.x0) * kx + (y - c.y0) * ky) / (length * length), 0.0f, 1.0f);
                const float dx = float(x) - (float(c.x0) + t * kx), dy = float(y) - (float(c.y0) + t * ky);
                const float distance = std::sqrt(dx * dx + dy * dy);
                const bool light = !(x < 4 || y < 4 || x >= 56 || y >= 36 || (x >= 28 && x < 32));
                // Within the brush's hard middle (2 pixels) the profile is full; past its rim (5),
                // nothing.
                if (light && distance <= 1.9f) {
                    EXPECT_EQ(Alpha(At(stroke, x, y)), 200u) << x << ", " << y;
                }
                if (distance > 5.1f) {
                    EXPECT_EQ(At(stroke, x, y), 0u) << x << ", " << y;
                }
            }
    }
}

TEST_F(PainterTest, DarkMaskPixelsAndPixelsBeyondTheMaskStayUnpainted)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // Across the dark bar (columns 28 to 31) and into the frame.
    MoveTo(15, 20);
    m_painter->update();
    Press();
    MoveTo(45, 20);
    m_painter->update();
    MoveTo(45, 1);
    m_painter->update();
    Release();
    const std::vector<std::uint32_t> picture = Picture();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            const bool dark = x < 4 || y < 4 || x >= 56 || y >= 36 || (x >= 28 && x < 32);
            if (dark) {
                EXPECT_EQ(At(picture, x, y), 0u) << x << ", " << y;
            }
        }
    EXPECT_EQ(Alpha(At(picture, 27, 20)), 200u);
    EXPECT_EQ(Alpha(At(picture, 32, 20)), 200u);
    EXPECT_EQ(Alpha(At(picture, 45, 4)), 200u);
}

TEST_F(PainterTest, AReleaseOutsideTheBoxCommitsTheStroke)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    MoveTo(10, 10);
    m_painter->update();
    Press();
    m_painter->update();
    // Off the board and off the painter's box.
    m_system->input().set_position(200, 250);
    m_painter->update();
    Release();
    EXPECT_FALSE(m_painter->lbutton_pushed());
    EXPECT_EQ(Alpha(At(Picture(), 10, 10)), 200u);
    EXPECT_EQ(Stroke(), std::vector<std::uint32_t>(60 * 40, 0u));
}

TEST_F(PainterTest, OverTheBoardTheTubesCursorStandsForThePointer)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    gui::CursorManager& cursors = m_system->cursor_manager();
    ASSERT_TRUE(cursors.is_visible());
    Zest::MemoryImage target;
    target.Create(400, 300);
    Zest::Graphics g(&target);
    // Drawing with the pointer over a light board pixel hides the system cursor and draws the
    // tube's cursor picture instead.
    MoveTo(20, 20);
    m_painter->draw(&g);
    EXPECT_FALSE(cursors.is_visible());
    // The brush picture (16 x 16) with its shift (2, 14) from the pointer.
    const std::uint32_t drawn = target.GetBits()[(30 + 20 - 14) * 400 + 20 + 20 - 2];
    EXPECT_EQ(Alpha(drawn), 255u);
    EXPECT_NEAR(static_cast<int>((drawn >> 16) & 0xFF), 0x80, 1);
    EXPECT_NEAR(static_cast<int>(drawn & 0xFF), 0x20, 1);
    // Over the dark frame the pointer is back.
    MoveTo(1, 1);
    m_painter->draw(&g);
    EXPECT_TRUE(cursors.is_visible());
    MoveTo(20, 20);
    m_painter->draw(&g);
    EXPECT_FALSE(cursors.is_visible());
    m_painter->restore_cursor();
    EXPECT_TRUE(cursors.is_visible());
}

TEST_F(PainterTest, EachPlayerKeepsItsOwnPictureThroughLogInsLogOutsAndTheExit)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    LogIn("Anna");
    Dab(15, 20);
    const std::vector<std::uint32_t> anna = Picture();
    LogIn("Boris");
    // Switching to Boris writes Anna's picture to her image_path, and Boris, who has no file,
    // starts with an empty board.
    EXPECT_TRUE(fs::exists(gui::Painter::image_path("Anna")));
    // A new player starts with an empty board.
    EXPECT_EQ(Picture(), std::vector<std::uint32_t>(60 * 40, 0u));
    Dab(40, 20);
    const std::vector<std::uint32_t> boris = Picture();
    LogIn("Anna");
    EXPECT_EQ(Picture(), anna);
    Dab(45, 10);
    const std::vector<std::uint32_t> anna_more = Picture();
    // The exit saves the player logged in.
    Session().packet_sender().send(logic::GameAction(logic::action_app_exiting));
    Session().log_out();
    EXPECT_EQ(Picture(), std::vector<std::uint32_t>(60 * 40, 0u));
    LogIn("Boris");
    EXPECT_EQ(Picture(), boris);
    LogIn("Anna");
    EXPECT_EQ(Picture(), anna_more);
    EXPECT_EQ(expectations(), "");
}

TEST_F(PainterTest, APictureOfAnotherSizeIsIgnored)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string path = gui::Painter::image_path("Anna");
    // A 50 x 40 file at Anna's path is rejected on load. The board stays empty and the width check
    // is logged.
    WritePictureAt(path, 50, 40, [](int, int) { return 0xFF112233u; });
    ASSERT_TRUE(fs::exists(path));
    LogIn("Anna");
    EXPECT_EQ(Picture(), std::vector<std::uint32_t>(60 * 40, 0u));
    EXPECT_NE(expectations().find("EXPECT: image->GetWidth() == m_paint_pred->GetWidth()"), std::string::npos);
    // The next save writes the current picture over it.
    Dab(15, 20);
    Session().log_out();
    // Because a picture was painted before the log-out, the file is overwritten with a
    // 60-pixel-wide image.
    std::unique_ptr<Zest::ImageLib::Image> saved(Zest::ImageLib::ReadPNGFile(path));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetWidth(), 60);
}

TEST_F(PainterTest, EveryNameGetsItsOwnFolderUnderPainter)
{
    const struct {
        std::string name;
        std::string folder;
    } cases[] = {
        {"Anna", "Anna"},
        {"..", "%2E%2E"},
        {".", "%2E"},
        {"...", "..."},
        {"a/b", "a%2Fb"},
        {"a\\b", "a%5Cb"},
        {"50%", "50%25"},
        {"a%2Fb", "a%252Fb"},
        {std::string("tab\tname\x7F"), "tab%09name%7F"},
        {"\xC0\xED\xED\xE0", "\xC0\xED\xED\xE0"},  // Windows-1251 Cyrillic, as typed
    };
    std::set<std::string> folders;
    const std::string root = fenwix::product_path() + "Painter/";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(gui::Painter::folder_of_name(c.name), c.folder);
        EXPECT_EQ(gui::Painter::image_path(c.name), root + c.folder + "/image.png");
        // The set fails on any repeated folder, so every name must map to a distinct folder.
        EXPECT_TRUE(folders.insert(c.folder).second);
    }
    EXPECT_EQ(gui::Painter::image_path(""), "");
}

TEST_F(PainterTest, HostileAndCyrillicNamesSaveAndLoadUnderPainter)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string cyrillic = "\xC0\xED\xED\xE0";
    int x = 10;
    // Each name dabs 10 pixels further right, so the last name's dab is at 40,20 and the ".." dab
    // is at 10,20.
    for (const std::string& name : {std::string(".."), std::string("a/b"), std::string("a\\b"), cyrillic}) {
        LogIn(name);
        Dab(x, 20);
        x += 10;
    }
    LogIn("Boris");
    // Each picture in a folder of its own under Painter/, the Cyrillic one in UTF-8 on disk.
    const fs::path root = fs::path(fenwix::product_path()) / "Painter";
    std::set<std::string> found;
    // Every file found under Painter/ is listed by its path relative to that folder. The last
    // name's bytes must appear on disk in the UTF-8 form given here.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            found.insert(fs::relative(entry.path(), root).generic_string());
    EXPECT_EQ(found, (std::set<std::string>{"%2E%2E/image.png", "a%2Fb/image.png", "a%5Cb/image.png",
                                            "\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0/image.png"}));
    LogIn(cyrillic);
    // Loading the last name's picture shows only its own dab at 40, not the ".." dab at 10.
    EXPECT_EQ(Alpha(At(Picture(), 40, 20)), 200u);
    EXPECT_EQ(Alpha(At(Picture(), 10, 20)), 0u);
}

TEST_F(PainterTest, ASaveThatFailsMidwayKeepsTheOldFile)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    LogIn("Anna");
    Dab(15, 20);
    // The exit action writes a first good file, whose bytes are kept for comparison.
    Session().packet_sender().send(logic::GameAction(logic::action_app_exiting));
    const std::string path = gui::Painter::image_path("Anna");
    std::ifstream in(path, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(before.empty());
    // Noise does not compress: the new file passes the size limit, as on a full disk.
    std::mt19937 random(7);
    // Noise from the fixed seed 7 makes a PNG larger than the first file, so the child's save
    // passes the size limit partway through.
    std::generate_n(m_painter->paint_pred()->GetBits(), 60 * 40, [&] { return static_cast<std::uint32_t>(random()); });
    const int outcome = test_support::run_in_child([&] {
        if (!test_support::limit_file_size(before.size() + 64))
            return test_support::child_cannot_run;
        m_painter->save_image();
        std::fflush(nullptr);
        // fflush then _Exit leaves the child without running destructors or exit handlers that
        // could touch the parent's files.
        std::_Exit(0);
    });
    // Where no file-size limit can be set, the child reports that and the test is skipped rather
    // than failed.
    if (outcome == test_support::child_cannot_run)
        GTEST_SKIP() << "no file-size limit can be set";
    EXPECT_EQ(outcome, 0);
    std::ifstream again(path, std::ios::binary);
    // The file keeps its old bytes, and the folder holds image.png and nothing else after the
    // failed save.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), before);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"image.png"});
}

TEST_F(PainterTest, AProfileAbove255StoresFullAlphaAndABrushWithoutSizePaintsNothing)
{
    // alpha_max 400 exceeds a byte: the stored alpha is 255 and the range check is logged. The
    // eraser node has no size, so the eraser has size 0.
    ASSERT_NO_FATAL_FAILURE(Start(R"(<Brush_BrushParams size="6" alpha_max="400"/>
                                     <Eraser_BrushParams alpha_max="100"/>)"));
    Dab(15, 20);
    EXPECT_EQ(Alpha(At(Picture(), 15, 20)), 255u);
    EXPECT_NE(expectations().find("EXPECT: 0 <= brush_alpha_ && brush_alpha_ <= 255"), std::string::npos);
    // Without a size the eraser is of size 0.
    EXPECT_EQ(m_painter->eraser_params().size, 0.0f);
    m_painter->select_tube(2);
    Dab(15, 20);
    // A size-0 eraser removes nothing, so the pixel keeps 255.
    EXPECT_EQ(Alpha(At(Picture(), 15, 20)), 255u);
}

TEST_F(PainterTest, WithTheEraserSelectedALoadedPictureLosesOneProfileAStroke)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    LogIn("Anna");
    std::fill_n(m_painter->paint_pred()->GetBits(), 60 * 40, 0xFF336699u);
    m_painter->select_tube(2);
    // Switching to Boris saves Anna's filled picture and switching back loads it, while the eraser
    // stays selected. The dab then takes one profile, leaving 155 (0x9B).
    LogIn("Boris");
    LogIn("Anna");
    ASSERT_EQ(At(Picture(), 15, 20), 0xFF336699u);
    Dab(15, 20);
    EXPECT_EQ(At(Picture(), 15, 20), 0x9B336699u);
}

} } // namespace
