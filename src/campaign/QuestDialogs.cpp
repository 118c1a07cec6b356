// The quests at run time: showing dialogs item by item, testing answers, running actions, and the
// conditions and actions the module carries out itself.
#include "campaign/Quests.h"

#include <stdexcept>

#include "base/Error.h"
#include "base/StringUtils.h"

namespace velko::fenwix::quests {

namespace {

// Indexes like vector::at and throws std::out_of_range("vector") whichever container it is given,
// so each caller reports a bad index in the same way.
template <class Items>
const typename Items::value_type& checked_at(const Items& items, std::size_t index)
{
    if (index >= items.size())
        throw std::out_of_range("vector");
    return items[index];
}

} // namespace

void QuestDialogEvents::on_phrase(const QuestDialogPhrase&) {}

void QuestDialogEvents::on_question(const QuestDialogQuestion&) {}

void QuestsEvents::on_enable_sub_quest(QuestDialogHolder&) {}

void QuestsEvents::on_disable_sub_quest(QuestDialogHolder*) {}

void QuestsEvents::on_action(const QuestTag&) {}

// A condition the game does not handle fails, so the base listener hides every answer that has
// such a condition.
bool QuestsEvents::on_condition(const QuestTag&)
{
    return false;
}

// Constructed on the first call, then shared by every caller for the rest of the run.
QuestsEvents& base_quests_events()
{
    static QuestsEvents events;
    return events;
}

// An item holding neither a phrase nor a question is skipped without notice; when both are set,
// the phrase is shown.
void QuestDialog::show_item(QuestDialogEvents& events, std::size_t index) const
{
    if (index >= m_items.size())
        return;
    const QuestDialogItem& item = m_items[index];
    if (item.phrase)
        events.on_phrase(*item.phrase);
    else if (item.question)
        events.on_question(*item.question);
}

const std::shared_ptr<QuestDialogPhrase>& QuestDialog::phrase(std::size_t index) const
{
    return checked_at(m_items, index).phrase;
}

const std::shared_ptr<QuestDialogQuestion>& QuestDialog::question(std::size_t index) const
{
    return checked_at(m_items, index).question;
}

const std::shared_ptr<QuestDialogAnswer>& QuestDialogQuestion::answer(std::size_t index) const
{
    return checked_at(m_answers, index);
}

// Searches from the last answer back, so an answer added twice gives its later index.
int QuestDialogQuestion::index_of(const QuestDialogAnswer* answer) const
{
    for (std::size_t i = m_answers.size(); i-- > 0;)
        if (m_answers[i].get() == answer)
            return static_cast<int>(i);
    return -1;
}

bool QuestDialogAnswer::is_active(QuestsEvents& events) const
{
    const QuestDialogHolder* sub_quest = m_owner ? m_owner->owner() : nullptr;
    // The judge is reached through answer, question, sub-quest and quest in turn; any null link
    // sends every condition to the listener.
    const Quest* judge = sub_quest ? sub_quest->owner() : nullptr;
    for (const QuestTag& condition : m_conditions) {
        // A built-in condition that sets no outcome does not hold.
        bool outcome = false;
        // For example, a "quest_status" tag with a judge present is settled by evaluate_condition,
        // while any other tag makes it return false and the listener decides.
        const bool holds =
            judge && judge->evaluate_condition(condition, outcome) ? outcome : events.on_condition(condition);
        if (!holds)
            return false;
    }
    // An answer with no conditions is always offered.
    return true;
}

void QuestDialogAnswer::run_actions(QuestsEvents& events) const
{
    QuestDialogHolder* sub_quest = m_owner ? m_owner->owner() : nullptr;
    // Without an owning sub-quest, every action, built in or not, goes to the listener.
    for (const QuestTag& action : m_actions)
        if (!sub_quest || !sub_quest->run_action(events, action))
            events.on_action(action);
}

void QuestDialogHolder::run_actions(QuestsEvents& events)
{
    for (const QuestTag& action : m_actions)
        if (!run_action(events, action))
            events.on_action(action);
}

bool QuestDialogHolder::run_action(QuestsEvents& events, const QuestTag& action)
{
    const std::string& tag = action.name();
    const bool enable = tag == "enable_sub_quest";
    const bool disable = tag == "disable_sub_quest";
    const bool next = tag == "next_sub_quest";
    const bool open_next = tag == "open_next_sub_quest";
    const bool set_detail = tag == "set_detail";
    const bool set_status = tag == "set_quest_status";
    if (!(enable || disable || next || open_next || set_detail || set_status))
        return false;
    // A sub-quest with no quest still claims the built-in tag, so that action reaches neither a
    // quest nor the listener.
    if (!m_owner)
        return true;

    // The sub-quest the quest holds under this one's name: normally this one.
    const auto own = [this] { return m_owner->sub_quest(m_name); };
    std::string value;
    if (enable || next || open_next) {
        if (!action.attribute("name", value))
            return true;
        // The enable, next and open_next tags each enable the named sub-quest when the quest has
        // it; open_next also marks it opened.
        if (const std::shared_ptr<QuestDialogHolder> target = m_owner->sub_quest(value)) {
            events.on_enable_sub_quest(*target);
            if (open_next)
                target->set_opened(true);
        }
        // The disable goes to whatever the quest files under this sub-quest's name, which is null
        // when it holds none, and it happens even if the named target was missing.
        if (next || open_next)
            events.on_disable_sub_quest(own().get());
    } else if (disable) {
        if (!action.attribute("name", value))
            return true;
        // An empty name disables this sub-quest's own entry.
        if (const std::shared_ptr<QuestDialogHolder> target = m_owner->sub_quest(value.empty() ? m_name : value))
            events.on_disable_sub_quest(target.get());
    } else if (set_detail) {
        // Text the program narrowed itself widens back through Windows-1251.
        if (action.attribute("text", value))
            m_owner->set_detail(wide_string(value));
    } else if (set_status && action.attribute("status", value)) {
        // For example, status "done" sets status_done and disables this sub-quest, "none" only
        // resets the status, and any other value changes nothing yet the tag still counts as
        // handled.
        if (value == "done") {
            m_owner->set_status(Quest::status_done);
            events.on_disable_sub_quest(own().get());
        } else if (value == "none") {
            m_owner->set_status(Quest::status_none);
        }
    }
    return true;
}

bool Quest::evaluate_condition(const QuestTag& condition, bool& outcome) const
{
    if (condition.name() != "quest_status")
        return false;
    std::string name;
    std::string status;
    // The quest is looked up through the manager, so a condition may test any quest; without a
    // manager, it counts as naming none.
    const std::shared_ptr<Quest> quest =
        m_owner && condition.attribute("name", name) ? m_owner->find(name) : nullptr;
    if (quest && condition.attribute("status", status) && (status == "done" || status == "none")) {
        // For example, status "done" checked against a quest at status_done gives true, and
        // against status_none gives false.
        outcome = quest->status() == (status == "done" ? status_done : status_none);
    } else {
        const std::string failed =
            "quest_status names a quest and the status \"done\" or \"none\": " + condition.text();
        // After the report, true is still returned with the outcome unset, which is_active reads
        // as a condition that does not hold.
        expect_failed(failed.c_str());
    }
    return true;
}

} // namespace velko::fenwix::quests
