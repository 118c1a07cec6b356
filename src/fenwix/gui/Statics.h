#pragma once
// Controls that show something and take no input of their own, and the full-screen control that
// shows a running push effect and swallows every event while it is shown. Their spots sit at (0, 0)
// of the control and follow its size.
#include <memory>
#include <string>

#include "fenwix/gui/Control.h"
#include "fenwix/gui/Spots.h"

namespace velko::fenwix {

class PushScreenEffect;

// A control with all the defaults: accepts nothing, draws nothing.
class BasicStatic : public Control {
public:
    BasicStatic() = default;
    BasicStatic(Control* parent, const std::string& path) : Control(parent, path) {}
    explicit BasicStatic(const std::string& path) : Control(path) {}
};

// An image at the control's size: the picture file of path/@path under the data folder, else the
// image resource with the path as id; none when both miss.
class StaticImage : public BasicStatic {
public:
    explicit StaticImage(const std::string& path);
    StaticImage(Control* parent, const std::string& path);
    ~StaticImage() override;

    // A non-null image also sizes the control to it.
    void set_image(Zest::Image* image);
    math::Dimensions2<int> image_dimensions() const;
    const std::string& path() const { return m_path; }

    void draw(Zest::Graphics* g) override;
    void on_resized() override;

private:
    struct Picture;
    void load_image();

    std::string m_path;
    ImageSpot m_spot;
    std::unique_ptr<Picture> m_picture;  // keeps a picture file loaded for the spot
};

class PushScreenEffectControl : public Control {
public:
    explicit PushScreenEffectControl(PushScreenEffect* effect = nullptr) : m_effect(effect) {}

    // Clears the drawn flag.
    void set_effect(PushScreenEffect* effect);
    PushScreenEffect* effect() const { return m_effect; }
    // Whether the effect was drawn since the last reset.
    bool has_drawn() const { return m_drawn; }
    void reset_drawn() { m_drawn = false; }

    EventResult accept_event(events::Event* event) override;
    EventResult handle_event(events::Event* event) override;
    void draw(Zest::Graphics* g) override;

private:
    PushScreenEffect* m_effect;  // not owned
    bool m_drawn = false;
};

} // namespace velko::fenwix
