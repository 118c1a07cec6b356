// Reading the quests: the dialogs file into the model, the enabled lists, a quest read again, the
// localized texts, damaged files and the demo's dialogs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/QuestsFixture.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace quests_test;
using quests::Quest;
using quests::QuestTag;

QuestTag::Attributes attributes(const QuestTag& tag)
{
    return tag.attributes();
}

Names tag_names(const quests::QuestTags& tags)
{
    Names names;
    for (const QuestTag& tag : tags)
        names.push_back(tag.name());
    return names;
}

template <class Map>
Names keys_of(const Map& map)
{
    Names names;
    for (const auto& entry : map)
        names.push_back(entry.first);
    return names;
}

// Loads two quests through the fixture's load(). The r quest splices raw bytes between raw-string
// pieces, so its header and holder hold bytes above 0x7F.
TEST_F(QuestsTest, TheDialogsFileFillsTheModelAndSkipsWhatItDoesNotName)
{
    // The q quest mixes what the reader knows with what it must skip: the unread attributes detail
    // and status, an unknown third condition attribute, an elsewhere element holding its own
    // sub_quests, a note and an other element, a sub-quest tag a given twice, and a second dialog
    // in a.
    load(R"(<q header="Old house" enabled_sub_quests="a;b" detail="not read" status="1">
  <enable_condition><level_done id="0;1" mode="any" third="3"/></enable_condition>
  <elsewhere><sub_quests><x/></sub_quests></elsewhere>
  <sub_quests>
    <a holder="butler" header="first"><dialog><phrase talker="x" text="y"/></dialog></a>
    <a holder="maid" header="Arrival">
      <dialog><phrase talker="maid" text="replaced"/></dialog>
      <dialog>
        <phrase talker="butler" text="Hello"/>
        <note text="skipped"/>
        <phrase/>
        <question talker="maid" text="Ready?">
          <answer text="Yes">
            <active_if><quest_status name="q" status="none"/><has_key key="lamp"/></active_if>
            <actions><set_quest_status status="done"/><give item="coin" count="2"/></actions>
          </answer>
          <other text="skipped"/>
          <answer>
            <dialog><question talker="butler" text="Sure?"><answer text="Quite"/></question></dialog>
          </answer>
        </question>
      </dialog>
      <actions><enable_sub_quest name="b"/></actions>
    </a>
    <b/>
  </sub_quests>
</q>
<r enabled_sub_quests="" header=")"
         "\xCF"
         R"("><sub_quests><c holder=")"
         "\xCF\xE0"
         R"("/></sub_quests></r>
)");
    // Only q and r become quests. The sub_quests inside elsewhere create nothing.
    ASSERT_EQ(keys_of(m_quests.quests()), (Names{"q", "r"}));
    const auto q = quest("q");
    EXPECT_EQ(q->owner(), &m_quests);
    EXPECT_EQ(q->header(), u"Old house");
    // The file's detail and status attributes are not read, so detail stays empty and status stays
    // none even though the file says status="1".
    EXPECT_EQ(q->detail(), u"");
    EXPECT_EQ(q->status(), Quest::status_none);
    EXPECT_FALSE(q->opened());
    ASSERT_EQ(tag_names(q->enable_conditions()), Names{"level_done"});
    // Condition attributes are kept verbatim as strings, including the unknown third.
    EXPECT_EQ(attributes(q->enable_conditions()[0]),
              (QuestTag::Attributes{{"id", "0;1"}, {"mode", "any"}, {"third", "3"}}));
    // keys_of depends on the map's own iteration order; the loading-again test shows keys coming
    // out as other, q after q was read first.
    EXPECT_EQ(keys_of(q->sub_quests()), (Names{"a", "b"}));
    EXPECT_EQ(q->declared_enabled_sub_quests(), (Names{"a", "b"}));
    EXPECT_EQ(q->enabled_sub_quests(), (Names{"a", "b"}));

    // The later of two sub-quests with one tag remains, and the later of its two dialogs.
    const auto a = sub_quest("q", "a");
    EXPECT_EQ(a->owner(), q.get());
    EXPECT_EQ(a->holder(), "maid");
    EXPECT_EQ(a->header(), u"Arrival");
    EXPECT_FALSE(a->opened());
    EXPECT_EQ(tag_names(a->actions()), Names{"enable_sub_quest"});
    ASSERT_NE(a->dialog(), nullptr);
    const quests::QuestDialog& dialog = *a->dialog();
    // Three items: the Hello phrase, the empty phrase and the question. The note element takes no
    // slot, so the question sits at index 2.
    ASSERT_EQ(dialog.size(), 3u);
    ASSERT_NE(dialog.phrase(0), nullptr);
    // Each item is either a phrase or a question, so exactly one of phrase(i) and question(i) is
    // non-null.
    EXPECT_EQ(dialog.question(0), nullptr);
    EXPECT_EQ(dialog.phrase(0)->talker(), "butler");
    EXPECT_EQ(dialog.phrase(0)->text(), u"Hello");
    ASSERT_NE(dialog.phrase(1), nullptr);
    // An empty phrase element still takes a slot, with empty talker and text.
    EXPECT_EQ(dialog.phrase(1)->talker(), "");
    EXPECT_EQ(dialog.phrase(1)->text(), u"");

    const auto question = dialog.question(2);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(dialog.phrase(2), nullptr);
    EXPECT_EQ(question->owner(), a.get());
    EXPECT_EQ(question->talker(), "maid");
    EXPECT_EQ(question->text(), u"Ready?");
    // The other element between the answers is skipped, leaving two answers.
    ASSERT_EQ(question->answer_count(), 2u);
    const auto yes = question->answer(0);
    EXPECT_EQ(yes->owner(), question.get());
    EXPECT_EQ(yes->text(), u"Yes");
    // An answer without a dialog element has no next dialog.
    EXPECT_EQ(yes->next_dialog(), nullptr);
    // Conditions come from active_if and actions from actions, each in file order.
    EXPECT_EQ(tag_names(yes->conditions()), (Names{"quest_status", "has_key"}));
    EXPECT_EQ(attributes(yes->conditions()[0]), (QuestTag::Attributes{{"name", "q"}, {"status", "none"}}));
    EXPECT_EQ(tag_names(yes->actions()), (Names{"set_quest_status", "give"}));
    // The expected attributes list count before item although the file writes item first, so
    // attribute equality does not depend on file order.
    EXPECT_EQ(attributes(yes->actions()[1]), (QuestTag::Attributes{{"count", "2"}, {"item", "coin"}}));

    // A nested dialog's questions belong to the sub-quest too.
    const auto more = question->answer(1);
    // An answer without a text attribute gets empty text.
    EXPECT_EQ(more->text(), u"");
    ASSERT_NE(more->next_dialog(), nullptr);
    ASSERT_EQ(more->next_dialog()->size(), 1u);
    const auto nested = more->next_dialog()->question(0);
    ASSERT_NE(nested, nullptr);
    // A question in an answer's dialog is owned by the sub-quest, not by the answer. Answers are
    // owned by their question.
    EXPECT_EQ(nested->owner(), a.get());
    ASSERT_EQ(nested->answer_count(), 1u);
    EXPECT_EQ(nested->answer(0)->owner(), nested.get());
    EXPECT_EQ(nested->answer(0)->text(), u"Quite");

    // The bare b element yields a sub-quest with no dialog and empty holder and header.
    const auto b = sub_quest("q", "b");
    EXPECT_EQ(b->dialog(), nullptr);
    EXPECT_EQ(b->holder(), "");
    EXPECT_EQ(b->header(), u"");

    // Texts keep the reader's byte for byte widening; narrow fields get their bytes back.
    const auto r = quest("r");
    EXPECT_EQ(r->header(), u"\u00CF");
    EXPECT_EQ(sub_quest("r", "c")->holder(), "\xCF\xE0");
    // An empty enabled_sub_quests attribute gives an empty list.
    EXPECT_EQ(r->enabled_sub_quests(), Names{});
    EXPECT_EQ(expectations(), "");
}

TEST_F(QuestsTest, EnabledSubQuestsAreCutAtSemicolonsWithTheBlanksAfterThemSkipped)
{
    const struct {
        std::string value;  // as written in the file
        Names enabled;
    } cases[] = {
        {"a; b;a", {"b", "a"}},
        {"a; b", {"a", "b"}},
        {" a ;b", {" a ", "b"}},
        {"a;\t \tb", {"a", "b"}},
        {"a;", {"a"}},
        {"a; ", {"a"}},
        {";a", {"", "a"}},
        {"a;;b", {"a", "", "b"}},
        {"a; ;b", {"a", "", "b"}},
        // Windows-1251 letters after a separator are no blanks.
        {"a;\xE0\xE1;\xC0", {"a", "\xE0\xE1", "\xC0"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh QuestsManager, because loading adds to what is there and an
        // earlier case's q would otherwise carry its state over.
        quests::QuestsManager table;
        table.load(write_work_file("enabled.xml", dialogs_xml("<q enabled_sub_quests=\"" + c.value + "\"/>")));
        const auto q = table.find("q");
        ASSERT_NE(q, nullptr) << c.value;
        EXPECT_EQ(q->enabled_sub_quests(), c.enabled) << c.value;
        // Right after loading, the declared list and the enabled list are the same.
        EXPECT_EQ(q->declared_enabled_sub_quests(), c.enabled) << c.value;
    }
}

TEST_F(QuestsTest, AQuestReadAgainReplacesTheEarlierAndCarriesItsState)
{
    load(R"(<q header="first" enabled_sub_quests="a;b">
  <sub_quests><a/><old/></sub_quests>
</q>
<other header="stays"/>)");
    const auto earlier = quest("q");
    // State is set on the first object so the second load can show which parts carry over.
    earlier->set_status(Quest::status_done);
    earlier->set_opened(true);
    earlier->set_detail(u"told");
    earlier->sub_quest("a")->set_opened(true);

    // Sub-quests, header and detail are the new quest's; status and opened flag carry over.
    load(R"(<q header="second" enabled_sub_quests="a;b"><sub_quests><a/><new/></sub_quests></q>)", "more.xml");
    const auto q = quest("q");
    // The second read makes a new Quest object rather than updating the earlier one.
    EXPECT_NE(q, earlier);
    EXPECT_EQ(q->header(), u"second");
    // The detail set with set_detail does not survive the replacement.
    EXPECT_EQ(q->detail(), u"");
    EXPECT_EQ(q->status(), Quest::status_done);
    EXPECT_TRUE(q->opened());
    EXPECT_EQ(keys_of(q->sub_quests()), (Names{"a", "new"}));
    // The sub-quest a opened before is a new object with its opened flag cleared, unlike the
    // quest's own flag.
    EXPECT_FALSE(q->sub_quest("a")->opened());
    EXPECT_EQ(q->enabled_sub_quests(), (Names{"a", "b"}));
    // Loading adds: a quest the new file lacks stays.
    EXPECT_EQ(keys_of(m_quests.quests()), (Names{"other", "q"}));

    // Another declared list keeps the new quest's own.
    load(R"(<q enabled_sub_quests="b"/>)", "third.xml");
    // The third read takes the new declaration b, while status, done since the first change, still
    // carries over.
    EXPECT_EQ(quest("q")->enabled_sub_quests(), Names{"b"});
    EXPECT_EQ(quest("q")->status(), Quest::status_done);
}

TEST_F(QuestsTest, FilesThatCannotBeReadLeaveTheQuestsAsTheyWere)
{
    load(R"(<q header="kept"/>)");
    // A missing file, an empty path and a file whose root is dialogs with nothing around it each
    // add nothing and change nothing.
    m_quests.load(work_path("missing.xml"));
    m_quests.load("");
    m_quests.load(write_work_file("other_root.xml", xml_file(R"(<dialogs><q header="other"/></dialogs>)")));
    EXPECT_EQ(keys_of(m_quests.quests()), Names{"q"});
    EXPECT_EQ(quest("q")->header(), u"kept");

    // load_texts reports a missing file with false and touches no text.
    EXPECT_FALSE(m_quests.load_texts(work_path("missing.xml"), "menu/dialogs"));
    EXPECT_EQ(quest("q")->header(), u"kept");
}

TEST_F(QuestsTest, ASyntaxErrorKeepsTheQuestsReadBeforeIt)
{
    // The fourth line of this text has an unclosed start tag. Quest a, complete before it, must
    // survive the error.
    const std::string path = write_work_file("broken.xml", dialogs_xml(R"(<a header="whole">
  <sub_quests><s><dialog><phrase talker="t" text="one"/></dialog></s></sub_quests>
</a>
<b header="cut" <sub_quests/>
</b>
)"));
    m_quests.load(path);
    const auto a = sub_quest("a", "s");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->dialog(), nullptr);
    EXPECT_EQ(a->dialog()->size(), 1u);
    EXPECT_EQ(quest("a")->header(), u"whole");
    // The reader names the file and the line.
    EXPECT_NE(log_text().find("'" + path + "'(6)"), std::string::npos) << log_text();
}

TEST_F(QuestsTest, DialogsNestedTooDeeplyAreLeftOutAndReported)
{
    // Each answer leads on to another question, 150 deep.
    std::string talk = R"(<phrase talker="end" text="bottom"/>)";
    // Wraps the bottom phrase 150 times, so with s's own dialog the chain is 151 dialogs deep.
    for (int i = 0; i < 150; ++i)
        talk = "<question talker=\"t\"><answer text=\"on\"><dialog>" + talk + "</dialog></answer></question>";
    const std::string path = write_work_file("deep.xml", dialogs_xml("<q><sub_quests><s><dialog>" + talk +
                                                                     "</dialog></s></sub_quests></q>"));
    m_quests.load(path);
    const auto s = sub_quest("q", "s");
    ASSERT_NE(s, nullptr);
    int depth = 0;
    // Follows each dialog's first question's first answer down the chain. The ASSERT inside the
    // loop fires before a missing question could be dereferenced on the next step.
    for (auto dialog = s->dialog(); dialog; dialog = dialog->question(0)->answer(0)->next_dialog()) {
        ++depth;
        ASSERT_NE(dialog->question(0), nullptr) << depth;
    }
    // Exactly 100 dialogs are kept. The answer at the hundredth level has no next dialog, so the
    // bottom phrase is never reached.
    EXPECT_EQ(depth, 100);
    EXPECT_NE(log_text().find(path + ": dialogs of q/s nested deeper than 100 levels are left out"),
              std::string::npos)
        << log_text();
    // Texts can still be applied to a quest whose dialog tree was cut short.
    EXPECT_TRUE(m_quests.load_texts(write_work_file("texts.xml", xml_file("<quests/>")), ""));
}

TEST_F(QuestsTest, TextsReplaceThoseOfTheDialogsFileByTheirKeys)
{
    // The dialog's items, counting phrases and questions together, are p1, p2, the question and
    // p4. The texts file addresses them by those numbers.
    load(R"(<q header="q">
  <sub_quests>
    <a header="a">
      <dialog>
        <phrase text="p1"/>
        <phrase text="p2"/>
        <question text="question">
          <answer text="answer 1"/>
          <answer text="answer 2"><dialog><phrase text="n1"/><phrase text="n2"/></dialog></answer>
        </question>
        <phrase text="p4"/>
      </dialog>
    </a>
    <b header="b"><dialog><phrase text="b1"/></dialog></b>
  </sub_quests>
</q>)");
    // Items count phrases and questions together; the third item, a question, has no number.
    const std::string texts = write_work_file("en.xml", xml_file(R"(<menu><dialogs><quests>
  <q header="Quest">
    <sub_quests>
      <a header="Arrival">
        <dialog>
          <phrase_1 text="First"/>
          <phrase_2 text="Second"/>
          <phrase_3 text="not a phrase"/>
          <question text="Which?">
            <answer_1 text="This"/>
            <answer_2 text="That"><phrase_1 text="Nested"/><phrase_2 header="no text"/></answer_2>
          </question>
          <phrase_4 text="Fourth"/>
        </dialog>
      </a>
    </sub_quests>
  </q>
</quests></dialogs></menu>)"));
    // The prefix names the elements between the root and quests; here the root is menu and dialogs
    // is below it.
    ASSERT_TRUE(m_quests.load_texts(texts, "menu/dialogs"));

    EXPECT_EQ(quest("q")->header(), u"Quest");
    const auto a = sub_quest("q", "a");
    EXPECT_EQ(a->header(), u"Arrival");
    const quests::QuestDialog& dialog = *a->dialog();
    EXPECT_EQ(dialog.phrase(0)->text(), u"First");
    EXPECT_EQ(dialog.phrase(1)->text(), u"Second");
    // phrase_3 names the third item, which is a question, so it is ignored and the question's own
    // element gives Which?.
    EXPECT_EQ(dialog.question(2)->text(), u"Which?");
    EXPECT_EQ(dialog.question(2)->answer(0)->text(), u"This");
    EXPECT_EQ(dialog.question(2)->answer(1)->text(), u"That");
    EXPECT_EQ(dialog.phrase(3)->text(), u"Fourth");
    const quests::QuestDialog& nested = *dialog.question(2)->answer(1)->next_dialog();
    // The nested dialog's phrases sit directly under answer_2, with no dialog element between.
    EXPECT_EQ(nested.phrase(0)->text(), u"Nested");
    // What the texts file lacks keeps the dialogs file's text.
    EXPECT_EQ(nested.phrase(1)->text(), u"n2");
    const auto b = sub_quest("q", "b");
    // Sub-quest b is absent from the texts file, so its dialogs-file texts stay.
    EXPECT_EQ(b->header(), u"b");
    EXPECT_EQ(b->dialog()->phrase(0)->text(), u"b1");

    // Without a prefix the keys start at "quests".
    ASSERT_TRUE(m_quests.load_texts(write_work_file("plain.xml", xml_file(R"(<quests><q header="Plain"/></quests>)")),
                                    ""));
    EXPECT_EQ(quest("q")->header(), u"Plain");
    // The pointer a was taken before the second load_texts and still shows Arrival. Texts change
    // the existing objects in place, and a file without sub_quests leaves sub-quest headers alone.
    EXPECT_EQ(a->header(), u"Arrival");
}

// The demo's dialogs, as the program reads them at its start.
TEST_F(QuestsTest, TheDemoDialogsReadWhole)
{
    // Reads the demo's real dialogs file, with an empty second argument.
    quests::init_quests(m_quests, SEEKSCAPE_DEMO_SOURCE_DIR "/data/logic/levels/dialogs.xml", "");
    const auto q = quest("q");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(keys_of(q->sub_quests()), (Names{"intro", "letter", "outro"}));
    EXPECT_EQ(q->enabled_sub_quests(), (Names{"intro", "letter", "outro"}));

    // The intro: two phrases, then a question whose first answer is offered while the quest is open
    // and whose second closes it.
    const auto intro = sub_quest("q", "intro");
    ASSERT_NE(intro->dialog(), nullptr);
    const quests::QuestDialog& dialog = *intro->dialog();
    ASSERT_EQ(dialog.size(), 3u);
    EXPECT_NE(dialog.phrase(0), nullptr);
    EXPECT_NE(dialog.phrase(1), nullptr);
    const auto question = dialog.question(2);
    ASSERT_NE(question, nullptr);
    ASSERT_EQ(question->answer_count(), 2u);
    // RecordingEvents collects the events raised by conditions and actions as names.
    RecordingEvents events;
    EXPECT_TRUE(question->answer(0)->is_active(events));
    EXPECT_NE(question->answer(0)->next_dialog(), nullptr);
    // Running the closing answer's actions marks the quest done and raises exactly one event,
    // disable:intro.
    question->answer(1)->run_actions(events);
    EXPECT_EQ(q->status(), Quest::status_done);
    // Once the quest is done, the first answer's condition no longer holds.
    EXPECT_FALSE(question->answer(0)->is_active(events));
    EXPECT_EQ(events.events, Names{"disable:intro"});

    // The letter of the second level's scenario action: one phrase.
    const auto letter = sub_quest("q", "letter");
    ASSERT_NE(letter->dialog(), nullptr);
    EXPECT_EQ(letter->dialog()->size(), 1u);
    EXPECT_NE(letter->dialog()->phrase(0), nullptr);

    // The farewell of the campaign's last scenario action: one phrase.
    const auto outro = sub_quest("q", "outro");
    ASSERT_NE(outro->dialog(), nullptr);
    EXPECT_EQ(outro->dialog()->size(), 1u);
    EXPECT_NE(outro->dialog()->phrase(0), nullptr);
    // No reader error naming dialogs.xml with a line number appears in the log.
    EXPECT_EQ(log_text().find("dialogs.xml'("), std::string::npos) << log_text();
    EXPECT_EQ(expectations(), "");
}

} } // namespace
