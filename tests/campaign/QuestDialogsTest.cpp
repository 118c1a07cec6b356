// The quests at run time: dialogs shown item by item, answers offered by their conditions, and the
// actions of answers and sub-quests.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "campaign/QuestsFixture.h"
#include "support/ErrorText.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace quests_test;
using quests::Quest;

TEST_F(QuestsTest, ShowItemHandsEachItemToItsOwnOperationAndIgnoresAnIndexPastTheEnd)
{
    load(R"(<q><sub_quests><a><dialog>
  <phrase talker="butler" text="Hello"/>
  <question talker="maid" text="Ready?"><answer text="Yes"/></question>
</dialog></a></sub_quests></q>)");
    // The dialog's items are counted across both kinds in file order: index 0 is the phrase, 1 the
    // question.
    const quests::QuestDialog& dialog = *sub_quest("q", "a")->dialog();
    RecordingEvents events;
    // Indices 2 and 1000 lie past the two items; they produce no event and no exception.
    for (std::size_t index : {0u, 1u, 2u, 1000u})
        dialog.show_item(events, index);
    EXPECT_EQ(events.events, (Names{"phrase:butler", "question:maid"}));

    // The accessors raise the standard range error past the end.
    using test_support::error_text;
    // Unlike show_item, the accessors index each kind's own list. There is one phrase and one
    // question, so index 2 is out of range for both, and the question's single answer makes index
    // 1 out of range.
    EXPECT_EQ(error_text<std::out_of_range>([&] { dialog.phrase(2); }), "vector");
    EXPECT_EQ(error_text<std::out_of_range>([&] { dialog.question(2); }), "vector");
    EXPECT_EQ(error_text<std::out_of_range>([&] { dialog.question(1)->answer(1); }), "vector");
}

TEST_F(QuestsTest, IndexOfFindsAnAnswerByIdentityAmongItsQuestionsOwn)
{
    load(R"(<q><sub_quests><a><dialog>
  <question><answer text="same"/><answer text="same"/></question>
  <question><answer text="same"/></question>
</dialog></a></sub_quests></q>)");
    const quests::QuestDialog& dialog = *sub_quest("q", "a")->dialog();
    const auto first = dialog.question(0);
    const auto second = dialog.question(1);
    // index_of compares pointers, not text. The two "same" answers give 0 and 1, an equal-texted
    // answer of the other question gives -1, and so does nullptr.
    EXPECT_EQ(first->index_of(first->answer(0).get()), 0);
    EXPECT_EQ(first->index_of(first->answer(1).get()), 1);
    EXPECT_EQ(first->index_of(second->answer(0).get()), -1);
    EXPECT_EQ(first->index_of(nullptr), -1);
}

TEST_F(QuestsTest, AnAnswerIsOfferedWhenItsConditionsHoldUpToTheFirstThatDoesNot)
{
    // The log line for a malformed quest_status starts with this prefix, and each case appends the
    // offending element and a newline.
    const std::string status_text = "EXPECT: quest_status names a quest and the status \"done\" or \"none\": ";
    const struct {
        std::string conditions;  // the elements of "active_if"
        std::map<std::string, bool> answers;  // the listener's, by tag
        bool active;
        Names asked;  // the conditions the listener was asked
        std::string expectations;
    } cases[] = {
        {"", {}, true, {}, ""},
        {"<has_key/>", {}, false, {"condition:has_key"}, ""},
        {"<has_key/>", {{"has_key", true}}, true, {"condition:has_key"}, ""},
        // The first condition that does not hold ends the test.
        {"<first/><second/>", {{"second", true}}, false, {"condition:first"}, ""},
        {"<first/><second/>", {{"first", true}, {"second", true}}, true, {"condition:first", "condition:second"}, ""},
        // "quest_status" is judged by the answer's quest, never by the listener.
        {R"(<quest_status name="other" status="done"/>)", {}, true, {}, ""},
        {R"(<quest_status name="other" status="none"/><second/>)", {{"second", true}}, false, {}, ""},
        {R"(<quest_status name="q" status="none"/><second/>)", {{"second", true}}, true, {"condition:second"}, ""},
        {R"(<Quest_Status name="q" status="none"/>)", {}, false, {"condition:Quest_Status"}, ""},
        // One that sets no outcome does not hold, and names itself.
        {R"(<quest_status name="missing" status="done"/><second/>)", {{"second", true}}, false, {},
         status_text + R"(<quest_status name="missing" status="done"/>)" + "\n"},
        {R"(<quest_status name="q" status="none"/><quest_status status="none"/>)", {}, false, {},
         status_text + R"(<quest_status status="none"/>)" + "\n"},
        {R"(<quest_status name="other"/>)", {}, false, {}, status_text + R"(<quest_status name="other"/>)" + "\n"},
        {R"(<quest_status name="other" status="open"/>)", {}, false, {},
         status_text + R"(<quest_status name="other" status="open"/>)" + "\n"},
    };
    // Each case loads a fresh table: quest q with one answer under the case's conditions, and an
    // empty quest "other" that is then set to done. So quest_status reads done for "other" and
    // none for q, which has not been changed.
    for (const auto& c : cases) {
        quests::QuestsManager table;
        table.load(write_work_file(
            "conditions.xml",
            dialogs_xml("<q><sub_quests><a><dialog><question><answer><active_if>" + c.conditions +
                        "</active_if></answer></question></dialog></a></sub_quests></q><other/>")));
        table.find("other")->set_status(Quest::status_done);
        // The log length before the check, so only lines written by this case are compared.
        const std::size_t mark = log_text().size();
        RecordingEvents events;
        events.answers = c.answers;
        const auto answer = table.find("q")->sub_quest("a")->dialog()->question(0)->answer(0);
        // For example, quest_status name="q" status="none" holds without asking the listener, then
        // "second" is asked and answers true, so the answer is active. "Quest_Status" differs in
        // case, so it goes to the listener, which answers false.
        EXPECT_EQ(answer->is_active(events), c.active) << c.conditions;
        EXPECT_EQ(events.events, c.asked) << c.conditions;
        EXPECT_EQ(test_world::expectation_lines_since(log_text(), mark), c.expectations) << c.conditions;
    }
}

TEST_F(QuestsTest, TheBaseListenerNeverOffersAConditionThatIsNotBuiltIn)
{
    load(R"(<q><sub_quests><a><dialog><question>
  <answer text="open"/>
  <answer text="keyed"><active_if><has_key key="lamp"/></active_if></answer>
</question></dialog></a></sub_quests></q>)");
    const auto question = sub_quest("q", "a")->dialog()->question(0);
    // The base listener holds no condition of its own: the answer without active_if is offered,
    // the one needing has_key never is.
    quests::QuestsEvents& events = quests::base_quests_events();
    EXPECT_TRUE(question->answer(0)->is_active(events));
    EXPECT_FALSE(question->answer(1)->is_active(events));
}

TEST_F(QuestsTest, ASetStatusActionDecidesTheStatusConditionsOfLaterAnswers)
{
    load(R"(<q><sub_quests><a><dialog><question>
  <answer text="finish"><actions><set_quest_status status="done"/></actions></answer>
  <answer text="reopen"><actions><set_quest_status status="none"/></actions></answer>
</question></dialog></a></sub_quests></q>
<r><sub_quests><b><dialog><question>
  <answer text="after"><active_if><quest_status name="q" status="done"/></active_if></answer>
  <answer text="before"><active_if><quest_status name="q" status="none"/></active_if></answer>
</question></dialog></b></sub_quests></r>)");
    // q's answers carry status actions, while r's answers are offered according to q's status.
    const auto actions = sub_quest("q", "a")->dialog()->question(0);
    const auto offered = sub_quest("r", "b")->dialog()->question(0);
    RecordingEvents events;
    const auto active = [&] {
        return std::vector<bool>{offered->answer(0)->is_active(events), offered->answer(1)->is_active(events)};
    };
    // q starts with status none, so only "before" is offered.
    EXPECT_EQ(active(), (std::vector<bool>{false, true}));
    // "finish" sets q to done and also disables sub-quest a; "reopen" sets none and sends no
    // event.
    actions->answer(0)->run_actions(events);
    EXPECT_EQ(quest("q")->status(), Quest::status_done);
    EXPECT_EQ(active(), (std::vector<bool>{true, false}));
    actions->answer(1)->run_actions(events);
    EXPECT_EQ(active(), (std::vector<bool>{false, true}));
    // Only the first run sent an event, so setting the status to none does not disable anything.
    EXPECT_EQ(events.events, Names{"disable:a"});
    EXPECT_EQ(expectations(), "");
}

TEST_F(QuestsTest, BuiltInActionsOfASubQuest)
{
    const struct {
        std::string action;
        Names events;
        std::int32_t status;  // the quest's, from done
        std::u16string detail;
        bool b_opened;
    } cases[] = {
        {R"(<enable_sub_quest name="b"/>)", {"enable:b"}, 1, u"", false},
        {R"(<enable_sub_quest name="missing"/>)", {}, 1, u"", false},
        {R"(<enable_sub_quest/>)", {}, 1, u"", false},
        // An empty name stands for the sub-quest that runs the action.
        {R"(<disable_sub_quest name=""/>)", {"disable:a"}, 1, u"", false},
        {R"(<disable_sub_quest name="b"/>)", {"disable:b"}, 1, u"", false},
        {R"(<disable_sub_quest name="missing"/>)", {}, 1, u"", false},
        {R"(<disable_sub_quest/>)", {}, 1, u"", false},
        {R"(<next_sub_quest name="b"/>)", {"enable:b", "disable:a"}, 1, u"", false},
        {R"(<next_sub_quest name="missing"/>)", {"disable:a"}, 1, u"", false},
        {R"(<next_sub_quest/>)", {}, 1, u"", false},
        {R"(<open_next_sub_quest name="b"/>)", {"enable:b", "disable:a"}, 1, u"", true},
        {R"(<open_next_sub_quest name="missing"/>)", {"disable:a"}, 1, u"", false},
        {R"(<open_next_sub_quest/>)", {}, 1, u"", false},
        {R"(<set_quest_status status="done"/>)", {"disable:a"}, 1, u"", false},
        {R"(<set_quest_status status="none"/>)", {}, 0, u"", false},
        {R"(<set_quest_status status="Done"/>)", {}, 1, u"", false},
        {R"(<set_quest_status/>)", {}, 1, u"", false},
        {R"(<set_detail text="Found the key"/>)", {}, 1, u"Found the key", false},
        {R"(<set_detail/>)", {}, 1, u"", false},
        // Any other tag goes to the listener.
        {R"(<give item="coin"/>)", {"action:give"}, 1, u"", false},
        {R"(<Set_Detail text="x"/>)", {"action:Set_Detail"}, 1, u"", false},
    };
    // Each case uses a fresh table with the action in sub-quest a and an empty b. q is set to done
    // first, so the cases' status 1 stays unless set_quest_status status="none" drops it to 0.
    for (const auto& c : cases) {
        quests::QuestsManager table;
        table.load(write_work_file("actions.xml", dialogs_xml("<q><sub_quests><a><actions>" + c.action +
                                                              "</actions></a><b/></sub_quests></q>")));
        const auto q = table.find("q");
        q->set_status(Quest::status_done);
        RecordingEvents events;
        // As the cases show, the name-taking actions do nothing when the name is missing.
        // next_sub_quest and open_next_sub_quest still disable a when the name matches no
        // sub-quest, and only open_next_sub_quest opens b.
        q->sub_quest("a")->run_actions(events);
        EXPECT_EQ(events.events, c.events) << c.action;
        EXPECT_EQ(q->status(), c.status) << c.action;
        EXPECT_EQ(q->detail(), c.detail) << c.action;
        EXPECT_EQ(q->sub_quest("b")->opened(), c.b_opened) << c.action;
        // No action opens the sub-quest that runs it.
        EXPECT_FALSE(q->sub_quest("a")->opened()) << c.action;
    }
}

TEST_F(QuestsTest, AnAnswersActionsRunThroughTheSubQuestThatOwnsItsQuestion)
{
    load(R"(<q><sub_quests><a><dialog><question><answer><dialog><question>
  <answer>
    <actions><disable_sub_quest name=""/><set_detail text="deep"/><give item="coin"/></actions>
  </answer>
</question></dialog></answer></question></dialog></a></sub_quests></q>)");
    // The answer lies two dialogs below a, yet its actions still run through a.
    const auto nested = sub_quest("q", "a")->dialog()->question(0)->answer(0)->next_dialog()->question(0);
    RecordingEvents events;
    nested->answer(0)->run_actions(events);
    // The empty name disables a, the sub-quest that owns the answer's question; set_detail changes
    // q's detail without an event, and "give" goes to the listener.
    EXPECT_EQ(events.events, (Names{"disable:a", "action:give"}));
    EXPECT_EQ(quest("q")->detail(), u"deep");
}

TEST_F(QuestsTest, ACyrillicDetailWidensToItsLetters)
{
    // The same word in a Windows-1251 file and in a UTF-8 file with its byte-order mark.
    const struct {
        std::string file;
    } cases[] = {
        {dialogs_xml("<q><sub_quests><a><actions><set_detail text=\"\xCF\xF0\xE8\xE2\xE5\xF2\"/></actions></a>"
                     "</sub_quests></q>")},
        {"\xEF\xBB\xBF<quests><q><sub_quests><a><actions><set_detail text=\"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0"
         "\xB5\xD1\x82\"/></actions></a></sub_quests></q></quests>"},
    };
    // The first file is read by its declared 8-bit encoding, the second by its byte-order mark,
    // and both must give the same UTF-16 detail.
    for (const auto& c : cases) {
        quests::QuestsManager table;
        table.load(write_work_file("cyrillic.xml", c.file));
        const auto q = table.find("q");
        ASSERT_NE(q, nullptr);
        // The base listener is enough here, since set_detail is handled without it.
        q->sub_quest("a")->run_actions(quests::base_quests_events());
        EXPECT_EQ(q->detail(), u"Привет");
    }
}

} } // namespace
