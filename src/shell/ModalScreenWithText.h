#pragma once
// A dialog with a title line and a word-wrapped body text, both localised, laid out from the skin
// by the dialog's type. Its skin node K names the type T ("K/@type"); the type's node
// B = "menu/dialogs/" + T gives the look:
//   "B/title/font", "B/text/font"   fonts of title and text
//   "B/title", "B/text"             their colours ("color"); "B/title"'s position gives the title's y
// and the dialog's own node the content and place:
//   texts "K/@title", "K/@text"     the title and the body text
//   "K/text"                        top-left corner of the text ("position"), and its size
//                                   ("dimensions"; without one the text runs to the dialog's
//                                   right and bottom edges)
//   "K/@background"                 a picture: the dialog's input mask and size
// The title is centred across the dialog. Without a type the dialog is still made, with skin paths
// starting with "/", and the error log says so.
#include <memory>
#include <string>

#include "shell/BasicScreen.h"

namespace velko::fenwix {
class StringSpot;
class TextSpot;
} // namespace velko::fenwix

namespace velko::game::gui {

// "menu/dialogs/" + the skin's "key/@type"; empty when that is empty.
std::string dialog_skin_base(const std::string& key);

class ModalScreenWithText : public BasicModalScreen {
public:
    ModalScreenWithText(ScreenSystem* system, const std::string& skin_key);
    ~ModalScreenWithText() override;

    // Reads the title and the text at "key/@title" and "key/@text", then lays the dialog out again.
    void set_text(const std::string& key);
    // Replaces the body text only, then lays the dialog out again.
    void set_body_text(const std::u16string& text);

    const std::string& skin_key() const { return m_key; }
    const std::string& skin_base() const { return m_base; }
    fenwix::StringSpot& title() const { return *m_title; }
    fenwix::TextSpot& text() const { return *m_text; }

    // The title, then the text.
    void on_screen_control_draw(Zest::Graphics* g) override;
    // A dialog waiting for its answer is drawn again only when something on it changes: its
    // texts (set_text, set_body_text), its buttons and push effect (they mark themselves).
    bool redraws_every_update() const override { return false; }

private:
    void layout();

    std::string m_key;
    std::string m_base;
    std::unique_ptr<fenwix::StringSpot> m_title;
    std::unique_ptr<fenwix::TextSpot> m_text;
    struct Background;
    std::unique_ptr<Background> m_background;
};

} // namespace velko::game::gui
