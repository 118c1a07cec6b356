// The brush effect editor driven headless: its canvas and brush from the properties, a stroke
// recorded with the mouse, kept with F2, read back by a new editor with F3 and replayed with P over
// the time it was recorded in; the brush cursor over the canvas.
#include "gamescreen/BrushEffectEditor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "RecordingImage.h"
#include "fenwix/gui/Events.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "logic/objects/Movement.h"
#include "shell/GameScreenSystem.h"
#include "shell/HeadlessGame.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
namespace gui = velko::game::gui;

// These are the four texts handed to StartGame, in order. The skin gives a 400 by 300 start screen
// and a BrushEffectEditor entry; then come the texts, a manifest with only the Init resources, and
// the common skin.
const char* const skin_xml = R"(<menu><start dimensions="400;300"/><BrushEffectEditor/></menu>)";
const char* const texts_xml = "<menu/>";
const char* const manifest_xml = R"(<ResourceManifest><Resources id="Init"/></ResourceManifest>)";
const char* const common_skin_xml = "<menu/>";

class BrushEffectEditorTest : public test_support::HeadlessGameTest {
protected:
    void SetUp() override
    {
        CampaignTestBase::SetUp();
        StartGame({skin_xml, texts_xml, manifest_xml, common_skin_xml});
        // The 320 by 240 canvas and the brush values checked in the first test come from this
        // properties file, which is written after the game has started.
        write("data/properties.xml", R"(<app ProdName="Seekscape" ProductVersion="0.1">)"
                                     R"(<BrushEffectEditor dimensions="320;240">)"
                                     R"(<BrushParams size="12" alpha_max="255" smooth_len="3"/>)"
                                     R"(</BrushEffectEditor></app>)");
        Step();
        Step();
    }

    void TearDown() override
    {
        // m_editors owns the editors, while the system was handed only raw pointers to them. They
        // are released first, before the game stops.
        m_editors.clear();
        StopGame();
        CampaignTestBase::TearDown();
    }

    gui::BrushEffectEditor& Open()
    {
        // Each call makes a new editor, pushes it as the modal screen and steps once, so that it
        // is the top screen. The vector keeps closed editors alive too, so their state can still
        // be read.
        m_editors.push_back(gui::create_brush_effect_editor(*m_system));
        m_system->push_modal_screen(m_editors.back().get());
        Step();
        EXPECT_EQ(m_system->top(), m_editors.back().get());
        return *m_editors.back();
    }

    void Key(int code)
    {
        fenwix::KeyPressEvent press(&m_system->input(), code, false);
        m_system->dispatch_event(&press);
    }

    // The mouse at a point of the editor's canvas.
    void MoveTo(const gui::BrushEffectEditor& editor, int x, int y)
    {
        // Editor points are offsets from the control's absolute position, so (x, y) is a point of
        // the canvas, not of the screen.
        const auto origin = editor.control()->absolute_position();
        m_system->input().set_position(origin.x + x, origin.y + y);
    }

    std::vector<std::shared_ptr<gui::BrushEffectEditor>> m_editors;
};

TEST_F(BrushEffectEditorTest, TheCanvasAndTheBrushComeFromTheProperties)
{
    gui::BrushEffectEditor& editor = Open();
    EXPECT_EQ(editor.canvas_size().width, 320);
    EXPECT_EQ(editor.canvas_size().height, 240);
    EXPECT_EQ(editor.control()->dimensions().width, 320);
    EXPECT_EQ(editor.params().size, 12.0f);
    EXPECT_EQ(editor.params().smooth_len, 3.0f);
    EXPECT_FALSE(editor.mask().empty());
    // A step of 0.01 s is why the 300 steps of the recording test make a 3 s stroke.
    EXPECT_FLOAT_EQ(editor.time_step(), 0.01f);
    EXPECT_EQ(editor.effect().state(), gui::BrushEffect::idle);
    EXPECT_EQ(expectations(), "");

    // The canvas drawn white, the stroke's copy over it, then the brush: one dot per mask point.
    MoveTo(editor, 50, 60);
    // The step lets the editor take the cursor position before drawing.
    Step();
    Zest::test::RecordingImage target(400, 300);
    {
        Zest::Graphics g(&target);
        editor.on_screen_control_draw(&g);
    }
    const auto& calls = target.Calls();
    // The expected calls are a fill of the canvas rectangle and a blit of the stroke image. Then
    // comes one 1 by 1 rectangle per mask point, at the cursor plus the point's offset, drawn with
    // the point's alpha.
    ASSERT_EQ(calls.size(), 2 + editor.mask().size());
    EXPECT_EQ(calls[0].rect, Zest::Rect(0, 0, 320, 240));
    EXPECT_EQ(calls[1].op, Zest::test::ImageOp::BlitImage);
    const gui::BrushMaskPoint& first = editor.mask().front();
    EXPECT_EQ(calls[2].rect, Zest::Rect(50 + first.dx, 60 + first.dy, 1, 1));
    EXPECT_EQ(calls[2].color.GetAlpha(), first.alpha);
}

TEST_F(BrushEffectEditorTest, AStrokeRecordedSavedAndLoadedReplaysInItsTime)
{
    gui::BrushEffectEditor& recorder = Open();
    MoveTo(recorder, 20, 120);
    Key(gui::BrushEffectEditor::key_record);
    EXPECT_EQ(recorder.effect().state(), gui::BrushEffect::recording);
    // 3 s of steps, the mouse moving right; a key every step, the first at 0 too.
    for (int i = 1; i <= 300; ++i) {
        // x runs from 20 + 1 * 280 / 300 = 20 to 20 + 280 = 300, in integer steps. That gives 301
        // positions: the one at the key press plus one per step.
        MoveTo(recorder, 20 + i * 280 / 300, 120);
        Step();
    }
    Key(gui::BrushEffectEditor::key_stop);
    EXPECT_EQ(recorder.effect().state(), gui::BrushEffect::idle);
    ASSERT_EQ(recorder.effect().path().positions.size(), 301u);
    EXPECT_NEAR(recorder.effect().path_duration(), 3.0f, 1e-3f);
    Key(gui::BrushEffectEditor::key_save);
    ASSERT_TRUE(std::filesystem::exists(work_path(gui::BrushEffectEditor::data_file)));
    // Closing the first editor leaves it alive in m_editors, so its path can still be compared
    // with the loaded one.
    recorder.on_back();
    Step();

    gui::BrushEffectEditor& player = Open();
    Key(gui::BrushEffectEditor::key_load);
    EXPECT_EQ(player.effect().path(), recorder.effect().path());
    EXPECT_EQ(player.effect().state(), gui::BrushEffect::idle);
    Key(gui::BrushEffectEditor::key_play);
    EXPECT_EQ(player.effect().state(), gui::BrushEffect::playing);
    EXPECT_FLOAT_EQ(player.effect().play_duration(), recorder.effect().path_duration());
    // 3 s at 0.01 s a step is 300 steps. The bounds allow up to two extra steps for the playing to
    // finish, and the cap of 1000 ends a playing that never does.
    int steps = 0;
    while (!player.effect().is_finished() && steps < 1000) {
        Step();
        ++steps;
    }
    EXPECT_GE(steps, 300);
    EXPECT_LE(steps, 302);
    // The stroke's line shows revealed across the canvas.
    const Zest::MemoryImage& painted = *player.effect().image();
    // Row 120, column 160 of the 320-wide canvas lies on the stroke, which runs along y = 120 from
    // x = 20 to 300. A top byte of 255 means full alpha, so the pixel has been revealed.
    EXPECT_EQ(const_cast<Zest::MemoryImage&>(painted).GetBits()[120 * 320 + 160] >> 24, 255u);
    EXPECT_EQ(expectations(), "");
}

TEST_F(BrushEffectEditorTest, TheButtonHeldRecordsAndLoadingAMissingFileIsLogged)
{
    gui::BrushEffectEditor& editor = Open();
    MoveTo(editor, 100, 100);
    // Pressing the select button starts recording as the record key does. Two steps and the
    // release give 3 positions: one at the press and one per step.
    fenwix::SelectPressEvent press(&m_system->input());
    m_system->dispatch_event(&press);
    EXPECT_EQ(editor.effect().state(), gui::BrushEffect::recording);
    Step();
    Step();
    fenwix::SelectReleaseEvent release(&m_system->input());
    m_system->dispatch_event(&release);
    EXPECT_EQ(editor.effect().state(), gui::BrushEffect::idle);
    EXPECT_EQ(editor.effect().path().positions.size(), 3u);

    // Only the log written after the mark is searched. No file was saved in this test, so loading
    // keeps the recorded path and logs the data file's name.
    const std::size_t mark = log_mark();
    Key(gui::BrushEffectEditor::key_load);
    EXPECT_EQ(editor.effect().path().positions.size(), 3u);
    EXPECT_NE(log_text().find(gui::BrushEffectEditor::data_file, mark), std::string::npos);
}

}} // namespace
