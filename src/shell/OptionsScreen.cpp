/*
 * Builds the options dialog from "menu/options-screen": three push buttons, two volume slidebars
 * and three check boxes. Each control is wired to an OptionsSettings member that applies and
 * stores its change at once. refresh copies the settings into the controls on construction and
 * whenever the screen is enabled, and on_calculate keeps the full-screen box in step with a mode
 * switched elsewhere. Closing saves the user configuration and then runs the owner's callback, and
 * drawing adds the skin's volume and check-box titles over the base screen.
 */
#include "shell/OptionsScreen.h"

#include <string>
#include <utility>

#include "base/ConfigStore.h"
#include "fenwix/SoundPlayer.h"
#include "fenwix/gui/Boxes.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/PushScreenEffect.h"
#include "fenwix/gui/Skin.h"
#include "framework/graphics/Graphics.h"
#include "framework/text/Font.h"
#include "shell/CreditsScreen.h"
#include "shell/GameScreenSystem.h"
#include "shell/PushScreenEffects.h"
#include "shell/SessionController.h"

namespace velko::game::gui {

namespace {

const std::string kNode = "menu/options-screen";

} // namespace

// m_settings is built in the initialiser list, reading the store and applying both volumes before
// any control exists.
OptionsScreen::OptionsScreen(ScreenSystem* system) : BasicModalScreen(system, kNode), m_settings(this)
{
    m_ok = std::make_unique<fenwix::ImageTextPushButton>(control(), kNode + "/ok");
    m_cancel = std::make_unique<fenwix::ImageTextPushButton>(control(), kNode + "/cancel");
    m_credits = std::make_unique<fenwix::ImageTextPushButton>(control(), kNode + "/credits");
    m_music = std::make_unique<fenwix::Slidebar>(control(), kNode + "/music");
    m_sound = std::make_unique<fenwix::Slidebar>(control(), kNode + "/sound");
    m_full_screen = std::make_unique<fenwix::ImageCheckButton>(control(), kNode + "/full-screen");
    m_acceleration = std::make_unique<fenwix::ImageCheckButton>(control(), kNode + "/acceleration");
    m_custom_cursors = std::make_unique<fenwix::ImageCheckButton>(control(), kNode + "/custom-cursors");
    m_effect = create_push_screen_effect(this, kNode);

    // Every handler captures this and lives inside a control, and the destructor releases the
    // controls before the other members go.
    m_ok->set_on_click([this] { close(ButtonId::Ok); });
    m_cancel->set_on_click([this] { close(ButtonId::Cancel); });
    m_credits->set_on_click([this] { open_credits(); });
    // Each check handler stores one flag and then applies, which switches the screen mode only if
    // full screen or 3D now differs from the store.
    m_full_screen->set_handler([this](bool checked) {
        m_settings.set_full_screen(checked);
        m_settings.apply();
    });
    m_acceleration->set_handler([this](bool checked) {
        m_settings.set_acceleration_3d(checked);
        m_settings.apply();
    });
    m_custom_cursors->set_handler([this](bool checked) {
        m_settings.set_custom_cursors(checked);
        m_settings.apply();
    });
    m_music->set_handler([this](int percent) { on_music_changed(percent); });
    m_sound->set_handler([this](int percent) { on_sound_changed(percent); });

    // The dialog offers OK only.
    m_cancel->set_visible(false);
    refresh();
}

OptionsScreen::~OptionsScreen()
{
    // The controls leave the root control before it goes with the base.
    m_custom_cursors.reset();
    m_acceleration.reset();
    m_full_screen.reset();
    m_sound.reset();
    m_music.reset();
    m_credits.reset();
    m_cancel.reset();
    m_ok.reset();
    m_effect.reset();
}

void OptionsScreen::set_on_close(std::function<void(ButtonId)> callback)
{
    m_on_close = std::move(callback);
}

// Any name other than "/cancel" or "/credits" gives the OK button, and check does the same with
// the full-screen box.
fenwix::ImageTextPushButton& OptionsScreen::button(const char* which) const
{
    const std::string name = which;
    if (name == "/cancel")
        return *m_cancel;
    if (name == "/credits")
        return *m_credits;
    return *m_ok;
}

fenwix::ImageCheckButton& OptionsScreen::check(const char* which) const
{
    const std::string name = which;
    if (name == "/acceleration")
        return *m_acceleration;
    if (name == "/custom-cursors")
        return *m_custom_cursors;
    return *m_full_screen;
}

void OptionsScreen::refresh()
{
    // A check box runs its handler (store and apply) only when its state changes.
    m_full_screen->set_checked(m_settings.full_screen());
    if (options_application().passed_3d_test()) {
        m_acceleration->set_enabled(true);
        m_acceleration->set_checked(m_settings.acceleration_3d());
    } else {
        m_acceleration->set_checked(false);
        m_acceleration->set_enabled(false);
        // A stored true is switched off even when the box already showed unchecked.
        if (m_settings.acceleration_3d()) {
            m_settings.set_acceleration_3d(false);
            m_settings.apply();
        }
    }
    m_custom_cursors->set_checked(m_settings.custom_cursors());
    m_music->set_value(m_settings.music_volume());
    m_sound->set_value(m_settings.sound_volume());
}

// Runs the base handling first, then refresh brings every control back to the current settings.
void OptionsScreen::on_enabled()
{
    BasicModalScreen::on_enabled();
    refresh();
}

void OptionsScreen::on_calculate()
{
    BasicModalScreen::on_calculate();
    // Compares the stored flag with the model's and returns early when they agree. For example, if
    // the store says true and the model says false, the model becomes true first.
    // set_checked(true) then runs the handler, whose apply finds store and model equal and
    // switches nothing.
    const bool stored = user_config().get<bool>("screen/@full_screen", false);
    if (stored == m_settings.full_screen())
        return;
    // The mode is switched already: the model takes it first, so the box's handler finds nothing to
    // switch.
    m_settings.set_full_screen(stored);
    m_full_screen->set_checked(stored);
}

void OptionsScreen::close(ButtonId id)
{
    // Every change is in the store already; the file holds them from here on, not only from the
    // exit, which a crash would never reach.
    options_application().save_settings();
    // The id tells the owner how the dialog was left: Ok from its button, Cancel from the hidden
    // button or Esc.
    if (m_on_close)
        m_on_close(id);
}

void OptionsScreen::on_back()
{
    close(ButtonId::Cancel);
}

void OptionsScreen::on_music_changed(int percent)
{
    m_settings.set_music_volume(percent);
    m_settings.apply();
}

void OptionsScreen::on_sound_changed(int percent)
{
    m_settings.set_sound_volume(percent);
    // Heard at a click on the track and at the end of a drag, not at every step of it.
    if (!m_sound->mDragging) {
        // The sample plays only while a skin is loaded, and its path is the skin's
        // "measuring-sound" data under the screen node.
        if (const fenwix::Skin* skin = fenwix::skin())
            fenwix::play_sound(skin->data_path(kNode + "/measuring-sound"));
    }
    // set_sound_volume has already changed the level, and apply writes it to the store along with
    // the other four values.
    m_settings.apply();
}

void OptionsScreen::open_credits()
{
    // The credits are pushed over this dialog through the session controller, which receives the
    // shared pointer.
    std::shared_ptr<CreditsScreen> credits = create_credits_screen(&screen_system());
    session_controller().push_screen(credits);
}

fenwix::PushScreenEffect* OptionsScreen::get_push_effect()
{
    return m_effect.get();
}

void OptionsScreen::on_screen_control_draw(Zest::Graphics* g)
{
    BasicModalScreen::on_screen_control_draw(g);
    const fenwix::Skin* skin = fenwix::skin();
    // Without a graphics context or a skin, only the base drawing happens, and a missing font
    // later skips its whole group of titles.
    if (g == nullptr || skin == nullptr)
        return;
    if (Zest::Font* font = skin->find_font(kNode + "/volumes_titles/font")) {
        g->SetFont(font);
        for (const char* which : {"/sound", "/music"}) {
            const std::string title = kNode + which + "/title";
            const math::Point2<std::int32_t> at = skin->position(title);
            g->SetColor(skin->color(title));
            // Each volume title is the text of the slider's node, drawn at the position and in the
            // colour of its "/title" child.
            g->DrawString(skin->text(kNode + which), at.x, at.y);
        }
    }
    if (Zest::Font* font = skin->find_font(kNode + "/check_boxes_titles/font")) {
        const std::string titles = kNode + "/check_boxes_titles";
        const int x = skin->int_value(titles, "x", 0);
        g->SetFont(font);
        g->SetColor(skin->color(titles));
        const std::pair<const char*, const fenwix::ImageCheckButton*> rows[] = {
            {"/full-screen", m_full_screen.get()},
            {"/acceleration_3d", m_acceleration.get()},
            {"/custom_cursors", m_custom_cursors.get()},
        };
        for (const auto& [key, box] : rows)
            g->DrawString(skin->text(kNode + key), x, box->position().y + font->GetHeight());
    }
}

std::unique_ptr<OptionsScreen> create_options_screen(ScreenSystem* system)
{
    return std::make_unique<OptionsScreen>(system);
}

} // namespace velko::game::gui
