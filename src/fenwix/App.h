#pragma once
// The makers' application over the framework's: the game's application class derives from it.
// It adds its own fixed logic step (each step hands the input that arrived since the last one to the
// screen system, then calculates the screens), a window procedure laid over the framework's that
// queues input for those steps, arms hover tracking, asks before the window closes and serves two
// developer keys (F9, Ctrl+H), and the start-up loading of the configuration and property files.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/ZestAppBase.h"

namespace velko::fenwix {

class AppConfig;
class FenwixVisualHoldersManager;
class PropertyWindow;
class ResourceManager;
class ScreenSystem;

// One window message as the procedure received it. A key or character shares the framework's cell
// that says whether one of its widgets (a focused edit box) used it.
class QueuedMessage {
public:
    QueuedMessage(std::uint32_t message, std::uint32_t wparam, std::uint32_t lparam,
                  std::shared_ptr<const bool> used_by_widget = nullptr)
        : m_message(message), m_wparam(wparam), m_lparam(lparam), m_used_by_widget(std::move(used_by_widget))
    {
    }
    std::uint32_t message() const { return m_message; }
    std::uint32_t wparam() const { return m_wparam; }
    std::uint32_t lparam() const { return m_lparam; }
    // Read when the message is handed to the screen system: the widgets have had it by then.
    bool used_by_widget() const { return m_used_by_widget && *m_used_by_widget; }

private:
    std::uint32_t m_message;
    std::uint32_t m_wparam;
    std::uint32_t m_lparam;
    std::shared_ptr<const bool> m_used_by_widget;
};

class App_Impl_;

class App : public Zest::ZestAppBase {
public:
    // Puts the wrapper's resource manager in place of the framework's and publishes the two property
    // managers.
    App();
    // Restores the window procedure, deletes every widget, saves the user configuration, unpublishes
    // the property managers and the visual holders manager.
    ~App() override;

    // Configuration, step, framework start, screen system, visual holders, property files.
    void Init() override;
    // The framework's window, then the wrapper's procedure over it, hover tracking, centring.
    void CreateMainWindow() override;
    void RunMainLoop() override;
    // The framework's pass, then the fixed steps, then the inactivity sleep; always true.
    bool UpdateApp() override;
    // The framework's update; while recording or playing, then the fixed steps of its time, so that
    // every update is stepped alike also when a fast-forward runs many in one pass.
    void UpdateWidgets() override;
    // The fixed steps due now (at most five; time beyond them is dropped): each hands the queued
    // input to the screen system (the first step gets it all), then calculates the screens; then
    // may_close is asked.
    void tick();
    // Queues replayed or recorded input while recording or playing.
    void DemoInputMessage(platform::WindowHandle window, std::uint32_t message, std::uint32_t wParam,
                          std::uint32_t lParam) override;
    // A replayed close request is asked as the recorded one was.
    void ReplayDemoCloseRequest() override;

    // ---- For the game's application ----
    // Asked after every tick: true shuts the application down.
    virtual bool may_close() = 0;
    // Called once from Init; the game's application owns what it gives.
    virtual ScreenSystem* create_screen_system() = 0;
    // The window is asked to close (WM_CLOSE with wparam 0): false refuses. True here. Recorded;
    // while a recording plays, the live window's close is not asked but ends the replay.
    virtual bool on_close_request();

    ResourceManager* resource_manager() const;
    ScreenSystem* screen_system() const;
    // The fixed step in milliseconds: trunc("app/@dt" x 1000) + 1 after Init, 10 before.
    std::uint64_t step_ms() const;
    float frame_rate() const;
    // Input waiting for the next step, in arrival order (characters as Windows-1251 bytes).
    const std::vector<QueuedMessage>& queued_messages() const;

    // Before Init: the configuration paths are worked out on first use.
    void set_config_name(const std::string& name);
    void set_properties_file(const std::string& path);
    void set_user_properties_file(const std::string& path);
    const std::string& app_config_path();
    const std::string& local_user_config_path();
    const std::string& user_config_path();
    // Writes the user configuration to its file now, through the safe save, as the exit does; a
    // failure is logged with the path. False then, and before the configuration is loaded.
    bool save_user_configuration();

    FenwixVisualHoldersManager& visual_holders();
    PropertyWindow& property_window();

    // The wrapper's window procedure (the framework's own follows it for every message).
    static std::int32_t window_proc(platform::WindowHandle window, std::uint32_t message, std::uint32_t wparam,
                                    std::uint32_t lparam);

    App_Impl_* impl() const { return m_impl.get(); }

private:
    // On the desktop's usable area, the size kept.
    void centre_window();

    std::unique_ptr<App_Impl_> m_impl;
};

// Over the one framework application.
void switch_screen_mode(bool windowed, bool is_3d);
void enable_custom_cursors(bool enabled);
bool passed_3d_test();

} // namespace velko::fenwix
