#pragma once
// The bubble in which a lesson speaks: a wrapper tooltip holding a wrapped text and an OK button
// below it. The skin path P is "menu/tutor/tooltip" (a plain bubble) or
// "menu/tutor/tooltip_with_pointer" (one whose pointer corner is placed at a point); the frame comes
// from P (Tooltip.h), the text's colour from P/text/@color and its font from P/font (a system
// sans-serif face of 14 points when the skin has none). The OK button is "menu/tutor/tooltip/ok"
// for both paths. The text wraps at a third of the application's screen width unless told
// otherwise.
//
// Closing (the OK button, or the lesson) takes the light point the bubble lit off the desktop's
// lighting and releases the pause it holds, each once however often it is closed; then runs the
// on-close function (on every close) and disables, hides and detaches the bubble. The empty screen
// goes once none of its bubbles is enabled. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/Point2.h"
#include "fenwix/gui/Tooltip.h"
#include "gamescreen/Tutor.h"

namespace Zest {
class Font;
} // namespace Zest

namespace velko::fenwix {
class ImageTextPushButton;
class StaticText;
} // namespace velko::fenwix

namespace velko::game::gui {

class GameDesktop;

class TutorTooltip : public fenwix::Tooltip {
public:
    static constexpr const char* kPlainPath = "menu/tutor/tooltip";
    static constexpr const char* kPointerPath = "menu/tutor/tooltip_with_pointer";

    // Raises the skin's error when P has no frame image.
    explicit TutorTooltip(const std::string& skin_path);
    // Neither takes a light point off nor releases a pause: only close does.
    ~TutorTooltip() override;

    // Each lays the bubble out again.
    void set_text(const std::u16string& text);
    // 0: a third of the screen's width.
    void set_text_width(std::int32_t width);
    // After a flip of the frame.
    void relayout();

    void set_highlight(const TutorHighlight& highlight);
    const TutorHighlight& highlight() const;
    // Lights the point on the desktop's lighting until the bubble closes.
    void set_light_point(GameDesktop& desktop, math::Point2<std::int32_t> point);
    // Holds one more pause of the tutor's owner until the bubble closes.
    void pause_owner(Tutor& tutor);
    void set_on_close(std::function<void()> on_close);
    void close();
    // As close, without the on-close function: the bubble goes unread (its screen stepped aside), so
    // nothing that reading it does (teaching the lesson, postponing it) happens.
    void withdraw();
    // While set, the OK button takes no press (its release then clicks nothing either); the lesson's
    // screen sets it for the first moment the bubble is up. Clear at first.
    void set_holds_presses(bool holds);
    bool holds_presses() const;

    const std::u16string& text() const;
    std::int32_t text_width() const;
    fenwix::StaticText& text_control() const;
    fenwix::ImageTextPushButton& ok_button() const;
    // The skin's font, or the fallback.
    Zest::Font* font() const;
    bool uses_fallback_font() const;
    bool holds_pause() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace velko::game::gui
