#pragma once
// The wrapper's push buttons and check button. BasicButton owns the hover-and-press state machine,
// an optional input mask that narrows the clickable area to the opaque pixels of an image, a state
// sound and a click handler; the three drawing classes show it with state images, with styled
// images and a caption, or with checked and unchecked images. Everything is read from the resources
// skin under the button's path.
//
// Other parts of the game derive their own buttons from these classes: the order of the virtual
// operations and what each base operation does are kept as they are.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/Point2.h"
#include "fenwix/gui/Control.h"
#include "framework/graphics/Color.h"

namespace Zest {
class Font;
class Image;
class MemoryImage;
} // namespace Zest

namespace velko::fenwix {

// The same order indexes the state images of every button.
enum ButtonState : std::int32_t {
    normal_state = 0,
    active_state = 1,    // the cursor is over the button
    selected_state = 2,  // pressed
    disabled_state = 3,
};

// The look of one state of an ImageTextPushButton; image and font are resources, not owned.
struct ButtonStateStyle {
    Zest::Image* image = nullptr;
    Zest::Font* font = nullptr;
    Zest::Color color{255, 255, 255, 255};
};

class BasicButton : public Control {
public:
    // Reads the input mask (path + "/input_mask", copied into memory), the sound template
    // ("data/" + the "path" of path + "/sound") and turns on the hand cursor.
    BasicButton(Control* parent, const std::string& path);
    ~BasicButton() override;

    bool is_active() const { return m_active; }
    // The cursor no longer counts as over the button (a screen came over it): an active button
    // deactivates at once, without waiting for the cursor to move.
    void leave();
    bool is_pressed() const { return m_pressed; }
    // A ButtonState: disabled, else active (also while pressed), else selected, else normal.
    std::int32_t state() const;

    // The button's own mask, read by hit_test after Control::contains; null removes it. Rows are
    // read with the control's width as their length, so the mask should have the control's size.
    void set_input_mask(std::shared_ptr<Zest::MemoryImage> mask);
    // The control's owned mask, which Control::contains reads.
    using Control::set_input_mask;
    // A narrow path; every "%state%" is replaced by the state's word when a state sound plays.
    void set_sound(const std::string& sound_template);
    void set_on_click(std::function<void()> handler);

    // Absolute coordinates: inside the control and, with a mask, on one of its pixels with alpha.
    bool hit_test(const math::Point2<int>& point);

    // ---- Overridable ----
    // The control's tooltip while the cursor is over the button, else none.
    std::shared_ptr<Tooltip> get_tooltip() override;
    // Every cursor event and nothing else.
    EventResult accept_event(events::Event* event) override;
    // Hover, press and release.
    EventResult handle_event(events::Event* event) override;
    // Added, in this order; each plays its state sound ("selected", "deselected", "activated",
    // "deactivated").
    virtual void on_selected();
    // A press ends: a release anywhere (still pressed while this runs) or a second press.
    virtual void on_deselected();
    virtual void on_activated();
    virtual void on_deactivated();

protected:
    // The template with "%state%" replaced by the word, played once; nothing for an empty template.
    void play_state_sound(const std::string& word);

private:
    std::function<void()> m_on_click;
    bool m_pressed = false;
    bool m_active = false;
    std::shared_ptr<Zest::MemoryImage> m_mask;
    std::string m_sound;
};

// One image per state, stretched over the control.
class ImagePushButton : public BasicButton {
public:
    ImagePushButton(Control* parent, const std::string& path);
    ~ImagePushButton() override;

    bool is_visually_editable() override;
    void draw(Zest::Graphics* g) override;
    void on_selected() override;
    void on_deselected() override;
    void on_activated() override;
    void on_deactivated() override;

    // The image shown while enabled (null when the state has none).
    Zest::Image* current_image() const { return m_current; }

private:
    Zest::Image* m_images[4] = {};  // ButtonState order; not owned
    Zest::Image* m_current = nullptr;
};

// A styled image and a caption per state. With a "type" the style comes from "menu/buttons/" + type;
// a button the skin gives the size 0 x 0 takes the size of its content and keeps its centre.
class ImageTextPushButton : public BasicButton {
public:
    ImageTextPushButton(Control* parent, const std::string& path);
    ~ImageTextPushButton() override;

    // The image of the ButtonState; null for any other index.
    Zest::Image* state_image(std::int32_t state) const;
    // Other indices are ignored.
    void set_state_image(Zest::Image* image, std::int32_t state);
    // No redraw is asked for.
    void set_text(const std::u16string& text);
    const std::u16string& text() const { return m_caption; }
    // The current style's image size; else the caption's size in its font; else (0, 0).
    math::Dimensions2<int> text_size() const;
    const ButtonStateStyle& style(std::int32_t state) const { return m_styles[state]; }
    bool fits_content() const { return m_fits; }

    bool is_visually_editable() override;
    void draw(Zest::Graphics* g) override;
    void on_move(math::Point2<int>& position) override;
    void on_selected() override;
    void on_deselected() override;
    void on_activated() override;
    void on_deactivated() override;

private:
    ButtonStateStyle m_styles[4];
    ButtonStateStyle* m_current;
    std::u16string m_caption;
    bool m_fits = false;
    math::Point2<int> m_centre;
};

// Four images for each check state; every press-and-release pair toggles the check, also when the
// release happens outside the button.
class ImageCheckButton : public BasicButton {
public:
    ImageCheckButton(Control* parent, const std::string& path);
    ~ImageCheckButton() override;

    bool is_checked() const { return m_checked; }
    // A change redraws and calls the handler with the new value; the same value does nothing.
    void set_checked(bool checked);
    void set_handler(std::function<void(bool)> handler);
    // The image for the current state among the checked or unchecked ones: disabled, else selected
    // while pressed, else active, else normal.
    Zest::Image* current_image() const;
    // The image drawn while enabled, as last chosen.
    Zest::Image* shown_image() const { return m_current; }

    void draw(Zest::Graphics* g) override;
    void on_selected() override;
    void on_deselected() override;
    void on_activated() override;
    void on_deactivated() override;

private:
    // Unchecked in ButtonState order, then checked.
    Zest::Image* m_images[8] = {};  // not owned
    Zest::Image* m_current = nullptr;
    bool m_checked = false;
    std::function<void(bool)> m_on_change;
};

} // namespace velko::fenwix
