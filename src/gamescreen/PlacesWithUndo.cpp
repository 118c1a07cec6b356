#include "gamescreen/PlacesWithUndo.h"

#include <cstdint>
#include <iterator>

#include "base/Stream.h"

namespace velko::game::gui {

namespace {

constexpr std::uint8_t kSnapshotVersion = 0;

} // namespace

PlacesWithUndo::PlacesWithUndo() = default;

PlacesWithUndo::~PlacesWithUndo()
{
    places.clear();
}

void PlacesWithUndo::set_places(const Places& from)
{
    auto to = places.begin();
    auto source = from.begin();
    for (; to != places.end() && source != from.end(); ++to, ++source)
        *to = *source;
    places.erase(to, places.end());
    places.insert(places.end(), source, from.end());
}

void PlacesWithUndo::write_state(io::OStream& out)
{
    out.write(kSnapshotVersion);
    if (!out.write_count(places.size()))
        return;
    for (const logic::Place& place : places) {
        place.write(out);
        if (!out.usable())
            break;
    }
}

bool PlacesWithUndo::read_state(io::IStream& in)
{
    // A snapshot cut short must not pass for a shorter list, which a save would then keep: read
    // aside, without the stream's raising, and take the list only when every place came whole.
    in.exceptions(0);
    std::uint8_t version = 0;
    in.read(version);
    std::uint32_t count = 0;
    if (!in.read_count(count, true))
        return false;
    Places read;
    for (std::uint32_t i = 0; i < count; ++i) {
        logic::Place place;
        place.read(in);
        if (!in.usable())
            return false;
        read.push_back(std::move(place));
    }
    places.swap(read);
    return true;
}

} // namespace velko::game::gui
