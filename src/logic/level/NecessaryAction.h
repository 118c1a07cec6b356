#pragma once
// The action a level asks of the player besides finding objects: a title key for the tasks list
// and the dynamic object it concerns.
#include <string>

namespace velko::io {
class IStream;
class OStream;
} // namespace velko::io

namespace velko::game::logic {

struct NecessaryAction {
    static constexpr unsigned char version = 0;

    std::string title_key;
    std::string dyn_obj_id;

    void clear()
    {
        title_key.clear();
        dyn_obj_id.clear();
    }
    // The action counts only with both names.
    bool present() const { return !title_key.empty() && !dyn_obj_id.empty(); }
    bool operator==(const NecessaryAction&) const = default;

    // Version byte (read and ignored), title_key, dyn_obj_id.
    void write(io::OStream& out) const;
    // A failed read leaves the record as it was.
    void read(io::IStream& in);
};

} // namespace velko::game::logic
