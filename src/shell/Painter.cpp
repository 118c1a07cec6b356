/*
 * Runs the main menu's painting board. setup reads the board, its mask, the brushes and the tubes
 * from the skin and makes two layers of the board's size. While the select button is held, update
 * calls stroke once per step. Each call paints the pixels near the segment from the last cursor
 * position to the current one (for_each_near_segment, filtered by paintable) into the stroke
 * layer, or, for the eraser, lowers alpha in the picture. The release commits the stroke. draw
 * shows the layers, the lighting and the tube's cursor. Game actions load the player's picture
 * from its PNG file or save it there.
 */
#include "shell/Painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <ostream>
#include <string>
#include <utility>

#include "base/Error.h"
#include "base/Log.h"
#include "base/SafeSave.h"
#include "base/StringUtils.h"
#include "campaign/Profile.h"
#include "campaign/Session.h"
#include "fenwix/PathManager.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/imagelib/ImageLib.h"
#include "gamescreen/BrushAlpha.h"
#include "logic/game/GameAction.h"
#include "shell/BasicScreen.h"
#include "shell/CursorManager.h"
#include "shell/GameScreenSystem.h"
#include "shell/ScreenControls.h"
#include "shell/SessionController.h"

namespace velko::game::gui {

namespace {

Logger s_log_info("game.Painter", Logger::info_flag);

// The draw mode the level's lighting also uses: the picture multiplies what lies under it.
constexpr int kDrawModeMultiply = 2;

std::uint32_t alpha_of(std::uint32_t pixel)
{
    // Straight ARGB keeps alpha in the top byte.
    return pixel >> 24;
}

// "x;y" as two integers; without ";" the y is 0, and what is not a number reads 0.
math::Point2<std::int32_t> shift_pair(const std::string& text)
{
    // std::stol also reads a leading number, so "12abc" gives 12. A part that is not a number or
    // is out of range throws and is caught here as 0.
    const auto number = [](const std::string& part) {
        try {
            return static_cast<std::int32_t>(std::stol(part));
        } catch (const std::exception&) {
            return std::int32_t{0};
        }
    };
    const std::size_t split = text.find(';');
    if (split == std::string::npos)
        return {number(text), 0};
    return {number(text.substr(0, split)), number(text.substr(split + 1))};
}

// Normal alpha blending of src over dst, both straight (not premultiplied) ARGB.
std::uint32_t over(std::uint32_t src, std::uint32_t dst)
{
    // An invisible source leaves the destination unchanged, and an opaque source or an empty
    // destination gives the source unchanged.
    const std::uint32_t sa = alpha_of(src);
    if (sa == 0)
        return dst;
    const std::uint32_t da = alpha_of(dst);
    if (sa == 255 || da == 0)
        return src;
    // Weights in 255 x 255 units: the source's, and what shows of the destination through it.
    const std::uint32_t ws = sa * 255u;
    // Example: sa 128 over da 255 gives ws 32640 and wd 255 * 127 = 32385, so out is 65025 and the
    // result's alpha is 255.
    const std::uint32_t wd = da * (255u - sa);
    const std::uint32_t out = ws + wd;
    std::uint32_t result = (out / 255u) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t s = (src >> shift) & 0xFFu;
        const std::uint32_t d = (dst >> shift) & 0xFFu;
        // Each channel is the weighted mean, rounded by adding out / 2. In the example, s 255 over
        // d 0 gives (255 * 32640 + 32512) / 65025 = 128. The sum is at most 255 * out, which fits
        // in 32 bits.
        result |= ((s * ws + d * wd + out / 2) / out) << shift;
    }
    return result;
}

std::shared_ptr<Zest::MemoryImage> transparent_layer(std::int32_t width, std::int32_t height)
{
    auto layer = std::make_shared<Zest::MemoryImage>();
    layer->Create(width, height);
    // The new layer is cleared, so it starts with no paint.
    layer->Clear();
    return layer;
}

void copy_pixels(Zest::MemoryImage& from, Zest::MemoryImage& to)
{
    // When the sizes differ, nothing is copied and the destination keeps its pixels.
    if (from.GetWidth() != to.GetWidth() || from.GetHeight() != to.GetHeight())
        return;
    std::memcpy(to.GetBits(), from.GetBits(), from.PixelCount() * sizeof(std::uint32_t));
    // Marks the destination's pixels as changed so its display copy is rebuilt.
    to.BitsChanged();
}

// Visits the pixels near the segment from p0 to p1 that lie within r of it, with their distance to
// it, only rows and columns of [0, width) x [0, height). The band of visited pixels follows the
// segment row by row; it is not always as wide as the whole disc's sweep.
template <class Visit>
void for_each_near_segment(math::Point2<std::int32_t> p0, math::Point2<std::int32_t> p1, float r, std::int32_t width,
                           std::int32_t height, Visit&& visit)
{
    const std::int64_t kx = std::int64_t{p1.x} - p0.x;
    const std::int64_t ky = std::int64_t{p1.y} - p0.y;
    const std::int64_t length2 = kx * kx + ky * ky;
    const float length = std::sqrt(static_cast<float>(length2));
    const auto distance = [&](std::int32_t x, std::int32_t y) {
        const std::int64_t dx0 = std::int64_t{x} - p0.x;
        const std::int64_t dy0 = std::int64_t{y} - p0.y;
        // dot is the projection of (x, y) onto the segment, in units of length2. Below 0 the
        // nearest point is p0, and above length2 it is p1.
        const std::int64_t dot = kx * dx0 + ky * dy0;
        // A segment of length 0 (a dab) is its one point.
        if (dot < 0 || length2 == 0)
            return std::sqrt(static_cast<float>(dx0 * dx0 + dy0 * dy0));
        if (dot > length2) {
            const std::int64_t dx1 = std::int64_t{x} - p1.x;
            const std::int64_t dy1 = std::int64_t{y} - p1.y;
            return std::sqrt(static_cast<float>(dx1 * dx1 + dy1 * dy1));
        }
        // Between the ends, the distance is |cross product| / length. Example: p0 (0,0), p1 (10,0)
        // and point (5,3) give dot 50, cross 0 * 5 - 10 * 3 = -30, so the distance is 30 / 10 = 3.
        return static_cast<float>(std::llabs(ky * dx0 - kx * dy0)) / length;
    };
    const auto visit_row = [&](std::int32_t y, std::int32_t from, std::int32_t to) {
        if (y < 0 || y >= height)
            return;
        // The board clips the columns, and the distance test turns the rectangular band into the
        // rounded shape of the stroke.
        for (std::int32_t x = std::max(from, 0); x <= std::min(to, width - 1); ++x) {
            const float d = distance(x, y);
            if (d <= r)
                visit(x, y, d);
        }
    };

    const std::int32_t min_x = std::min(p0.x, p1.x);
    const std::int32_t max_x = std::max(p0.x, p1.x);
    // A horizontal segment (or a dab) is covered by a box one pixel wider than r on every side.
    // Example: r 2.5 gives k 2, so rows run from y - 3 to y + 3.
    if (p0.y == p1.y) {
        const auto k = static_cast<std::int32_t>(r);
        for (std::int32_t y = p0.y - k - 1; y <= p0.y + k + 1; ++y)
            visit_row(y, min_x - k - 1, max_x + k + 1);
        return;
    }

    const bool first_on_top = p0.y < p1.y;
    const math::Point2<std::int32_t> top = first_on_top ? p0 : p1;
    const math::Point2<std::int32_t> bottom = first_on_top ? p1 : p0;
    const std::int32_t dy = bottom.y - top.y;
    const std::int32_t dx = max_x - min_x;
    const float fdy = static_cast<float>(dy);
    const float fdx = static_cast<float>(dx);
    // h and l are signs that pick the side of the segment on which each row's span starts and the
    // way it extends. They depend on whether the segment runs to the left going down and whether
    // it is wider than it is tall.
    const int h = dx == 0 ? 1 : (top.x > bottom.x ? 1 : -1);
    const int l = dx == 0 ? -1 : h * math::sign(fdx - fdy);
    const float o = length * r / fdy * static_cast<float>(h);
    const float t = r * (fdy + fdx) / length;
    // Rounding may take 2r² - t² a little below 0 where it is 0.
    const float u = static_cast<float>(top.x) + std::sqrt(std::max(0.0f, 2.0f * r * r - t * t)) * static_cast<float>(l);
    // v rows are added above the top end and below the bottom end to cover the brush's round ends.
    const std::int32_t v = static_cast<std::int32_t>(t) + 1;
    const std::int32_t a = static_cast<std::int32_t>(o + static_cast<float>(math::sign(o)));
    const std::int32_t reach = std::abs(a);
    std::int32_t k = 0;
    for (std::int32_t y = top.y - v; y <= bottom.y + v; ++y, ++k) {
        // c is how far the segment has moved in x after k rows. Example: top (0,0), bottom (4,8)
        // and k 4 give c = 4 * 4 / 8 = 2.
        const float c = static_cast<float>(k) * static_cast<float>(bottom.x - top.x) / fdy;
        const auto e = static_cast<std::int32_t>(u + c + static_cast<float>(math::sign(c)));
        // The span runs from e over 2a columns in a's direction, but never beyond the segment's x
        // range widened by |a|.
        const std::int32_t from = std::max(std::min(e, e + 2 * a), min_x - reach);
        const std::int32_t to = std::min(std::max(e, e + 2 * a), max_x + reach);
        visit_row(y, from, to);
    }
}

} // namespace

Painter::Painter(fenwix::Control* root, const std::string& skin_key)
    : m_clear_button(std::make_unique<fenwix::ImageTextPushButton>(root, skin_key + "/button_clear")),
      m_input(std::make_unique<InputControl>()), m_client(std::make_unique<logic::GamePacketClient>())
{
    // The button only calls clear, and Painter cannot be copied, so the captured this stays the
    // button's owner.
    m_clear_button->set_on_click([this] { clear(); });
}

Painter::~Painter()
{
    // Shows the system cursor again if draw hid it, so the pointer is not left hidden once the
    // painter is gone.
    restore_cursor();
}

void Painter::setup(BasicScreen& screen, const std::string& skin_key)
{
    // cursor_position, changed and the top-screen checks in update and draw all read m_screen, and
    // until setup they do nothing or give (0,0).
    m_screen = &screen;
    m_input->attach_to(screen.control());
    m_input->set_on_select_press([this] { on_select_press(); });
    m_input->set_on_select_release([this] { on_select_release(); });

    m_client->set_sender(&screen.session_controller().session().packet_sender());
    m_client->subscribe(logic::action_player_activated, [this](const logic::GameAction&) { on_player_activated(); });
    m_client->subscribe(logic::action_player_deactivating,
                        [this](const logic::GameAction&) { on_player_deactivating(); });
    m_client->subscribe(logic::action_app_exiting, [this](const logic::GameAction&) { on_app_exiting(); });

    // The painter hides and shows the system cursor through this manager while the pointer is over
    // the board.
    m_cursors = &screen.screen_system().cursor_manager();

    // Without a common skin the box stays 0 x 0, the mask and the lighting are empty handles, no
    // tube is read and the expectations below fail.
    const fenwix::Skin* common = fenwix::common_skin();
    if (common != nullptr) {
        const math::Point2<std::int32_t> at = common->position(skin_key);
        const math::Dimensions2<std::int32_t> size = common->dimensions(skin_key);
        // A negative dimension is held to 0, so right and bottom are never left of left or above
        // top.
        m_box = {at.x, at.y, at.x + std::max(size.width, 0), at.y + std::max(size.height, 0)};
    }

    m_board_mask = common != nullptr ? m_images.image(common->string(skin_key, "board_mask_fname"), false)
                                     : Zest::SharedImageHandle();
    // paintable indexes the mask with board coordinates, so it must have the board's size.
    if (const Zest::Image* mask = m_board_mask.GetImage(); mask == nullptr)
        expect_failed("m_board_mask");
    else if (mask->GetCelWidth() != m_box.lx() || mask->GetCelHeight() != m_box.ly())
        expect_failed("m_board_mask->GetCelWidth() == m_box.lx() && m_board_mask->GetCelHeight() == m_box.ly()");

    // update compares against this point, so a first update without a move neither marks the board
    // dirty nor strokes from (0,0).
    m_last_point = cursor_position();
    // A board of no size still gets layers of one pixel, which the mask then leaves unpainted.
    m_paint_pred = transparent_layer(std::max(m_box.lx(), 1), std::max(m_box.ly(), 1));
    // The stroke layer starts as a copy of the empty picture, with the same size.
    m_paint_curr = std::make_shared<Zest::MemoryImage>(*m_paint_pred);

    m_brush_params.read_from_skin(skin_key + "/Brush_BrushParams");
    m_eraser_params.read_from_skin(skin_key + "/Eraser_BrushParams");

    m_tubes.clear();
    m_tube_buttons.clear();
    // Tubes are numbered from 0 with no gaps. The first index without both a colour and a position
    // ends the list.
    for (std::size_t index = 0; common != nullptr; ++index) {
        const std::string key = skin_key + "/ColoursTubes/ColourTube_" + std::to_string(index);
        if (!common->value_exist_at(key, "color") || !common->value_exist_at(key, "position"))
            break;
        Tube tube;
        const Zest::Color color = common->color(key);
        tube.red = color.mRed;
        tube.green = color.mGreen;
        tube.blue = color.mBlue;
        tube.alpha = color.mAlpha;
        tube.eraser = common->boolean(key, "eraser");
        tube.position = common->position(key);
        tube.tube_mask = m_images.image(common->string(key, "tube_mask_fname"), false);
        if (tube.tube_mask.GetImage() == nullptr)
            expect_failed("tube.tube_mask");
        tube.cursor_image = m_images.image(common->string(key, "cursor_image_fname"), false);
        if (tube.cursor_image.GetImage() == nullptr)
            expect_failed("tube.cursor_image");
        tube.cursor_shift = shift_pair(common->string(key, "cursor_shift"));
        m_tubes.push_back(std::move(tube));

        auto button = std::make_shared<fenwix::ImageTextPushButton>(screen.control(), key);
        // The button keeps its index, which is also the tube's position in m_tubes.
        button->set_on_click([this, index] { select_tube(index); });
        m_tube_buttons.push_back(std::move(button));
    }

    m_surface_lighting = common != nullptr ? m_images.image(common->string(skin_key, "surface_lighting_fname"), false)
                                           : Zest::SharedImageHandle();
    if (m_surface_lighting.GetImage() == nullptr)
        expect_failed("m_surface_lighting");

    // Tube 0 is selected even when there are no tubes. Its index is then out of range, so update
    // paints nothing and draw shows no tube cursor.
    select_tube(0);
}

math::Point2<std::int32_t> Painter::cursor_position() const
{
    return m_screen != nullptr ? m_screen->screen_system().mouse_position() : math::Point2<std::int32_t>{};
}

bool Painter::current_is_eraser() const
{
    // An index past the tubes counts as a colour tube, not as an eraser.
    return m_current_tube < m_tubes.size() && m_tubes[m_current_tube].eraser;
}

bool Painter::paintable(std::int32_t x, std::int32_t y) const
{
    // Only a mask held as a MemoryImage can be read here, and with any other image no pixel is
    // paintable.
    auto* mask = dynamic_cast<Zest::MemoryImage*>(m_board_mask.GetImage());
    if (mask == nullptr || x < 0 || y < 0 || x >= mask->GetCelWidth() || y >= mask->GetCelHeight())
        return false;
    const std::uint32_t* bits = mask->GetBits();
    if (bits == nullptr)
        return false;
    const std::uint32_t pixel = bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(mask->GetWidth()) +
                                     static_cast<std::size_t>(x)];
    // The mask's alpha is ignored. Example: 0xFF808080 sums to 128 * 3 = 384, so it is paintable.
    return ((pixel >> 16) & 0xFFu) + ((pixel >> 8) & 0xFFu) + (pixel & 0xFFu) > 300u;
}

void Painter::update()
{
    const math::Point2<std::int32_t> now = cursor_position();
    // The tube's cursor follows the pointer over the board; a held button paints.
    if (now != m_last_point || m_lbutton_pushed)
        changed();
    if (m_lbutton_pushed && m_current_tube < m_tubes.size()) {
        const math::Point2<std::int32_t> corner{m_box.left, m_box.top};
        // Positions are turned into board coordinates. Example: box left 100, top 50 and cursor
        // (130,70) give (30,20).
        stroke(m_last_point - corner, now - corner, m_tubes[m_current_tube]);
    }
    // The next segment begins where this one ended, so strokes join without gaps.
    m_last_point = now;
    // Covered by another screen, the menu draws no board cursor: the pointer comes back.
    if (m_screen != nullptr && m_screen->screen_system().top() != m_screen)
        restore_cursor();
}

void Painter::stroke(math::Point2<std::int32_t> from, math::Point2<std::int32_t> to, const Tube& tube)
{
    // There are no layers before setup.
    if (!m_paint_pred || !m_paint_curr)
        return;
    Zest::MemoryImage& curr = *m_paint_curr;
    Zest::MemoryImage& pred = *m_paint_pred;
    if (const Zest::Image* mask = m_board_mask.GetImage();
        mask != nullptr && (curr.GetWidth() != mask->GetWidth() || curr.GetHeight() != mask->GetHeight()))
        expect_failed("paint_curr.GetWidth() == mask.GetWidth() && paint_curr.GetHeight() == mask.GetHeight()");

    const BrushParams& params = tube.eraser ? m_eraser_params : m_brush_params;
    // The brush size is a diameter. Example: size 12 gives radius 6.
    const float r = params.size * 0.5f;
    // A brush of no size (or none read from the skin) paints nothing.
    if (!(r > 0.0f))
        return;
    std::uint32_t* curr_bits = curr.GetBits();
    std::uint32_t* pred_bits = pred.GetBits();
    if (curr_bits == nullptr || pred_bits == nullptr)
        return;
    // Using the smaller layer keeps every index inside both buffers.
    const std::int32_t width = std::min(curr.GetWidth(), pred.GetWidth());
    const std::int32_t height = std::min(curr.GetHeight(), pred.GetHeight());
    // Only red, green and blue go into the colour. The alpha of each pixel comes from the brush
    // profile at that distance.
    const std::uint32_t colour = (static_cast<std::uint32_t>(tube.red & 0xFF) << 16) |
                                 (static_cast<std::uint32_t>(tube.green & 0xFF) << 8) |
                                 static_cast<std::uint32_t>(tube.blue & 0xFF);
    bool out_of_range = false;
    for_each_near_segment(from, to, r, width, height, [&](std::int32_t x, std::int32_t y, float d) {
        if (!paintable(x, y))
            return;
        float value = brush_alpha(d, params);
        // The test also catches NaN, which stores 0.
        if (!(value >= 0.0f && value <= 255.0f)) {
            out_of_range = true;
            // A profile above 255 stores 255.
            value = value > 255.0f ? 255.0f : 0.0f;
        }
        const auto alpha = static_cast<std::uint32_t>(value);
        if (alpha == 0)
            return;
        // The row stride is the stroke layer's width, the same one copy_pixels and commit use for
        // both layers.
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(curr.GetWidth()) +
                               static_cast<std::size_t>(x);
        if (tube.eraser) {
            const std::uint32_t before = alpha_of(curr_bits[at]);
            // curr holds the picture as it was when the stroke began. Example: alpha 200 then and
            // brush 150 give 50. The picture's alpha is capped at 50, so a second pass over the
            // same pixel keeps 50 instead of dropping to 0.
            const std::uint32_t left = before > alpha ? before - alpha : 0u;
            const std::uint32_t pixel = pred_bits[at];
            pred_bits[at] = (std::min(alpha_of(pixel), left) << 24) | (pixel & 0x00FFFFFFu);
        } else {
            // Taking the larger alpha keeps overlapping passes from building up. Example: 100,
            // then 180, then 100 again leave 180. The pixel takes the tube's colour.
            curr_bits[at] = (std::max(alpha_of(curr_bits[at]), alpha) << 24) | colour;
        }
    });
    // Once a segment: the profile is the same at every pixel.
    if (out_of_range)
        expect_failed("0 <= brush_alpha_ && brush_alpha_ <= 255");
    (tube.eraser ? pred : curr).BitsChanged();
}

void Painter::select_tube(std::size_t index)
{
    // The index is not checked here. Past the last tube, nothing paints and no cursor is drawn.
    m_current_tube = index;
    changed();
    if (!m_paint_pred || !m_paint_curr)
        return;
    // The eraser needs a snapshot of the picture in curr, which stroke reads. A colour tube needs
    // an empty curr to collect its stroke, so what curr held before is replaced.
    if (current_is_eraser())
        copy_pixels(*m_paint_pred, *m_paint_curr);
    else
        m_paint_curr->Clear();
}

void Painter::on_select_press()
{
    // The first dab happens at the next update, which also sees the button held.
    m_lbutton_pushed = true;
    changed();
}

void Painter::on_select_release()
{
    m_lbutton_pushed = false;
    // Every release commits, even one that began outside the board.
    commit();
}

void Painter::changed()
{
    if (m_screen != nullptr)
        m_screen->control()->mark_dirty();
}

void Painter::commit()
{
    changed();
    if (!m_paint_pred || !m_paint_curr)
        return;
    if (current_is_eraser()) {
        // The eraser already changed the picture. Refreshing the snapshot lets the next stroke
        // start from the erased picture.
        copy_pixels(*m_paint_pred, *m_paint_curr);
        return;
    }
    if (m_paint_pred->GetWidth() == m_paint_curr->GetWidth() && m_paint_pred->GetHeight() == m_paint_curr->GetHeight()) {
        std::uint32_t* pred = m_paint_pred->GetBits();
        const std::uint32_t* curr = m_paint_curr->GetBits();
        for (std::size_t i = 0, n = m_paint_pred->PixelCount(); i < n; ++i)
            pred[i] = over(curr[i], pred[i]);
        m_paint_pred->BitsChanged();
    }
    // curr is cleared even when the sizes differ and nothing was blended.
    m_paint_curr->Clear();
}

void Painter::clear()
{
    changed();
    // Before the layers are made there is nothing to clear.
    if (m_paint_pred)
        m_paint_pred->Clear();
    if (m_paint_curr)
        m_paint_curr->Clear();
}

void Painter::draw(Zest::Graphics* g)
{
    // The picture is drawn at the board's top left.
    if (m_paint_pred)
        g->DrawImage(m_paint_pred.get(), m_box.left, m_box.top);
    // For the eraser, curr is only a snapshot and must not be drawn. After the release, commit has
    // already put the stroke into the picture.
    if (m_lbutton_pushed && !current_is_eraser() && m_paint_curr)
        g->DrawImage(m_paint_curr.get(), m_box.left, m_box.top);
    if (Zest::Image* lighting = m_surface_lighting.GetImage()) {
        const int mode = g->GetDrawMode();
        g->SetDrawMode(kDrawModeMultiply);
        g->DrawImage(lighting, m_box.left, m_box.top);
        // The previous draw mode is restored so that later drawing is not multiplied.
        g->SetDrawMode(mode);
    }

    const math::Point2<std::int32_t> at = cursor_position();
    // The tube's cursor shows only when the menu is the top screen and the pointer is over a
    // paintable pixel of the board.
    const bool on_board = m_screen != nullptr && m_screen->screen_system().top() == m_screen && at.x >= m_box.left &&
                          at.x < m_box.right && at.y >= m_box.top && at.y < m_box.bottom &&
                          paintable(at.x - m_box.left, at.y - m_box.top);
    if (!on_board || m_current_tube >= m_tubes.size()) {
        restore_cursor();
        return;
    }
    // The system cursor is hidden once, and m_cursor_hidden records that the painter did it.
    if (m_cursors != nullptr && m_cursors->is_visible()) {
        m_cursors->hide();
        m_cursor_hidden = true;
    }
    const Tube& tube = m_tubes[m_current_tube];
    if (Zest::Image* cursor = tube.cursor_image.GetImage())
        g->DrawImage(cursor, at.x - tube.cursor_shift.x, at.y - tube.cursor_shift.y);
}

void Painter::restore_cursor()
{
    // A cursor hidden by other code is not shown.
    if (!m_cursor_hidden)
        return;
    m_cursor_hidden = false;
    if (m_cursors != nullptr && !m_cursors->is_visible())
        m_cursors->show();
}

std::string Painter::folder_of_name(const std::string& name)
{
    if (name == "." || name == "..")
        return name == "." ? "%2E" : "%2E%2E";
    static const char digits[] = "0123456789ABCDEF";
    std::string folder;
    folder.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Example: "a/b" becomes "a%2Fb". Escaping "%" as well means a name that already holds
        // "%2F" becomes "%252F" and cannot map to the same folder as "a/b".
        if (c == '/' || c == '\\' || c == '%' || byte < 32 || byte == 127) {
            folder += '%';
            folder += digits[byte >> 4];
            folder += digits[byte & 0x0F];
        } else {
            folder += c;
        }
    }
    return folder;
}

std::string Painter::image_path(const std::string& name)
{
    // An empty name gives no path, rather than a file directly at "Painter//image.png".
    if (name.empty())
        return {};
    return fenwix::product_file_path("Painter/" + folder_of_name(name) + "/image.png");
}

namespace {

// The logged-in player's name; empty when nobody is logged in.
std::string player_name(BasicScreen* screen)
{
    if (screen == nullptr)
        return {};
    const core::Session& session = screen->session_controller().session();
    const std::shared_ptr<core::Profile> profile = session.current_profile();
    // A session without a current profile gives an empty name, and image_path turns that into no
    // path.
    return profile ? profile->name() : std::string();
}

} // namespace

void Painter::load_image()
{
    if (m_screen == nullptr || !m_screen->session_controller().session().has_current_profile()) {
        expect_failed("session().logged_in()");
        return;
    }
    const std::string path = image_path(player_name(m_screen));
    // Without a layer there is nothing to load into.
    if (path.empty() || !m_paint_pred)
        return;
    const std::unique_ptr<Zest::ImageLib::Image> image(Zest::ImageLib::ReadPNGFile(path));
    // Without a readable file, the picture stays as it was, cleared by on_player_activated.
    if (!image)
        return;
    if (image->GetWidth() != m_paint_pred->GetWidth() || image->GetHeight() != m_paint_pred->GetHeight()) {
        expect_failed("image->GetWidth() == m_paint_pred->GetWidth() && image->GetHeight() == m_paint_pred->GetHeight()");
        return;
    }
    // Both images have the same size, so the copy fills the picture exactly.
    std::memcpy(m_paint_pred->GetBits(), image->GetBits(), m_paint_pred->PixelCount() * sizeof(std::uint32_t));
    m_paint_pred->BitsChanged();
    changed();
    // With the eraser selected its stroke needs the picture as it begins, or its first stroke would
    // take the whole profile's alpha wherever it goes.
    select_tube(m_current_tube);
}

void Painter::save_image()
{
    // Without a logged-in player or a picture, nothing is saved and no expectation fails.
    if (m_screen == nullptr || !m_screen->session_controller().session().has_current_profile() || !m_paint_pred)
        return;
    const std::string path = image_path(player_name(m_screen));
    if (path.empty())
        return;
    s_log_info << "Painter::save_image()" << std::endl;
    // A stroke still held is committed first, so it reaches the file.
    if (m_lbutton_pushed) {
        expect_failed("!m_lbutton_pushed");
        commit();
    }
    Zest::ImageLib::Image picture;
    bool saved = false;
    if (picture.Create(m_paint_pred->GetWidth(), m_paint_pred->GetHeight(), false)) {
        std::memcpy(picture.GetBits(), m_paint_pred->GetBits(), m_paint_pred->PixelCount() * sizeof(std::uint32_t));
        std::string bytes;
        SaveOptions options;
        // The player's folder is made on the first save.
        options.make_folders = true;
        // The file is written only when encoding succeeds.
        saved = Zest::ImageLib::EncodePNGImage(&picture, bytes) && static_cast<bool>(save_file(path, bytes, options));
    }
    if (!saved)
        expect_failed("saved");
    s_log_info << "saved = " << saved << std::endl;
}

void Painter::on_player_activated()
{
    // Clearing first means a player without a readable file starts with a blank board, not the
    // previous player's picture.
    clear();
    load_image();
}

void Painter::on_player_deactivating()
{
    // The picture is saved before it is cleared. Reversing these would write an empty file.
    save_image();
    clear();
}

void Painter::on_app_exiting()
{
    // Only a save: the layers stay for the rest of the exit.
    save_image();
}

} // namespace velko::game::gui
