/*
 * Draws a nine-piece frame cut from one skin image around a single content control, and builds a
 * text tooltip on top of it. The path constructor reads border widths and paddings from the skin,
 * then cut_border slices the image into corners, edges and centre, all held in the private record.
 * draw places the corners as they are and stretches the rest to the tooltip's size. set_content
 * and fit_content place the content at the top and left margins and size the tooltip around it,
 * and flip swaps the widths of two sides and cuts again from a mirrored copy. TextTooltip puts a
 * StaticText in the skin's font and colour and hands it to set_content.
 */
#include "fenwix/gui/Tooltip.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/Error.h"
#include "base/StringUtils.h"
#include "fenwix/gui/ImageMirror.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/Statics.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Rect.h"
#include "framework/text/SysFont.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"

namespace velko::fenwix {

namespace {

// The rectangle of the image copied into a new image at (0, 0). A rectangle reaching past the image
// is cut to it: a border wider than the image gives a narrower piece, or an empty one.
std::unique_ptr<Zest::MemoryImage> copy_rectangle(Zest::Image* image, int x, int y, int width, int height)
{
    // Negative image sizes count as 0, so each clamp below gets a valid range: the lower bound 0
    // never exceeds the upper one.
    const int image_width = std::max(image->GetWidth(), 0);
    const int image_height = std::max(image->GetHeight(), 0);
    // Example: for a 30-pixel-wide image, x 22 with width 10 gives a width of 8, and x 40 becomes
    // 30 with a width of 0.
    x = std::clamp(x, 0, image_width);
    y = std::clamp(y, 0, image_height);
    width = std::clamp(width, 0, image_width - x);
    height = std::clamp(height, 0, image_height - y);

    // The piece is created even when empty, so callers always get an image; draw_piece and
    // draw_stretched skip such a piece through is_empty.
    auto piece = std::make_unique<Zest::MemoryImage>();
    piece->Create(width, height);
    if (width == 0 || height == 0)
        return piece;
    // Only a memory image gives its pixels directly; rows are copied with the source's width as
    // stride, so row y + row starts at (y + row) * image_width + x.
    auto* memory = dynamic_cast<Zest::MemoryImage*>(image);
    const std::uint32_t* source = memory != nullptr ? memory->GetBits() : nullptr;
    std::uint32_t* bits = piece->GetBits();
    if (source != nullptr && bits != nullptr) {
        // The pixels as they are, alpha and all.
        for (int row = 0; row < height; ++row)
            std::copy_n(source + static_cast<std::size_t>(y + row) * image_width + x, width,
                        bits + static_cast<std::size_t>(row) * width);
        // Called after the direct writes to the piece's bits, before the piece is returned.
        piece->BitsChanged();
        return piece;
    }
    // Any other image, or one without bits, is drawn into the cleared piece with the source
    // rectangle placed at (0, 0).
    piece->Clear();
    Zest::Graphics g(piece.get());
    g.DrawImage(image, 0, 0, Zest::Rect(x, y, width, height));
    return piece;
}

bool is_empty(const Zest::Image* image)
{
    return image == nullptr || image->GetWidth() <= 0 || image->GetHeight() <= 0;
}

// An empty piece or an empty target draws nothing.
void draw_piece(Zest::Graphics* g, Zest::Image* piece, int x, int y)
{
    if (!is_empty(piece))
        g->DrawImage(piece, x, y);
}

void draw_stretched(Zest::Graphics* g, Zest::Image* piece, int x, int y, int width, int height)
{
    // A zero or negative target size, as when the borders add up to more than the tooltip's size,
    // draws nothing.
    if (!is_empty(piece) && width > 0 && height > 0)
        g->DrawImageScaled(piece, x, y, width, height);
}

} // namespace

// Frame and content of one tooltip: the borders are the skin's widths and the margins place the
// content. cut_border sets all nine pieces together; a frameless tooltip has none.
struct Tooltip::Record {
    int border_left = 0;
    int border_top = 0;
    int border_right = 0;
    int border_bottom = 0;
    int margin_left = 0;
    int margin_top = 0;
    int margin_right = 0;
    int margin_bottom = 0;
    std::unique_ptr<Zest::MemoryImage> left_edge;
    std::unique_ptr<Zest::MemoryImage> top_edge;
    std::unique_ptr<Zest::MemoryImage> right_edge;
    std::unique_ptr<Zest::MemoryImage> bottom_edge;
    std::unique_ptr<Zest::MemoryImage> top_left;
    std::unique_ptr<Zest::MemoryImage> top_right;
    std::unique_ptr<Zest::MemoryImage> bottom_left;
    std::unique_ptr<Zest::MemoryImage> bottom_right;
    std::unique_ptr<Zest::MemoryImage> centre;
    // Shared, so the tooltip keeps its content alive while that content is its child.
    std::shared_ptr<Control> content;
    // The skin image id, empty for a frameless tooltip; flip looks the image up again through it.
    std::string image_id;
    // Whether the frame now stands mirrored each way; flip uses both to decide how to mirror the
    // skin's image.
    bool flipped_horizontally = false;
    bool flipped_vertically = false;
};

// Leaves every border, margin and piece at zero or empty, so draw returns at once and fit_content
// puts the content at (0, 0) with the tooltip exactly its size.
Tooltip::Tooltip() : m_record(std::make_unique<Record>())
{
    widget()->mTranslucent = true;
}

Tooltip::Tooltip(const std::string& path) : m_record(std::make_unique<Record>())
{
    Record& record = *m_record;
    Skin& resources = existing_skin();
    record.image_id = path;
    const std::string border = path + "/border";
    record.border_left = resources.int_value(border, "left");
    record.border_top = resources.int_value(border, "top");
    record.border_right = resources.int_value(border, "right");
    record.border_bottom = resources.int_value(border, "bottom");

    // A side without padding keeps its content just inside the border.
    const std::string padding = path + "/padding";
    // Example: with a left border of 8 and no left padding, margin_left is 8; a left padding of 3
    // gives 3, even inside the border.
    const auto margin = [&](const char* side, int border_width) {
        return resources.value_exist_at(padding, side) ? resources.int_value(padding, side) : border_width;
    };
    record.margin_left = margin("left", record.border_left);
    record.margin_top = margin("top", record.border_top);
    record.margin_right = margin("right", record.border_right);
    record.margin_bottom = margin("bottom", record.border_bottom);

    // Cut from the skin's image as it stands, with the widths just read.
    cut_border(resources.image(path));
    // Its frame has soft edges: what lies behind is redrawn with it.
    widget()->mTranslucent = true;
}

Tooltip::~Tooltip()
{
    // Shown as the manager's popup: the manager must not keep pointing at it.
    if (Zest::WidgetManager* manager = widget()->mWidgetManager)
        manager->RemovePopupWidget();
    // The record, with its pieces and content, is released here, before the Control base is
    // destroyed.
    m_record.reset();
}

void Tooltip::set_content(std::shared_ptr<Control> content)
{
    // A null content is stored as well, and fit_content then leaves the position and size as they
    // were.
    if (content)
        add_child(content.get());
    m_record->content = std::move(content);
    fit_content();
}

void Tooltip::fit_content()
{
    const Record& record = *m_record;
    Control* content = record.content.get();
    if (content == nullptr)
        return;
    content->set_position({record.margin_left, record.margin_top});
    const math::Dimensions2<int> size = content->dimensions();
    // Example: margins of 6, 4, 6 and 4 around a 100 by 20 content give a 112 by 28 tooltip with
    // the content at (6, 4).
    set_dimensions({record.margin_left + record.margin_right + size.width,
                    record.margin_top + record.margin_bottom + size.height});
}

void Tooltip::flip_horizontal()
{
    flip(true);
}

void Tooltip::flip_vertical()
{
    flip(false);
}

void Tooltip::flip(bool horizontal)
{
    Record& record = *m_record;
    // Looked up first: a missing image leaves the tooltip as it was.
    Zest::Image* image = record.image_id.empty() ? nullptr : existing_skin().image(record.image_id);
    // The borders are swapped along with the margins, so cut_border below cuts the mirrored image
    // with the widths of its new sides.
    if (horizontal) {
        std::swap(record.margin_left, record.margin_right);
        std::swap(record.border_left, record.border_right);
    } else {
        std::swap(record.margin_top, record.margin_bottom);
        std::swap(record.border_top, record.border_bottom);
    }
    bool& flipped = horizontal ? record.flipped_horizontally : record.flipped_vertically;
    const bool other_flipped = horizontal ? record.flipped_vertically : record.flipped_horizontally;
    flipped = !flipped;

    // The frame is cut again from the skin's image, mirrored to the state of both ways, so that
    // flipping back gives the first pieces again. A frameless tooltip has no image.
    if (image != nullptr) {
        // A full copy, so mirror_image changes the copy and never the skin's image.
        std::unique_ptr<Zest::MemoryImage> copy = copy_rectangle(image, 0, 0, image->GetWidth(), image->GetHeight());
        // Example: when already flipped vertically, a horizontal flip sets flipped_horizontally
        // and mirrors the copy both ways; a second horizontal flip mirrors it top to bottom only.
        const bool mirror_left_to_right = horizontal ? flipped : other_flipped;
        const bool mirror_top_to_bottom = horizontal ? other_flipped : flipped;
        mirror_image(*copy, mirror_left_to_right, mirror_top_to_bottom);
        cut_border(copy.get());
    }
    // The margins changed sides, so the content is placed and the tooltip sized again.
    fit_content();
}

void Tooltip::cut_border(Zest::Image* image)
{
    Record& record = *m_record;
    const int w = image->GetWidth();
    const int h = image->GetHeight();
    const int l = record.border_left;
    const int t = record.border_top;
    const int r = record.border_right;
    const int b = record.border_bottom;
    // Example: a 30 by 30 image with borders of 8 gives 8 by 8 corners, 8 by 14 side edges, 14 by
    // 8 top and bottom edges and a 14 by 14 centre.
    record.left_edge = copy_rectangle(image, 0, t, l, h - t - b);
    record.top_edge = copy_rectangle(image, l, 0, w - l - r, t);
    record.right_edge = copy_rectangle(image, w - r, t, r, h - t - b);
    record.bottom_edge = copy_rectangle(image, l, h - b, w - l - r, b);
    record.centre = copy_rectangle(image, l, t, w - l - r, h - t - b);
    record.top_left = copy_rectangle(image, 0, 0, l, t);
    record.top_right = copy_rectangle(image, w - r, 0, r, t);
    record.bottom_left = copy_rectangle(image, 0, h - b, l, b);
    record.bottom_right = copy_rectangle(image, w - r, h - b, r, b);
}

void Tooltip::draw(Zest::Graphics* g)
{
    const Record& record = *m_record;
    const math::Dimensions2<int> size = dimensions();
    const int w = size.width;
    const int h = size.height;
    const int l = record.border_left;
    const int t = record.border_top;
    const int r = record.border_right;
    const int b = record.border_bottom;
    // cut_border sets all nine pieces at once, so a present top-left piece means the others exist
    // for the GetWidth and GetHeight calls below.
    if (!record.top_left)
        return;  // frameless
    // The right and bottom corners are placed by their own sizes, which copy_rectangle makes
    // smaller than the borders when the image is too small for them.
    const int right_corner_x = w - record.top_right->GetWidth();
    const int bottom_corner_y = h - record.bottom_left->GetHeight();

    draw_piece(g, record.top_left.get(), 0, 0);
    draw_piece(g, record.top_right.get(), right_corner_x, 0);
    draw_piece(g, record.bottom_left.get(), 0, bottom_corner_y);
    draw_piece(g, record.bottom_right.get(), right_corner_x, bottom_corner_y);

    // Edges and centre are stretched between the borders. Example: a 200 by 60 tooltip with
    // borders of 8 stretches the top edge to 184 by 8 and the centre to 184 by 44.
    draw_stretched(g, record.left_edge.get(), 0, t, l, h - b - t);
    draw_stretched(g, record.top_edge.get(), l, 0, w - r - l, t);
    draw_stretched(g, record.right_edge.get(), w - r, t, r, h - b - t);
    draw_stretched(g, record.bottom_edge.get(), l, h - b, w - r - l, b);
    draw_stretched(g, record.centre.get(), l, t, w - r - l, h - b - t);
}

bool Tooltip::points_left() const
{
    return m_record->flipped_horizontally;
}

bool Tooltip::points_up() const
{
    return m_record->flipped_vertically;
}

int Tooltip::margin_left() const
{
    return m_record->margin_left;
}

int Tooltip::margin_top() const
{
    return m_record->margin_top;
}

int Tooltip::margin_right() const
{
    return m_record->margin_right;
}

int Tooltip::margin_bottom() const
{
    return m_record->margin_bottom;
}

// ---- TextTooltip -------------------------------------------------------------------------------

struct TextTooltip::TextRecord {
    std::shared_ptr<StaticText> text_control;
    std::u16string text;
    std::unique_ptr<Zest::SysFont> fallback_font;  // only when the skin has no font
};

TextTooltip::TextTooltip(const std::string& path, const std::u16string& text)
    : Tooltip(path), m_text_record(std::make_unique<TextRecord>())
{
    TextRecord& record = *m_text_record;
    record.text_control = std::make_shared<StaticText>();
    // Only a first placement: set_content, called from layout, puts the control at the margins
    // again.
    record.text_control->set_position({margin_left(), margin_top()});

    Skin& resources = existing_skin();
    if (text.empty()) {
        record.text = resources.text(path + "/text");
    } else {
        // The given text is tried as a key of the skin's texts after it is narrowed to a
        // std::string.
        const std::string key = narrow_string(text);
        record.text = resources.has_text(key) ? resources.text(key) : text;
    }
    record.text_control->set_text(record.text);

    Zest::Font* font = resources.find_font(path + "/font");
    // The fallback font lives in the record for the tooltip's lifetime; a font found in the skin
    // is not held here.
    if (font == nullptr) {
        record.fallback_font = std::make_unique<Zest::SysFont>("SansSerif", 14);
        font = record.fallback_font.get();
    }
    record.text_control->set_font(font);
    record.text_control->set_color(resources.color(path + "/text"));
    // Runs after the text, font and colour are set, since fitting measures the text in that font.
    layout();
}

TextTooltip::~TextTooltip()
{
    // The text control lets go of the font before the fallback goes.
    m_text_record->text_control.reset();
    m_text_record.reset();
}

std::u16string TextTooltip::text() const
{
    return m_text_record->text;
}

void TextTooltip::layout()
{
    const std::shared_ptr<StaticText>& text_control = m_text_record->text_control;
    // Without an application the wrap width is 0. Example: an application 1024 pixels wide wraps
    // the text at 341.
    const int width = Zest::gZestAppBase != nullptr ? Zest::gZestAppBase->mWidth : 0;
    // Wrapped at a third of the screen; then the control takes the size of the wrapped text.
    text_control->set_dimensions({width / 3, 0});
    text_control->fit_text();
    set_content(text_control);
}

EventResult TextTooltip::accept_event(events::Event* event)
{
    return EventResult(dynamic_cast<SelectPressEvent*>(event) != nullptr);
}

EventResult TextTooltip::handle_event(events::Event* /*event*/)
{
    return EventResult(false);
}

} // namespace velko::fenwix
