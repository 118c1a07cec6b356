/*
 * Saves and restores the object a pairs selection holds. write stores the version and whatever
 * object m_selected still refers to, which may be none. read replaces m_selected only if the
 * stream is still usable after both reads.
 */
#include "logic/PairsSelection.h"

#include "base/SharedRefs.h"
#include "base/Stream.h"
#include "logic/MaterialObj.h"

namespace velko::game::logic {

void PairsSelection::write(io::OStream& out) const
{
    out << version;
    io::write_shared_ptr(out, m_selected.lock());
}

void PairsSelection::read(io::IStream& in)
{
    unsigned char stored_version = 0;
    in >> stored_version;
    std::weak_ptr<MaterialObj> selected;
    io::read_weak_ptr(in, selected);
    // On a failed read, m_selected keeps its old value.
    if (!in.usable())
        return;
    m_selected = selected;
}

} // namespace velko::game::logic
