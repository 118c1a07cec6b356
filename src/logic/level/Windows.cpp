/*
 * Looks up the window under a screen point and stores the window list as a version byte, a count
 * and one versioned rectangle each.
 */
#include "logic/level/Windows.h"

#include "base/Stream.h"
#include "logic/game/RecordStreams.h"

namespace velko::game::logic {

namespace {
// Version byte and four float32.
constexpr std::size_t rect_stream_bytes = 17;
} // namespace

std::int32_t Windows::find(Point point) const
{
    // List order settles overlaps: when windows 0 and 2 both contain the point, 0 is returned.
    for (std::size_t i = 0; i < m_windows.size(); ++i) {
        if (m_windows[i].contains(point))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

void Windows::write(io::OStream& out) const
{
    out.write(version);
    // A failed count write leaves the rectangles out.
    if (!out.write_count(m_windows.size()))
        return;
    for (const Window& window : m_windows) {
        if (!out.usable())
            break;
        out.write(rect_version);
        out.write(window.pos.x);
        out.write(window.pos.y);
        out.write(window.dims.x);
        out.write(window.dims.y);
    }
}

void Windows::read(io::IStream& in)
{
    unsigned char stored_version = 0;
    in.read(stored_version);
    m_windows.clear();
    std::uint32_t count = 0;
    if (!in.read_count(count, true))
        return;
    m_windows.reserve(detail::reservable(in, count, rect_stream_bytes));
    for (std::uint32_t i = 0; i < count; ++i) {
        // This and the list's version byte are read only to move past them; neither is checked.
        unsigned char stored_rect_version = 0;
        Window window;
        in.read(stored_rect_version);
        in.read(window.pos.x);
        in.read(window.pos.y);
        in.read(window.dims.x);
        in.read(window.dims.y);
        // A rectangle cut short by the stream is dropped rather than kept half read.
        if (!in.usable())
            break;
        m_windows.push_back(window);
    }
}

} // namespace velko::game::logic
