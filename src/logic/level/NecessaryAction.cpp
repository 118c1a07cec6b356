/*
 * Streams a necessary action as a version byte and its two names; reading fills a copy and keeps
 * it only while the stream stays usable.
 */
#include "logic/level/NecessaryAction.h"

#include "base/Stream.h"

namespace velko::game::logic {

void NecessaryAction::write(io::OStream& out) const
{
    out.write(version);
    out.write_string(title_key);
    out.write_string(dyn_obj_id);
}

void NecessaryAction::read(io::IStream& in)
{
    NecessaryAction read;
    unsigned char stored_version = 0;
    in.read(stored_version);
    in.read_string(read.title_key);
    in.read_string(read.dyn_obj_id);
    if (in.usable())
        *this = std::move(read);
}

} // namespace velko::game::logic
