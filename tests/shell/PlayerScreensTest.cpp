// The player screens on a headless game: the new-player screen's name check, width limit and close
// callback (with and without a way back), and the player list that logs a player in, makes a new one
// and removes one.
#include "shell/PlayerScreens.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "campaign/Profile.h"
#include "campaign/ProfilesList.h"
#include "campaign/Session.h"
#include "base/ConfigStore.h"
#include "base/StringUtils.h"
#include "fenwix/gui/Boxes.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Events.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/TextSpots.h"
#include "framework/text/Font.h"
#include "logic/game/GameAction.h"
#include "shell/Dialogs.h"
#include "shell/GameScreenSystem.h"
#include "shell/SessionController.h"
#include "platform/WindowMessages.h"
#include "HeadlessGame.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = velko::game::gui;
namespace core = velko::game::core;
namespace fenwix = velko::fenwix;
namespace logic = velko::game::logic;

// Skin layout for the three screens and the shared plain dialog. The new-player width 300 and
// default button width 60 are the numbers the prompt and lone-OK centring checks below are
// computed from.
const char* const skin_xml = R"(<menu>
  <dialogs>
    <plain dimensions="300;200"><title position="0;10" color="10;20;30"/><text color="40;50;60"/></plain>
  </dialogs>
  <buttons><default dimensions="60;20"/></buttons>
  <new-player dimensions="300;200">
    <edit position="20;60" dimensions="260;24"/>
    <ok type="default" position="20;150"/>
    <cancel type="default" position="200;150"/>
    <text id="menu/new-player/prompt" color="1;2;3" position_y="30"/>
  </new-player>
  <select-player dimensions="300;200">
    <list-box position="10;10" dimensions="200;120"/>
    <ok type="default" position="220;10"/>
    <new-player type="default" position="220;40"/>
    <remove-player type="default" position="220;70"/>
  </select-player>
  <confirm-remove-player type="plain">
    <text position="10;40"/>
    <name position="0;100" color="200;0;0"/>
    <ok type="default" position="20;150"/>
    <cancel type="default" position="200;150"/>
  </confirm-remove-player>
</menu>
)";

// Texts the screens show. The prompt test expects the new-player text exactly as written here.
const char* const texts_xml = R"(<menu>
  <new-player><text>Enter your name</text></new-player>
  <confirm-remove-player title="Remove the player?" text="The player's progress is lost."/>
</menu>
)";

// Fonts the screens look up by id. The width-limit test measures with the new-player edit font.
const char* const manifest_xml = R"(<ResourceManifest>
  <Resources id="Init">
    <Font id="menu/dialogs/plain/title/font" path="!sys:DejaVu Sans" size="16"/>
    <Font id="menu/dialogs/plain/text/font" path="!sys:DejaVu Sans" size="12"/>
    <Font id="menu/buttons/default/font" path="!sys:DejaVu Sans" size="12"/>
    <Font id="menu/new-player/edit/font" path="!sys:DejaVu Sans" size="14"/>
    <Font id="menu/new-player/prompt" path="!sys:DejaVu Sans" size="14"/>
    <Font id="menu/select-player/list-box/font" path="!sys:DejaVu Sans" size="12"/>
    <Font id="menu/confirm-remove-player/name/font" path="!sys:DejaVu Sans" size="12"/>
  </Resources>
</ResourceManifest>
)";

const char* const common_skin_xml = R"(<menu>
  <game score_initial="1000"><fouls type="cursor_hide" value="3"/></game>
</menu>
)";

// Runs a headless game with the menus above, and gives helpers that drive screens through the real
// input path: key events, window mouse messages and direct edit-box typing.
class PlayerScreensTest : public test_support::HeadlessGameTest {
protected:
    void SetUp() override
    {
        CampaignTestBase::SetUp();
        // StartGame takes the four documents in the order skin, texts, manifest, common skin.
        StartGame({skin_xml, texts_xml, manifest_xml, common_skin_xml});
        Step();
        Step();
        // After two steps only the start screen is on the stack. The tests count stack sizes from
        // this one screen.
        ASSERT_EQ(m_system->stack().size(), 1u);
        // The application's profiles and the last name live in the user's folders, shared by the run.
        ClearProfiles();
        // An empty last-logged name means no list line is preselected by name, so selection falls
        // to the first line.
        velko::user_config().set("profiles/@last_logged", "");
    }

    void TearDown() override
    {
        // The recorders capture this fixture. They are removed before the log-out below, so that
        // log-out is not recorded into m_actions.
        for (const auto& handle : m_handles)
            Session().packet_sender().remove(handle);
        Session().log_out();
        ClearProfiles();
        StopGame();
        CampaignTestBase::TearDown();
    }

    gui::SessionControllerBase& Controller() { return *m_system->session_controller(); }
    core::Session& Session() { return Controller().session(); }
    core::ProfilesList& Profiles() { return Controller().profiles(); }

    // Appends in the given order, which is the order the list screen shows them.
    void AddProfiles(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            Profiles().add(std::make_shared<core::Profile>(name));
    }

    // Removes from index 0 until the list is empty. Clearing an already empty list does nothing.
    void ClearProfiles()
    {
        while (!Profiles().empty())
            Profiles().remove_at(0);
    }

    // Returns the marker "<nobody>" when no profile is logged in, so tests can compare against a
    // plain string.
    std::string CurrentName()
    {
        const auto profile = Session().current_profile();
        return profile ? profile->name() : std::string("<nobody>");
    }

    // Records the log-in (40) and log-out (41) actions in the order they are sent.
    void RecordLogins()
    {
        // Each registration returns a handle, kept so TearDown can remove it.
        for (const int type : {40, 41})
            m_handles.push_back(Session().packet_sender().add(
                type, [this](const logic::GameAction& action) { m_actions.push_back(action.type()); }));
    }

    // One step lets the pushed screen reach the top. The ASSERT only ends this helper on failure,
    // not the calling test.
    void PushModal(fenwix::BasicScreen* screen)
    {
        m_system->push_modal_screen(screen);
        Step();
        ASSERT_EQ(m_system->top(), screen);
    }

    void Press(int key)
    {
        // Key codes used below are 13 (Enter) and 27 (Escape), with no repeat flag.
        fenwix::KeyPressEvent event(&m_system->input(), key, false);
        m_system->dispatch_event(&event);
    }

    // Moves the mouse onto the button, then presses and releases the left button there.
    void Click(const fenwix::Control& button)
    {
        const auto at = button.absolute_position();
        // Packs the point as window messages do: x in the low 16 bits, y in the high 16. A button
        // at (20,150) gives x 23 and y 153, so lparam is 23 | (153 << 16) = 10027031. The 3-pixel
        // offset lands inside the button.
        const std::uint32_t lparam = std::uint32_t(at.x + 3) | (std::uint32_t(at.y + 3) << 16);
        for (const std::uint32_t message : {platform::WM_MOUSEMOVE, platform::WM_LBUTTONDOWN, platform::WM_LBUTTONUP})
            m_system->handle_message(message, 0, lparam);
    }

    // Types into the edit box as the keyboard would, then runs the box's update step.
    static void Type(gui::NewPlayerScreen& screen, const std::u16string& text)
    {
        for (const char16_t c : text)
            screen.edit_box().OnKeyChar(c);
        screen.edit_box().Update();
    }

    // Sends key code 8 to the edit box as a key-down, then runs its update step so the check for
    // the shortened name is applied.
    static void Backspace(gui::NewPlayerScreen& screen)
    {
        screen.edit_box().OnKeyDown(8);
        screen.edit_box().Update();
    }

    // Action types in the order the recorders received them.
    std::vector<int> m_actions;
    std::vector<logic::GamePacketHandle> m_handles;
};

TEST_F(PlayerScreensTest, OkFollowsTheNameCheck)
{
    AddProfiles({"Anna"});
    // true means the screen has a way back (Cancel and Escape).
    gui::NewPlayerScreen* screen = Controller().new_player_screen(true);
    PushModal(screen);
    fenwix::ImageTextPushButton& ok = screen->ok_button();
    // An empty name cannot be accepted, so OK starts disabled.
    EXPECT_FALSE(ok.is_enabled());
    // The keyboard goes to the name at once.
    EXPECT_EQ(m_app->mWidgetManager->mFocusWidget, &screen->edit_box());

    struct Step {
        const char* what;
        std::u16string typed;
        int backspaces;
        bool enabled;
    };
    // Each step adds to the text left by the last. "Ann" is new, so OK is on. Adding "a" gives
    // "Anna", which exists, so OK is off. One backspace gives "Ann" again, so OK is on. Three more
    // backspaces leave "", so OK is off.
    const Step steps[] = {
        {"a new name", u"Ann", 0, true},
        {"an existing name", u"a", 0, false},
        {"a new name again", u"", 1, true},
        {"the last character deleted", u"", 3, false},
    };
    for (const Step& step : steps) {
        Type(*screen, step.typed);
        for (int i = 0; i < step.backspaces; ++i)
            Backspace(*screen);
        EXPECT_EQ(ok.is_enabled(), step.enabled) << step.what;
    }
    // The box is empty after the last step, so the entered name is too.
    EXPECT_EQ(screen->entered_name(), "");
}

TEST_F(PlayerScreensTest, ANameWiderThanTheLimitLosesItsTail)
{
    gui::NewPlayerScreen* screen = Controller().new_player_screen(true);
    PushModal(screen);
    // Forty wide characters cannot fit, so the box must cut the name.
    const std::u16string typed(40, u'W');
    Type(*screen, typed);

    const std::u16string& kept = screen->edit_box().text();
    Zest::Font* font = fenwix::skin()->font("menu/new-player/edit/font");
    EXPECT_FALSE(kept.empty());
    EXPECT_LT(kept.size(), typed.size());
    // The kept text fits in 100 pixels, and one more W would not. So the cut falls at the last
    // character that fits, not earlier.
    EXPECT_LE(font->GetStringWidth(kept), 100);
    EXPECT_GT(font->GetStringWidth(kept + u"W"), 100);
}

TEST_F(PlayerScreensTest, ThePromptIsCentredAtItsSkinHeight)
{
    gui::NewPlayerScreen* screen = Controller().new_player_screen(true);
    const fenwix::TextSpot& prompt = screen->prompt();
    EXPECT_EQ(prompt.text(), u"Enter your name");
    EXPECT_GT(prompt.dimensions().width, 0);
    // Centred in the 300-wide screen: a prompt 120 wide would sit at x 90. The y comes from
    // position_y in the skin.
    EXPECT_EQ(prompt.position().x, (300 - prompt.dimensions().width) / 2);
    EXPECT_EQ(prompt.position().y, 30);
}

// Enter on the new-player screen opened from the list: an empty name only closes the new-player
// screen; any other name logs that player in (made first when new) and closes both.
TEST_F(PlayerScreensTest, EnterOnTheNewPlayerScreenFromTheList)
{
    struct Case {
        const char* what;
        std::u16string typed;
        std::size_t screens_left;
        std::size_t profiles;
        std::string current;
    };
    // The screen count includes the start screen. The list and the new-player screen make 3. An
    // empty name pops only the new-player screen, leaving 2. A name pops both, leaving 1. Only
    // "Boris" adds a profile.
    const Case cases[] = {
        {"empty", u"", 2, 2, "<nobody>"},
        {"existing", u"Anna", 1, 2, "Anna"},
        {"new", u"Boris", 1, 3, "Boris"},
    };
    for (const Case& c : cases) {
        AddProfiles({"Anna", "Vera"});
        Session().log_out();
        gui::SelectPlayerScreen* list = Controller().select_player_screen();
        PushModal(list);
        list->open_new_player();
        // The new-player screen is pushed on a later step, so the top is read only after it.
        Step();
        auto* entry = dynamic_cast<gui::NewPlayerScreen*>(m_system->top());
        ASSERT_NE(entry, nullptr) << c.what;
        EXPECT_TRUE(entry->cancel_allowed());
        Type(*entry, c.typed);
        Press(13);
        Step();
        EXPECT_EQ(m_system->stack().size(), c.screens_left) << c.what;
        EXPECT_EQ(Profiles().size(), c.profiles) << c.what;
        EXPECT_EQ(CurrentName(), c.current) << c.what;

        // Pops back to the start screen and clears profiles, so each case starts from the same
        // stack and the same two names.
        while (m_system->stack().size() > 1) {
            m_system->pop_screen();
            Step();
        }
        ClearProfiles();
    }
}

TEST_F(PlayerScreensTest, WithoutCancelOnlyANameLeavesTheScreen)
{
    std::vector<std::string> closed;
    // false gives no way back: no Cancel, and Escape is ignored.
    gui::NewPlayerScreen* screen = Controller().new_player_screen(false);
    screen->set_on_close([&closed](const std::string& name) { closed.push_back(name); });
    PushModal(screen);

    EXPECT_FALSE(screen->cancel_button().is_visible());
    // With Cancel hidden, OK is centred: (300 - 60) / 2 = 120, in place of the skin's x of 20. The
    // skin's y is kept.
    EXPECT_EQ(screen->ok_button().position().x, (300 - 60) / 2);
    EXPECT_EQ(screen->ok_button().position().y, 150);

    // Enter on an empty name and Escape both leave the callback unrun.
    Press(13);  // an empty name
    Press(27);
    EXPECT_TRUE(closed.empty());

    Type(*screen, u"Eve");
    Press(13);
    EXPECT_EQ(closed, (std::vector<std::string>{"Eve"}));
    // The owner pops it.
    EXPECT_EQ(m_system->top(), screen);
}

// With a way back, Escape closes even though a name was typed, and reports the empty name rather
// than the typed one.
TEST_F(PlayerScreensTest, CancelAndEscapeCloseWithAnEmptyNameWhenAllowed)
{
    std::vector<std::string> closed;
    gui::NewPlayerScreen* screen = Controller().new_player_screen(true);
    screen->set_on_close([&closed](const std::string& name) { closed.push_back(name); });
    PushModal(screen);
    Type(*screen, u"Eve");
    Press(27);
    EXPECT_EQ(closed, (std::vector<std::string>{""}));
}

TEST_F(PlayerScreensTest, TheButtonsDoWhatTheirKeysDo)
{
    AddProfiles({"Anna"});
    gui::SelectPlayerScreen* list = Controller().select_player_screen();
    PushModal(list);
    // The click goes through window messages, so this checks the button's hit area as well as its
    // handler.
    Click(list->new_player_button());
    Step();
    auto* entry = dynamic_cast<gui::NewPlayerScreen*>(m_system->top());
    ASSERT_NE(entry, nullptr);

    // Cancel returns to the list without adding a profile.
    Click(entry->cancel_button());
    Step();
    ASSERT_EQ(m_system->top(), list);
    EXPECT_EQ(Profiles().size(), 1u);

    list->open_new_player();
    Step();
    entry = dynamic_cast<gui::NewPlayerScreen*>(m_system->top());
    ASSERT_NE(entry, nullptr);
    Type(*entry, u"Eve");
    Click(entry->ok_button());
    Step();
    EXPECT_EQ(CurrentName(), "Eve");
    // OK with a new name makes and logs in that player, and closes both screens, as Enter does.
    EXPECT_EQ(m_system->stack().size(), 1u);
}

TEST_F(PlayerScreensTest, TheListShowsTheProfilesAndSelectsTheLastLoggedIn)
{
    AddProfiles({"Anna", "Boris", "Vera"});
    Session().set_current_profile(Profiles().find("Boris"));
    Session().log_out();
    gui::SelectPlayerScreen* screen = Controller().select_player_screen();
    fenwix::ListBox& list = screen->list_box();
    // Lines follow the order the profiles were added.
    ASSERT_EQ(list.line_count(), 3);
    EXPECT_EQ(list.find_line(u"Anna"), 0);
    EXPECT_EQ(list.find_line(u"Vera"), 2);
    EXPECT_EQ(list.selection(), 1);

    // A last name that no profile has: the first line.
    Profiles().remove_at(1);
    screen->refresh();
    EXPECT_EQ(list.line_count(), 2);
    EXPECT_EQ(list.selection(), 0);
}

TEST_F(PlayerScreensTest, WithoutProfilesNothingIsSelectedAndOkAndRemoveStayDisabled)
{
    gui::SelectPlayerScreen* screen = Controller().select_player_screen();
    PushModal(screen);
    EXPECT_EQ(screen->list_box().line_count(), 0);
    EXPECT_EQ(screen->list_box().selection(), -1);
    EXPECT_FALSE(screen->ok_button().is_enabled());
    EXPECT_FALSE(screen->remove_player_button().is_enabled());
    EXPECT_TRUE(screen->new_player_button().is_enabled());

    // With no line selected, Enter and the remove request do nothing. No confirmation is pushed.
    Press(13);
    screen->ask_remove_player();
    Step();
    EXPECT_EQ(m_system->top(), screen);
}

TEST_F(PlayerScreensTest, ADoubleClickLogsOutThenLogsTheLineIn)
{
    AddProfiles({"Anna", "Boris"});
    Session().set_current_profile(Profiles().find("Anna"));
    RecordLogins();
    gui::SelectPlayerScreen* screen = Controller().select_player_screen();
    PushModal(screen);
    // With profiles present a line is selected, so OK is enabled.
    EXPECT_TRUE(screen->ok_button().is_enabled());

    screen->list_box().on_double_click(1);
    EXPECT_EQ(m_actions, (std::vector<int>{41, 40}));
    EXPECT_EQ(CurrentName(), "Boris");
    EXPECT_EQ(Session().last_logged_profile_name(), "Boris");
    Step();
    EXPECT_EQ(m_system->stack().size(), 1u);
}

TEST_F(PlayerScreensTest, RemovingTheFirstOfThreeLeavesThirdThenSecond)
{
    AddProfiles({"Anna", "Boris", "Vera"});
    gui::SelectPlayerScreen* screen = Controller().select_player_screen();
    PushModal(screen);
    // No last name is stored, so the first line, Anna, is selected.
    ASSERT_EQ(screen->list_box().selection(), 0);

    screen->ask_remove_player();
    Step();
    auto* confirm = dynamic_cast<gui::ConfirmRemovePlayerScreen*>(m_system->top());
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->name_line().text(), u"Anna");
    // Enter confirms the removal.
    Press(13);
    Step();

    ASSERT_EQ(m_system->top(), screen);
    ASSERT_EQ(Profiles().size(), 2u);
    fenwix::ListBox& list = screen->list_box();
    EXPECT_EQ(list.line_count(), 2);
    // The checked order is Vera then Boris, not the order added (Boris then Vera).
    EXPECT_EQ(list.find_line(u"Vera"), 0);
    EXPECT_EQ(list.find_line(u"Boris"), 1);
}

TEST_F(PlayerScreensTest, EscapeOnTheRemovalConfirmationKeepsThePlayer)
{
    AddProfiles({"Anna", "Boris"});
    gui::SelectPlayerScreen* screen = Controller().select_player_screen();
    PushModal(screen);
    screen->ask_remove_player();
    Step();
    // Escape cancels the confirmation, returning to the list with both profiles kept.
    Press(27);
    Step();
    EXPECT_EQ(m_system->top(), screen);
    EXPECT_EQ(Profiles().size(), 2u);
}

// The name is kept in the game's 8-bit code page and shown again as it was typed.
TEST_F(PlayerScreensTest, ACyrillicNameShowsInTheListAsTyped)
{
    const std::u16string typed = u"Иван";
    gui::SelectPlayerScreen* list = Controller().select_player_screen();
    PushModal(list);
    list->open_new_player();
    Step();
    auto* entry = dynamic_cast<gui::NewPlayerScreen*>(m_system->top());
    ASSERT_NE(entry, nullptr);
    Type(*entry, typed);
    EXPECT_TRUE(entry->ok_button().is_enabled());
    Press(13);
    Step();

    // The stored name is four bytes, one per typed letter.
    EXPECT_EQ(CurrentName(), "\xC8\xE2\xE0\xED");
    // A fresh list screen converts the stored bytes back, so the line matches the typed text. Eve
    // being the last logged in makes it the selected line.
    gui::SelectPlayerScreen* again = Controller().select_player_screen();
    EXPECT_EQ(again->list_box().find_line(typed), 0);
    EXPECT_EQ(again->list_box().selection(), 0);
}

// Names that narrow to the same bytes are one name.
TEST_F(PlayerScreensTest, NamesThatNarrowAlikeAreOneName)
{
    // The existing profile is named "?", which the narrowed character collides with.
    AddProfiles({"?"});
    gui::NewPlayerScreen* screen = Controller().new_player_screen(true);
    PushModal(screen);
    Type(*screen, u"\u0100");  // outside the code page: "?"
    EXPECT_EQ(screen->entered_name(), "?");
    EXPECT_FALSE(screen->ok_button().is_enabled());
}

} } // namespace
