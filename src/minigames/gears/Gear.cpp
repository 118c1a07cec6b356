/*
 * Runs one gear's life: it is taken and dropped with the cursor, flies onto an axis point or lifts
 * off one with accelerate-then-brake motion over a progress m_t from 0 to 1, and turns when a
 * neighbour drives it. Turning runs through rotate, propagate and follow, which walk the game's
 * meshing_gears. For each neighbour a GearLinks entry decides when the teeth engage, and after
 * that the follower turns by the teeth ratio. Tooth and gap angles come from the pitch radius r
 * and the tooth lengths l0 (tooth) and d (gap), so one pitch spans (l0 + d) / r radians. The game
 * object supplies the cursor, the points and the neighbours.
 */
#include "minigames/gears/Gear.h"

#include <algorithm>
#include <cmath>

#include "fenwix/SoundPlayer.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "minigames/AcceleratedMotion.h"
#include "minigames/gears/Gears.h"

namespace velko::gears {

namespace {

const char* const kSoundCatchAttached = "data//sound//game//gears//element_catch_attached";
const char* const kSoundCatchFree = "data//sound//game//gears//element_catch_free";
const char* const kSoundReleaseAttaching = "data//sound//game//gears//element_release_attaching";
const char* const kSoundReleaseFree = "data//sound//game//gears//element_release_free";
const char* const kSoundConnected = "data//sound//game//gears//gears_connected";

// The generated shadow: black, alpha 150.
constexpr std::uint32_t kShadowPixel = 0x96000000u;

// The host's cursor kinds.
constexpr std::int32_t kCursorHand = 1;
constexpr std::int32_t kCursorDragging = 2;

// Scales both components; the flight's interpolation and the outline's offsets use it.
math::Vector2 operator*(math::Vector2 v, float k)
{
    return {v.x * k, v.y * k};
}

float length_squared(math::Vector2 v)
{
    return v.x * v.x + v.y * v.y;
}

// Length 1, or (0, 0) for a zero vector.
math::Vector2 unit(math::Vector2 v)
{
    const float length = std::sqrt(length_squared(v));
    return length > 0.0f ? math::Vector2{v.x / length, v.y / length} : math::Vector2{};
}

// Rounds half away from zero.
float nearest(float x)
{
    // Example: nearest(-2.5) is trunc(-3.0) = -3 and nearest(2.4) is trunc(2.9) = 2. The k found
    // with it picks the tooth or gap nearest a direction.
    return std::trunc(x + 0.5f * static_cast<float>(math::sign(x)));
}

// Offsets near +pi and -pi are the same place. Wrapping keeps the offsets comparable by sign and
// size in GearLinks::update.
float wrap_half_turn(float angle)
{
    return wrap_to_range(angle, -kPi, kPi);
}

// A square picture whose side holds the tips' circle.
std::int32_t picture_side(float outer_radius)
{
    // Example: an outer radius of 20.7 gives 2 * 20 + 2 = 42 pixels. The cast drops the fraction,
    // and the +2 leaves room around the disc.
    return 2 * static_cast<std::int32_t>(outer_radius) + 2;
}

} // namespace

// ---- Links ------------------------------------------------------------------------------------

GearLink* GearLinks::find(const Gear& neighbour)
{
    // Compares addresses through the weak pointer. An expired neighbour locks to null and so never
    // matches a live gear.
    for (GearLink& link : m_links) {
        if (link.neighbour.lock().get() == &neighbour)
            return &link;
    }
    return nullptr;
}

const GearLink* GearLinks::find(const Gear& neighbour) const
{
    // Reuses the non-const lookup, which changes nothing.
    return const_cast<GearLinks*>(this)->find(neighbour);
}

GearLink& GearLinks::get(const std::shared_ptr<Gear>& neighbour)
{
    if (GearLink* link = find(*neighbour))
        return *link;
    GearLink link;
    // The neighbour's position is stored so that prune can drop the link once that neighbour
    // moves.
    link.neighbour = neighbour;
    link.neighbour_position = neighbour->position();
    m_links.push_back(link);
    // The returned reference is valid only until the next push_back or prune moves the vector's
    // elements.
    return m_links.back();
}

void GearLinks::update(const std::shared_ptr<Gear>& neighbour, float m, float f, float g)
{
    using math::sign;
    GearLink& link = get(neighbour);
    const bool was = link.sweep;
    // sweep means the target moves towards m in this turn: m and g lie on the same side of f.
    link.sweep = sign(m - f) == sign(g - f);
    // The target turned back: it has swept past a gap between the two tests.
    if (link.last_before != kPi && sign(f - link.last_after) != sign(link.last_after - link.last_before)) {
        if (!was)
            link.sweep = true;
        else
            link.meshed = true;
    }
    // Stored only after the reversal check, because that check needs the previous pair.
    link.last_before = f;
    link.last_after = g;
    if (!was || link.sweep) {
        // Example: f = 0.1, g = 0.3, m = 0.2. Here m is on g's side of f, and |g - f| = 0.2 is at
        // least |m - f| = 0.1, so the target reached the gap in this turn and the link is meshed.
        // The test is skipped only when a sweep ended in this call.
        if (sign(m - f) == sign(g - f) && std::fabs(g - f) >= std::fabs(m - f))
            link.meshed = true;
    }
}

void GearLinks::prune()
{
    // Removes a link by moving the last link into slot i without advancing, so the moved link is
    // checked too; the order of links is not kept.
    for (std::size_t i = 0; i < m_links.size();) {
        const std::shared_ptr<Gear> neighbour = m_links[i].neighbour.lock();
        if (!neighbour || neighbour->position() != m_links[i].neighbour_position) {
            m_links[i] = m_links.back();
            m_links.pop_back();
        } else {
            ++i;
        }
    }
}

// ---- The gear ---------------------------------------------------------------------------------

Gear::Gear(Gears& game, std::int32_t kind) : m_game(game), m_kind(kind)
{
    // kind indexes settings.kinds() directly, so it must be below that list's size.
    const GearsSettings& settings = game.settings();
    const std::string name =
        settings.gears_images_dir() + "/" + settings.kinds()[static_cast<std::size_t>(kind)].image;
    const fenwix::Skin& skin = fenwix::existing_skin();
    m_image = skin.animation(name, true);
    m_shadow = skin.animation(name + "_shadow", true);
    // A shadow picture from the skin is used as is. The disc below is drawn only when the skin has
    // none.
    if (m_shadow.GetImage())
        return;
    const float radius = settings.outer_radius(static_cast<std::size_t>(kind));
    const std::int32_t side = picture_side(radius);
    // A side of 0 or less, which a negative outer radius gives, leaves the gear without a shadow.
    if (side <= 0)
        return;
    auto shadow = std::make_shared<Zest::MemoryImage>();
    shadow->Create(side, side);
    shadow->Clear();
    std::uint32_t* bits = shadow->GetBits();
    const float half_width = static_cast<float>(side) * 0.5f;
    const float half_height = static_cast<float>(side) * 0.5f;
    // Each pixel within the radius of the centre (side / 2, side / 2) gets the shadow colour, and
    // the rest stays transparent. With side 42 and radius 20.7 the disc spans about 0.3 to 41.7 on
    // each axis.
    for (std::int32_t y = 0; y < side; ++y) {
        for (std::int32_t x = 0; x < side; ++x) {
            const float dx = half_width - static_cast<float>(x);
            const float dy = half_height - static_cast<float>(y);
            bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(side) + static_cast<std::size_t>(x)] =
                dx * dx + dy * dy <= radius * radius ? kShadowPixel : 0u;
        }
    }
    // The pixels were written directly, so the image is told they changed before the handle keeps
    // it.
    shadow->BitsChanged();
    m_shadow.SetKeptImage(std::move(shadow));
}

Gear::~Gear() = default;

void Gear::take()
{
    const GearsSettings& settings = m_game.settings();
    // Taking an attached gear detaches it, which starts a caught lift, and its return place
    // becomes its home in the column. A chain end stays attached and only plays the catch sound.
    if (m_state == attached) {
        // The chain's ends stay where they are.
        const std::int32_t point = m_game.point_of(*this);
        if (point != static_cast<std::int32_t>(settings.start_point()) &&
            point != static_cast<std::int32_t>(settings.finish_point())) {
            m_game.detach(*this);
            m_return = m_home;
        }
        fenwix::play_sound(kSoundCatchAttached);
    }
    // This is a separate test rather than an else: a gear detached above is lifting by now, so
    // this branch does not run for it.
    if (m_state == loose) {
        m_caught = true;
        // Keeps the gear's offset from the cursor, so the gear does not jump onto the cursor.
        m_grab_offset = m_position - m_game.cursor_position();
        // A gear caught while over the board can only go back to its home. Any other gear goes
        // back to where it was caught.
        m_return = m_game.overlaps_board(*this, m_position) ? m_home : m_position;
        fenwix::play_sound(kSoundCatchFree);
    }
}

void Gear::drop()
{
    if (!m_caught)
        return;
    m_caught = false;
    // Only a loose gear can attach. A lifting gear released here keeps lifting uncaught, and
    // step_flight settles it when the lift ends.
    if (m_state == loose && m_game.attach_point(*this) >= 0)
        m_game.attach(*this);
    else
        settle();
    // attach starts a flight, so the state is flying here only if the gear is heading to a point.
    fenwix::play_sound(m_state == flying ? kSoundReleaseAttaching : kSoundReleaseFree);
}

void Gear::settle()
{
    if (m_state == loose && !m_caught && m_game.overlaps_board(*this, m_position))
        m_position = m_return;
}

void Gear::start_flight(math::Vector2 point)
{
    m_from = m_position;
    m_to = point;
    m_state = flying;
    m_t = 0.0f;
    // Progress m_t runs from 0 to 1 along m_from to m_to and advances by dt * m_v each step.
    m_v = m_game.settings().initial_speed();
}

void Gear::start_lift()
{
    m_from = m_position;
    m_to = m_position - m_game.settings().shadow_shift_free();
    m_caught = true;
    m_grab_offset = m_position - m_game.cursor_position();
    m_state = lifting;
    m_t = 0.0f;
    m_v = m_game.settings().initial_speed();
    // The lifted gear forgets every neighbour, so no meshed link outlives its move to another
    // point.
    m_links.clear();
}

void Gear::place(math::Vector2 point)
{
    // Leaves m_t and the links untouched. create calls start_flight and then this to seat the
    // chain's ends at once.
    m_state = attached;
    m_position = point;
}

void Gear::update(float dt)
{
    const GearsSettings& settings = m_game.settings();
    // Wrapping each step keeps the angle within one turn while the start gear keeps driving.
    m_angle = wrap_to_range(m_angle, 0.0f, kTwoPi);
    if (m_caught) {
        const math::Vector2 held = m_game.cursor_position() + m_grab_offset;
        if (m_state == loose) {
            m_position = held;
        } else {
            // A lifting gear follows the cursor.
            m_from = held;
            // Moving both ends of the lift with the cursor makes the interpolation in step_flight
            // follow the drag.
            m_to = held - settings.shadow_shift_free();
        }
    }
    if (m_state == flying || m_state == lifting)
        step_flight(dt);
    // Runs every step, so links to neighbours that moved or were destroyed are dropped promptly.
    m_links.prune();

    if (m_caught) {
        m_game.set_cursor(kCursorDragging);
    } else if ((m_state == loose || m_state == attached) && m_game.gear_under_cursor() == this) {
        const std::int32_t point = m_game.point_of(*this);
        if (point != static_cast<std::int32_t>(settings.start_point()) &&
            point != static_cast<std::int32_t>(settings.finish_point()))
            m_game.set_cursor(kCursorHand);
    }
    update_alpha();
}

void Gear::step_flight(float dt)
{
    const GearsSettings& settings = m_game.settings();
    const float braking = settings.back_acceleration();
    // Brakes once the distance needed to stop, v² / (2 * braking), would reach the end. With v = 2
    // and braking 4 that distance is 0.5, so braking begins at m_t = 0.5.
    if (m_v * m_v / (2.0f * braking) + m_t >= 1.0f) {
        // Braking stops the gear; it never turns it back (a strong brake would otherwise send it
        // backwards past its start, and on and on).
        m_v = std::max(m_v - dt * braking, 0.0f);
    } else {
        m_v = m_v + dt * settings.acceleration();
        if (m_v >= settings.speed_max())
            m_v = settings.speed_max();
    }
    // Clamped to exactly 1, so the arrival test below can use equality.
    m_t = std::min(m_t + dt * m_v, 1.0f);
    m_position = m_from + (m_to - m_from) * m_t;
    // Only a flight turns the neighbours; a lift does not.
    if (m_state == flying)
        land_neighbours(dt);
    if (m_t == 1.0f) {
        const bool lifted = m_state == lifting;
        // The offset is taken again at the top of the lift, so the now loose gear stays under the
        // cursor without jumping.
        if (lifted)
            m_grab_offset = m_position - m_game.cursor_position();
        m_state = lifted ? loose : attached;
        // A lift whose release came before its end rests where it rose, unless that is over the board.
        if (lifted)
            settle();
    }
}

void Gear::land_neighbours(float dt)
{
    // The attached neighbours of the point the gear flies to turn, over the rest of the flight, so
    // that their gaps meet its teeth; the driven ones are left to the engagement test.
    for (const std::shared_ptr<Gear>& neighbour : m_game.meshing_gears(*this, false)) {
        if (!neighbour->is_attached() || m_game.is_driven(*neighbour))
            continue;
        const float old_angle = neighbour->m_angle;
        // turn is the whole correction still left between the landing gear's tooth target at its
        // destination and the neighbour's gap there.
        float turn = target_offset(m_to, m_angle, *neighbour) - neighbour->gap_offset(m_to);
        // Each step applies the share dt / (1 - (m_t - dt)) of what is left. At m_t = 0.5 with dt
        // = 0.1 that is a sixth. At m_t = 1 the whole remainder goes at once.
        if (m_t < 1.0f)
            turn = turn * dt / (1.0f - (m_t - dt));
        neighbour->m_angle += turn;
        // The neighbour passes its own turn on to its attached neighbours.
        neighbour->propagate(old_angle, nullptr);
        if (m_t == 1.0f) {
            // On arrival both sides mark their link meshed, so later turns follow the teeth ratio
            // without the engagement test.
            m_links.get(neighbour).meshed = true;
            if (const std::shared_ptr<Gear> self = m_game.find_shared(*this))
                neighbour->m_links.get(self).meshed = true;
        }
    }
}

void Gear::update_alpha()
{
    const GearsSettings& settings = m_game.settings();
    const float low = settings.alpha_min();
    switch (m_state) {
    case loose: {
        m_alpha = 255.0f;
        // A loose gear near a free point fades as it comes closer. Example: alpha_min 100, radius
        // 40 and distance 20 give 100 + 20 * 155 / 40 = 177.5; a distance of 0 gives alpha_min.
        const std::int32_t free = m_game.nearest_free_point(*this);
        if (free < 0)
            break;
        const float radius = settings.outer_radius(static_cast<std::size_t>(m_kind));
        const float distance_squared = length_squared(m_game.point(free).position - m_position);
        if (radius * radius > distance_squared)
            m_alpha = low + std::sqrt(distance_squared) * (255.0f - low) / radius;
        break;
    }
    case flying:
        // A flight fades in from alpha_min to opaque as m_t grows; a lift fades out in the same
        // way.
        m_alpha = low + (255.0f - low) * m_t;
        break;
    case lifting:
        m_alpha = low + (1.0f - m_t) * (255.0f - low);
        break;
    case attached:
        m_alpha = 255.0f;
        break;
    }
}

void Gear::rotate(float angle)
{
    const float old_angle = m_angle;
    m_angle += angle;
    propagate(old_angle, nullptr);
}

void Gear::propagate(float old_angle, const Gear* excluded)
{
    // Passing true means only gears at points where both this gear and the neighbour are attached
    // take part. The excluded driver keeps the walk from going straight back.
    for (const std::shared_ptr<Gear>& neighbour : m_game.meshing_gears(*this, true)) {
        if (neighbour.get() != excluded && neighbour->is_attached())
            neighbour->follow(*this, old_angle);
    }
}

void Gear::follow(Gear& driver, float driver_old_angle)
{
    const GearsSettings& settings = m_game.settings();
    const float before = m_angle;
    const float driver_teeth = static_cast<float>(settings.teeth(static_cast<std::size_t>(driver.m_kind)));
    const float teeth = static_cast<float>(settings.teeth(static_cast<std::size_t>(m_kind)));
    bool turns = false;
    float turn = 0.0f;
    const GearLink* link = m_links.find(driver);
    if (link != nullptr && link->meshed) {
        // The follower turns the opposite way, scaled by the teeth. A 12-tooth driver turning 0.1
        // rad turns a 24-tooth follower by -0.05 rad.
        turn = -(driver.m_angle - driver_old_angle) * driver_teeth / teeth;
        turns = true;
    } else {
        const std::shared_ptr<Gear> shared_driver = m_game.find_shared(driver);
        // A driver the game no longer holds cannot get a link, so nothing turns.
        if (!shared_driver)
            return;
        const float target_before = driver.target_offset(driver.m_position, driver_old_angle, *this);
        const float target_after = driver.target_offset(driver.m_position, driver.m_angle, *this);
        const float gap = gap_offset(driver.m_position);
        m_links.update(shared_driver, gap, target_before, target_after);
        // update has just made the link, so find returns it here.
        if (m_links.find(driver)->meshed) {
            // The snap that seats the teeth.
            turn = target_after - gap;
            turns = true;
            fenwix::play_sound(kSoundConnected);
        }
    }
    if (turns)
        m_angle += turn;
    // Recurses only on a real change, with the driver excluded, so a follower that stays still
    // ends the walk.
    if (m_angle != before)
        propagate(before, &driver);
}

float Gear::gap_offset(math::Vector2 point) const
{
    const GearsSettings& settings = m_game.settings();
    const float l0 = settings.tooth_l0();
    const float d = settings.tooth_d();
    const float direction = std::atan2(point.y - m_position.y, point.x - m_position.x);
    const float r = settings.pitch_radius(static_cast<std::size_t>(m_kind));
    // The centre of the gap after tooth 0.
    const float gap = m_angle + l0 / r + 0.5f * d / r;
    const float pitch = (l0 + d) / r;
    // k counts the pitches from that first gap to the gap nearest the direction.
    const float k = nearest((direction - gap) / pitch);
    return wrap_half_turn(gap + k * pitch - direction);
}

float Gear::target_offset(math::Vector2 position, float angle, const Gear& follower) const
{
    const GearsSettings& settings = m_game.settings();
    const float l0 = settings.tooth_l0();
    const float d = settings.tooth_d();
    const float direction = std::atan2(follower.m_position.y - position.y, follower.m_position.x - position.x);
    const float r = settings.pitch_radius(static_cast<std::size_t>(m_kind));
    // The centre of tooth 0.
    const float tooth = angle + 0.5f * l0 / r;
    const float pitch = (l0 + d) / r;
    const float k = nearest((direction - tooth) / pitch);
    const float offset = wrap_half_turn(tooth + k * pitch - direction);
    const float teeth = static_cast<float>(settings.teeth(static_cast<std::size_t>(m_kind)));
    const float follower_teeth = static_cast<float>(settings.teeth(static_cast<std::size_t>(follower.m_kind)));
    // Turns the driver's tooth offset into a follower angle by scaling it by the teeth ratio and
    // negating it, because meshed gears turn opposite ways.
    return wrap_half_turn(-offset * teeth / follower_teeth);
}

bool Gear::hit(math::Vector2 point) const
{
    const math::Vector2 s = point - m_position;
    Zest::Image* picture = m_image.GetImage();
    if (picture == nullptr) {
        const float r = m_game.settings().pitch_radius(static_cast<std::size_t>(m_kind));
        return r * r >= length_squared(s);
    }
    const std::int32_t width = picture->GetWidth();
    const std::int32_t height = picture->GetHeight();
    const float distance = std::sqrt(length_squared(s));
    // The point is turned back by the gear's angle into the unturned picture, whose centre sits at
    // the gear's position.
    const float b = std::atan2(s.y, s.x) - m_angle;
    const auto x = static_cast<std::int32_t>(distance * std::cos(b) + static_cast<float>(width) * 0.5f);
    const auto y = static_cast<std::int32_t>(distance * std::sin(b) + static_cast<float>(height) * 0.5f);
    if (x < 0 || y < 0 || x >= width || y >= height)
        return false;
    // Only a MemoryImage's pixels can be read; any other image kind never counts as hit.
    auto* pixels = dynamic_cast<Zest::MemoryImage*>(picture);
    const std::uint32_t* bits = pixels != nullptr ? pixels->GetBits() : nullptr;
    return bits != nullptr &&
           (bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] >> 24) >=
               250u;
}

math::Vector2 Gear::shadow_position() const
{
    const GearsSettings& settings = m_game.settings();
    const math::Vector2 free = settings.shadow_shift_free();
    const math::Vector2 on_axis = settings.shadow_shift_attached();
    switch (m_state) {
    case loose:
        return m_position + free;
    case flying:
        // While flying, the shadow slides from the loose offset to the attached one as m_t goes
        // from 0 to 1; while lifting, it slides the other way.
        return m_position + free + (on_axis - free) * m_t;
    case lifting:
        return m_position + on_axis + (free - on_axis) * m_t;
    case attached:
        break;
    }
    return m_position + on_axis;
}

void Gear::draw_turned(Zest::Graphics& g, Zest::Image* picture, math::Vector2 top_left, float alpha)
{
    const float half_width = static_cast<float>(picture->GetWidth()) * 0.5f;
    const float half_height = static_cast<float>(picture->GetHeight()) * 0.5f;
    // Positive game angles turn clockwise on the screen.
    g.GetDestImage()->BlitImageRotated(picture, top_left.x + g.mTransX, top_left.y + g.mTransY,
                                       Zest::Rect(0, 0, picture->GetWidth(), picture->GetHeight()), g.GetClipRect(),
                                       Zest::Color(255, 255, 255, static_cast<std::int32_t>(alpha)), g.GetDrawMode(),
                                       -m_angle, half_width, half_height);
}

void Gear::draw(Zest::Graphics& g)
{
    if (Zest::Image* picture = m_image.GetImage()) {
        const math::Vector2 half{static_cast<float>(picture->GetWidth()) * 0.5f,
                                 static_cast<float>(picture->GetHeight()) * 0.5f};
        draw_turned(g, picture, m_position - half, m_alpha);
    }
    if (m_game.outline_on()) {
        Zest::MemoryImage& outline = outline_image();
        const math::Vector2 half{static_cast<float>(outline.GetWidth()) * 0.5f,
                                 static_cast<float>(outline.GetHeight()) * 0.5f};
        // The outline is drawn opaque over the gear whatever the gear's alpha.
        draw_turned(g, &outline, m_position - half, 255.0f);
    }
}

void Gear::draw_shadow(Zest::Graphics& g)
{
    Zest::Image* picture = m_shadow.GetImage();
    if (picture == nullptr)
        return;
    const math::Vector2 half{static_cast<float>(picture->GetWidth()) * 0.5f,
                             static_cast<float>(picture->GetHeight()) * 0.5f};
    draw_turned(g, picture, shadow_position() - half, m_alpha);
}

Zest::MemoryImage& Gear::outline_image()
{
    // The outline is built once and cached. The settings are read only then, so later changes to
    // them do not redraw it.
    if (m_outline)
        return *m_outline;
    const GearsSettings& settings = m_game.settings();
    const auto kind = static_cast<std::size_t>(m_kind);
    const std::int32_t side = std::max(picture_side(settings.outer_radius(kind)), 1);
    m_outline = std::make_shared<Zest::MemoryImage>();
    m_outline->Create(side, side);
    m_outline->Clear();
    Zest::Graphics g(m_outline.get());
    g.SetColor(Zest::Color(255, 255, 255));
    const std::int32_t width = m_outline->GetWidth();
    const std::int32_t height = m_outline->GetHeight();
    // A 3-by-3 square marks the centre.
    g.DrawRect(width / 2 - 1, height / 2 - 1, 3, 3);

    const math::Vector2 centre{static_cast<float>(width) / 2.0f, static_cast<float>(height) / 2.0f};
    const float r = settings.pitch_radius(kind);
    const float h = settings.tooth_h();
    const float l0 = settings.tooth_l0();
    const float l1 = settings.tooth_l1();
    const float d = settings.tooth_d();
    const float pitch = (l0 + d) / r;
    const auto on_circle = [&](float a) { return centre + math::Vector2{std::cos(a), std::sin(a)} * r; };
    const auto line = [&g](math::Vector2 from, math::Vector2 to) {
        g.DrawLine(static_cast<std::int32_t>(from.x), static_cast<std::int32_t>(from.y), static_cast<std::int32_t>(to.x),
                   static_cast<std::int32_t>(to.y));
    };
    const std::uint32_t teeth = settings.teeth(kind);
    // For tooth i, a0 starts the tooth, a1 = a0 + l0/r ends it and a2 = a1 + d/r ends the gap
    // after it. The sides run from the feet p0 and p1 to a tip of width l1 that stands h beyond
    // the middle of the foot chord, and the chord p1 to p2 crosses the gap.
    for (std::uint32_t i = 0; i < teeth; ++i) {
        const float a0 = static_cast<float>(i) * pitch;
        const float a1 = a0 + l0 / r;
        const float a2 = a1 + d / r;
        const math::Vector2 p0 = on_circle(a0);
        const math::Vector2 p1 = on_circle(a1);
        const math::Vector2 p2 = on_circle(a2);
        const math::Vector2 middle = (p0 + p1) * 0.5f;
        const math::Vector2 outward = unit(middle - centre);
        const math::Vector2 along = unit(p1 - p0);
        const math::Vector2 tip = middle + outward * h;
        const math::Vector2 half_tip = (along * l1) * 0.5f;
        const math::Vector2 t0 = tip - half_tip;
        const math::Vector2 t1 = tip + half_tip;
        line(p0, t0);
        line(t0, t1);
        line(t1, p1);
        line(p1, p2);
    }
    return *m_outline;
}

} // namespace velko::gears
