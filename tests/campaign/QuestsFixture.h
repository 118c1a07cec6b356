#pragma once
// A fixture for the quest tests: small dialogs and texts files in the test's own folder, read into a
// quests table of the test's own, and a listener that records what the quests tell it.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "campaign/Quests.h"
#include "base/FreshLogTest.h"
#include "logic/GameTestWorld.h"

namespace quests_test {

namespace quests = velko::fenwix::quests;

using Names = std::vector<std::string>;

// A file of the reader's 8-bit kind (no byte-order mark): its bytes widen one for one.
inline std::string xml_file(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n" + body + "\n";
}

inline std::string dialogs_xml(const std::string& quests)
{
    return xml_file("<quests>\n" + quests + "</quests>");
}

// Every event of both listener kinds, in order, as "kind:detail"; conditions answer as set (false
// unless named).
class RecordingEvents : public quests::QuestDialogEvents, public quests::QuestsEvents {
public:
    void on_phrase(const quests::QuestDialogPhrase& phrase) override { events.push_back("phrase:" + phrase.talker()); }
    void on_question(const quests::QuestDialogQuestion& question) override
    {
        events.push_back("question:" + question.talker());
    }
    void on_enable_sub_quest(quests::QuestDialogHolder& sub_quest) override
    {
        events.push_back("enable:" + sub_quest.name());
    }
    void on_disable_sub_quest(quests::QuestDialogHolder* sub_quest) override
    {
        events.push_back("disable:" + (sub_quest ? sub_quest->name() : std::string("null")));
    }
    void on_action(const quests::QuestTag& action) override { events.push_back("action:" + action.name()); }
    bool on_condition(const quests::QuestTag& condition) override
    {
        events.push_back("condition:" + condition.name());
        const auto found = answers.find(condition.name());
        return found != answers.end() && found->second;
    }

    Names events;
    std::map<std::string, bool> answers;
};

class QuestsTest : public test_support::FreshLogTest {
protected:
    // Writes the file into the work folder and answers its path.
    std::string write_work_file(const std::string& name, const std::string& text) const
    {
        const std::string path = work_path(name);
        write_file(path, text);
        return path;
    }

    // Writes the quests as a dialogs file and loads it into the table.
    void load(const std::string& quests_text, const std::string& name = "dialogs.xml")
    {
        m_quests.load(write_work_file(name, dialogs_xml(quests_text)));
    }

    std::shared_ptr<quests::Quest> quest(const std::string& name) const
    {
        std::shared_ptr<quests::Quest> found = m_quests.find(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The sub-quest at "quest/sub_quest"; fails the test when missing.
    std::shared_ptr<quests::QuestDialogHolder> sub_quest(const std::string& quest_name,
                                                         const std::string& name) const
    {
        const std::shared_ptr<quests::Quest> owner = quest(quest_name);
        std::shared_ptr<quests::QuestDialogHolder> found = owner ? owner->sub_quest(name) : nullptr;
        EXPECT_NE(found, nullptr) << quest_name << "/" << name;
        return found;
    }

    std::string expectations() const { return test_world::expectation_lines(log_text()); }

    quests::QuestsManager m_quests;
};

} // namespace quests_test
