/*
 * Builds a modal dialog whose skin base path comes from the type named in the dialog's node. It
 * takes the title and body fonts and colours from that base and fills both texts from the dialog's
 * own node. When a background is given, it sizes the dialog and its input mask to one cel of that
 * picture. Every text change goes through layout, which centres the title, places the body and
 * marks the control dirty.
 */
#include "shell/ModalScreenWithText.h"

#include "base/Error.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/TextSpots.h"
#include "framework/display/Image.h"
#include "framework/display/SharedImage.h"
#include "shell/GameScreenSystem.h"

namespace velko::game::gui {

// Reads the node's "type" value, so a type "confirm" gives "menu/dialogs/confirm".
std::string dialog_skin_base(const std::string& key)
{
    const std::string type = fenwix::existing_skin().string(key, "type");
    return type.empty() ? std::string() : "menu/dialogs/" + type;
}

struct ModalScreenWithText::Background {
    Zest::SharedImageHandle image;
};

ModalScreenWithText::ModalScreenWithText(ScreenSystem* system, const std::string& skin_key)
    : BasicModalScreen(system, "menu/dialogs/" + fenwix::existing_skin().string(skin_key, "type")), m_key(skin_key),
      m_title(std::make_unique<fenwix::StringSpot>()), m_text(std::make_unique<fenwix::TextSpot>()),
      m_background(std::make_unique<Background>())
{
    const fenwix::Skin& skin = fenwix::existing_skin();
    const std::string skin_path_base = dialog_skin_base(skin_key);
    // The base class path and m_base both need the node to have a type, and EXPECT checks that it
    // does.
    EXPECT(!skin_path_base.empty());
    m_base = skin_path_base;

    m_title->set_font(skin.font(m_base + "/title/font"));
    m_text->set_font(skin.font(m_base + "/text/font"));
    m_title->set_color(skin.color(m_base + "/title"));
    m_text->set_color(skin.color(m_base + "/text"));

    set_text(m_key);

    if (skin.value_exist_at(m_key, "background")) {
        m_background->image = skin.animation(skin.string(m_key, "background"), true);
        if (Zest::Image* picture = m_background->image.GetImage()) {
            control()->set_input_mask(picture);
            control()->set_dimensions({picture->GetCelWidth(), picture->GetCelHeight()});
            // The title and the text follow the dialog's new size.
            layout();
        }
    }
}

ModalScreenWithText::~ModalScreenWithText() = default;

void ModalScreenWithText::set_text(const std::string& key)
{
    const fenwix::Skin& skin = fenwix::existing_skin();
    m_title->set_text(skin.text(key + "/@title"));
    m_text->set_text(skin.text(key + "/@text"));
    layout();
}

void ModalScreenWithText::set_body_text(const std::u16string& text)
{
    m_text->set_text(text);
    layout();
}

void ModalScreenWithText::layout()
{
    const fenwix::Skin& skin = fenwix::existing_skin();
    const math::Dimensions2<int> screen = control()->dimensions();

    const math::Dimensions2<int> title = m_title->size();
    // Centred across the dialog: a 400-wide dialog with a 120-wide title puts the title at x =
    // 140, and y comes from the type's title node.
    m_title->set_position((screen.width - title.width) / 2, skin.position(m_base + "/title").y);
    m_title->set_dimensions(title.width, title.height);

    const std::string text_path = m_key + "/text";
    const math::Point2<int> at = skin.position(text_path);
    m_text->set_position(at.x, at.y);
    m_text->set_centered(true);
    if (skin.value_exist_at(text_path, "dimensions")) {
        const math::Dimensions2<int> size = skin.dimensions(text_path);
        m_text->set_dimensions(size.width, size.height);
    } else {
        // Without explicit dimensions the body fills the space from its corner to the dialog's
        // right and bottom edges, so a corner at (20, 60) in a 400x300 dialog gives a 380x240
        // body.
        m_text->set_dimensions(screen.width - at.x, screen.height - at.y);
    }
    // The dialog does not redraw every update, so this mark is what makes a layout change appear.
    control()->mark_dirty();
}

void ModalScreenWithText::on_screen_control_draw(Zest::Graphics* g)
{
    m_title->draw_visible(g);
    m_text->draw_visible(g);
}

} // namespace velko::game::gui
