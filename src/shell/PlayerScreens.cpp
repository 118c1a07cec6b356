/*
 * Builds the two modal player-profile screens and the controller getters that hand them out.
 * NewPlayerScreen collects a name in an edit box and keeps OK enabled only for a non-empty name
 * that no profile has yet. It reports its result only through the close callback its owner sets,
 * and it never pops itself. SelectPlayerScreen fills a list from the controller's profiles and
 * logs the chosen profile into the session. It also stacks a NewPlayerScreen or a removal
 * confirmation on top and acts in their callbacks. It rebuilds its list whenever it is activated,
 * so changes made by the screens above it show once they pop.
 */
#include "shell/PlayerScreens.h"

#include <utility>

#include "campaign/Profile.h"
#include "campaign/ProfilesList.h"
#include "campaign/Session.h"
#include "base/ConfigStore.h"
#include "base/StringUtils.h"
#include "fenwix/gui/Boxes.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/TextSpots.h"
#include "shell/PushScreenEffects.h"
#include "shell/Dialogs.h"
#include "shell/GameScreenSystem.h"
#include "shell/SessionController.h"

namespace velko::game::gui {

namespace {

// Skin paths of the two screens; each widget, text and effect is looked up under them with a
// suffix such as "/ok".
constexpr const char* k_new_player_key = "menu/new-player";
constexpr const char* k_select_player_key = "menu/select-player";

// The widest name, in pixels of the edit font.
fenwix::ConfigValueReadOnly<int> s_name_max_width("new_player_screen/@name_max_width", 100);

} // namespace

// ---- NewPlayerScreen ----------------------------------------------------------------------------

NewPlayerScreen::NewPlayerScreen(ScreenSystem* owner, bool cancel_allowed)
    : BasicModalScreen(owner, k_new_player_key), m_cancel_allowed(cancel_allowed)
{
    const std::string key = k_new_player_key;
    const fenwix::Skin& skin = fenwix::existing_skin();

    // Buttons and the edit box are children of the root control, named by their skin paths; the
    // two text spots have no control and are drawn by hand in on_screen_control_draw.
    m_edit = std::make_unique<fenwix::EditBox>(control(), key + "/edit");
    m_ok = std::make_unique<fenwix::ImageTextPushButton>(control(), key + "/ok");
    m_cancel = std::make_unique<fenwix::ImageTextPushButton>(control(), key + "/cancel");
    m_prompt = std::make_unique<fenwix::TextSpot>();
    m_limit_note = std::make_unique<fenwix::TextSpot>();
    // May be null, since the factory returns none when the skin names no transition;
    // get_push_effect passes that null on.
    m_effect = create_push_screen_effect(this, key);

    // OK and Cancel share their handlers with Enter and Esc, so both paths go through the same
    // checks.
    m_ok->set_on_click([this] { on_forward(); });
    m_cancel->set_on_click([this] { on_back(); });
    // Every edit checks the name again and may hide the limit note.
    m_edit->set_handler([this] { check_name(); });
    // The limit is in pixels of the edit font, not in characters: with the default of 100, narrow
    // letters allow a longer name than wide ones.
    m_edit->set_max_width(s_name_max_width.value());
    m_edit->set_limit_handler([this] { on_limit(); });

    const math::Dimensions2<int> root = control()->dimensions();
    // Without cancel, the lone OK is centred and keeps its skinned y; for example, a root 800 wide
    // and an OK 200 wide put OK at x 300.
    if (!m_cancel_allowed) {
        const math::Dimensions2<int> ok = m_ok->dimensions();
        m_ok->set_position({(root.width - ok.width) / 2, m_ok->position().y});
        m_cancel->hide();
    }
    // OK stays disabled until check_name first sees a valid name.
    m_ok->disable();

    const std::string text_path = key + "/text";
    m_prompt->set_font(skin.font_by_id(text_path));
    m_prompt->set_color(skin.color(text_path));
    m_prompt->set_text(skin.text(text_path));
    // The large area lets fit() shrink the spot to its text, and that size is then used for
    // centring; for example, a prompt 300 wide on an 800-wide root lands at x 250.
    m_prompt->set_dimensions(1024, 768);
    m_prompt->fit();
    m_prompt->set_position((root.width - m_prompt->dimensions().width) / 2, skin.int_value(text_path, "position_y"));

    const std::string note_path = key + "/too-long";
    // The note is optional: with no skin text the spot stays empty, and on_limit then never shows
    // it.
    if (skin.has_text(note_path)) {
        // The note uses the prompt's font (text_path) but its own colour and text.
        m_limit_note->set_font(skin.font_by_id(text_path));
        m_limit_note->set_color(skin.color(note_path));
        m_limit_note->set_text(skin.text(note_path));
        m_limit_note->set_dimensions(1024, 768);
        m_limit_note->fit();
        m_limit_note->set_position((root.width - m_limit_note->dimensions().width) / 2,
                                   skin.int_value(note_path, "position_y"));
    }
}

// The widgets leave the root control before the base screen goes.
NewPlayerScreen::~NewPlayerScreen() = default;

void NewPlayerScreen::set_on_close(CloseCallback callback)
{
    m_on_close = std::move(callback);
}

std::string NewPlayerScreen::entered_name() const
{
    return narrow_string(m_edit->text());
}

// Called when the edit box refuses a character; it stores the text at that moment so that
// check_name can tell when the text changes.
void NewPlayerScreen::on_limit()
{
    // Said, not only felt: the name can be no longer.
    m_note_shown = !m_limit_note->text().empty();
    m_note_text = m_edit->text();
    // The screen does not redraw on every update, so the note appears only after the root is
    // marked dirty.
    control()->mark_dirty();
}

void NewPlayerScreen::check_name()
{
    // The note hides at the first edit that makes the text differ from the text at the limit.
    if (m_note_shown && m_edit->text() != m_note_text) {
        m_note_shown = false;
        control()->mark_dirty();
    }
    const std::string name = entered_name();
    // Duplicates are checked on the narrowed name, the same form the callback receives; typing the
    // name of an existing player disables OK.
    m_ok->set_enabled(!name.empty() && !session_controller().profiles().exists(name));
}

void NewPlayerScreen::on_activated()
{
    BasicModalScreen::on_activated();
    // Focus is set after the base activation, so typing goes straight into the edit box.
    m_edit->focus();
}

void NewPlayerScreen::on_back()
{
    if (!m_cancel_allowed || !m_on_close)
        return;
    // The callback is copied before the call, so the callable still exists if the callee resets
    // m_on_close.
    CloseCallback callback = m_on_close;
    // An empty name is the cancel signal the owner checks for.
    callback(std::string());
}

void NewPlayerScreen::on_forward()
{
    if (!m_on_close)
        return;
    const std::string name = entered_name();
    // Without a way back an empty name would make a nameless player: the screen waits for one.
    if (!m_cancel_allowed && name.empty())
        return;
    CloseCallback callback = m_on_close;
    callback(name);
}

void NewPlayerScreen::on_screen_control_draw(Zest::Graphics* g)
{
    // The base drawing comes first, then the prompt over it, and the note only while m_note_shown
    // is set.
    BasicModalScreen::on_screen_control_draw(g);
    m_prompt->draw_visible(g);
    if (m_note_shown)
        m_limit_note->draw_visible(g);
}

fenwix::PushScreenEffect* NewPlayerScreen::get_push_effect()
{
    return m_effect.get();
}

std::unique_ptr<NewPlayerScreen> create_new_player_screen(ScreenSystem* owner, bool cancel_allowed)
{
    return std::make_unique<NewPlayerScreen>(owner, cancel_allowed);
}

// ---- SelectPlayerScreen -------------------------------------------------------------------------

SelectPlayerScreen::SelectPlayerScreen(ScreenSystem* owner) : BasicModalScreen(owner, k_select_player_key)
{
    const std::string key = k_select_player_key;
    m_ok = std::make_unique<fenwix::ImageTextPushButton>(control(), key + "/ok");
    m_new_player = std::make_unique<fenwix::ImageTextPushButton>(control(), key + "/new-player");
    m_remove_player = std::make_unique<fenwix::ImageTextPushButton>(control(), key + "/remove-player");
    m_list = std::make_unique<fenwix::ListBox>(control(), key + "/list-box");
    m_effect = create_push_screen_effect(this, key);

    m_ok->set_on_click([this] { on_forward(); });
    m_new_player->set_on_click([this] { open_new_player(); });
    m_remove_player->set_on_click([this] { ask_remove_player(); });
    // A double click passes the list index, which select_player checks against the profiles count.
    m_list->set_double_click_handler([this](int index) { select_player(index); });
    // The list is filled here at construction and again on each activation.
    refresh();
}

SelectPlayerScreen::~SelectPlayerScreen() = default;

void SelectPlayerScreen::refresh()
{
    // The lines are rebuilt from scratch; a null profile entry adds no line.
    m_list->clear();
    core::ProfilesList& profiles = session_controller().profiles();
    for (std::size_t i = 0; i < profiles.size(); ++i)
        if (const core::ProfilePtr profile = profiles.at(i))
            m_list->add_line(wide_string(profile->name()));

    // If the last logged-in name is not among the profiles, the first line is chosen; an empty
    // list leaves no selection, and on_calculate then disables OK and remove.
    const std::string last = session_controller().session().last_logged_profile_name();
    if (profiles.exists(last))
        m_list->select(m_list->find_line(wide_string(last)));
    else if (m_list->line_count() > 0)
        m_list->select(0);
}

void SelectPlayerScreen::select_player(int index)
{
    core::ProfilesList& profiles = session_controller().profiles();
    if (index < 0 || static_cast<std::size_t>(index) >= profiles.size())
        return;
    screen_system().pop_screen();
    core::Session& session = session_controller().session();
    // The current player is logged out before the new profile is set, even when both are the same
    // profile.
    session.log_out();
    session.set_current_profile(profiles.at(static_cast<std::size_t>(index)));
}

void SelectPlayerScreen::open_new_player()
{
    // The controller's slot supplies a fresh screen with cancel allowed; the callback is set
    // before the push, so OK or Cancel always has a receiver.
    NewPlayerScreen* screen = session_controller().new_player_screen(true);
    screen->set_on_close([this](const std::string& name) { on_new_player_closed(name); });
    screen_system().push_modal_screen(screen);
}

void SelectPlayerScreen::on_new_player_closed(const std::string& name)
{
    // Takes the new-player screen off the top.
    screen_system().pop_screen();
    // On cancel only the new-player screen goes, and the list comes back on top.
    if (name.empty())
        return;
    core::ProfilesList& profiles = session_controller().profiles();
    // The profile is added under the entered name, then found by that name and made current.
    profiles.add(std::make_shared<core::Profile>(name));
    session_controller().session().set_current_profile(profiles.find(name));
    // And this screen below it.
    screen_system().pop_screen();
}

void SelectPlayerScreen::ask_remove_player()
{
    const int index = m_list->selection();
    const core::ProfilePtr profile =
        index < 0 ? nullptr : session_controller().profiles().at(static_cast<std::size_t>(index));
    if (!profile)
        return;
    ConfirmRemovePlayerScreen* confirm = session_controller().confirm_remove_player_screen(profile->name());
    // Removal waits for the confirmation's notify and reads the selection again at that moment.
    confirm->set_notify([this] { remove_selected(); });
    screen_system().push_modal_screen(confirm);
}

void SelectPlayerScreen::remove_selected()
{
    const int index = m_list->selection();
    core::ProfilesList& profiles = session_controller().profiles();
    if (index < 0 || static_cast<std::size_t>(index) >= profiles.size())
        return;
    // A removed player cannot stay logged in: nothing played after would be kept with the profiles,
    // and the menu asks for a player again when this screen closes.
    core::Session& session = session_controller().session();
    // Profiles are compared by pointer, so only the profile being removed is logged out.
    if (session.current_profile() == profiles.at(static_cast<std::size_t>(index)))
        session.log_out();
    // The last profile takes the freed place; the list shows it when this screen is on top again.
    profiles.remove_at(static_cast<std::size_t>(index));
}

void SelectPlayerScreen::on_activated()
{
    BasicModalScreen::on_activated();
    // The list is rebuilt so that additions and removals made by the screens above show.
    refresh();
}

void SelectPlayerScreen::on_calculate()
{
    BasicModalScreen::on_calculate();
    // The enabled state is worked out again on every calculation step, not on selection events.
    const bool selected = m_list->selection() >= 0;
    m_ok->set_enabled(selected);
    m_remove_player->set_enabled(selected);
}

void SelectPlayerScreen::on_back()
{
    // Esc only pops the screen; the session stays unchanged.
    screen_system().pop_screen();
}

void SelectPlayerScreen::on_forward()
{
    const int index = m_list->selection();
    if (index >= 0)
        select_player(index);
}

fenwix::PushScreenEffect* SelectPlayerScreen::get_push_effect()
{
    return m_effect.get();
}

std::unique_ptr<SelectPlayerScreen> create_select_player_screen(ScreenSystem* owner)
{
    return std::make_unique<SelectPlayerScreen>(owner);
}

// ---- The controller's getters -------------------------------------------------------------------

NewPlayerScreen* SessionControllerBase::new_player_screen(bool cancel_allowed)
{
    // Each call asks replace_slot for the new-player slot, with a builder that makes the screen
    // with this cancel choice.
    return replace_slot<NewPlayerScreen>(ScreenSlot::new_player,
                                         [&] { return create_new_player_screen(&screen_system(), cancel_allowed); });
}

SelectPlayerScreen* SessionControllerBase::select_player_screen()
{
    return replace_slot<SelectPlayerScreen>(ScreenSlot::select_player,
                                            [&] { return create_select_player_screen(&screen_system()); });
}

} // namespace velko::game::gui
