#pragma once
// The places editor's document: its working list of places with the undo history of whole-list
// snapshots. The editor keeps iterators into the list (its selection) and element addresses (its
// renderers), so the list is a linked list whose elements stay put while others come and go; undo
// and redo rebuild every element, and the editor lets go of both first.
//
// Snapshot: version byte 0, the count (u32; FFFFFFFE announces the real count in the next four
// bytes), then each place in the level marking's place form. A snapshot that does not read whole
// leaves the list as it was.
//
// Main thread only.
#include <list>

#include "base/UndoSnapshots.h"
#include "logic/level/Place.h"

namespace velko::game::gui {

class PlacesWithUndo : public DocWithUndo {
public:
    using Places = std::list<logic::Place>;

    PlacesWithUndo();
    ~PlacesWithUndo() override;

    // A copy of the given list: existing elements are assigned in order, surplus ones erased,
    // missing ones appended. The history stays.
    void set_places(const Places& places);

    // The snapshot of the list, stopping at the first place after which the stream failed.
    void write_state(io::OStream& out) override;
    // The list read from a snapshot; false, with the list as it was, when the snapshot is cut short
    // or damaged anywhere.
    bool read_state(io::IStream& in) override;

    Places places;
};

} // namespace velko::game::gui
