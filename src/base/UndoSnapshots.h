#pragma once
// Undo and redo for a document by whole-state snapshots: before every change the document's state
// is written into an in-memory object stream; undo and redo read a stored snapshot back.
//
//     class Places : public velko::DocWithUndo {
//         void write_state(velko::io::OStream& out) override { out << m_places; }
//         bool read_state(velko::io::IStream& in) override { in >> m_places; return true; }
//     };
//     doc.save_state();  edit(doc);  ...  if (doc.can_undo()) doc.undo_state();
#include <cstddef>
#include <cstdint>
#include <list>

#include "base/FileBuf.h"
#include "base/RefPtr.h"
#include "base/Stream.h"

namespace velko {

class DocWithUndo {
public:
    // At most this many snapshots are kept; the oldest go first.
    static constexpr std::size_t max_snapshots = 1000;

    DocWithUndo() = default;
    DocWithUndo(const DocWithUndo&) = delete;
    DocWithUndo& operator=(const DocWithUndo&) = delete;
    virtual ~DocWithUndo();

    // Records the present state before a change. Inside a group (depth above 0) only the first call
    // after the taken flag was cleared takes effect. A stream failure raises io::Failure.
    void save_state();
    // Returns to the previous state; from the present state, that state is stored first so that a
    // redo comes back to it. Does nothing when there is nothing to undo.
    void undo_state();
    // Returns to the next state after an undo; does nothing when there is none.
    void redo_state();

    bool can_undo() const;
    bool can_redo() const;

    // +1 per saved state and redo, -1 per undo.
    std::int32_t change_counter() const { return m_change_counter; }
    // A counter value the document's user records when it stores the document; -1 once the
    // states after it were discarded.
    std::int32_t saved_marker() const { return m_saved_marker; }
    void set_saved_marker(std::int32_t marker) { m_saved_marker = marker; }

    // Grouping belongs to the document's user: it raises and lowers the depth and clears the
    // taken flag where a group begins.
    std::int32_t group_depth() const { return m_group_depth; }
    void set_group_depth(std::int32_t depth) { m_group_depth = depth; }
    bool state_taken() const { return m_state_taken; }
    void set_state_taken(bool taken) { m_state_taken = taken; }

    std::size_t snapshot_count() const { return m_snapshots.size(); }

protected:
    // The derived document writes its whole state.
    virtual void write_state(io::OStream& out) = 0;
    // The derived document replaces its state by the one read; false when it could not.
    virtual bool read_state(io::IStream& in) = 0;

private:
    using Snapshots = std::list<RefPtr<MemBuf>>;

    // forced: store the state even inside a group whose state was taken already.
    void take_state_(bool forced);
    void restore_(MemBuf& buffer);

    Snapshots m_snapshots;                           // oldest first
    Snapshots::iterator m_current = m_snapshots.end();  // end: the present state is in no snapshot
    std::int32_t m_change_counter = 0;
    std::int32_t m_saved_marker = 0;
    std::int32_t m_group_depth = 0;
    bool m_state_taken = false;
};

} // namespace velko
