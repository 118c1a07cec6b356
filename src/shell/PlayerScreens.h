#pragma once
// The two modal screens that manage the player profiles.
//
// NewPlayerScreen ("menu/new-player") asks for the name of a new player: an edit box ("/edit"), the
// "/ok" and "/cancel" buttons and a prompt ("/text": font "id", colour, the skin text
// "menu/new-player/text", placed at the integer "position_y"). "/ok" is enabled exactly when the
// name, narrowed to the game's 8-bit code page, is not empty and no profile of that name exists; the
// edit box drops characters from the end while the text is wider than "new_player_screen/@name_max_width"
// pixels (application store, default 100) in its font. The screen never pops itself: its owner pops
// it from the close callback, which receives the narrowed name (empty for Cancel and Esc). Without
// cancel the "/cancel" button is hidden, "/ok" is centred, Esc does nothing and Enter on an empty
// name does nothing either. A typed character that the width keeps out shows the note "/too-long"
// (the skin text "menu/new-player/too-long", in the prompt's font, the colour of "/too-long", centred
// at its integer "position_y") until the text next changes; without that text nothing shows.
//
// SelectPlayerScreen ("menu/select-player") lists the profiles in the list's order ("/list-box"),
// selects the last logged-in one (else the first), logs the chosen one in ("/ok", Enter or a double
// click), creates a new one through a NewPlayerScreen ("/new-player") and removes one after the
// removal confirmation ("/remove-player"). The list is rebuilt whenever the screen comes on top.
// Esc closes it. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "shell/BasicScreen.h"

namespace velko::fenwix {
class EditBox;
class ImageTextPushButton;
class ListBox;
class PushScreenEffect;
class TextSpot;
} // namespace velko::fenwix

namespace velko::game::gui {

class NewPlayerScreen : public BasicModalScreen {
public:
    // Takes the entered name, narrowed; empty when the player cancelled.
    using CloseCallback = std::function<void(const std::string& name)>;

    NewPlayerScreen(ScreenSystem* owner, bool cancel_allowed);
    ~NewPlayerScreen() override;

    void set_on_close(CloseCallback callback);
    bool cancel_allowed() const { return m_cancel_allowed; }

    fenwix::EditBox& edit_box() const { return *m_edit; }
    fenwix::ImageTextPushButton& ok_button() const { return *m_ok; }
    fenwix::ImageTextPushButton& cancel_button() const { return *m_cancel; }
    fenwix::TextSpot& prompt() const { return *m_prompt; }
    // The note that the name can be no longer; shown while note_shown.
    fenwix::TextSpot& limit_note() const { return *m_limit_note; }
    bool note_shown() const { return m_note_shown; }
    // The edit text narrowed to the game's code page.
    std::string entered_name() const;

    // The base's, then the edit box takes the keyboard focus.
    void on_activated() override;
    // Cancel or Esc: the callback with an empty name, when cancel is allowed.
    void on_back() override;
    // OK or Enter: the callback with the narrowed name (nothing for an empty one without cancel).
    void on_forward() override;
    void on_screen_control_draw(Zest::Graphics* g) override;
    fenwix::PushScreenEffect* get_push_effect() override;
    // Drawn again only when the name, the note or a button changes (the edit box and the buttons
    // mark themselves; the caret's blink is the edit box's).
    bool redraws_every_update() const override { return false; }

private:
    void check_name();
    void on_limit();

    bool m_cancel_allowed;
    bool m_note_shown = false;
    std::u16string m_note_text;  // the edit text when the limit was met
    CloseCallback m_on_close;
    std::unique_ptr<fenwix::EditBox> m_edit;
    std::unique_ptr<fenwix::ImageTextPushButton> m_ok;
    std::unique_ptr<fenwix::ImageTextPushButton> m_cancel;
    std::unique_ptr<fenwix::TextSpot> m_prompt;
    std::unique_ptr<fenwix::TextSpot> m_limit_note;
    std::unique_ptr<fenwix::PushScreenEffect> m_effect;
};

class SelectPlayerScreen : public BasicModalScreen {
public:
    explicit SelectPlayerScreen(ScreenSystem* owner);
    ~SelectPlayerScreen() override;

    fenwix::ListBox& list_box() const { return *m_list; }
    fenwix::ImageTextPushButton& ok_button() const { return *m_ok; }
    fenwix::ImageTextPushButton& new_player_button() const { return *m_new_player; }
    fenwix::ImageTextPushButton& remove_player_button() const { return *m_remove_player; }

    // Rebuilds the list from the profiles list and selects the last logged-in player (else line 0).
    void refresh();
    // Pops this screen, logs the current player out and the profile at the index in; nothing for -1.
    void select_player(int index);
    // Pushes a new-player screen (cancel allowed) over this one.
    void open_new_player();
    // Asks to remove the selected player; nothing without a selection.
    void ask_remove_player();

    void on_activated() override;
    // The base's, then "/ok" and "/remove-player" follow whether a line is selected.
    void on_calculate() override;
    void on_back() override;
    void on_forward() override;
    fenwix::PushScreenEffect* get_push_effect() override;
    // It draws nothing of its own: drawn again only when the list or a button changes.
    bool redraws_every_update() const override { return false; }

private:
    void on_new_player_closed(const std::string& name);
    void remove_selected();

    std::unique_ptr<fenwix::ImageTextPushButton> m_ok;
    std::unique_ptr<fenwix::ImageTextPushButton> m_new_player;
    std::unique_ptr<fenwix::ImageTextPushButton> m_remove_player;
    std::unique_ptr<fenwix::ListBox> m_list;
    std::unique_ptr<fenwix::PushScreenEffect> m_effect;
};

std::unique_ptr<NewPlayerScreen> create_new_player_screen(ScreenSystem* owner, bool cancel_allowed);
std::unique_ptr<SelectPlayerScreen> create_select_player_screen(ScreenSystem* owner);

} // namespace velko::game::gui
