// The quests' model and its reading: the dialogs file and the localized texts.
#include "campaign/Quests.h"

#include <algorithm>
#include <ostream>

#include "base/Log.h"
#include "base/Profiler.h"
#include "base/StringUtils.h"
#include "base/XmlNodeReader.h"

namespace velko::fenwix::quests {

namespace {

// Error channel for reading problems; in this file only the over-deep dialog report writes to it.
Logger s_log_error("Quests", Logger::error_flag);

// Dialogs lead on through answers; past this depth a file is taken as damaged, and the deeper talk is
// dropped, so that neither reading nor freeing it runs out of stack.
constexpr int k_max_dialog_depth = 100;

// What one file's reading carries along.
struct Reading {
    // Refers to the caller's string, so a Reading must not outlive the path it was built from;
    // load builds it from its own parameter.
    const std::string& path;
    // Set on the first over-deep dialog, so each file's reading logs that problem once, however
    // many dialogs are cut.
    bool too_deep_reported = false;
};

// A missing attribute yields an empty text rather than an error, so absent headers and texts read
// as empty.
std::u16string attribute_text(const xml::Node& element, const std::string& name)
{
    const xml::Attribute* attribute = element.attribute(name);
    return attribute ? attribute->value() : std::u16string();
}

// Same as attribute_text, narrowed, for names such as the talker and the holder.
std::string attribute_narrow(const xml::Node& element, const std::string& name)
{
    const xml::Attribute* attribute = element.attribute(name);
    return attribute ? narrow_string(attribute->value()) : std::string();
}

// Cut at every ";"; after each, the bytes up to 0x20 are skipped. Compared unsigned, so Windows-1251
// letters (0x80 up) are never taken for blanks. Text left after the last ";" only counts when
// something remains of it.
std::vector<std::string> split_names(const std::string& text)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // For "a; b;;c; " the pieces are "a", "b", "" and "c": the blank after each ";" is skipped,
    // the empty piece between two ";" is kept, and the trailing blank leaves nothing, so no piece
    // follows it.
    while (start < text.size()) {
        const std::size_t end = text.find(';', start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
        while (start < text.size() && static_cast<unsigned char>(text[start]) <= 0x20)
            ++start;
    }
    return pieces;
}

QuestTag read_tag(const xml::Node& element)
{
    // The tag keeps the element's own name and every attribute, narrowed; nothing about the tag's
    // kind is checked here.
    QuestTag tag(element.name());
    for (const auto& [name, attribute] : element.attributes())
        tag.set_attribute(name, narrow_string(attribute.value()));
    return tag;
}

// Each child of the list element is one condition or action.
template <class Add>
void read_tags(const xml::Node& list, Add add)
{
    for (const xml::NodePtr& child : list.children())
        add(read_tag(*child));
}

std::shared_ptr<QuestDialog> read_dialog(const xml::Node& element, QuestDialogHolder& owner, int depth,
                                         Reading& reading);

std::shared_ptr<QuestDialogAnswer> read_answer(const xml::Node& element, QuestDialogQuestion& question, int depth,
                                               Reading& reading)
{
    auto answer = std::make_shared<QuestDialogAnswer>(&question, attribute_text(element, "text"));
    for (const xml::NodePtr& child : element.children()) {
        if (child->name() == "active_if") {
            // Other children are ignored; active_if and actions lists may repeat, and each adds
            // its tags to the answer.
            read_tags(*child, [&](QuestTag tag) { answer->add_condition(std::move(tag)); });
        } else if (child->name() == "dialog") {
            // The next dialog belongs to the question's holder, one level deeper; a null result
            // (too deep) leaves the answer without a next dialog.
            if (auto next = read_dialog(*child, *question.owner(), depth + 1, reading))
                answer->set_next_dialog(std::move(next));
        } else if (child->name() == "actions") {
            read_tags(*child, [&](QuestTag tag) { answer->add_action(std::move(tag)); });
        }
    }
    return answer;
}

std::shared_ptr<QuestDialog> read_dialog(const xml::Node& element, QuestDialogHolder& owner, int depth,
                                         Reading& reading)
{
    // Sub-quests start at depth 1 and each answer's dialog adds one, so 100 nested levels are kept
    // and the 101st is dropped with everything below it.
    if (depth > k_max_dialog_depth) {
        if (!reading.too_deep_reported)
            s_log_error << reading.path << ": dialogs of " << owner.owner()->name() << "/" << owner.name()
                        << " nested deeper than " << k_max_dialog_depth << " levels are left out" << std::endl;
        reading.too_deep_reported = true;
        return nullptr;
    }
    auto dialog = std::make_shared<QuestDialog>();
    for (const xml::NodePtr& child : element.children()) {
        if (child->name() == "phrase") {
            dialog->add_phrase(std::make_shared<QuestDialogPhrase>(attribute_narrow(*child, "talker"),
                                                                   attribute_text(*child, "text")));
        } else if (child->name() == "question") {
            // The question keeps the holder so that its answers' next dialogs are read into that
            // same holder.
            auto question = std::make_shared<QuestDialogQuestion>(&owner, attribute_narrow(*child, "talker"),
                                                                  attribute_text(*child, "text"));
            for (const xml::NodePtr& answer : child->children())
                if (answer->name() == "answer")
                    question->add_answer(read_answer(*answer, *question, depth, reading));
            dialog->add_question(std::move(question));
        }
    }
    return dialog;
}

std::shared_ptr<QuestDialogHolder> read_sub_quest(const xml::Node& element, Quest& quest, Reading& reading)
{
    // The sub-quest takes its element's name, and the dialogs read below refer back to it as their
    // holder.
    auto sub_quest = std::make_shared<QuestDialogHolder>(&quest, element.name());
    sub_quest->set_holder(attribute_narrow(element, "holder"));
    sub_quest->set_header(attribute_text(element, "header"));
    for (const xml::NodePtr& child : element.children()) {
        if (child->name() == "dialog") {
            sub_quest->set_dialog(read_dialog(*child, *sub_quest, 1, reading));
        } else if (child->name() == "actions") {
            read_tags(*child, [&](QuestTag tag) { sub_quest->add_action(std::move(tag)); });
        }
    }
    return sub_quest;
}

std::shared_ptr<Quest> read_quest(const xml::Node& element, QuestsManager& owner, Reading& reading)
{
    // The quest takes its element's name; the header is the dialogs file's text until load_texts
    // replaces it.
    auto quest = std::make_shared<Quest>(&owner, element.name());
    quest->set_header(attribute_text(element, "header"));
    for (const xml::NodePtr& child : element.children()) {
        if (child->name() == "enable_condition") {
            read_tags(*child, [&](QuestTag tag) { quest->add_enable_condition(std::move(tag)); });
        } else if (child->name() == "sub_quests") {
            for (const xml::NodePtr& sub_quest : child->children())
                quest->add_sub_quest(read_sub_quest(*sub_quest, *quest, reading));
        }
    }
    // Read after the children; add_enabled_sub_quest does not check the names against the
    // sub-quests read.
    if (const xml::Attribute* enabled = element.attribute("enabled_sub_quests"))
        for (const std::string& name : split_names(narrow_string(enabled->value())))
            quest->add_enabled_sub_quest(name);
    return quest;
}

// Sets the text from the attribute of the node at the key, when both are there.
template <class Part>
void replace_text(const xml::XmlNodeReader& texts, const std::string& key, const char* attribute, Part& part,
                  void (Part::*setter)(std::u16string))
{
    std::u16string text;
    // When the key or the attribute is absent, the part keeps the text read from the dialogs file.
    if (texts.read_attribute(key, attribute, text))
        (part.*setter)(std::move(text));
}

// Under key K, the items phrase, question, phrase get the keys K/phrase_1, K/question and
// K/phrase_3; answer 2 of that question is K/question/answer_2, and its next dialog's items hang
// under that key in turn.
void load_dialog_texts(const xml::XmlNodeReader& texts, const QuestDialog& dialog, const std::string& key)
{
    // Phrases and questions count together; only phrases carry their number.
    for (std::size_t i = 0; i < dialog.size(); ++i) {
        const QuestDialogItem& item = dialog.items()[i];
        if (item.phrase) {
            replace_text(texts, key + "/phrase_" + std::to_string(i + 1), "text", *item.phrase,
                         &QuestDialogPhrase::set_text);
        } else if (item.question) {
            const std::string question_key = key + "/question";
            replace_text(texts, question_key, "text", *item.question, &QuestDialogQuestion::set_text);
            for (std::size_t j = 0; j < item.question->answer_count(); ++j) {
                QuestDialogAnswer& answer = *item.question->answer(j);
                const std::string answer_key = question_key + "/answer_" + std::to_string(j + 1);
                replace_text(texts, answer_key, "text", answer, &QuestDialogAnswer::set_text);
                // Recursion follows the answers' next dialogs, whose depth the reading already
                // bounded.
                if (answer.next_dialog())
                    load_dialog_texts(texts, *answer.next_dialog(), answer_key);
            }
        }
    }
}

} // namespace

void QuestTag::set_attribute(const std::string& name, std::string value)
{
    // A repeated attribute name keeps the last value.
    m_attributes.insert_or_assign(name, std::move(value));
}

// On a missing name, value is left as it was.
bool QuestTag::attribute(const std::string& name, std::string& value) const
{
    const auto found = m_attributes.find(name);
    if (found == m_attributes.end())
        return false;
    value = found->second;
    return true;
}

std::string QuestTag::text() const
{
    // Produces a self-closing element such as <name a="v"/>; values are escaped, names are written
    // as they are.
    std::string text = "<" + m_name;
    for (const auto& [name, value] : m_attributes) {
        text += " " + name + "=\"";
        append_xml_escaped(text, value);
        text += "\"";
    }
    return text + "/>";
}

void Quest::add_sub_quest(std::shared_ptr<QuestDialogHolder> sub_quest)
{
    // The name is copied before the pointer is moved into the map; a sub-quest whose name is
    // already present replaces the earlier one.
    const std::string name = sub_quest->name();
    m_sub_quests.insert_or_assign(name, std::move(sub_quest));
}

std::shared_ptr<QuestDialogHolder> Quest::sub_quest(const std::string& name) const
{
    const auto found = m_sub_quests.find(name);
    return found == m_sub_quests.end() ? nullptr : found->second;
}

void Quest::add_enabled_sub_quest(const std::string& name)
{
    // Both the declared list and the current list drop any earlier copy and append the name, so
    // "a;b;a" gives [b, a] with no duplicates.
    for (Names* list : {&m_declared_enabled, &m_enabled}) {
        list->erase(std::remove(list->begin(), list->end(), name), list->end());
        list->push_back(name);
    }
}

void Quest::take_state_from(const Quest& earlier)
{
    // Progress carries over a reload: the current enabled list is kept only when the file declares
    // the same list as before, otherwise the newly declared one stands; status and opened always
    // carry over.
    if (m_declared_enabled == earlier.m_declared_enabled)
        m_enabled = earlier.m_enabled;
    m_status = earlier.m_status;
    m_opened = earlier.m_opened;
}

void QuestsManager::load(const std::string& path)
{
    xml::XmlNodeReader document;
    // A file that fails to load, or has no quests root, leaves the quests as they were.
    if (!document.load(path))
        return;
    const xml::NodePtr root = document.node("quests");
    if (!root)
        return;
    Reading reading{path};
    for (const xml::NodePtr& element : root->children()) {
        std::shared_ptr<Quest> quest = read_quest(*element, *this, reading);
        // A quest already known by name passes its state to the newly read one, which then
        // replaces it; quests absent from this file stay in the map.
        if (const std::shared_ptr<Quest> earlier = find(quest->name()))
            quest->take_state_from(*earlier);
        const std::string name = quest->name();
        m_quests.insert_or_assign(name, std::move(quest));
    }
}

bool QuestsManager::load_texts(const std::string& path, const std::string& prefix)
{
    xml::XmlNodeReader texts;
    if (!texts.load(path))
        return false;
    // With the prefix "ru" the keys are "ru/quests/<quest>"; without a prefix they are
    // "quests/<quest>".
    const std::string quests_key = (prefix.empty() ? std::string() : prefix + "/") + "quests/";
    // Only quests already loaded get texts, so load must run first.
    for (const auto& [name, quest] : m_quests) {
        const std::string quest_key = quests_key + name;
        replace_text(texts, quest_key, "header", *quest, &Quest::set_header);
        for (const auto& [sub_name, sub_quest] : quest->sub_quests()) {
            const std::string sub_quest_key = quest_key + "/sub_quests/" + sub_name;
            replace_text(texts, sub_quest_key, "header", *sub_quest, &QuestDialogHolder::set_header);
            if (sub_quest->dialog())
                load_dialog_texts(texts, *sub_quest->dialog(), sub_quest_key + "/dialog");
        }
    }
    // True whenever the file loaded, even if no key matched.
    return true;
}

std::shared_ptr<Quest> QuestsManager::find(const std::string& name) const
{
    const auto found = m_quests.find(name);
    return found == m_quests.end() ? nullptr : found->second;
}

QuestsManager& quests_manager()
{
    // Built on the first call and shared for the rest of the program's run.
    static QuestsManager quests;
    return quests;
}

void init_quests(QuestsManager& quests, const std::string& dialogs_path, const std::string& texts_path)
{
    ProfileScope scope("quests::init");
    // Dialogs come first, because load_texts only fills quests that have already been read.
    quests.load(dialogs_path);
    quests.load_texts(texts_path, dialog_texts_prefix);
}

} // namespace velko::fenwix::quests
