#pragma once
// The screen a tutor pushes while it teaches a lesson ("menu/empty_screen", without a shade of its
// own): it shows the lesson's bubbles over the paused game and goes as soon as none of them is
// enabled any more (every one was closed), at the first step after that. Going, it tells its tutor
// that the lesson ended (Tutor::finish: the owner runs again and the interval before the next lesson
// starts). It holds its tutor weakly: with the tutor gone it only goes, and resumes nothing.
//
// Main thread only.
#include <memory>
#include <vector>

#include "shell/BasicScreen.h"

namespace velko::fenwix {
class Control;
} // namespace velko::fenwix

namespace velko::game::gui {

class Tutor;

class EmptyScreen : public BasicScreen {
public:
    static constexpr const char* kSkinPath = "menu/empty_screen";

    // A root control without a size in the skin covers the screen, so that the bubbles stand where
    // the tutor placed them.
    EmptyScreen(ScreenSystem* system, Tutor& tutor);
    ~EmptyScreen() override;

    // Shows the control under the screen's root and keeps it.
    void add_control(std::shared_ptr<fenwix::Control> control);
    const std::vector<std::shared_ptr<fenwix::Control>>& controls() const { return m_controls; }

    // The push effect; then, once no control is enabled (also with none), the pop is queued and the
    // tutor told, once.
    void on_calculate() override;
    // The pop was queued.
    bool finished() const { return m_finished; }

private:
    std::weak_ptr<Tutor> m_tutor;
    std::vector<std::shared_ptr<fenwix::Control>> m_controls;
    bool m_finished = false;
};

} // namespace velko::game::gui
