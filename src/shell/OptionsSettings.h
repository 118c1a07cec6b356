#pragma once
// The five user settings the options screen edits, kept in the user configuration store:
// "screen/@full_screen", "screen/@acceleration_3d", "screen/@custom_cursors" (bools) and
// "sound/@volume", "music/@volume" (percent). Made from the store (a missing key gets its default
// written first); the volumes apply at once, the flags only through apply, which also writes all
// five back to the store.
#include <memory>

namespace velko::game::gui {

class OptionsScreen;

// What the settings change outside the store; the default acts on the game's application and the
// sound layer, tests put doubles here.
class OptionsApplication {
public:
    virtual ~OptionsApplication() = default;
    virtual void switch_screen_mode(bool windowed, bool is_3d, bool force);
    virtual void enable_custom_cursors(bool enabled);
    virtual bool passed_3d_test();
    virtual void set_sound_volume(int percent);
    virtual void set_music_volume(int percent);
    // Writes the user configuration to its file, so that the settings outlive a crash.
    virtual void save_settings();
};

// The one in use; never null (the default when none is set). Returns the previous one.
OptionsApplication& options_application();
std::shared_ptr<OptionsApplication> set_options_application(std::shared_ptr<OptionsApplication> application);

class OptionsSettings {
public:
    // The screen is the owner, not used here. Applies both volumes.
    explicit OptionsSettings(OptionsScreen* screen);
    ~OptionsSettings();
    OptionsSettings(const OptionsSettings&) = delete;
    OptionsSettings& operator=(const OptionsSettings&) = delete;

    bool full_screen() const;
    void set_full_screen(bool value);
    bool acceleration_3d() const;
    void set_acceleration_3d(bool value);
    bool custom_cursors() const;
    void set_custom_cursors(bool value);
    int sound_volume() const;
    int music_volume() const;
    // Stored and applied at once; saved by apply.
    void set_sound_volume(int percent);
    void set_music_volume(int percent);

    // One screen-mode switch when full screen or 3D differs from the store, the cursors, then all
    // five values written to the store.
    void apply();

private:
    struct Impl_;
    std::unique_ptr<Impl_> m_impl;
};

} // namespace velko::game::gui
