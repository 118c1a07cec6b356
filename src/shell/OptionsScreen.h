#pragma once
// "menu/options-screen": the settings dialog. Every control applies and stores its change at once
// (OptionsSettings), so "/ok" and Esc write the user configuration file and tell the owner the
// dialog is done; the owner pops it.
// "/credits" opens the credits over it. Without a passed 3D test the acceleration box is unchecked
// and disabled, and a stored true is switched off.
#include <cstdint>
#include <functional>
#include <memory>

#include "shell/BasicScreen.h"
#include "shell/OptionsSettings.h"

namespace velko::fenwix {
class ImageCheckButton;
class ImageTextPushButton;
class PushScreenEffect;
class Slidebar;
} // namespace velko::fenwix

namespace velko::game::gui {

class OptionsScreen : public BasicModalScreen {
public:
    enum class ButtonId : std::int32_t { Ok = 0, Cancel = 1 };

    explicit OptionsScreen(ScreenSystem* system);
    ~OptionsScreen() override;

    void set_on_close(std::function<void(ButtonId)> callback);

    OptionsSettings& settings() { return m_settings; }
    fenwix::ImageTextPushButton& button(const char* which) const;  // "/ok", "/cancel" or "/credits"
    fenwix::ImageCheckButton& check(const char* which) const;      // "/full-screen", "/acceleration", "/custom-cursors"
    fenwix::Slidebar& music() const { return *m_music; }
    fenwix::Slidebar& sound() const { return *m_sound; }

    // Every control from the settings.
    void refresh();

    void on_enabled() override;
    // The full-screen box follows a mode switched while the dialog is open (Alt+Enter), which the
    // application stores as the player's choice.
    void on_calculate() override;
    // Esc: the close callback with Cancel. Enter does nothing.
    void on_back() override;
    void on_screen_control_draw(Zest::Graphics* g) override;
    fenwix::PushScreenEffect* get_push_effect() override;
    // Its own drawing is the skin's titles: drawn again only when a control on it changes.
    bool redraws_every_update() const override { return false; }

    void on_music_changed(int percent);
    void on_sound_changed(int percent);
    void open_credits();

private:
    void close(ButtonId id);

    OptionsSettings m_settings;
    std::unique_ptr<fenwix::ImageTextPushButton> m_ok;
    std::unique_ptr<fenwix::ImageTextPushButton> m_cancel;
    std::unique_ptr<fenwix::ImageTextPushButton> m_credits;
    std::unique_ptr<fenwix::Slidebar> m_music;
    std::unique_ptr<fenwix::Slidebar> m_sound;
    std::unique_ptr<fenwix::ImageCheckButton> m_full_screen;
    std::unique_ptr<fenwix::ImageCheckButton> m_acceleration;
    std::unique_ptr<fenwix::ImageCheckButton> m_custom_cursors;
    std::function<void(ButtonId)> m_on_close;
    std::unique_ptr<fenwix::PushScreenEffect> m_effect;
};

std::unique_ptr<OptionsScreen> create_options_screen(ScreenSystem* system);

} // namespace velko::game::gui
