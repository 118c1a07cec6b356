/*
 * Implements one board piece and the side arithmetic shared with the board. Sides are numbered 0
 * to 3 clockwise from the top. A kind lists its ends and channels in its own frame, and
 * rotate_side maps them to board sides by the piece's orientation. A turn runs as a state machine
 * driven from update: lifting grows the up picture, turning plays one quarter-turn strip per step,
 * lowering shrinks it back, and then the piece is idle again. update also fades the piece's light
 * in while the flow reaches it.
 */
#include "minigames/pipe/PipeElement.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/Error.h"
#include "fenwix/SoundPlayer.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/Image.h"
#include "framework/graphics/Graphics.h"
#include "minigames/pipe/PipeConnection.h"

namespace velko::pipe {

namespace {

constexpr float pi = 3.14159265f;
// The full light of a piece the flow reaches.
constexpr float full_activation = 255.0f;
// A counter-clockwise quarter turn plays its strip backward from this time, whatever the strip's
// duration: it lasts one second, holding the last frame while the time is past the duration.
constexpr float backward_start = 1.0f;

// Without a 3D-accelerated app, lifting and lowering skip their scaling and pass straight through.
bool accelerated()
{
    return Zest::gZestAppBase != nullptr && Zest::gZestAppBase->Is3DAccelerated();
}

// A picture's single frame (or a strip's frame) size.
math::Dimensions2<std::int32_t> frame_size(const Zest::Image* image)
{
    if (image == nullptr)
        return {0, 0};
    return {image->GetCelWidth(), image->GetCelHeight()};
}

// The angle pictures are drawn at for the orientation: negative, so that it reads clockwise.
float drawn_angle(std::int32_t orientation)
{
    // For example, orientation 3 gives -3*pi/2.
    return -(static_cast<float>(orientation) * pi / 2.0f);
}

} // namespace

Side opposite_side(Side side)
{
    // Two quarter turns, so 0 and 2 swap, as do 1 and 3.
    return rotate_side(side, 2);
}

Cell neighbour_cell(Cell cell, Side side)
{
    // Side 0 is up (y - 1), 1 is right, 2 is down, and any other value, 3 included, is left.
    switch (side) {
    case 0:
        return {cell.x, cell.y - 1};
    case 1:
        return {cell.x + 1, cell.y};
    case 2:
        return {cell.x, cell.y + 1};
    default:
        return {cell.x - 1, cell.y};
    }
}

Side rotate_side(Side side, std::int32_t turns)
{
    // Masking with 3 also wraps negative results; for example, side 1 turned by -2 gives -1 & 3 =
    // 3.
    return (side + turns) & 3;
}

std::int32_t wrap_cyclic(std::int32_t v, std::int32_t n)
{
    // The % operator keeps the sign of v, so adding n maps, for example, -1 mod 4 to 3.
    const std::int32_t r = v % n;
    return r < 0 ? r + n : r;
}

PipeElement::PipeElement(PipeConnection& owner, std::int32_t x, std::int32_t y, const PipeElementType& kind,
                         std::int32_t orientation, bool turnable)
    : m_owner(&owner), m_x(x), m_y(y), m_kind(kind), m_turnable(turnable), m_orientation(orientation)
{
    // The owner's settings must already be set, which holds because the board builds its pieces
    // inside create.
    const PipeSettings& settings = *owner.settings();
    const std::string base = settings.cells_images_dir + "/" + kind.id;
    const auto load = [&owner](const std::string& name, bool required) {
        // Pictures go through the board's cache, so pieces of the same kind share them.
        Zest::SharedImageHandle handle = owner.image(name);
        // The strips' and the up picture's frame sizes place the piece while it turns.
        if (required && handle.GetImage() == nullptr)
            throw_runtime_error(VELKO_HERE, "Could not load image: " + name);
        return handle;
    };
    if (turnable) {
        // One strip per starting orientation, named base_0 to base_3. Each is centred on the cell:
        // for example, an 80-wide frame in a 60-wide cell at column 2 starts at pos_x + 120 - 10.
        for (int i = 0; i < 4; ++i) {
            m_turn_images[static_cast<std::size_t>(i)] = load(base + "_" + std::to_string(i), true);
            Zest::Image* strip = m_turn_images[static_cast<std::size_t>(i)].GetImage();
            // The row count is set on the shared image itself, so every piece of the kind sees the
            // same layout.
            strip->mNumRows = static_cast<std::int32_t>(kind.rows_in_animations);
            fenwix::AnimationSpot& spot = m_spots[static_cast<std::size_t>(i)];
            spot.set_animation(strip);
            spot.set_duration(kind.animation_time);
            const math::Dimensions2<std::int32_t> frame = frame_size(strip);
            spot.set_position(settings.pos_x + settings.cell_w * x - (frame.width - settings.cell_w) / 2,
                              settings.pos_y + settings.cell_h * y - (frame.height - settings.cell_h) / 2);
        }
    }
    // Optional: without a down picture, the idle piece is simply not drawn.
    m_down_image = load(base + "_down", false);
    if (turnable) {
        m_up_image = load(base + "_up", true);
        // Spot 4 holds the up picture, looped and centred on the cell using float positions.
        fenwix::AnimationSpot& lifted = m_spots[4];
        lifted.set_animation(m_up_image.GetImage());
        lifted.set_looped(true);
        const math::Dimensions2<std::int32_t> frame = frame_size(m_up_image.GetImage());
        const math::Point2<float> centre = cell_center();
        lifted.set_position_f(centre.x - static_cast<float>(frame.width) / 2.0f,
                              centre.y - static_cast<float>(frame.height) / 2.0f);
        lifted.play();
    }
    m_activation_image = load(base + "_activation", false);
}

math::Point2<float> PipeElement::cell_center() const
{
    const PipeSettings& settings = *m_owner->settings();
    // For example, column 2 with 60-wide cells and pos_x 100 gives 100 + 2.5*60 = 250.
    return {static_cast<float>(settings.pos_x) + (static_cast<float>(m_x) + 0.5f) * static_cast<float>(settings.cell_w),
            static_cast<float>(settings.pos_y) + (static_cast<float>(m_y) + 0.5f) * static_cast<float>(settings.cell_h)};
}

float PipeElement::scale_ratio() const
{
    // The square root of the area ratio; for example, up 90x90 over down 60x60 gives 1.5. Lifting
    // grows the up picture from 1/ratio (the down size) to 1.
    const math::Dimensions2<std::int32_t> up = frame_size(m_up_image.GetImage());
    const math::Dimensions2<std::int32_t> down = frame_size(m_down_image.GetImage());
    return std::sqrt(static_cast<float>(up.width) * static_cast<float>(up.height) /
                     (static_cast<float>(down.width) * static_cast<float>(down.height)));
}

bool PipeElement::is_target() const
{
    // A linear scan of the pairs on every call.
    for (const NeedConnectPair& pair : m_owner->settings()->need_connect) {
        if (pair.target_x == m_x && pair.target_y == m_y)
            return true;
    }
    return false;
}

bool PipeElement::has_end(Side board_side) const
{
    // The board side is turned back into the kind's frame; for example, board side 0 at
    // orientation 1 is local side 3.
    const Side local = rotate_side(board_side, -m_orientation);
    return std::find(m_kind.ends.begin(), m_kind.ends.end(), local) != m_kind.ends.end();
}

bool PipeElement::has_opening(Side board_side) const
{
    if (has_end(board_side))
        return true;
    const Side local = rotate_side(board_side, -m_orientation);
    return std::any_of(m_kind.channels.begin(), m_kind.channels.end(),
                       [local](const std::pair<Side, Side>& channel) {
                           return channel.first == local || channel.second == local;
                       });
}

// Channels work both ways: entering by either side exits by the other, and one entry may feed
// several channels.
std::vector<Side> PipeElement::exits(Side entry) const
{
    std::vector<Side> sides;
    for (const auto& [a, c] : m_kind.channels) {
        const Side from = rotate_side(a, m_orientation);
        const Side to = rotate_side(c, m_orientation);
        if (from == entry)
            sides.push_back(to);
        else if (to == entry)
            sides.push_back(from);
    }
    return sides;
}

bool PipeElement::turn(std::int32_t direction)
{
    if (!m_turnable)
        return false;
    switch (m_state) {
    case idle: {
        // Lifting starts at the down size, 1/ratio. The direction is kept for the whole turn, and
        // spot 4 is rotated to the current orientation.
        m_direction = direction;
        m_state = lifting;
        m_queued = 0;
        m_scale = 1.0f / scale_ratio();
        m_spots[4].set_rotation(drawn_angle(m_orientation));
        fenwix::play_sound("data//sound//game//pipe//rotation");
        const PipeSettings& settings = *m_owner->settings();
        // The game event fires once per started turn, not for queued presses.
        if (settings.game_event_function)
            settings.game_event_function();
        return true;
    }
    case turning:
        // Presses in the same direction while turning queue up to three more quarter turns. A
        // press the other way empties the queue, but the current quarter still finishes.
        if (direction == m_direction)
            m_queued = std::min(m_queued + 1, 3);
        else
            m_queued = 0;
        return true;
    // Presses while lifting or lowering are dropped.
    default:
        return false;
    }
}

void PipeElement::play_quarter_turn()
{
    // Stopping first restarts the strip even if it was used by the previous quarter.
    fenwix::AnimationSpot& spot = m_spots[static_cast<std::size_t>(m_orientation)];
    spot.stop();
    if (m_direction == clockwise) {
        spot.set_direction(0);
        spot.play();
        spot.set_time(0.0f);
    } else {
        spot.set_direction(1);
        spot.play();
        spot.set_time(backward_start);
    }
}

void PipeElement::step(float dt, bool accelerated)
{
    const PipeSettings& settings = *m_owner->settings();
    const float ratio = scale_ratio();
    switch (m_state) {
    case lifting:
        // The scale climbs from 1/ratio to 1 over time_up seconds; with ratio 1.5, it gains
        // dt*(1/3)/time_up per step.
        m_scale += dt * (1.0f - 1.0f / ratio) / settings.time_up;
        if (m_scale < 1.0f && accelerated) {
            m_spots[4].set_scale(m_scale);
            break;
        }
        // A counter-clockwise turn takes its orientation as it starts.
        if (m_direction == counter_clockwise)
            m_orientation = rotate_side(m_orientation, -1);
        play_quarter_turn();
        m_state = turning;
        break;
    case turning: {
        // The index is m_orientation, which is the strip play_quarter_turn started: the
        // orientation before the quarter for clockwise turns and after it for counter-clockwise
        // ones.
        fenwix::AnimationSpot& spot = m_spots[static_cast<std::size_t>(m_orientation)];
        spot.update(dt);
        if (spot.is_playing())
            break;
        if (m_queued > 0) {
            // A queued quarter shifts the strip index by one in the turn's direction and plays
            // that strip.
            m_orientation = wrap_cyclic(m_orientation + (m_direction == clockwise ? 1 : -1), 4);
            play_quarter_turn();
            --m_queued;
        } else {
            m_state = lowering;
            m_scale = 1.0f;
            // The orientation the piece has reached.
            const std::int32_t reached =
                m_direction == clockwise ? wrap_cyclic(m_orientation + 1, 4) : m_orientation;
            m_spots[4].set_rotation(drawn_angle(reached));
        }
        // Without acceleration, the immediate extra step finishes lowering at once; after a queued
        // quarter it only checks the new strip.
        if (!accelerated)
            step(0.0f, accelerated);
        break;
    }
    case lowering:
        // The scale shrinks by (1 - 1/ratio)/time_down per second until it reaches 1/ratio.
        m_scale += dt * (1.0f / ratio - 1.0f) / settings.time_down;
        if (1.0f / ratio < m_scale && accelerated) {
            m_spots[4].set_scale(m_scale);
            break;
        }
        m_state = idle;
        m_queued = 0;
        // A clockwise turn takes its orientation once the piece is down.
        if (m_direction == clockwise)
            m_orientation = rotate_side(m_orientation, 1);
        break;
    default:
        break;
    }
}

bool PipeElement::is_at_rest() const
{
    // The light must be exactly 0 or full, so a light still fading in keeps the board from
    // resting.
    return m_state == idle && m_queued == 0 && (m_activation == 0.0f || m_activation == full_activation);
}

void PipeElement::update(float dt)
{
    step(dt, accelerated());
    const PipeSettings& settings = *m_owner->settings();
    // The light goes out while the piece moves or when no pair's flow reaches it. Targets light
    // fully at once; other pieces fade in over time_activation seconds. For example, with 0.5 s
    // and dt 0.1, the light gains 51.
    if (m_state != idle || !m_owner->is_fed(cell()))
        m_activation = 0.0f;
    else if (is_target())
        m_activation = full_activation;
    else if (settings.time_activation > 0.0f)
        m_activation = std::min(m_activation + dt * full_activation / settings.time_activation, full_activation);
    else
        m_activation = full_activation;
    // Only a turnable, idle piece under the cursor calls set_cursor(1) on the board.
    if (m_turnable && m_state == idle && m_owner->element_at_cursor() == this)
        m_owner->set_cursor(1);
}

void PipeElement::draw(Zest::Graphics* g)
{
    switch (m_state) {
    case idle: {
        const math::Point2<float> centre = cell_center();
        // Pictures rotate about their own centre, placed so that centre lands on the cell's
        // centre.
        const auto draw_turned = [&](Zest::Image* image) {
            const math::Dimensions2<std::int32_t> frame = frame_size(image);
            g->DrawImageRotated(image, static_cast<int>(centre.x) - frame.width / 2,
                                static_cast<int>(centre.y) - frame.height / 2, drawn_angle(m_orientation),
                                frame.width / 2, frame.height / 2);
        };
        if (Zest::Image* down = m_down_image.GetImage())
            draw_turned(down);
        // The light picture is drawn over the down picture whenever any light is on; its level is
        // not passed to the draw.
        if (Zest::Image* light = m_activation_image.GetImage(); light != nullptr && m_activation != 0.0f)
            draw_turned(light);
        break;
    }
    case lifting:
    case lowering: {
        // Smooth stretching is forced for the scaled up picture, and the earlier setting is
        // restored afterwards.
        const bool nearest = g->GetNearestStretch();
        g->SetNearestStretch(false);
        m_spots[4].draw_visible(g);
        g->SetNearestStretch(nearest);
        break;
    }
    default:
        // While turning, the strip for the current orientation is shown.
        m_spots[static_cast<std::size_t>(m_orientation)].draw_visible(g);
        break;
    }
}

} // namespace velko::pipe
