#pragma once
// The quests of the game. A quest holds sub-quests; a sub-quest holds a dialog (phrases, and questions
// whose answers may lead on to further dialogs) and the actions to run when its talk ends. All of it
// is read once from the dialogs file, after which a localized texts file may replace the texts shown.
//
// Afterwards only the built-in actions change anything: a quest's status and detail, and a sub-quest's
// opened flag. Nothing here is saved; every start begins from the files.
//
// Owners hold their parts through shared pointers; each part keeps a plain pointer back to its owner,
// so the quests are read before any dialog is shown and never reloaded while one is.
//
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velko::fenwix::quests {

class Quest;
class QuestDialog;
class QuestDialogAnswer;
class QuestDialogHolder;
class QuestDialogPhrase;
class QuestDialogQuestion;
class QuestsManager;

// A condition or an action as the file writes it: its tag and every attribute, narrow.
class QuestTag {
public:
    using Attributes = std::map<std::string, std::string>;  // by name, byte order

    QuestTag() = default;
    explicit QuestTag(std::string name) : m_name(std::move(name)) {}

    const std::string& name() const { return m_name; }
    const Attributes& attributes() const { return m_attributes; }
    // Sets the attribute, replacing a value of that name.
    void set_attribute(const std::string& name, std::string value);
    // True and the value copied out when the attribute exists; value untouched otherwise.
    bool attribute(const std::string& name, std::string& value) const;
    // The tag as written (<name a="x" b="y"/>), for reports.
    std::string text() const;

private:
    std::string m_name;
    Attributes m_attributes;
};

using QuestTags = std::vector<QuestTag>;

// Receives the items of a dialog as it is shown. The base does nothing.
class QuestDialogEvents {
public:
    virtual ~QuestDialogEvents() = default;
    virtual void on_phrase(const QuestDialogPhrase& phrase);
    virtual void on_question(const QuestDialogQuestion& question);
};

// What the quest module leaves to the game: enabling and disabling sub-quests, and the conditions and
// actions it does not carry out itself. The base does nothing, and no condition of its holds.
class QuestsEvents {
public:
    virtual ~QuestsEvents() = default;
    virtual void on_enable_sub_quest(QuestDialogHolder& sub_quest);
    // Null when the running sub-quest is no longer its quest's.
    virtual void on_disable_sub_quest(QuestDialogHolder* sub_quest);
    virtual void on_action(const QuestTag& action);
    virtual bool on_condition(const QuestTag& condition);
};

class QuestDialogPhrase {
public:
    QuestDialogPhrase(std::string talker, std::u16string text) : m_talker(std::move(talker)), m_text(std::move(text)) {}

    const std::string& talker() const { return m_talker; }
    const std::u16string& text() const { return m_text; }
    void set_text(std::u16string text) { m_text = std::move(text); }

private:
    std::string m_talker;
    std::u16string m_text;
};

class QuestDialogAnswer {
public:
    QuestDialogAnswer(QuestDialogQuestion* owner, std::u16string text) : m_owner(owner), m_text(std::move(text)) {}

    QuestDialogQuestion* owner() const { return m_owner; }
    const std::u16string& text() const { return m_text; }
    void set_text(std::u16string text) { m_text = std::move(text); }

    // The talk that follows; null when the answer ends it.
    const std::shared_ptr<QuestDialog>& next_dialog() const { return m_next_dialog; }
    void set_next_dialog(std::shared_ptr<QuestDialog> dialog) { m_next_dialog = std::move(dialog); }
    const QuestTags& actions() const { return m_actions; }
    void add_action(QuestTag action) { m_actions.push_back(std::move(action)); }
    const QuestTags& conditions() const { return m_conditions; }
    void add_condition(QuestTag condition) { m_conditions.push_back(std::move(condition)); }

    // Whether the answer is offered: every condition holds, asked in order up to the first that does
    // not. The quest of the sub-quest that owns the question judges the built-in ones, the listener
    // the others.
    bool is_active(QuestsEvents& events) const;
    // Runs the actions in order: the built-in ones through the sub-quest that owns the question, the
    // others through the listener.
    void run_actions(QuestsEvents& events) const;

private:
    QuestDialogQuestion* m_owner;
    std::u16string m_text;
    std::shared_ptr<QuestDialog> m_next_dialog;
    QuestTags m_actions;
    QuestTags m_conditions;
};

class QuestDialogQuestion {
public:
    using Answers = std::vector<std::shared_ptr<QuestDialogAnswer>>;

    // The owner is the sub-quest whose dialogs hold the question, however deeply nested.
    QuestDialogQuestion(QuestDialogHolder* owner, std::string talker, std::u16string text)
        : m_owner(owner), m_talker(std::move(talker)), m_text(std::move(text))
    {
    }

    QuestDialogHolder* owner() const { return m_owner; }
    const std::string& talker() const { return m_talker; }
    const std::u16string& text() const { return m_text; }
    void set_text(std::u16string text) { m_text = std::move(text); }

    const Answers& answers() const { return m_answers; }
    void add_answer(std::shared_ptr<QuestDialogAnswer> answer) { m_answers.push_back(std::move(answer)); }
    std::size_t answer_count() const { return m_answers.size(); }
    // Throws std::out_of_range("vector") past the end.
    const std::shared_ptr<QuestDialogAnswer>& answer(std::size_t index) const;
    // The answer's index, by identity; -1 when it is not one of this question's.
    int index_of(const QuestDialogAnswer* answer) const;

private:
    QuestDialogHolder* m_owner;
    std::string m_talker;
    std::u16string m_text;
    Answers m_answers;
};

// One step of a talk: a phrase or a question.
struct QuestDialogItem {
    std::shared_ptr<QuestDialogPhrase> phrase;
    std::shared_ptr<QuestDialogQuestion> question;
};

class QuestDialog {
public:
    using Items = std::vector<QuestDialogItem>;

    const Items& items() const { return m_items; }
    void add_phrase(std::shared_ptr<QuestDialogPhrase> phrase) { m_items.push_back({std::move(phrase), nullptr}); }
    void add_question(std::shared_ptr<QuestDialogQuestion> question)
    {
        m_items.push_back({nullptr, std::move(question)});
    }

    std::size_t size() const { return m_items.size(); }
    // Hands the item to the listener; an index past the end does nothing.
    void show_item(QuestDialogEvents& events, std::size_t index) const;
    // The item's phrase or question, null when the item is of the other kind. Throw
    // std::out_of_range("vector") past the end.
    const std::shared_ptr<QuestDialogPhrase>& phrase(std::size_t index) const;
    const std::shared_ptr<QuestDialogQuestion>& question(std::size_t index) const;

private:
    Items m_items;
};

// A sub-quest.
class QuestDialogHolder {
public:
    QuestDialogHolder(Quest* owner, std::string name) : m_owner(owner), m_name(std::move(name)) {}

    Quest* owner() const { return m_owner; }
    const std::string& name() const { return m_name; }
    const std::u16string& header() const { return m_header; }
    void set_header(std::u16string header) { m_header = std::move(header); }
    // The "holder" attribute as written.
    const std::string& holder() const { return m_holder; }
    void set_holder(std::string holder) { m_holder = std::move(holder); }
    bool opened() const { return m_opened; }
    void set_opened(bool opened) { m_opened = opened; }

    // Null when the sub-quest has no dialog.
    const std::shared_ptr<QuestDialog>& dialog() const { return m_dialog; }
    void set_dialog(std::shared_ptr<QuestDialog> dialog) { m_dialog = std::move(dialog); }
    const QuestTags& actions() const { return m_actions; }
    void add_action(QuestTag action) { m_actions.push_back(std::move(action)); }

    // Runs the sub-quest's actions in order, each that is not built in through the listener.
    void run_actions(QuestsEvents& events);
    // Carries out a built-in action and answers true; false for any other tag. A built-in action
    // missing its attribute, or naming no sub-quest of the quest, does nothing.
    bool run_action(QuestsEvents& events, const QuestTag& action);

private:
    Quest* m_owner;
    std::string m_name;
    std::u16string m_header;
    std::string m_holder;
    bool m_opened = false;
    std::shared_ptr<QuestDialog> m_dialog;
    QuestTags m_actions;
};

class Quest {
public:
    static constexpr std::int32_t status_none = 0;
    static constexpr std::int32_t status_done = 1;

    using SubQuests = std::map<std::string, std::shared_ptr<QuestDialogHolder>>;  // by name, byte order
    using Names = std::vector<std::string>;

    Quest(QuestsManager* owner, std::string name) : m_owner(owner), m_name(std::move(name)) {}

    QuestsManager* owner() const { return m_owner; }
    const std::string& name() const { return m_name; }
    const std::u16string& header() const { return m_header; }
    void set_header(std::u16string header) { m_header = std::move(header); }
    const std::u16string& detail() const { return m_detail; }
    void set_detail(std::u16string detail) { m_detail = std::move(detail); }
    bool opened() const { return m_opened; }
    void set_opened(bool opened) { m_opened = opened; }
    std::int32_t status() const { return m_status; }
    void set_status(std::int32_t status) { m_status = status; }

    const QuestTags& enable_conditions() const { return m_enable_conditions; }
    void add_enable_condition(QuestTag condition) { m_enable_conditions.push_back(std::move(condition)); }

    const SubQuests& sub_quests() const { return m_sub_quests; }
    // Files the sub-quest under its name, replacing one of that name.
    void add_sub_quest(std::shared_ptr<QuestDialogHolder> sub_quest);
    // Null when the quest has none of that name.
    std::shared_ptr<QuestDialogHolder> sub_quest(const std::string& name) const;

    // The enabled sub-quests as the file declares them, and as they stand now.
    const Names& declared_enabled_sub_quests() const { return m_declared_enabled; }
    const Names& enabled_sub_quests() const { return m_enabled; }
    // Moves the name to the end of both lists (every earlier occurrence removed).
    void add_enabled_sub_quest(const std::string& name);

    // A quest read again under its name carries on from the earlier one: its status and opened flag,
    // and its current enabled list when both declare the same one.
    void take_state_from(const Quest& earlier);

    // True when the condition is built in ("quest_status"): the outcome then tells whether the named
    // quest has the status. One that names no quest, or a status other than "done" and "none", sets
    // no outcome and is reported.
    bool evaluate_condition(const QuestTag& condition, bool& outcome) const;

private:
    QuestsManager* m_owner;
    std::string m_name;
    std::u16string m_header;
    std::u16string m_detail;
    bool m_opened = false;
    std::int32_t m_status = status_none;
    QuestTags m_enable_conditions;
    SubQuests m_sub_quests;
    Names m_declared_enabled;
    Names m_enabled;
};

class QuestsManager {
public:
    using Quests = std::map<std::string, std::shared_ptr<Quest>>;  // by name, byte order

    QuestsManager() = default;
    QuestsManager(const QuestsManager&) = delete;
    QuestsManager& operator=(const QuestsManager&) = delete;

    // Adds the quests of the dialogs file; a quest of a name already held replaces it and takes over
    // its state. A file that cannot be opened changes nothing and reports nothing; a syntax error
    // keeps what was read before it (the XML reader logs it).
    void load(const std::string& path);
    // Replaces texts by those of the texts file found under the prefix; a text the file lacks stays.
    // False, with nothing changed, when the file cannot be opened.
    bool load_texts(const std::string& path, const std::string& prefix);

    const Quests& quests() const { return m_quests; }
    // Null when there is no quest of that name.
    std::shared_ptr<Quest> find(const std::string& name) const;

private:
    Quests m_quests;
};

// The game's quests and the listener handed to every dialog screen, both for the whole run.
QuestsManager& quests_manager();
QuestsEvents& base_quests_events();

// Where the dialog texts lie in the resources skin's texts file.
inline constexpr const char* dialog_texts_prefix = "menu/dialogs";

// Reads the dialogs file, then the texts of the texts file under dialog_texts_prefix (a texts file that
// cannot be opened leaves the file's own texts), in the profiler scope "quests::init".
void init_quests(QuestsManager& quests, const std::string& dialogs_path, const std::string& texts_path);

} // namespace velko::fenwix::quests
