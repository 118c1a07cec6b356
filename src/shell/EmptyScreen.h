#pragma once
// The screen a tutor pushes while it teaches a lesson ("menu/empty_screen", without a shade of its
// own): it darkens the paused game under a black layer of alpha 128, shows the lesson's bubbles over
// it with the places they explain cut out of the layer (each bubble's highlight picture, by its
// opacity), and goes as soon as none of them is enabled any more (every one was closed), at the first
// step after that. Going, it tells its tutor
// that the lesson ended (Tutor::finish: the owner runs again and the interval before the next lesson
// starts). It holds its tutor weakly: with the tutor gone it only goes, and resumes nothing.
// For its first half second on screen a bubble's OK button takes no press: a bubble that comes up
// under a player's pointer as they click is not closed unread by a click meant for the scene. The
// screen's own first half second on top is the same moment for the whole screen: what the pointer does
// then goes on to the screens under it and the tutor's owner runs on, so a click made as the lesson
// appears reaches what the player clicked; a screen that such a click (or anything else) pushes then
// takes the lesson's place, and the lesson ends unread. After that moment the owner pauses and the
// screen takes the input, modally.
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "shell/BasicScreen.h"

namespace Zest {
class Graphics;
class MemoryImage;
} // namespace Zest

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

    // Shows the control under the screen's root and keeps it; a tutor bubble's highlight picture is
    // cut out of the dark layer where it lies on it: alpha a becomes a x (255 - picture alpha) / 255,
    // rounded.
    void add_control(std::shared_ptr<fenwix::Control> control);
    const std::vector<std::shared_ptr<fenwix::Control>>& controls() const { return m_controls; }

    // Each bubble added holds presses (TutorTooltip::set_holds_presses) until it has been seen for
    // half a second of the screen's steps: one added before the screen is up from the screen's first
    // step on top, one added later from the step after the one it was added in.
    void on_activated() override;
    // Off the stack with bubbles still open: they are withdrawn (TutorTooltip::withdraw) and the tutor
    // told that the lesson ended, once.
    void on_disabled() override;
    // The push effect; once the screen has been seen on top for half a second it takes the input and
    // the tutor's owner pauses under the lesson (Tutor::lesson_screen_up); each bubble takes presses
    // once it has been seen for half a second; then, once no control is enabled (also with none), the
    // pop is queued and the tutor told, once.
    void on_calculate() override;
    // Until it takes the input (queued, or in its first half second on top), and not once finished.
    bool steps_aside() const override;
    // The screen has been seen on top for its first half second: the input is its own.
    bool takes_input() const { return m_takes_input; }
    // A lesson comes up unasked: a click made on the scene before the screen is there is the scene's.
    bool lets_input_pass_until_shown() const override { return true; }
    // The pop was queued.
    bool finished() const { return m_finished; }
    // The dark layer at (0, 0), under the controls.
    void on_screen_control_draw(Zest::Graphics* g) override;
    // Drawn again only when its layer or a bubble changes (a bubble added, closed, hovered): the
    // bubbles stand still and the owner under them is paused.
    bool redraws_every_update() const override { return false; }
    const Zest::MemoryImage& dark_layer() const { return *m_dark_layer; }

private:
    std::weak_ptr<Tutor> m_tutor;
    std::vector<std::shared_ptr<fenwix::Control>> m_controls;
    // A bubble that still holds presses, and for how many milliseconds of the steps after the one
    // it was first shown in it has been seen (counted up to the hold's end).
    struct Hold {
        std::weak_ptr<fenwix::Control> bubble;
        std::int64_t seen_ms = 0;
    };
    std::vector<Hold> m_holds;
    std::unique_ptr<Zest::MemoryImage> m_dark_layer;
    bool m_finished = false;
    // On top since on_activated.
    bool m_up = false;
    // Milliseconds of the steps after the first one on top that the screen has been seen on top.
    std::int64_t m_seen_ms = 0;
    bool m_takes_input = false;
};

} // namespace velko::game::gui
