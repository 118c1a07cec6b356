#pragma once
// A box shown next to the cursor while it rests over a control that offers one. The screen system
// shows it as the widget manager's popup widget and hides it again (ScreenSystem.h).
//
// The frame is cut from one skin image into nine pieces: the corners are drawn as they are, the
// edges and the middle stretched to the tooltip's size. The skin path P names the image (its
// resource id), the edge widths (P/border: left, top, right, bottom) and the distance from the
// tooltip's edges to its content (P/padding, each side the border's width when missing). The frame
// can be mirrored either way, so that it points towards the side the tooltip is placed on.
#include <memory>
#include <string>

#include "fenwix/gui/Control.h"

namespace Zest {
class Graphics;
class Image;
} // namespace Zest

namespace velko::fenwix {

class StaticText;

class Tooltip : public Control {
public:
    // A frameless tooltip: nothing is read from the skin; its content fills it.
    Tooltip();
    // Reads the frame from the skin; raises "Image resource not found: <path>" when the skin has
    // no image of that id.
    explicit Tooltip(const std::string& path);
    // Takes the widget manager's popup widget away when the tooltip is on a manager.
    ~Tooltip() override;

    // Puts the control inside the margins and sizes the tooltip around it; the tooltip keeps it.
    void set_content(std::shared_ptr<Control> content);
    // Mirror the frame left to right (top to bottom), swapping the margins and borders of the two
    // sides; the content keeps its place inside the margins.
    void flip_horizontal();
    void flip_vertical();
    bool points_left() const;
    bool points_up() const;
    int margin_right() const;
    int margin_bottom() const;

    void draw(Zest::Graphics* g) override;

protected:
    int margin_left() const;
    int margin_top() const;

private:
    struct Record;
    // Cuts the nine pieces from the image; pieces that reach past it are cut to it.
    void cut_border(Zest::Image* image);
    // Flips the frame image the given way, with the other way as it stands now.
    void flip(bool horizontal);
    void fit_content();

    std::unique_ptr<Record> m_record;
};

// A tooltip showing a text, wrapped at a third of the application's width, in the font and colour
// of the skin: the font resource P/font (a system sans-serif face of 14 points when the skin has no
// such font) and P/text/@color.
class TextTooltip : public Tooltip {
public:
    // An empty text shows the skin's text P/text; a text that is a key of the skin's texts shows the
    // translation; any other text is shown as given.
    TextTooltip(const std::string& path, const std::u16string& text);
    ~TextTooltip() override;

    std::u16string text() const;

    // A select press on the tooltip passes on to the controls behind it: accepted, never handled.
    EventResult accept_event(events::Event* event) override;
    EventResult handle_event(events::Event* event) override;

private:
    struct TextRecord;
    void layout();

    std::unique_ptr<TextRecord> m_text_record;
};

} // namespace velko::fenwix
