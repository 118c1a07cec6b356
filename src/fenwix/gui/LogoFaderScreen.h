#pragma once
// A screen that shows a queue of logos one after another on black: each fades in, stays, and fades
// out. A select press or any key press skips the rest of the queue; once the queue is empty the
// completion callback runs, on every step for as long as the screen stays up (its owner pops it).
// Time advances by a fixed amount per screen step, and only over steps that follow a draw, so a
// logo is never skipped by a slow display and replays stay exact.
#include <functional>
#include <memory>

#include "fenwix/gui/BasicScreen.h"
#include "fenwix/gui/Control.h"

namespace Zest {
class Graphics;
class Image;
} // namespace Zest

namespace velko::fenwix {

class ScreenSystem;

// One element of a logo sequence.
class LogoFaderObject {
public:
    virtual ~LogoFaderObject() = default;
    // fraction: how visible the logo is, above 0 and at most 1.
    virtual void draw(Zest::Graphics* g, float fraction) = 0;
};

// A whole image blitted at the top-left corner of the destination, its alpha scaled by the fraction.
// The image is shared with whoever else holds it.
class ImageLogoFaderObject : public LogoFaderObject {
public:
    explicit ImageLogoFaderObject(std::shared_ptr<Zest::Image> image) : m_image(std::move(image)) {}
    // Into the destination image directly: the context's translation and clipping do not apply.
    void draw(Zest::Graphics* g, float fraction) override;
    const std::shared_ptr<Zest::Image>& image() const { return m_image; }

private:
    std::shared_ptr<Zest::Image> m_image;
};

// Takes every select press and key press and calls its callback for each; the event still counts as
// not handled. It has no size: events reach it wherever they happen.
class CancelControl : public Control {
public:
    explicit CancelControl(std::function<void()> on_cancel) : m_on_cancel(std::move(on_cancel)) {}

    EventResult accept_event(events::Event* event) override;
    EventResult handle_event(events::Event* event) override;

private:
    std::function<void()> m_on_cancel;
};

class LogoFaderScreen : public BasicScreen {
public:
    // An unskinned screen whose root covers the whole screen.
    explicit LogoFaderScreen(ScreenSystem* system);
    ~LogoFaderScreen() override;

    // Queued behind the logos already there.
    void add_image_logo(std::shared_ptr<Zest::Image> image);
    void set_on_finished(std::function<void()> on_finished);
    // Seconds one screen step advances; 0.032 until set.
    void set_time_step(float seconds);

    void on_calculate() override;
    void on_screen_control_draw(Zest::Graphics* g) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace velko::fenwix
