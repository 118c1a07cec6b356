// The bridge to the places editor's parameter dialog: the dialog taken once from the registration,
// the block handed to it, show and hide only once it is ready, and the dialog that stands in when
// none is registered. Also the block's layout: forty slots, then the parameters.
#include "gamescreen/EditorDialogLibrary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gamescreen/EditorCallbacks.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = velko::game::gui;

// Shared between a test and the dialogs its factory makes. inited sets what the dialogs report,
// made counts factory calls, calls logs init, show and hide in order, and blocks logs each
// callbacks block passed to init.
struct Script {
    bool inited = false;
    int made = 0;
    std::vector<std::string> calls;
    std::vector<gui::EditorCallbacks*> blocks;
};

// Holds the script by reference, so the script must outlive the dialog. The fixture's member does,
// since each library lives in a test body.
class ScriptedDialog : public gui::EditorDialog {
public:
    explicit ScriptedDialog(Script& script) : m_script(script) {}
    void init(gui::EditorCallbacks* callbacks) override
    {
        m_script.calls.push_back("init");
        m_script.blocks.push_back(callbacks);
    }
    void show() override { m_script.calls.push_back("show"); }
    void hide() override { m_script.calls.push_back("hide"); }
    bool inited() override { return m_script.inited; }

private:
    Script& m_script;
};

class EditorDialogTest : public ::testing::Test {
protected:
    // Registering an empty factory leaves the next test without a registered dialog.
    void TearDown() override { gui::register_editor_dialog({}); }

    void RegisterScript()
    {
        // The control passed in is ignored; each call is counted and returns a dialog over the
        // same script.
        gui::register_editor_dialog([this](velko::fenwix::Control*) {
            ++m_script.made;
            return std::make_unique<ScriptedDialog>(m_script);
        });
    }

    Script m_script;
};

TEST_F(EditorDialogTest, WithoutARegisteredDialogNothingShows)
{
    gui::EditorDialogLibrary library;
    // Nothing is attempted until init.
    EXPECT_FALSE(library.load_attempted());
    gui::EditorCallbacks block;
    library.init(&block);
    EXPECT_TRUE(library.load_attempted());
    ASSERT_NE(library.dialog(), nullptr);
    EXPECT_FALSE(library.dialog()->inited());
    library.show();
    EXPECT_FALSE(library.shown());
    library.hide();
    EXPECT_FALSE(library.shown());
}

TEST_F(EditorDialogTest, TheDialogIsTakenOnceAndGetsTheBlock)
{
    RegisterScript();
    gui::EditorDialogLibrary library;
    gui::EditorCallbacks block;
    library.init(&block);
    // load after init does not make a second dialog: made stays 1.
    library.load();
    library.show();
    library.hide();
    EXPECT_EQ(m_script.made, 1);
    EXPECT_EQ(m_script.blocks, std::vector<gui::EditorCallbacks*>{&block});
    // Not ready yet: neither show nor hide reached it.
    EXPECT_EQ(m_script.calls, std::vector<std::string>{"init"});
}

TEST_F(EditorDialogTest, ShowAndHideReachAReadyDialogAndSetTheShownFlag)
{
    RegisterScript();
    gui::EditorDialogLibrary library;
    // Each step sets readiness, then shows or hides. shown changes only when the dialog is ready,
    // and only then does the call reach it.
    struct Step {
        const char* what;
        bool inited;
        bool show;
        bool shown_after;
        const char* call;  // null: none reaches the dialog
    };
    const Step steps[] = {
        {"show before it is ready", false, true, false, nullptr},
        {"show once ready", true, true, true, "show"},
        {"hide while it stops being ready", false, false, true, nullptr},
        {"hide once ready again", true, false, false, "hide"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        m_script.inited = step.inited;
        m_script.calls.clear();
        if (step.show)
            library.show();
        else
            library.hide();
        EXPECT_EQ(library.shown(), step.shown_after);
        EXPECT_EQ(m_script.calls, step.call ? std::vector<std::string>{step.call} : std::vector<std::string>{});
    }
    // Four show and hide calls, but the dialog is made only once.
    EXPECT_EQ(m_script.made, 1);
}

TEST_F(EditorDialogTest, EachBridgeTakesItsOwnDialog)
{
    RegisterScript();
    gui::EditorDialogLibrary first;
    gui::EditorDialogLibrary second;
    first.load();
    second.load();
    // The factory runs once per library, and the two dialogs are distinct objects.
    EXPECT_EQ(m_script.made, 2);
    EXPECT_NE(first.dialog(), second.dialog());
}

TEST_F(EditorDialogTest, TheBlockHoldsFortySlotsTheLastOneTheDialogs)
{
    gui::EditorCallbacks block;
    // 40 slots: editor_apply_params is the last, at 39, with lower_dyn_state at 38 and raise_place
    // at 20.
    EXPECT_EQ(block.slots.size(), 40u);
    EXPECT_EQ(gui::EditorCallbacks::editor_apply_params, 39u);
    EXPECT_EQ(gui::EditorCallbacks::lower_dyn_state, 38u);
    EXPECT_EQ(gui::EditorCallbacks::raise_place, 20u);
    // A new block starts with every slot empty.
    for (const auto& slot : block.slots)
        EXPECT_FALSE(slot);
    // The lists start empty and unselected.
    EXPECT_EQ(block.levels_selection, -1);
    EXPECT_EQ(block.shadows_selection, -1);
    EXPECT_EQ(block.objects_selection, -1);
    EXPECT_TRUE(block.objects.empty());
}

} } // namespace
