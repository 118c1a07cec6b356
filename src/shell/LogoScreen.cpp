#include "shell/LogoScreen.h"

#include <memory>
#include <string>
#include <utility>

#include "base/ConfigStore.h"
#include "fenwix/gui/LogoFaderScreen.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/SharedImage.h"
#include "shell/GameScreenSystem.h"
#include "platform/Window.h"

namespace velko::game::gui {

namespace {

fenwix::ConfigValueReadOnly<bool> s_skip_logo("debug/@skip_logo", false);

// The system pointer's display count was lowered by a logo screen and not raised again yet.
bool s_cursor_hidden = false;

// A picture of the skin's loader, held for as long as any copy of the pointer lives; empty when the
// name loads nothing.
std::shared_ptr<Zest::Image> load_logo(const char* name)
{
    const fenwix::Skin* resources = fenwix::skin();
    if (resources == nullptr)
        return nullptr;
    auto handle = std::make_shared<Zest::SharedImageHandle>(resources->animation(name, true));
    Zest::Image* picture = handle->GetImage();
    if (picture == nullptr)
        return nullptr;
    return std::shared_ptr<Zest::Image>(handle, picture);
}

class LogoScreen : public fenwix::LogoFaderScreen {
public:
    LogoScreen(ScreenSystem& system, std::function<void()> on_complete)
        : LogoFaderScreen(&system), m_system(system), m_on_complete(std::move(on_complete))
    {
        set_time_step(static_cast<float>(static_cast<double>(system.time_ms()) * 0.001));
        set_on_finished([this] { m_finished = true; });
        m_publisher = load_logo("data//logo//publisher");
        m_publisher2 = load_logo("data//logo//publisher2");
        m_developer = load_logo("data//logo//developer");
        for (const auto* logo : {&m_publisher, &m_publisher2, &m_developer}) {
            if (*logo)
                add_image_logo(*logo);
        }
        if (s_skip_logo.value())
            m_finished = true;
        if (!s_cursor_hidden) {
            s_cursor_hidden = true;
            platform::show_cursor(false);
        }
    }

    ~LogoScreen() override { restore_logo_cursor(); }

    void on_calculate() override
    {
        LogoFaderScreen::on_calculate();
        if (!m_finished || m_completed || !is_top())
            return;
        m_completed = true;
        m_system.pop_screen();
        // Copied first: the callback may release this screen.
        const std::function<void()> callback = m_on_complete;
        callback();
    }

private:
    ScreenSystem& m_system;
    std::function<void()> m_on_complete;
    std::shared_ptr<Zest::Image> m_publisher;
    std::shared_ptr<Zest::Image> m_publisher2;
    std::shared_ptr<Zest::Image> m_developer;
    bool m_finished = false;
    // The pop is queued: the screen stays on top until the next step applies it.
    bool m_completed = false;
};

std::unique_ptr<LogoScreen> s_logo_screen;

} // namespace

void show_logo_screen(ScreenSystem& system, std::function<void()> on_complete)
{
    release_logo_screen();
    s_logo_screen = std::make_unique<LogoScreen>(system, std::move(on_complete));
    system.push_screen(s_logo_screen.get());
}

void release_logo_screen()
{
    // Out of the pointer first: the destructor may reach back here.
    std::unique_ptr<LogoScreen> screen = std::move(s_logo_screen);
    screen.reset();
}

fenwix::BasicScreen* logo_screen()
{
    return s_logo_screen.get();
}

void restore_logo_cursor()
{
    if (!s_cursor_hidden)
        return;
    s_cursor_hidden = false;
    platform::show_cursor(true);
}

} // namespace velko::game::gui
