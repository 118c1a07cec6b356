/*
 * Implements the skinned edit box, slide bar, list box, scroll bar and scroll-bar arrow button.
 * Each of the three box kinds has a lazily built registry that maps ids to live boxes. A
 * constructor takes the next id for the framework base, reads its place and colours from the skin,
 * registers itself and joins the parent. The single listener per kind looks the id up and forwards
 * to the box, and the destructor erases the id and leaves the container. A list box keeps its
 * unshortened lines next to the shown ones, and creates or drops a scroll bar as its lines outgrow
 * or fit its height.
 */
#include "fenwix/gui/Boxes.h"

#include <algorithm>

#include <cmath>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <utility>

#include "base/Error.h"
#include "fenwix/gui/Control.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/Image.h"
#include "framework/graphics/Graphics.h"
#include "framework/text/Font.h"
#include "framework/widgets/WidgetManager.h"

namespace velko::fenwix {

namespace {

// The boxes of one kind by id, and the kind's one listener.
template <class Box, class BoxListener>
struct ListenerRegistry {
    // Pre-increment makes the first id 1, and because last_id only grows, an id is never handed
    // out twice.
    int next_id() { return ++last_id; }
    // An erased or never-registered id gives null, so a listener call for a destroyed box falls
    // through.
    Box* find(int id) const
    {
        const auto it = boxes.find(id);
        return it == boxes.end() ? nullptr : it->second;
    }

    std::map<int, Box*> boxes;
    int last_id = 0;
    BoxListener listener;
};

ListenerRegistry<EditBox, impl::EBListener>& edit_registry()
{
    // A function-local static is built on the first call, so the registry and its listener exist
    // before any box constructor uses them, and the listener's address stays fixed for every box
    // of the kind.
    static ListenerRegistry<EditBox, impl::EBListener> registry;
    return registry;
}

ListenerRegistry<Slidebar, impl::Listener>& slider_registry()
{
    static ListenerRegistry<Slidebar, impl::Listener> registry;
    return registry;
}

ListenerRegistry<ListBox, impl::LBListener>& list_registry()
{
    static ListenerRegistry<ListBox, impl::LBListener> registry;
    return registry;
}

const Skin& skin_for(const std::string& path)
{
    const Skin* resources = skin();
    // Throws before the widget is placed or registered, so the id already taken by the base is
    // never registered.
    if (!resources)
        throw_runtime_error(VELKO_HERE, "No skin to build \"" + path + "\" from");
    return *resources;
}

void place(Zest::Widget& widget, const Skin& resources, const std::string& path)
{
    // Position and size both come from the same skin path and become one Resize call.
    const math::Point2<std::int32_t> at = resources.position(path);
    const math::Dimensions2<std::int32_t> size = resources.dimensions(path);
    widget.Resize(at.x, at.y, size.width, size.height);
}

// Colours 0 and 1 (background and border) are transparent unless the skin gives them, which it
// may only without a background image; the others keep the widget's own unless the skin has them.
void skin_colors(Zest::Widget& widget, const Skin& resources, const std::string& path, bool has_background_image,
                 std::initializer_list<std::pair<int, const char*>> others)
{
    // Sets the colour only when the skin has a "color" value at path + suffix; for example,
    // COLOR_TEXT on path "opts/name" reads "opts/name/text".
    const auto take = [&](int index, const char* suffix) {
        if (resources.value_exist_at(path + suffix, "color"))
            widget.SetColor(index, resources.color(path + suffix));
    };
    // Background and border are first made transparent so that a background image is not covered
    // by a fill or border.
    widget.SetColor(0, Zest::Color(0, 0, 0, 0));
    widget.SetColor(1, Zest::Color(0, 0, 0, 0));
    if (!has_background_image) {
        take(0, "/background");
        take(1, "/border");
    }
    // The remaining colours are read whether or not there is a background image.
    for (const auto& [index, suffix] : others)
        take(index, suffix);
}

// The image, or null when the skin's missing-image error is raised.
Zest::Image* image_or_null(const Skin& resources, const std::string& id, bool& missing)
{
    // After the first missing image, later lookups are skipped and return null. For example, if
    // "/normal" is found and "/active" throws, "/selected" is never looked up and the caller sees
    // missing set.
    if (missing)
        return nullptr;
    try {
        return resources.image(id);
    } catch (const std::runtime_error&) {
        missing = true;
        return nullptr;
    }
}

Zest::WidgetContainer* widget_of(Control* control)
{
    // A null control gives a null container, so the box stands alone.
    return control ? control->widget() : nullptr;
}

} // namespace

// ---- Listeners ----------------------------------------------------------------------------------

namespace impl {

void EBListener::OnEditEnter(int, const std::u16string&)
{
}

bool EBListener::AcceptKey(int id, int key)
{
    // No box for the id refuses the key; the same holds for characters and text below.
    EditBox* box = edit_registry().find(id);
    return box && box->accepts_key(key);
}

bool EBListener::AcceptChar(int id, char16_t c)
{
    EditBox* box = edit_registry().find(id);
    return box && box->accepts_char(c);
}

bool EBListener::AcceptText(int id, const std::u16string& text)
{
    EditBox* box = edit_registry().find(id);
    return box && box->accepts_text(text);
}

void Listener::OnSliderChanged(int id, double value)
{
    if (Slidebar* box = slider_registry().find(id))
        box->on_changed(value);
}

void LBListener::OnListClicked(int id, int line, int clickCount)
{
    ListBox* box = list_registry().find(id);
    if (!box)
        return;
    // Click counts other than 1 and 2, such as a triple click, are ignored.
    if (clickCount == 1)
        box->on_click(line);
    else if (clickCount == 2)
        box->on_double_click(line);
}

void LBListener::OnListClosed(int)
{
}

void LBListener::OnListHiliteChanged(int id, int oldLine, int newLine)
{
    if (ListBox* box = list_registry().find(id))
        box->on_hilite_changed(oldLine, newLine);
}

} // namespace impl

// ---- EditBox ------------------------------------------------------------------------------------

EditBox::EditBox(Zest::WidgetContainer* parent, const std::string& path)
    : EditWidget(edit_registry().next_id(), &edit_registry().listener), m_path(path)
{
    const Skin& resources = skin_for(path);
    place(*this, resources, path);
    // When the skin has no font at path + "/font", the framework's default is kept.
    if (Zest::Font* font = resources.find_font(path + "/font"))
        SetFont(font);  // the box keeps its own copy
    // The background is the image of the path itself, not path + "/background" as the list box
    // uses.
    m_background = resources.find_image(path);
    skin_colors(*this, resources, path, m_background != nullptr,
                {{COLOR_TEXT, "/text"}, {COLOR_HILITE, "/hilite"}, {COLOR_HILITE_TEXT, "/hilite_text"}});
    // Registered under mId, the id given to the base in the initializer list.
    edit_registry().boxes[mId] = this;
    if (parent)
        parent->AddWidget(this);
}

EditBox::EditBox(Control* parent, const std::string& path) : EditBox(widget_of(parent), path)
{
}

EditBox::~EditBox()
{
    // Erased first, so any listener call for this id from here on is dropped.
    edit_registry().boxes.erase(mId);
    // The container it is on now: a parent control that went first has let it go already.
    if (mParent)
        mParent->RemoveWidget(this);
}

void EditBox::Update()
{
    // The base runs first so that this update's edits are already in mString.
    EditWidget::Update();
    // m_last_text starts empty, so a non-empty set_text before the first update makes the handler
    // run on that update.
    if (mString == m_last_text)
        return;
    if (m_handler)
        m_handler();
    // Stored after the handler, so a text the handler itself sets counts as seen and does not
    // start the handler again.
    m_last_text = mString;
}

void EditBox::Draw(Zest::Graphics* g)
{
    // The image goes under the framework's text at the widget's origin.
    if (m_background)
        g->DrawImage(m_background, 0, 0);
    EditWidget::Draw(g);
}

bool EditBox::accepts_key(int)
{
    // Default accepts everything; subclasses narrow it.
    return true;
}

bool EditBox::accepts_char(char16_t)
{
    return true;
}

bool EditBox::accepts_text(const std::u16string&)
{
    return true;
}

void EditBox::set_text(const std::u16string& text)
{
    // The second argument makes the whole new text selected.
    SetText(text, true);
}

void EditBox::set_max_width(int pixels)
{
    // Read only by HandleKey, when a typed character is checked against it.
    mMaxPixels = pixels;
}

void EditBox::set_handler(std::function<void()> handler)
{
    m_handler = std::move(handler);
}

void EditBox::set_limit_handler(std::function<void()> handler)
{
    m_limit_handler = std::move(handler);
}

void EditBox::HandleKey(int key, char16_t c)
{
    // Text, cursor and selection end are captured before the base edits them, to rebuild what the
    // key would have produced.
    const std::u16string before = mString;
    const int cursor = mCursorPos;
    const int other_end = mHilitePos;
    EditWidget::HandleKey(key, c);
    // Only a typed, printable character can meet the limit.
    if (c < 0x20 || c == 0x7f || mMaxPixels < 1)
        return;
    // The text the character would have made: the selection replaced, else inserted at the cursor.
    const int length = int(before.size());
    // Example: before "abcd", cursor 4, no selection: lo = hi = 4, and typing 'x' wants "abcdx".
    int lo = std::clamp(cursor, 0, length);
    int hi = lo;
    // A negative selection end, or one equal to the cursor, counts as no selection. Example:
    // cursor 1, end 3 on "abcd" gives lo 1, hi 3, and 'x' wants "axd".
    if (other_end >= 0 && other_end != cursor) {
        lo = std::clamp(std::min(cursor, other_end), 0, length);
        hi = std::clamp(std::max(cursor, other_end), 0, length);
    }
    std::u16string wanted = before;
    wanted.erase(std::size_t(lo), std::size_t(hi - lo));
    wanted.insert(std::size_t(lo), 1, c);
    // The base produced exactly that text, so the character was taken and no limit was met.
    if (mString == wanted)
        return;
    Zest::Font* font = GetFont();
    // A refusal is reported only when the width is the reason; a character refused any other way,
    // or a box without a font, stays silent.
    if (font == nullptr || font->GetStringWidth(wanted) <= mMaxPixels)
        return;
    // The refused character scrolled the view before it was dropped: a text that fits the box is
    // shown from its start again.
    if (mLeftPos > 0 && font->GetStringWidth(mString) < mWidth - 8) {
        mLeftPos = 0;
        MarkDirty();
    }
    if (m_limit_handler)
        m_limit_handler();
}

void EditBox::focus()
{
    // Without a widget manager the call does nothing.
    if (mWidgetManager)
        mWidgetManager->SetFocus(this);
}

// ---- Slidebar -----------------------------------------------------------------------------------

Slidebar::Slidebar(Zest::WidgetContainer* parent, const std::string& path)
    : Slidebar(parent, path,
               Images{skin_for(path).image(path + "/thumb"), skin_for(path).find_image(path + "/track")})
{
}

// A null control gives a null container, so the slide bar stands alone.
Slidebar::Slidebar(Control* parent, const std::string& path) : Slidebar(widget_of(parent), path)
{
}

Slidebar::Slidebar(Zest::WidgetContainer* parent, const std::string& path, const Images& images)
    : Slider(images.track, images.thumb, slider_registry().next_id(), &slider_registry().listener), m_path(path)
{
    place(*this, skin_for(path), path);
    slider_registry().boxes[mId] = this;
    if (parent)
        parent->AddWidget(this);
}

Slidebar::~Slidebar()
{
    slider_registry().boxes.erase(mId);
    if (mParent)
        mParent->RemoveWidget(this);
}

void Slidebar::set_value(int percent)
{
    // Maps percent to the slider's 0 to 1 range, so 50 gives 0.5. No clamping is done here.
    SetValue(percent * 0.01);
}

void Slidebar::set_handler(std::function<void(int)> handler)
{
    m_handler = std::move(handler);
}

void Slidebar::on_changed(double position)
{
    // With no handler set, slider movement is ignored.
    if (!m_handler)
        return;
    // Whole percents are truncated (0.999 is 99), but a value set as a percent reads back as that
    // percent: 0.57 x 100 falls a hair short of 57 in binary.
    m_handler(static_cast<int>(std::trunc(position * 100.0 + 1e-7)));
}

// ---- ListBox ------------------------------------------------------------------------------------

ListBox::ListBox(Zest::WidgetContainer* parent, const std::string& path)
    : ListWidget(list_registry().next_id(), nullptr, &list_registry().listener), m_path(path)
{
    const Skin& resources = skin_for(path);
    // font() is the required lookup; unlike find_font, it raises when the font is missing.
    mFont = resources.font(path + "/font");  // not copied
    place(*this, resources, path);
    // Unlike the edit box, the background is read from path + "/background".
    m_background = resources.find_image(path + "/background");
    skin_colors(*this, resources, path, m_background != nullptr,
                {{COLOR_TEXT, "/text"},
                 {COLOR_HILITE, "/hilite"},
                 {COLOR_SELECT, "/select"},
                 {COLOR_SELECT_TEXT, "/select_text"}});
    list_registry().boxes[mId] = this;
    if (parent)
        parent->AddWidget(this);
}

ListBox::ListBox(Control* parent, const std::string& path) : ListBox(widget_of(parent), path)
{
}

ListBox::~ListBox()
{
    // Unregistering and leaving the parent come before the scroll bar is dropped.
    list_registry().boxes.erase(mId);
    if (mParent)
        mParent->RemoveWidget(this);
    // A bar someone else still holds must not keep pointing here.
    if (m_scroll_bar)
        m_scroll_bar->detach();
    // Drops only this list's hold; the bar object is destroyed once no other holder keeps it.
    m_scroll_bar.reset();
}

void ListBox::Draw(Zest::Graphics* g)
{
    if (m_background)
        g->DrawImage(m_background, 0, 0);
    ListWidget::Draw(g);
}

void ListBox::OnMouseLeave()
{
    ListWidget::OnMouseLeave();
    // Invalidates the area after leaving so a hover highlight is drawn away.
    InvalidateArea();
}

void ListBox::RemoveLine(int line)
{
    ListWidget::RemoveLine(line);
    // The range check keeps m_full_lines index-aligned with the shown lines; an out-of-range index
    // leaves it as it is.
    if (line >= 0 && line < int(m_full_lines.size()))
        m_full_lines.erase(m_full_lines.begin() + line);
}

void ListBox::RemoveAll()
{
    ListWidget::RemoveAll();
    m_full_lines.clear();
}

void ListBox::on_click(int index)
{
    // Marked dirty so the new selection is redrawn.
    MarkDirty();
    SelectLine(index);
}

void ListBox::on_double_click(int index)
{
    if (m_double_click_handler)
        m_double_click_handler(index);
}

void ListBox::on_hilite_changed(int, int)
{
    MarkDirty();
}

std::shared_ptr<ScrollBar> ListBox::create_scroll_bar()
{
    // Virtual, so a subclass may return a different bar, built here from path + "/scrollbar".
    return std::make_shared<ScrollBar>(m_path + "/scrollbar");
}

int ListBox::add_line(const std::u16string& text)
{
    // The text as given is stored, since the shown text may be shortened.
    m_full_lines.push_back(text);
    std::u16string shown = text;
    if (mFont) {
        // Chops one character at a time until the text fits the width less 30. Example: if
        // "abcdef" is too wide, it tries "abcde...", then "abcd...", and so on, down to "..." at
        // count 0.
        for (std::size_t count = text.size(); mFont->GetStringWidth(shown) > mWidth - 30 && count > 0;) {
            --count;
            shown = text.substr(0, count) + u"...";
        }
    }
    const int index = AddLine(shown, false);
    // Checked after every add, so the bar appears as soon as the lines overflow.
    update_scroll_bar();
    return index;
}

void ListBox::clear()
{
    RemoveAll();
    update_scroll_bar();
}

void ListBox::set_double_click_handler(std::function<void(int)> handler)
{
    m_double_click_handler = std::move(handler);
}

int ListBox::line_count()
{
    return GetLineCount();
}

void ListBox::select(int index)
{
    SelectLine(index);
}

int ListBox::find_line(const std::u16string& text) const
{
    // Linear search over the texts as given, so a shortened line is still found by its full text.
    // With duplicates, the first index wins.
    for (std::size_t i = 0; i < m_full_lines.size(); ++i) {
        if (m_full_lines[i] == text)
            return int(i);
    }
    return -1;
}

void ListBox::update_scroll_bar()
{
    // The bar is built and attached once, when the preferred height first exceeds the box.
    if (PreferredHeight() > mHeight) {
        if (!m_scroll_bar) {
            m_scroll_bar = create_scroll_bar();
            m_scroll_bar->attach(this);
        }
    } else if (m_scroll_bar) {
        // The bar is dropped once the lines fit again; its destructor detaches it if no one else
        // holds it.
        m_scroll_bar.reset();
    }
}

// ---- ScrollBarButton ----------------------------------------------------------------------------

ScrollBarButton::ScrollBarButton(ScrollBar* bar, int type, const std::string& path)
    : ScrollbuttonWidget(type, nullptr, type), m_bar(bar), m_listener(this)
{
    // The button's own listener replaces the framework's; the type doubles as the button id in the
    // base constructor.
    mButtonListener = &m_listener;
    const Skin& resources = skin_for(path);
    // One shared flag makes the three images all-or-nothing; m_current stays null, and the
    // framework arrow is drawn, when any is missing.
    bool missing = false;
    m_normal = image_or_null(resources, path + "/normal", missing);
    m_active = image_or_null(resources, path + "/active", missing);
    m_selected = image_or_null(resources, path + "/selected", missing);
    if (!missing)
        m_current = m_normal;
    bar->AddWidget(this);
}

void ScrollBarButton::set_current(Zest::Image* image)
{
    m_current = image;
    // Marked dirty so the changed image is drawn on the next pass.
    MarkDirty();
}

void ScrollBarButton::Draw(Zest::Graphics* g)
{
    if (m_current)
        g->DrawImage(m_current, 0, 0);
    else
        ScrollbuttonWidget::Draw(g);
}

void ScrollBarButton::OnMouseEnter()
{
    ScrollbuttonWidget::OnMouseEnter();
    set_current(m_active);
}

void ScrollBarButton::OnMouseLeave()
{
    ScrollbuttonWidget::OnMouseLeave();
    set_current(m_normal);
}

void ScrollBarButton::OnMouseDownCode(int x, int y, int clickCode)
{
    // Set before the base handles the press, so the pressed image shows at once.
    set_current(m_selected);
    ScrollbuttonWidget::OnMouseDownCode(x, y, clickCode);
}

void ScrollBarButton::OnMouseUpAt(int x, int y)
{
    ScrollbuttonWidget::OnMouseUpAt(x, y);
    // Set after release to the hover image, since the pointer is still over the button.
    set_current(m_active);
}

void ScrollBarButton::BL::OnButtonPressed(int)
{
    ScrollBar* bar = m_button->m_bar;
    // A bar with no list ignores the arrows.
    if (!bar->m_list)
        return;
    switch (m_button->mType) {
    // Types 2 and 4 step the value up by one, types 1 and 3 step it down, and any other type does
    // nothing.
    case 2:
    case 4:
        bar->SetValue(bar->mValue + 1);
        break;
    case 1:
    case 3:
        bar->SetValue(bar->mValue - 1);
        break;
    default:
        break;
    }
}

// ---- ScrollBar ----------------------------------------------------------------------------------

ScrollBar::ScrollBar(const std::string& path)
    : ScrollbarWidget(0, nullptr), m_listener(std::make_shared<SBListener>())
{
    // The bar's shared listener object lives as long as the bar, so this raw pointer stays valid.
    mScrollListener = m_listener.get();
    const Skin& resources = skin_for(path);
    const math::Dimensions2<std::int32_t> size = resources.dimensions(path);
    Resize(0, 0, size.width, size.height);
    // Only the height is taken, as the length of the bar's thumb; without "dimensions" the
    // framework's length stays.
    if (resources.value_exist_at(path + "/thumb", "dimensions"))
        m_thumb_size = resources.dimensions(path + "/thumb").height;

    // The skinned arrows take the place of the framework's.
    for (Zest::ScrollbuttonWidget* button : {mUpButton, mDownButton}) {
        // The framework's arrows are removed and freed before being replaced; the pointers are
        // nulled in between.
        RemoveWidget(button);
        delete button;
    }
    mUpButton = nullptr;
    mDownButton = nullptr;
    mUpButton = new ScrollBarButton(this, 1, path + "/buttons/up");
    mDownButton = new ScrollBarButton(this, 2, path + "/buttons/down");
    // The new arrows take the bar's current disabled state.
    mUpButton->SetDisabled(mDisabled);
    mDownButton->SetDisabled(mDisabled);

    bool missing = false;
    m_thumb_normal = image_or_null(resources, path + "/thumb_normal", missing);
    m_thumb_active = image_or_null(resources, path + "/thumb_active", missing);
    m_thumb_selected = image_or_null(resources, path + "/thumb_selected", missing);
    if (!missing)
        m_thumb = m_thumb_normal;
    // A separate flag keeps a missing background from touching the thumb images; the background is
    // then null and the framework draws the bar.
    bool no_background = false;
    m_background = image_or_null(resources, path + "/background", no_background);
}

ScrollBar::~ScrollBar()
{
    detach();
}

void ScrollBar::detach()
{
    // Detaching a bar with no list does nothing, so a second call is harmless.
    if (!m_list)
        return;
    m_list->RemoveWidget(this);
    // Cleared only if the list still points at this bar, so a list that took another bar keeps it.
    if (m_list->mScrollbar == this)
        m_list->mScrollbar = nullptr;
    m_list = nullptr;
    m_listener->m_list = nullptr;
}

void ScrollBar::attach(Zest::ListWidget* list)
{
    // Detaching first keeps the bar on at most one list; a null list leaves the bar unattached.
    detach();
    if (!list)
        return;
    // Stands at the list's right edge. Example: a list 200 wide and a bar 16 wide give x = 184.
    PlaceBar(list->mWidth - mWidth, 0, mWidth, mHeight);
    // The maximum is the line count at attach time.
    SetMaximum(double(list->GetLineCount()));
    SetPageSize(list->mPageSize);
    list->mScrollbar = this;
    m_listener->m_list = list;
    m_list = list;
    list->AddWidget(this);
}

void ScrollBar::SBListener::OnScrolled(int id, double position)
{
    if (m_list)
        m_list->OnScrolled(id, position);
}

void ScrollBar::set_thumb(Zest::Image* image)
{
    // An unchanged image skips a redraw.
    if (image == m_thumb)
        return;
    m_thumb = image;
    MarkDirty();
}

bool ScrollBar::on_thumb(int x, int y)
{
    const int offset = GetThumbOffset();
    // Tests in the bar's own coordinates. While m_thumb_size is -1, the upper bound lies below the
    // offset, so no point counts as on the thumb.
    return x >= 0 && x < mWidth && y >= offset && y < offset + m_thumb_size;
}

void ScrollBar::Draw(Zest::Graphics* g)
{
    if (!m_background) {
        // Without a background the framework draws the whole bar.
        ScrollbarWidget::Draw(g);
        return;
    }
    g->DrawImage(m_background, 0, 0);
    // The framework's thumb length is passed in; when a thumb image exists, DrawThumb draws it at
    // its own size.
    DrawThumb(g, 0, GetThumbOffset(), mWidth, ScrollbarWidget::GetThumbSize());
}

void ScrollBar::DrawThumb(Zest::Graphics* g, int x, int y, int width, int height)
{
    if (m_thumb)
        g->DrawImage(m_thumb, x, y);
    else
        ScrollbarWidget::DrawThumb(g, x, y, width, height);
}

int ScrollBar::GetThumbSize()
{
    // A skin-given thumb length overrides the framework's.
    return m_thumb_size != -1 ? m_thumb_size : ScrollbarWidget::GetThumbSize();
}

void ScrollBar::OnMouseMove(int x, int y)
{
    ScrollbarWidget::OnMouseMove(x, y);
    // Hover over the thumb switches to the active image; anywhere else switches to normal.
    set_thumb(on_thumb(x, y) ? m_thumb_active : m_thumb_normal);
}

void ScrollBar::OnMouseUpAt(int x, int y)
{
    ScrollbarWidget::OnMouseUpAt(x, y);
    // The point comes relative to the position in the parent; the test wants the bar's own.
    const Zest::Point absolute = GetAbsPos();
    set_thumb(on_thumb(x + mX - absolute.mX, y + mY - absolute.mY) ? m_thumb_active : m_thumb_normal);
}

void ScrollBar::OnMouseLeave()
{
    ScrollbarWidget::OnMouseLeave();
    set_thumb(m_thumb_normal);
}

void ScrollBar::Update()
{
    ScrollbarWidget::Update();
    // While the thumb is being dragged, the selected image shows; this applies only with a
    // skin-given thumb length.
    if (m_thumb_size != -1 && mPressedOnThumb)
        set_thumb(m_thumb_selected);
}

} // namespace velko::fenwix
