// The places editor's own parameter panel on the headless hall: its buttons, checks, fields and lists
// write the callbacks block and run their slots, a refused number shows the value it had, name fields
// take only what Windows-1251 holds, the editor's slot 39 shows the block again, and a field hands its
// text over as it loses the focus (but nothing to an editor that is gone).
#include "gamescreen/EditorPanel.h"

#include <gtest/gtest.h>

#include <string>

#include "EditorWorld.h"
#include "fenwix/gui/Boxes.h"
#include "fenwix/gui/Buttons.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = editor_world::gui;
namespace logic = editor_world::logic;
namespace fenwix = editor_world::fenwix;

constexpr int kEnter = 13;

class EditorPanelTest : public editor_world::EditorWorld {
protected:
    EditorPanelTest()
    {
        m_skin = game_world::skin_xml();
        m_skin.insert(m_skin.rfind("</menu>"), R"(<editor-interface position="0;0" dimensions="200;240">
  <background position="0;0" dimensions="200;240" color="220;220;220"/>
  <mode_corners position="0;0" dimensions="60;20" caption="Corners"/>
  <delete position="70;0" dimensions="60;20" caption="Delete"/>
  <flip_x position="0;25" dimensions="60;18" caption="Flip X"/>
  <brightness position="0;50" dimensions="190;18" caption="Bright"><box position="60;0" dimensions="120;18"/></brightness>
  <scale position="0;70" dimensions="190;18" caption="Scale"><box position="60;0" dimensions="120;18"/></scale>
  <place_integer position="0;90" dimensions="190;18" caption="Number"><box position="60;0" dimensions="120;18"/></place_integer>
  <presentation_name position="0;110" dimensions="190;18" caption="Name"><box position="60;0" dimensions="120;18"/></presentation_name>
  <objects position="0;140" dimensions="190;90"/>
</editor-interface>
)");
        m_manifest_extra = R"(<Font id="menu/editor-interface/objects/font" path="!sys:DejaVu Sans" size="12"/>)";
    }
    void SetUp() override
    {
        EditorWorld::SetUp();
        gui::register_editor_dialog(gui::make_editor_panel);
    }

    gui::EditorPanel& Panel()
    {
        auto* panel = dynamic_cast<gui::EditorPanel*>(Desktop().editor_dialog_library().dialog());
        EXPECT_NE(panel, nullptr);
        return *panel;
    }
    fenwix::EditBox& Field(const std::string& name)
    {
        fenwix::EditBox* box = Panel().field(name);
        EXPECT_NE(box, nullptr) << name;
        return *box;
    }
    // Types the text into the field and presses Enter.
    void Enter(const std::string& name, const std::u16string& text)
    {
        Field(name).set_text(text);
        Field(name).OnKeyDown(kEnter);
    }
    logic::ObjDrawingParams& Params0() { return Places().front().positions().front().draw_params(0); }
};

TEST_F(EditorPanelTest, TheControlsWriteTheBlockThenRunTheirSlots)
{
    Show();
    File("cup", "cup.png");
    File("vase", "vase.png");
    SetPlaces({MakePlace(1, "vase", 250, 60, 1), MakePlace(2, "cup", 300, 60, 1)});
    editor_world::EditorWorld::Enter();
    ASSERT_TRUE(Panel().inited());
    ASSERT_TRUE(Panel().control("background")->is_visible());
    Editor().select_place(Places().begin());
    EXPECT_EQ(Field("brightness").text(), u"0");
    EXPECT_EQ(Field("scale").text(), u"1");

    Click(*Panel().control("mode_corners"));
    EXPECT_EQ(Editor().edit_mode(), gui::mode_corners);
    Click(*Panel().control("flip_x"));
    EXPECT_TRUE(Params().flip_x);
    EXPECT_TRUE(Params0().render_flag_a);

    Enter("brightness", u"0.25");
    EXPECT_EQ(Params().brightness, 0.25f);
    EXPECT_EQ(Params0().render_values[0], 0.25f);
    Enter("place_integer", u"12");
    EXPECT_EQ(Places().front().index(), 12);

    // Only finite numbers, the whole text: a refused entry shows the value it had.
    for (const std::u16string refused : {u"abc", u"1e39", u"inf", u"0.5x", u""}) {
        Enter("brightness", refused);
        EXPECT_EQ(Params0().render_values[0], 0.25f);
        EXPECT_EQ(Field("brightness").text(), u"0.25");
    }
    Enter("place_integer", u"1.5");
    EXPECT_EQ(Places().front().index(), 12);
    EXPECT_EQ(Field("place_integer").text(), u"12");
    // A scale the frame cannot take: the editor keeps the old one, and so does the field.
    Enter("scale", u"0.0001");
    EXPECT_EQ(Params0().scale, 1.0f);
    EXPECT_EQ(Field("scale").text(), u"1");

    // Names narrow through Windows-1251 and take nothing it does not hold.
    EXPECT_TRUE(Field("presentation_name").accepts_char(u'\u0427'));
    EXPECT_FALSE(Field("presentation_name").accepts_char(u'\u263A'));
    EXPECT_FALSE(Field("brightness").accepts_char(u'x'));
    Enter("presentation_name", u"\u0427\u0430\u0448\u0430.png");
    EXPECT_EQ(Places().front().positions().front().presentation_name(), "\xD7\xE0\xF8\xE0.png");

    // The objects list chooses the place's object.
    fenwix::ListBox* objects = Panel().list("objects");
    ASSERT_NE(objects, nullptr);
    const int cup = objects->find_line(u"Things: cup");
    ASSERT_GE(cup, 0);
    objects->on_click(cup);
    EXPECT_EQ(Places().front().obj_name(), "cup");
    EXPECT_EQ(objects->selection(), cup);

    Click(*Panel().control("delete"));
    EXPECT_EQ(Places().size(), 1u);
}

TEST_F(EditorPanelTest, TheEditorsSlotShowsTheBlockAgain)
{
    Show();
    File("cup", "cup.png");
    logic::Place place = MakePlace(1, "cup", 250, 60, 1);
    place.set_index(9);
    place.positions().front().draw_params(0).render_flag_a = true;
    place.positions().front().draw_params(0).render_values[0] = -0.5f;
    SetPlaces({place});
    editor_world::EditorWorld::Enter();
    auto* flip = dynamic_cast<fenwix::BasicButton*>(Panel().control("flip_x"));
    ASSERT_NE(flip, nullptr);

    Editor().select_place(Places().begin());
    EXPECT_EQ(Field("brightness").text(), u"-0.5");
    EXPECT_EQ(Field("place_integer").text(), u"9");
    ASSERT_NE(Panel().list("objects"), nullptr);
    EXPECT_EQ(Panel().list("objects")->selection(), Params().objects_selection);
    EXPECT_GE(Params().objects_selection, 1);
    // A click on the check turns the flip off: it showed it on.
    Click(*flip);
    EXPECT_FALSE(Places().front().positions().front().draw_params(0).render_flag_a);

    Editor().select_place(Places().end());
    EXPECT_EQ(Field("brightness").text(), u"0");
    EXPECT_EQ(Field("place_integer").text(), u"0");
}

TEST_F(EditorPanelTest, AFieldHandsItsTextOverWhenItLosesTheFocus)
{
    Show();
    File("cup", "cup.png");
    SetPlaces({MakePlace(1, "cup", 250, 60, 1)});
    editor_world::EditorWorld::Enter();
    Editor().select_place(Places().begin());
    Field("brightness").focus();
    ASSERT_TRUE(Editor().child_has_focus());
    Field("brightness").set_text(u"0.75");
    EXPECT_EQ(Params0().render_values[0], 0.0f);
    // A click in the scene takes the focus.
    ClickAt(250, 60);
    EXPECT_FALSE(Editor().child_has_focus());
    EXPECT_EQ(Params0().render_values[0], 0.75f);

    // Typed but not handed over as the level goes: the editor goes first and empties its slots, so the
    // field losing the focus then calls into nothing (the sanitizers' build would see a freed editor).
    Field("brightness").focus();
    Field("brightness").set_text(u"0.5");
    Screens().pop_screen();
    m_screen.reset();
    Step();
}

} } // namespace
