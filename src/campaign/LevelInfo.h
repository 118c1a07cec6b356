#pragma once
// One hidden-object level to play: the campaign level it belongs to (empty for a dialog's background
// scene), the file name the campaign gives for it, and the base path of its files, the levels folder
// ("levels/@dir") followed by "/" and the name. The game screen saves it with a running level and reads
// it back; the path is kept as saved, so a changed levels folder does not move a saved level.
//
// Stored form: version u8 0, level id, path, name (strings as a u32 length and the bytes).
#include <string>

#include "base/StringUtils.h"

namespace velko::io {
class IStream;
class OStream;
}

namespace velko::game::gui {

class LevelInfo {
public:
    LevelInfo() = default;
    LevelInfo(PooledString level_id, std::string name);
    // A level outside the campaign: no id.
    explicit LevelInfo(std::string name);

    const PooledString& level_id() const { return m_level_id; }
    const std::string& name() const { return m_name; }
    const std::string& path() const { return m_path; }

    void write(io::OStream& out) const;
    // Reads the stored form into info. A level id that is neither empty nor "chapter;level" in decimal
    // fails the stream (a save is named after it) and leaves the id as it was.
    static void read(io::IStream& in, LevelInfo& info);

    // The same level: the same path.
    bool operator==(const LevelInfo& other) const { return m_path == other.m_path; }

private:
    PooledString m_level_id;
    std::string m_name;
    std::string m_path;
};

} // namespace velko::game::gui
