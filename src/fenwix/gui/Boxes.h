#pragma once
// The skinned input widgets of the player and options screens: an edit box, a list box with its
// scroll bar, and a slide bar. They are the framework's own widgets (not Controls): each one is
// placed, sized and coloured from a path of the resources skin, hangs itself on a parent widget
// container and turns the framework's id-based listener calls into calls on itself.
//
// Every kind (edit box, slide bar, list box) has one registry, made on first use: ids start at 1
// and are never reused, and a listener call for an id whose box is gone is ignored.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/EditWidget.h"
#include "framework/widgets/ListWidget.h"
#include "framework/widgets/ScrollbarWidget.h"
#include "framework/widgets/ScrollbuttonWidget.h"
#include "framework/widgets/Slider.h"

namespace Zest {
class Graphics;
class Image;
class WidgetContainer;
} // namespace Zest

namespace velko::fenwix {

class Control;

namespace impl {

// The one listener of every edit box: answers from the box of the id.
class EBListener : public Zest::EditListener {
public:
    void OnEditEnter(int id, const std::u16string& text) override;
    bool AcceptKey(int id, int key) override;
    bool AcceptChar(int id, char16_t c) override;
    bool AcceptText(int id, const std::u16string& text) override;
};

// The one listener of every slide bar.
class Listener : public Zest::SliderListener {
public:
    void OnSliderChanged(int id, double value) override;
};

// The one listener of every list box.
class LBListener : public Zest::ListListener {
public:
    void OnListClicked(int id, int line, int clickCount) override;
    void OnListClosed(int id) override;
    void OnListHiliteChanged(int id, int oldLine, int newLine) override;
};

} // namespace impl

// A one-line edit box: the skin path gives position, size and colours; path + "/font" the font
// (the framework's default font when there is none); the image resource of the path itself an
// optional background. The handler runs in the update step after the text changed.
class EditBox : public Zest::EditWidget {
public:
    // The parent may be null: the box then stands alone until someone adds it.
    EditBox(Zest::WidgetContainer* parent, const std::string& path);
    // On the control's widget.
    EditBox(Control* parent, const std::string& path);
    // Unregisters the id and leaves the container it is on.
    ~EditBox() override;

    void Update() override;
    void Draw(Zest::Graphics* g) override;
    // The framework's editing; a typed character that the width limit keeps out (or that pushes
    // the text's end out) is told to the limit handler.
    void HandleKey(int key, char16_t c) override;

    // Asked before a key, a character and a changed text are taken; all true here.
    virtual bool accepts_key(int key);
    virtual bool accepts_char(char16_t c);
    virtual bool accepts_text(const std::u16string& text);

    // The whole text ends up selected.
    void set_text(const std::u16string& text);
    const std::u16string& text() const { return mString; }
    // The text's limit in pixels of the edit font; 0 or less: none.
    void set_max_width(int pixels);
    void set_handler(std::function<void()> handler);
    // Called when a typed character met the width limit.
    void set_limit_handler(std::function<void()> handler);
    // Gives the box the keyboard focus of its widget manager (nothing while it has none).
    void focus();

private:
    std::string m_path;
    Zest::Image* m_background = nullptr;  // not owned
    std::function<void()> m_handler;
    std::function<void()> m_limit_handler;
    std::u16string m_last_text;
};

// A slider with the image resources path + "/thumb" (required) and path + "/track" (optional); the
// handler takes the position as a whole percentage.
class Slidebar : public Zest::Slider {
public:
    // A missing thumb image raises.
    Slidebar(Zest::WidgetContainer* parent, const std::string& path);
    Slidebar(Control* parent, const std::string& path);
    ~Slidebar() override;

    // Percent 0 to 100; no handler runs.
    void set_value(int percent);
    void set_handler(std::function<void(int)> handler);

private:
    friend class impl::Listener;
    struct Images {
        Zest::Image* thumb;
        Zest::Image* track;
    };
    Slidebar(Zest::WidgetContainer* parent, const std::string& path, const Images& images);
    void on_changed(double position);

    std::string m_path;
    std::function<void(int)> m_handler;
};

class ScrollBar;

// A list of text lines in the font path + "/font" (required), with an optional background image
// (path + "/background"). Lines too wide for the box end in "..."; the lines as given are kept and
// searched by find_line. A scroll bar (path + "/scrollbar") stands at the right edge only while the
// lines do not fit. One click selects a line, two call the double-click handler.
class ListBox : public Zest::ListWidget {
public:
    // A missing font raises.
    ListBox(Zest::WidgetContainer* parent, const std::string& path);
    ListBox(Control* parent, const std::string& path);
    // Unregisters the id, leaves the container it is on and drops the scroll bar.
    ~ListBox() override;

    void Draw(Zest::Graphics* g) override;
    void OnMouseLeave() override;
    // The lines as given go with the shown ones.
    void RemoveLine(int line) override;
    void RemoveAll() override;

    virtual void on_click(int index);
    virtual void on_double_click(int index);
    virtual void on_hilite_changed(int old_line, int new_line);
    virtual std::shared_ptr<ScrollBar> create_scroll_bar();

    // Appended (not sorted); returns the line's index.
    int add_line(const std::u16string& text);
    void clear();
    // -1 when none.
    int selection() const { return mSelectIdx; }
    void set_double_click_handler(std::function<void(int)> handler);
    int line_count();
    void select(int index);
    // The index of the line added with exactly this text; -1 when none.
    int find_line(const std::u16string& text) const;

private:
    void update_scroll_bar();

    std::string m_path;
    Zest::Image* m_background = nullptr;  // not owned
    std::function<void(int)> m_double_click_handler;
    std::vector<std::u16string> m_full_lines;
    std::shared_ptr<ScrollBar> m_scroll_bar;
};

// The arrow button of a scroll bar, drawn from the images path + "/normal", "/active" and
// "/selected" when all three exist, else as the framework's arrow. Type 1 scrolls up, 2 down.
class ScrollBarButton : public Zest::ScrollbuttonWidget {
public:
    // Added to the bar as its child.
    ScrollBarButton(ScrollBar* bar, int type, const std::string& path);

    void Draw(Zest::Graphics* g) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnMouseDownCode(int x, int y, int clickCode) override;
    void OnMouseUpAt(int x, int y) override;

    // Moves the bar of a list by one line.
    class BL : public Zest::ButtonListener {
    public:
        explicit BL(ScrollBarButton* button) : m_button(button) {}
        using ButtonListener::OnButtonPressed;
        void OnButtonPressed(int id) override;

    private:
        ScrollBarButton* m_button;
    };

private:
    void set_current(Zest::Image* image);

    ScrollBar* m_bar;
    Zest::Image* m_normal = nullptr;
    Zest::Image* m_active = nullptr;
    Zest::Image* m_selected = nullptr;
    Zest::Image* m_current = nullptr;
    BL m_listener;
};

// A list's vertical scroll bar: size from the skin path, a background image and the thumb images
// path + "/thumb_normal", "/thumb_active", "/thumb_selected" (the framework's drawing for what is
// missing), a fixed thumb length from path + "/thumb" dimensions when given, and skinned arrows
// (path + "/buttons/up", "/buttons/down").
class ScrollBar : public Zest::ScrollbarWidget {
public:
    explicit ScrollBar(const std::string& path);
    // Leaves the list it is attached to.
    ~ScrollBar() override;

    void Update() override;
    void Draw(Zest::Graphics* g) override;
    void OnMouseLeave() override;
    void OnMouseMove(int x, int y) override;
    void OnMouseUpAt(int x, int y) override;
    void DrawThumb(Zest::Graphics* g, int x, int y, int width, int height) override;
    int GetThumbSize() override;

    // Leaves a previous list, stands at the new one's right edge and scrolls it.
    virtual void attach(Zest::ListWidget* list);

    // Passes the bar's position on to the attached list.
    class SBListener : public Zest::ScrollListener {
    public:
        void OnScrolled(int id, double position) override;

        Zest::ListWidget* m_list = nullptr;  // not owned
    };

private:
    friend class ScrollBarButton;
    friend class ListBox;
    // The attached list lets the bar go and forgets it.
    void detach();
    bool on_thumb(int x, int y);
    void set_thumb(Zest::Image* image);

    Zest::ListWidget* m_list = nullptr;  // not owned
    Zest::Image* m_thumb_normal = nullptr;
    Zest::Image* m_thumb_active = nullptr;
    Zest::Image* m_thumb_selected = nullptr;
    Zest::Image* m_thumb = nullptr;
    // -1: the framework's length.
    int m_thumb_size = -1;
    Zest::Image* m_background = nullptr;
    std::shared_ptr<SBListener> m_listener;
};

} // namespace velko::fenwix
