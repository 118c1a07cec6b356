#include "campaign/ProfilesList.h"

#include <algorithm>
#include <exception>
#include <ostream>

#include "base/ArcStream.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/Log.h"
#include "base/SafeSave.h"
#include "base/SharedRefs.h"
#include "base/Stream.h"

namespace velko::game::core {

namespace {

// The players' profiles' channel: their file's failures go to its error lines.
[[maybe_unused]] const Logger s_log_info("Core.Profiles", Logger::info_flag);
Logger s_log_error("Core.Profiles", Logger::error_flag);

constexpr std::uint32_t version = 0;

// How a file read: for a damaged one, the index of the profile that failed and why.
struct FileRead {
    enum Kind { not_open, whole, damaged };
    Kind kind = not_open;
    std::size_t failed_at = 0;
    std::string problem;
};

// Appends the profiles of the file to profiles, up to the first that does not read.
FileRead read_file(const std::string& path, ProfilesList::Profiles& profiles)
{
    FileRead result;
    io::IArcStream in;
    in.open(path, mode_in, 0);
    if (!in.is_open()) {
        result.problem = "it cannot be opened";
        return result;
    }
    if (!in.usable()) {
        result.kind = FileRead::damaged;
        result.problem = "no stream header";
        return result;
    }
    try {
        in.exceptions(io::Stream::badbit | io::Stream::failbit);
        std::uint32_t ignored_version = 0;
        std::uint32_t count = 0;
        in >> ignored_version;
        // No room is made ahead: a damaged count must not allocate, and the list grows as it reads.
        in.read_count(count, true);
        for (std::uint32_t i = 0; i < count; ++i) {
            result.failed_at = profiles.size();
            ProfilePtr profile;
            io::read_shared_ptr(in, profile);
            if (!profile) {
                result.kind = FileRead::damaged;
                result.problem = "no profile recorded";
                return result;
            }
            profiles.push_back(std::move(profile));
        }
    } catch (const std::exception& failure) {
        result.kind = FileRead::damaged;
        result.problem = failure.what();
        return result;
    }
    result.kind = FileRead::whole;
    return result;
}

} // namespace

ProfilesList::~ProfilesList()
{
    // A list never given a file has nowhere to go.
    if (m_path.empty())
        return;
    try {
        save();
    } catch (const std::exception& failure) {
        s_log_error << "The profiles cannot be saved to '" << m_path << "': " << failure.what() << std::endl;
    }
}

void ProfilesList::load(const std::string& path)
{
    m_path = path;
    if (!File::exists(path.c_str()))
        return;
    Profiles read;
    const FileRead outcome = read_file(path, read);
    m_file_whole = outcome.kind == FileRead::whole;
    if (m_file_whole) {
        m_profiles = std::move(read);
        return;
    }

    // A file that is there but cannot be opened may still hold every profile: it is kept aside as a
    // damaged one is, never replaced by the next save.
    if (outcome.kind == FileRead::not_open)
        s_log_error << "The profiles file '" << path << "' is not read: " << outcome.problem << std::endl;
    else
        s_log_error << "The profiles file '" << path << "' is damaged at profile " << outcome.failed_at << " ("
                    << outcome.problem << ")" << std::endl;
    keep_damaged_copy(path, "profiles");

    // The backup, when whole, is the last good state; else what was read before the damage.
    const std::string backup = path + ".bak";
    if (File::exists(backup.c_str())) {
        Profiles kept;
        const FileRead backup_outcome = read_file(backup, kept);
        if (backup_outcome.kind == FileRead::whole) {
            m_profiles = std::move(kept);
            s_log_error << "The profiles are read from '" << backup << "'" << std::endl;
            return;
        }
        s_log_error << "The profiles backup '" << backup << "' cannot be read either (" << backup_outcome.problem
                    << ")" << std::endl;
    }
    m_profiles = std::move(read);
    s_log_error << "The " << m_profiles.size() << " profiles read before the damage are kept" << std::endl;
}

void ProfilesList::save()
{
    io::OMemFileStream out;
    out << version;
    out.write_count(m_profiles.size());
    for (const ProfilePtr& profile : m_profiles)
        io::write_shared_ptr(out, profile);

    SaveOptions options;
    options.backup = true;
    options.previous_whole = m_file_whole;
    options.make_folders = true;
    const SaveResult saved = save_file(m_path, out.bytes(), options);
    if (!saved)
        raise_save_failure(VELKO_HERE, m_path, saved);
    m_file_whole = true;
}

std::size_t ProfilesList::index_of(const std::string& name) const
{
    const auto found = std::find_if(m_profiles.begin(), m_profiles.end(),
                                    [&name](const ProfilePtr& profile) { return profile->name() == name; });
    return static_cast<std::size_t>(found - m_profiles.begin());
}

ProfilePtr ProfilesList::at(std::size_t index) const
{
    return index < m_profiles.size() ? m_profiles[index] : nullptr;
}

ProfilePtr ProfilesList::find(const std::string& name) const
{
    return at(index_of(name));
}

void ProfilesList::add(ProfilePtr profile)
{
    EXPECT(profile);
    if (profile && !exists(profile->name()))
        m_profiles.push_back(std::move(profile));
}

void ProfilesList::remove_at(std::size_t index)
{
    EXPECT(index < m_profiles.size());
    if (index >= m_profiles.size())
        return;
    m_profiles[index] = std::move(m_profiles.back());
    m_profiles.pop_back();
}

} // namespace velko::game::core
