/*
 * Plays a sub-quest's talk as a screen holding a chain of pages. The root page holds the holder's
 * dialog, and an answer that leads to a sub-dialog hangs a child page under the current one and
 * hides that page. The dialog hands each item back to a page through its on_phrase or on_question
 * callbacks, which rebuild the talker picture, the text and the item's buttons. Ending a talk goes
 * through close(), which runs the holder's actions, pops the screen and then calls the close
 * callback. ScenarioActionScreen keeps the same close and first-step rules with one page that
 * shows a picture and the first phrase.
 */
#include "shell/QuestDialogScreen.h"

#include <utility>

#include "base/Error.h"
#include "base/Profiler.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/GridLayout.h"
#include "fenwix/gui/PushScreenEffect.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/Spots.h"
#include "fenwix/gui/TextSpots.h"
#include "framework/display/Image.h"
#include "shell/GameApp.h"
#include "shell/GameScreenSystem.h"
#include "shell/PushScreenEffects.h"

namespace velko::dusk_grove {

namespace {

// The talk screen's widget and position keys are built by appending to this node, such as "/next",
// "/answers" or "/talk_table".
const std::string kDialogNode = "menu/quest_dialog";
const std::string kScenarioNode = "menu/scenario-action";
// The talker's name is appended as it stands, so the talker "elder" is looked up as
// "root/quests/talkers/elder".
const std::string kTalkers = "root/quests/talkers/";
// The fade length in seconds, given to each screen's fader.
constexpr float kFadeTime = 0.25f;

// Both screens build their push effect here, so they share one kind of fade; the app comes from
// the screen's own screen system.
std::unique_ptr<fenwix::PushScreenEffect> make_fader(game::gui::BasicScreen* screen)
{
    return std::make_unique<FaderPushScreenEffect>(screen, screen->screen_system().app(), kFadeTime);
}

// A sub-quest whose talk has nothing to show (no dialog, or one without items).
bool nothing_to_show(const quests::QuestDialogHolder& holder)
{
    const std::shared_ptr<quests::QuestDialog>& dialog = holder.dialog();
    if (dialog && dialog->size() != 0)
        return false;
    // The expectation text names the sub-quest, so the log shows which talk was empty.
    expect_failed(("holder.dialog() && holder.dialog()->size() != 0 (sub-quest " + holder.name() + ")").c_str());
    return true;
}

} // namespace

// ---- QuestDialogScreen --------------------------------------------------------------------------

QuestDialogScreen::QuestDialogScreen(game::gui::ScreenSystem* system, std::shared_ptr<quests::QuestDialogHolder> holder,
                                     quests::QuestsEvents& quests, AnswerCallback on_answer)
    : BasicScreen(system, kDialogNode), m_holder(std::move(holder)), m_quests(quests), m_fader(make_fader(this)),
      m_on_answer(std::move(on_answer))
{
    // The root page is built even for an empty talk, so root_page(), current_page() and drawing
    // always have a page to walk. Its null parent makes an answer without a sub-dialog end the
    // talk instead of returning upward.
    m_root = std::make_shared<DialogPage>(*this, m_holder->dialog(), nullptr);
    // Popping now would take the screen below: a talk without items ends at the first step.
    if (nothing_to_show(*m_holder)) {
        m_end_at_first_step = true;
        // Hides the root's talker, text and paging buttons, so nothing of the empty talk is
        // visible before on_calculate closes the screen.
        m_root->set_shown(false);
        return;
    }
    // Delivers the first item, which calls back into this page's on_phrase or on_question, and
    // then sets the paging buttons.
    m_root->show_item(0);
}

QuestDialogScreen::~QuestDialogScreen()
{
    // Releases the page chain, which releases each child page and its buttons along with it.
    m_root.reset();
}

void QuestDialogScreen::set_on_close(std::function<void()> callback)
{
    m_on_close = std::move(callback);
}

QuestDialogScreen::DialogPage& QuestDialogScreen::current_page() const
{
    // Follows the child links from the root, so a chain root -> child -> grandchild returns the
    // grandchild; with no sub-dialog open it returns the root itself.
    DialogPage* page = m_root.get();
    while (page->child() != nullptr)
        page = page->child();
    return *page;
}

void QuestDialogScreen::close()
{
    // The holder's actions run after any answer actions and before the pop, so they see the quest
    // state the talk left behind.
    m_holder->run_actions(m_quests);
    screen_system().pop_screen();
    // A copy: the callback may let the screen go.
    if (const std::function<void()> callback = m_on_close)
        callback();
}

fenwix::PushScreenEffect* QuestDialogScreen::get_push_effect()
{
    return m_fader.get();
}

void QuestDialogScreen::on_calculate()
{
    BasicScreen::on_calculate();
    if (m_end_at_first_step) {
        // The flag is cleared before close(), so a later step cannot run the actions and pop a
        // second time. Waiting for the first step means the screen is already on the stack, so the
        // pop removes this screen.
        m_end_at_first_step = false;
        close();
    }
}

void QuestDialogScreen::on_screen_control_draw(Zest::Graphics* g)
{
    ProfileScope scope("QuestDialogScreen::on_screen_control_draw()");
    BasicScreen::on_screen_control_draw(g);
    // Every page of the chain is drawn, root first; pages hidden by set_shown have their spots
    // made invisible.
    for (DialogPage* page = m_root.get(); page != nullptr; page = page->child())
        page->draw(g);
}

// ---- QuestDialogScreen::DialogPage --------------------------------------------------------------

QuestDialogScreen::DialogPage::DialogPage(QuestDialogScreen& screen, std::shared_ptr<quests::QuestDialog> dialog,
                                          DialogPage* parent)
    : m_screen(screen), m_dialog(std::move(dialog)), m_parent(parent),
      m_talker(std::make_unique<fenwix::ImageSpot>()), m_text(std::make_unique<fenwix::TextSpot>())
{
    // Each page creates its own pair of paging buttons on the screen's control; a child's pair
    // lies over its parent's pair, which set_shown(false) hides. The click handlers capture this,
    // and the page owns the buttons.
    m_next = std::make_unique<fenwix::ImagePushButton>(screen.control(), kDialogNode + "/next");
    m_next->set_on_click([this] { next(); });
    m_prev = std::make_unique<fenwix::ImagePushButton>(screen.control(), kDialogNode + "/prev");
    m_prev->set_on_click([this] { prev(); });
}

QuestDialogScreen::DialogPage::~DialogPage()
{
    // The child chain goes first, then this page's answer buttons, whose click handlers hold their
    // answers.
    m_child.reset();
    m_buttons.clear();
}

void QuestDialogScreen::DialogPage::show_item(std::size_t index)
{
    // The index is stored before delivery because on_phrase reads it to decide whether OK shows.
    m_index = index;
    // Without a dialog nothing is delivered, and update_buttons counts the size as 0, which hides
    // paging.
    if (m_dialog)
        m_dialog->show_item(*this, index);
    update_buttons();
}

void QuestDialogScreen::DialogPage::update_buttons()
{
    const std::size_t size = m_dialog ? m_dialog->size() : 0;
    // With 3 items at index 0 both buttons show, with prev disabled and next enabled; at index 2
    // next is disabled. With 1 item both hide.
    const bool paging = size > 1;
    m_next->set_visible(paging);
    m_prev->set_visible(paging);
    m_prev->set_enabled(m_index > 0);
    // Writing m_index + 1 < size instead of m_index < size - 1 keeps a size of 0 from wrapping the
    // unsigned subtraction.
    m_next->set_enabled(m_index + 1 < size);
}

void QuestDialogScreen::DialogPage::next()
{
    show_item(m_index + 1);
}

void QuestDialogScreen::DialogPage::prev()
{
    if (m_index > 0)
        show_item(m_index - 1);
}

void QuestDialogScreen::DialogPage::show_talker_and_text(const std::string& talker, const std::u16string& text,
                                                         bool phrase)
{
    const fenwix::Skin& skin = fenwix::existing_skin();
    Zest::Image* picture = nullptr;
    if (phrase) {
        picture = skin.find_image(kTalkers + talker);
        if (picture == nullptr)
            throw_runtime_error(VELKO_HERE, "Can not get resource: " + kTalkers + talker);
    } else {
        picture = skin.image(kTalkers + talker);
    }
    m_talker->set_image(picture);
    // The spot takes the picture's own size, so talker pictures of any size share the "/talker"
    // position.
    m_talker->set_dimensions(picture->GetWidth(), picture->GetHeight());
    const math::Point2<std::int32_t> talker_at = skin.position(kDialogNode + "/talker");
    m_talker->set_position(talker_at.x, talker_at.y);

    const std::string text_path = kDialogNode + "/text";
    m_text->set_font(skin.font("root/quests/font"));
    m_text->set_color(skin.color(text_path));
    const math::Dimensions2<std::int32_t> size = skin.dimensions(text_path);
    m_text->set_dimensions(size.width, size.height);
    m_text->set_text(text);
    // fit() runs after the box size and the text are set, so it works on this item's text.
    m_text->fit();
    const math::Point2<std::int32_t> text_at = skin.position(text_path);
    m_text->set_position(text_at.x, text_at.y);
}

void QuestDialogScreen::DialogPage::on_phrase(const quests::QuestDialogPhrase& phrase)
{
    show_talker_and_text(phrase.talker(), phrase.text(), true);
    // Drops the previous item's buttons, an earlier OK or answers, so paging from a question to a
    // phrase leaves no answers behind.
    m_buttons.clear();
    auto ok = std::make_shared<fenwix::ImageTextPushButton>(m_screen.control(), kDialogNode + "/ok");
    ok->set_text(fenwix::existing_skin().text("menu/buttons/ok"));
    // A sub-dialog's last OK ends the whole talk too.
    ok->set_on_click([this] { m_screen.close(); });
    // OK shows only on the last item: with 3 phrases, index 2 gives 2 + 1 == 3, and earlier items
    // page with "/next".
    ok->set_visible(m_dialog && m_index + 1 == m_dialog->size());
    m_buttons.push_back(std::move(ok));
}

void QuestDialogScreen::DialogPage::on_question(const quests::QuestDialogQuestion& question)
{
    show_talker_and_text(question.talker(), question.text(), false);
    {
        // Laid out when the layout goes, at the end of this block.
        fenwix::GridLayout table(fenwix::skin_file(), kDialogNode + "/talk_table");
        table.bind_spot(m_text.get(), "text");
    }

    m_buttons.clear();
    const fenwix::Skin& skin = fenwix::existing_skin();
    const std::string answers_path = kDialogNode + "/answers";
    math::Point2<std::int32_t> at = skin.position(answers_path);
    const math::Point2<std::int32_t> step = skin.offset(answers_path);
    // Answers stack from the "/answers" position by its offset, and inactive answers are skipped
    // without moving on. With position (100,400), offset (0,40) and answers A (inactive), B and C,
    // B lands at (100,400) and C at (100,440).
    for (const std::shared_ptr<quests::QuestDialogAnswer>& answer : question.answers()) {
        if (!answer->is_active(m_screen.m_quests))
            continue;
        auto button = std::make_shared<fenwix::ImageTextPushButton>(m_screen.control(), kDialogNode + "/answer");
        button->set_text(answer->text());
        // The answer is captured as a shared_ptr, so the button keeps it alive for its click.
        button->set_on_click([this, answer] { on_answer(answer); });
        button->set_position(at);
        at += step;
        m_buttons.push_back(std::move(button));
    }
}

void QuestDialogScreen::DialogPage::on_answer(const std::shared_ptr<quests::QuestDialogAnswer>& answer)
{
    const quests::QuestDialogQuestion* question = answer->owner();
    // The key joins the question owner's name and the answer's index, so "well" with index 2 gives
    // "well-2". With no question the name is "" and the index is -1, giving "--1".
    const std::string sub_quest = question != nullptr && question->owner() != nullptr ? question->owner()->name() : "";
    const int index = question != nullptr ? question->index_of(answer.get()) : -1;
    // An empty callback raises std::bad_function_call here.
    m_screen.m_on_answer(sub_quest + "-" + std::to_string(index));
    // The actions run after the report and before the next step, so a sub-dialog opened below and
    // a parent's rebuilt answers both see their effects.
    answer->run_actions(m_screen.m_quests);

    if (const std::shared_ptr<quests::QuestDialog>& next_dialog = answer->next_dialog()) {
        set_shown(false);
        // Assigning m_child releases any earlier child chain of this page.
        m_child = std::make_shared<DialogPage>(m_screen, next_dialog, this);
        m_child->show_item(0);
        return;
    }
    if (m_parent != nullptr) {
        set_shown(false);
        // The question is delivered again: its answers are rebuilt against the changed state.
        m_parent->set_shown(true);
        m_parent->show_item(m_parent->index());
        return;
    }
    // Only an answer on the root page without a sub-dialog ends the talk here.
    m_screen.close();
}

void QuestDialogScreen::DialogPage::set_shown(bool shown)
{
    m_talker->set_visible(shown);
    m_text->set_visible(shown);
    for (const std::shared_ptr<fenwix::ImageTextPushButton>& button : m_buttons)
        button->set_visible(shown);
    // Showing recomputes paging through update_buttons, so a one-item dialog's paging stays hidden
    // when its page comes back; hiding just hides both buttons.
    if (shown) {
        update_buttons();
    } else {
        m_next->hide();
        m_prev->hide();
    }
}

void QuestDialogScreen::DialogPage::draw(Zest::Graphics* g)
{
    m_talker->draw_visible(g);
    m_text->draw_visible(g);
}

// ---- ScenarioActionScreen -----------------------------------------------------------------------

ScenarioActionScreen::ScenarioActionScreen(game::gui::ScreenSystem* system,
                                           std::shared_ptr<quests::QuestDialogHolder> holder,
                                           quests::QuestsEvents& quests, const std::string& picture_path)
    : BasicScreen(system, kScenarioNode), m_holder(std::move(holder)), m_quests(quests), m_fader(make_fader(this))
{
    // The page is made before the empty check, so drawing has a page even when the screen closes
    // at its first step.
    m_page = std::make_unique<DialogPage>(*this, picture_path);
    if (nothing_to_show(*m_holder)) {
        m_end_at_first_step = true;
        return;
    }
    // Only item 0 is delivered; this page's next button closes the screen instead of paging.
    m_holder->dialog()->show_item(*m_page, 0);
}

ScenarioActionScreen::~ScenarioActionScreen()
{
    m_page.reset();
}

void ScenarioActionScreen::set_on_close(std::function<void()> callback)
{
    m_on_close = std::move(callback);
}

void ScenarioActionScreen::close()
{
    // The same order as QuestDialogScreen::close: the actions, the pop, then a copy of the
    // callback.
    m_holder->run_actions(m_quests);
    screen_system().pop_screen();
    if (const std::function<void()> callback = m_on_close)
        callback();
}

fenwix::PushScreenEffect* ScenarioActionScreen::get_push_effect()
{
    return m_fader.get();
}

void ScenarioActionScreen::on_calculate()
{
    BasicScreen::on_calculate();
    // As in QuestDialogScreen, the empty talk closes once, on the first step after the screen is
    // on the stack.
    if (m_end_at_first_step) {
        m_end_at_first_step = false;
        close();
    }
}

void ScenarioActionScreen::on_screen_control_draw(Zest::Graphics* g)
{
    ProfileScope scope("ScenarioActionScreen::on_screen_control_draw()");
    BasicScreen::on_screen_control_draw(g);
    m_page->draw(g);
}

// ---- ScenarioActionScreen::DialogPage -----------------------------------------------------------

ScenarioActionScreen::DialogPage::DialogPage(ScenarioActionScreen& screen, std::string picture_path)
    : m_picture_path(std::move(picture_path)), m_picture(std::make_unique<fenwix::ImageSpot>()),
      m_text(std::make_unique<fenwix::TextSpot>())
{
    m_next = std::make_unique<fenwix::ImagePushButton>(screen.control(), kScenarioNode + "/next");
    // The button captures the screen by reference; the screen owns this page and its button.
    m_next->set_on_click([&screen] { screen.close(); });
    m_next->set_visible(true);
}

ScenarioActionScreen::DialogPage::~DialogPage() = default;

void ScenarioActionScreen::DialogPage::draw(Zest::Graphics* g)
{
    m_picture->draw_visible(g);
    m_text->draw_visible(g);
}

void ScenarioActionScreen::DialogPage::on_phrase(const quests::QuestDialogPhrase& phrase)
{
    // The handle is kept in a member, so it outlives this call while the spot uses its image.
    m_shown_picture = m_images.image(m_picture_path, false);
    Zest::Image* picture = m_shown_picture.GetImage();
    if (picture == nullptr)
        throw_runtime_error(VELKO_HERE, "Can not load image: " + m_picture_path);
    m_picture->set_image(picture);
    // The picture sits at the origin at its own size, under the text.
    m_picture->set_position(0, 0);
    m_picture->set_dimensions(picture->GetWidth(), picture->GetHeight());

    const fenwix::Skin& skin = fenwix::existing_skin();
    const std::string text_path = kScenarioNode + "/text";
    m_text->set_font(skin.font("DebugFont"));
    // The text colour is opaque black, set here and not read from the skin.
    m_text->set_color(Zest::Color(0, 0, 0, 255));
    const math::Dimensions2<std::int32_t> size = skin.dimensions(text_path);
    m_text->set_dimensions(size.width, size.height);
    m_text->set_text(phrase.text());
    m_text->fit();
    const math::Point2<std::int32_t> at = skin.position(text_path);
    m_text->set_position(at.x, at.y);
}

} // namespace velko::dusk_grove
