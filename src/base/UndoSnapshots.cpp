#include "base/UndoSnapshots.h"

#include <ios>
#include <iterator>

#include "base/Log.h"

namespace velko {

namespace {

// A per-line channel: lines go through the unnamed loggers, so that no record is made for it and
// the configuration alone decides whether they show.
const char s_channel[] = "UndoBug";

LogLine info_line()
{
    return info_log().line_for(s_channel);
}

LogLine warning_line()
{
    return warning_log().line_for(s_channel);
}

} // namespace

DocWithUndo::~DocWithUndo() = default;

void DocWithUndo::save_state()
{
    take_state_(false);
}

void DocWithUndo::take_state_(bool forced)
{
    if (!forced && m_group_depth > 0 && m_state_taken)
        return;
    info_line() << "DocWithUndo::save_state()" << std::endl;
    m_state_taken = true;

    if (m_current == m_snapshots.end()) {
        // Owned from the start, so that a failing write frees it.
        RefPtr<MemBuf> buffer(new MemBuf);
        {
            io::OStream out(buffer.get());
            write_state(out);
        }
        m_snapshots.push_back(buffer);
    } else {
        // The document equals the snapshot at current: that snapshot already holds the present
        // state, and the undone ones after it can no longer be reached.
        m_snapshots.erase(std::next(m_current), m_snapshots.end());
        m_current = m_snapshots.end();
        if (m_change_counter < m_saved_marker)
            m_saved_marker = -1;
    }

    if (m_snapshots.size() > max_snapshots)
        m_snapshots.pop_front();
    ++m_change_counter;
}

void DocWithUndo::undo_state()
{
    info_line() << "DocWithUndo::undo_state()" << std::endl;
    if (!can_undo()) {
        warning_line() << "DocWithUndo::undo_state(): nothing to undo." << std::endl;
        return;
    }
    if (m_current == m_snapshots.end()) {
        // Stored even inside a group that took its state already: without it the present state
        // would be lost and the undo would step back past the group's own snapshot.
        take_state_(true);
        --m_change_counter;
    }
    const auto from = m_current == m_snapshots.end() ? std::prev(m_snapshots.end()) : m_current;
    m_current = std::prev(from);
    restore_(**m_current);
    --m_change_counter;
}

void DocWithUndo::redo_state()
{
    if (!can_redo()) {
        warning_line() << "DocWithUndo::redo_state(): nothing to redo." << std::endl;
        return;
    }
    ++m_current;
    restore_(**m_current);
    ++m_change_counter;
}

bool DocWithUndo::can_undo() const
{
    return !m_snapshots.empty() && m_current != m_snapshots.begin();
}

bool DocWithUndo::can_redo() const
{
    return m_current != m_snapshots.end() && std::next(m_current) != m_snapshots.end();
}

void DocWithUndo::restore_(MemBuf& buffer)
{
    buffer.pubseekpos(0, std::ios_base::in);
    io::IStream in(&buffer);
    if (!read_state(in))
        warning_line() << "DocWithUndo: the document could not read its state back." << std::endl;
}

} // namespace velko
