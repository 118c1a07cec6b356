/*
 * An animated board element. It holds one animation spot per state and loops a resting animation,
 * plays an idle flourish after a random delay, switches to an active look while highlighted, and
 * plays a disappearance once. It sits either at a board cell or at an index in a line, and draws
 * from whichever it is in; a dragged line's elements are also drawn at wrapped copies.
 * Constructors read the owner's settings and images, so those must be ready before any element is
 * made. update advances states and timers each frame; draw only reads them.
 */
#include "minigames/wobblix/WobblixElement.h"

#include "fenwix/SoundPlayer.h"
#include "framework/graphics/Graphics.h"
#include "minigames/wobblix/Wobblix.h"
#include "minigames/wobblix/WobblixLine.h"
#include "platform/CrtRandom.h"

namespace velko::wobblix {

namespace {

// 1 / 32767 as a float: a draw of the C runtime's generator as a fraction, where 32767 gives 1.
constexpr float rand_fraction = 3.0518509e-5f;

} // namespace

// Both placing constructors delegate here, then add the cell or the line themselves.
WobblixElement::WobblixElement(Wobblix* owner, std::int32_t kind) : m_owner(owner), m_kind(kind)
{
    restart_idle_timer();
    load_animations();
}

WobblixElement::WobblixElement(Wobblix* owner, math::Point2<std::int32_t> cell, std::int32_t kind)
    : WobblixElement(owner, kind)
{
    place_on_board(cell);
}

WobblixElement::WobblixElement(Wobblix* owner, WobblixLine* line, std::int32_t index, std::int32_t kind)
    : WobblixElement(owner, kind)
{
    place_in_line(line, index);
}

void WobblixElement::restart_idle_timer()
{
    const WobblixSettings& settings = m_owner->settings();
    // With a draw of 16384 the fraction is about 0.5, so a minimum of 2 and a maximum of 6 give a
    // delay of about 4.
    const float fraction = static_cast<float>(platform::crt_rand()) * rand_fraction;
    m_idle_timer = settings.normal1_min + (settings.normal1_max - settings.normal1_min) * fraction;
}

void WobblixElement::load_animations()
{
    const WobblixSettings& settings = m_owner->settings();
    // at() throws for a kind that has no description in the settings.
    const WobblixElementDesc& desc = settings.elements.at(static_cast<std::size_t>(m_kind));
    for (std::uint32_t state = 0; state < state_count; ++state) {
        // The owner caches each picture by this path, so elements of one kind share their images.
        const std::string path = settings.cells_images_dir + "/" + desc.id + "_" + state_names[state];
        fenwix::AnimationSpot& spot = m_spots[state];
        spot.set_animation(m_owner->image(path, desc.rows_in_animation[state], m_kind, state));
        spot.set_duration(desc.animation_time[state]);
    }
    m_state = state_normal0;
    m_spots[state_normal0].play();
}

void WobblixElement::place_on_board(math::Point2<std::int32_t> cell)
{
    m_cell = cell;
    m_line = nullptr;
    m_line_index = 0;
}

// The cell is left as it was; while m_line is set, draw_positions ignores it.
void WobblixElement::place_in_line(WobblixLine* line, std::int32_t index)
{
    m_line = line;
    m_line_index = index;
}

math::Dimensions2<std::int32_t> WobblixElement::frame_size() const
{
    // Every layer is centred on the resting frame, so its size stands for the element's size in
    // the wrap tests and layer offsets.
    return m_spots[state_normal0].dimensions();
}

// update calls this only when the state really changes, so each flourish or activation sounds
// once.
void WobblixElement::set_state(std::uint32_t state)
{
    m_state = state;
    m_spots[state].play();
    if (state == state_normal1)
        fenwix::play_sound("data//sound//game//wobblix//normal1");
    else if (state == state_active)
        fenwix::play_sound("data//sound//game//wobblix//active");
}

// A disappearing element counts as gone only once its one-shot animation has finished.
bool WobblixElement::is_gone() const
{
    return m_state == state_disappear && !m_spots[state_disappear].is_playing();
}

void WobblixElement::update(float dt)
{
    fenwix::AnimationSpot& resting = m_spots[state_normal0];
    m_spots[m_state].update(dt);
    if (m_state == state_normal1) {
        // The resting loop goes on under the flourish.
        if (!resting.is_playing())
            resting.play();
        resting.update(dt);
    }

    fenwix::AnimationSpot& hint = m_spots[state_hint];
    if (m_hinted && (m_state == state_normal0 || m_state == state_normal1)) {
        if (!hint.is_playing())
            hint.play();
        hint.update(dt);
    } else {
        hint.stop();
    }

    // The flourish starts only when a resting cycle ends after the timer has run out. The resting
    // loop restarts with it, so both begin together.
    if (!m_spots[m_state].is_playing()) {
        if (m_state == state_normal1) {
            set_state(state_normal0);
            restart_idle_timer();
        } else if (m_state == state_normal0 && m_idle_timer <= 0.0f) {
            set_state(state_normal1);
            resting.play();
        }
    }

    // Looping states restart here. Highlighting moves between active and resting whichever state
    // the element was in, so an interrupted flourish is dropped.
    if (m_state != state_disappear) {
        // The states loop; only the disappearance plays once.
        if (!m_spots[m_state].is_playing())
            m_spots[m_state].play();
        if (m_highlighted && m_state != state_active)
            set_state(state_active);
        if (!m_highlighted && m_state == state_active)
            set_state(state_normal0);
    }

    // The delay counts down only while resting, so highlights and flourishes pause it.
    if (m_state == state_normal0)
        m_idle_timer -= dt;
}

// A board element gets one whole-pixel position at its cell. A line element takes the line's float
// position, which may lie between cells.
void WobblixElement::draw_positions(std::vector<math::Point2<float>>& positions, bool& whole) const
{
    positions.clear();
    if (m_line == nullptr) {
        const math::Point2<std::int32_t> board = m_owner->board_pos();
        positions.push_back({static_cast<float>(board.x + m_cell.x * m_owner->cell_width()),
                             static_cast<float>(board.y + m_cell.y * m_owner->cell_height())});
        whole = true;
        return;
    }
    whole = false;
    const math::Point2<float> at = m_line->position_of(m_line_index);
    positions.push_back(at);
    if (!m_line->dragged())
        return;
    // Copies of the dragged line's elements one board length away show it wrapping around.
    const math::Point2<std::int32_t> board = m_owner->board_pos();
    const auto left = static_cast<float>(board.x);
    const auto top = static_cast<float>(board.y);
    const auto board_width = static_cast<float>(m_owner->cell_width() * m_owner->cols());
    const auto board_height = static_cast<float>(m_owner->cell_height() * m_owner->rows());
    const float right = left + board_width;
    const float bottom = top + board_height;
    const math::Dimensions2<std::int32_t> frame = frame_size();
    const auto frame_width = static_cast<float>(frame.width);
    const auto frame_height = static_cast<float>(frame.height);
    // With a zero width or height the loops below would never advance, so no copies are added.
    if (board_width <= 0.0f || board_height <= 0.0f)
        return;
    // Example: with a board 400 wide and the element 30 pixels left of the board, one copy goes to
    // left + 370 to fill the right edge.
    if (left > at.x) {
        for (float x = at.x + board_width; x < right; x += board_width)
            positions.push_back({x, at.y});
    }
    if (top > at.y) {
        for (float y = at.y + board_height; y < bottom; y += board_height)
            positions.push_back({at.x, y});
    }
    // A frame that reaches past the right edge gets copies a board width to the left while any
    // part of a copy still overlaps the board.
    if (right <= at.x + frame_width) {
        for (float x = at.x - board_width; left <= x + frame_width; x -= board_width)
            positions.push_back({x, at.y});
    }
    if (bottom <= at.y + frame_height) {
        for (float y = at.y - board_height; top <= y + frame_height; y -= board_height)
            positions.push_back({at.x, y});
    }
}

// Whole positions are offset in integers, and line positions keep fractions so a drag moves
// smoothly. Example: a resting frame 64 wide and a layer 80 wide give an offset of -8.
void WobblixElement::draw_layer(Zest::Graphics* g, std::uint32_t layer, bool additive,
                                const std::vector<math::Point2<float>>& positions, bool whole)
{
    fenwix::AnimationSpot& spot = m_spots[layer];
    if (additive)
        spot.set_additive();
    // The layer's frame centred on the resting frame.
    const math::Dimensions2<std::int32_t> resting = frame_size();
    const math::Dimensions2<std::int32_t> own = spot.dimensions();
    for (const math::Point2<float>& at : positions) {
        if (whole) {
            spot.set_position(static_cast<std::int32_t>(at.x) + (resting.width - own.width) / 2,
                              static_cast<std::int32_t>(at.y) + (resting.height - own.height) / 2);
        } else {
            spot.set_position_f(at.x + static_cast<float>(resting.width - own.width) * 0.5f,
                                at.y + static_cast<float>(resting.height - own.height) * 0.5f);
        }
        spot.draw_visible(g);
    }
}

void WobblixElement::draw(Zest::Graphics* g)
{
    std::vector<math::Point2<float>> positions;
    bool whole = true;
    draw_positions(positions, whole);
    // The hint takes precedence over the flourish. The resting layer is drawn under both overlays
    // because update keeps it playing underneath.
    if (m_hinted && (m_state == state_normal0 || m_state == state_normal1)) {
        draw_layer(g, state_normal0, false, positions, whole);
        draw_layer(g, state_hint, true, positions, whole);
    } else if (m_state == state_normal1) {
        draw_layer(g, state_normal0, false, positions, whole);
        draw_layer(g, state_normal1, true, positions, whole);
    } else {
        draw_layer(g, m_state, false, positions, whole);
    }
}

} // namespace velko::wobblix
