#pragma once
// The campaign's talks. QuestDialogScreen plays a sub-quest's dialog: a page per dialog level shows
// one item at a time (a talker's picture and a phrase, paged with "/next" and "/prev", or a question
// with a button for each answer its conditions allow); an answer is reported to the owner, applies
// its actions, then opens its sub-dialog, returns to the question that led to it (whose answers are
// rebuilt), or ends the talk. ScenarioActionScreen shows a scenario action's first phrase over a full
// picture, with "/next" to go on. Ending a talk runs the sub-quest's actions, pops the screen and
// runs the close callback. Both fade in over 0.25 s.
//
// Skin (resources): "menu/quest_dialog": "/talker" (the picture's place), "/text" (colour, place,
// width), "/next", "/prev", "/ok" (caption "menu/buttons/ok"), "/answer" (each answer's button),
// "/answers" (the first answer's place, and the offset to each next one), the table "/talk_table"
// whose cell "text" holds a question's text; the font resource "root/quests/font" and the talkers'
// image resources "root/quests/talkers/<talker>". "menu/scenario-action": "/next", "/text" (place
// and width), in the font resource "DebugFont", black.
//
// A sub-quest without a dialog, or with an empty one, has nothing to show: the talk ends at the
// screen's first step, with the error log naming the sub-quest. Main thread only.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "campaign/Quests.h"
#include "shell/BasicScreen.h"
#include "shell/ImagesCache.h"

namespace velko::fenwix {
class ImagePushButton;
class ImageSpot;
class ImageTextPushButton;
class PushScreenEffect;
class TextSpot;
} // namespace velko::fenwix

namespace velko::dusk_grove {

namespace quests = fenwix::quests;

class QuestDialogScreen : public game::gui::BasicScreen {
public:
    // The sub-quest's name, "-" and the answer's index among its question's answers.
    using AnswerCallback = std::function<void(const std::string& answer_key)>;
    class DialogPage;

    // The answer callback must be set: an empty one raises std::bad_function_call at the first answer.
    // A talker without a picture raises "Can not get resource: root/quests/talkers/" + the talker.
    QuestDialogScreen(game::gui::ScreenSystem* system, std::shared_ptr<quests::QuestDialogHolder> holder,
                      quests::QuestsEvents& quests, AnswerCallback on_answer);
    ~QuestDialogScreen() override;

    // Runs after the screen has asked for its own pop.
    void set_on_close(std::function<void()> callback);

    DialogPage& root_page() const { return *m_root; }
    // The deepest page of the chain: the one on show.
    DialogPage& current_page() const;
    const quests::QuestDialogHolder& holder() const { return *m_holder; }

    // The sub-quest's actions, the pop, the close callback.
    void close();

    fenwix::PushScreenEffect* get_push_effect() override;
    // The talk with nothing to show ends here, at the first step.
    void on_calculate() override;
    // The base, then each page of the chain: its talker and its text.
    void on_screen_control_draw(Zest::Graphics* g) override;

private:
    friend class DialogPage;

    std::shared_ptr<quests::QuestDialogHolder> m_holder;
    quests::QuestsEvents& m_quests;
    std::unique_ptr<fenwix::PushScreenEffect> m_fader;
    std::function<void()> m_on_close;
    AnswerCallback m_on_answer;
    std::shared_ptr<DialogPage> m_root;
    bool m_end_at_first_step = false;
};

class ScenarioActionScreen : public game::gui::BasicScreen {
public:
    class DialogPage;

    // picture_path: the picture shown under the phrase; one that does not load raises
    // "Can not load image: " + the path.
    ScenarioActionScreen(game::gui::ScreenSystem* system, std::shared_ptr<quests::QuestDialogHolder> holder,
                         quests::QuestsEvents& quests, const std::string& picture_path);
    ~ScenarioActionScreen() override;

    void set_on_close(std::function<void()> callback);
    DialogPage& page() const { return *m_page; }

    // The sub-quest's actions, the pop, the close callback.
    void close();

    fenwix::PushScreenEffect* get_push_effect() override;
    void on_calculate() override;
    void on_screen_control_draw(Zest::Graphics* g) override;

private:
    std::shared_ptr<quests::QuestDialogHolder> m_holder;
    quests::QuestsEvents& m_quests;
    std::unique_ptr<fenwix::PushScreenEffect> m_fader;
    std::function<void()> m_on_close;
    std::unique_ptr<DialogPage> m_page;
    bool m_end_at_first_step = false;
};

// One dialog level of a talk: the item on show, its talker and text, and its buttons (an answer's
// each, or the OK of a phrase), paged with "/next" and "/prev".
class QuestDialogScreen::DialogPage : public quests::QuestDialogEvents {
public:
    using Buttons = std::vector<std::shared_ptr<fenwix::ImageTextPushButton>>;

    DialogPage(QuestDialogScreen& screen, std::shared_ptr<quests::QuestDialog> dialog, DialogPage* parent);
    ~DialogPage() override;

    // Delivers the item (a phrase or a question) and updates the paging buttons.
    void show_item(std::size_t index);
    // With one item the paging buttons hide; "/prev" works past the first item, "/next" before the last.
    void update_buttons();
    void next();
    void prev();
    // Reports the answer, applies it, then opens its sub-dialog, returns to the parent or ends the talk.
    void on_answer(const std::shared_ptr<quests::QuestDialogAnswer>& answer);
    // The talker, the text, the paging and the item's buttons.
    void set_shown(bool shown);
    void draw(Zest::Graphics* g);

    void on_phrase(const quests::QuestDialogPhrase& phrase) override;
    void on_question(const quests::QuestDialogQuestion& question) override;

    std::size_t index() const { return m_index; }
    const quests::QuestDialog& dialog() const { return *m_dialog; }
    DialogPage* parent() const { return m_parent; }
    DialogPage* child() const { return m_child.get(); }
    const fenwix::ImageSpot& talker() const { return *m_talker; }
    const fenwix::TextSpot& text() const { return *m_text; }
    const Buttons& buttons() const { return m_buttons; }
    fenwix::ImagePushButton& next_button() const { return *m_next; }
    fenwix::ImagePushButton& prev_button() const { return *m_prev; }

private:
    // The talker's picture at "/talker" and the text at "/text". A phrase's talker without a picture
    // raises "Can not get resource: ..."; a question's raises the skin's own error.
    void show_talker_and_text(const std::string& talker, const std::u16string& text, bool phrase);

    QuestDialogScreen& m_screen;
    std::shared_ptr<quests::QuestDialog> m_dialog;
    DialogPage* m_parent;
    std::shared_ptr<DialogPage> m_child;
    std::size_t m_index = 0;
    std::unique_ptr<fenwix::ImageSpot> m_talker;
    std::unique_ptr<fenwix::TextSpot> m_text;
    Buttons m_buttons;
    std::unique_ptr<fenwix::ImagePushButton> m_next;
    std::unique_ptr<fenwix::ImagePushButton> m_prev;
};

// The scenario action's one page: its picture and the first phrase.
class ScenarioActionScreen::DialogPage : public quests::QuestDialogEvents {
public:
    DialogPage(ScenarioActionScreen& screen, std::string picture_path);
    ~DialogPage() override;

    void draw(Zest::Graphics* g);
    void on_phrase(const quests::QuestDialogPhrase& phrase) override;

    const fenwix::ImageSpot& picture() const { return *m_picture; }
    const fenwix::TextSpot& text() const { return *m_text; }
    fenwix::ImagePushButton& next_button() const { return *m_next; }

private:
    std::string m_picture_path;
    game::gui::ImagesCache m_images;
    game::gui::ImagesCache::ImagePtr m_shown_picture;
    std::unique_ptr<fenwix::ImageSpot> m_picture;
    std::unique_ptr<fenwix::TextSpot> m_text;
    std::unique_ptr<fenwix::ImagePushButton> m_next;
};

} // namespace velko::dusk_grove
