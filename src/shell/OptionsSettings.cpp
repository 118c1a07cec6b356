/*
 * Loads the five options from the user configuration store, writing a default for any missing key,
 * and keeps them in a private Impl_. Effects outside the store go through one replaceable
 * OptionsApplication held in a function-local static. The default application forwards to the game
 * application when one exists and to the sound layer. Volume setters act at once, but the flags
 * reach the screen and cursors only in apply, which then writes all five values back.
 */
#include "shell/OptionsSettings.h"

#include <string>
#include <utility>

#include "base/ConfigStore.h"
#include "fenwix/SoundPlayer.h"
#include "shell/Accessors.h"
#include "shell/GameApp.h"

namespace velko::game::gui {

// ---- OptionsApplication ----

void OptionsApplication::switch_screen_mode(bool windowed, bool is_3d, bool force)
{
    // Each GameApp call is skipped when no game application exists, which makes these calls do
    // nothing outside a running game.
    if (GameApp* app = game_app())
        app->SwitchScreenMode(windowed, is_3d, force);
}

void OptionsApplication::enable_custom_cursors(bool enabled)
{
    if (GameApp* app = game_app())
        app->EnableCustomCursors(enabled);
}

bool OptionsApplication::passed_3d_test()
{
    GameApp* app = game_app();
    // A missing application counts as a failed test.
    return app != nullptr && app->Passed3DTest();
}

void OptionsApplication::set_sound_volume(int percent)
{
    fenwix::set_sound_volume(percent);
}

void OptionsApplication::set_music_volume(int percent)
{
    fenwix::set_music_volume(percent);
}

void OptionsApplication::save_settings()
{
    if (GameApp* app = game_app())
        app->save_user_configuration();
}

namespace {

std::shared_ptr<OptionsApplication>& installed_application()
{
    // Created on first use, and set_options_application replaces what this slot holds.
    static std::shared_ptr<OptionsApplication> application = std::make_shared<OptionsApplication>();
    return application;
}

const char* const k_full_screen = "screen/@full_screen";
const char* const k_acceleration = "screen/@acceleration_3d";
const char* const k_custom_cursors = "screen/@custom_cursors";
const char* const k_sound = "sound/@volume";
const char* const k_music = "music/@volume";

// The volumes a user store without its own receives; written to the application store with the
// others at start-up.
fenwix::ConfigValueReadOnly<int> s_sound_volume_default("sound/@volume_default", 50);
fenwix::ConfigValueReadOnly<int> s_music_volume_default("music/@volume_default", 50);

bool load_flag(const char* key, bool default_value)
{
    ConfigStore& store = user_config();
    // A missing key is written with its default first, so a fresh store reads back that default,
    // for example acceleration_3d = true.
    if (!store.exists(key))
        store.set<bool>(key, default_value);
    return store.get<bool>(key, false);
}

int load_volume(const char* key, const fenwix::ConfigValueReadOnly<int>& default_volume)
{
    ConfigStore& store = user_config();
    // The application store's text as it stands now; a malformed one raises the conversion error.
    if (!store.exists(key))
        store.insert(key, std::to_string(app_config().get<int>(default_volume.key(), default_volume.default_value())));
    return store.get<int>(key, 0);
}

} // namespace

OptionsApplication& options_application()
{
    std::shared_ptr<OptionsApplication>& application = installed_application();
    // Refills the slot if it was ever left empty, so the returned reference never refers to a null
    // object.
    if (!application)
        application = std::make_shared<OptionsApplication>();
    return *application;
}

std::shared_ptr<OptionsApplication> set_options_application(std::shared_ptr<OptionsApplication> application)
{
    std::shared_ptr<OptionsApplication> previous = std::move(installed_application());
    // A null argument installs a fresh default, which keeps the slot non-null, and the caller gets
    // back the previous one, for example to restore it after a test.
    installed_application() = application ? std::move(application) : std::make_shared<OptionsApplication>();
    return previous;
}

// ---- OptionsSettings ----

struct OptionsSettings::Impl_ {
    OptionsSettings* owner = nullptr;
    OptionsScreen* screen = nullptr;
    bool full_screen = false;
    bool acceleration_3d = true;
    bool custom_cursors = true;
    int sound_volume = 0;
    int music_volume = 0;
};

// The flag defaults are full screen off and 3D and custom cursors on. Only the volumes reach the
// sound layer here, while the flags wait for apply.
OptionsSettings::OptionsSettings(OptionsScreen* screen) : m_impl(std::make_unique<Impl_>())
{
    m_impl->owner = this;
    m_impl->screen = screen;
    m_impl->full_screen = load_flag(k_full_screen, false);
    m_impl->acceleration_3d = load_flag(k_acceleration, true);
    m_impl->custom_cursors = load_flag(k_custom_cursors, true);
    m_impl->sound_volume = load_volume(k_sound, s_sound_volume_default);
    m_impl->music_volume = load_volume(k_music, s_music_volume_default);
    options_application().set_sound_volume(m_impl->sound_volume);
    options_application().set_music_volume(m_impl->music_volume);
}

OptionsSettings::~OptionsSettings() = default;

bool OptionsSettings::full_screen() const { return m_impl->full_screen; }
void OptionsSettings::set_full_screen(bool value) { m_impl->full_screen = value; }
bool OptionsSettings::acceleration_3d() const { return m_impl->acceleration_3d; }
void OptionsSettings::set_acceleration_3d(bool value) { m_impl->acceleration_3d = value; }
bool OptionsSettings::custom_cursors() const { return m_impl->custom_cursors; }
void OptionsSettings::set_custom_cursors(bool value) { m_impl->custom_cursors = value; }
int OptionsSettings::sound_volume() const { return m_impl->sound_volume; }
int OptionsSettings::music_volume() const { return m_impl->music_volume; }

void OptionsSettings::set_sound_volume(int percent)
{
    m_impl->sound_volume = percent;
    options_application().set_sound_volume(percent);
}

void OptionsSettings::set_music_volume(int percent)
{
    m_impl->music_volume = percent;
    options_application().set_music_volume(percent);
}

void OptionsSettings::apply()
{
    ConfigStore& store = user_config();
    OptionsApplication& application = options_application();
    // One switch covers both: the mode takes the full-screen and the 3D flag together.
    if (store.get<bool>(k_full_screen, false) != m_impl->full_screen ||
        store.get<bool>(k_acceleration, false) != m_impl->acceleration_3d)
        application.switch_screen_mode(!m_impl->full_screen, m_impl->acceleration_3d, false);
    // Cursors are applied on every call, unlike the screen mode, and the store is written last so
    // that the comparison above still saw the old values.
    application.enable_custom_cursors(m_impl->custom_cursors);
    store.set<bool>(k_full_screen, m_impl->full_screen);
    store.set<bool>(k_acceleration, m_impl->acceleration_3d);
    store.set<bool>(k_custom_cursors, m_impl->custom_cursors);
    store.set<int>(k_sound, m_impl->sound_volume);
    store.set<int>(k_music, m_impl->music_volume);
}

} // namespace velko::game::gui
