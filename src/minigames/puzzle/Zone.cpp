/*
 * Implements the rectangle and the union of screen areas, how they are streamed, and the two
 * helpers the puzzle scatters with. strips_around builds a union of four rectangles through add,
 * which recomputes the union's centre, area and enclosing radius from all parts on each call.
 * scatter_position then draws one part by area, shrinks that rectangle so the piece fits, and
 * draws a point in it. A union's read collects and checks every part before replacing what it
 * held.
 */
#include "minigames/puzzle/Zone.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "base/SharedRefs.h"
#include "platform/CrtRandom.h"

namespace velko::puzzle {

namespace {

// Each class writes its own byte after its base's, so a box streams as the zone byte, the box
// byte, then left, top, right, bottom.
constexpr std::uint8_t zone_version = 0;
constexpr std::uint8_t box_version = 0;
constexpr std::uint8_t compound_version = 0;

// The abstract zone has no factory: no stream holds a zone of unknown shape.
Factory<ZoneBox> s_box_factory("class velko::puzzle::ZoneBox");
Factory<ZoneCompound> s_compound_factory("class velko::puzzle::ZoneCompound");

// Euclidean distance, used for a union's enclosing radius.
float distance(const math::Point2<float>& a, const math::Point2<float>& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Whether the zone is the target or has it among its parts, at any depth.
bool holds(const Zone& zone, const Zone& target)
{
    // Compared by address: the same object, not an equal one.
    if (&zone == &target)
        return true;
    // Only a union has parts; any other zone holds only itself.
    const auto* compound = dynamic_cast<const ZoneCompound*>(&zone);
    if (compound == nullptr)
        return false;
    for (const auto& child : compound->children()) {
        if (holds(*child, target))
            return true;
    }
    return false;
}

} // namespace

void Zone::write(io::OStream& out) const
{
    out << zone_version;
}

void Zone::read(io::IStream& in)
{
    std::uint8_t version = 0;
    in >> version;
}

bool ZoneBox::contains(float x, float y) const
{
    // Half-open: the box (0, 0, 10, 10) holds (0, 0) but not (10, 5), so strips that share an edge
    // do not both claim it.
    return m_left <= x && x < m_right && m_top <= y && y < m_bottom;
}

float ZoneBox::radius() const
{
    // Half the diagonal, from the centre to the top-left corner: (0, 0, 6, 8) has centre (3, 4)
    // and radius 5.
    const math::Point2<float> middle = center();
    const float dx = middle.x - m_left;
    const float dy = middle.y - m_top;
    return std::sqrt(dx * dx + dy * dy);
}

float ZoneBox::area() const
{
    return (m_bottom - m_top) * (m_right - m_left);
}

math::Point2<float> ZoneBox::random_point() const
{
    // The order of the two draws fixes which number goes to which axis; swapping them changes
    // every seeded scatter.
    const float fraction_y = static_cast<float>(platform::crt_rand()) * rand_fraction;
    const float fraction_x = static_cast<float>(platform::crt_rand()) * rand_fraction;
    // For example, the box 0..100 with a fraction of 0.5 gives 50.
    return {m_left + fraction_x * (m_right - m_left), m_top + (m_bottom - m_top) * fraction_y};
}

math::Point2<float> ZoneBox::center() const
{
    return {(m_left + m_right) * 0.5f, (m_top + m_bottom) * 0.5f};
}

void ZoneBox::write(io::OStream& out) const
{
    Zone::write(out);
    out << box_version << m_left << m_top << m_right << m_bottom;
}

void ZoneBox::read(io::IStream& in)
{
    Zone::read(in);
    std::uint8_t version = 0;
    in >> version >> m_left >> m_top >> m_right >> m_bottom;
}

void ZoneCompound::add(std::shared_ptr<Zone> child)
{
    // A compound inside itself would never answer a point.
    if (!child || holds(*child, *this))
        return;
    m_children.push_back(std::move(child));
    // The centre is the unweighted mean of the parts' centres, the area their sum, and the radius
    // the farthest reach of any part's circle from that centre: parts centred at (0, 0) and (10,
    // 0), each of radius 1, give centre (5, 0) and radius 6.
    math::Point2<float> sum;
    float area = 0.0f;
    for (const auto& zone : m_children) {
        sum += zone->center();
        area += zone->area();
    }
    // At least 1, as a child was just pushed.
    const auto count = static_cast<float>(m_children.size());
    m_center = {sum.x / count, sum.y / count};
    m_area = area;
    m_radius = 0.0f;
    for (const auto& zone : m_children)
        m_radius = std::max(m_radius, distance(m_center, zone->center()) + zone->radius());
}

bool ZoneCompound::contains(float x, float y) const
{
    for (const auto& zone : m_children) {
        if (zone->contains(x, y))
            return true;
    }
    return false;
}

std::shared_ptr<Zone> ZoneCompound::random_child() const
{
    // Draws a value in [0, area] and subtracts each child's area until one covers the rest. With
    // areas 30 and 70 and a fraction of 0.5, 50 passes the first (20 left) and lands in the
    // second. All areas 0 leave 0, which the first child covers.
    float left = m_area * (static_cast<float>(platform::crt_rand()) * rand_fraction);
    for (const auto& zone : m_children) {
        const float weight = zone->area();
        if (left - weight <= 0.0f)
            return zone;
        left -= weight;
    }
    return nullptr;
}

math::Point2<float> ZoneCompound::random_point() const
{
    const std::shared_ptr<Zone> child = random_child();
    // Null only for an empty union, which then answers its centre.
    return child ? child->random_point() : m_center;
}

void ZoneCompound::write(io::OStream& out) const
{
    Zone::write(out);
    out << compound_version;
    // The cached centre, radius and area follow the parts, and read takes them back as stored
    // rather than recomputing them.
    out.write_count(m_children.size());
    for (const auto& zone : m_children)
        out << zone;
    out << m_center.x << m_center.y << m_radius << m_area;
}

void ZoneCompound::read(io::IStream& in)
{
    Zone::read(in);
    std::uint8_t version = 0;
    in >> version;
    std::uint32_t count = 0;
    // When the count does not read, the union keeps its parts.
    if (!in.read_count(count, true))
        return;
    // Gathered apart, so a failure at any part leaves the members untouched.
    std::vector<std::shared_ptr<Zone>> children;
    // The count comes from the stream: room is made as the children arrive.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::shared_ptr<Zone> child;
        in >> child;
        if (!child) {
            // A part that is missing would answer no area and no point: the compound is refused.
            if (!in.fail())
                io::detail::fail(in, "ZoneCompound: part " + std::to_string(i) +
                                         " did not read (none, or of a class this program does not know)");
            return;
        }
        // A part that holds this union would make contains and holds loop without end.
        if (holds(*child, *this)) {
            io::detail::fail(in, "ZoneCompound: part " + std::to_string(i) + " holds the compound itself");
            return;
        }
        children.push_back(std::move(child));
    }
    math::Point2<float> middle;
    float radius = 0.0f;
    float area = 0.0f;
    in >> middle.x >> middle.y >> radius >> area;
    // The members are replaced only after the trailing fields read.
    if (!in.usable())
        return;
    m_children = std::move(children);
    m_center = middle;
    m_radius = radius;
    m_area = area;
}

ZoneCompound strips_around(float x, float y, float width, float height, float screen_width, float screen_height)
{
    // The top and bottom strips span the full width; the left and right span only the picture's
    // height, so no corner counts twice. On an 800×600 screen, a 200×100 picture at (100, 50)
    // gives areas 40000, 360000, 10000 and 50000.
    const float right = x + width;
    const float bottom = y + height;
    ZoneCompound zones;
    zones.add(std::make_shared<ZoneBox>(0.0f, 0.0f, screen_width, y));
    zones.add(std::make_shared<ZoneBox>(0.0f, bottom, screen_width, screen_height));
    zones.add(std::make_shared<ZoneBox>(0.0f, y, x, bottom));
    zones.add(std::make_shared<ZoneBox>(right, y, screen_width, bottom));
    return zones;
}

math::Point2<std::int32_t> scatter_position(const ZoneCompound& zones, float piece_width, float piece_height)
{
    // Null when the union is empty or the drawn part is not a box; the point then stays at the
    // centre.
    const auto box = std::dynamic_pointer_cast<ZoneBox>(zones.random_child());
    math::Point2<float> point = zones.center();
    if (box) {
        // Shrunk so that the piece fits; a piece larger than the strip lands at its left or top.
        float fit_right = box->right() - piece_width;
        // The negated test also catches NaN. A strip 0..800 wide with a piece 120 wide gives
        // fit_right 680, so the piece's right edge stays within 800.
        if (!(fit_right > box->left()))
            fit_right = box->left();
        float fit_bottom = box->bottom() - piece_height;
        if (!(fit_bottom > box->top()))
            fit_bottom = box->top();
        point = ZoneBox(box->left(), box->top(), fit_right, fit_bottom).random_point();
    }
    // Truncated toward zero; the settings keep the picture's place and the screen within 2^24,
    // where floats still hold whole pixels.
    return {static_cast<std::int32_t>(point.x), static_cast<std::int32_t>(point.y)};
}

} // namespace velko::puzzle
