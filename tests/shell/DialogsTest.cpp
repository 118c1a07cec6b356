// The shell's modal dialogs on the game screen system of a headless game: what Esc, Enter and each
// button report, whether the dialog pops itself, that every callback runs while the dialog is still
// on the stack; the take-object answer, the tip purchase, the pause dialog and the getters.
#include "shell/Dialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "campaign/Session.h"
#include "base/StringUtils.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/MemoryImage.h"
#include "framework/text/Font.h"
#include "framework/widgets/WidgetManager.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Events.h"
#include "fenwix/gui/TextSpots.h"
#include "logic/game/Game.h"
#include "logic/game/GameAction.h"
#include "shell/GameScreenSystem.h"
#include "shell/LevelCompleteScreen.h"
#include "shell/ScreenControls.h"
#include "shell/SessionController.h"
#include "HeadlessGame.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
namespace gui = velko::game::gui;
namespace core = velko::game::core;
namespace logic = velko::game::logic;

using Calls = std::vector<std::string>;

// Each dialog's node and buttons; the buttons stand side by side on the dialog's bottom row.
struct DialogNode {
    // Skin node name; the dialog's skin key and each button's full name are built as "menu/"
    // followed by this node.
    const char* node;
    // Button sub-paths in left-to-right order; skin_xml places the i-th one at x = 10 + 95 * i.
    std::vector<const char*> buttons;
};

// The order is relied on: the button test pairs the first twelve entries by index with the dialogs
// it makes in the same order, so a new dialog must go into both lists at the same place. The last
// two entries are only used for the skin.
const std::vector<DialogNode> dialog_nodes = {
    {"confirm-close-game", {"ok", "cancel"}},
    {"confirm-remove-player", {"ok", "cancel"}},
    {"confirm-remove-results", {"ok", "cancel"}},
    {"ConfirmTakeObjScreen", {"ok", "cancel"}},
    {"continue-saved-game", {"load-saved-game", "start-new-game", "cancel"}},
    {"game-break", {"continue", "options", "exit"}},
    {"game-pause", {}},
    {"lose-life", {"continue"}},
    {"MiniGameCompleteScreen", {"continue"}},
    {"mission-failed", {"restart"}},
    {"select-gamemode", {"campaign", "single", "back"}},
    {"wobblix_need_shuffle", {"ok"}},
    {"TipBuyScreen", {"ok", "cancel"}},
    {"LevelCompleteScreen", {"continue"}},
};

// Builds the menu skin: one shared "plain" dialog type, 300 by 200 with coloured title and text,
// and one node per dialog_nodes entry that inherits it and adds its text position and buttons.
std::string skin_xml()
{
    std::string xml = R"(<menu>
  <dialogs>
    <plain dimensions="300;200">
      <title position="0;12" color="10;20;30"/>
      <text color="40;50;60"/>
    </plain>
  </dialogs>
)";
    // Every node gets the same text position; only its buttons and, for one node, the name line
    // differ.
    for (const DialogNode& dialog : dialog_nodes) {
        xml += std::string("  <") + dialog.node + R"( type="plain"><text position="20;40"/>)";
        // Buttons are 80 wide and step by 95, leaving a 15-pixel gap: three buttons sit at x 10,
        // 105 and 200, all at y 150 and 30 high, inside the 200-high dialog.
        int x = 10;
        for (const char* button : dialog.buttons) {
            xml += std::string("<") + button + " position=\"" + std::to_string(x) + ";150\" dimensions=\"80;30\"/>";
            x += 95;
        }
        // Only the remove-player node has a name line. Its x of 999 lies far outside the 300-wide
        // dialog, so the centring test can tell the skin's x is not used, while its y of 100 is.
        if (std::string(dialog.node) == "confirm-remove-player")
            xml += R"(<name position="999;100" color="200;100;50"/>)";
        // Each node ends on its own line, so nodes with no buttons, such as the pause, still
        // produce a closed element.
        xml += std::string("</") + dialog.node + ">\n";
    }
    // The root element is closed only after every node has been appended.
    return xml + "</menu>\n";
}

// Texts exist only for the close confirmation and the tip purchase; the tip text's %cost%
// placeholder is what the tip test expects to be replaced by the cost, giving "A tip costs 250
// coins.".
const char* const texts_xml = R"(<menu>
  <confirm-close-game title="Leave?" text="Really leave the game?"/>
  <TipBuyScreen title="A tip" text="A tip costs %cost% coins."/>
</menu>
)";

// Font ids follow the skin paths; the removal test fetches the name-line font by this same id to
// measure the expected width.
const char* const manifest_xml = R"(<ResourceManifest>
  <Resources id="Init">
    <Font id="menu/dialogs/plain/title/font" path="!sys:DejaVu Sans" size="16"/>
    <Font id="menu/dialogs/plain/text/font" path="!sys:DejaVu Sans" size="12"/>
    <Font id="menu/confirm-remove-player/name/font" path="!sys:DejaVu Sans" size="14"/>
  </Resources>
</ResourceManifest>
)";

// Only the pause dialog plays a transition (the wave, which ends at its first update without 3D).
const char* const common_skin_xml = R"(<menu>
  <game score_initial="1000"><fouls type="cursor_hide" value="3"/><tips><buy cost0="250" cost1="400"/></tips></game>
  <game-pause push_screen_effect_type="WavePushScreenEffect"/>
  <wave_push_screen_effect fade_time="0.5" segment_height="10" wave_speed="3" wave_amplitude_max="20"
                           wave_stretching="0.1"/>
</menu>
)";

// Runs a headless game with the generated skin and gives the dialog tests helpers for pushing,
// popping, key presses and clicks on the game screen system.
class DialogsTest : public test_support::HeadlessGameTest {
protected:
    void SetUp() override
    {
        // The base set-up runs before the game is started, and TearDown undoes the two in reverse.
        CampaignTestBase::SetUp();
        // The generated skin is kept in a member so the pointer given to StartGame stays valid
        // until TearDown.
        m_skin = skin_xml();
        // The four documents go in as skin, texts, resource manifest and common skin.
        StartGame({m_skin.c_str(), texts_xml, manifest_xml, common_skin_xml});
        // The controller starts, then its start screen goes on the stack under the dialogs.
        Step();
        // Two steps are needed: the first starts the controller, the second puts its start screen
        // on the stack.
        Step();
        // With a start screen underneath, popping a dialog never leaves the stack empty.
        ASSERT_FALSE(m_system->is_empty());
    }

    void TearDown() override
    {
        // The game is stopped before the base tear-down so nothing runs against a torn-down base.
        StopGame();
        CampaignTestBase::TearDown();
    }

    gui::SessionControllerBase& Controller() { return *m_system->session_controller(); }

    // Pushes the dialog modally and applies the push.
    void Show(gui::TextDialog& dialog)
    {
        // The push only takes effect at the next step, which is why Show steps before checking the
        // top.
        m_system->push_modal_screen(&dialog);
        Step();
        ASSERT_EQ(m_system->top(), &dialog);
    }

    // Takes the dialog off the stack (by its own pending pop, or by one asked for here).
    void Close(gui::TextDialog& dialog)
    {
        // A pop is requested only if the dialog is on top and no pop is already pending, so a
        // dialog that already asked for its own pop is not popped a second time, which could also
        // take the screen below.
        if (m_system->top() == &dialog && !m_system->has_pending_pop())
            m_system->pop_screen();
        // The step applies whichever pop is pending.
        Step();
        ASSERT_FALSE(m_system->contains(&dialog));
    }

    void Key(int code)
    {
        // Only a press is sent, no release; the meaning of the third argument is not relied on
        // here.
        fenwix::KeyPressEvent press(&m_system->input(), code, false);
        m_system->dispatch_event(&press);
    }

    // A left click (press and release) at the absolute point.
    void ClickAt(int x, int y)
    {
        // The position is set on the shared input first, because the select events carry the input
        // rather than coordinates.
        m_system->input().set_position(x, y);
        fenwix::SelectPressEvent press(&m_system->input());
        m_system->dispatch_event(&press);
        fenwix::SelectReleaseEvent release(&m_system->input());
        m_system->dispatch_event(&release);
    }

    // Clicks the centre of a control in absolute coordinates: a button at absolute (110, 150) of
    // size 80 by 30 is clicked at (150, 165).
    void Click(const fenwix::Control& control)
    {
        const auto at = control.absolute_position();
        const auto size = control.dimensions();
        ClickAt(at.x + size.width / 2, at.y + size.height / 2);
    }

    // Holds the generated skin text for the fixture's whole life.
    std::string m_skin;
};

// ---------------------------------------------------------------------------------------------
// The family's answers

// What the callbacks of a dialog saw.
struct Recorder {
    // Callback texts in the order they ran, such as "yes" or "button 2".
    Calls calls;
    bool all_on_top = true;  // every callback ran while the dialog was still the top screen
};

// One input given to a freshly shown dialog and what it should produce.
struct Answer {
    std::string input;  // "esc", "enter" or a button's sub-path
    // Exact list of recorded callbacks; empty means none ran.
    Calls calls;
    // Whether the dialog itself asked for its pop as a result of the input.
    bool pops;
};

// The factory receives the recorder and a reference to the shown-dialog pointer, because the
// callbacks are built before the dialog exists and must compare against it later.
struct DialogCase {
    const char* name;
    std::function<std::unique_ptr<gui::TextDialog>(gui::ScreenSystem*, Recorder&, const gui::TextDialog*&)> make;
    std::vector<Answer> answers;
};

// A callback that records the text, and whether the dialog was still on top when it ran.
std::function<void()> recording(Recorder& recorder, const gui::TextDialog*& dialog, gui::ScreenSystem* system,
                                const std::string& text)
{
    // The recorder and the dialog pointer are captured by reference: the pointer is still null
    // while the factory runs and gets its value only afterwards, so a copy would always compare
    // against null. The test declares both before the dialog, so they outlive it.
    return [&recorder, &dialog, system, text] {
        recorder.calls.push_back(text);
        if (system->top() != dialog)
            recorder.all_on_top = false;
    };
}

// Records a button id as its integer value, so an enum id of 2 is recorded as "button 2".
template <class Id>
std::function<void(Id)> recording_id(Recorder& recorder, const gui::TextDialog*& dialog, gui::ScreenSystem* system)
{
    return [&recorder, &dialog, system](Id id) {
        recorder.calls.push_back("button " + std::to_string(static_cast<int>(id)));
        if (system->top() != dialog)
            recorder.all_on_top = false;
    };
}

TEST_F(DialogsTest, EscEnterAndEachButtonGiveTheFamilysAnswers)
{
    using Made = std::unique_ptr<gui::TextDialog>;
    // The table shows how the answers differ: the confirmations pop themselves on every input and
    // report nothing on Esc or Cancel when no cancel callback is set; continue-saved-game and
    // game-break report Esc as the same id as their Cancel and Continue buttons, without popping;
    // the remaining dialogs leave both the pop and Esc or Enter to their caller.
    const std::vector<DialogCase> cases = {
        {"close game",
         [](gui::ScreenSystem* s, Recorder& r, const gui::TextDialog*& d) -> Made {
             auto made = gui::create_confirm_close_game_screen(s);
             made->set_notify(recording(r, d, s, "yes"));
             made->set_on_cancel(recording(r, d, s, "no"));
             return made;
         },
         {{"esc", {"no"}, true}, {"enter", {"yes"}, true}, {"/ok", {"yes"}, true}, {"/cancel", {"no"}, true}}},
        {"remove player",
         [](gui::ScreenSystem* s, Recorder& r, const gui::TextDialog*& d) -> Made {
             auto made = gui::create_confirm_remove_player_screen(s, "Ada");
             made->set_notify(recording(r, d, s, "yes"));
             return made;
         },
         {{"esc", {}, true}, {"enter", {"yes"}, true}, {"/ok", {"yes"}, true}, {"/cancel", {}, true}}},
        {"remove results",
         [](gui::ScreenSystem* s, Recorder& r, const gui::TextDialog*& d) -> Made {
             auto made = gui::create_confirm_remove_results_screen(s);
             made->set_notify(recording(r, d, s, "yes"));
             return made;
         },
         {{"esc", {}, true}, {"enter", {"yes"}, true}, {"/ok", {"yes"}, true}, {"/cancel", {}, true}}},
        {"take object",
         [](gui::ScreenSystem* s, Recorder&, const gui::TextDialog*&) -> Made {
             // With a null context and no callback, the take-object answer leaves nothing to
             // record here; its packet is checked in a separate test.
             return gui::create_confirm_take_obj_screen(s, nullptr);
         },
         {{"esc", {}, true}, {"enter", {}, true}, {"/ok", {}, true}, {"/cancel", {}, true}}},
        {"continue saved game",
         [](gui::ScreenSystem* s, Recorder& r, const gui::TextDialog*& d) -> Made {
             auto made = gui::create_continue_saved_game_screen(s);
             made->set_notify(recording_id<gui::ContinueSavedGameScreen::ButtonId>(r, d, s));
             return made;
         },
         {{"esc", {"button 0"}, false},
          {"enter", {}, false},
          {"/cancel", {"button 0"}, false},
          {"/load-saved-game", {"button 1"}, false},
          {"/start-new-game", {"button 2"}, false}}},
        {"game break",
         [](gui::ScreenSystem* s, Recorder& r, const gui::TextDialog*& d) -> Made {
             auto made = gui::create_game_break_screen(s);
             made->set_notify(recording_id<gui::GameBreakScreen::ButtonId>(r, d, s));
             return made;
         },
         {{"esc", {"button 1"}, false},
          {"enter", {}, false},
          {"/exit", {"button 0"}, false},
          {"/continue", {"button 1"}, false},
          {"/options", {"button 2"}, false}}},
        {"lose life",
         [](gui::ScreenSystem* s, Recorder& r, const gui::TextDialog*& d) -> Made {
             auto made = gui::create_lose_life_screen(s);
             made->set_notify(recording(r, d, s, "notify"));
             return made;
         },
         {{"esc", {"notify"}, false}, {"enter", {"notify"}, false}, {"/continue", {"notify"}, false}}},
        {"mini-game complete",
         [](gui::ScreenSystem* s, Recorder& r, const gui::TextDialog*& d) -> Made {
             return gui::create_mini_game_complete_screen(s, recording(r, d, s, "continue"));
         },
         {{"esc", {}, false}, {"enter", {}, false}, {"/continue", {"continue"}, false}}},
        {"mission failed",
         [](gui::ScreenSystem* s, Recorder& r, const gui::TextDialog*& d) -> Made {
             auto made = gui::create_mission_failed_screen(s);
             made->set_notify(recording_id<gui::MissionFailedScreen::ButtonId>(r, d, s));
             return made;
         },
         {{"esc", {}, false}, {"enter", {}, false}, {"/restart", {"button 0"}, false}}},
        {"select game mode",
         [](gui::ScreenSystem* s, Recorder& r, const gui::TextDialog*& d) -> Made {
             auto made = gui::create_select_game_mode_screen(s);
             made->set_notify(recording_id<gui::SelectGameModeScreen::ButtonId>(r, d, s));
             return made;
         },
         {{"esc", {}, false},
          {"enter", {}, false},
          {"/campaign", {"button 0"}, false},
          {"/single", {"button 1"}, false},
          {"/back", {"button 2"}, false}}},
        {"need shuffle",
         [](gui::ScreenSystem* s, Recorder& r, const gui::TextDialog*& d) -> Made {
             auto made = gui::create_wobblix_need_shuffle_screen(s);
             made->set_notify(recording(r, d, s, "shuffle"));
             return made;
         },
         {{"esc", {}, true}, {"enter", {"shuffle"}, true}, {"/ok", {"shuffle"}, true}}},
        {"pause",
         [](gui::ScreenSystem* s, Recorder&, const gui::TextDialog*&) -> Made {
             // The pause resumes only on a click or Space, and only at its own step, so neither
             // Esc nor Enter records anything or leaves a pop pending.
             return gui::create_game_pause_screen(s);
         },
         {{"esc", {}, false}, {"enter", {}, false}}},
        {"level complete",
         [](gui::ScreenSystem* s, Recorder& r, const gui::TextDialog*& d) -> Made {
             // "0;1" is only a level id the dialog keeps; the level-complete test reads it back
             // unchanged.
             return std::make_unique<gui::LevelCompleteScreen>(s, velko::PooledString("0;1"),
                                                               recording(r, d, s, "continue"));
         },
         {{"esc", {}, false}, {"enter", {}, false}, {"/continue", {"continue"}, false}}},
    };

    // Each answer gets a new dialog, recorder and pointer, so no answer sees the calls of another.
    for (const DialogCase& c : cases) {
        for (const Answer& answer : c.answers) {
            SCOPED_TRACE(std::string(c.name) + ", " + answer.input);
            Recorder recorder;
            const gui::TextDialog* shown = nullptr;
            std::unique_ptr<gui::TextDialog> dialog = c.make(m_system.get(), recorder, shown);
            // Set before Show, so every callback that runs during the input compares the top
            // screen against the real dialog.
            shown = dialog.get();
            Show(*dialog);
            // Key codes are ASCII: 27 is Esc, 13 is Enter.
            if (answer.input == "esc") {
                Key(27);
            } else if (answer.input == "enter") {
                Key(13);
            } else {
                // The input doubles as the button's sub-path, such as "/ok".
                fenwix::ImageTextPushButton* button = dialog->button(answer.input);
                ASSERT_NE(button, nullptr);
                Click(*button);
            }
            EXPECT_EQ(recorder.calls, answer.calls);
            EXPECT_TRUE(recorder.all_on_top);
            EXPECT_EQ(m_system->has_pending_pop(), answer.pops);
            // The pop, when asked for, takes the dialog off at the next step.
            EXPECT_EQ(m_system->top(), dialog.get());
            // For dialogs that did not pop themselves, Close asks for the pop, so the dialog is
            // always off the stack before it is destroyed at the end of the iteration.
            Close(*dialog);
            // Nothing more is reported on the way out.
            EXPECT_EQ(recorder.calls, answer.calls);
        }
    }
}

TEST_F(DialogsTest, EveryDialogHasTheButtonsOfItsNodeAndNoOthers)
{
    // Built in an immediately called lambda so the vector can be const; the push order must match
    // dialog_nodes.
    const std::vector<std::unique_ptr<gui::TextDialog>> dialogs = [this] {
        std::vector<std::unique_ptr<gui::TextDialog>> made;
        gui::ScreenSystem* s = m_system.get();
        made.push_back(gui::create_confirm_close_game_screen(s));
        made.push_back(gui::create_confirm_remove_player_screen(s, "Ada"));
        made.push_back(gui::create_confirm_remove_results_screen(s));
        made.push_back(gui::create_confirm_take_obj_screen(s, nullptr));
        made.push_back(gui::create_continue_saved_game_screen(s));
        made.push_back(gui::create_game_break_screen(s));
        made.push_back(gui::create_game_pause_screen(s));
        made.push_back(gui::create_lose_life_screen(s));
        // An empty callback, to check that a dialog with no action set does nothing on Esc or
        // Enter.
        made.push_back(gui::create_mini_game_complete_screen(s, {}));
        made.push_back(gui::create_mission_failed_screen(s));
        made.push_back(gui::create_select_game_mode_screen(s));
        made.push_back(gui::create_wobblix_need_shuffle_screen(s));
        return made;
    }();
    // Only the first twelve dialog_nodes entries are reached here, paired by index with the
    // dialogs above.
    for (std::size_t i = 0; i < dialogs.size(); ++i) {
        const DialogNode& node = dialog_nodes[i];
        SCOPED_TRACE(node.node);
        // The skin key is "menu/" plus the node, for example "menu/game-break".
        EXPECT_EQ(dialogs[i]->skin_key(), std::string("menu/") + node.node);
        for (const char* button : node.buttons) {
            fenwix::ImageTextPushButton* made = dialogs[i]->button(std::string("/") + button);
            ASSERT_NE(made, nullptr) << button;
            // The full name joins the skin key and the sub-path, for example
            // "menu/game-break/options".
            EXPECT_EQ(made->name(), std::string("menu/") + node.node + "/" + button);
            // Each button is a direct child of the dialog's own control, not of some inner
            // control.
            EXPECT_EQ(made->parent(), dialogs[i]->control());
        }
        // Empty callbacks are skipped: Esc and Enter on a dialog with none set are harmless.
        Show(*dialogs[i]);
        // Both keys go to a dialog that has no callbacks, and the test only needs the helper calls
        // to complete.
        Key(27);
        Key(13);
        Close(*dialogs[i]);
    }
}

TEST_F(DialogsTest, TheLevelCompleteDialogKeepsWhatItIsGivenAndPlacesNoOneUntilTold)
{
    // Built on the stack with an empty callback; it is never pushed, so only its stored values are
    // checked.
    gui::LevelCompleteScreen dialog(m_system.get(), velko::PooledString("0;1"), {});
    EXPECT_EQ(dialog.skin_key(), "menu/LevelCompleteScreen");
    EXPECT_EQ(dialog.level_id(), velko::PooledString("0;1"));
    EXPECT_FALSE(dialog.has_result());
    EXPECT_EQ(dialog.total_score(), 0);
    // Until a total has been set, no result is reported, the total is 0 and the place is above 10.
    EXPECT_GT(dialog.place(), 10);
    EXPECT_EQ(dialog.desktop(), nullptr);

    const gui::LevelCompleteScreen::BonusRows rows = {{u"Level", 30}, {u"Without tips", 5}};
    dialog.set_bonus_rows(rows);
    dialog.set_level_score(120);
    // The total 155 matches 120 plus the bonus rows 30 and 5, but the dialog keeps the total and
    // place it is given rather than adding them up itself.
    dialog.set_total_score(155, 3);
    EXPECT_EQ(dialog.bonus_rows(), rows);
    EXPECT_EQ(dialog.level_score(), 120);
    EXPECT_TRUE(dialog.has_result());
    EXPECT_EQ(dialog.total_score(), 155);
    EXPECT_EQ(dialog.place(), 3);
}

TEST_F(DialogsTest, TheCloseConfirmationLogsBothLinesOnlyWithACallback)
{
    // Runs once without and once with a callback, so the two logged lines can be told apart.
    for (const bool with_notify : {false, true}) {
        SCOPED_TRACE(with_notify);
        auto dialog = gui::create_confirm_close_game_screen(m_system.get());
        int runs = 0;
        if (with_notify)
            dialog->set_notify([&runs] { ++runs; });
        Show(*dialog);
        // Only the log written after this point is examined, so lines from earlier dialogs or
        // iterations cannot match.
        const std::size_t mark = log_text().size();
        Key(13);
        const std::string logged = log_text().substr(mark);
        // The forward line is always logged; the line naming m_notify is logged only when a
        // callback is set, and the callback then runs exactly once.
        EXPECT_NE(logged.find("ConfirmCloseGameScreen::on_forward()"), std::string::npos) << logged;
        EXPECT_EQ(logged.find("ConfirmCloseGameScreen::on_forward() -> m_notify()") != std::string::npos, with_notify)
            << logged;
        EXPECT_EQ(runs, with_notify ? 1 : 0);
        Close(*dialog);
    }
}

TEST_F(DialogsTest, TheRemovalLineShowsTheNameCentredAtTheSkinsY)
{
    // The profile name is Windows-1251: "Îëÿ" is shown as the player typed it.
    const std::string name = "\xCE\xEB\xFF";
    // The name is passed as raw profile bytes.
    auto dialog = gui::create_confirm_remove_player_screen(m_system.get(), name);
    const fenwix::StringSpot& line = dialog->name_line();
    const int width = line.size().width;
    Zest::Font* font = fenwix::skin()->font("menu/confirm-remove-player/name/font");
    // Expected width is the font width of the name's UTF-16 text plus 20, so the bytes are
    // converted before they are measured and the line has fixed extra width.
    EXPECT_EQ(width, font->GetStringWidth(u"\u041E\u043B\u044F") + 20);
    EXPECT_GT(width, 20);
    EXPECT_EQ(line.dimensions().width, width);
    // The skin's x is not used: the line is centred on the 300-pixel dialog.
    EXPECT_EQ(line.position(), (velko::math::Point2<int>{(300 - width) / 2, 100}));
}

// ---------------------------------------------------------------------------------------------
// Take object, tip purchase

TEST_F(DialogsTest, TakingAnObjectSendsItsAnswerBeforeThePop)
{
    // What the packet handler saw at the moment the answer was sent.
    struct Heard {
        bool value;
        bool pop_pending;
        bool on_stack;
    };
    for (const auto& [input, expected] : std::vector<std::pair<std::string, bool>>{
             {"enter", true}, {"/ok", true}, {"esc", false}, {"/cancel", false}}) {
        SCOPED_TRACE(input);
        // The context is a local whose address is compared, so the dialog must keep the pointer
        // exactly as given.
        int context = 0;
        auto dialog = gui::create_confirm_take_obj_screen(m_system.get(), &context);
        EXPECT_EQ(dialog->context(), &context);
        std::vector<Heard> heard;
        auto& sender = Controller().session().packet_sender();
        // Subscribes to action code 31 on the session's packet sender; the handle is removed after
        // the input, before the next iteration adds its own.
        const auto handle = sender.add(31, [&](const logic::GameAction& action) {
            // The ASSERT inside the lambda returns only from the handler; a missing or wrongly
            // typed payload also shows up as no recorded entry.
            const auto* data = dynamic_cast<const logic::GameActionData_Bool*>(action.data().get());
            ASSERT_NE(data, nullptr);
            // Captures the answer together with the stack state at send time, so the test can tell
            // that the packet went out before the pop was requested.
            heard.push_back({data->value, m_system->has_pending_pop(), m_system->top() == dialog.get()});
        });
        Show(*dialog);
        if (input == "enter")
            Key(13);
        else if (input == "esc")
            Key(27);
        else
            Click(*dialog->button(input));
        sender.remove(handle);
        // Exactly one packet is sent per input, whether the answer is yes or no.
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].value, expected);
        EXPECT_FALSE(heard[0].pop_pending);
        EXPECT_TRUE(heard[0].on_stack);
        // The dialog asks for its pop after sending, so the pop is pending once the input returns.
        EXPECT_TRUE(m_system->has_pending_pop());
        Close(*dialog);
    }
}

// A tip-purchase fixture with a one-level campaign whose current level score serves as the money.
class TipBuyTest : public DialogsTest {
protected:
    void SetUp() override
    {
        DialogsTest::SetUp();
        // A campaign of one level, which is the current one: its score is the money.
        m_campaign = std::make_unique<core::CampaignGraph>(tree_of(campaign_files::campaign(
            "graph",
            R"(<chapter0 background="c0"><level0 level_button_id="b0"><action0 type="game" fname="hall"/></level0></chapter0>)")));
        // The player is attached to the campaign and to the session's packet sender before the
        // campaign is set and before the current level is chosen.
        m_player.attach(m_campaign.get(), &Controller().session().packet_sender());
        m_player.set_campaign(m_campaign.get());
        // "0;0" names chapter0's level0, the only level in the campaign.
        Progress().set_level_id_curr(velko::PooledString("0;0"));
    }

    core::CampaignProgressBase& Progress() { return *m_player.progress(); }

    // Sets the current level's score (the money) to the amount.
    void SetMoney(std::int32_t amount)
    {
        // Score 0 is the current level's score that the tip purchase charges.
        const std::int32_t now = Progress().score(0);
        // The score is moved with a decrease or an increase by the exact difference; going from
        // 249 to 5000, for example, adds 4751.
        if (now > amount)
            Progress().dec_score(now - amount, logic::ScoreEvent::foul_penalty);
        else if (now < amount)
            Progress().inc_score(amount - now, logic::ScoreEvent::coin_prize);
        ASSERT_EQ(Progress().score(0), amount);
    }

    // Declared before the player, so the player, which points at the campaign, is destroyed first.
    std::unique_ptr<core::CampaignGraph> m_campaign;
    logic::Game m_game;
    core::CampaignPlayer m_player;
};

TEST_F(TipBuyTest, TheCostIsShownAndOkIsDisabledBelowIt)
{
    // The cost is 250, from the common skin's cost0, so 249 is one coin short and 250 is exactly
    // enough.
    for (const auto& [money, enabled] : std::vector<std::pair<std::int32_t, bool>>{{249, false}, {250, true}, {900, true}}) {
        SCOPED_TRACE(money);
        SetMoney(money);
        // This test's game keeps its default tip progress; only the cost, text and button states
        // are checked.
        auto dialog = gui::create_tip_buy_screen(m_system.get(), m_game, m_player);
        EXPECT_EQ(dialog->cost(), 250);
        EXPECT_EQ(dialog->text().text(), u"A tip costs 250 coins.");
        // The OK button is disabled below the cost, while Cancel stays enabled at any amount.
        EXPECT_EQ(dialog->button("/ok")->is_enabled(), enabled);
        EXPECT_TRUE(dialog->button("/cancel")->is_enabled());
    }
}

TEST_F(TipBuyTest, OkAndEnterBuyWhenTheMoneySufficesAndCloseInEveryCase)
{
    struct Case {
        const char* input;
        std::int32_t money;
        bool bought;
        bool pops;  // a click on a disabled "/ok" does nothing at all
    };
    // With too little money, Enter still closes the dialog without buying, while a click on the
    // disabled OK does nothing.
    const std::vector<Case> cases = {
        {"enter", 250, true, true},    {"/ok", 250, true, true},      // all the money
        {"enter", 249, false, true},   {"/ok", 249, false, false},    // one short: Enter only closes
        {"esc", 5000, false, true},    {"/cancel", 5000, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " with " + std::to_string(c.money));
        SetMoney(c.money);
        // Each case uses a fresh game, so tip progress from a previous case does not carry over.
        logic::Game game;
        game.add_tip_progress(-1.0f);  // the tip is not charged
        auto dialog = gui::create_tip_buy_screen(m_system.get(), game, m_player);
        Show(*dialog);
        const std::string input = c.input;
        if (input == "enter")
            Key(13);
        else if (input == "esc")
            Key(27);
        else
            Click(*dialog->button(input));
        // A purchase takes exactly the cost: with 250 the money drops to 0, otherwise it is
        // unchanged.
        EXPECT_EQ(Progress().score(0), c.bought ? c.money - 250 : c.money);
        EXPECT_FLOAT_EQ(game.tip_progress(), c.bought ? 1.0f : 0.0f);
        // Every case except the click on the disabled OK asks for a pop.
        EXPECT_EQ(m_system->has_pending_pop(), c.pops);
        Close(*dialog);
    }
}

// ---------------------------------------------------------------------------------------------
// Pause

class PauseTest : public DialogsTest {
protected:
    // The controller's pause dialog, shown with its transition run to the end.
    gui::GamePauseScreen& ShowPause()
    {
        // Each call to the getter makes a new pause dialog, so the resume counter is attached
        // again every time the dialog is shown.
        gui::GamePauseScreen* pause = Controller().game_pause_screen();
        pause->set_on_resume([this] { ++m_resumed; });
        m_system->push_modal_screen(pause);
        // The first step applies the push; the drawn frame then gives the wave transition the
        // update at which it ends.
        Step();
        DrawAndStep();
        return *pause;
    }

    void DrawAndStep()
    {
        // A screen-sized image is lent to the widget manager for a single frame and cleared
        // afterwards, so the manager never keeps a pointer to this local.
        Zest::MemoryImage frame;
        frame.Create(screen_width, screen_height);
        Zest::WidgetManager* manager = m_app->mWidgetManager;
        manager->mImage = &frame;
        // Everything is marked dirty so the whole stack is drawn, including the pause dialog and
        // its transition.
        manager->MarkAllDirty();
        manager->DrawDirtyWidgets();
        manager->mImage = nullptr;
        Step();
    }

    int m_resumed = 0;
};

TEST_F(PauseTest, AClickAnywhereOrSpaceResumesOtherKeysDoNot)
{
    // The key inputs are Space (32), Enter (13), Esc (27) and the letter 'A'.
    enum Input { click_centre, click_corner, space, enter, escape, letter };
    const std::vector<std::pair<Input, bool>> cases = {{click_centre, true}, {click_corner, true}, {space, true},
                                                       {enter, false},       {escape, false},      {letter, false}};
    for (const auto& [input, resumes] : cases) {
        SCOPED_TRACE(input);
        m_resumed = 0;
        gui::GamePauseScreen& pause = ShowPause();
        ASSERT_EQ(pause.get_push_effect() != nullptr, true);
        const auto at = pause.control()->absolute_position();
        const auto size = pause.control()->dimensions();
        switch (input) {
        case click_centre: ClickAt(at.x + size.width / 2, at.y + size.height / 2); break;
        // The top-right pixel still inside the dialog shows that a click anywhere on it counts,
        // not just at its centre.
        case click_corner: ClickAt(at.x + size.width - 1, at.y); break;
        case space: Key(32); break;
        case enter: Key(13); break;
        case escape: Key(27); break;
        case letter: Key('A'); break;
        }
        // The request is recorded as soon as the input arrives, but nothing else happens until the
        // next step.
        EXPECT_EQ(pause.resume_requested(), resumes);
        // The resume waits for the dialog's own step: the pop is asked for, the callback runs once.
        EXPECT_EQ(m_resumed, 0);
        // At its step, the pause runs the resume callback and asks for its pop; the pop itself
        // happens at the step after that.
        Step();
        EXPECT_EQ(m_resumed, resumes ? 1 : 0);
        EXPECT_EQ(m_system->has_pending_pop(), resumes);
        EXPECT_EQ(m_system->top(), &pause);
        Step();
        EXPECT_EQ(m_system->contains(&pause), !resumes);
        EXPECT_EQ(m_resumed, resumes ? 1 : 0);
        // A pause that did not resume is popped here, so the next iteration shows a fresh one.
        if (!resumes) {
            m_system->pop_screen();
            Step();
        }
    }
}

TEST_F(PauseTest, NothingResumesThePauseWhileItIsNotOnTop)
{
    gui::GamePauseScreen& pause = ShowPause();
    auto over = gui::create_lose_life_screen(m_system.get());
    Show(*over);
    // Both a direct request and Space arrive while another dialog covers the pause, and neither is
    // kept.
    pause.request_resume();
    Key(32);
    Step();
    EXPECT_FALSE(pause.resume_requested());
    EXPECT_EQ(m_resumed, 0);
    Close(*over);
    // On top again it listens.
    Key(32);
    Step();
    EXPECT_EQ(m_resumed, 1);
}

TEST_F(PauseTest, TheApplicationIdlesWhileThePauseIsShownOnTop)
{
    // The application does not idle before any pause is shown.
    ASSERT_EQ(m_app->idle(), 0);
    gui::GamePauseScreen* pause = Controller().game_pause_screen();
    m_system->push_modal_screen(pause);
    Step();
    // The transition still runs.
    EXPECT_NE(pause->push_effect(), nullptr);
    EXPECT_EQ(m_app->idle(), 0);
    DrawAndStep();
    EXPECT_EQ(pause->push_effect(), nullptr);
    EXPECT_NE(m_app->idle(), 0);

    // Another dialog over it ends the idling.
    auto over = gui::create_lose_life_screen(m_system.get());
    Show(*over);
    EXPECT_EQ(m_app->idle(), 0);
    Close(*over);

    // A pause whose transition ends while another dialog is on top does not idle.
    m_system->pop_screen();
    Step();
    gui::GamePauseScreen* second = Controller().game_pause_screen();
    m_system->push_modal_screen(second);
    Step();
    auto cover = gui::create_lose_life_screen(m_system.get());
    Show(*cover);
    // The second pause's transition ends under the covering dialog, and because the pause is not
    // on top, idling stays off.
    DrawAndStep();
    EXPECT_EQ(second->push_effect(), nullptr);
    EXPECT_EQ(m_app->idle(), 0);
    Close(*cover);
}

// ---------------------------------------------------------------------------------------------
// The controller's getters

TEST_F(DialogsTest, EachGetterMakesAFreshDialogInItsSlot)
{
    // Pairs each controller getter with the slot it should fill and the skin key its dialog should
    // have.
    struct Getter {
        gui::ScreenSlot slot;
        std::function<gui::TextDialog*()> get;
        std::string node;
    };
    gui::SessionControllerBase& c = Controller();
    const std::vector<Getter> getters = {
        {gui::ScreenSlot::confirm_remove_player, [&] { return c.confirm_remove_player_screen("Ada"); },
         "menu/confirm-remove-player"},
        {gui::ScreenSlot::game_break, [&] { return c.game_break_screen(); }, "menu/game-break"},
        {gui::ScreenSlot::game_pause, [&] { return c.game_pause_screen(); }, "menu/game-pause"},
        {gui::ScreenSlot::mission_failed, [&] { return c.mission_failed_screen(); }, "menu/mission-failed"},
        {gui::ScreenSlot::lose_life, [&] { return c.lose_life_screen(); }, "menu/lose-life"},
        {gui::ScreenSlot::continue_saved_game, [&] { return c.continue_saved_game_screen(); },
         "menu/continue-saved-game"},
        {gui::ScreenSlot::confirm_remove_results, [&] { return c.confirm_remove_results_screen(); },
         "menu/confirm-remove-results"},
        {gui::ScreenSlot::confirm_close_game, [&] { return c.confirm_close_game_screen(); },
         "menu/confirm-close-game"},
        {gui::ScreenSlot::select_game_mode, [&] { return c.select_game_mode_screen(); }, "menu/select-gamemode"},
    };
    // Each getter is called twice: every call makes a different dialog and puts it in the slot,
    // replacing the previous one. The first pointer is only compared after the second call, never
    // used.
    for (const Getter& getter : getters) {
        SCOPED_TRACE(getter.node);
        gui::TextDialog* first = getter.get();
        EXPECT_EQ(first->skin_key(), getter.node);
        EXPECT_EQ(c.slot(getter.slot), first);
        gui::TextDialog* second = getter.get();
        EXPECT_NE(second, first);
        EXPECT_EQ(c.slot(getter.slot), second);
    }
}

} } // namespace
