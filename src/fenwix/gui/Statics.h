#pragma once
// Controls that show something and take no input of their own, and the full-screen control that
// shows a running push effect and swallows every event while it is shown. Their spots sit at (0, 0)
// of the control and follow its size.
#include <memory>
#include <string>

#include "fenwix/gui/Control.h"
#include "fenwix/gui/Spots.h"
#include "fenwix/gui/TextSpots.h"

namespace velko::fenwix {

class PushScreenEffect;

// A control with all the defaults: accepts nothing, draws nothing.
class BasicStatic : public Control {
public:
    BasicStatic() = default;
    BasicStatic(Control* parent, const std::string& path) : Control(parent, path) {}
    explicit BasicStatic(const std::string& path) : Control(path) {}
};

// Word-wrapped text at the control's size, read from the skin: the text whose key is the path, the
// font named by path/font (its "id", else the font resource with the id path + "/font"; none when
// both miss) and path/@color. With typing on, the text types itself in: every interval another
// step of characters becomes fully visible while the next step fades in.
class StaticText : public BasicStatic {
public:
    StaticText();
    // An empty path reads nothing.
    StaticText(Control* parent, const std::string& path);
    ~StaticText() override;

    // Restarts the typing while it is on.
    void set_text(const std::u16string& text);
    void set_font(Zest::Font* font);
    void set_color(const Zest::Color& color);
    // Each line centred in the control's width.
    void set_centered(bool centered) { m_spot.set_centered(centered); }
    // Wraps the text for the control's width, then sizes the control to the wrapped text.
    void fit_text();
    // Typing is on for an interval above 0 seconds, and then starts with nothing visible; any
    // other interval turns it off and leaves the text as it is shown.
    void set_typing(int step, float interval);
    // Advances the typing by the elapsed seconds; nothing while it is off.
    void update_typing(float seconds);

    void draw(Zest::Graphics* g) override;
    void on_resize(math::Dimensions2<int>& size) override;

private:
    void load_skin(const std::string& path);
    void restart_typing();

    TextSpot m_spot;
    bool m_typing = false;
    int m_step = 0;
    int m_shown = 0;
    int m_fade_count = 0;
    float m_fade_fraction = 0.0f;
    float m_elapsed = 0.0f;
    float m_interval = 0.0f;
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
