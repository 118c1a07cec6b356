// The campaign's talks on a headless game, over quests read from a dialogs file of the test's own:
// paging through phrases, the OK of the last one, the answers a question offers and where they are
// placed, the key each reports, sub-dialogs and the way back, the end of a talk, missing talkers
// and missing dialogs; and the scenario action's picture and phrase.
#include "shell/QuestDialogScreen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "campaign/Quests.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Events.h"
#include "fenwix/gui/Spots.h"
#include "fenwix/gui/TextSpots.h"
#include "framework/display/Image.h"
#include "framework/imagelib/ImageLib.h"
#include "shell/SessionController.h"
#include "support/ErrorText.h"
#include "HeadlessGame.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = velko::game::gui;
namespace fenwix = velko::fenwix;
namespace quests = velko::fenwix::quests;
namespace fs = std::filesystem;
using velko::dusk_grove::QuestDialogScreen;
using velko::dusk_grove::ScenarioActionScreen;

// Quest dialog layout. Answers start at (80,120) and each next one is 30 pixels lower. The talker
// picture sits at (10,10) with the size of its image.
const char* const skin_xml = R"(<menu>
  <quest_dialog position="0;0" dimensions="400;300">
    <talker position="10;10"/>
    <text position="80;10" dimensions="300;60" color="1;2;3"/>
    <next position="350;250" dimensions="20;20"/>
    <prev position="320;250" dimensions="20;20"/>
    <ok position="10;250" dimensions="60;20"/>
    <answer dimensions="200;20"/>
    <answers position="80;120" offset="0;30"/>
  </quest_dialog>
  <scenario-action position="0;0" dimensions="400;300">
    <next position="350;250" dimensions="20;20"/>
    <text position="20;200" dimensions="300;80"/>
  </scenario-action>
</menu>
)";

// Caption the OK button shows, as Captions returns it.
const char* const texts_xml = R"(<menu><buttons><ok>OK</ok></buttons></menu>
)";

// Talker pictures are found by id "root/quests/talkers/<talker>". Only maid and butler have one,
// so the ghost talker has no picture.
const char* const manifest_xml = R"(<ResourceManifest>
  <Resources id="Init">
    <Font id="root/quests/font" path="!sys:DejaVu Sans" size="12"/>
    <Font id="DebugFont" path="!sys:DejaVu Sans Mono" size="12"/>
    <Image id="root/quests/talkers/maid" path="pictures/maid.png"/>
    <Image id="root/quests/talkers/butler" path="pictures/butler.png"/>
  </Resources>
</ResourceManifest>
)";

// Common game settings StartGame needs, unused by the checks here.
const char* const common_skin_xml = R"(<menu><game score_initial="1000"><fouls type="cursor_hide" value="3"/></game></menu>
)";

// "flag" holds while the listener's flag is up; "set_flag" raises it; every other action is noted.
const char* const dialogs_xml = R"(<quests><q><sub_quests>
  <one holder="maid"><dialog><phrase talker="maid" text="Hello."/></dialog><actions><note what="one"/></actions></one>
  <two holder="maid"><dialog><phrase talker="maid" text="First."/><phrase talker="butler" text="Second."/></dialog></two>
  <ask holder="maid">
    <dialog>
      <question talker="maid" text="Which way?">
        <answer text="Back"><active_if><flag/></active_if></answer>
        <answer text="Left"/>
        <answer text="Ask more">
          <dialog>
            <phrase talker="butler" text="Let me think."/>
            <question talker="butler" text="Shall I open the back door?">
              <answer text="Please"><actions><set_flag/></actions></answer>
            </question>
          </dialog>
        </answer>
        <answer text="Right"><actions><note what="right"/></actions></answer>
      </question>
    </dialog>
    <actions><note what="ask"/></actions>
  </ask>
  <stranger holder="ghost"><dialog><phrase talker="ghost" text="Boo."/></dialog></stranger>
  <mute holder="maid"><actions><note what="mute"/></actions></mute>
  <hollow holder="maid"><dialog/><actions><note what="hollow"/></actions></hollow>
  <scene holder="narrator"><dialog><phrase talker="narrator" text="The gate opens."/></dialog><actions><note what="scene"/></actions></scene>
</sub_quests></q></quests>
)";

// Notes the actions it is given and answers the "flag" condition.
class RecordingEvents : public quests::QuestsEvents {
public:
    explicit RecordingEvents(std::vector<std::string>& log) : m_log(log) {}
    void on_action(const quests::QuestTag& action) override
    {
        // set_flag only raises the flag and is not logged. That is why the sub-dialog test's log
        // holds only answers.
        if (action.name() == "set_flag") {
            flag = true;
            return;
        }
        std::string what;
        // Reads the what attribute into the string. The note actions all carry one.
        action.attribute("what", what);
        m_log.push_back("action " + what);
    }
    // Only a "flag" condition can hold, and only once set_flag has run. Every other condition is
    // false.
    bool on_condition(const quests::QuestTag& condition) override { return condition.name() == "flag" && flag; }

    bool flag = false;

private:
    // Shared with the fixture, so actions and answers land in one log in the order they happened.
    std::vector<std::string>& m_log;
};

class QuestDialogScreenTest : public test_support::HeadlessGameTest {
protected:
    void SetUp() override
    {
        CampaignTestBase::SetUp();
        // The callback writes the two talker pictures, the gate picture and the dialogs file into
        // the work folder. The manifest refers to pictures by path relative to that folder.
        StartGame({skin_xml, texts_xml, manifest_xml, common_skin_xml}, [this] {
            WritePicture("pictures/maid.png", 30, 40);
            WritePicture("pictures/butler.png", 32, 44);
            WritePicture("pictures/gate.png", 400, 300);
            write("dialogs.xml", dialogs_xml);
        });
        // Quests are read after the game has started, from the file the callback wrote.
        m_quests.load(work_path("dialogs.xml"));
        ASSERT_NE(m_quests.find("q"), nullptr);
        Step();
        Step();
        ASSERT_FALSE(m_system->is_empty());
        // The screen under every talk. Each test expects it back on top once a talk ends.
        m_start = m_system->top();
    }

    void TearDown() override
    {
        // The screens go while their screen system stands.
        m_dialog.reset();
        if (m_system && m_system->session_controller())
            m_system->session_controller()->clear_kept_screens();
        StopGame();
        CampaignTestBase::TearDown();
    }

    void WritePicture(const std::string& relative, int width, int height)
    {
        const fs::path path = work_path(relative);
        fs::create_directories(path.parent_path());
        Zest::ImageLib::Image picture;
        // The picture's size becomes the talker's dimensions. The tests compare against 30x40 for
        // maid and 32x44 for butler.
        ASSERT_TRUE(picture.Create(width, height));
        for (int i = 0; i < width * height; ++i)
            picture.GetBits()[i] = 0xff806040u;
        ASSERT_TRUE(Zest::ImageLib::WritePNGImage(path.string(), &picture));
    }

    std::shared_ptr<quests::QuestDialogHolder> SubQuest(const std::string& name)
    {
        return m_quests.find("q")->sub_quest(name);
    }

    // The talk of the sub-quest, reporting answers and its close to the log, pushed modally and on top.
    QuestDialogScreen& Talk(const std::string& sub_quest)
    {
        m_dialog = std::make_shared<QuestDialogScreen>(
            m_system.get(), SubQuest(sub_quest), m_events,
            [this](const std::string& key) { m_log.push_back("answer " + key); });
        m_dialog->set_on_close([this] {
            // Notes whether the screen had already asked to be popped when the close callback ran.
            // The tests expect "close, pop asked" in every close shown here.
            m_log.push_back(std::string("close") + (m_system->has_pending_pop() ? ", pop asked" : ""));
        });
        m_system->session_controller()->push_modal_screen(m_dialog);
        Step();
        EXPECT_EQ(m_system->top(), m_dialog.get());
        FadeIn(*m_dialog);
        return *m_dialog;
    }

    void Click(const fenwix::Control& control)
    {
        const auto at = control.absolute_position();
        const auto size = control.dimensions();
        // Aims at the centre of the control, then sends a press and a release there, as one
        // selection.
        m_system->input().set_position(at.x + size.width / 2, at.y + size.height / 2);
        fenwix::SelectPressEvent press(&m_system->input());
        m_system->dispatch_event(&press);
        fenwix::SelectReleaseEvent release(&m_system->input());
        m_system->dispatch_event(&release);
    }

    static std::vector<std::u16string> Captions(const QuestDialogScreen::DialogPage& page)
    {
        std::vector<std::u16string> captions;
        // Hidden buttons are skipped, so this lists what the player is offered, in order.
        for (const auto& button : page.buttons())
            if (button->is_visible())
                captions.push_back(button->text());
        return captions;
    }

    quests::QuestsManager m_quests;
    std::vector<std::string> m_log;
    // Declared after m_log, so the reference binds to an already built vector.
    RecordingEvents m_events{m_log};
    // Keeps the talk alive while the test holds a reference to it. It is reset first in TearDown.
    std::shared_ptr<QuestDialogScreen> m_dialog;
    velko::screens::Screen* m_start = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Phrases

TEST_F(QuestDialogScreenTest, OnePhraseShowsNoPagingAndItsOkEndsTheTalk)
{
    QuestDialogScreen& talk = Talk("one");
    QuestDialogScreen::DialogPage& page = talk.root_page();
    EXPECT_FALSE(page.next_button().is_visible());
    EXPECT_FALSE(page.prev_button().is_visible());
    // One phrase is also the last, so its OK is offered at once.
    EXPECT_EQ(Captions(page), (std::vector<std::u16string>{u"OK"}));
    EXPECT_EQ(page.text().text(), u"Hello.");
    // The talker is placed at the skin position, with the maid picture's 30x40 size.
    EXPECT_EQ(page.talker().position(), (velko::math::Point2<int>{10, 10}));
    EXPECT_EQ(page.talker().dimensions(), (velko::math::Dimensions2<int>{30, 40}));
    EXPECT_EQ(page.text().position(), (velko::math::Point2<int>{80, 10}));

    Click(*page.buttons().at(0));
    // OK runs the holder's action before the close callback. The pop is already pending when the
    // callback runs.
    EXPECT_EQ(m_log, (std::vector<std::string>{"action one", "close, pop asked"}));
    Step();
    EXPECT_EQ(m_system->top(), m_start);
}

TEST_F(QuestDialogScreenTest, APhraseBeforeTheLastHidesItsOkAndThePlayerPages)
{
    QuestDialogScreen& talk = Talk("two");
    QuestDialogScreen::DialogPage& page = talk.root_page();
    EXPECT_TRUE(page.next_button().is_visible());
    EXPECT_TRUE(page.next_button().is_enabled());
    EXPECT_FALSE(page.prev_button().is_enabled());
    // OK stays hidden until the last phrase, so no button is offered.
    EXPECT_TRUE(Captions(page).empty());
    EXPECT_EQ(page.text().text(), u"First.");

    Click(page.next_button());
    EXPECT_EQ(page.index(), 1u);
    EXPECT_EQ(page.text().text(), u"Second.");
    // The talker picture follows the phrase: the second phrase is the butler's, 32x44.
    EXPECT_EQ(page.talker().dimensions(), (velko::math::Dimensions2<int>{32, 44}));
    EXPECT_FALSE(page.next_button().is_enabled());
    EXPECT_TRUE(page.prev_button().is_enabled());
    EXPECT_EQ(Captions(page), (std::vector<std::u16string>{u"OK"}));

    Click(page.prev_button());
    EXPECT_EQ(page.text().text(), u"First.");
    // Paging alone runs no action and ends nothing.
    EXPECT_TRUE(m_log.empty());
}

// ---------------------------------------------------------------------------------------------
// Questions

TEST_F(QuestDialogScreenTest, OnlyAnswersWhoseConditionsHoldAreOfferedClosingUpFromTheirPlace)
{
    QuestDialogScreen& talk = Talk("ask");
    QuestDialogScreen::DialogPage& page = talk.root_page();
    // Back needs the flag, which is not up, so it is not offered.
    EXPECT_EQ(Captions(page), (std::vector<std::u16string>{u"Left", u"Ask more", u"Right"}));
    for (std::size_t i = 0; i < page.buttons().size(); ++i) {
        SCOPED_TRACE(i);
        // Offered answers are laid out from the answers position: the first at y 120, the second
        // at 150, the third at 180.
        EXPECT_EQ(page.buttons()[i]->position(), (velko::math::Point2<int>{80, 120 + 30 * static_cast<int>(i)}));
    }
    EXPECT_EQ(page.text().text(), u"Which way?");
}

TEST_F(QuestDialogScreenTest, ASubDialogsAnswerReturnsToTheQuestionWithItsAnswersRebuilt)
{
    QuestDialogScreen& talk = Talk("ask");
    QuestDialogScreen::DialogPage& root = talk.root_page();
    // The third answer offered is the question's third: its key ends in 2.
    Click(*root.buttons().at(1));
    EXPECT_EQ(m_log, (std::vector<std::string>{"answer ask-2"}));
    // The answer with a dialog opens a child page and makes it current. The root's text and
    // answers are hidden meanwhile.
    ASSERT_NE(root.child(), nullptr);
    QuestDialogScreen::DialogPage& child = *root.child();
    EXPECT_EQ(&talk.current_page(), &child);
    EXPECT_FALSE(root.text().is_visible());
    EXPECT_TRUE(Captions(root).empty());
    EXPECT_EQ(child.text().text(), u"Let me think.");

    Click(child.next_button());
    EXPECT_EQ(child.text().text(), u"Shall I open the back door?");
    ASSERT_EQ(Captions(child), (std::vector<std::u16string>{u"Please"}));
    Click(*child.buttons().at(0));
    // Please is the child question's first answer, so its key ends in 0. Its action raises the
    // flag.
    EXPECT_EQ(m_log, (std::vector<std::string>{"answer ask-2", "answer ask-0"}));
    EXPECT_TRUE(m_events.flag);
    // Back on the question, whose answers now include the one the flag opens.
    EXPECT_TRUE(root.text().is_visible());
    EXPECT_FALSE(child.text().is_visible());
    EXPECT_EQ(Captions(root), (std::vector<std::u16string>{u"Back", u"Left", u"Ask more", u"Right"}));
    EXPECT_EQ(m_system->top(), &talk);
    // A sub-dialog's end returns to its question instead of closing the talk.
    EXPECT_FALSE(m_system->has_pending_pop());
}

TEST_F(QuestDialogScreenTest, AnAnswerOnTheRootEndsTheTalkWithTheHoldersActionsThePopAndTheCallback)
{
    QuestDialogScreen& talk = Talk("ask");
    // The third offered answer is Right, the question's fourth, so its key is ask-3. The answer's
    // own action runs before the holder's, then the close.
    Click(*talk.root_page().buttons().at(2));
    EXPECT_EQ(m_log, (std::vector<std::string>{"answer ask-3", "action right", "action ask", "close, pop asked"}));
    Step();
    EXPECT_EQ(m_system->top(), m_start);
}

TEST_F(QuestDialogScreenTest, AnEmptyAnswerCallbackRaisesAtTheFirstAnswer)
{
    // An empty std::function is accepted when the screen is built. Calling it at the first answer
    // throws std::bad_function_call.
    auto talk = std::make_shared<QuestDialogScreen>(m_system.get(), SubQuest("ask"), m_events,
                                                    QuestDialogScreen::AnswerCallback());
    // Answer 1 of question 0 is Left, which has no dialog or action of its own.
    EXPECT_THROW(talk->root_page().on_answer(SubQuest("ask")->dialog()->question(0)->answer(1)),
                 std::bad_function_call);
}

TEST_F(QuestDialogScreenTest, APhrasesTalkerWithoutAPictureRaises)
{
    const std::string error = test_support::error_text<std::runtime_error>([&] {
        // The ghost has no picture in the manifest, so building the screen throws.
        QuestDialogScreen talk(m_system.get(), SubQuest("stranger"), m_events, [](const std::string&) {});
    });
    // The message names the missing resource id.
    EXPECT_EQ(error, "Can not get resource: root/quests/talkers/ghost");
}

// A sub-quest with nothing to say ends at its first step, with the screen below left alone.
TEST_F(QuestDialogScreenTest, ATalkWithoutADialogEndsAtItsFirstStep)
{
    for (const char* name : {"mute", "hollow"}) {
        SCOPED_TRACE(name);
        m_log.clear();
        const std::size_t mark = log_mark();
        QuestDialogScreen& talk = Talk(name);
        // The log text since the mark must mention the sub-quest by name.
        EXPECT_NE(expectations(mark).find(std::string("(sub-quest ") + name + ")"), std::string::npos)
            << expectations(mark);
        // Both runs end during Talk itself: the holder's action, then the close with a pop
        // pending.
        EXPECT_EQ(m_log, (std::vector<std::string>{"action " + std::string(name), "close, pop asked"}));
        Step();
        EXPECT_EQ(m_system->top(), m_start);
        EXPECT_FALSE(m_system->contains(&talk));
        Step();
        // Further steps add nothing, so the talk closed only once.
        EXPECT_EQ(m_log.size(), 2u);
    }
}

// ---------------------------------------------------------------------------------------------
// The scenario action

TEST_F(QuestDialogScreenTest, AScenarioActionShowsItsPictureAndPhraseAndNextEndsIt)
{
    // The picture path has no extension. It names the 400x300 gate picture written in SetUp.
    auto scene = std::make_shared<ScenarioActionScreen>(m_system.get(), SubQuest("scene"), m_events, "pictures/gate");
    scene->set_on_close([this] { m_log.push_back(std::string("close") + (m_system->has_pending_pop() ? ", pop asked" : "")); });
    m_system->session_controller()->push_modal_screen(scene);
    Step();
    ASSERT_EQ(m_system->top(), scene.get());
    FadeIn(*scene);
    const ScenarioActionScreen::DialogPage& page = scene->page();
    ASSERT_NE(page.picture().image(), nullptr);
    EXPECT_EQ(page.picture().position(), (velko::math::Point2<int>{0, 0}));
    // The picture is placed at (0,0) with the gate image's size, 400x300.
    EXPECT_EQ(page.picture().dimensions(), (velko::math::Dimensions2<int>{400, 300}));
    EXPECT_EQ(page.text().text(), u"The gate opens.");
    // The phrase goes to the skin's text position.
    EXPECT_EQ(page.text().position(), (velko::math::Point2<int>{20, 200}));
    EXPECT_TRUE(page.next_button().is_visible());

    Click(page.next_button());
    // Next on the only phrase ends the scene: the holder's action, then the close with a pop
    // pending.
    EXPECT_EQ(m_log, (std::vector<std::string>{"action scene", "close, pop asked"}));
    Step();
    EXPECT_EQ(m_system->top(), m_start);
}

TEST_F(QuestDialogScreenTest, AScenarioPictureThatDoesNotLoadRaises)
{
    const std::string error = test_support::error_text<std::runtime_error>([&] {
        // No picture was written for this path, so building the screen throws.
        ScenarioActionScreen scene(m_system.get(), SubQuest("scene"), m_events, "pictures/missing");
    });
    EXPECT_EQ(error, "Can not load image: pictures/missing");
}

} } // namespace
