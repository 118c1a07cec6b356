/*
 * Stores and scrolls the level's planes and saves them. A Plane saves a version byte and four
 * floats, and its read changes nothing unless the whole record arrives. Planes keeps a vector of
 * shared, non-null planes. Scrolling clamps the first plane to the screen and moves every other
 * plane by a share of the first one's actual movement. Saving writes the count and then each plane
 * as a shared object reference; loading rebuilds the vector up to the first failure.
 */
#include "logic/level/Planes.h"

#include "base/ConfigStore.h"
#include "base/Error.h"
#include "base/Factory.h"
#include "base/SharedRefs.h"
#include "base/Stream.h"
#include "logic/game/RecordStreams.h"

namespace velko::game::logic {

namespace {
velko::Factory<Plane> s_factory("class velko::game::logic::Plane");

// The shortest plane reference in a stream: a null key and a null counter block.
constexpr std::size_t min_plane_ref_bytes = 8;
} // namespace

// The field order here must match read below: version, x, y, width, height.
void Plane::write(io::OStream& out) const
{
    out.write(version);
    out.write(m_position.x);
    out.write(m_position.y);
    out.write(m_dimensions.x);
    out.write(m_dimensions.y);
}

void Plane::read(io::IStream& in)
{
    // The fields go into locals first, so a short or failed stream leaves the plane's position and
    // size as they were. The version byte is read to keep the stream aligned.
    unsigned char stored_version = 0;
    Point position;
    Point dimensions;
    in.read(stored_version);
    in.read(position.x);
    in.read(position.y);
    in.read(dimensions.x);
    in.read(dimensions.y);
    if (!in.usable())
        return;
    m_position = position;
    m_dimensions = dimensions;
}

void Planes::push_back(PlanePtr plane)
{
    if (!plane)
        throw_logic_error(VELKO_HERE, "Planes: a plane may not be null");
    m_planes.push_back(std::move(plane));
}

void Planes::scroll(float amount)
{
    if (m_planes.empty())
        return;
    // Falls back to 1024 when the configuration has no "screen/@lx".
    const int screen_width = app_config().get<int>("screen/@lx", default_screen_width);
    scroll(amount, static_cast<float>(screen_width));
}

void Planes::scroll(float amount, float screen_width)
{
    if (m_planes.empty())
        return;
    Plane& first = *m_planes.front();
    const float x0 = first.x();
    const float w0 = first.width();

    // Example with a screen of 1024, first plane 2048 wide at x = -1000, and amount 100: d =
    // -1100, and d + w0 = 948 < 1024, so d = -1024. The applied shift is then only 24, not 100.
    float d = x0 - amount;
    if (d > 0.0f)
        d = 0.0f;
    if (d + w0 < screen_width)
        d = screen_width - w0;
    const float applied = x0 - d;
    first.set_position({d, first.y()});

    // A first plane as wide as the screen gives no excess to share: the others stay (no 0/0).
    const float first_excess = w0 - screen_width;
    for (std::size_t i = 1; i < m_planes.size(); ++i) {
        Plane& plane = *m_planes[i];
        // Example with a screen of 1024, first plane 2048 wide and applied 50: a plane 1536 wide
        // gets factor (1536 - 1024) / 1024 = 0.5 and moves by -25. A plane as wide as the screen
        // gets 0 and stays put.
        const float factor = first_excess == 0.0f ? 0.0f : (plane.width() - screen_width) / first_excess;
        const float step = factor * -applied;
        plane.set_position({plane.x() + step, plane.y()});
    }
}

void Planes::write(io::OStream& out) const
{
    out.write(version);
    // When the count cannot be written, nothing follows the version byte.
    if (!out.write_count(m_planes.size()))
        return;
    for (const PlanePtr& plane : m_planes) {
        if (!out.usable())
            break;
        io::write_shared_ptr(out, plane);
    }
}

void Planes::read(io::IStream& in)
{
    unsigned char stored_version = 0;
    in.read(stored_version);
    m_planes.clear();
    std::uint32_t count = 0;
    // The list was already cleared, so a failed count leaves it empty.
    if (!in.read_count(count, true))
        return;
    // The capacity is taken from reservable, given the count and the 8-byte smallest reference,
    // not from the count alone.
    m_planes.reserve(detail::reservable(in, count, min_plane_ref_bytes));
    for (std::uint32_t i = 0; i < count; ++i) {
        PlanePtr plane;
        io::read_shared_ptr(in, plane);
        if (!in.usable())
            break;
        // A null reference is rejected here, because at() and push_back treat a null plane as no
        // plane.
        if (!plane) {
            io::detail::fail(in, "Planes: null plane at index " + std::to_string(i));
            break;
        }
        m_planes.push_back(std::move(plane));
    }
}

} // namespace velko::game::logic
