/*
 * Builds a level's path from its name and streams a level as a version byte, the level id, the
 * path and the name. Reading refuses an id that is neither empty nor a level id, and otherwise
 * keeps the saved path.
 */
#include "campaign/LevelInfo.h"

#include <cstdint>
#include <utility>

#include "campaign/Campaign.h"
#include "base/Error.h"
#include "base/Stream.h"

namespace velko::game::gui {

namespace {

constexpr std::uint8_t k_version = 0;

std::string level_path(const std::string& name)
{
    return core::levels_folder() + "/" + name;
}

} // namespace

LevelInfo::LevelInfo(PooledString level_id, std::string name)
    : m_level_id(std::move(level_id)), m_name(std::move(name)), m_path(level_path(m_name))
{
}

LevelInfo::LevelInfo(std::string name) : m_name(std::move(name)), m_path(level_path(m_name)) {}

void LevelInfo::write(io::OStream& out) const
{
    out << k_version;
    out.write_string(m_level_id.view());
    out << m_path << m_name;
}

void LevelInfo::read(io::IStream& in, LevelInfo& info)
{
    std::uint8_t version = 0;
    in >> version;
    std::string id;
    // When the id cannot be read, the old id stays, and the stream is still asked for the path and
    // the name.
    if (in.read_string(id)) {
        // Empty for a dialog's background scene.
        if (!id.empty() && !core::is_level_id_form(id)) {
            const std::string detail = "saved level id is not a level id: \"" + id + "\"";
            const TextualErrorInfo error(detail.c_str());
            // Failing the stream and returning here leaves info's id, path and name unchanged.
            in.setstate(io::Stream::failbit, &error);
            return;
        }
        info.m_level_id = PooledString(id);
    }
    in >> info.m_path >> info.m_name;
}

} // namespace velko::game::gui
